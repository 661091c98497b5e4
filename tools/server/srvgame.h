// The game service of qvserver: sessions and map instances over the game
// rows of channel 0 (net/gamemsg). It runs on the server's epoll loop and
// owns no socket and no thread: the loop hands it each game connection's
// hello, decoded messages and closing through a link it implements, asks it
// for the wait until its next timer and lets due timers run. Its clock is
// injected, so tests drive every timer without waiting.
//
// The client is never trusted: a hello's character must belong to the
// ticket's game account; every message's agent, hot key, position, id and
// text is checked before anything changes; a bad message is logged and
// ignored; more than SRV_GAME_FLOOD_MESSAGES messages within a second close
// the connection. Nothing a client sends grows the service's state beyond
// the scene's and the rows' own bounds.
//
// A mission's data come from the archive the file service serves: its
// scene (srvscene.h) and the constant tables (missions, skills, skill
// energy, starter items) read through game/const. A mission without a good scene refuses
// its hello with a log line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/server/srvscene.h"

// A quest a character holds: the scene's quest as it was taken and the
// mission whose scene gave it.
struct SrvHeldQuest {
  SrvSceneQuest quest;
  std::uint32_t mission = 0;
  std::uint32_t goalMission = 0;
};
// A character's quests: those held in the order taken, the ids of those
// done and the active one (0: none).
struct SrvQuestLog {
  std::vector<SrvHeldQuest> held;
  std::vector<std::uint32_t> done;
  std::uint32_t active = 0;

  const SrvHeldQuest* Find(std::uint32_t id) const {
    for (const SrvHeldQuest& h : held)
      if (h.quest.id == id)
        return &h;
    return nullptr;
  }
  bool IsDone(std::uint32_t id) const {
    for (std::uint32_t d : done)
      if (d == id)
        return true;
    return false;
  }
};

class CSrvDb;
class CSrvFileStore;
struct PropContext;

// Refusal codes of a game hello (the ticket's own is 3).
constexpr std::uint32_t SRV_GAME_REFUSE_CHARACTER = 4;  // not a character of the account
constexpr std::uint32_t SRV_GAME_REFUSE_MISSION = 5;    // no such mission, or no good scene

constexpr std::uint32_t SRV_GAME_TYPE_CREATE = 11;

// Character creation (game type 11). The preview is agent 1 (the character
// client follows it as its pet value). A create request's answers: 0, or
// one of these error codes (each of 25, 29 and 31 has its own text on the
// client, quoting the name; 104 lets the player send the same again).
constexpr std::uint32_t SRV_GAME_PREVIEW_AGENT = 1;
constexpr std::uint32_t SRV_CREATE_BAD_NAME = 25;    // the name breaks the name rules
constexpr std::uint32_t SRV_CREATE_NAME_TAKEN = 29;  // a character or a companion has it (any case)
constexpr std::uint32_t SRV_CREATE_REFUSED = 31;     // no free character slot; already made one
constexpr std::uint32_t SRV_CREATE_TRY_AGAIN = 104;  // the store failed to keep it
constexpr std::uint32_t SRV_CREATE_CHAPTERS = 3;     // chapters 1 to 3; 0 for PvP-only
constexpr std::uint32_t SRV_CREATE_START_MISSION = 0;
constexpr std::uint32_t SRV_CHARACTER_SLOTS = 4;     // characters of one game account
constexpr std::uint32_t SRV_GAME_NO_COMPANION = 0xFFFFFFFF;
constexpr std::uint32_t SRV_GAME_FLOOD_MESSAGES = 200;  // within one second
constexpr float SRV_GAME_SPEED = 288.0f;                // units a second
constexpr float SRV_GAME_RANGE = 1000.0f;               // skills, talk, gadgets
// Exploration: a walking player explores the world map's block (32 map
// pixels, 96 world units a pixel) it stands in.
constexpr std::uint32_t SRV_GAME_EXPLORE_BLOCK = 32;       // map pixels
constexpr std::uint32_t SRV_GAME_EXPLORE_BLOCKS_MAX = 2048;  // across or down
constexpr std::uint32_t SRV_GAME_ATTRIBUTE_LEVEL = 8;   // every attribute of a player
// The character sheet and templates: the professions a player may take as
// the secondary one (1 to 10); an attribute goes up to level 12 from the
// points of SRV_GAME_ATTRIBUTE_POINTS; on a game map of a mission with this
// flag no attribute is raised (outside outposts none is lowered).
constexpr std::uint32_t SRV_GAME_SECONDARY_BITS = 0x7FE;
constexpr std::uint32_t SRV_GAME_ATTRIBUTE_MAX = 12;
constexpr std::uint32_t SRV_GAME_ATTRIBUTE_POINTS = 100;
constexpr std::uint32_t SRV_GAME_NO_RAISE_FLAG = 0x40000;
// Feat boards: feats 1 to 12, five ranked entries a list.
constexpr std::uint32_t SRV_GAME_FEATS = 13;
constexpr std::uint32_t SRV_GAME_FEAT_ENTRIES = 5;
constexpr std::uint32_t SRV_GAME_START_GOLD = 1000;
constexpr std::uint32_t SRV_GAME_PATROL_MS = 8000;
// The enter button's countdown before the party travels, and the party
// client's refusal codes of a travel or cancel.
constexpr std::uint32_t SRV_PARTY_TRAVEL_MS = 1500;
constexpr std::uint32_t SRV_PARTY_REFUSED = 42;
constexpr std::uint32_t SRV_PARTY_NOT_LEADER = 55;
// The battles a queue outpost (map type 4 or 15) offers a queued party
// (rows 434): entry, battle type. The service has no battle maps: a join
// is checked and then refused.
struct SrvBattle {
  std::uint32_t entry, type;
};
constexpr SrvBattle SRV_BATTLES[] = {{1, 0}, {2, 3}, {3, 5}};
constexpr std::uint32_t SRV_BATTLE_TYPE_NAMED = 3;  // a challenge: needs a name
// Observing (rows 141 and 140): every game map with a player on it is a
// match to watch (378: its key, mission, minutes running, type 0, round 0,
// its party leaders' names as the two teams); a request for a listed match
// is answered with 379 {key, 0}, for another with 379 {key,
// SRV_OBSERVE_UNKNOWN}. The service does not move an observer onto the
// match.
constexpr std::uint32_t SRV_OBSERVE_UNKNOWN = 1;
constexpr std::uint32_t SRV_GAME_MOVE_CREDIT_MS = 2000;  // walking saved by standing still
constexpr std::uint32_t SRV_GAME_RESPAWN_MS = 10000;
// Every character has unlocked the maps the service has scenes for (bit
// set 6 of the character's progress, a bit per mission). The contested
// world's locations with a territory threshold each have a guild hall; the
// hall list's value decides their side (a threshold above it: side 1).
constexpr std::uint32_t SRV_GAME_BITS_UNLOCKED = 6;
constexpr std::uint32_t SRV_GAME_CONTESTED_WORLD = 2;
constexpr std::uint32_t SRV_GAME_HALL_VALUE = 5;
constexpr std::uint32_t SRV_GAME_ENERGY_MS = 3000;  // one point of energy
constexpr std::uint32_t SRV_GAME_MAX_EFFECTS = 16;  // on one agent
// The map's hostiles attack once every SRV_GAME_HOSTILE_ATTACK_S at the
// normal animation speed; a hostile a player's skill hurts strikes back with
// an arrow (the effect of a thrown projectile), as do skills with a
// projectile; arrows fly SRV_GAME_ARROW_SPEED units a second.
constexpr float SRV_GAME_HOSTILE_ATTACK_S = 1.75f;
constexpr std::uint32_t SRV_GAME_ARROW_EFFECT = 3;
constexpr float SRV_GAME_ARROW_SPEED = 1200.0f;
// A player's attack (send 36) on a hostile in range: a blow of
// SRV_GAME_ATTACK_DAMAGE every SRV_GAME_ATTACK_MS, the first at once, until
// the hostile dies, leaves the range, the player walks or attacks another.
constexpr std::uint32_t SRV_GAME_ATTACK_MS = 1750;
constexpr std::int32_t SRV_GAME_ATTACK_DAMAGE = 15;

// The first character of a whisper line ("name,text): the game service
// only answers it with its forwarding slot, the login service delivers it.
constexpr char16_t SRV_WHISPER_DESIGNATOR = u'"';

// Vendor answers (VENDOR_RESULT reasons).
constexpr std::uint32_t SRV_VENDOR_NO_GOLD = 1;
constexpr std::uint32_t SRV_VENDOR_UNKNOWN_ITEM = 2;
constexpr std::uint32_t SRV_VENDOR_NO_ROOM = 5;
constexpr std::uint32_t SRV_VENDOR_NOT_YOURS = 6;  // not the player's, worn, or too few
constexpr std::uint32_t SRV_VENDOR_NOT_SOLD = 9;   // worth nothing to the merchant
constexpr std::uint32_t SRV_VENDOR_GONE = 10;      // the quoted item is no longer there
constexpr std::uint32_t SRV_VENDOR_NO_SKILL_POINTS = 8;
constexpr std::uint32_t SRV_VENDOR_NO_ITEMS = 6;   // too few of the materials
constexpr std::uint32_t SRV_CRAFT_MAX = 10;        // items made at once
constexpr std::uint32_t SRV_VENDOR_KNOWN_SKILL = 11;
// A character's skill points at entry (stat 13, and stat 14, the price
// step, from which the next skill's price goes up as points are spent).
constexpr std::uint32_t SRV_GAME_SKILL_POINTS = 5;
// Reward points at entry (stat 11), which the unlock pages spend.
constexpr std::uint32_t SRV_GAME_REWARD_POINTS = 3000;
// The current points of factions 0 and 1 at entry (stats 1 and 3), which
// the faction representative gives to the player's guild.
constexpr std::uint32_t SRV_GAME_FACTION_POINTS[2] = {1200, 300};
// The gold of the next skill: the client's price table at 14 - 13, 1000
// past it (and for a negative index).
std::uint32_t SrvSkillPrice(std::uint32_t priceStep, std::uint32_t skillPoints);
constexpr std::uint32_t SRV_VENDOR_GOLD_FULL = 15;
constexpr std::uint32_t SRV_VENDOR_NO_REWARD_POINTS = 18;
constexpr std::uint32_t SRV_VENDOR_UNLOCKED = 19;  // already unlocked
constexpr std::uint32_t SRV_VENDOR_PRICE = 17;     // the gold named is not the price
// A merchant sells at twice an item's value, a stack at most this many.
constexpr std::uint32_t SRV_VENDOR_STACK_MAX = 250;

// A connection as the service sees it.
class ISrvGameLink {
 public:
  virtual ~ISrvGameLink() = default;
  // Sends a message (struct image, id first) by the channel's receive rows.
  virtual void Send(std::uint32_t bytes, const void* msg) = 0;
  // Closes the connection once the loop turns (a log line names the reason).
  virtual void Close(const char* reason) = 0;
  // For log lines.
  virtual const char* Name() const = 0;
};

// Districts: every district of a mission (a district number of a
// language) is a map instance of its own. The login service's map-transfer
// answer names the district in its value word, which the client hands back
// as the game hello's first value: bit 31 set, the language in bits 16 to
// 23, the district number in bits 0 to 15. A hello without bit 31 enters
// district 1 of language 0.
constexpr std::uint32_t SRV_GAME_DISTRICTS = 8;           // district numbers 1 to 8
constexpr std::uint32_t SRV_GAME_DISTRICT_LANGUAGES = 11;  // languages 0 to 10
constexpr std::uint32_t SRV_GAME_DISTRICT_FLAG = 0x80000000u;
constexpr std::uint32_t SrvGameDistrictValue(std::uint32_t language, std::uint32_t district) {
  return SRV_GAME_DISTRICT_FLAG | (language & 0xFF) << 16 | (district & 0xFFFF);
}

// What the hello said, as the loop read it.
struct SrvGameHello {
  std::uint32_t gameType = 0;
  std::uint32_t mission = 0;
  std::uint32_t language = 0;  // of the district
  std::uint32_t district = 1;  // 1 to SRV_GAME_DISTRICTS
  std::uint8_t characterId[16] = {};
  std::int64_t gameAccountId = 0;
};

struct SrvGameSession;
struct SrvGameInstance;

class CSrvGame {
 public:
  using Clock = std::function<std::uint64_t()>;
  CSrvGame(CSrvDb* db, const CSrvFileStore* files, Clock clock);
  ~CSrvGame();
  CSrvGame(const CSrvGame&) = delete;
  CSrvGame& operator=(const CSrvGame&) = delete;

  // Loads the missions, skills, skill energies, starter items and item
  // colours (the dyes' colours) from the archive (a table the archive lacks
  // keeps its default rows); the number loaded.
  std::uint32_t LoadTables();

  // A hello whose ticket named `hello.gameAccountId`: 0 admits it (the
  // session starts once the key exchange ends), else the refusal code. A
  // second hello for a character in play ends the older session.
  std::uint32_t Admit(ISrvGameLink* link, const SrvGameHello& hello);
  // The key exchange ended: the service speaks first.
  void Start(ISrvGameLink* link);
  // A decoded message of the link (the game connection's goodbye included).
  void OnMessage(ISrvGameLink* link, const void* msg);
  // The link is gone (goodbye or a closed socket); unknown links do nothing.
  void Leave(ISrvGameLink* link);

  // Ends every game session with the connection's goodbye carrying
  // `reason` and closes its connection, as the server would when it drops
  // its players; the number ended. Only the test control reaches it.
  std::size_t DisconnectAll(std::uint32_t reason);

  // Runs every timer that is due.
  void Tick();
  // Milliseconds until the next timer, at most `cap`.
  std::uint32_t WaitMs(std::uint32_t cap) const;

  // The checks of every name a character takes, made by the game service's
  // creation and the login service's create and rename rows alike: 0, or
  // SRV_CREATE_BAD_NAME (the name, at most 19 units, breaks the
  // character-name rules of every name mode) or SRV_CREATE_NAME_TAKEN (a
  // character or a companion has it, any case); `why` (optional) gets the
  // reason for the log.
  std::uint32_t CheckCharacterName(const std::u16string& name, const char** why = nullptr) const;
  // The checks of every new character, made by the game service's
  // creation and the login service's create row alike: 0, or
  // SRV_CREATE_BAD_NAME (the name, at most 19 units, breaks the
  // character-name rules of every name mode), SRV_CREATE_NAME_TAKEN (a
  // character or a companion has it, any case) or SRV_CREATE_REFUSED (the
  // game account holds SRV_CHARACTER_SLOTS characters); `why` (optional)
  // gets the reason for the log.
  std::uint32_t CheckNewCharacter(std::int64_t gameAccountId, const std::u16string& name,
                                  const char** why = nullptr) const;
  // The companions the archive's scenes name (LoadTables reads them), one
  // a mission at most: the mission of the one called `name` (any case),
  // with her name as the scene spells it, or SRV_GAME_NO_COMPANION.
  std::uint32_t FindCompanion(const std::u16string& name, std::u16string* spelled) const;
  // The companion of a mission (empty: none), and whether her map is up
  // (she is online then).
  std::u16string CompanionOf(std::uint32_t mission) const;
  // Whether any district of the mission is up.
  bool MapUp(std::uint32_t mission) const;
  // The highest district number of the mission in the language that is up
  // (0: none).
  std::uint32_t HighestDistrictUp(std::uint32_t mission, std::uint32_t language) const;
  // Whether the mission has a good scene (its districts can be entered).
  bool HasMission(std::uint32_t mission);
  // Told when a map with a companion comes up (true) or goes down.
  using CompanionWatch = std::function<void(std::uint32_t mission, bool online)>;
  void SetCompanionWatch(CompanionWatch watch) { m_companionWatch = std::move(watch); }

  // The summary a client sends for its stored character when it leaves a
  // map or enters an outpost: only the last place (map and its parameter)
  // is taken into the stored summary, since the service owns the look and
  // equipment it spawns. False (with `why`) when the bytes do not decode or
  // the place is no mission this service has a scene for.
  bool TakeSummaryPlace(const std::vector<std::uint8_t>& stored, const std::uint8_t* bytes,
                        std::uint32_t count, std::vector<std::uint8_t>* out, std::string* why);

  // For measuring what relaying costs: when false, movement is still checked
  // and kept but not sent on to the other players. True unless changed.
  void SetRelayMovement(bool relay) { m_relayMovement = relay; }

  // Fixed draws for runs that must repeat (setting GameSeed): with a seed
  // other than 0 the ids the service hands out (characters, game tickets)
  // come from a generator started from it, the same on every start; 0 (the
  // default) draws them from the system's random source.
  void SetSeed(std::uint64_t seed) {
    m_seeded = seed != 0;
    m_seed = seed;
  }
  // `bytes` random bytes into `out`, from the seeded generator when one is
  // set.
  void Draw(std::uint8_t* out, std::size_t bytes);
  // Still NPCs (setting NpcsStill): when true, maps made from now on keep
  // their NPCs where the scene puts them (no patrols). False by default.
  void SetNpcsStill(bool still) { m_npcsStill = still; }
  // The gold a character carries on entering a map (setting StartGold;
  // SRV_GAME_START_GOLD by default, at most what a character carries).
  void SetStartGold(std::uint32_t gold);
  // Demo items (setting DemoItems): when true, characters entering from now
  // on carry the windows' demo items besides the starter kit.
  void SetDemoItems(bool demo) { m_demoItems = demo; }

  // For tests: the sessions and instances alive.
  std::size_t SessionCount() const { return m_sessions.size(); }
  std::size_t InstanceCount() const { return m_instances.size(); }

 private:
  friend struct SrvGameInstance;
  SrvGameSession* Find(ISrvGameLink* link) const;
  const SrvScene* Scene(std::uint32_t mission, std::string* error);
  SrvGameInstance* Instance(std::uint32_t mission, std::uint32_t language, std::uint32_t district);
  void DropIfEmpty(SrvGameInstance* inst);
  void Handle(SrvGameSession* s, std::uint32_t id, const std::uint8_t* msg);
  void HandleCreate(SrvGameSession* s, std::uint32_t id, const std::uint8_t* msg);

  CSrvDb* m_db;
  const CSrvFileStore* m_files;
  Clock m_clock;
  std::map<ISrvGameLink*, std::unique_ptr<SrvGameSession>> m_sessions;
  // By SrvGameInstanceKey: the mission, then the language, then the district.
  std::map<std::uint64_t, std::unique_ptr<SrvGameInstance>> m_instances;
  std::map<std::uint32_t, std::unique_ptr<SrvScene>> m_scenes;
  std::uint64_t m_nextSerial = 0;
  std::uint32_t m_nextPlayer = 0;
  std::uint32_t m_nextGameKey = 1;  // the observe list's key of each map instance
  PropContext* m_context = nullptr;  // made when the thread had none
  bool m_relayMovement = true;
  bool m_seeded = false;  // else the system's random source
  std::uint64_t m_seed = 0;  // the generator's state
  bool m_npcsStill = false;
  std::uint32_t m_startGold = SRV_GAME_START_GOLD;
  bool m_demoItems = false;
  std::map<std::uint32_t, std::u16string> m_companions;  // by mission
  std::vector<std::uint32_t> m_served;  // the missions with a scene, ascending
  CompanionWatch m_companionWatch;
  // Each character's explored blocks, by its name and the world: rows of
  // (blocks across / 32) words, kept while the service runs.
  std::map<std::pair<std::u16string, std::uint32_t>, std::vector<std::uint32_t>> m_explored;
  // The heroes of each character's party (hero numbers, by its name) while
  // it is between maps: kept as its session ends, added again on the next
  // map it enters.
  std::map<std::u16string, std::vector<std::uint32_t>> m_partyHeroes;
  // The parties that left an outpost together (by the enter button, party
  // row 163): each member's name -> its leader's name and the mission they
  // left for. Members arriving on that mission form the party again.
  std::map<std::u16string, std::pair<std::u16string, std::uint32_t>> m_travelGroups;
  // Each character's quest log, by its name, kept across maps while the
  // service runs.
  std::map<std::u16string, SrvQuestLog> m_quests;
};

// Whether a restyled appearance word may replace the character's current
// one: only face, hair colour and style, skin colour, size and sex change,
// each within what the profession and sex offer (the constant tables).
// Null when it may, else why not.
const char* SrvGameCheckRestyle(std::uint32_t current, std::uint32_t word);
