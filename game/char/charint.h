// Inside the character client: its state in the context slot, the records
// it keeps and what its files tell each other.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/agent/agent.h"
#include "engine/text/text.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "game/const/schema/consttables.h"

// Agent value types with a meaning of their own to the client.
constexpr u32 CHAR_VALUE_TYPES = 67;  // types 0..66 reach the agent view
constexpr u32 CHAR_VALUE_SOURCES = 5;
constexpr u32 CHAR_MODIFIER_FIRST = 23;  // types 23..27 are pending modifiers
constexpr u32 CHAR_MODIFIERS = 5;
constexpr u32 CHAR_APPEARANCE_LEVEL = 11;
constexpr u32 CHAR_RECENT_HIT_MS = 2500;
// The keyboard turns a standing character 120 degrees a second at full input.
constexpr float CHAR_TURN_RADIANS_PER_SECOND = 2.0943952f;
// The highest profession a received row may name.
constexpr u32 CHAR_PROFESSION_MAX = 10;

// Keys of the character's values (received 66).
constexpr u32 CHAR_KEY_FACTION_MAX_0 = 20;
constexpr u32 CHAR_KEY_FACTION_ALLEGIANCE = 24;
constexpr u32 CHAR_KEY_VISIBILITY = 30;
constexpr u32 CHAR_KEY_VALUE_684 = 31;
constexpr u32 CHAR_KEY_PET_VALUE = 32;
constexpr u32 CHAR_KEY_SEALED_DECK = 33;
constexpr u32 CHAR_KEY_CHAPTER = 35;

struct CharPlayer {
  u32 agent = 0;
  CharPlayerSummary summary{};
  std::u16string name;        // literal, as received
  std::u16string secondName;  // literal, as received
  std::u16string codedName;   // the name as coded text
  std::u16string codedSecond;
};

struct CharCharacter {
  u32 classId = 0;
  u32 player = 0;
  u32 allegiance = CHAR_ALLEGIANCE_UNKNOWN;
  u32 level = 0;
  u32 primary = CHAR_PROFESSION_UNKNOWN;
  u32 secondary = CHAR_PROFESSION_UNKNOWN;
  u32 professionBits = 0;
  std::array<u32, CHAR_APPEARANCE_VALUES> values{};
  CharDisplayData display{};
  u32 state = 0;
  u32 master = 0;
  u32 guild = 0;
  u32 compositeCount = 0;
  std::array<u32, CHAR_COMPOSITES> composites{};
  u32 bundleItem = 0;
  u32 minionOwner = 0;
  u32 minionFlags = 0;
  std::array<u32, CHAR_MODIFIERS> modifiers{};
  u32 modifierSet = 0;  // bit n: modifier of type 23 + n pending
  std::u16string name;  // coded; empty: none
  bool hasName = false;
  bool alive = false;   // the agent world holds the agent
  bool viewMade = false;
  // The last reported fraction of health (0) and energy (1), and which of
  // them were reported (bit n).
  std::array<float, 2> statFraction{};
  u32 statKnown = 0;
  // Who hit the agent last and with which skill (0: a plain hit), kept for
  // the health report that follows the hit.
  u32 hitSource = 0;
  u32 hitSkill = 0;
};

// One hot key of a skill bar; recharge times are on the agent clock.
struct CharHotKey {
  u32 skill = 0;
  u32 copy = 0;
  u32 rechargeStart = 0;
  u32 rechargeMs = 0;  // CHAR_RECHARGE_DISABLED: the key is disabled
  u32 adrenaline = 0;
  u32 flag = 0;
  u32 pending = 0;
};

struct CharSkillbar {
  std::array<CharHotKey, CHAR_SKILLBAR_KEYS> keys{};
  u32 active = CHAR_HOTKEY_NONE;
};

struct CharAttributes {
  u32 avail = 0;
  u32 total = 0;
  std::vector<CharAttribute> rows;  // at most CHAR_ATTRIBUTES, in the server's order
};

// ---- progress, heroes, quests, vendors ----

struct CharMarker {
  bool used = false;
  MapMarker record{};
  std::u16string tooltip;
};

struct CharNotice {
  std::u16string text;
  u32 flags = 0;
};

struct CharScoreTeam {
  u32 team = 0;
  std::array<std::vector<u8>, CHAR_SCORES_TEAM> samples;  // each at most CHAR_SCORE_SAMPLES
};

struct CharProgress {
  std::unordered_map<u32, CharTitle> titles;  // by title
  std::array<std::array<u32, CHAR_BITS_WORDS>, 7> bits{};
  u32 dims[2] = {0, 0};
  std::vector<u32> explored;  // dims[0] / 32 x dims[1] words
  std::array<CharMarker, CHAR_MARKERS> markers;
  bool markerFocused = false;  // the agent view watches a marker
  std::vector<CharNotice> notices;  // at most CHAR_NOTICE_LINES
  std::vector<CharScoreTeam> scores;  // at most CHAR_SCORE_TEAMS
  CharScoreSlice lastSample{};
  bool hasSample = false;
  CharTitleTier tier{};  // the record CharCliTitleTierGet answered last
};

struct CharPet {
  u32 agent = 0;
  u32 owner = 0;
  u32 mode = 0;
  u32 target = 0;
  u32 model1 = 0;
  u32 model2 = 0;
  std::u16string name;
};

struct CharHeroes {
  std::vector<CharHeroData> data;      // in order of arrival, one per hero
  std::vector<CharActiveHero> active;  // in order of joining, one per hero
  float partyFlag[2];
  u32 partyFlagWords[2] = {0, 0};
  std::vector<CharPet> pets;  // in order of arrival; agents are unique
  CharHeroes();
};

struct CharQuest {
  u32 id = 0;
  u32 flags = 0;
  AgentPoint marker{};
  u32 markerMission = 0;
  std::u16string name, location;
  bool hasDescription = false;
  std::u16string description, objective, place;
  u32 mission = 0;
};

struct CharObjective {
  u32 entry = 0;
  u32 flags = 0;
  std::u16string name;
};

struct CharQuests {
  std::vector<CharQuest> log;  // stored order, at most CHAR_QUESTS
  u32 active = CHAR_QUEST_NONE;
  std::vector<CharObjective> objectives;  // at most CHAR_OBJECTIVES
};

struct CharOffer {
  VnTransaction record{};
  std::u16string text;
  std::vector<u32> words;
};

struct CharVendor {
  TextBuffer dialog;  // the pieces received since the last show
  u32 agent = 0;      // the open conversation
  std::vector<CharOffer> offers;  // at most CHAR_VENDOR_SERVICES, one per service
  std::vector<u32> stockItems, stockPrices;
};

// The controlled character's movement controller. The lock (flag 0x10) is
// not stored: it holds while the character is dead or knocked down, or a
// cut-scene plays.
constexpr u32 CHAR_CONTROL_AUTO_RUN = 0x4;
constexpr u32 CHAR_CONTROL_LOCKED = 0x10;
constexpr u32 CHAR_VALUE_KNOCKDOWN = 35;    // agent value type of a knockdown
constexpr u32 CHAR_KNOCKDOWN_MS = 400;      // how long it keeps the character down
constexpr u32 CHAR_DRAG_KIND_AGENT = 15;    // a thing dropped onto an agent (sent 80)
struct CharController {
  u32 flags = 0;
  float facing[2] = {};
  float turn = 0.0f;  // the keyboard's turn input, -1..1
  AgentPoint sent;  // the last point sent; x infinite: none
  u32 moveKind = 1;
  bool knockedDown = false;
  u32 knockdownStart = 0;  // agent time
  CharController();
};

struct CharState {
  std::unordered_map<u32, CharPlayer> players;
  std::unordered_map<u32, CharClassRecord> classes;  // monster classes
  std::unordered_map<u32, std::u16string> classNames;  // their coded names, when given
  std::unordered_map<u32, CharCharacter> characters;
  std::vector<u32> henchmen;  // available in this outpost, in order of arrival
  CharClassRecord playerClass{};           // the last player class asked for
  u32 controlled = 0;
  bool controlledAnnounced = false;
  u32 mapKind = CHAR_MAP_NONE;
  bool mapLoaded = false;
  u32 lastHitTime = 0;
  bool hit = false;
  CharController controller;
  std::vector<u8> charPrefs;  // the blob the server sent (received 67)
  bool hasCharPrefs = false;
  bool cinematicLock = false;  // a cut-scene plays
  CharAccountHead account{};
  bool hasAccount = false;
  std::array<u32, CHAR_STATS> stats{};
  std::array<u32, CHAR_FACTIONS> factionMax{};
  u32 factionAllegiance = 4;
  u32 visibility = 0;
  u32 value684 = 0;
  u32 petValue = 0;
  u32 chapter = 0;
  u32 sealedDeckSeed = 0;
  std::u16string textUnknown;  // coded text 3
  std::unordered_map<u32, CharSkillbar> skillbars;  // by agent
  std::unordered_map<u32, u32> ownedSkills;         // skill -> copies
  bool iconsPreloaded = false;
  std::unordered_map<u32, CharAttributes> attributes;  // by agent
  std::unordered_map<u32, u32> morale;                 // by agent
  std::unordered_map<u32, std::vector<CharBuffTarget>> effects;  // by agent
  std::unordered_map<u32, std::vector<CharBuffSource>> upkeeps;  // by agent
  std::vector<u32> effectTimers;  // agents with timed effects, in order of arrival
  u32 moraleBonus = 0;                                 // the controlled character's
  CharProgress progress;
  CharHeroes heroes;
  CharQuests quests;
  CharVendor vendor;
};

constexpr u32 CHAR_MORALE_NEUTRAL = 100;

CharState* ICharGetState();
const AvDriver* ICharAv();
// The party hooks (every entry null when none are installed).
const CharPartyHooks& ICharParty();
// The record of a character agent, null when the client knows none.
CharCharacter* ICharFind(u32 agent);
// The preference store's setters, or null.
const CharPrefHooks* ICharPrefs();
// The item's stack size from the item client, 0 when unknown.
u32 ICharItemQuantity(u32 item);
// The record of a character agent, made with defaults when missing.
CharCharacter& ICharMake(u32 agent);
// A received agent id: false (logged with the row's id) outside 1..0xFFFF.
bool ICharCheckAgent(u32 msgId, u32 agent);
// Copies a received coded text into `out`: the empty text (logged) when it
// is not valid coded text.
void ICharCodedText(u32 msgId, const char16_t* text, u32 chars, std::u16string* out);
// Copies a received literal name: false (logged) when it holds characters
// a name may not have.
bool ICharLiteralName(u32 msgId, const char16_t* text, u32 chars, std::u16string* out);
void ICharBroadcast(u32 msgId, const void* payload);
// Sends a struct image on the game connection; nothing without one.
void ICharSend(u32 bytes, const void* image);
// Sends the message of an id and one word, or of an id and two words.
void ICharSendWord(u32 id, u32 value);
void ICharSendTwoWords(u32 id, u32 a, u32 b);

// The dispatch of every received character row; answers 1.
int ICharMsgDispatch(const void* msg, void* param);
// The rows of each part.
void ICharOnAgentRow(u32 id, const void* msg);
void ICharOnAgentValue(const void* msg);
void ICharOnSkillRow(u32 id, const void* msg);
void ICharOnAttributes(const void* msg);
void ICharOnEffectRow(u32 id, const void* msg);
// The controller: stops the current action (nothing at the point last
// sent); true while it holds the lock.
void ICharControllerStop();
bool ICharControllerLocked();
// A new controlled agent, and agent values that concern it.
void ICharControllerReset(u32 agent);
void ICharControllerOnValue(u32 type);
void ICharControllerOnStatus(u32 status);
// The keyboard's turn ends (the controller locks).
void ICharControllerEndTurn();
// The kind-1 definition's events.
void ICharAgentCreated(u32 agent, u32 classId);
void ICharAgentDestroyed(u32 agent);
void ICharMakeViews();
// The rows of progress, heroes and pets, quests, dialogues and vendors.
void ICharOnProgressRow(u32 id, const void* msg);
// Attack speed, projectiles, transforms, voices, mannequins (charshow.cpp).
void ICharOnShowRow(u32 id, const void* msg);
void ICharOnHeroRow(u32 id, const void* msg);
void ICharOnQuestRow(u32 id, const void* msg);
void ICharOnVendorRow(u32 id, const void* msg);
// True while requests of a conversation may not go out: no controlled
// character the client knows, or a locked one.
bool ICharRequestsBlocked();
// A received point: false (logged) when a coordinate is not a number, or
// only one is infinite.
bool ICharCheckPoint(u32 msgId, float x, float y);
