#include "tools/server/srvgame.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/mission/missioncli.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamelib/gmname.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/cinemsg.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/missionmsg.h"
#include "net/gamemsg/partymsg.h"
#include "tools/server/srvdb.h"
#include "tools/server/srvfile.h"
#include "tools/server/srvitem.h"
#include "tools/server/srvsocial.h"

namespace {

constexpr std::uint32_t MAP_OUTPOST = 0;
constexpr std::uint32_t MAP_GAME = 1;
constexpr std::uint32_t AGENT_MAX = 0xFFFF;
constexpr std::uint32_t PLAYER_CLASS = 0x30000000;
constexpr std::uint32_t MONSTER_CLASS = 0x20000000;
constexpr std::uint32_t PET_CLASS = MONSTER_CLASS + 0x100;  // after the scenes' NPC keys
constexpr std::uint32_t CHARACTER_MODEL = 20481;            // the content's one character model
constexpr std::uint32_t PET_HEALTH = 200;
// Heroes: the account unlocks heroes 1 and 2 (srvitem.cpp's account rows);
// each joins as a character of its own class beside the player.
constexpr std::uint32_t HERO_CLASS = PET_CLASS + 1;  // + hero - 1
constexpr std::uint32_t HEROES = 2;
constexpr std::uint32_t HERO_HEALTH = 400;
constexpr std::uint32_t HERO_PROFESSION[HEROES] = {1, 2};
constexpr const char16_t* HERO_NAMES[HEROES] = {u"Brannoc", u"Elsie"};
constexpr std::uint32_t BEHAVIOUR_MODES = 3;
constexpr std::uint32_t KIND_CHARACTER = 1;
constexpr std::uint32_t KIND_GADGET = 2;
constexpr std::uint32_t KIND_ITEM = 4;  // a world item; its data is the item id
constexpr std::uint32_t ALLEGIANCE_ALLY = 1;
constexpr std::uint32_t ALLEGIANCE_ENEMY = 3;
constexpr std::uint32_t ALLEGIANCE_NPC = 6;
constexpr std::uint32_t TEAM_PLAYERS = 1;
constexpr std::uint32_t TEAM_HOSTILE = 2;
constexpr std::uint32_t ENERGY_MAX = 30;
constexpr std::uint32_t PLAYER_HEALTH = 480;
// AGENT_VALUE types the service raises.
constexpr std::uint32_t VALUE_ATTACK = 4;
constexpr std::uint32_t VALUE_HIT = 46;
constexpr std::uint32_t VALUE_INSTANT = 48;
constexpr std::uint32_t VALUE_EXECUTE = 58;
constexpr std::uint32_t VALUE_INTERRUPT = 59;
constexpr std::uint32_t VALUE_CAST = 60;
// CHAR_VALUE keys.
constexpr std::uint32_t KEY_EXPERIENCE = 0;
constexpr std::uint32_t KEY_LEVEL = 9;
// The character's visibility flags (cape, headgear, two costumes: two bits
// each) and the value key that announces them.
constexpr std::uint32_t KEY_VISIBILITY = 30;
constexpr std::uint32_t VISIBILITY_BITS = 0xFF;
constexpr std::uint32_t KEY_PET_VALUE = 32;
constexpr std::uint32_t HOT_KEY_NONE = 255;
constexpr std::uint32_t SERVICE_BUY = 1;
constexpr std::uint32_t SERVICE_SELL = 11;
constexpr std::uint32_t SERVICE_TRADE_BUY = 12;
constexpr std::uint32_t SERVICE_TRADE_SELL = 13;
constexpr std::uint32_t SERVICE_TRAINER = 10;
constexpr std::uint32_t SERVICE_CRAFT = 3;
constexpr std::uint32_t SERVICE_COLLECT = 2;
constexpr std::uint32_t SERVICE_DISPLAY_NAME = 0;
constexpr std::uint32_t SERVICE_UNLOCK_ITEM = 15;
constexpr std::uint32_t ITEM_TYPE_UPGRADE = 8;
constexpr std::uint32_t DIALOG_LIST_ITEMS = 0x0F;  // the request's high byte
constexpr std::uint32_t ANY_ITEM_TYPE = 46;
constexpr std::uint32_t SERVICE_UNLOCK_SKILL = 16;
constexpr std::uint32_t DIALOG_LIST_SKILLS = 0x10;  // or, with a skill in the low half, its unlock
constexpr std::uint32_t SERVICE_UNLOCK_HERO = 14;
constexpr std::uint32_t DIALOG_UNLOCK_HERO = 0x0E;
// A hero offer's record (30 words): hero, profession (word 3), the model's
// files (words 5 and 6), flags (word 8: 2 unlocked).
constexpr std::uint32_t HERO_OFFER_WORDS = 30;
constexpr std::uint32_t HERO_OFFER_UNLOCKED = 0x2;
constexpr std::uint32_t HERO_ROW_PRICE = 1, HERO_ROW_PROFESSION = 2, HERO_ROW_MODEL = 4;
constexpr std::uint32_t SKILL_FLAG_ELITE = 0x4;
constexpr std::uint32_t SKILL_UNLOCK_COST = 1000, ELITE_UNLOCK_COST = 3000;
constexpr std::uint32_t SERVICE_CUSTOMIZE = 4;
constexpr std::uint32_t SRV_ITEM_FLAG_CUSTOMIZABLE = 0x2000000;
constexpr std::uint32_t KEY_REWARD_POINTS = 11;
constexpr std::uint32_t KEY_SKILL_POINTS = 13;
constexpr std::uint32_t KEY_SKILL_PRICE = 14;
constexpr std::uint32_t DIALOG_LEARN_SKILL = 0x0A;  // the request's high byte
constexpr std::uint32_t TRAINER_OFFER_FLAG = 0x80000000;
constexpr std::uint32_t TRADER_KIND_MATERIALS = 11;
constexpr std::uint32_t ITEM_TYPE_MATERIAL = 11;
constexpr std::uint32_t ITEM_FLAG_COMMON = 0x20;  // a common material, which traders take
constexpr std::uint32_t ITEM_FLAG_100 = 0x100;
constexpr std::uint32_t SERVICE_GUILD_SERVICES = 5;
constexpr std::uint32_t SERVICE_GUILD_REGISTER = 8;
constexpr std::uint32_t SERVICE_GUILD_TABARD = 9;
constexpr std::uint32_t SERVICE_GUILD_FACTION = 6;
// The character stats that hold the current points of factions 0 and 1.
constexpr std::uint32_t KEY_FACTION_POINTS[2] = {1, 3};
constexpr std::uint32_t DIALOG_ACCEPT = 1;
constexpr std::uint32_t DIALOG_DECLINE = 2;
constexpr std::uint32_t DIALOG_GUIDE = 3;
constexpr std::uint32_t VOTE_REASONS = 6;
// Dialogue button types: an answer in the column, a web page opened before
// the answer, a button of the bottom row.
constexpr std::uint32_t DIALOG_BUTTON_PLAIN = 1;
constexpr std::uint32_t DIALOG_BUTTON_WEB_PAGE = 28;
constexpr std::uint32_t DIALOG_BUTTON_BOTTOM_ROW = 12;
constexpr std::uint32_t GADGET_OPEN = 1;
// A gadget's record flag that lets the player pick it with the mouse (the
// chest and the door are there to be used).
constexpr std::uint32_t GADGET_SELECTABLE = 0x2;
constexpr std::uint32_t PROP_ANIM_OPEN = 1;
constexpr std::uint32_t PROP_ANIM_CLOSE = 2;
constexpr std::uint32_t QUEST_MARKER = SRV_SCENE_QUEST_MARKER;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("qvserver: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

void Coded(char16_t* out, std::size_t units, std::uint32_t id) {
  SrvCodedText(out, units, id);
}

void Literal(char16_t* out, std::size_t units, const std::u16string& text) {
  std::memset(out, 0, units * 2);
  const std::size_t n = std::min(text.size(), units - 1);
  std::copy_n(text.data(), n, out);
}

// The channel a typed chat line names with its first character; false for
// any other first character.
bool TypedLineChannel(char16_t designator, std::uint32_t* channel) {
  static const struct {
    char16_t designator;
    std::uint32_t channel;
  } channels[] = {{u'!', 3}, {u'#', 11}, {u'$', 12}, {u'%', 0}, {u'@', 9}};
  for (const auto& c : channels)
    if (c.designator == designator) {
      *channel = c.channel;
      return true;
    }
  return false;
}

// What a player typed as coded text: the literal text (text 2700 with one
// literal parameter), cut to fit without splitting an escaped character.
constexpr std::uint32_t TEXT_LITERAL_LINE = 2700;
void TypedLineText(char16_t* out, std::size_t units, const char16_t* typed) {
  std::memset(out, 0, units * 2);
  const std::u16string text = TextLiteral(typed);
  std::size_t n = 0;
  out[n++] = char16_t(WORD_VALUE_BASE + TEXT_LITERAL_LINE);
  out[n++] = char16_t(WORD_VALUE_BASE + TEXT_PARAM_STR1);
  for (char16_t c : text) {
    const bool escape = c == u'[' || c == u'\\' || c == u']';
    // Room for the character, its escape, the parameter's end and the final zero.
    if (n + (escape ? 2 : 1) + 2 > units)
      break;
    if (escape)
      out[n++] = u'\\';
    out[n++] = c;
  }
  out[n++] = TERM_INTERMEDIATE;
  out[n] = TERM_FINAL;
}

// Names compare without regard to the case of ASCII letters.
bool SameName(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool Finite(float v) {
  return std::isfinite(v) && std::fabs(v) < 1.0e7f;
}

float Distance(float ax, float ay, float bx, float by) {
  return std::hypot(ax - bx, ay - by);
}

}  // namespace

// ---- state ----

struct SrvGameAgent {
  enum EKind { PLAYER, NPC, GADGET, PET, HERO };
  std::uint32_t id = 0;
  EKind kind = PLAYER;
  std::uint64_t session = 0;  // players and pets: the (owner's) session's serial
  std::uint32_t master = 0;   // pets: the owner's agent
  const SrvSceneNpc* npc = nullptr;
  const SrvSceneGadget* gadget = nullptr;
  std::uint32_t gadgetIndex = 0;
  float x = 0, y = 0, fx = 1, fy = 0;
  // A patrol walk: from, to and its start (server time).
  bool moving = false;
  float fromX = 0, fromY = 0, toX = 0, toY = 0;
  std::uint64_t moveStart = 0;
  std::uint32_t patrolNext = 0;
  std::int32_t health = 1, healthMax = 1;
  bool dead = false;
  std::uint32_t classId = 0, player = 0, allegiance = 0, level = 1, primary = 0, team = 0;
  std::uint32_t appearance = 0;  // players: the stored word
  std::vector<std::uint32_t> buffs;  // effects on the agent, oldest first
  bool open = false;                 // gadgets
  bool dropped = false;              // chests: their one drop is made
};

// An item lying on the map: its agent (kind 4) and its data.
struct SrvWorldItem {
  std::uint32_t agent = 0;
  float x = 0, y = 0;
  SrvItem item;
};

struct SrvGameSession {
  ISrvGameLink* link = nullptr;
  std::uint64_t serial = 0;
  SrvGameHello hello;
  std::u16string name;
  std::uint32_t profession = 1;
  std::uint32_t appearance = 1u << 20;
  CharacterSummary look{};  // as stored (no items when none decoded)
  // Character creation: the profession and chapter last previewed (0 for
  // none yet), the dye of each equipment slot, and whether the character
  // is made.
  bool creating = false;
  std::uint32_t previewProfession = 0;
  std::uint32_t previewChapter = 0;
  std::uint8_t dyes[SRV_EQUIP_SLOTS] = {SRV_NO_DYE, SRV_NO_DYE, SRV_NO_DYE, SRV_NO_DYE, SRV_NO_DYE,
                                        SRV_NO_DYE, SRV_NO_DYE, SRV_NO_DYE, SRV_NO_DYE};
  bool created = false;
  bool started = false;
  SrvGameInstance* inst = nullptr;
  std::uint32_t agent = 0;
  std::uint32_t player = 0;
  std::uint32_t pet = 0;  // the pet's agent, 0 without one
  std::uint32_t petMode = 0;
  std::uint32_t visibility = 0;  // KEY_VISIBILITY's flags
  bool spawned = false;
  // The last accepted position, the anchor of the speed bound (MoveReach)
  // and the placement serial.
  float x = 0, y = 0, fx = 1, fy = 0;
  std::uint64_t reportAt = 0;
  std::uint32_t placeSerial = 0;
  float energy = ENERGY_MAX;
  std::uint64_t energyAt = 0;
  std::uint32_t bar[CHARMSG_SKILLBAR_KEYS] = {};
  // What templates changed (63, 14, 40): the secondary profession, the
  // attribute points (sent as they are once set) and whether the bar was
  // loaded (then a new map keeps it).
  std::uint32_t secondary = 0;
  bool barLoaded = false;
  std::uint32_t owned[CHARMSG_SKILLBAR_KEYS] = {};  // the skills it may put on the bar, one copy each
  // Skills captured or learned from a tome since entry (owned as well), the
  // capture offer open
  // since the quest was done (73), and the captured skill waiting for its
  // hot key (58; 0 none).
  std::vector<std::uint32_t> captured;
  std::vector<std::uint32_t> captureOffer;
  std::uint32_t placing = 0;
  std::uint64_t rechargeUntil[CHARMSG_SKILLBAR_KEYS] = {};
  bool casting = false;
  std::uint32_t castKey = 0, castTarget = 0, castSkill = 0;
  std::uint64_t castId = 0;
  // A use asked for while casting waits (its hot key pending) until the
  // cast ends; a later one takes its place.
  bool queued = false;
  std::uint32_t queuedKey = 0, queuedTarget = 0;
  // The hostile the character attacks (0 none) and the attack's number,
  // which a later attack or a walk moves on so that older blows lapse.
  std::uint32_t attackTarget = 0;
  std::uint64_t attackRound = 0;
  std::uint32_t chatCount = 0;
  std::uint64_t floodStart = 0;
  std::uint32_t floodCount = 0;
  std::uint32_t talkAgent = 0;    // the NPC whose dialogue or offer is open
  // The trader's quote the player holds: its service (0: none), the item
  // and the price of one bundle.
  std::uint32_t quoteService = 0, quoteItem = 0, quotePrice = 0;
  // Character stats 13 (skill points) and 14 (the skill price's step):
  // the price of the next skill is the table's at 14 - 13.
  std::uint32_t skillPoints = SRV_GAME_SKILL_POINTS;
  std::uint32_t skillPriceStep = SRV_GAME_SKILL_POINTS;
  std::uint32_t rewardPoints = SRV_GAME_REWARD_POINTS;  // stat 11
  // The current points of factions 0 and 1 (stats 1 and 3), which the
  // faction representative takes for the player's guild.
  std::uint32_t factionPoints[2] = {SRV_GAME_FACTION_POINTS[0], SRV_GAME_FACTION_POINTS[1]};
  std::vector<std::uint32_t> unlocked;  // the unlock vendor's items unlocked (their indexes)
  // Unlocked at a vendor beyond the account's rows: heroes and skills; and
  // the account's unlock credits spent (feature key -> used).
  std::vector<std::uint32_t> heroesUnlocked, skillsUnlocked;
  std::map<std::uint32_t, std::uint32_t> creditsUsed;
  std::uint32_t gadgetAgent = 0;  // the gadget whose dialogue is open
  CSrvItems items;  // the inventory and the gold (srvitem.h)
  bool questTaken = false;
  bool questDone = false;
  bool travelSent = false;
  // The character's preference blob, as stored (empty when none was).
  std::vector<std::uint8_t> prefs;
  // Heroes in the party: hero number -> its agent, and each hero's
  // inventory by its agent (the item client keys inventories by owner).
  std::map<std::uint32_t, std::uint32_t> heroes;
  std::map<std::uint32_t, CSrvItems> heroItems;
  // What the player told each hero (by hero number): behaviour mode, locked
  // target and flag.
  struct HeroOrders {
    std::uint32_t mode = 0;
    std::uint32_t target = 0;
    float flagX = INFINITY, flagY = INFINITY;
    std::uint32_t plane = 0;
    std::uint32_t flagWord = 0;
  };
  std::map<std::uint32_t, HeroOrders> heroOrders;
  // The character sheet: the base level of each attribute the character
  // has (by attribute) and the title tier on display (0 none).
  std::map<std::uint32_t, std::uint32_t> attributes;
  std::uint32_t titleTier = 0;
};

struct SrvGameInstance {
  CSrvGame* game = nullptr;
  std::uint32_t mission = 0;
  std::uint32_t language = 0;
  std::uint32_t district = 1;
  const SrvScene* scene = nullptr;
  std::uint32_t mapKind = MAP_OUTPOST;
  std::uint64_t startMs = 0;
  std::map<std::uint32_t, SrvGameAgent> agents;
  std::uint32_t nextAgent = 1;
  std::uint32_t nextBuff = 1;
  std::uint32_t nextArrow = 1;  // the key that pairs an arrow's flight with its hit
  std::vector<SrvGameSession*> players;
  std::map<std::uint32_t, SrvWorldItem> worldItems;  // by agent
  std::uint32_t nextWorldItem = SRV_WORLD_ITEM_FIRST;
  std::multimap<std::uint64_t, std::function<void()>> timers;  // by due server time
  // The cut-scene now playing: its members (session serials) and who skipped.
  bool cineRunning = false;
  std::uint64_t cineRound = 0;
  std::uint64_t cineStart = 0;
  std::uint32_t cineMs = 0;
  std::vector<std::uint64_t> cineMembers;
  std::set<std::uint64_t> cineSkipped;
  CSrvSocial social;  // parties, trades and the companion (srvsocial.h)
  // Parties counting down to leave by the enter button: leader -> the
  // countdown's serial (a cancelled countdown's timer finds it gone).
  std::map<std::uint32_t, std::uint64_t> partyTravel;
  std::set<std::uint32_t> battleQueue;  // leaders of the parties queued for a battle
  std::uint32_t gameKey = 0;            // its key in the observe list
  std::set<std::uint32_t> redirects;    // leaders whose party was offered to go on
  std::uint64_t nextPartyTravel = 1;
  // A scene's match: sampling while players are on the map, and the
  // samples sent so far.
  bool scoring = false;
  std::uint32_t scoreTicks = 0;

  std::uint64_t Now() const { return game->m_clock() - startMs; }
  const std::vector<std::uint32_t>& Served() const { return game->m_served; }
  // A character's explored blocks of a world (empty at first).
  std::vector<std::uint32_t>& Explored(const std::u16string& name, std::uint32_t world) {
    return game->m_explored[{name, world}];
  }
  // The heroes a character's party had as it left its last map (taken).
  std::vector<std::uint32_t> TakePartyHeroes(const std::u16string& name) {
    std::vector<std::uint32_t> heroes;
    if (auto it = game->m_partyHeroes.find(name); it != game->m_partyHeroes.end()) {
      heroes = std::move(it->second);
      game->m_partyHeroes.erase(it);
    }
    return heroes;
  }
  void KeepPartyHeroes(const std::u16string& name, std::vector<std::uint32_t> heroes) {
    if (heroes.empty())
      game->m_partyHeroes.erase(name);
    else
      game->m_partyHeroes[name] = std::move(heroes);
  }
  std::map<std::u16string, std::pair<std::u16string, std::uint32_t>>& TravelGroups() {
    return game->m_travelGroups;
  }
  // The map instances of the service.
  std::vector<const SrvGameInstance*> All() const {
    std::vector<const SrvGameInstance*> all;
    for (const auto& [key, inst] : game->m_instances)
      all.push_back(inst.get());
    return all;
  }
  SrvGameSession* ByPlayer(std::uint32_t player) const {
    for (SrvGameSession* s : players)
      if (s->spawned && s->player == player)
        return s;
    return nullptr;
  }
  // A character's quest log (empty at first).
  SrvQuestLog& Quests(const std::u16string& name) { return game->m_quests[name]; }
  void At(std::uint64_t delay, std::function<void()> fire) {
    timers.emplace(Now() + delay, std::move(fire));
  }
  SrvGameSession* BySerial(std::uint64_t serial) const {
    for (SrvGameSession* s : players)
      if (s->serial == serial)
        return s;
    return nullptr;
  }
  SrvGameAgent* Agent(std::uint32_t id) {
    auto it = agents.find(id);
    return it == agents.end() ? nullptr : &it->second;
  }
  template <class T>
  void Broadcast(const T& msg, const SrvGameSession* except = nullptr) const {
    for (SrvGameSession* s : players)
      if (s->spawned && s != except)
        s->link->Send(sizeof(T), &msg);
  }
  // An item row (a struct image) to everyone on the map.
  CSrvItems::Send BroadcastRow() const {
    return [this](std::uint32_t bytes, const void* msg) {
      for (SrvGameSession* s : players)
        if (s->spawned)
          s->link->Send(bytes, msg);
    };
  }
  // A free agent id (1..0xFFFF); 0 when the map is full.
  std::uint32_t NewAgent() {
    for (std::uint32_t tries = 0; tries < AGENT_MAX; ++tries) {
      const std::uint32_t id = nextAgent;
      nextAgent = nextAgent >= AGENT_MAX ? 1 : nextAgent + 1;
      if (!agents.count(id) && !worldItems.count(id))
        return id;
    }
    return 0;
  }
  // Where an agent is now (patrols walk at the service's speed).
  void Position(const SrvGameAgent& a, float* x, float* y) const {
    if (a.kind == SrvGameAgent::PLAYER) {
      const SrvGameSession* s = BySerial(a.session);
      *x = s ? s->x : a.x;
      *y = s ? s->y : a.y;
      return;
    }
    if (!a.moving) {
      *x = a.x;
      *y = a.y;
      return;
    }
    const float length = Distance(a.fromX, a.fromY, a.toX, a.toY);
    const float walked = float(Now() - a.moveStart) * SRV_GAME_SPEED / 1000.0f;
    const float t = length > 0 ? std::min(1.0f, walked / length) : 1.0f;
    *x = a.fromX + (a.toX - a.fromX) * t;
    *y = a.fromY + (a.toY - a.fromY) * t;
  }
};

namespace {

template <class T>
void Send(SrvGameSession* s, const T& msg) {
  s->link->Send(sizeof(T), &msg);
}

CSrvItems::Send ItemSender(SrvGameSession* s) {
  return [link = s->link](std::uint32_t bytes, const void* msg) { link->Send(bytes, msg); };
}

void SendNotice(SrvGameSession* s, std::uint32_t text) {
  CharMsgNotice n{};
  n.id = CHARMSG_NOTICE;
  n.op = 1;
  Coded(n.text, CHARMSG_TEXT_CHARS, text);
  Send(s, n);
}

// A merchant's offered item at an index of its stock: named by the stock
// entry, worth half its price.
SrvItem VendorItem(const SrvSceneNpc& npc, std::uint32_t index) {
  const SrvSceneStock& st = npc.stock[index];
  SrvItem item = SrvVendorItem(SRV_VENDOR_ITEM_FIRST + index, st.item, st.price);
  item.code = SrvElementCode(st.element);
  return item;
}

// A crafter's offered items follow its stock's ids, as many as fit below
// the heroes' ids.
constexpr std::uint32_t VENDOR_OFFER_IDS = 64;
std::uint32_t CraftCount(const SrvSceneNpc& npc) {
  const std::size_t room = npc.stock.size() < VENDOR_OFFER_IDS ? VENDOR_OFFER_IDS - npc.stock.size() : 0;
  return std::uint32_t(std::min(room, npc.crafts.size()));
}
std::uint32_t CraftId(const SrvSceneNpc& npc, std::uint32_t index) {
  return SRV_VENDOR_ITEM_FIRST + std::uint32_t(npc.stock.size()) + index;
}
// A collector's rewards follow, then its trophy record.
std::uint32_t RewardCount(const SrvSceneNpc& npc) {
  const std::size_t used = npc.stock.size() + CraftCount(npc);
  const std::size_t room = used + 1 < VENDOR_OFFER_IDS ? VENDOR_OFFER_IDS - used - 1 : 0;
  return std::uint32_t(std::min(room, npc.rewards.size()));
}
std::uint32_t RewardId(const SrvSceneNpc& npc, std::uint32_t index) {
  return CraftId(npc, CraftCount(npc)) + index;
}
std::uint32_t TrophyId(const SrvSceneNpc& npc) {
  return RewardId(npc, RewardCount(npc));
}
// An unlock vendor's items follow its trophy record.
std::uint32_t UnlockCount(const SrvSceneNpc& npc) {
  const std::size_t used = TrophyId(npc) + 1 - SRV_VENDOR_ITEM_FIRST;
  const std::size_t room = used < VENDOR_OFFER_IDS ? VENDOR_OFFER_IDS - used : 0;
  return std::uint32_t(std::min(room, npc.unlocks.size()));
}
std::uint32_t UnlockId(const SrvSceneNpc& npc, std::uint32_t index) {
  return TrophyId(npc) + 1 + index;
}
// An upgrade item to unlock: type 8, its target type (modifier 603) and
// its cost (modifier 614).
SrvItem UnlockItem(const SrvSceneNpc& npc, std::uint32_t index) {
  SrvItem item = SrvCraftItem(UnlockId(npc, index), npc.unlocks[index].name, 0);
  item.type = ITEM_TYPE_UPGRADE;
  item.formulaPlusOne = item.formulaCount = 0;
  item.code = (603u << 20) | (npc.unlocks[index].target << 8);
  item.code2 = (614u << 20) | npc.unlocks[index].cost;
  return item;
}

SrvItem RewardItem(const SrvSceneNpc& npc, std::uint32_t index) {
  SrvItem item = SrvCraftItem(RewardId(npc, index), npc.rewards[index], 0);
  item.formulaPlusOne = item.formulaCount = 0;
  return item;
}
// The trophy as the collector shows it: a stack of the count wanted, of
// the definition of the ware named.
SrvItem TrophyItem(const SrvSceneNpc& npc) {
  SrvItem item = SrvVendorItem(TrophyId(npc), npc.trophy, 0);
  item.quantity = npc.trophyCount;
  return item;
}

// The quantity of entry i of a request's list: 1 without quantities.
std::uint32_t Quantity(std::uint32_t count, const std::uint32_t* quantities, std::uint32_t i) {
  return count ? quantities[i] : 1;
}

// A purchase: the offered items named, at the gold the client quoted, each
// taken into a free bag slot. Nothing changes unless all of it holds.
std::uint32_t VendorBuy(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  const std::uint32_t n = m.receiveCount;
  if (n == 0 || n > CHARMSG_ITEM_LIST || (m.receiveQtyCount && m.receiveQtyCount != n) ||
      m.giveCount || m.goldGot)
    return SRV_VENDOR_UNKNOWN_ITEM;
  std::uint64_t total = 0;
  std::vector<SrvItem> items;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t item = m.receive[i];
    if (item < SRV_VENDOR_ITEM_FIRST || item - SRV_VENDOR_ITEM_FIRST >= npc.stock.size())
      return SRV_VENDOR_UNKNOWN_ITEM;
    SrvItem bought = VendorItem(npc, item - SRV_VENDOR_ITEM_FIRST);
    bought.quantity = Quantity(m.receiveQtyCount, m.receiveQty, i);
    if (bought.quantity == 0 || bought.quantity > SRV_VENDOR_STACK_MAX)
      return SRV_VENDOR_UNKNOWN_ITEM;
    total += std::uint64_t(2) * bought.value * bought.quantity;
    items.push_back(bought);
  }
  if (total != m.goldPaid)
    return SRV_VENDOR_PRICE;
  if (total > s->items.GoldCarried())
    return SRV_VENDOR_NO_GOLD;
  if (s->items.FreeSlots() < n)
    return SRV_VENDOR_NO_ROOM;
  if (!s->items.Spend(std::uint32_t(total), ItemSender(s)))
    return SRV_VENDOR_NO_GOLD;
  for (const SrvItem& item : items)
    if (!s->items.Take(item, 0, ItemSender(s)))
      Log("%s: vendor: item %u bought but no item id left", s->link->Name(), item.id);
  return 0;
}

// A sale: the player's own items (not worn, enough in each stack) for
// their value, the gold the client named. Nothing changes unless all of it
// holds.
std::uint32_t VendorSell(SrvGameSession* s, const CharMsgTransact& m) {
  const std::uint32_t n = m.giveCount;
  if (n == 0 || n > CHARMSG_ITEM_LIST || (m.giveQtyCount && m.giveQtyCount != n) ||
      m.receiveCount || m.goldPaid)
    return SRV_VENDOR_NOT_YOURS;
  std::uint64_t total = 0;
  std::uint32_t quantities[CHARMSG_ITEM_LIST] = {};
  for (std::uint32_t i = 0; i < n; ++i) {
    const SrvItem* item = s->items.Find(m.give[i]);
    if (!item || item->bag == SRV_BAG_STORAGE)
      return SRV_VENDOR_NOT_YOURS;
    // Without quantities every stack goes whole.
    quantities[i] = m.giveQtyCount ? m.giveQty[i] : item->quantity;
    for (std::uint32_t j = 0; j < i; ++j)
      if (m.give[j] == m.give[i])
        return SRV_VENDOR_NOT_YOURS;
    if (quantities[i] == 0 || !s->items.CanGive(m.give[i], quantities[i]))
      return SRV_VENDOR_NOT_YOURS;
    if (item->value == 0)
      return SRV_VENDOR_NOT_SOLD;
    total += std::uint64_t(item->value) * quantities[i];
  }
  if (total != m.goldGot)
    return SRV_VENDOR_PRICE;
  if (std::uint64_t(s->items.GoldCarried()) + total > SRV_GOLD_CARRIED_MAX)
    return SRV_VENDOR_GOLD_FULL;
  for (std::uint32_t i = 0; i < n; ++i)
    s->items.Give(m.give[i], quantities[i], ItemSender(s));
  s->items.Earn(std::uint32_t(total), ItemSender(s));
  return 0;
}

// A craft: the crafter's item made `quantity` times from the formula's
// gold, skill points and materials. The stacks handed over are taken
// from in the order given (the client's smallest first), each element
// until its cost is met; what is left of a stack stays.
std::uint32_t Craft(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.receiveCount != 1 || m.receiveQtyCount > 1 || m.goldGot || m.giveQtyCount ||
      m.giveCount > CHARMSG_ITEM_LIST)
    return SRV_VENDOR_UNKNOWN_ITEM;
  std::uint32_t index = CraftCount(npc);
  for (std::uint32_t i = 0; i < CraftCount(npc); ++i)
    if (CraftId(npc, i) == m.receive[0])
      index = i;
  const std::uint32_t quantity = m.receiveQtyCount ? m.receiveQty[0] : 1;
  if (index == CraftCount(npc) || quantity == 0 || quantity > SRV_CRAFT_MAX)
    return SRV_VENDOR_UNKNOWN_ITEM;
  const ConstFormulaData f = ConstItemGetFormula(npc.crafts[index].formula);
  if (std::uint64_t(f.gold) * quantity != m.goldPaid)
    return SRV_VENDOR_PRICE;
  if (m.goldPaid > s->items.GoldCarried())
    return SRV_VENDOR_NO_GOLD;
  if (std::uint64_t(f.skillPoints) * quantity > s->skillPoints)
    return SRV_VENDOR_NO_SKILL_POINTS;
  if (s->items.FreeSlots() < quantity)
    return SRV_VENDOR_NO_ROOM;
  // What each element still needs, and what each stack gives.
  std::map<std::uint32_t, std::uint64_t> need;
  for (std::uint32_t r = 0; r < f.requirementCount && f.requirements; ++r)
    need[f.requirements[r].element] += std::uint64_t(f.requirements[r].cost) * quantity;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> take;  // {item, amount}
  for (std::uint32_t i = 0; i < m.giveCount; ++i) {
    const SrvItem* item = s->items.Find(m.give[i]);
    if (!item || !s->items.CanGive(item->id, item->quantity))
      return SRV_VENDOR_NOT_YOURS;
    for (std::uint32_t j = 0; j < i; ++j)
      if (m.give[j] == m.give[i])
        return SRV_VENDOR_NOT_YOURS;
    auto it = need.find(SrvItemElement(*item));
    if (it == need.end() || it->second == 0)
      return SRV_VENDOR_NOT_YOURS;  // a stack the craft does not take
    const std::uint32_t amount = std::uint32_t(std::min<std::uint64_t>(item->quantity, it->second));
    it->second -= amount;
    take.push_back({item->id, amount});
  }
  for (const auto& [element, left] : need)
    if (left)
      return SRV_VENDOR_NO_ITEMS;
  if (!s->items.Spend(m.goldPaid, ItemSender(s)))
    return SRV_VENDOR_NO_GOLD;
  for (const auto& [item, amount] : take)
    s->items.Give(item, amount, ItemSender(s));
  if (f.skillPoints) {
    s->skillPoints -= f.skillPoints * quantity;
    Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_SKILL_POINTS, s->skillPoints});
  }
  for (std::uint32_t i = 0; i < quantity; ++i) {
    SrvItem made = SrvCraftItem(0, npc.crafts[index].name, npc.crafts[index].formula);
    made.formulaPlusOne = 0;  // the made item is no recipe
    if (!s->items.Take(made, 0, ItemSender(s)))
      Log("%s: crafter: item made but no item id left", s->link->Name());
  }
  Log("%s: crafts %u of formula %u", s->link->Name(), quantity, npc.crafts[index].formula);
  return 0;
}

// A reward for trophies: the stacks handed over with the amounts taken
// must be the trophy's kind and come to the count wanted.
std::uint32_t Collect(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.receiveCount != 1 || m.receiveQtyCount || m.goldPaid || m.goldGot ||
      m.giveCount > CHARMSG_ITEM_LIST || (m.giveQtyCount && m.giveQtyCount != m.giveCount))
    return SRV_VENDOR_UNKNOWN_ITEM;
  std::uint32_t index = RewardCount(npc);
  for (std::uint32_t i = 0; i < RewardCount(npc); ++i)
    if (RewardId(npc, i) == m.receive[0])
      index = i;
  if (index == RewardCount(npc))
    return SRV_VENDOR_UNKNOWN_ITEM;
  const std::uint32_t def = SRV_VENDOR_DEF_BASE + npc.trophy;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < m.giveCount; ++i) {
    const SrvItem* item = s->items.Find(m.give[i]);
    const std::uint32_t amount = m.giveQtyCount ? m.giveQty[i] : item ? item->quantity : 0;
    if (!item || item->defId != def || !s->items.CanGive(item->id, amount))
      return SRV_VENDOR_NO_ITEMS;
    for (std::uint32_t j = 0; j < i; ++j)
      if (m.give[j] == m.give[i])
        return SRV_VENDOR_NO_ITEMS;
    total += amount;
  }
  if (npc.trophy && total != npc.trophyCount)
    return SRV_VENDOR_NO_ITEMS;
  if (!npc.trophy && m.giveCount)
    return SRV_VENDOR_NO_ITEMS;
  if (!s->items.FreeSlots())
    return SRV_VENDOR_NO_ROOM;
  for (std::uint32_t i = 0; i < m.giveCount; ++i)
    s->items.Give(m.give[i], m.giveQtyCount ? m.giveQty[i] : s->items.Find(m.give[i])->quantity,
                  ItemSender(s));
  SrvItem reward = RewardItem(npc, index);
  reward.id = 0;
  if (!s->items.Take(reward, 0, ItemSender(s)))
    Log("%s: collector: reward given but no item id left", s->link->Name());
  return 0;
}

// An item customized: one of the player's that may be (flag 0x2000000, a
// single item not customized yet) for the customizer's price.
std::uint32_t Customize(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.giveCount != 1 || m.receiveCount || m.goldGot || m.giveQtyCount)
    return SRV_VENDOR_NOT_YOURS;
  if (m.goldPaid != npc.customizePrice)
    return SRV_VENDOR_PRICE;
  const SrvItem* item = s->items.Find(m.give[0]);
  if (!item || !(item->flags & SRV_ITEM_FLAG_CUSTOMIZABLE) || item->quantity != 1 ||
      item->customized || item->bag == SRV_BAG_STORAGE)
    return SRV_VENDOR_NOT_YOURS;
  if (m.goldPaid > s->items.GoldCarried() || !s->items.Spend(m.goldPaid, ItemSender(s)))
    return SRV_VENDOR_NO_GOLD;
  s->items.Customize(item->id, s->name, ItemSender(s));
  return 0;
}

// The account's unlock credits: the feature keys of each unlock type (as
// the client counts them), one unused credit of each key at entry.
constexpr std::uint32_t CREDIT_KEYS[5][2] = {{5, 0}, {36, 0}, {4, 0}, {2, 44}, {3, 45}};
bool CreditLeft(const SrvGameSession* s, std::uint32_t key) {
  const auto it = s->creditsUsed.find(key);
  return key && (it == s->creditsUsed.end() || it->second == 0);
}
bool HasCredit(const SrvGameSession* s, std::uint32_t type) {
  return type < 5 && (CreditLeft(s, CREDIT_KEYS[type][0]) || CreditLeft(s, CREDIT_KEYS[type][1]));
}
// The credit type that pays an upgrade of a target type, or a skill
// (elite or not), as the unlock pages choose it.
std::uint32_t UpgradeCreditType(const SrvGameSession* s, std::uint32_t target) {
  if (target == 0)
    return HasCredit(s, 0) ? 0 : 1;
  return HasCredit(s, 2) ? 2 : 1;
}
// Pays an unlock: one credit of the type while the account has one, else
// the points; false when neither covers it.
bool PayUnlock(SrvGameSession* s, std::uint32_t creditType, std::uint32_t points) {
  if (HasCredit(s, creditType)) {
    const std::uint32_t key = CreditLeft(s, CREDIT_KEYS[creditType][0])
                                  ? CREDIT_KEYS[creditType][0]
                                  : CREDIT_KEYS[creditType][1];
    s->creditsUsed[key] = 1;
    Send(s, GameMsgThreeWords{ACCOUNTMSG_FEATURE_COUNT, key, 1, 1});
    return true;
  }
  if (s->rewardPoints < points)
    return false;
  s->rewardPoints -= points;
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_REWARD_POINTS, s->rewardPoints});
  return true;
}

// The account's heroes: those of its rows at entry and those unlocked since.
bool HeroUnlocked(const SrvGameSession* s, std::uint32_t hero) {
  return (hero < 32 && ((SRV_ACCOUNT_HEROES >> hero) & 1)) ||
         std::find(s->heroesUnlocked.begin(), s->heroesUnlocked.end(), hero) !=
             s->heroesUnlocked.end();
}
bool SkillUnlocked(const SrvGameSession* s, std::uint32_t skill) {
  return SrvAccountUnlocksSkill(s->profession, skill) ||
         std::find(s->skillsUnlocked.begin(), s->skillsUnlocked.end(), skill) !=
             s->skillsUnlocked.end();
}

// A hero vendor's heroes as VENDOR_LIST rows of four offers each.
void SendHeroList(SrvGameSession* s, const SrvSceneNpc& npc) {
  constexpr std::uint32_t PER_ROW = CHARMSG_VENDOR_LIST_WORDS / HERO_OFFER_WORDS;
  for (std::size_t first = 0; first < npc.heroes.size(); first += PER_ROW) {
    CharMsgVendorList list{};
    list.id = CHARMSG_VENDOR_LIST;
    list.service = SERVICE_UNLOCK_HERO;
    for (std::size_t i = first; i < npc.heroes.size() && i < first + PER_ROW; ++i) {
      const std::uint32_t hero = npc.heroes[i];
      const std::uint32_t* row = ConstHeroGetData(hero);
      std::uint32_t* offer = list.words + list.count;
      offer[0] = hero;
      offer[3] = row ? row[HERO_ROW_PROFESSION] : 0;
      offer[5] = offer[6] = row ? row[HERO_ROW_MODEL] : 0;
      offer[8] = HeroUnlocked(s, hero) ? HERO_OFFER_UNLOCKED : 0;
      list.count += HERO_OFFER_WORDS;
    }
    Send(s, list);
  }
}

// The upgrade items of one target type (46: every type).
void SendItemList(SrvGameSession* s, const SrvSceneNpc& npc, std::uint32_t type) {
  CharMsgVendorList list{};
  list.id = CHARMSG_VENDOR_LIST;
  list.service = SERVICE_UNLOCK_ITEM;
  list.word = type;
  for (std::uint32_t i = 0; i < UnlockCount(npc) && list.count < CHARMSG_VENDOR_LIST_WORDS; ++i)
    if (type == ANY_ITEM_TYPE || npc.unlocks[i].target == type)
      list.words[list.count++] = UnlockId(npc, i);
  Send(s, list);
}

// One skill added to the character's owned skills.
void SendSkillOwned(SrvGameSession* s, std::uint32_t skill) {
  CharMsgSkillsOwned owned{};
  owned.id = CHARMSG_SKILLS_OWNED;
  owned.mode = 1;
  owned.count = 1;
  owned.item[0] = {skill, 1};
  Send(s, owned);
}

// A profession's skills: those the account has unlocked first, then the
// locked ones.
void SendSkillList(SrvGameSession* s, std::uint32_t profession) {
  std::uint32_t count = 0;
  const std::uint32_t* skills =
      profession >= 1 && profession <= 10 ? ConstSkillGetByProfession(profession, &count) : nullptr;
  CharMsgVendorList list{};
  list.id = CHARMSG_VENDOR_LIST;
  list.service = SERVICE_UNLOCK_SKILL;
  list.word = profession;
  std::vector<std::uint32_t> locked;
  for (std::uint32_t i = 0; skills && i < count; ++i) {
    if (SkillUnlocked(s, skills[i]) && list.count < CHARMSG_VENDOR_LIST_WORDS)
      list.words[list.count++] = skills[i];
    else
      locked.push_back(skills[i]);
  }
  list.split = list.count;
  for (std::uint32_t skill : locked)
    if (list.count < CHARMSG_VENDOR_LIST_WORDS)
      list.words[list.count++] = skill;
  Send(s, list);
}

// A hero of the vendor's unlocked for the price of its row in reward
// points; the account row tells the client.
std::uint32_t UnlockHero(SrvGameSession* s, const SrvSceneNpc& npc, std::uint32_t hero) {
  if (std::find(npc.heroes.begin(), npc.heroes.end(), hero) == npc.heroes.end())
    return SRV_VENDOR_UNKNOWN_ITEM;
  if (HeroUnlocked(s, hero))
    return SRV_VENDOR_UNLOCKED;
  const std::uint32_t* row = ConstHeroGetData(hero);
  if (!row || s->rewardPoints < row[HERO_ROW_PRICE])
    return SRV_VENDOR_NO_REWARD_POINTS;
  s->rewardPoints -= row[HERO_ROW_PRICE];
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_REWARD_POINTS, s->rewardPoints});
  s->heroesUnlocked.push_back(hero);
  AccountMsgHeroUnlock unlock{};
  unlock.id = ACCOUNTMSG_HERO_UNLOCK;
  unlock.hero = hero;
  unlock.quiet = 1;
  Send(s, unlock);
  return 0;
}

// A skill unlocked for the account: a credit of its kind or 1000 reward
// points (3000 for an elite skill).
std::uint32_t UnlockSkill(SrvGameSession* s, std::uint32_t skill) {
  const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (!data || !data->profession || data->profession > 10)
    return SRV_VENDOR_UNKNOWN_ITEM;
  if (SkillUnlocked(s, skill))
    return SRV_VENDOR_UNLOCKED;
  const bool elite = data->flags & SKILL_FLAG_ELITE;
  if (!PayUnlock(s, elite ? 4 : 3, elite ? ELITE_UNLOCK_COST : SKILL_UNLOCK_COST))
    return SRV_VENDOR_NO_REWARD_POINTS;
  s->skillsUnlocked.push_back(skill);
  Send(s, GameMsgTwoWords{ACCOUNTMSG_SKILL_UNLOCK, skill, 0});
  return 0;
}

// An upgrade item unlocked for a credit of its kind or its cost in reward
// points (stat 11): the offered item is replaced by none (101).
std::uint32_t UnlockUpgrade(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.receiveCount != 1 || m.giveCount || m.goldPaid || m.goldGot)
    return SRV_VENDOR_UNKNOWN_ITEM;
  std::uint32_t index = UnlockCount(npc);
  for (std::uint32_t i = 0; i < UnlockCount(npc); ++i)
    if (UnlockId(npc, i) == m.receive[0])
      index = i;
  if (index == UnlockCount(npc))
    return SRV_VENDOR_UNKNOWN_ITEM;
  if (std::find(s->unlocked.begin(), s->unlocked.end(), index) != s->unlocked.end())
    return SRV_VENDOR_UNLOCKED;
  if (!PayUnlock(s, UpgradeCreditType(s, npc.unlocks[index].target), npc.unlocks[index].cost))
    return SRV_VENDOR_NO_REWARD_POINTS;
  s->unlocked.push_back(index);
  Send(s, GameMsgThreeWords{CHARMSG_VENDOR_REPLACE, SERVICE_UNLOCK_ITEM, m.receive[0], 0});
  return 0;
}

// A trader's item of its stock: the merchant's, a common material.
SrvItem TraderItem(const SrvSceneNpc& npc, std::uint32_t index) {
  SrvItem item = VendorItem(npc, index);
  item.flags |= ITEM_FLAG_COMMON;
  return item;
}

// Whether a trader takes an item of the player's: of its kind's type and
// flags (only common materials have a trader in this build).
bool TraderTakes(const SrvSceneNpc& npc, const SrvItem& item) {
  return npc.traderKind == TRADER_KIND_MATERIALS && item.type == ITEM_TYPE_MATERIAL &&
         (item.flags & ITEM_FLAG_COMMON) && !(item.flags & ITEM_FLAG_100) &&
         item.bag != SRV_BAG_EQUIPMENT && item.bag != SRV_BAG_STORAGE;
}

// The trader's price of a bundle: its stock price when it sells, the
// item's value when it buys.
bool TraderBuyPrice(const SrvSceneNpc& npc, std::uint32_t item, std::uint32_t* price) {
  if (item < SRV_VENDOR_ITEM_FIRST || item - SRV_VENDOR_ITEM_FIRST >= npc.stock.size())
    return false;
  *price = npc.stock[item - SRV_VENDOR_ITEM_FIRST].price * npc.traderBundle;
  return true;
}
std::uint32_t TraderSellPrice(const SrvSceneNpc& npc, const SrvItem& item) {
  return item.value * npc.traderBundle;
}

// A purchase at the trader's quote: a bundle of the quoted item.
std::uint32_t TraderBuy(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.receiveCount != 1 || m.giveCount || m.goldGot)
    return SRV_VENDOR_UNKNOWN_ITEM;
  if (s->quoteService != SERVICE_TRADE_BUY || m.receive[0] != s->quoteItem ||
      m.goldPaid != s->quotePrice)
    return SRV_VENDOR_PRICE;
  if (m.receive[0] - SRV_VENDOR_ITEM_FIRST >= npc.stock.size())
    return SRV_VENDOR_GONE;
  if (m.goldPaid > s->items.GoldCarried())
    return SRV_VENDOR_NO_GOLD;
  if (!s->items.FreeSlots())
    return SRV_VENDOR_NO_ROOM;
  SrvItem bought = TraderItem(npc, m.receive[0] - SRV_VENDOR_ITEM_FIRST);
  bought.quantity = npc.traderBundle;
  if (!s->items.Spend(m.goldPaid, ItemSender(s)))
    return SRV_VENDOR_NO_GOLD;
  if (!s->items.Take(bought, 0, ItemSender(s)))
    Log("%s: trader: item %u bought but no item id left", s->link->Name(), bought.id);
  s->quoteService = 0;
  return 0;
}

// A sale at the trader's quote: a bundle of the quoted stack.
std::uint32_t TraderSell(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgTransact& m) {
  if (m.giveCount != 1 || m.receiveCount || m.goldPaid)
    return SRV_VENDOR_NOT_YOURS;
  if (s->quoteService != SERVICE_TRADE_SELL || m.give[0] != s->quoteItem ||
      m.goldGot != s->quotePrice)
    return SRV_VENDOR_PRICE;
  const SrvItem* item = s->items.Find(m.give[0]);
  if (!item || !TraderTakes(npc, *item) || !s->items.CanGive(item->id, npc.traderBundle))
    return SRV_VENDOR_GONE;
  if (std::uint64_t(s->items.GoldCarried()) + m.goldGot > SRV_GOLD_CARRIED_MAX)
    return SRV_VENDOR_GOLD_FULL;
  s->items.Give(m.give[0], npc.traderBundle, ItemSender(s));
  s->items.Earn(m.goldGot, ItemSender(s));
  s->quoteService = 0;
  return 0;
}

// A trader's quote (one item: it is held until the trade or tx 60) or
// price list (prices of what the trader would sell or take, none held).
void TraderQuote(SrvGameSession* s, const SrvSceneNpc& npc, const CharMsgQuote& m) {
  CharMsgVendorStock r{};
  r.id = CHARMSG_VENDOR_STOCK;
  r.service = m.service;
  const bool buying = m.service == SERVICE_TRADE_BUY;
  const std::uint32_t n = std::min<std::uint32_t>(buying ? m.receiveCount : m.giveCount,
                                                  CHARMSG_ITEM_LIST);
  const std::uint32_t* items = buying ? m.receive : m.give;
  auto price = [&](std::uint32_t item, std::uint32_t* out) {
    if (buying)
      return TraderBuyPrice(npc, item, out);
    const SrvItem* own = s->items.Find(item);
    if (!own || !TraderTakes(npc, *own) || own->quantity < npc.traderBundle)
      return false;
    *out = TraderSellPrice(npc, *own);
    return true;
  };
  if (m.priceList) {
    if (buying && !n)
      for (std::uint32_t i = 0; i < npc.stock.size() && r.count < CHARMSG_VENDOR_WORDS; ++i) {
        std::uint32_t p = 0;
        TraderBuyPrice(npc, SRV_VENDOR_ITEM_FIRST + i, &p);
        r.item[r.count++] = {SRV_VENDOR_ITEM_FIRST + i, p};
      }
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t p = 0;
      if (price(items[i], &p))
        r.item[r.count++] = {items[i], p};
    }
    return Send(s, r);
  }
  std::uint32_t p = 0;
  if (n != 1 || !price(items[0], &p)) {
    s->quoteService = 0;
    return Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, m.service, SRV_VENDOR_GONE});
  }
  s->quoteService = m.service;
  s->quoteItem = items[0];
  s->quotePrice = p;
  r.quote = 1;
  r.item[r.count++] = {items[0], p};
  Send(s, r);
}

bool OwnsSkill(const SrvGameSession* s, std::uint32_t skill);

// The trainer's lesson: a skill it teaches that the character lacks, for a
// skill point and the gold of the price table at stat 14 - 13. The skill
// is owned at once (72 mode 1), the stat and the gold follow.
std::uint32_t LearnSkill(SrvGameSession* s, const SrvSceneNpc& npc, std::uint32_t skill) {
  if (std::find(npc.skills.begin(), npc.skills.end(), skill) == npc.skills.end())
    return SRV_VENDOR_UNKNOWN_ITEM;
  if (OwnsSkill(s, skill))
    return SRV_VENDOR_KNOWN_SKILL;
  if (!s->skillPoints)
    return SRV_VENDOR_NO_SKILL_POINTS;
  const std::uint32_t price = SrvSkillPrice(s->skillPriceStep, s->skillPoints);
  if (!s->items.Spend(price, ItemSender(s)))
    return SRV_VENDOR_NO_GOLD;
  s->captured.push_back(skill);
  --s->skillPoints;
  SendSkillOwned(s, skill);
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_SKILL_POINTS, s->skillPoints});
  Log("%s: learns skill %u for %u gold", s->link->Name(), skill, price);
  return 0;
}

// The appearance word's profession field (bits 20..23): 1 to 10, else 1.
constexpr std::uint32_t APPEARANCE_PROFESSION_SHIFT = 20;
std::uint32_t AppearanceProfession(std::uint32_t appearance) {
  const std::uint32_t p = (appearance >> APPEARANCE_PROFESSION_SHIFT) & 0xF;
  return p >= 1 && p <= 10 ? p : 1;
}
std::uint32_t WithProfession(std::uint32_t appearance, std::uint32_t profession) {
  return (appearance & ~(0xFu << APPEARANCE_PROFESSION_SHIFT)) |
         (profession << APPEARANCE_PROFESSION_SHIFT);
}

// Whether a typed name passes the character-name rules of some name mode:
// the client checks it in the mode its player chose, which the server
// does not know.
bool NameFollowsRules(const char16_t* typed) {
  for (s32 mode = 0; mode < NAME_MODES; ++mode) {
    char16_t checked[MISSIONMSG_NAME_CHARS] = {};
    std::uint32_t failed = 0, vacant = 0;
    GmNameValidateKind0(checked, typed, MISSIONMSG_NAME_CHARS, mode, &failed, &vacant);
    if (!failed)
      return true;
  }
  return false;
}

// A field of an appearance word: {shift, width}.
std::uint32_t LookField(std::uint32_t word, std::uint32_t shift, std::uint32_t width) {
  return (word >> shift) & ((1u << width) - 1);
}

}  // namespace

const char* SrvGameCheckRestyle(std::uint32_t current, std::uint32_t word) {
  // Face (15, 5 bits), hair colour (10, 5), style (24, 6), skin (5, 5),
  // size (1, 4) and sex (0, 1) may change; profession and race stay.
  constexpr std::uint32_t CHANGEABLE = (0x1Fu << 15) | (0x1Fu << 10) | (0x3Fu << 24) |
                                       (0x1Fu << 5) | (0xFu << 1) | 0x1u;
  if ((word & ~CHANGEABLE) != (current & ~CHANGEABLE))
    return "a look of another profession or race";
  const std::uint32_t profession = AppearanceProfession(word), sex = word & 1;
  std::uint32_t faces = 0;
  for (std::uint32_t chapter = 0; chapter < 3; ++chapter)
    faces += ConstCharGetAppearanceRange(0, chapter, profession, sex);
  if (LookField(word, 24, 6) >= ConstCharGetHairStyleCount(profession, sex))
    return "a hair style the profession does not offer";
  if (LookField(word, 10, 5) >= ConstCharGetHairColorCount(profession))
    return "a hair colour the profession does not offer";
  if (LookField(word, 5, 5) >= ConstCharGetSkinColorCount(profession))
    return "a skin colour the profession does not offer";
  if (LookField(word, 15, 5) >= faces)
    return "a face the profession does not offer";
  return nullptr;
}

namespace {

CharMsgPlayer PlayerMsg(const SrvGameSession* s) {
  CharMsgPlayer m{};
  m.id = CHARMSG_PLAYER;
  m.player = s->player;
  m.agent = s->agent;
  m.appearance = s->appearance;
  m.primary = s->profession;
  m.titleTier = s->titleTier;
  // A PvP-only character (its stored summary says so).
  m.playerFlags = s->look.pvp ? CHARMSG_PLAYER_FLAG_PVP : 0;
  Literal(m.name, CHARMSG_NAME_CHARS, s->name);
  return m;
}

}  // namespace

// ---- the service ----

void CSrvGame::Draw(std::uint8_t* out, std::size_t bytes) {
  if (!m_seeded) {
    randombytes_buf(out, bytes);
    return;
  }
  // splitmix64: every seed gives a long sequence of well-mixed words.
  for (std::size_t i = 0; i < bytes; i += 8) {
    m_seed += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (std::size_t b = 0; b < 8 && i + b < bytes; ++b)
      out[i + b] = static_cast<std::uint8_t>(z >> (8 * b));
  }
}

CSrvGame::CSrvGame(CSrvDb* db, const CSrvFileStore* files, Clock clock)
    : m_db(db), m_files(files), m_clock(std::move(clock)) {
  // The coded-text checks run in the text engine's state of this thread:
  // the loop's thread gets a property context of its own.
  if (!PropContextGet()) {
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
  }
}

CSrvGame::~CSrvGame() {
  m_sessions.clear();
  m_instances.clear();
  if (m_context) {
    if (PropContextGet() == m_context)
      PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
}

std::uint32_t CSrvGame::LoadTables() {
  std::uint32_t loaded = 0;
  for (std::uint32_t table :
       {CONST_TABLE_SKILL, CONST_TABLE_SKILL_ENERGY, CONST_TABLE_MISSION, CONST_TABLE_STARTER,
        CONST_TABLE_ITEM_COLOR, CONST_TABLE_WORLD, CONST_TABLE_PROFESSION, CONST_TABLE_APPEARANCE,
        CONST_TABLE_FORMULA, CONST_TABLE_PVP_ITEM, CONST_TABLE_BOOK, CONST_TABLE_HERO}) {
    const std::vector<std::uint8_t>* data = m_files->Find(ConstTableFileId(table));
    if (data && ConstTableLoad(table, data->data(), std::uint32_t(data->size())))
      ++loaded;
  }
  ConstSkillBuildTables();
  // The companions of every good scene, known even while their maps are down.
  m_companions.clear();
  m_served.clear();
  for (std::uint32_t mission = 0; mission < MISSIONS; ++mission) {
    if (!m_files->Find(SRV_SCENE_BASE_ID + mission))
      continue;
    std::string error;
    const SrvScene* scene = Scene(mission, &error);
    if (scene)
      m_served.push_back(mission);
    if (scene)
      for (const SrvSceneNpc& n : scene->npcs)
        if (n.role == ESrvNpcRole::COMPANION)
          m_companions[mission] = std::u16string(n.player.begin(), n.player.end());
  }
  return loaded;
}

std::uint32_t CSrvGame::CheckCharacterName(const std::u16string& name, const char** why) const {
  auto refuse = [&](std::uint32_t error, const char* reason) {
    if (why)
      *why = reason;
    return error;
  };
  // A name has at most 19 units on the wire, and no zero inside.
  if (name.size() >= MISSIONMSG_NAME_CHARS || name.find(char16_t(0)) != std::u16string::npos)
    return refuse(SRV_CREATE_BAD_NAME, "the name is too long");
  char16_t typed[MISSIONMSG_NAME_CHARS] = {};
  std::copy(name.begin(), name.end(), typed);
  if (!NameFollowsRules(typed))
    return refuse(SRV_CREATE_BAD_NAME, "the name breaks the name rules");
  std::u16string companion;
  if (m_db->CharacterAccount(name) || FindCompanion(name, &companion) != SRV_GAME_NO_COMPANION)
    return refuse(SRV_CREATE_NAME_TAKEN, "the name is taken");
  return 0;
}

std::uint32_t CSrvGame::CheckNewCharacter(std::int64_t gameAccountId, const std::u16string& name,
                                          const char** why) const {
  if (const std::uint32_t error = CheckCharacterName(name, why))
    return error;
  if (m_db->Characters(gameAccountId).size() >= SRV_CHARACTER_SLOTS) {
    if (why)
      *why = "no free character slot";
    return SRV_CREATE_REFUSED;
  }
  return 0;
}

std::uint32_t CSrvGame::FindCompanion(const std::u16string& name,
                                      std::u16string* spelled) const {
  for (const auto& [mission, companion] : m_companions)
    if (SameName(companion, name)) {
      *spelled = companion;
      return mission;
    }
  return SRV_GAME_NO_COMPANION;
}

std::u16string CSrvGame::CompanionOf(std::uint32_t mission) const {
  auto it = m_companions.find(mission);
  return it == m_companions.end() ? std::u16string() : it->second;
}

SrvGameSession* CSrvGame::Find(ISrvGameLink* link) const {
  auto it = m_sessions.find(link);
  return it == m_sessions.end() ? nullptr : it->second.get();
}

bool CSrvGame::TakeSummaryPlace(const std::vector<std::uint8_t>& stored,
                                const std::uint8_t* bytes, std::uint32_t count,
                                std::vector<std::uint8_t>* out, std::string* why) {
  CharacterSummary sent{};
  if (!MissionCliDecodeCharacterSummary(count, bytes, &sent)) {
    *why = "the summary does not decode";
    return false;
  }
  std::string error;
  if (sent.mapId >= SRV_SCENE_MISSIONS || !Scene(sent.mapId, &error)) {
    *why = "its map " + std::to_string(sent.mapId) + " is no mission of the game service";
    return false;
  }
  CharacterSummary kept{};
  if (!MissionCliDecodeCharacterSummary(std::uint32_t(stored.size()), stored.data(), &kept))
    kept = CharacterSummary{};
  kept.mapId = sent.mapId;
  kept.mapParam = sent.mapParam;
  out->clear();
  if (!MissionCliEncodeCharacterSummary(kept, out)) {
    *why = "the stored summary cannot be written again";
    return false;
  }
  return true;
}

const SrvScene* CSrvGame::Scene(std::uint32_t mission, std::string* error) {
  auto it = m_scenes.find(mission);
  if (it != m_scenes.end())
    return it->second.get();
  const std::vector<std::uint8_t>* data = m_files->Find(SRV_SCENE_BASE_ID + mission);
  if (!data) {
    *error = "the archive has no scene " + std::to_string(SRV_SCENE_BASE_ID + mission);
    return nullptr;
  }
  auto scene = std::make_unique<SrvScene>();
  std::string why;
  if (!SrvSceneParse(std::string(data->begin(), data->end()), scene.get(), &why)) {
    *error = "scene " + std::to_string(SRV_SCENE_BASE_ID + mission) + ": " + why;
    return nullptr;
  }
  if (scene->mission != mission) {
    *error = "scene " + std::to_string(SRV_SCENE_BASE_ID + mission) + " names mission " +
             std::to_string(scene->mission);
    return nullptr;
  }
  // A quest's goal on another map must lie on the same world map.
  const std::uint32_t goal = scene->GoalMission();
  if (scene->quest.id && goal != mission &&
      (goal >= MISSIONS ||
       ConstMissionGetData(goal)->world != ConstMissionGetData(mission)->world)) {
    *error = "scene " + std::to_string(SRV_SCENE_BASE_ID + mission) + ": the quest's goal mission " +
             std::to_string(goal) + " lies on another world";
    return nullptr;
  }
  // The cut-scene's own length, when the archive holds its script.
  if (scene->cinematicFile) {
    const std::vector<std::uint8_t>* script = m_files->Find(scene->cinematicFile);
    if (script && script->size() >= 12 && ByteGet32(script->data()) == 0x31534351 &&
        ByteGet32(script->data() + 8) > 0 && ByteGet32(script->data() + 8) <= 600000)
      scene->cinematicMs = ByteGet32(script->data() + 8);
  }
  const SrvScene* kept = scene.get();
  m_scenes.emplace(mission, std::move(scene));
  return kept;
}

std::uint32_t CSrvGame::Admit(ISrvGameLink* link, const SrvGameHello& hello) {
  auto s = std::make_unique<SrvGameSession>();
  s->link = link;
  s->serial = ++m_nextSerial;
  s->hello = hello;
  s->creating = hello.gameType == SRV_GAME_TYPE_CREATE;
  if (!s->creating) {
    SrvCharacter found;
    bool mine = false;
    for (const SrvCharacter& ch : m_db->Characters(hello.gameAccountId)) {
      if (std::memcmp(ch.id, hello.characterId, sizeof(ch.id)) == 0) {
        found = ch;
        mine = true;
      }
    }
    if (!mine) {
      Log("%s: game hello for a character of another account refused", link->Name());
      return SRV_GAME_REFUSE_CHARACTER;
    }
    std::string error;
    if (hello.mission >= SRV_SCENE_MISSIONS || !Scene(hello.mission, &error)) {
      Log("%s: game hello for mission %u refused: %s", link->Name(), hello.mission,
          hello.mission >= SRV_SCENE_MISSIONS ? "no such mission" : error.c_str());
      return SRV_GAME_REFUSE_MISSION;
    }
    if (hello.district < 1 || hello.district > SRV_GAME_DISTRICTS ||
        hello.language >= SRV_GAME_DISTRICT_LANGUAGES) {
      Log("%s: game hello for district %u of language %u refused", link->Name(), hello.district,
          hello.language);
      return SRV_GAME_REFUSE_MISSION;
    }
    s->name = found.name;
    if (!MissionCliDecodeCharacterSummary(std::uint32_t(found.summary.size()),
                                          found.summary.data(), &s->look))
      s->look = CharacterSummary{};  // a summary of no known version: profession 1, no colours
    s->profession = AppearanceProfession(s->look.appearance);
    s->appearance = WithProfession(s->look.appearance, s->profession);
    // One session per character: the older one ends.
    for (auto& [otherLink, other] : m_sessions) {
      if (!other->creating &&
          std::memcmp(other->hello.characterId, hello.characterId, 16) == 0) {
        ISrvGameLink* old = otherLink;
        Leave(old);
        old->Close("the character entered from another connection");
        break;
      }
    }
  }
  m_sessions[link] = std::move(s);
  return 0;
}

namespace {

std::uint64_t InstanceKey(std::uint32_t mission, std::uint32_t language, std::uint32_t district) {
  return std::uint64_t(mission) << 32 | std::uint64_t(language & 0xFF) << 16 | (district & 0xFFFF);
}

}  // namespace

bool CSrvGame::MapUp(std::uint32_t mission) const {
  auto it = m_instances.lower_bound(InstanceKey(mission, 0, 0));
  return it != m_instances.end() && it->second->mission == mission;
}

std::uint32_t CSrvGame::HighestDistrictUp(std::uint32_t mission, std::uint32_t language) const {
  std::uint32_t highest = 0;
  for (auto it = m_instances.lower_bound(InstanceKey(mission, language, 0));
       it != m_instances.end() && it->second->mission == mission &&
       it->second->language == language;
       ++it)
    highest = std::max(highest, it->second->district);
  return highest;
}

bool CSrvGame::HasMission(std::uint32_t mission) {
  std::string error;
  return mission < SRV_SCENE_MISSIONS && Scene(mission, &error) != nullptr;
}

SrvGameInstance* CSrvGame::Instance(std::uint32_t mission, std::uint32_t language,
                                    std::uint32_t district) {
  const std::uint64_t key = InstanceKey(mission, language, district);
  auto it = m_instances.find(key);
  if (it != m_instances.end())
    return it->second.get();
  std::string error;
  const SrvScene* scene = Scene(mission, &error);
  if (!scene)
    return nullptr;
  // The companion comes online with the mission's first district.
  const bool firstOfMission = !MapUp(mission);
  auto inst = std::make_unique<SrvGameInstance>();
  inst->game = this;
  inst->gameKey = m_nextGameKey++;
  inst->mission = mission;
  inst->language = language;
  inst->district = district;
  inst->social.SetPlace(district, language);
  inst->scene = scene;
  inst->startMs = m_clock();
  const ConstMissionData* record = ConstMissionGetData(mission);
  inst->mapKind = record->gameRect[2] > record->gameRect[0] ? MAP_GAME : MAP_OUTPOST;
  SrvGameInstance* in = inst.get();
  for (const SrvSceneNpc& n : scene->npcs) {
    SrvGameAgent a;
    a.id = in->NewAgent();
    a.kind = SrvGameAgent::NPC;
    a.npc = &n;
    a.x = n.at.x;
    a.y = n.at.y;
    a.health = a.healthMax = std::int32_t(n.health);
    a.classId = MONSTER_CLASS + n.key;
    a.level = n.level;
    a.primary = n.profession;
    a.allegiance = n.role == ESrvNpcRole::HOSTILE ? ALLEGIANCE_ENEMY : ALLEGIANCE_NPC;
    a.team = n.role == ESrvNpcRole::HOSTILE ? TEAM_HOSTILE : 0;
    if (n.role == ESrvNpcRole::COMPANION) {
      // A player to the clients: a player's class, no class definition.
      a.player = SRV_COMPANION_PLAYER;
      a.classId = PLAYER_CLASS + SRV_COMPANION_PLAYER;
      a.allegiance = ALLEGIANCE_ALLY;
      a.team = TEAM_PLAYERS;
      in->social.SetCompanion(a.id, std::u16string(n.player.begin(), n.player.end()));
    }
    in->agents[a.id] = a;
  }
  std::uint32_t index = 0;
  for (const SrvSceneGadget& g : scene->gadgets) {
    SrvGameAgent a;
    a.id = in->NewAgent();
    a.kind = SrvGameAgent::GADGET;
    a.gadget = &g;
    a.gadgetIndex = index++;
    a.x = g.at.x;
    a.y = g.at.y;
    in->agents[a.id] = a;
  }
  // Hostile NPCs walk their patrol, one leg every SRV_GAME_PATROL_MS.
  struct Patrol {
    static void Step(SrvGameInstance* inst) {
      for (auto& [id, a] : inst->agents) {
        if (a.kind != SrvGameAgent::NPC || a.npc->patrol.empty() || a.dead)
          continue;
        float x, y;
        inst->Position(a, &x, &y);
        const SrvScenePoint& to = a.npc->patrol[a.patrolNext % a.npc->patrol.size()];
        a.patrolNext = (a.patrolNext + 1) % std::uint32_t(a.npc->patrol.size());
        a.fromX = a.x = x;
        a.fromY = a.y = y;
        a.toX = to.x;
        a.toY = to.y;
        a.moving = true;
        a.moveStart = inst->Now();
        const float len = Distance(x, y, to.x, to.y);
        if (len > 0) {
          a.fx = (to.x - x) / len;
          a.fy = (to.y - y) / len;
        }
        AgentMsgMoveTo m{AGENT_MOVE_TO, id, {to.x, to.y, 0}, SRV_GAME_SPEED,
                         std::uint32_t(a.moveStart)};
        inst->Broadcast(m);
      }
      inst->At(SRV_GAME_PATROL_MS, [inst] { Step(inst); });
    }
  };
  if (!m_npcsStill)
    in->At(SRV_GAME_PATROL_MS, [in] { Patrol::Step(in); });
  m_instances.emplace(key, std::move(inst));
  if (firstOfMission && in->social.CompanionAgent() && m_companionWatch)
    m_companionWatch(mission, true);
  return in;
}

void CSrvGame::DropIfEmpty(SrvGameInstance* inst) {
  if (!inst || !inst->players.empty())
    return;
  const bool companion = inst->social.CompanionAgent() != 0;
  const std::uint32_t mission = inst->mission;
  m_instances.erase(InstanceKey(mission, inst->language, inst->district));
  if (companion && m_companionWatch && !MapUp(mission))
    m_companionWatch(mission, false);
}

// ---- what a map shows ----

namespace {

CharMsgCharAgent CharacterMsg(const SrvGameAgent& a);

void SendCharacter(SrvGameSession* to, const SrvGameAgent& a, float x, float y) {
  Send(to, CharacterMsg(a));
  AgentMsgAdd add{AGENT_ADD, a.id, KIND_CHARACTER, a.classId, {x, y, 0}, {a.fx, a.fy},
                  SRV_GAME_SPEED, a.team};
  Send(to, add);
}

CharMsgCharAgent CharacterMsg(const SrvGameAgent& a) {
  CharMsgCharAgent c{};
  c.id = CHARMSG_CHAR_AGENT;
  c.agent = a.id;
  c.classId = a.classId;
  c.player = a.player;
  c.allegiance = a.allegiance;
  c.level = a.level;
  c.primary = a.primary;
  c.appearance = a.kind == SrvGameAgent::PLAYER ? a.appearance : a.primary << 20;
  c.master = a.master;
  return c;
}

// A player's composite pieces (the look its summary lists): one
// AGENT_EQUIP each, its item word the composite id with the colour flags
// above it, and its colour; a player wearing none gets the empty slot 0.
void SendEquipment(SrvGameSession* to, const SrvGameSession& owner, std::uint32_t agent) {
  CharacterSummary look{};
  owner.items.Look(&look);
  for (std::uint32_t n = 0; n < look.itemCount; ++n)
    Send(to, CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, agent, n,
                               (look.itemIds[n] & 0xFFFF) | (look.itemFlags[n] & 0xFFFF) << 16,
                               look.itemColors[n]});
  if (!look.itemCount)
    Send(to, CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, agent, 0, 0, 0});
}

void SendGadget(SrvGameSession* to, const SrvGameAgent& a) {
  const SrvSceneGadget& g = *a.gadget;
  GadgetMsgDef def{};
  def.id = GADGETMSG_DEF;
  def.index = a.gadgetIndex;
  def.modelFile = g.model;
  def.flags = GADGET_SELECTABLE;
  def.scale = 100;
  Coded(def.name, GADGETMSG_NAME_CHARS, g.name);
  Send(to, def);
  AgentMsgAdd add{AGENT_ADD, a.id, KIND_GADGET, a.gadgetIndex, {a.x, a.y, 0}, {1, 0}, 0, 0};
  Send(to, add);
  if (a.open)
    Send(to, GadgetMsgState{GADGETMSG_STATE, a.id, GADGET_OPEN});
  if (g.kind == ESrvGadgetKind::DOOR)
    Send(to, GadgetMsgPropPathing{GADGETMSG_PROP_PATHING, g.prop, g.layer, a.open ? 1u : 0u});
}

// An item on the ground: its row, then its agent (kind 4) where it lies.
void SendWorldItem(const SrvWorldItem& w, const CSrvItems::Send& send) {
  CSrvItems::SendFull(w.item, ITEMMSG_FULL_NEW, send);
  const AgentMsgAdd add{AGENT_ADD, w.agent, KIND_ITEM, w.item.id, {w.x, w.y, 0}, {1, 0}, 0, 0};
  send(sizeof add, &add);
}

// A chest's one drop on the map: the item's row, its assignment to the
// chest's view (359, before the agent, so the item waits hidden for the
// chest's state event), then its agent at the chest. False when the map
// has no agent id left.
bool DropFromChest(SrvGameInstance* inst, SrvGameAgent* chest) {
  if (chest->dropped)
    return true;
  const std::uint32_t agent = inst->NewAgent();
  if (!agent || inst->nextWorldItem >= SRV_ITEM_ID_LIMIT)
    return false;
  chest->dropped = true;
  SrvWorldItem& w = inst->worldItems[agent];
  w.agent = agent;
  w.x = chest->x;
  w.y = chest->y;
  w.item = SrvChestDrop(inst->nextWorldItem++);
  const CSrvItems::Send send = inst->BroadcastRow();
  CSrvItems::SendFull(w.item, ITEMMSG_FULL_NEW, send);
  inst->Broadcast(GameMsgTwoWords{ITEMMSG_ASSIGN_VIEW, agent, chest->id});
  const AgentMsgAdd add{AGENT_ADD, agent, KIND_ITEM, w.item.id, {w.x, w.y, 0}, {1, 0}, 0, 0};
  inst->Broadcast(add);
  return true;
}

CharMsgAgentStat HealthMsg(const SrvGameAgent& a) {
  const float fraction = a.healthMax > 0 ? float(std::max(0, a.health)) / float(a.healthMax) : 0;
  return CharMsgAgentStat{CHARMSG_AGENT_STAT, a.id, 0, fraction, std::uint32_t(a.healthMax),
                          0.0f};
}

void SendStat(SrvGameInstance* inst, const SrvGameAgent& a) {
  inst->Broadcast(HealthMsg(a));
}

// Whether a player's skill hurts the agent: only the map's hostiles take
// damage and die; the player, the other players and the pets get the
// effect alone.
bool Hostile(const SrvGameAgent& a) {
  return a.kind == SrvGameAgent::NPC && a.allegiance == ALLEGIANCE_ENEMY;
}

void SendEnergy(SrvGameSession* s) {
  Send(s, CharMsgAgentStat{CHARMSG_AGENT_STAT, s->agent, 1, s->energy / float(ENERGY_MAX),
                           ENERGY_MAX, 1000.0f / float(SRV_GAME_ENERGY_MS)});
}

// Energy comes back one point every SRV_GAME_ENERGY_MS.
void Regenerate(SrvGameSession* s, std::uint64_t now) {
  const float gained = float(now - s->energyAt) / float(SRV_GAME_ENERGY_MS);
  s->energy = std::min(float(ENERGY_MAX), s->energy + gained);
  s->energyAt = now;
}

void RemoveEffect(SrvGameInstance* inst, std::uint32_t agent, std::uint32_t buff) {
  SrvGameAgent* a = inst->Agent(agent);
  if (!a)
    return;
  auto it = std::find(a->buffs.begin(), a->buffs.end(), buff);
  if (it == a->buffs.end())
    return;
  a->buffs.erase(it);
  inst->Broadcast(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, agent, buff});
}

// The reward of the quest: a capture offer (73, kind 1) of the skills of
// the next profession the character does not own yet.
bool OwnsSkill(const SrvGameSession* s, std::uint32_t skill);
void SendAttributes(SrvGameSession* s);
void OfferCapture(SrvGameSession* s) {
  std::uint32_t count = 0;
  const std::uint32_t* skills = ConstSkillGetByProfession(s->profession % 8 + 1, &count);
  s->captureOffer.clear();
  for (std::uint32_t i = 0; skills && i < count && s->captureOffer.size() < CHARMSG_SKILLBAR_KEYS;
       ++i)
    if (!OwnsSkill(s, skills[i]))
      s->captureOffer.push_back(skills[i]);
  if (s->captureOffer.empty())
    return;
  CharMsgSkillOffer offer{};
  offer.id = CHARMSG_SKILL_OFFER;
  offer.kind = CHARMSG_SKILL_OFFER_CAPTURE;
  offer.count = std::uint32_t(s->captureOffer.size());
  std::copy(s->captureOffer.begin(), s->captureOffer.end(), offer.skill);
  Send(s, offer);
}

void OfferRedirect(SrvGameInstance* inst, SrvGameSession* s);

void CompleteQuest(SrvGameInstance* inst, SrvGameSession* s) {
  const SrvSceneQuest& q = inst->scene->quest;
  if (!q.id || !s->questTaken || s->questDone)
    return;
  s->questDone = true;
  SrvQuestLog& log = inst->Quests(s->name);
  std::erase_if(log.held, [&](const SrvHeldQuest& h) { return h.quest.id == q.id; });
  log.done.push_back(q.id);
  if (log.active == q.id)
    log.active = 0;
  CharMsgQuestObjective o{};
  o.id = CHARMSG_QUEST_OBJECTIVE;
  o.entry = 0;
  o.flags = 1;  // done
  Coded(o.name, CHARMSG_MEDIUM_TEXT_CHARS, q.objective);
  Send(s, o);
  // The quest's reward: one simple row (kind 4), none when all are 0.
  CharMsgCompletion c{};
  c.id = CHARMSG_COMPLETION;
  c.kind = 1;
  if (q.reward[0] || q.reward[1] || q.reward[2]) {
    c.count = 1;
    c.row[0] = CharMsgCompletionRow{4, q.reward[0], q.reward[1], q.reward[2]};
  }
  Send(s, c);
  Send(s, GameMsgWord{CHARMSG_QUEST_REMOVE, q.id});
  CharMsgBits bits{};
  bits.id = CHARMSG_BITS;
  bits.set = 0;
  const std::uint32_t bit = ConstMissionGetData(inst->mission)->progressBit;
  bits.firstWord = bit / 32;
  bits.count = 1;
  bits.words[0] = 1u << (bit % 32);
  Send(s, bits);
  if (inst->scene->credits)
    Send(s, GameMsgWord{MISSIONMSG_CREDITS_ROLL, inst->scene->credits});
  OfferCapture(s);
  OfferRedirect(inst, s);
}

void SendQuestDescription(SrvGameSession* s, const SrvHeldQuest& h);

// A held quest's rows: the quest with its marker, then its description.
void SendQuest(SrvGameSession* s, const SrvHeldQuest& h) {
  const SrvSceneQuest& q = h.quest;
  CharMsgQuest quest{};
  quest.id = CHARMSG_QUEST;
  quest.quest = q.id;
  quest.flags = 0x02;
  quest.marker = {q.goal.x, q.goal.y, 0};
  quest.markerMission = h.goalMission;
  Coded(quest.name, CHARMSG_LINE_CHARS, q.name);
  Coded(quest.location, CHARMSG_LINE_CHARS, q.location);
  Send(s, quest);
  SendQuestDescription(s, h);
}

void SendQuestDescription(SrvGameSession* s, const SrvHeldQuest& h) {
  const SrvSceneQuest& q = h.quest;
  CharMsgQuestDesc desc{};
  desc.id = CHARMSG_QUEST_DESC;
  desc.quest = q.id;
  desc.mission = h.mission;
  Coded(desc.description, CHARMSG_TEXT_CHARS, q.description);
  Coded(desc.objective, CHARMSG_MEDIUM_TEXT_CHARS, q.objectives ? q.objectives : q.objective);
  Coded(desc.place, CHARMSG_LINE_CHARS, q.location);
  Send(s, desc);
}

// At spawn: the character's quests, the active one, and on the map of a
// held quest's goal its open objective.
void SendQuestLog(SrvGameInstance* inst, SrvGameSession* s) {
  const SrvQuestLog& log = inst->Quests(s->name);
  const SrvSceneQuest& own = inst->scene->quest;
  s->questTaken = own.id && (log.Find(own.id) || log.IsDone(own.id));
  s->questDone = own.id && log.IsDone(own.id);
  for (const SrvHeldQuest& h : log.held) {
    SendQuest(s, h);
    if (h.goalMission == inst->mission) {
      CharMsgQuestObjective o{};
      o.id = CHARMSG_QUEST_OBJECTIVE;
      o.entry = 0;
      o.flags = 0;
      Coded(o.name, CHARMSG_MEDIUM_TEXT_CHARS, h.quest.objective);
      Send(s, o);
    }
  }
  if (log.active && log.Find(log.active))
    Send(s, GameMsgWord{CHARMSG_QUEST_ACTIVE, log.active});
}

// ---- a scene's match: two teams' rows, a score box, the summary line and
// a score sample every 2 s ----

constexpr std::uint64_t SCORE_SAMPLE_MS = 2000;
constexpr std::uint32_t SCORE_TYPES = 3;
constexpr std::uint32_t SCORE_BOX_COUNTDOWN = 0x2;
constexpr std::uint32_t SCORE_BOX_WHITE = 0xFFFFFFFF;

// The match's score of a team after a number of samples: team 1 climbs
// steadily, team 2 in bursts; types 0 and 1 count slowly.
std::uint32_t ScoreValue(std::uint32_t team, std::uint32_t type, std::uint32_t tick) {
  if (type == 2)
    return std::min<std::uint32_t>(255, team == 1 ? tick * 3 : (tick / 5) * 8);
  return std::min<std::uint32_t>(255, (tick + team * 3 + type) / 4);
}

void ScoreTick(SrvGameInstance* inst) {
  bool anyone = false;
  for (const SrvGameSession* s : inst->players)
    anyone = anyone || s->spawned;
  if (!anyone) {
    inst->scoring = false;
    return;
  }
  ++inst->scoreTicks;
  for (std::uint32_t team = 1; team <= 2; ++team)
    for (std::uint32_t type = 0; type < SCORE_TYPES; ++type)
      inst->Broadcast(
          CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, team, type, ScoreValue(team, type, inst->scoreTicks)});
  inst->At(SCORE_SAMPLE_MS, [inst] { ScoreTick(inst); });
}

void SendScores(SrvGameInstance* inst, SrvGameSession* s) {
  const SrvScene& scene = *inst->scene;
  if (!scene.scoreTeams[0])
    return;
  for (std::uint32_t t = 0; t < 2; ++t) {
    MissionMsgTeam team{};
    team.id = MISSIONMSG_TEAM;
    team.party = t + 1;
    team.token = t + 1;
    team.colour = t + 1;
    Coded(team.name, MISSIONMSG_TEAM_NAME_CHARS, scene.scoreTeams[t]);
    Send(s, team);
  }
  CharMsgScoreBox box{};
  box.id = CHARMSG_SCORE_BOX;
  box.box = 0;
  box.count = CHARMSG_SCORE_WORDS;
  const std::uint32_t words[CHARMSG_SCORE_WORDS] = {
      SCORE_BOX_COUNTDOWN, 0, scene.scoreBoxTitle, SCORE_BOX_WHITE, scene.scoreBoxValue,
      SCORE_BOX_WHITE,     0, 1};
  std::copy(words, words + CHARMSG_SCORE_WORDS, box.word);
  Send(s, box);
  const std::uint64_t ms = scene.clockMs ? scene.clockMs : 600000;
  const std::uint64_t left = ms > inst->Now() ? ms - inst->Now() : 0;
  Send(s, MissionMsgScoreTimer{MISSIONMSG_SCORE_TIMER, 0, std::uint32_t(left), 1});
  CharMsgScoreSummary summary{};
  summary.id = CHARMSG_SCORE_SUMMARY;
  summary.colourA = 1;
  Coded(summary.textA, CHARMSG_LINE_CHARS, scene.scoreTeams[0]);
  summary.colourB = 2;
  Coded(summary.textB, CHARMSG_LINE_CHARS, scene.scoreTeams[1]);
  Send(s, summary);
  if (!inst->scoring) {
    inst->scoring = true;
    inst->At(SCORE_SAMPLE_MS, [inst] { ScoreTick(inst); });
  }
}

// Health 0: the agent dies where it stands (a walk under way stops there
// for the clients too), its effects end, and the quest to defeat it is
// done for every player on the map who holds it.
void Kill(SrvGameInstance* inst, SrvGameAgent* a) {
  a->dead = true;
  inst->Position(*a, &a->x, &a->y);
  const bool walking = a->moving;
  a->moving = false;
  while (!a->buffs.empty())
    RemoveEffect(inst, a->id, a->buffs.front());
  if (walking)
    inst->Broadcast(AgentMsgPlace{AGENT_PLACE, a->id, {a->x, a->y, 0}, {a->fx, a->fy}, 0});
  inst->Broadcast(GameMsgTwoWords{CHARMSG_AGENT_STATUS, a->id, CHARMSG_STATUS_DEAD});
  if (a->kind == SrvGameAgent::NPC && a->npc->key == inst->scene->quest.defeat)
    for (SrvGameSession* p : inst->players)
      CompleteQuest(inst, p);
  const std::uint32_t id = a->id;
  inst->At(SRV_GAME_RESPAWN_MS, [inst, id] {
    SrvGameAgent* b = inst->Agent(id);
    if (!b || !b->dead)
      return;
    b->dead = false;
    b->health = b->healthMax;
    float x = b->x, y = b->y;
    if (b->kind == SrvGameAgent::NPC) {
      x = b->x = b->npc->at.x;
      y = b->y = b->npc->at.y;
    } else if (b->kind == SrvGameAgent::PET) {
      if (const SrvGameSession* owner = inst->BySerial(b->session)) {
        x = b->x = owner->x;
        y = b->y = owner->y;
      }
    } else if (SrvGameSession* s = inst->BySerial(b->session)) {
      x = s->x = inst->scene->spawn.x;
      y = s->y = inst->scene->spawn.y;
      s->reportAt = inst->Now();
      ++s->placeSerial;
    }
    inst->Broadcast(GameMsgTwoWords{CHARMSG_AGENT_STATUS, id, 0});
    std::uint32_t serial = 0;
    if (SrvGameSession* s = inst->BySerial(b->session); s && b->kind == SrvGameAgent::PLAYER)
      serial = s->placeSerial;
    inst->Broadcast(AgentMsgPlace{AGENT_PLACE, id, {x, y, 0}, {b->fx, b->fy}, serial});
    SendStat(inst, *b);
  });
}

// An arrow of `effect` from one agent to another where it stands now: its
// flight, then its hit on the target, which the clients show when it lands.
void ShootArrow(SrvGameInstance* inst, const SrvGameAgent& from, const SrvGameAgent& to,
                std::uint32_t effect, std::uint32_t value) {
  float fx, fy, tx, ty;
  inst->Position(from, &fx, &fy);
  inst->Position(to, &tx, &ty);
  const float seconds = std::clamp(Distance(fx, fy, tx, ty) / SRV_GAME_ARROW_SPEED, 0.1f, 5.0f);
  const std::uint32_t key = inst->nextArrow++;
  inst->Broadcast(CharMsgProjectile{CHARMSG_PROJECTILE, from.id, key, seconds, effect,
                                    {tx, ty, 0}});
  inst->Broadcast(GameMsgThreeWords{CHARMSG_PROJECTILE_HIT, to.id, key, value});
}

// A hurt hostile strikes back at its attack speed, with an arrow.
void StrikeBack(SrvGameInstance* inst, const SrvGameAgent& hostile, std::uint32_t at) {
  const SrvGameAgent* player = inst->Agent(at);
  if (!player || player->dead)
    return;
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_ATTACK, hostile.id, player->id, 0});
  ShootArrow(inst, hostile, *player, SRV_GAME_ARROW_EFFECT, 0);
}

// The end of a skill's activation: executed, recharged, applied.
void UseSkill(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t key, std::uint32_t aim);
void SendPending(SrvGameSession* s, std::uint32_t key, bool pending, std::uint64_t now);

// The cast's end: its execution, then the use that waited for it.
void ExecuteSkill(SrvGameInstance* inst, SrvGameSession* s);
void FinishSkill(SrvGameInstance* inst, SrvGameSession* s) {
  ExecuteSkill(inst, s);
  if (!s->queued || s->casting)
    return;
  s->queued = false;
  SendPending(s, s->queuedKey, false, inst->Now());
  if (s->bar[s->queuedKey])
    UseSkill(inst, s, s->queuedKey, s->queuedTarget);
}

void ExecuteSkill(SrvGameInstance* inst, SrvGameSession* s) {
  s->casting = false;
  const ConstSkillData* skill = ConstSkillGetData(s->castSkill);
  const std::uint64_t now = inst->Now();
  // A skill with a projectile shoots it as it executes.
  const SrvGameAgent* caster = inst->Agent(s->agent);
  const SrvGameAgent* aim = inst->Agent(s->castTarget);
  if (skill->projectile < EFFECTS && caster && aim && aim != caster && !aim->dead &&
      aim->kind != SrvGameAgent::GADGET)
    ShootArrow(inst, *caster, *aim, skill->projectile, s->castSkill);
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_EXECUTE, s->agent, s->castTarget,
                                    s->castSkill});
  Send(s, CharMsgSkillActive{CHARMSG_SKILL_ACTIVE, s->agent, HOT_KEY_NONE, 0, 0, 0});
  const std::uint32_t rechargeMs = skill->recharge >= 0x7FFFFFFF / 1000 ? 0x7FFFFFFF
                                                                        : skill->recharge * 1000;
  s->rechargeUntil[s->castKey] = now + rechargeMs;
  Send(s, CharMsgSkillActive{CHARMSG_SKILL_RECHARGE, s->agent, s->castKey, s->castSkill, 0,
                             rechargeMs});
  Regenerate(s, now);
  SendEnergy(s);
  const std::uint64_t serial = s->serial;
  const std::uint32_t key = s->castKey;
  const std::uint64_t until = s->rechargeUntil[key];
  inst->At(rechargeMs, [inst, serial, key, until] {
    SrvGameSession* t = inst->BySerial(serial);
    if (!t || t->rechargeUntil[key] != until)
      return;
    Send(t, CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, t->agent, key, 0, 0, 0, 0});
  });
  SrvGameAgent* target = inst->Agent(s->castTarget);
  if (!target || target->dead || target->kind == SrvGameAgent::GADGET)
    return;
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_HIT, target->id, s->agent,
                                    s->castSkill});
  if (Hostile(*target)) {
    // Damage never below 0 (the scaled value is not) nor beyond the health left.
    const std::int32_t damage = std::min(
        ConstSkillScaleValue(SRV_GAME_ATTRIBUTE_LEVEL, skill->valueA[0], skill->valueA[1]),
        target->health);
    target->health -= damage;
    SendStat(inst, *target);
    if (target->health <= 0)
      return Kill(inst, target);
    StrikeBack(inst, *target, s->agent);
  }
  const std::int32_t seconds = ConstSkillScaleValue(SRV_GAME_ATTRIBUTE_LEVEL, skill->valueB[0],
                                                    skill->valueB[1]);
  if (target->buffs.size() >= SRV_GAME_MAX_EFFECTS)
    RemoveEffect(inst, target->id, target->buffs.front());
  const std::uint32_t buff = inst->nextBuff++;
  target->buffs.push_back(buff);
  inst->Broadcast(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, target->id, s->castSkill,
                                   SRV_GAME_ATTRIBUTE_LEVEL, buff, s->agent, float(seconds),
                                   std::uint32_t(now)});
  const std::uint32_t targetId = target->id;
  inst->At(std::uint64_t(seconds) * 1000, [inst, targetId, buff] {
    RemoveEffect(inst, targetId, buff);
  });
}

void EndCinematic(SrvGameInstance* inst) {
  if (!inst->cineRunning)
    return;
  inst->cineRunning = false;
  const SrvScene& scene = *inst->scene;
  for (std::uint64_t serial : inst->cineMembers) {
    SrvGameSession* s = inst->BySerial(serial);
    if (!s)
      continue;
    Send(s, GameMsgEmpty{CINEMSG_END});
    MissionMsgProgress p{};
    p.id = MISSIONMSG_PROGRESS;
    p.entry = 0;
    p.op = 1;
    Coded(p.content, MISSIONMSG_PROGRESS_CHARS, scene.progressText);
    Send(s, p);
    if (scene.clockMs) {
      MissionMsgClock c{};
      c.id = MISSIONMSG_CLOCK;
      c.kind = 1;
      c.durationMs = scene.clockMs;
      c.startTime = std::uint32_t(inst->Now());
      Coded(c.text, MISSIONMSG_CLOCK_CHARS, scene.clockText);
      Send(s, c);
    }
  }
  inst->cineMembers.clear();
  inst->cineSkipped.clear();
}

void JoinCinematic(SrvGameInstance* inst, SrvGameSession* s) {
  if (!inst->cineRunning) {
    inst->cineRunning = true;
    inst->cineStart = inst->Now();
    inst->cineMs = inst->scene->cinematicMs;
    const std::uint64_t round = ++inst->cineRound;
    inst->At(inst->cineMs, [inst, round] {
      if (inst->cineRound == round)
        EndCinematic(inst);
    });
  }
  inst->cineMembers.push_back(s->serial);
  Send(s, CineMsgStart{CINEMSG_START, inst->scene->cinematicFile, 1,
                       std::uint32_t(inst->cineStart)});
}

// Ends the cut-scene when every member has skipped.
void CheckSkips(SrvGameInstance* inst) {
  if (!inst->cineRunning)
    return;
  if (inst->cineMembers.empty()) {
    inst->cineRunning = false;
    inst->cineSkipped.clear();
    return;
  }
  if (inst->cineSkipped.size() >= inst->cineMembers.size())
    EndCinematic(inst);
}

void Ignore(SrvGameSession* s, std::uint32_t id, const char* why);

// The queue of a battle outpost (map type 4 or 15): the leader queues the
// party (150: 440 to its players and the battles, 434), leaves it (151:
// 441) or picks a battle (162, checked, then refused: 441 and 439); the
// mission list (152) of an outpost with a portal is that mission (470).
bool QueueOutpost(const SrvGameInstance* inst) {
  const ConstMissionData* record = ConstMissionGetData(inst->mission);
  return inst->mapKind == MAP_OUTPOST && record && (record->type == 4 || record->type == 15);
}

void PartyBattle(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t id,
                 const std::uint8_t* msg) {
  auto refuse = [&](std::uint32_t code, const char* why) {
    Log("%s: party request %u refused: %s", s->link->Name(), id, why);
    Send(s, GameMsgWord{PARTYMSG_BATTLE_RESULT, code});
  };
  const std::vector<std::uint32_t> party = inst->social.PlayersOf(s->player);
  const std::uint32_t leader = party.empty() ? 0 : party.front();
  const bool leads = inst->social.IsLeader(s->player);
  auto toParty = [&](const auto& row) {
    for (std::uint32_t member : party)
      if (SrvGameSession* p = inst->ByPlayer(member))
        Send(p, row);
  };
  switch (id) {
    case PARTYMSG_SEND_BATTLE_START:
      if (!leads)
        return refuse(SRV_PARTY_NOT_LEADER, "not the party's leader");
      if (!QueueOutpost(inst))
        return refuse(SRV_PARTY_REFUSED, "no battles on this map");
      if (!inst->battleQueue.insert(leader).second)
        return refuse(SRV_PARTY_REFUSED, "queued already");
      toParty(GameMsgEmpty{PARTYMSG_LOCK});
      for (const SrvBattle& b : SRV_BATTLES) {
        PartyMsgBattleEntry row{};
        row.id = PARTYMSG_BATTLE_ENTRY;
        row.entry = b.entry;
        row.type = b.type;
        toParty(row);
      }
      return;
    case PARTYMSG_SEND_BATTLE_STOP:
      if (!inst->battleQueue.erase(leader))
        return refuse(SRV_PARTY_REFUSED, "not queued");
      toParty(GameMsgEmpty{PARTYMSG_UNLOCK});
      return;
    case PARTYMSG_SEND_JOIN_BATTLE: {
      auto r = GameMsgCopy<PartyMsgSendJoinBattle>(msg);
      r.text[PARTYMSG_JOIN_TEXT_CHARS - 1] = 0;
      if (!leads)
        return refuse(SRV_PARTY_NOT_LEADER, "not the party's leader");
      if (!inst->battleQueue.count(leader))
        return refuse(SRV_PARTY_REFUSED, "not queued");
      const SrvBattle* battle = nullptr;
      for (const SrvBattle& b : SRV_BATTLES)
        if (b.entry == r.entry)
          battle = &b;
      if (!battle)
        return refuse(SRV_PARTY_REFUSED, "no such battle");
      if (battle->type == SRV_BATTLE_TYPE_NAMED && !r.text[0])
        return refuse(SRV_PARTY_REFUSED, "a challenge without a name");
      inst->battleQueue.erase(leader);
      toParty(GameMsgEmpty{PARTYMSG_UNLOCK});
      return refuse(SRV_PARTY_REFUSED, "no battle maps here");
    }
    case PARTYMSG_SEND_FORMATION: {
      if (inst->mapKind != MAP_OUTPOST || !inst->scene->hasPortal) {
        Log("%s: party request %u ignored: no missions to choose from here", s->link->Name(), id);
        return;
      }
      PartyMsgFormation row{};
      row.id = PARTYMSG_FORMATION;
      row.count = 1;
      row.values[0] = u16(inst->scene->portalMission);
      Send(s, row);
      return;
    }
    default: return;
  }
}

// ---- observing ----

bool Observable(const SrvGameInstance* inst) {
  if (inst->mapKind != MAP_GAME)
    return false;
  for (const SrvGameSession* p : inst->players)
    if (p->spawned)
      return true;
  return false;
}

void ObserveList(SrvGameInstance* inst, SrvGameSession* s) {
  MissionMsgObserveList list{};
  list.id = MISSIONMSG_OBSERVE_LIST;
  for (const SrvGameInstance* other : inst->All()) {
    if (!Observable(other) || list.count >= MISSIONMSG_OBSERVE_GAMES)
      continue;
    MissionMsgObserveGame& g = list.game[list.count++];
    g.key = other->gameKey;
    g.mission = other->mission;
    g.minutes = std::uint32_t(other->Now() / 60000);
    std::uint32_t team = 0;
    for (const SrvGameSession* p : other->players) {
      if (!p->spawned || team >= 2 || !other->social.IsLeader(p->player))
        continue;
      const std::u16string name = p->name;
      const std::size_t n = std::min<std::size_t>(name.size(), MISSIONMSG_TEAM_NAME_CHARS - 1);
      std::copy_n(name.data(), n, g.team[team].name);
      g.team[team].colour = team + 1;
      ++team;
    }
  }
  Send(s, list);
}

void ObserveRequest(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t key) {
  for (const SrvGameInstance* other : inst->All())
    if (Observable(other) && other->gameKey == key)
      return Send(s, GameMsgTwoWords{MISSIONMSG_OBSERVE_RESULT, key, 0});
  Log("%s: observe request for match %u refused: no such match", s->link->Name(), key);
  Send(s, GameMsgTwoWords{MISSIONMSG_OBSERVE_RESULT, key, SRV_OBSERVE_UNKNOWN});
}

// The quest done on a map with a way on (its portal): the party may go on
// together (471 to its players); the leader's 165 sends every player of the
// party on (373), as the enter button does.
void OfferRedirect(SrvGameInstance* inst, SrvGameSession* s) {
  if (!inst->scene->hasPortal)
    return;
  const std::vector<std::uint32_t> party = inst->social.PlayersOf(s->player);
  if (party.empty() || !inst->redirects.insert(party.front()).second)
    return;
  for (std::uint32_t member : party)
    if (SrvGameSession* p = inst->ByPlayer(member))
      Send(p, GameMsgEmpty{PARTYMSG_REDIRECT});
}

void PartyRedirect(SrvGameInstance* inst, SrvGameSession* s) {
  auto refuse = [&](std::uint32_t code, const char* why) {
    Log("%s: party redirect refused: %s", s->link->Name(), why);
    Send(s, GameMsgWord{PARTYMSG_TRAVEL_RESULT, code});
  };
  if (!inst->social.IsLeader(s->player))
    return refuse(SRV_PARTY_NOT_LEADER, "not the party's leader");
  if (!inst->redirects.erase(s->player))
    return refuse(SRV_PARTY_REFUSED, "the party was not offered to go on");
  const std::uint32_t mission = inst->scene->portalMission;
  for (std::uint32_t member : inst->social.PlayersOf(s->player)) {
    SrvGameSession* p = inst->ByPlayer(member);
    if (!p)
      continue;
    inst->TravelGroups()[p->name] = {s->name, mission};
    p->travelSent = true;
    Send(p, MissionMsgTravel{MISSIONMSG_TRAVEL, 1, mission, 0xFFFFFFFDu, 0, 0xFFFFFFFFu});
  }
}

// ---- the party leaving an outpost together ----

// The enter button (party row 163): the leader of a party on an outpost
// with a way on (its scene's portal) starts the countdown; every player of
// the party hears the party travelling (472, state 1) and, when it ends,
// travels (373) to the portal's mission. A member's cancel (161) stops it.
void PartyTravel(SrvGameInstance* inst, SrvGameSession* s) {
  auto refuse = [&](std::uint32_t code, const char* why) {
    Log("%s: party travel refused: %s", s->link->Name(), why);
    Send(s, GameMsgWord{PARTYMSG_TRAVEL_RESULT, code});
  };
  const SrvScene& scene = *inst->scene;
  if (!inst->social.IsLeader(s->player))
    return refuse(SRV_PARTY_NOT_LEADER, "not the party's leader");
  if (inst->mapKind != MAP_OUTPOST || !scene.hasPortal)
    return refuse(SRV_PARTY_REFUSED, "no mission to enter from this map");
  if (inst->partyTravel.count(s->player))
    return refuse(SRV_PARTY_REFUSED, "the party is leaving already");
  const std::uint64_t serial = inst->nextPartyTravel++;
  inst->partyTravel[s->player] = serial;
  const PartyMsgText leaving{PARTYMSG_TRAVEL, 1, 0, {}};
  inst->social.SendToParty(s->player, sizeof leaving, &leaving);
  const std::uint32_t leader = s->player;
  const std::u16string leaderName = s->name;
  inst->At(SRV_PARTY_TRAVEL_MS, [inst, leader, leaderName, serial] {
    auto pending = inst->partyTravel.find(leader);
    if (pending == inst->partyTravel.end() || pending->second != serial)
      return;
    inst->partyTravel.erase(pending);
    if (!inst->social.IsLeader(leader))
      return;
    const std::uint32_t mission = inst->scene->portalMission;
    for (std::uint32_t member : inst->social.PlayersOf(leader)) {
      SrvGameSession* p = inst->ByPlayer(member);
      if (!p)
        continue;
      inst->TravelGroups()[p->name] = {leaderName, mission};
      p->travelSent = true;
      Send(p, MissionMsgTravel{MISSIONMSG_TRAVEL, 1, mission, 0xFFFFFFFDu, 0, 0xFFFFFFFFu});
    }
  });
}

void PartyCancelTravel(SrvGameInstance* inst, SrvGameSession* s) {
  const std::vector<std::uint32_t> party = inst->social.PlayersOf(s->player);
  auto pending = party.empty() ? inst->partyTravel.end() : inst->partyTravel.find(party.front());
  if (pending == inst->partyTravel.end()) {
    Log("%s: party cancel refused: the party is not leaving", s->link->Name());
    return Send(s, GameMsgWord{PARTYMSG_CANCEL_RESULT, SRV_PARTY_REFUSED});
  }
  inst->partyTravel.erase(pending);
  const PartyMsgText staying{PARTYMSG_TRAVEL, 0, 0, {}};
  inst->social.SendToParty(s->player, sizeof staying, &staying);
}

// A player of a party that left together arrives: those of the group on
// this map form the party again under its leader (or, until the leader
// comes, the first of them to arrive).
void RegroupTravellers(SrvGameInstance* inst, SrvGameSession* s) {
  auto& groups = inst->TravelGroups();
  auto own = groups.find(s->name);
  if (own == groups.end())
    return;
  if (own->second.second != inst->mission) {
    groups.erase(own);
    return;
  }
  const std::u16string leaderName = own->second.first;
  std::vector<std::uint32_t> group;
  SrvGameSession* head = nullptr;
  for (SrvGameSession* p : inst->players) {
    auto g = groups.find(p->name);
    if (!p->spawned || g == groups.end() || g->second != own->second)
      continue;
    group.push_back(p->player);
    if (!head || p->name == leaderName)
      head = head && head->name == leaderName ? head : p;
  }
  if (head && group.size() > 1)
    inst->social.Gather(group, head->player);
}


// A hero's class and its record of the player's pool (agent 0 while it is
// not in the party).
CharMsgClassDef HeroClassDef(std::uint32_t hero) {
  CharMsgClassDef def{};
  def.id = CHARMSG_CLASS_DEF;
  def.classId = HERO_CLASS + hero - 1;
  def.modelFile = CHARACTER_MODEL;
  def.profession = HERO_PROFESSION[hero - 1];
  def.level = 1;
  def.appearance = HERO_PROFESSION[hero - 1] << 20;
  // The hero's name, as its windows and name plate show it.
  TypedLineText(def.name, CHARMSG_SHORT_TEXT_CHARS, HERO_NAMES[hero - 1]);
  return def;
}
CharMsgHeroData HeroData(std::uint32_t hero, std::uint32_t agent) {
  CharMsgHeroData m{};
  m.id = CHARMSG_HERO_DATA;
  m.hero = hero;
  m.agent = agent;
  m.level = 1;
  m.primary = HERO_PROFESSION[hero - 1];
  m.appearance = HERO_PROFESSION[hero - 1] << 20;
  Literal(m.name, CHARMSG_NAME_CHARS, HERO_NAMES[hero - 1]);
  return m;
}
CharMsgHeroActive HeroActive(std::uint32_t hero, std::uint32_t agent,
                             const SrvGameSession::HeroOrders& orders = {}) {
  CharMsgHeroActive m{};
  m.id = CHARMSG_HERO_ACTIVE;
  m.hero = hero;
  m.agent = agent;
  m.inventory = agent;  // the item client keys the hero's inventory by its agent
  m.mode = orders.mode;
  m.target = orders.target;
  m.flag = {orders.flagX, orders.flagY, orders.plane};
  m.flagWord = orders.flagWord;
  return m;
}

// A hero joins the sender's party: a character beside the player seen by
// everyone, its record, its active row and its inventory with a worn piece.
void HeroAdd(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t hero) {
  if (hero < 1 || hero > HEROES)
    return Ignore(s, CHARMSG_SEND_HERO_ADD, "no such hero");
  if (s->heroes.count(hero))
    return Ignore(s, CHARMSG_SEND_HERO_ADD, "the hero is in the party already");
  SrvGameAgent a;
  a.id = inst->NewAgent();
  if (!a.id)
    return Ignore(s, CHARMSG_SEND_HERO_ADD, "no agent id left");
  a.kind = SrvGameAgent::HERO;
  a.session = s->serial;
  a.master = s->agent;
  a.x = s->x - 60.0f;
  a.y = s->y;
  a.fx = s->fx;
  a.fy = s->fy;
  a.health = a.healthMax = HERO_HEALTH;
  a.classId = HERO_CLASS + hero - 1;
  a.allegiance = ALLEGIANCE_ALLY;
  a.primary = HERO_PROFESSION[hero - 1];
  a.team = TEAM_PLAYERS;
  inst->agents[a.id] = a;
  s->heroes[hero] = a.id;
  for (SrvGameSession* p : inst->players)
    if (p->spawned) {
      SendCharacter(p, a, a.x, a.y);
      Send(p, HealthMsg(a));
    }
  s->heroOrders[hero] = {};
  Send(s, HeroData(hero, a.id));
  Send(s, HeroActive(hero, a.id));
  s->heroItems[a.id].StartHero(a.id, SRV_HERO_ITEM_FIRST + hero, ItemSender(s));
  inst->social.HeroJoined(s->player, a.id, hero);
}

// A hero leaves the party: its active row with agent 0, its inventory, its
// agent.
void HeroRemove(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t hero) {
  auto it = s->heroes.find(hero);
  if (it == s->heroes.end())
    return Ignore(s, CHARMSG_SEND_HERO_KICK, "not a hero of the party");
  const std::uint32_t agent = it->second;
  s->heroes.erase(it);
  s->heroOrders.erase(hero);
  inst->social.HeroLeft(s->player, agent);
  Send(s, HeroActive(hero, 0));
  Send(s, HeroData(hero, 0));
  if (auto items = s->heroItems.find(agent); items != s->heroItems.end()) {
    items->second.SendDelete(ItemSender(s));
    s->heroItems.erase(items);
  }
  inst->agents.erase(agent);
  inst->Broadcast(AgentMsgRemove{AGENT_REMOVE, agent});
}

// The hero agent of the sender's party, or 0.
std::uint32_t OwnHero(const SrvGameSession* s, std::uint32_t agent) {
  for (const auto& [hero, a] : s->heroes)
    if (a == agent)
      return agent;
  return 0;
}

// The hero number of one of the sender's heroes by its agent, or 0.
std::uint32_t OwnHeroNumber(const SrvGameSession* s, std::uint32_t agent) {
  for (const auto& [hero, a] : s->heroes)
    if (agent && a == agent)
      return hero;
  return 0;
}

// The orders of one of the sender's heroes changed: its active row again.
void SendHeroOrders(SrvGameSession* s, std::uint32_t hero) {
  Send(s, HeroActive(hero, s->heroes.at(hero), s->heroOrders[hero]));
}

// An item of the player's laid on the ground beside it (kind 4), seen by
// everyone on the map. False when the map has no agent or item id left.
bool DropBeside(SrvGameInstance* inst, SrvGameSession* s, SrvItem item) {
  const std::uint32_t agent = inst->NewAgent();
  if (!agent || inst->nextWorldItem >= SRV_ITEM_ID_LIMIT)
    return false;
  SrvWorldItem& w = inst->worldItems[agent];
  w.agent = agent;
  w.x = s->x + 40.0f;
  w.y = s->y;
  item.id = inst->nextWorldItem++;
  w.item = item;
  SendWorldItem(w, inst->BroadcastRow());
  return true;
}

// Every map the service has a scene for is unlocked (bit set 6, a bit per
// mission): the world map travels to them.
void SendUnlockedMaps(const SrvGameInstance* inst, SrvGameSession* s) {
  std::uint32_t words[CHARMSG_BITS_WORDS] = {};
  std::uint32_t count = 0;
  for (std::uint32_t mission : inst->Served()) {
    if (mission / 32 >= CHARMSG_BITS_WORDS)
      continue;
    words[mission / 32] |= 1u << (mission % 32);
    count = std::max(count, mission / 32 + 1);
  }
  CharMsgBits bits{};
  bits.id = CHARMSG_BITS;
  bits.set = SRV_GAME_BITS_UNLOCKED;
  bits.firstWord = 0;
  bits.count = count;
  std::copy(words, words + count, bits.words);
  Send(s, bits);
}

// The contested world's guild halls: one per location of world 2 that
// names a territory threshold, held by the side the list's value gives it
// (the threshold above the value: side 1, else side 0), then the list's
// end with that value.
void SendGuildHalls(SrvGameSession* s) {
  static const char16_t* const NAMES[2] = {u"Wardens of the Ford", u"Ember Pact"};
  static const char16_t* const TAGS[2] = {u"WF", u"EP"};
  std::uint32_t number = 0;
  for (std::uint32_t mission = 0; mission < MISSIONS; ++mission) {
    const ConstMissionData* record = ConstMissionGetData(mission);
    if (!record || record->world != SRV_GAME_CONTESTED_WORLD || !record->territory)
      continue;
    const std::uint32_t side = SRV_GAME_HALL_VALUE < record->territory ? 1 : 0;
    GuildMsgHallEntry e{};
    e.id = GUILDMSG_HALL_ENTRY;
    e.key = mission;
    e.valueB = ++number;
    e.kind = side;
    Literal(e.name, GUILDMSG_GUILD_NAME_CHARS, NAMES[side]);
    Literal(e.tag, GUILDMSG_TAG_CHARS, TAGS[side]);
    e.tabard[0] = side;
    Send(s, e);
  }
  Send(s, GameMsgTwoWords{GUILDMSG_HALL_END, SRV_GAME_HALL_VALUE, 0});
}

// The world map's exploration grid of the instance's world: blocks across
// (a multiple of 32) and down; false when the scene names no map rectangle
// or the world's record gives no grid the clients take.
bool ExploreGrid(const SrvGameInstance* inst, std::uint32_t* across, std::uint32_t* down) {
  if (!inst->scene->hasMap || inst->mission >= MISSIONS)
    return false;
  const ConstWorldData* w = ConstWorldGetData(ConstMissionGetData(inst->mission)->world);
  if (!w || w->x1 <= 0 || w->y1 <= 0)
    return false;
  const std::uint32_t block = SRV_GAME_EXPLORE_BLOCK;
  *across = (std::uint32_t(w->x1) + block * 32 - 1) / (block * 32) * 32;
  *down = (std::uint32_t(w->y1) + block - 1) / block;
  return *across <= SRV_GAME_EXPLORE_BLOCKS_MAX && *down <= SRV_GAME_EXPLORE_BLOCKS_MAX;
}

// A world point on the world map, as the clients place it: the map's
// rectangle laid on the mission's rectangle (the game map's or the
// outpost's, whichever the record has, that of the map kind first), 96
// world units a map pixel; a mission without a rectangle puts every point
// on its location.
void WorldToMap(const SrvGameInstance* inst, float x, float y, float* mx, float* my) {
  const ConstMissionData* m = ConstMissionGetData(inst->mission);
  auto zero = [](const std::int32_t* r) { return !r[0] && !r[1] && !r[2] && !r[3]; };
  const bool game = inst->mapKind == MAP_GAME;
  const std::int32_t* r = game ? m->gameRect : m->outpostRect;
  if (zero(r))
    r = game ? m->outpostRect : m->gameRect;
  if (zero(r) || r[2] <= r[0] || r[3] <= r[1]) {
    *mx = zero(r) ? float(m->mapX) : float(r[0]);
    *my = zero(r) ? float(m->mapY) : float(r[1]);
    return;
  }
  const float* map = inst->scene->map;
  *mx = (x - map[0]) / 96.0f + float(r[0]);
  *my = (map[3] - y) / 96.0f + float(r[1]);
}

// Sends rows first..last (inclusive) of a grid, at most
// SRV_GAME_EXPLORE_WORDS words a message.
void SendExplored(SrvGameSession* s, const std::vector<std::uint32_t>& grid, std::uint32_t across,
                  std::uint32_t down, std::uint32_t first, std::uint32_t last) {
  const std::uint32_t rowWords = across / 32;
  const std::uint32_t rowsPerMessage = CHARMSG_EXPLORE_WORDS / rowWords;
  for (std::uint32_t row = first; row <= last && row < down; row += rowsPerMessage) {
    const std::uint32_t rows = std::min(rowsPerMessage, std::min(last, down - 1) - row + 1);
    CharMsgExplore m{};
    m.id = CHARMSG_EXPLORE;
    m.across = across;
    m.down = down;
    m.firstWord = row * rowWords;
    m.count = rows * rowWords;
    std::copy(grid.begin() + m.firstWord, grid.begin() + m.firstWord + m.count, m.words);
    Send(s, m);
  }
}

// The block the player stands in becomes explored; a changed row is sent
// (`all`: every row, as on entry).
void Explore(SrvGameInstance* inst, SrvGameSession* s, bool all) {
  std::uint32_t across = 0, down = 0;
  if (!ExploreGrid(inst, &across, &down))
    return;
  std::vector<std::uint32_t>& grid =
      inst->Explored(s->name, ConstMissionGetData(inst->mission)->world);
  const std::uint32_t rowWords = across / 32;
  if (grid.size() != std::size_t(rowWords) * down)
    grid.assign(std::size_t(rowWords) * down, 0);
  float mx, my;
  WorldToMap(inst, s->x, s->y, &mx, &my);
  const float bx = std::floor(mx / float(SRV_GAME_EXPLORE_BLOCK));
  const float by = std::floor(my / float(SRV_GAME_EXPLORE_BLOCK));
  bool changed = false;
  if (bx >= 0 && by >= 0 && bx < float(across) && by < float(down)) {
    std::uint32_t& word = grid[std::uint32_t(by) * rowWords + std::uint32_t(bx) / 32];
    const std::uint32_t bit = 1u << (std::uint32_t(bx) % 32);
    changed = !(word & bit);
    word |= bit;
  }
  if (all)
    SendExplored(s, grid, across, down, 0, down - 1);
  else if (changed)
    SendExplored(s, grid, across, down, std::uint32_t(by), std::uint32_t(by));
}

// The scene's map markers.
void SendMarkers(SrvGameInstance* inst, SrvGameSession* s) {
  for (const SrvSceneMarker& k : inst->scene->markers) {
    CharMsgMarker m{};
    m.id = CHARMSG_MARKER;
    m.op = 1;
    m.marker = k.id;
    m.pos[0] = k.at.x;
    m.pos[1] = k.at.y;
    m.flags = k.flags;
    m.teamColour = k.team;
    m.imageFile = k.image;
    if (k.tip)
      Coded(m.tooltip, CHARMSG_LINE_CHARS, k.tip);
    Send(s, m);
  }
}

// ---- the character sheet ----

// Raising an attribute from level L costs L + 1 points, lowering it gives
// L back; what the levels cost is spent from SRV_GAME_ATTRIBUTE_POINTS.
std::uint32_t AttributeSpent(std::uint32_t level) {
  return level * (level + 1) / 2;
}

CharMsgAttributes AttributesMsg(const SrvGameSession* s) {
  CharMsgAttributes m{};
  m.id = CHARMSG_ATTRIBUTES;
  m.agent = s->agent;
  m.total = SRV_GAME_ATTRIBUTE_POINTS;
  std::uint32_t spent = 0;
  for (const auto& [attribute, level] : s->attributes) {
    spent += AttributeSpent(level);
    if (m.count < CHARMSG_ATTRIBUTE_COUNT)
      m.item[m.count++] = {attribute, level, level, level,
                           level < SRV_GAME_ATTRIBUTE_MAX ? level + 1 : 255u};
  }
  m.avail = spent < m.total ? m.total - spent : 0;
  return m;
}

// The demo titles the character holds: {title, flags, points, tier, tier
// start, next tier, next points, word, lowest displayable tier}. Title 1
// counts in tenths and may not be displayed below its second tier.
const CharMsgTitle SHEET_TITLES[] = {
    {CHARMSG_TITLE, 0, 0, 600, 1, 500, 2, 2000, 0, 0},
    {CHARMSG_TITLE, 1, 1, 30, 3, 10, 4, 50, 0, 4},
};

// Stats sent at entry by key: experience, the four factions' current and
// total points (1..6, 11, 12) and skill points (13 unspent of 14), then the
// faction maxima (keys 20..23).
const std::uint32_t SHEET_VALUES[][2] = {
    {0, 2600}, {1, SRV_GAME_FACTION_POINTS[0]}, {2, 4100}, {3, SRV_GAME_FACTION_POINTS[1]},
    {4, 900}, {5, 0}, {6, 0},
    {12, 7200}, {20, 5000}, {21, 10000}, {22, 5000}, {23, 5000},
};

// The account's record: its name and six values (the fourth 0).
const std::uint32_t SHEET_ACCOUNT[6] = {5, 12, 3, 0, 41, 2};

// The demo's automated tournaments: 1 (type 0) running in round 2 of 3
// and 2 (type 1, ending in March) not started, both starting at the same
// time; 3 not scheduled yet (period 1). Name and description texts of the
// content.
const MissionMsgTournament SHEET_TOURNAMENTS[] = {
    {MISSIONMSG_TOURNAMENT, 1, 0, 100310, 100313, 1797000000, 1797010800, 0, 3, 2, 2, 8, 2, 0, 1, 0,
     0},
    {MISSIONMSG_TOURNAMENT, 2, 1, 100311, 59876, 1797000000, 1805112000, 0, 4, 0, 0, 16, 4, 0, 2, 0,
     0},
    {MISSIONMSG_TOURNAMENT, 3, 0, 100312, 100298, 1797086400, 1797100000, 1797172800, 2, 0, 0, 4,
     1, 0, 1, 0, 1},
};
// A round's parties: 0 and 1 a match, 2 alone (status flag clear), 3 and
// 4 a pair both out (state 5).
const MissionMsgRoundParty SHEET_ROUND[] = {
    {1, 1, 0}, {0, 1, 0}, {0xFFFFFFFFu, 0, 0}, {4, 1, 5}, {3, 1, 5},
};

// The feat lists' team names (texts) by rank and the players' names.
const std::uint32_t SHEET_FEAT_TEAMS[SRV_GAME_FEAT_ENTRIES] = {100320, 100321, 100322, 100323, 100324};
const char16_t* const SHEET_FEAT_PLAYERS[8] = {
    u"Ayla Stormwright", u"Bram Holtenbrook", u"Cora Vintermere", u"Dain Ashenfield",
    u"Edda Quillstone", u"Finn Marrowgate", u"Greta Thornwood", u"Hale Duskwater"};

void SendSheet(SrvGameSession* s) {
  for (const MissionMsgTournament& t : SHEET_TOURNAMENTS)
    Send(s, t);
  for (const auto& [key, value] : SHEET_VALUES) {
    // The factions' current points are the session's.
    std::uint32_t sent = value;
    for (std::uint32_t f = 0; f < 2; ++f)
      if (key == KEY_FACTION_POINTS[f])
        sent = s->factionPoints[f];
    Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, key, sent});
  }
  for (const CharMsgTitle& t : SHEET_TITLES)
    Send(s, t);
  CharMsgAccountHead head{};
  head.id = CHARMSG_ACCOUNT_HEAD;
  Literal(head.name, CHARMSG_NAME_CHARS, s->name);
  std::copy(std::begin(SHEET_ACCOUNT), std::end(SHEET_ACCOUNT), head.values);
  Send(s, head);
}

// The character's pet, its owner, behaviour mode and name.
void SendPet(SrvGameInstance* inst, SrvGameSession* s) {
  CharMsgPet pet{};
  pet.id = CHARMSG_PET;
  pet.agent = s->pet;
  pet.owner = s->agent;
  pet.mode = s->petMode;
  pet.model1 = CHARACTER_MODEL;
  Coded(pet.name, CHARMSG_NAME_CHARS, inst->scene->petName);
  Send(s, pet);
}

void Spawn(SrvGameInstance* inst, SrvGameSession* s) {
  Send(s, AgentMsgClock{AGENT_CLOCK, std::uint32_t(inst->Now())});
  Send(s, PlayerMsg(s));
  for (SrvGameSession* p : inst->players)
    if (p->spawned && p != s)
      Send(s, PlayerMsg(p));
  if (const SrvGameAgent* c = inst->Agent(inst->social.CompanionAgent())) {
    CharMsgPlayer m{};
    m.id = CHARMSG_PLAYER;
    m.player = SRV_COMPANION_PLAYER;
    m.agent = c->id;
    m.appearance = c->primary << 20;
    m.primary = c->primary;
    const std::string& name = c->npc->player;
    Literal(m.name, CHARMSG_NAME_CHARS, std::u16string(name.begin(), name.end()));
    Send(s, m);
  }
  for (const auto& [id, a] : inst->agents) {
    if (a.kind != SrvGameAgent::NPC || a.player)
      continue;
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = a.classId;
    def.modelFile = CHARACTER_MODEL;
    def.profession = a.primary;
    def.level = a.level;
    def.appearance = a.primary << 20;
    Coded(def.name, CHARMSG_SHORT_TEXT_CHARS, a.npc->name);
    Send(s, def);
  }
  if (inst->scene->petName) {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = PET_CLASS;
    def.modelFile = CHARACTER_MODEL;
    def.level = 1;
    Coded(def.name, CHARMSG_SHORT_TEXT_CHARS, inst->scene->petName);
    Send(s, def);
  }
  for (std::uint32_t hero = 1; hero <= HEROES; ++hero)
    Send(s, HeroClassDef(hero));
  // Character agents, the newcomer first.
  const SrvGameAgent& own = inst->agents[s->agent];
  SendCharacter(s, own, s->x, s->y);
  SendEquipment(s, *s, s->agent);
  for (const auto& [id, a] : inst->agents) {
    if (a.kind == SrvGameAgent::GADGET || id == s->agent)
      continue;
    const SrvGameSession* owner = inst->BySerial(a.session);
    if ((a.kind == SrvGameAgent::PLAYER || a.kind == SrvGameAgent::PET ||
         a.kind == SrvGameAgent::HERO) &&
        owner != s && !(owner && owner->spawned))
      continue;
    float x, y;
    inst->Position(a, &x, &y);
    SendCharacter(s, a, x, y);
    if (a.kind == SrvGameAgent::PLAYER && owner)
      SendEquipment(s, *owner, id);
    else if (a.kind == SrvGameAgent::PLAYER)  // the companion: no kit
      Send(s, CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, id, 0, 0, 0});
    // Each living character's health, hurt or whole: the newcomer's client
    // shows a later loss against it (a first report only sets the stat).
    if (a.dead)
      Send(s, GameMsgTwoWords{CHARMSG_AGENT_STATUS, id, CHARMSG_STATUS_DEAD});
    else
      Send(s, HealthMsg(a));
    if (Hostile(a))
      Send(s, CharMsgAttackSpeed{CHARMSG_ATTACK_SPEED, id, SRV_GAME_HOSTILE_ATTACK_S, 1.0f});
    if (!a.dead && a.moving)
      Send(s, AgentMsgMoveTo{AGENT_MOVE_TO, id, {a.toX, a.toY, 0}, SRV_GAME_SPEED,
                             std::uint32_t(a.moveStart)});
  }
  for (const auto& [id, a] : inst->agents)
    if (a.kind == SrvGameAgent::GADGET)
      SendGadget(s, a);
  for (const auto& [id, w] : inst->worldItems)
    SendWorldItem(w, ItemSender(s));
  // The newcomer's own records.
  Send(s, CharMsgProfessions{CHARMSG_PROFESSIONS, s->agent, s->profession, s->secondary,
                              SRV_GAME_SECONDARY_BITS});
  // A new character's attributes are those of the skills on its bar at the
  // players' level; later ones are kept as the sheet or a template left them.
  if (s->attributes.empty())
    for (std::uint32_t key = 0; key < CHARMSG_SKILLBAR_KEYS; ++key)
      if (s->bar[key]) {
        const std::uint32_t attribute = ConstSkillGetData(s->bar[key])->attribute;
        if (attribute < CHARMSG_ATTRIBUTE_COUNT)
          s->attributes.emplace(attribute, SRV_GAME_ATTRIBUTE_LEVEL);
      }
  SendAttributes(s);
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_EXPERIENCE, 0});
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_LEVEL, own.level});
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_REWARD_POINTS, s->rewardPoints});
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_SKILL_POINTS, s->skillPoints});
  Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_SKILL_PRICE, s->skillPriceStep});
  CharMsgSkillsOwned owned{};
  owned.id = CHARMSG_SKILLS_OWNED;
  owned.mode = 0;
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = s->agent;
  bar.count = CHARMSG_SKILLBAR_KEYS;
  for (std::uint32_t key = 0; key < CHARMSG_SKILLBAR_KEYS; ++key) {
    bar.key[key] = {s->bar[key], 0};
    if (s->bar[key])
      owned.item[owned.count++] = {s->bar[key], 1};
  }
  Send(s, owned);
  Send(s, bar);
  Send(s, GameMsgThreeWords{CHARMSG_MORALE, s->agent, 100, 0});
  if (!s->prefs.empty()) {
    CharMsgPrefs prefs{};
    prefs.id = CHARMSG_CHAR_PREFS;
    prefs.bytes = std::uint32_t(s->prefs.size());
    std::copy(s->prefs.begin(), s->prefs.end(), prefs.data);
    Send(s, prefs);
  }
  Send(s, GameMsgWord{CHARMSG_CONTROLLED, s->agent});
  SendQuestLog(inst, s);
  SendScores(inst, s);
  SendMarkers(inst, s);
  Explore(inst, s, true);
  if (s->pet)
    SendPet(inst, s);
  // The inventory with the starter kit, and the account (srvitem.h).
  s->items.SendEntry(ItemSender(s));
  SrvSendAccountRows(s->profession, ItemSender(s));
  for (std::uint32_t hero = 1; hero <= HEROES; ++hero)
    Send(s, HeroData(hero, 0));
  SendUnlockedMaps(inst, s);
  SendGuildHalls(s);
  SendSheet(s);
  s->spawned = true;
  // The others see the newcomer, dressed in its pieces (and its pet).
  const CharMsgPlayer player = PlayerMsg(s);
  for (SrvGameSession* p : inst->players) {
    if (!p->spawned || p == s)
      continue;
    Send(p, player);
    SendCharacter(p, own, s->x, s->y);
    SendEquipment(p, *s, s->agent);
    if (const SrvGameAgent* pet = inst->Agent(s->pet))
      SendCharacter(p, *pet, pet->x, pet->y);
  }
  // Its party and guild, and the others' rosters (srvsocial.h).
  inst->social.Join(s->player, s->name, ItemSender(s));
  RegroupTravellers(inst, s);
  // The heroes its party had on the last map join again beside it (each
  // checked as a hero the player adds).
  for (std::uint32_t hero : inst->TakePartyHeroes(s->name))
    HeroAdd(inst, s, hero);
  if (inst->scene->cinematicFile && inst->mapKind == MAP_GAME)
    JoinCinematic(inst, s);
}

}  // namespace

void CSrvGame::SetStartGold(std::uint32_t gold) {
  m_startGold = std::min(gold, SRV_GOLD_CARRIED_MAX);
}

void CSrvGame::Start(ISrvGameLink* link) {
  SrvGameSession* s = Find(link);
  if (!s || s->started)
    return;
  s->started = true;
  if (s->creating) {
    Send(s, GameMsgEmpty{MISSIONMSG_CREATE_START});
    s->items.StartPreview(SRV_GAME_PREVIEW_AGENT, ItemSender(s));
    return;
  }
  SrvGameInstance* inst = Instance(s->hello.mission, s->hello.language, s->hello.district);
  const std::uint32_t agent = inst ? inst->NewAgent() : 0;
  if (!agent) {
    Log("%s: mission %u has no room", link->Name(), s->hello.mission);
    link->Close("no room on the map");
    return;
  }
  s->inst = inst;
  s->agent = agent;
  s->items.Start(agent, s->profession, m_startGold, &s->look, m_demoItems);
  // The preference blob the character left last time; one the store holds
  // beyond the row's bound (an edited file) is not sent.
  if (m_db->CharacterPrefs(s->hello.characterId, &s->prefs) &&
      s->prefs.size() > CHARMSG_PREFS_BYTES) {
    Log("%s: the stored preferences of the character are %zu bytes; not sent", link->Name(),
        s->prefs.size());
    s->prefs.clear();
  }
  m_nextPlayer = m_nextPlayer >= AGENT_MAX ? 1 : m_nextPlayer + 1;
  if (m_nextPlayer == SRV_COMPANION_PLAYER)  // the companion's own
    m_nextPlayer = SRV_COMPANION_PLAYER + 1;
  s->player = m_nextPlayer;
  const SrvScene& scene = *inst->scene;
  s->x = scene.spawn.x;
  s->y = scene.spawn.y;
  const float radians = scene.spawnFacing * 3.14159265f / 180.0f;
  s->fx = std::cos(radians);
  s->fy = std::sin(radians);
  s->reportAt = s->energyAt = inst->Now();
  std::uint32_t count = 0;
  const std::uint32_t* skills = ConstSkillGetByProfession(s->profession, &count);
  for (std::uint32_t key = 0; key < CHARMSG_SKILLBAR_KEYS && key < count; ++key) {
    s->owned[key] = skills[key];
    if (!s->barLoaded)
      s->bar[key] = skills[key];
  }
  SrvGameAgent a;
  a.id = agent;
  a.kind = SrvGameAgent::PLAYER;
  a.session = s->serial;
  a.fx = s->fx;
  a.fy = s->fy;
  a.health = a.healthMax = PLAYER_HEALTH;
  a.classId = PLAYER_CLASS + s->player;
  a.player = s->player;
  a.allegiance = ALLEGIANCE_ALLY;
  a.primary = s->profession;
  a.appearance = s->appearance;
  a.team = TEAM_PLAYERS;
  inst->agents[agent] = a;
  inst->players.push_back(s);
  // A pet beside the player, when the scene gives players one.
  if (scene.petName) {
    SrvGameAgent pet;
    pet.id = inst->NewAgent();
    if (pet.id) {
      pet.kind = SrvGameAgent::PET;
      pet.session = s->serial;
      pet.master = agent;
      pet.x = s->x + 60.0f;
      pet.y = s->y;
      pet.fx = s->fx;
      pet.fy = s->fy;
      pet.health = pet.healthMax = PET_HEALTH;
      pet.classId = PET_CLASS;
      pet.allegiance = ALLEGIANCE_ALLY;
      pet.team = TEAM_PLAYERS;
      inst->agents[pet.id] = pet;
      s->pet = pet.id;
    }
  }
  MissionMsgMapEnter enter{};
  enter.id = MISSIONMSG_MAP_ENTER;
  enter.proto = QV_GAME_PROTO;
  enter.mission = s->hello.mission;
  enter.mapKind = inst->mapKind;
  enter.district = inst->district;
  enter.districtLanguage = inst->language;
  enter.player = s->player;
  const std::uint64_t ms = m_clock();
  enter.timeLo = std::uint32_t(ms);
  enter.timeHi = std::uint32_t(ms >> 32);
  Send(s, enter);
  // Connect flag 1: the player arrives into the map's opening cut-scene,
  // whose start takes the loading screen away.
  const std::uint32_t connectFlags =
      inst->scene->cinematicFile && inst->mapKind == MAP_GAME ? 1u : 0u;
  Send(s, MissionMsgMapLoad{MISSIONMSG_MAP_LOAD, {s->x, s->y}, radians, connectFlags, 0});
}

void CSrvGame::Leave(ISrvGameLink* link) {
  auto it = m_sessions.find(link);
  if (it == m_sessions.end())
    return;
  std::unique_ptr<SrvGameSession> s = std::move(it->second);
  m_sessions.erase(it);
  SrvGameInstance* inst = s->inst;
  if (!inst)
    return;
  std::erase(inst->players, s.get());
  if (s->spawned) {
    std::vector<std::uint32_t> kept;
    for (const auto& [hero, agent] : s->heroes)
      kept.push_back(hero);
    inst->KeepPartyHeroes(s->name, std::move(kept));
  }
  inst->social.Leave(s->player);
  inst->battleQueue.erase(s->player);
  inst->partyTravel.erase(s->player);
  inst->redirects.erase(s->player);
  inst->agents.erase(s->agent);
  if (s->pet)
    inst->agents.erase(s->pet);
  for (const auto& [hero, agent] : s->heroes)
    inst->agents.erase(agent);
  if (s->spawned) {
    inst->Broadcast(AgentMsgRemove{AGENT_REMOVE, s->agent});
    if (s->pet)
      inst->Broadcast(AgentMsgRemove{AGENT_REMOVE, s->pet});
    for (const auto& [hero, agent] : s->heroes)
      inst->Broadcast(AgentMsgRemove{AGENT_REMOVE, agent});
    inst->Broadcast(GameMsgWord{CHARMSG_PLAYER_REMOVE, s->player});
  }
  std::erase(inst->cineMembers, s->serial);
  inst->cineSkipped.erase(s->serial);
  CheckSkips(inst);
  DropIfEmpty(inst);
}

std::size_t CSrvGame::DisconnectAll(std::uint32_t reason) {
  std::vector<ISrvGameLink*> links;
  for (const auto& [link, session] : m_sessions)
    if (session->started)  // the others have not finished their key exchange
      links.push_back(link);
  for (ISrvGameLink* link : links) {
    Send(m_sessions.at(link).get(), GameMsgWord{GCGAME_RECV_DISCONNECT, reason});
    Leave(link);
    link->Close("ended by the test control");
  }
  return links.size();
}

void CSrvGame::Tick() {
  // Timers may end sessions but never instances; collect the instances first.
  std::vector<std::uint64_t> keys;
  for (const auto& [key, inst] : m_instances)
    keys.push_back(key);
  for (std::uint64_t key : keys) {
    auto found = m_instances.find(key);
    if (found == m_instances.end())
      continue;
    SrvGameInstance* inst = found->second.get();
    for (std::uint32_t fired = 0; fired < 10000 && !inst->timers.empty(); ++fired) {
      auto first = inst->timers.begin();
      if (first->first > inst->Now())
        break;
      std::function<void()> fire = std::move(first->second);
      inst->timers.erase(first);
      fire();
    }
  }
}

std::uint32_t CSrvGame::WaitMs(std::uint32_t cap) const {
  std::uint64_t wait = cap;
  for (const auto& [mission, inst] : m_instances) {
    if (inst->timers.empty())
      continue;
    const std::uint64_t due = inst->timers.begin()->first;
    const std::uint64_t now = inst->Now();
    wait = std::min(wait, due > now ? due - now : 0);
  }
  return std::uint32_t(wait);
}

// ---- messages ----

namespace {

// The speed bound of reported positions. A report may lie speed x 1.25 x
// (the time since the anchor) + 32 units from the last accepted point; each
// accepted one moves the anchor on by the time its distance takes at that
// pace. So a report the loop reads late leaves the time it did not use to
// the next one (the reports of a steady walk pass however the loop's turns
// fall), many reports close together share one allowance, and the anchor
// never lags the clock by more than SRV_GAME_MOVE_CREDIT_MS: standing still
// saves no more than that much walking.
constexpr float MOVE_PACE = SRV_GAME_SPEED * 1.25f / 1000.0f;  // units a ms
constexpr float MOVE_SLACK = 32.0f;

std::uint64_t MoveAnchor(const SrvGameSession* s, std::uint64_t now) {
  const std::uint64_t oldest = now > SRV_GAME_MOVE_CREDIT_MS ? now - SRV_GAME_MOVE_CREDIT_MS : 0;
  return std::max(s->reportAt, oldest);
}

float MoveReach(const SrvGameSession* s, std::uint64_t now) {
  // The anchor may run ahead of the clock by the slack's time.
  const std::int64_t since = std::int64_t(now - MoveAnchor(s, now));
  return MOVE_PACE * float(since) + MOVE_SLACK;
}

void MoveAccept(SrvGameSession* s, std::uint64_t now, float distance) {
  s->reportAt = MoveAnchor(s, now) + std::uint64_t(distance / MOVE_PACE);
}

// A bad message: logged and ignored.
// The whole bar (68) and then the changed hot keys' state (69): ready or
// the time left, nothing pending.
// The character's attributes, as the sheet or a template left them.
void SendAttributes(SrvGameSession* s) {
  Send(s, AttributesMsg(s));
}

void SendSkillbarChange(SrvGameSession* s, std::initializer_list<std::uint32_t> keys) {
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = s->agent;
  bar.count = CHARMSG_SKILLBAR_KEYS;
  for (std::uint32_t key = 0; key < CHARMSG_SKILLBAR_KEYS; ++key)
    bar.key[key] = {s->bar[key], 0};
  Send(s, bar);
  const std::uint64_t now = s->inst ? s->inst->Now() : 0;
  for (std::uint32_t key : keys) {
    const std::uint64_t until = s->rechargeUntil[key];
    const std::uint32_t left = until > now ? std::uint32_t(std::min<std::uint64_t>(until - now, 0x7FFFFFFE)) : 0;
    Send(s, CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, s->agent, key, left, 0, 0, 0});
  }
}

bool OwnsSkill(const SrvGameSession* s, std::uint32_t skill) {
  return std::find(std::begin(s->owned), std::end(s->owned), skill) != std::end(s->owned) ||
         std::find(s->captured.begin(), s->captured.end(), skill) != s->captured.end();
}

void Ignore(SrvGameSession* s, std::uint32_t id, const char* why) {
  Log("%s: game message %u ignored: %s", s->link->Name(), id, why);
}

bool InRange(SrvGameInstance* inst, SrvGameSession* s, const SrvGameAgent& a) {
  float x, y;
  inst->Position(a, &x, &y);
  return Distance(s->x, s->y, x, y) <= SRV_GAME_RANGE;
}

// The NPC of `role` the character talks to, within reach. Null when there is
// none: the message is then ignored for `why`, or the character told that it
// stands too far.
SrvGameAgent* TalkNpcInRange(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t id,
                             ESrvNpcRole role, const char* why) {
  SrvGameAgent* t = inst->Agent(s->talkAgent);
  if (!t || t->kind != SrvGameAgent::NPC || t->npc->role != role) {
    Ignore(s, id, why);
    return nullptr;
  }
  if (!InRange(inst, s, *t)) {
    SendNotice(s, inst->scene->Notice("range"));
    return nullptr;
  }
  return t;
}

// A use of the skill on the hot key at the target (0: the user): checked,
// then cast, or at once executed.
void UseSkill(SrvGameInstance* inst, SrvGameSession* s, std::uint32_t key, std::uint32_t aim) {
  const SrvScene& scene = *inst->scene;
  const std::uint64_t now = inst->Now();
  const SrvGameAgent* own = inst->Agent(s->agent);
  const ConstSkillData* skill = ConstSkillGetData(s->bar[key]);
  if (s->casting || !own || own->dead)
    return SendNotice(s, scene.Notice("target"));
  if (now < s->rechargeUntil[key])
    return SendNotice(s, scene.Notice("recharge"));
  const std::uint32_t target = aim ? aim : s->agent;
  SrvGameAgent* t = inst->Agent(target);
  // Players, pets and hostiles; not gadgets, the dead, nor the map's
  // peaceful NPCs (the quest giver, the vendor).
  if (!t || t->kind == SrvGameAgent::GADGET || t->dead ||
      (t->kind == SrvGameAgent::NPC && !Hostile(*t)))
    return SendNotice(s, scene.Notice("target"));
  if (!InRange(inst, s, *t))
    return SendNotice(s, scene.Notice("range"));
  Regenerate(s, now);
  const float cost = float(ConstSkillGetEnergy(std::min<std::uint32_t>(skill->energy, 18)));
  if (s->energy < cost)
    return SendNotice(s, scene.Notice("energy"));
  s->energy -= cost;
  s->casting = true;
  s->castKey = key;
  s->castSkill = s->bar[key];
  s->castTarget = target;
  const std::uint64_t castId = ++s->castId;
  const float seconds = Finite(skill->activation) ? std::clamp(skill->activation, 0.0f, 60.0f)
                                                   : 0.0f;
  const std::uint32_t activationMs = std::uint32_t(std::lround(seconds * 1000.0f));
  Send(s, CharMsgSkillActive{CHARMSG_SKILL_ACTIVE, s->agent, key, s->castSkill, 0,
                             activationMs});
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE,
                                    activationMs ? VALUE_CAST : VALUE_INSTANT, s->agent, target,
                                    s->castSkill});
  if (!activationMs)
    return FinishSkill(inst, s);
  const std::uint64_t serial = s->serial;
  inst->At(activationMs, [inst, serial, castId] {
    SrvGameSession* t = inst->BySerial(serial);
    if (t && t->casting && t->castId == castId)
      FinishSkill(inst, t);
  });
  return;
}

// One blow of the character's attack, then the next one's timer; the
// attack ends when its hostile is gone, dead or out of range, or the
// character is dead.
void Swing(SrvGameInstance* inst, SrvGameSession* s) {
  SrvGameAgent* t = inst->Agent(s->attackTarget);
  const SrvGameAgent* own = inst->Agent(s->agent);
  if (!t || t->dead || !own || own->dead || !InRange(inst, s, *t)) {
    s->attackTarget = 0;
    return;
  }
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_ATTACK, s->agent, t->id, 0});
  inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_HIT, t->id, s->agent, 0});
  t->health -= std::min(SRV_GAME_ATTACK_DAMAGE, t->health);
  SendStat(inst, *t);
  if (t->health <= 0) {
    s->attackTarget = 0;
    return Kill(inst, t);
  }
  StrikeBack(inst, *t, s->agent);
  const std::uint64_t serial = s->serial;
  const std::uint64_t round = s->attackRound;
  inst->At(SRV_GAME_ATTACK_MS, [inst, serial, round] {
    SrvGameSession* a = inst->BySerial(serial);
    if (a && a->attackTarget && a->attackRound == round)
      Swing(inst, a);
  });
}

// Hot key state 69 with the pending flag: the time left of its recharge,
// pending while a use waits for the cast before it.
void SendPending(SrvGameSession* s, std::uint32_t key, bool pending, std::uint64_t now) {
  const std::uint64_t until = s->rechargeUntil[key];
  const std::uint32_t left =
      until > now ? std::uint32_t(std::min<std::uint64_t>(until - now, 0x7FFFFFFE)) : 0;
  Send(s, CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, s->agent, key, left, 0, 0, pending ? 1u : 0u});
}

}  // namespace

void CSrvGame::OnMessage(ISrvGameLink* link, const void* data) {
  SrvGameSession* s = Find(link);
  const auto* msg = static_cast<const std::uint8_t*>(data);
  const std::uint32_t id = ByteGet32(msg);
  if (id == GCGAME_SEND_GOODBYE) {
    Leave(link);
    link->Close(nullptr);
    return;
  }
  if (!s)
    return;
  // More than SRV_GAME_FLOOD_MESSAGES within a second closes the connection.
  const std::uint64_t now = m_clock();
  if (now - s->floodStart >= 1000) {
    s->floodStart = now;
    s->floodCount = 0;
  }
  if (++s->floodCount > SRV_GAME_FLOOD_MESSAGES) {
    Log("%s: more than %u game messages in a second", link->Name(), SRV_GAME_FLOOD_MESSAGES);
    Leave(link);
    link->Close("message flood");
    return;
  }
  if (id == GCGAME_SEND_FRAME_PERIOD)
    return;
  if (s->creating)
    HandleCreate(s, id, msg);
  else
    Handle(s, id, msg);
}

void CSrvGame::HandleCreate(SrvGameSession* s, std::uint32_t id, const std::uint8_t* msg) {
  if (id == CHARMSG_SEND_CREATE_PREVIEW) {
    const auto m = GameMsgCopy<CharMsgCreatePreview>(msg);
    if (s->created)
      return Ignore(s, id, "the character is made already");
    if (m.profession < 1 || m.profession > 10 || m.chapter > SRV_CREATE_CHAPTERS)
      return Ignore(s, id, "no such profession or chapter");
    const std::uint32_t own = ConstCharGetProfessionChapter(m.profession);
    if (m.chapter && own && own != m.chapter)
      return Ignore(s, id, "a profession of another chapter");
    s->previewProfession = m.profession;
    s->previewChapter = m.chapter;
    // The preview again: the agent the character client follows, its
    // professions, and the new profession's kit in the dyes asked for.
    Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_PET_VALUE, SRV_GAME_PREVIEW_AGENT});
    Send(s, CharMsgProfessions{CHARMSG_PROFESSIONS, SRV_GAME_PREVIEW_AGENT, m.profession, 0,
                               1u << m.profession});
    s->items.DressPreview(SrvStarterWear(m.chapter, m.profession), s->dyes, ItemSender(s));
    return;
  }
  if (id == ITEMMSG_SEND_EQUIP_COLOR) {
    const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
    if (s->created)
      return Ignore(s, id, "the character is made already");
    if (m.value1 >= SRV_EQUIP_SLOTS || m.value2 >= SRV_ITEM_COLORS)
      return Ignore(s, id, "no such equipment slot or item colour");
    // Kept for the pieces to come; the piece worn there is answered.
    s->dyes[m.value1] = std::uint8_t(m.value2);
    s->items.DyeSlot(m.value1, m.value2, ItemSender(s));
    return;
  }
  if (id != MISSIONMSG_SEND_CREATE_CHARACTER)
    return Ignore(s, id, "not while a character is made");
  const auto m = GameMsgCopy<MissionMsgCreateCharacter>(msg);
  // A name has at most 19 units on the wire.
  char16_t typed[MISSIONMSG_NAME_CHARS] = {};
  for (std::size_t i = 0; i + 1 < MISSIONMSG_NAME_CHARS && m.name[i]; ++i)
    typed[i] = m.name[i];
  const std::u16string name(typed);
  MissionMsgCreateResult r{};
  r.id = MISSIONMSG_CREATE_RESULT;
  Literal(r.name, MISSIONMSG_NAME_CHARS, name);
  auto refuse = [&](std::uint32_t error, const char* why) {
    Log("%s: character creation refused (%u): %s", s->link->Name(), error, why);
    r.error = error;
    Send(s, r);
  };
  if (s->created)
    return refuse(SRV_CREATE_REFUSED, "this creation made its character already");
  const char* why = "";
  if (const std::uint32_t error = CheckNewCharacter(s->hello.gameAccountId, name, &why))
    return refuse(error, why);
  // The profession previewed last (the word's own without a preview), the
  // chapter it was previewed in (0 and the PvP flag for a PvP-only one),
  // and the colours of the pieces it wears.
  const std::uint32_t profession =
      s->previewProfession ? s->previewProfession : AppearanceProfession(m.appearance);
  CharacterSummary look{};
  look.appearance = WithProfession(m.appearance, profession);
  look.chapter = s->previewChapter;
  look.pvp = s->previewProfession && !s->previewChapter ? 1 : 0;
  look.level = 1;
  look.mapId = SRV_CREATE_START_MISSION;
  s->items.Look(&look);
  SrvCharacter ch;
  Draw(ch.id, sizeof(ch.id));
  ch.name = name;
  if (!MissionCliEncodeCharacterSummary(look, &ch.summary) ||
      ch.summary.size() > MISSIONMSG_SUMMARY_MAX || !m_db->AddCharacter(s->hello.gameAccountId, ch))
    return refuse(SRV_CREATE_TRY_AGAIN, "the store did not keep the character");
  s->created = true;
  std::memcpy(r.character, ch.id, sizeof(r.character));
  r.startMission = SRV_CREATE_START_MISSION;
  r.summaryBytes = std::uint32_t(ch.summary.size());
  std::copy(ch.summary.begin(), ch.summary.end(), r.summary);
  Send(s, r);
}

void CSrvGame::Handle(SrvGameSession* s, std::uint32_t id, const std::uint8_t* msg) {
  SrvGameInstance* inst = s->inst;
  if (!inst)
    return;
  const SrvScene& scene = *inst->scene;
  if (id == MISSIONMSG_SEND_MAP_READY) {
    const auto m = GameMsgCopy<MissionMsgMapReady>(msg);
    if (m.proto != QV_GAME_PROTO) {
      Log("%s: game rows of revision %u, ours are %u", s->link->Name(), m.proto, QV_GAME_PROTO);
      Send(s, GameMsgWord{GCGAME_RECV_DISCONNECT, QV_GAME_PROTO_MISMATCH});
      ISrvGameLink* link = s->link;
      Leave(link);
      link->Close("another revision of the game rows");
      return;
    }
    if (m.mission != inst->mission || s->spawned)
      return Ignore(s, id, "not the mission entered, or already on the map");
    Spawn(inst, s);
    return;
  }
  if (!s->spawned)
    return Ignore(s, id, "before the map is ready");
  SrvGameAgent* own = inst->Agent(s->agent);
  const std::uint64_t now = inst->Now();
  switch (id) {
    case AGENT_TRACK: {
      const auto m = GameMsgCopy<AgentMsgTrack>(msg);
      if (m.agent != s->agent)
        return Ignore(s, id, "not the sender's agent");
      if (std::int32_t(m.placeSerial - s->placeSerial) < 0)
        return;  // sent before the client saw the last correction
      if (!Finite(m.point.x) || !Finite(m.point.y) || !Finite(m.facing[0]) ||
          !Finite(m.facing[1]))
        return Ignore(s, id, "not a number");
      const float distance = Distance(s->x, s->y, m.point.x, m.point.y);
      if (!scene.InBounds(m.point.x, m.point.y) || distance > MoveReach(s, now)) {
        ++s->placeSerial;
        Send(s, AgentMsgPlace{AGENT_PLACE, s->agent, {s->x, s->y, 0}, {s->fx, s->fy},
                              s->placeSerial});
        return;
      }
      MoveAccept(s, now, distance);
      s->x = m.point.x;
      s->y = m.point.y;
      const float len = std::hypot(m.facing[0], m.facing[1]);
      if (len > 0.001f) {
        s->fx = own->fx = m.facing[0] / len;
        s->fy = own->fy = m.facing[1] / len;
      }
      if (!m.moving) {
        Log("%s: stands at %.1f, %.1f", s->link->Name(), double(s->x), double(s->y));
        if (m_relayMovement)
          inst->Broadcast(
              AgentMsgPlace{AGENT_PLACE, s->agent, {s->x, s->y, 0}, {s->fx, s->fy}, 0}, s);
      }
      if (scene.hasPortal && !s->travelSent &&
          Distance(s->x, s->y, scene.portal.x, scene.portal.y) <= scene.portalRadius) {
        s->travelSent = true;
        Send(s, MissionMsgTravel{MISSIONMSG_TRAVEL, 1, scene.portalMission, 0xFFFFFFFDu, 0,
                                 0xFFFFFFFFu});
      }
      Explore(inst, s, false);
      if (scene.quest.id && s->questTaken && !s->questDone && scene.GoalMission() == inst->mission &&
          Distance(s->x, s->y, scene.quest.goal.x, scene.quest.goal.y) <= scene.quest.goalRadius)
        CompleteQuest(inst, s);
      return;
    }
    case CHARMSG_SEND_MOVE_TO_POINT: {
      const auto m = GameMsgCopy<CharMsgPointWord>(msg);
      if (!Finite(m.point.x) || !Finite(m.point.y) || !scene.InBounds(m.point.x, m.point.y))
        return Ignore(s, id, "a goal outside the map");
      s->attackTarget = 0;
      if (m_relayMovement)
        inst->Broadcast(AgentMsgMoveTo{AGENT_MOVE_TO, s->agent, {m.point.x, m.point.y, 0},
                                     SRV_GAME_SPEED, std::uint32_t(now)},
                      s);
      return;
    }
    case CHARMSG_SEND_MOVE_DIR: {
      const auto m = GameMsgCopy<CharMsgMoveDir>(msg);
      const float len = std::hypot(m.dir[0], m.dir[1]);
      if (!Finite(m.dir[0]) || !Finite(m.dir[1]) || len < 0.5f || len > 1.5f || m.kind < 1 ||
          m.kind > 8)
        return Ignore(s, id, "not a unit direction");
      s->attackTarget = 0;
      if (m_relayMovement)
        inst->Broadcast(AgentMsgMoveDir{AGENT_MOVE_DIR, s->agent, {m.dir[0] / len, m.dir[1] / len},
                                      SRV_GAME_SPEED, std::uint32_t(now)},
                      s);
      return;
    }
    case CHARMSG_SEND_STOP: {
      const auto m = GameMsgCopy<CharMsgStop>(msg);
      if (!Finite(m.point.x) || !Finite(m.point.y) || !scene.InBounds(m.point.x, m.point.y) ||
          Distance(s->x, s->y, m.point.x, m.point.y) > MoveReach(s, now))
        return Ignore(s, id, "a stop out of reach");
      MoveAccept(s, now, Distance(s->x, s->y, m.point.x, m.point.y));
      s->x = m.point.x;
      s->y = m.point.y;
      Log("%s: stands at %.1f, %.1f", s->link->Name(), double(s->x), double(s->y));
      if (m_relayMovement)
        inst->Broadcast(AgentMsgPlace{AGENT_PLACE, s->agent, {s->x, s->y, 0}, {s->fx, s->fy}, 0},
                        s);
      return;
    }
    case COMMMSG_SEND_CHAT: {
      auto m = GameMsgCopy<CommMsgChat>(msg);
      m.text[COMMMSG_CHAT_CHARS - 1] = 0;
      // A whisper ("name,text) is for the login service, which the client
      // forwards it to when answered; nobody on the map hears it.
      if (m.text[0] == SRV_WHISPER_DESIGNATOR) {
        Send(s, GameMsgWord{COMMMSG_FORWARD, s->chatCount++ % COMMMSG_RING_SLOTS});
        return;
      }
      CharMsgSpeech speech{};
      speech.id = CHARMSG_SPEECH;
      speech.kind = 1;
      speech.agent = s->agent;
      speech.player = s->player;
      Literal(speech.sender, CHARMSG_NAME_CHARS, s->name);
      // A line typed in the chat window starts with its channel's
      // designator and goes on with the player's own words; a coded text
      // (the game's own lines) goes out as it is, on channel 0.
      if (TypedLineChannel(m.text[0], &speech.channel) && m.text[1]) {
        TypedLineText(speech.text, CHARMSG_TEXT_CHARS, m.text + 1);
      } else if (TextValidateCoded(m.text)) {
        std::copy_n(m.text, COMMMSG_CHAT_CHARS, speech.text);
      } else {
        // The client's ring moved on all the same: the next slot stays in step.
        ++s->chatCount;
        return Ignore(s, id, "the chat line is neither typed nor valid coded text");
      }
      // Everyone on the map hears it, the speaker too: the client shows
      // its own lines only when they come back.
      inst->Broadcast(speech, s);
      Send(s, speech);
      Send(s, GameMsgWord{COMMMSG_FORWARD, s->chatCount++ % COMMMSG_RING_SLOTS});
      return;
    }
    case CHARMSG_SEND_SKILLBAR_SET: {
      const auto m = GameMsgCopy<CharMsgSkillbarSet>(msg);
      if (m.agent != s->agent || m.key >= CHARMSG_SKILLBAR_KEYS)
        return Ignore(s, id, "not the sender's agent or no such hot key");
      if (m.skill >= SKILLS || (m.skill && !OwnsSkill(s, m.skill)) || m.copy != 0)
        return Ignore(s, id, "a skill or copy the character does not own");
      if (s->casting)
        return Ignore(s, id, "the bar changes while a skill is cast");
      for (std::uint32_t key = 0; key < CHARMSG_SKILLBAR_KEYS; ++key)
        if (m.skill && key != m.key && s->bar[key] == m.skill)
          return Ignore(s, id, "the skill's one copy is on another hot key");
      s->bar[m.key] = m.skill;
      s->rechargeUntil[m.key] = 0;
      SendSkillbarChange(s, {m.key});
      return;
    }
    case CHARMSG_SEND_SECONDARY_PROF: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (m.value1 != s->agent)
        return Ignore(s, id, "not the sender's agent");
      if (m.value2 >= 32 || m.value2 == s->profession ||
          (m.value2 && !(SRV_GAME_SECONDARY_BITS & (1u << m.value2))))
        return Ignore(s, id, "a secondary profession the character cannot take");
      s->secondary = m.value2;
      // Attributes of the old secondary profession go with it.
      for (auto it = s->attributes.begin(); it != s->attributes.end();) {
        const std::uint32_t owner = ConstAttribGetProfession(it->first);
        it = owner && owner != s->profession && owner != s->secondary ? s->attributes.erase(it)
                                                                      : ++it;
      }
      Send(s, CharMsgProfessions{CHARMSG_PROFESSIONS, s->agent, s->profession, s->secondary,
                                  SRV_GAME_SECONDARY_BITS});
      SendAttributes(s);
      Log("%s: secondary profession %u", s->link->Name(), s->secondary);
      return;
    }
    case CHARMSG_SEND_ATTRIB_SET_ALL: {
      const auto m = GameMsgCopy<CharMsgAttribSetAll>(msg);
      if (m.agent != s->agent || m.count > CHARMSG_ATTRIB_SET_MAX)
        return Ignore(s, id, "not the sender's agent or too many attributes");
      std::map<std::uint32_t, std::uint32_t> attribs;
      for (std::uint32_t i = 0; i < m.count; ++i) {
        const std::uint32_t attribute = m.item[i].attribute, points = m.item[i].value;
        if (attribute >= CHARMSG_ATTRIBUTE_COUNT || points > SRV_GAME_ATTRIBUTE_MAX ||
            attribs.count(attribute))
          return Ignore(s, id, "an attribute past the table, past 12 points or given twice");
        const std::uint32_t owner = ConstAttribGetProfession(attribute);
        if (owner != s->profession && (!s->secondary || owner != s->secondary))
          return Ignore(s, id, "an attribute of neither of the character's professions");
        attribs[attribute] = points;
      }
      s->attributes = attribs;
      SendAttributes(s);
      Log("%s: sets %u attributes", s->link->Name(), m.count);
      return;
    }
    case CHARMSG_SEND_SKILLBAR_LOAD: {
      const auto m = GameMsgCopy<CharMsgSkillbarLoad>(msg);
      if (m.agent != s->agent || m.count > CHARMSG_SKILLBAR_KEYS)
        return Ignore(s, id, "not the sender's agent or more than eight skills");
      if (s->casting)
        return Ignore(s, id, "the bar changes while a skill is cast");
      std::uint32_t bar[CHARMSG_SKILLBAR_KEYS] = {};
      for (std::uint32_t key = 0; key < m.count; ++key) {
        const std::uint32_t skill = m.skill[key];
        if (skill >= SKILLS || (skill && !OwnsSkill(s, skill)))
          return Ignore(s, id, "a skill the character does not own");
        for (std::uint32_t k = 0; k < key; ++k)
          if (skill && bar[k] == skill)
            return Ignore(s, id, "a skill twice on the bar");
        bar[key] = skill;
      }
      std::copy(std::begin(bar), std::end(bar), s->bar);
      std::fill(std::begin(s->rechargeUntil), std::end(s->rechargeUntil), 0);
      s->barLoaded = true;
      SendSkillbarChange(s, {0, 1, 2, 3, 4, 5, 6, 7});
      Log("%s: loads a skill bar", s->link->Name());
      return;
    }
    case CHARMSG_SEND_CAPTURE_SELECT: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (s->captureOffer.empty())
        return Ignore(s, id, "no capture offer is open");
      if (std::find(s->captureOffer.begin(), s->captureOffer.end(), m.value) ==
          s->captureOffer.end())
        return Ignore(s, id, "a skill the offer does not hold");
      s->captureOffer.clear();
      s->captured.push_back(m.value);
      s->placing = m.value;
      SendSkillOwned(s, m.value);
      Send(s, CharMsgSkillOffer{CHARMSG_SKILL_OFFER, CHARMSG_SKILL_OFFER_CLOSED, 0, {}});
      // The captured skill waits for its hot key (58).
      Send(s, CharMsgSkillOffer{CHARMSG_SKILL_OFFER, CHARMSG_SKILL_OFFER_PLACE, 1, {m.value}});
      Log("%s: captures skill %u", s->link->Name(), m.value);
      return;
    }
    case CHARMSG_SEND_CAPTURE_CANCEL:
      if (s->captureOffer.empty())
        return Ignore(s, id, "no capture offer is open");
      s->captureOffer.clear();
      Send(s, CharMsgSkillOffer{CHARMSG_SKILL_OFFER, 0, 0, {}});
      Log("%s: declines the capture", s->link->Name());
      return;
    case CHARMSG_SEND_SKILL_PLACE: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (!s->placing)
        return Ignore(s, id, "no captured skill waits for a hot key");
      if (m.value != 0xFFFFFFFFu && m.value >= CHARMSG_SKILLBAR_KEYS)
        return Ignore(s, id, "no such hot key");
      if (m.value != 0xFFFFFFFFu && s->casting)
        return Ignore(s, id, "the bar changes while a skill is cast");
      const std::uint32_t skill = s->placing;
      s->placing = 0;
      if (m.value == 0xFFFFFFFFu) {
        Log("%s: leaves skill %u off the bar", s->link->Name(), skill);
        return;
      }
      s->bar[m.value] = skill;
      s->rechargeUntil[m.value] = 0;
      SendSkillbarChange(s, {m.value});
      Log("%s: places skill %u on hot key %u", s->link->Name(), skill, m.value);
      return;
    }
    case CHARMSG_SEND_SKILLBAR_SWAP: {
      const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
      if (m.value1 != s->agent || m.value2 >= CHARMSG_SKILLBAR_KEYS ||
          m.value3 >= CHARMSG_SKILLBAR_KEYS)
        return Ignore(s, id, "not the sender's agent or no such hot key");
      if (s->casting)
        return Ignore(s, id, "the bar changes while a skill is cast");
      std::swap(s->bar[m.value2], s->bar[m.value3]);
      std::swap(s->rechargeUntil[m.value2], s->rechargeUntil[m.value3]);
      SendSkillbarChange(s, {m.value2, m.value3});
      return;
    }
    case CHARMSG_SEND_SKILL_USE: {
      const auto m = GameMsgCopy<CharMsgSkillUse>(msg);
      if (m.agent != s->agent || m.hotKey >= CHARMSG_SKILLBAR_KEYS || !s->bar[m.hotKey])
        return Ignore(s, id, "not the sender's agent or no skill on the key");
      if (inst->mapKind != MAP_GAME)
        return SendNotice(s, scene.Notice("map"));
      if (s->casting && !own->dead) {
        if (now < s->rechargeUntil[m.hotKey])
          return SendNotice(s, scene.Notice("recharge"));
        if (s->queued && s->queuedKey != m.hotKey)
          SendPending(s, s->queuedKey, false, now);
        s->queued = true;
        s->queuedKey = m.hotKey;
        s->queuedTarget = m.target;
        return SendPending(s, m.hotKey, true, now);
      }
      return UseSkill(inst, s, m.hotKey, m.target);
    }
    case CHARMSG_SEND_ACT_ATTACK: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const SrvGameAgent* t = inst->Agent(m.value1);
      if (!t)
        return Ignore(s, id, "not an agent of the map");
      if (inst->mapKind != MAP_GAME)
        return SendNotice(s, scene.Notice("map"));
      if (!Hostile(*t) || t->dead || !own || own->dead)
        return SendNotice(s, scene.Notice("target"));
      if (!InRange(inst, s, *t))
        return SendNotice(s, scene.Notice("range"));
      if (s->attackTarget == t->id)
        return;
      s->attackTarget = t->id;
      ++s->attackRound;
      Log("%s: attacks agent %u", s->link->Name(), t->id);
      return Swing(inst, s);
    }
    case CHARMSG_SEND_SKILL_CANCEL: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (m.value1 != s->agent || m.value2 >= CHARMSG_SKILLBAR_KEYS)
        return Ignore(s, id, "not the sender's agent or hot key");
      // The waiting use goes with the cast it waited for, or by its own key.
      if (s->queued && (s->queuedKey == m.value2 || (s->casting && s->castKey == m.value2))) {
        s->queued = false;
        SendPending(s, s->queuedKey, false, now);
      }
      if (!s->casting || s->castKey != m.value2)
        return;
      s->casting = false;
      inst->Broadcast(CharMsgAgentValue{CHARMSG_AGENT_VALUE, VALUE_INTERRUPT, s->agent,
                                        s->castTarget, s->castSkill});
      Send(s, CharMsgSkillActive{CHARMSG_SKILL_ACTIVE, s->agent, HOT_KEY_NONE, 0, 0, 0});
      return;
    }
    case CHARMSG_SEND_TRADE_REQUEST: {
      // A trade with another player of the map, or with the companion.
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      SrvGameAgent* t = inst->Agent(m.value);
      if (!t)
        return Ignore(s, id, "not an agent of the map");
      if (t->id == inst->social.CompanionAgent()) {
        inst->social.OpenTrade(s->player, &s->items, s->link->Name());
        return;
      }
      SrvGameSession* other = t->kind == SrvGameAgent::PLAYER ? inst->BySerial(t->session) : nullptr;
      if (!other || other == s)
        return Ignore(s, id, "not another player");
      inst->social.RequestTrade(s->player, &s->items, other->player, &other->items,
                                s->link->Name());
      return;
    }
    case CHARMSG_SEND_ACT_TALK: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      SrvGameAgent* t = inst->Agent(m.value1);
      if (!t || t->kind != SrvGameAgent::NPC)
        return Ignore(s, id, "not an NPC of the map");
      if (!InRange(inst, s, *t))
        return SendNotice(s, scene.Notice("range"));
      const SrvSceneNpc& npc = *t->npc;
      if (npc.speech) {
        CharMsgSpeech speech{};
        speech.id = CHARMSG_SPEECH;
        speech.kind = 11;
        speech.agent = t->id;
        Coded(speech.text, CHARMSG_TEXT_CHARS, npc.speech);
        Send(s, speech);
      }
      s->talkAgent = t->id;
      if (npc.role == ESrvNpcRole::FEATBOARD) {
        Send(s, GameMsgTwoWords{CHARMSG_FEAT_BOARD, t->id, npc.feat});
        return;
      }
      if (npc.role == ESrvNpcRole::COMPANION) {
        inst->social.OpenTrade(s->player, &s->items, s->link->Name());
        return;
      }
      if (npc.role == ESrvNpcRole::QUEST && scene.quest.id && scene.quest.giver == npc.key &&
          !s->questTaken) {
        // The pieces, then "show" (the client opens its window), then the
        // buttons, which the open window takes: accepting, the guide (a web
        // page first) and declining in the bottom row.
        CharMsgDialog d{};
        d.id = CHARMSG_DIALOG;
        d.agent = t->id;
        for (std::uint32_t text : npc.dialogue) {
          d.op = 0;
          Coded(d.text, CHARMSG_MEDIUM_TEXT_CHARS, text);
          Send(s, d);
        }
        d.op = 2;
        Coded(d.text, CHARMSG_MEDIUM_TEXT_CHARS, 0);
        Send(s, d);
        const SrvSceneQuest& q = scene.quest;
        const std::uint32_t buttons[3][4] = {
            {DIALOG_BUTTON_PLAIN, DIALOG_ACCEPT, q.accept, 0},
            {DIALOG_BUTTON_WEB_PAGE, DIALOG_GUIDE, q.guide, q.guideUrl},
            {DIALOG_BUTTON_BOTTOM_ROW, DIALOG_DECLINE, q.decline, 0}};
        for (const auto& b : buttons) {
          if (!b[2])
            continue;
          d.op = 1;
          d.buttonType = b[0];
          d.value = b[1];
          d.extra = b[3];
          Coded(d.text, CHARMSG_MEDIUM_TEXT_CHARS, b[2]);
          Send(s, d);
        }
      } else if (npc.role == ESrvNpcRole::REGISTRAR) {
        // The guild services the player may use (srvguild.h), each with
        // its price.
        for (std::uint32_t service : inst->social.Guilds().RegistrarServices(s->player)) {
          CharMsgVendorOffer o{};
          o.id = CHARMSG_VENDOR_OFFER;
          o.service = service;
          o.agent = t->id;
          o.price = service == SERVICE_GUILD_REGISTER ? SRV_GUILD_REGISTER_PRICE
                    : service == SERVICE_GUILD_TABARD ? SRV_GUILD_TABARD_PRICE
                                                      : 0;
          o.isNew = service == SERVICE_GUILD_REGISTER || service == SERVICE_GUILD_TABARD ? 1 : 0;
          if (service == SERVICE_GUILD_SERVICES) {
            o.a = inst->social.Guilds().OfferedServices();
            o.b = inst->social.Guilds().OwnedServices(s->player);
          }
          Coded(o.text, CHARMSG_LINE_CHARS, npc.name);
          Send(s, o);
        }
      } else if (npc.role == ESrvNpcRole::FACTION) {
        // The representative's page: the faction it serves.
        CharMsgVendorOffer o{};
        o.id = CHARMSG_VENDOR_OFFER;
        o.service = SERVICE_GUILD_FACTION;
        o.agent = t->id;
        o.isNew = 1;
        o.a = npc.faction;
        Coded(o.text, CHARMSG_LINE_CHARS, npc.name);
        Send(s, o);
      } else if (npc.role == ESrvNpcRole::VENDOR) {
        // The offered items first, so the client knows what it is shown;
        // the merchant's prices are twice their values.
        const bool trader = npc.Offers(SERVICE_TRADE_BUY);
        for (std::uint32_t i = 0; i < npc.stock.size() && i < SRV_SCENE_STOCK; ++i)
          CSrvItems::SendFull(trader ? TraderItem(npc, i) : VendorItem(npc, i), ITEMMSG_FULL,
                              ItemSender(s));
        for (std::uint32_t i = 0; i < CraftCount(npc); ++i)
          CSrvItems::SendFull(SrvCraftItem(CraftId(npc, i), npc.crafts[i].name, npc.crafts[i].formula),
                              ITEMMSG_FULL, ItemSender(s));
        for (std::uint32_t i = 0; i < RewardCount(npc); ++i)
          CSrvItems::SendFull(RewardItem(npc, i), ITEMMSG_FULL, ItemSender(s));
        if (npc.trophy && npc.Offers(SERVICE_COLLECT))
          CSrvItems::SendFull(TrophyItem(npc), ITEMMSG_FULL, ItemSender(s));
        for (std::uint32_t i = 0; i < UnlockCount(npc); ++i)
          CSrvItems::SendFull(UnlockItem(npc, i), ITEMMSG_FULL, ItemSender(s));
        s->quoteService = 0;
        const float multiplier = 1.0f;
        bool first = true;
        for (std::uint32_t service : npc.services) {
          CharMsgVendorOffer o{};
          o.id = CHARMSG_VENDOR_OFFER;
          o.service = service;
          o.agent = t->id;
          o.isNew = first ? 1 : 0;
          first = false;
          Coded(o.text, CHARMSG_LINE_CHARS, npc.name);
          if (service == SERVICE_BUY) {
            std::memcpy(&o.a, &multiplier, 4);
            for (std::uint32_t i = 0; i < npc.stock.size() && o.count < CHARMSG_VENDOR_WORDS; ++i)
              o.word[o.count++] = SRV_VENDOR_ITEM_FIRST + i;
          } else if (service == SERVICE_TRADE_BUY || service == SERVICE_TRADE_SELL) {
            o.a = npc.traderKind;
            o.b = npc.traderBundle;
          } else if (service == SERVICE_CUSTOMIZE) {
            o.price = npc.customizePrice;
          } else if (service == SERVICE_COLLECT) {
            for (std::uint32_t i = 0; i < RewardCount(npc) && o.count < CHARMSG_VENDOR_WORDS; ++i)
              o.word[o.count++] = RewardId(npc, i);
            o.a = npc.trophy ? TrophyId(npc) : 0;
            Coded(o.text, CHARMSG_LINE_CHARS, npc.words);
          } else if (service == SERVICE_CRAFT) {
            for (std::uint32_t i = 0; i < CraftCount(npc) && o.count < CHARMSG_VENDOR_WORDS; ++i)
              o.word[o.count++] = CraftId(npc, i);
          } else if (service == SERVICE_TRAINER) {
            // The skills the character lacks are offered.
            for (std::uint32_t i = 0; i < npc.skills.size() && o.count < CHARMSG_VENDOR_WORDS; ++i)
              o.word[o.count++] =
                  npc.skills[i] | (OwnsSkill(s, npc.skills[i]) ? 0 : TRAINER_OFFER_FLAG);
          }
          Send(s, o);
        }
        // An unlock vendor's lists follow its offers: its heroes, the
        // upgrades of the first item type and the skills of the player's
        // profession, as the pages first show them.
        if (npc.Offers(SERVICE_UNLOCK_HERO))
          SendHeroList(s, npc);
        if (npc.Offers(SERVICE_UNLOCK_ITEM))
          SendItemList(s, npc, 0);
        if (npc.Offers(SERVICE_UNLOCK_SKILL))
          SendSkillList(s, s->profession);
        // The trader's stock comes as its price list.
        if (trader) {
          CharMsgVendorStock r{};
          r.id = CHARMSG_VENDOR_STOCK;
          r.service = SERVICE_TRADE_BUY;
          for (std::uint32_t i = 0; i < npc.stock.size() && r.count < CHARMSG_VENDOR_WORDS; ++i) {
            std::uint32_t p = 0;
            TraderBuyPrice(npc, SRV_VENDOR_ITEM_FIRST + i, &p);
            r.item[r.count++] = {SRV_VENDOR_ITEM_FIRST + i, p};
          }
          Send(s, r);
        }
      }
      return;
    }
    case CHARMSG_SEND_QUEST_ABANDON: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      SrvQuestLog& log = inst->Quests(s->name);
      if (!log.Find(m.value))
        return Ignore(s, id, "a quest the character does not hold");
      std::erase_if(log.held, [&](const SrvHeldQuest& h) { return h.quest.id == m.value; });
      if (log.active == m.value)
        log.active = 0;
      if (scene.quest.id == m.value)
        s->questTaken = false;
      Send(s, GameMsgWord{CHARMSG_QUEST_REMOVE, m.value});
      return;
    }
    case CHARMSG_SEND_QUEST_DESC_REQ: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      const SrvHeldQuest* h = inst->Quests(s->name).Find(m.value);
      if (!h)
        return Ignore(s, id, "a quest the character does not hold");
      SendQuestDescription(s, *h);
      return;
    }
    case CHARMSG_SEND_QUEST_CLEAR_ACTIVE:
      inst->Quests(s->name).active = 0;
      Send(s, GameMsgWord{CHARMSG_QUEST_ACTIVE, 0xFFFFFFFFu});
      return;
    case CHARMSG_SEND_QUEST_SET_ACTIVE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      SrvQuestLog& log = inst->Quests(s->name);
      if (!log.Find(m.value1))
        return Ignore(s, id, "a quest the character does not hold");
      log.active = m.value1;
      Send(s, GameMsgWord{CHARMSG_QUEST_ACTIVE, m.value1});
      return;
    }
    case CHARMSG_SEND_DIALOG_SELECT: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      SrvGameAgent* t = inst->Agent(s->talkAgent);
      if (t && t->kind == SrvGameAgent::NPC && t->npc->role == ESrvNpcRole::VENDOR) {
        if (m.value >> 24 == DIALOG_LIST_ITEMS && t->npc->Offers(SERVICE_UNLOCK_ITEM))
          return SendItemList(s, *t->npc, m.value & 0xFFFFFF);
        if (m.value >> 24 == DIALOG_LIST_SKILLS && t->npc->Offers(SERVICE_UNLOCK_SKILL)) {
          // A skill in the low half asks for its unlock; none, for the
          // list of the profession in bits 16 to 23.
          const std::uint32_t skill = m.value & 0xFFFF;
          if (!skill)
            return SendSkillList(s, (m.value >> 16) & 0xFF);
          if (!InRange(inst, s, *t))
            return SendNotice(s, scene.Notice("range"));
          Send(s,
               GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_UNLOCK_SKILL, UnlockSkill(s, skill)});
          return;
        }
        if (m.value >> 24 == DIALOG_UNLOCK_HERO && t->npc->Offers(SERVICE_UNLOCK_HERO)) {
          if (!InRange(inst, s, *t))
            return SendNotice(s, scene.Notice("range"));
          const std::uint32_t reason = UnlockHero(s, *t->npc, m.value & 0xFFFFFF);
          Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_UNLOCK_HERO, reason});
          return;
        }
        if (m.value >> 24 != DIALOG_LEARN_SKILL || !t->npc->Offers(SERVICE_TRAINER))
          return Ignore(s, id, "no such request of this vendor");
        if (!InRange(inst, s, *t))
          return SendNotice(s, scene.Notice("range"));
        const std::uint32_t reason = LearnSkill(s, *t->npc, m.value & 0xFFFFFF);
        if (reason)
          Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_TRAINER, reason});
        return;
      }
      const SrvSceneQuest& q = scene.quest;
      if (!t || t->kind != SrvGameAgent::NPC || !q.id || t->npc->key != q.giver)
        return Ignore(s, id, "no dialogue is open");
      s->talkAgent = 0;
      if (m.value != DIALOG_ACCEPT || s->questTaken)
        return;
      s->questTaken = true;
      SrvQuestLog& log = inst->Quests(s->name);
      log.held.push_back(SrvHeldQuest{q, inst->mission, scene.GoalMission()});
      log.active = q.id;
      SendQuest(s, log.held.back());
      Send(s, GameMsgWord{CHARMSG_QUEST_ACTIVE, q.id});
      // A goal on this map gets a marker there; one on another map of the
      // world is shown through the quest's marker mission.
      if (scene.GoalMission() == inst->mission) {
        CharMsgMarker marker{};
        marker.id = CHARMSG_MARKER;
        marker.op = 1;
        marker.marker = QUEST_MARKER;
        marker.pos[0] = q.goal.x;
        marker.pos[1] = q.goal.y;
        Coded(marker.tooltip, CHARMSG_LINE_CHARS, q.objective);
        Send(s, marker);
      }
      CharMsgQuestObjective o{};
      o.id = CHARMSG_QUEST_OBJECTIVE;
      o.entry = 0;
      o.flags = 0;  // main, open
      Coded(o.name, CHARMSG_MEDIUM_TEXT_CHARS, q.objective);
      Send(s, o);
      return;
    }
    case CHARMSG_SEND_DISPLAY_NAME: {
      // The account's display name: one of its characters' names, at a
      // vendor that offers it.
      const auto m = GameMsgCopy<CharMsgDisplayName>(msg);
      SrvGameAgent* t = inst->Agent(s->talkAgent);
      if (!t || t->kind != SrvGameAgent::NPC || t->npc->role != ESrvNpcRole::VENDOR ||
          !t->npc->Offers(SERVICE_DISPLAY_NAME))
        return Ignore(s, id, "no vendor offers the display name");
      std::u16string name;
      for (std::size_t i = 0; i < CHARMSG_NAME_CHARS && m.name[i]; ++i)
        name.push_back(m.name[i]);
      bool known = false;
      for (const SrvCharacter& ch : m_db->Characters(s->hello.gameAccountId))
        known = known || ch.name == name;
      if (!known) {
        Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_DISPLAY_NAME, SRV_VENDOR_UNKNOWN_ITEM});
        return;
      }
      CharMsgAccountHead head{};
      head.id = CHARMSG_ACCOUNT_HEAD;
      std::copy(name.begin(), name.end(), head.name);
      Send(s, head);
      Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_DISPLAY_NAME, 0});
      Log("%s: the account shows the name of a character of its own", s->link->Name());
      return;
    }
    case CHARMSG_SEND_QUOTE_CANCEL: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (m.value == s->quoteService)
        s->quoteService = 0;
      return;
    }
    case CHARMSG_SEND_GUILD_BUY: {
      // A guild service for its price, bought by the guild's leader.
      SrvGameAgent* t =
          TalkNpcInRange(inst, s, id, ESrvNpcRole::REGISTRAR, "no registrar's offer is open");
      if (!t)
        return;
      const auto m = GameMsgCopy<CharMsgGuildBuy>(msg);
      CSrvGuilds& guilds = inst->social.Guilds();
      std::uint32_t reason = guilds.CheckService(s->player, m.service);
      std::uint32_t price = 0;
      if (!reason)
        ConstGuildGetService(m.service, &price, nullptr);
      if (!reason && m.gold != price)
        reason = SRV_VENDOR_PRICE;
      if (!reason && !s->items.Spend(price, ItemSender(s)))
        reason = SRV_VENDOR_NO_GOLD;
      if (!reason)
        guilds.BuyService(s->player, m.service);
      else
        Log("%s: guild service purchase %u refused with %u", s->link->Name(), m.service, reason);
      Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_GUILD_SERVICES, reason});
      return;
    }
    case CHARMSG_SEND_GUILD_FACTION: {
      // 5000 of the player's points of the representative's faction given
      // to the guild that stands with it.
      SrvGameAgent* t = TalkNpcInRange(inst, s, id, ESrvNpcRole::FACTION,
                                       "no faction representative's offer is open");
      if (!t)
        return;
      const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
      const std::uint32_t faction = t->npc->faction;
      CSrvGuilds& guilds = inst->social.Guilds();
      std::uint32_t reason = SRV_VENDOR_DONE;
      if (m.value1 != 0 || m.value2 != faction) {
        Log("%s: faction adjustment refused: faction %u (word %u) at a representative of %u",
            s->link->Name(), m.value2, m.value1, faction);
        reason = SRV_VENDOR_FACTION;
      } else {
        reason = guilds.CheckFaction(s->player, faction, m.value3, s->factionPoints[faction],
                                     s->link->Name());
      }
      if (!reason) {
        s->factionPoints[faction] -= m.value3;
        Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_FACTION_POINTS[faction],
                                s->factionPoints[faction]});
        guilds.AdjustFaction(s->player, m.value3);
      }
      Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, SERVICE_GUILD_FACTION, reason});
      return;
    }
    case CHARMSG_SEND_GUILD_REGISTER:
    case CHARMSG_SEND_GUILD_TABARD: {
      // The registrar founds a guild or dresses it, for its price in gold.
      SrvGameAgent* t =
          TalkNpcInRange(inst, s, id, ESrvNpcRole::REGISTRAR, "no registrar's offer is open");
      if (!t)
        return;
      CSrvGuilds& guilds = inst->social.Guilds();
      const bool found = id == CHARMSG_SEND_GUILD_REGISTER;
      const std::uint32_t service = found ? SERVICE_GUILD_REGISTER : SERVICE_GUILD_TABARD;
      const auto reg = GameMsgCopy<CharMsgGuildRegister>(msg);
      const auto tabard = GameMsgCopy<CharMsgGuildTabard>(msg);
      const std::uint32_t price = found ? SRV_GUILD_REGISTER_PRICE : SRV_GUILD_TABARD_PRICE;
      std::uint32_t reason =
          found ? guilds.CheckRegister(s->player, reg.name, CHARMSG_GUILD_NAME_CHARS, reg.tag,
                                       CHARMSG_GUILD_TAG_CHARS, s->link->Name())
                : guilds.CheckTabard(s->player);
      if (!reason && (found ? reg.price : tabard.price) != price)
        reason = SRV_VENDOR_PRICE;
      if (!reason && !s->items.Spend(price, ItemSender(s)))
        reason = SRV_VENDOR_NO_GOLD;
      if (!reason) {
        if (found) {
          // The guild stands with the faction its founder holds more of.
          const std::uint32_t* p = s->factionPoints;
          const std::uint32_t side = p[0] > p[1] ? 0 : p[1] > p[0] ? 1 : SRV_GUILD_FACTION_NONE;
          guilds.Register(s->player, reg.name, CHARMSG_GUILD_NAME_CHARS, reg.tag,
                          CHARMSG_GUILD_TAG_CHARS, side);
        }
        else
          guilds.SetTabard(s->player, tabard.tabard);
      } else {
        Log("%s: guild service %u refused with %u", s->link->Name(), service, reason);
      }
      Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, service, reason});
      return;
    }
    case CHARMSG_SEND_QUOTE:
    case CHARMSG_SEND_TRANSACT: {
      SrvGameAgent* t =
          TalkNpcInRange(inst, s, id, ESrvNpcRole::VENDOR, "no vendor's offer is open");
      if (!t)
        return;
      const SrvSceneNpc& npc = *t->npc;
      const std::vector<SrvSceneStock>& stock = npc.stock;
      // The unit price of an offered item, by its id.
      auto price = [&npc, &stock](std::uint32_t item, std::uint32_t* out) {
        if (item < SRV_VENDOR_ITEM_FIRST || item - SRV_VENDOR_ITEM_FIRST >= stock.size())
          return false;
        *out = 2 * VendorItem(npc, item - SRV_VENDOR_ITEM_FIRST).value;
        return true;
      };
      if (id == CHARMSG_SEND_QUOTE) {
        const auto m = GameMsgCopy<CharMsgQuote>(msg);
        if (!npc.Offers(m.service))
          return Ignore(s, id, "a service the NPC does not offer");
        if (m.service == SERVICE_TRADE_BUY || m.service == SERVICE_TRADE_SELL)
          return TraderQuote(s, npc, m);
        if (m.service != SERVICE_BUY && m.service != SERVICE_SELL)
          return Ignore(s, id, "no quotes for that service");
        CharMsgVendorStock r{};
        r.id = CHARMSG_VENDOR_STOCK;
        r.service = m.service;
        r.quote = m.priceList ? 0 : 1;
        if (m.priceList) {
          for (std::uint32_t i = 0; i < stock.size() && r.count < CHARMSG_VENDOR_WORDS; ++i) {
            std::uint32_t p = 0;
            price(SRV_VENDOR_ITEM_FIRST + i, &p);
            r.item[r.count++] = {SRV_VENDOR_ITEM_FIRST + i, p};
          }
        } else {
          const std::uint32_t n = std::min<std::uint32_t>(m.receiveCount, CHARMSG_ITEM_LIST);
          for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t p = 0;
            if (!price(m.receive[i], &p))
              return Ignore(s, id, "an item the vendor does not sell");
            r.item[r.count++] = {m.receive[i], p};
          }
        }
        Send(s, r);
        return;
      }
      const auto m = GameMsgCopy<CharMsgTransact>(msg);
      if (!npc.Offers(m.service))
        return Ignore(s, id, "a service the NPC does not offer");
      std::uint32_t reason = 0;
      if (m.service == SERVICE_BUY)
        reason = VendorBuy(s, npc, m);
      else if (m.service == SERVICE_SELL)
        reason = VendorSell(s, m);
      else if (m.service == SERVICE_TRADE_BUY)
        reason = TraderBuy(s, npc, m);
      else if (m.service == SERVICE_TRADE_SELL)
        reason = TraderSell(s, npc, m);
      else if (m.service == SERVICE_CRAFT)
        reason = Craft(s, npc, m);
      else if (m.service == SERVICE_COLLECT)
        reason = Collect(s, npc, m);
      else if (m.service == SERVICE_CUSTOMIZE)
        reason = Customize(s, npc, m);
      else if (m.service == SERVICE_UNLOCK_ITEM)
        reason = UnlockUpgrade(s, npc, m);
      else
        return Ignore(s, id, "no transactions for that service");
      Send(s, GameMsgTwoWords{CHARMSG_VENDOR_RESULT, m.service, reason});
      return;
    }
    case CHARMSG_SEND_ACT_GADGET:
    case CHARMSG_SEND_ACT_INTERACT: {
      const std::uint32_t target = ByteGet32(msg + 4);
      SrvGameAgent* t = inst->Agent(target);
      if (!t || t->kind != SrvGameAgent::GADGET)
        return Ignore(s, id, "not a gadget of the map");
      if (!InRange(inst, s, *t))
        return SendNotice(s, scene.Notice("range"));
      const SrvSceneGadget& g = *t->gadget;
      if (g.kind == ESrvGadgetKind::CHEST) {
        if (!DropFromChest(inst, t))
          Log("%s: chest %u: no agent id left for its drop", s->link->Name(), t->id);
        t->open = true;
        inst->Broadcast(GadgetMsgState{GADGETMSG_STATE, t->id, GADGET_OPEN});
        s->gadgetAgent = t->id;
        GadgetMsgDialog d{};
        d.id = GADGETMSG_DIALOG;
        d.agent = t->id;
        // The text, "show", then the button the open window takes.
        d.op = 0;
        Coded(d.text, GADGETMSG_DIALOG_CHARS, g.text);
        Send(s, d);
        d.op = 2;
        Coded(d.text, GADGETMSG_DIALOG_CHARS, 0);
        Send(s, d);
        d.op = 1;
        d.type = DIALOG_BUTTON_PLAIN;
        d.value = 1;
        Coded(d.text, GADGETMSG_DIALOG_CHARS, g.button);
        Send(s, d);
      } else {
        t->open = !t->open;
        inst->Broadcast(GadgetMsgState{GADGETMSG_STATE, t->id, t->open ? GADGET_OPEN : 0u});
        inst->Broadcast(
            GadgetMsgPropPathing{GADGETMSG_PROP_PATHING, g.prop, g.layer, t->open ? 1u : 0u});
        inst->Broadcast(GadgetMsgPropAnim{GADGETMSG_PROP_ANIM, g.prop,
                                          t->open ? PROP_ANIM_OPEN : PROP_ANIM_CLOSE});
      }
      return;
    }
    case CHARMSG_SEND_SELECT: {
      // The target the player's client shows and its secondary: logged,
      // answered with nothing (no rule of the service reads it).
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      auto onMap = [&](std::uint32_t agent) {
        return !agent || inst->Agent(agent) || inst->worldItems.count(agent);
      };
      if (!onMap(m.value1) || !onMap(m.value2))
        return Ignore(s, id, "a target that is not on the map");
      Log("%s: targets agent %u (secondary %u)", s->link->Name(), m.value1, m.value2);
      return;
    }
    case CHARMSG_SEND_VOTE: {
      // A report about another player of the map by name: logged with the
      // reported player's number, answered with nothing.
      const auto m = GameMsgCopy<CharMsgVote>(msg);
      if (m.reason >= VOTE_REASONS)
        return Ignore(s, id, "a vote's reason out of range");
      const std::u16string name(m.name, std::find(m.name, m.name + CHARMSG_NAME_CHARS, u'\0'));
      if (name.empty() || name.size() >= CHARMSG_NAME_CHARS)
        return Ignore(s, id, "a vote without a whole name");
      const auto found = std::find_if(inst->players.begin(), inst->players.end(), [&](const SrvGameSession* p) {
        return SameName(p->name, name);
      });
      if (found != inst->players.end()) {
        if (*found == s)
          return Ignore(s, id, "a vote about oneself");
        Log("%s: reports player %u for reason %u", s->link->Name(), (*found)->player, m.reason);
        return;
      }
      // The map's companion plays as a player too.
      for (const SrvSceneNpc& n : scene.npcs)
        if (n.role == ESrvNpcRole::COMPANION &&
            SameName(std::u16string(n.player.begin(), n.player.end()), name)) {
          Log("%s: reports the companion for reason %u", s->link->Name(), m.reason);
          return;
        }
      return Ignore(s, id, "a vote about nobody on the map");
    }
    case CHARMSG_SEND_HAIRSTYLE: {
      // The stylist's new look: stored with the character and shown to
      // everyone on the map.
      const std::uint32_t word = GameMsgCopy<GameMsgWord>(msg).value;
      if (const char* why = SrvGameCheckRestyle(s->appearance, word))
        return Ignore(s, id, why);
      s->appearance = word;
      s->look.appearance = word;
      std::vector<std::uint8_t> summary;
      if (!MissionCliEncodeCharacterSummary(s->look, &summary) ||
          !m_db->SetCharacterSummary(s->hello.gameAccountId, s->hello.characterId, summary))
        Log("%s: the character's new look was not stored", s->link->Name());
      if (SrvGameAgent* a = inst->Agent(s->agent)) {
        a->appearance = word;
        for (SrvGameSession* p : inst->players)
          Send(p, CharacterMsg(*a));
      }
      Log("%s: restyled to 0x%08x", s->link->Name(), word);
      return;
    }
    case CHARMSG_SEND_ATTRIB_STEP: {
      // One level up or down; a refusal sends the levels as they are, so
      // the client drops the change it made at once.
      const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
      auto it = s->attributes.find(m.value2);
      if (m.value1 != s->agent || it == s->attributes.end() || m.value3 > 1)
        return Ignore(s, id, "not an attribute of the sender's character");
      const CharMsgAttributes now = AttributesMsg(s);
      const char* why = nullptr;
      if (m.value3) {
        const ConstMissionData* record = ConstMissionGetData(inst->mission);
        if (it->second >= SRV_GAME_ATTRIBUTE_MAX)
          why = "already at the highest level";
        else if (now.avail < it->second + 1)
          why = "too few points";
        else if (inst->mapKind == MAP_GAME && record && (record->flags & SRV_GAME_NO_RAISE_FLAG))
          why = "the map forbids raising";
        else
          ++it->second;
      } else if (it->second == 0) {
        why = "already at level 0";
      } else if (inst->mapKind == MAP_GAME) {
        why = "lowered only in an outpost";
      } else {
        --it->second;
      }
      if (why)
        Log("%s: attribute %u not changed: %s", s->link->Name(), m.value2, why);
      Send(s, AttributesMsg(s));
      return;
    }
    case MISSIONMSG_SEND_FEATS_REQ: {
      // The ranked results of a feat (1..12) in a category (0..2): five
      // entries; the first three have details, whose players' names follow
      // one row each (eight for the winners).
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (m.value1 < 1 || m.value1 >= SRV_GAME_FEATS || m.value2 > 2)
        return Ignore(s, id, "no such feat list");
      MissionMsgFeatList list{};
      list.id = MISSIONMSG_FEAT_LIST;
      list.feat = m.value1;
      list.category = m.value2;
      for (std::uint32_t rank = 0; rank < SRV_GAME_FEAT_ENTRIES; ++rank) {
        MissionMsgFeat& e = list.item[list.count++];
        e.detail = rank < 3 ? 1 : 0;
        e.rank = rank;
        e.score = (SRV_GAME_FEAT_ENTRIES - rank) * 1000 + m.value2 * 100 + m.value1;
        Coded(e.name, MISSIONMSG_TEAM_NAME_CHARS, SHEET_FEAT_TEAMS[rank]);
      }
      Send(s, list);
      for (std::uint32_t rank = 0; rank < 3; ++rank) {
        MissionMsgFeatNames names{};
        names.id = MISSIONMSG_FEAT_NAMES;
        names.feat = m.value1;
        names.category = m.value2;
        names.index = rank;
        const std::uint32_t count = rank == 0 ? MISSIONMSG_FEAT_NAMES_MAX : 3 - rank + 1;
        for (std::uint32_t i = 0; i < count; ++i)
          Literal(names.name[names.count++], MISSIONMSG_NAME_CHARS,
                  std::u16string(SHEET_FEAT_PLAYERS[(rank * 3 + i) % 8]));
        Send(s, names);
      }
      return;
    }
    case MISSIONMSG_SEND_TOURNAMENT_REQ: {
      // A viewable round of a demo tournament: its parties.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const MissionMsgTournament* t = nullptr;
      for (const MissionMsgTournament& each : SHEET_TOURNAMENTS)
        if (each.tournament == m.value1)
          t = &each;
      if (!t || m.value2 == 0 || m.value2 > t->roundCount)
        return Ignore(s, id, "no such tournament round");
      MissionMsgTournamentRound round{};
      round.id = MISSIONMSG_TOURNAMENT_ROUND;
      round.tournament = t->tournament;
      round.round = m.value2;
      for (const MissionMsgRoundParty& p : SHEET_ROUND)
        round.party[round.count++] = p;
      Send(s, round);
      return;
    }
    case CHARMSG_SEND_TITLE_DISPLAY: {
      // A title the character holds from its lowest displayable tier, or
      // none; everyone on the map sees the tier. A refusal tells the sender
      // the tier it keeps.
      const std::uint32_t title = GameMsgCopy<GameMsgWord>(msg).value;
      const CharMsgTitle* held = nullptr;
      for (const CharMsgTitle& t : SHEET_TITLES)
        if (t.title == title)
          held = &t;
      if (title == 0xFFFFFFFFu) {
        s->titleTier = 0;
      } else if (!held || held->tier < held->lowestTier) {
        Log("%s: title %u not displayed", s->link->Name(), title);
        Send(s, PlayerMsg(s));
        return;
      } else {
        s->titleTier = held->tier;
      }
      for (SrvGameSession* p : inst->players)
        if (p->spawned)
          Send(p, PlayerMsg(s));
      return;
    }
    case CHARMSG_SEND_GADGET_ANSWER: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (!s->gadgetAgent || !inst->Agent(s->gadgetAgent))
        return Ignore(s, id, "no gadget dialogue is open");
      s->gadgetAgent = 0;
      if (m.value == 1)
        SendNotice(s, scene.Notice("opened"));
      return;
    }
    case CHARMSG_SEND_CHAR_PREFS: {
      const auto m = GameMsgCopy<CharMsgPrefs>(msg);
      if (m.bytes > CHARMSG_PREFS_BYTES)
        return Ignore(s, id, "preferences beyond 256 bytes");
      std::vector<std::uint8_t> prefs(m.data, m.data + m.bytes);
      if (!m_db->SetCharacterPrefs(s->hello.characterId, prefs))
        Log("%s: the character's preferences were not stored", s->link->Name());
      else
        s->prefs = std::move(prefs);
      return;
    }
    case CHARMSG_SEND_HERO_ADD:
      return HeroAdd(inst, s, GameMsgCopy<GameMsgWord>(msg).value);
    case CHARMSG_SEND_HERO_KICK:
      return HeroRemove(inst, s, GameMsgCopy<GameMsgWord>(msg).value);
    case CHARMSG_SEND_USE_ITEM:
    case CHARMSG_SEND_USE_ITEM_ON_HERO: {
      // On the character, or on a hero of the sender's party.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const std::uint32_t item = id == CHARMSG_SEND_USE_ITEM ? m.value1 : m.value2;
      if (id == CHARMSG_SEND_USE_ITEM_ON_HERO && !OwnHero(s, m.value1))
        return Ignore(s, id, "not a hero of the sender");
      // A tome is read, not used up: its window opens (339) and the
      // option request (107) teaches the chosen skill.
      if (const SrvItem* tome = s->items.FindTome(item)) {
        if (id != CHARMSG_SEND_USE_ITEM)
          return Ignore(s, id, "a tome is read by the character");
        Send(s, GameMsgThreeWords{ITEMMSG_339, item, tome->tomeProfession,
                                  tome->tomeElite ? 1u : 0u});
        return;
      }
      const char* why = nullptr;
      if (!s->items.Use(item, ItemSender(s), &why))
        return Ignore(s, id, why);
      return;
    }
    case CHARMSG_SEND_VISIBILITY: {
      // {bits, mask}: the masked flags take the bits; the character's
      // value announces the result.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (!m.value2 || (m.value2 & ~VISIBILITY_BITS) || (m.value1 & ~m.value2))
        return Ignore(s, id, "visibility bits outside the mask or the flags");
      s->visibility = (s->visibility & ~m.value2) | m.value1;
      Send(s, GameMsgTwoWords{CHARMSG_CHAR_VALUE, KEY_VISIBILITY, s->visibility});
      return;
    }
    case ITEMMSG_SEND_USE_TOME: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const SrvItem* tome = s->items.FindTome(m.value1);
      if (!tome)
        return Ignore(s, id, "not a tome in the player's bags");
      const ConstSkillData* skill = m.value2 && m.value2 < SKILLS ? ConstSkillGetData(m.value2)
                                                                  : nullptr;
      if (!skill || skill->profession != tome->tomeProfession ||
          ((skill->flags & SKILLFLAG_ELITE) != 0) != tome->tomeElite)
        return Ignore(s, id, "a skill the tome does not teach");
      if (!SrvAccountUnlocksSkill(s->profession, m.value2))
        return Ignore(s, id, "a skill the account has not unlocked");
      if (OwnsSkill(s, m.value2))
        return Ignore(s, id, "a skill the character owns");
      const char* why = nullptr;
      if (!s->items.Use(m.value1, ItemSender(s), &why))
        return Ignore(s, id, why);
      s->captured.push_back(m.value2);
      SendSkillOwned(s, m.value2);
      Log("%s: learns skill %u from a tome", s->link->Name(), m.value2);
      return;
    }
    case CHARMSG_SEND_UNEQUIP: {
      const auto m = GameMsgCopy<CharMsgUnequip>(msg);
      const char* why = nullptr;
      if (!s->items.Unequip(m.slot, m.bag, m.bagSlot, ItemSender(s), &why))
        return Ignore(s, id, why);
      return;
    }
    case CHARMSG_SEND_UNEQUIP_HERO: {
      // A hero's worn piece into the player's bag: it leaves the hero's
      // inventory and enters the player's.
      const auto m = GameMsgCopy<CharMsgUnequipHero>(msg);
      auto hero = s->heroItems.find(OwnHero(s, m.heroAgent));
      if (hero == s->heroItems.end())
        return Ignore(s, id, "not a hero of the sender");
      const char* why = nullptr;
      if (!s->items.CanReceive(m.bag, m.bagSlot, &why))
        return Ignore(s, id, why);
      SrvItem piece;
      if (!hero->second.TakeWorn(m.slot, &piece, ItemSender(s), &why))
        return Ignore(s, id, why);
      s->items.Receive(piece, m.bag, m.bagSlot, ItemSender(s), &why);
      return;
    }
    case CHARMSG_SEND_DROP_ITEM: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (inst->worldItems.size() >= AGENT_MAX / 2)
        return Ignore(s, id, "the map holds too many items");
      const char* why = nullptr;
      SrvItem dropped;
      if (!s->items.TakeForDrop(m.value1, m.value2, &dropped, ItemSender(s), &why))
        return Ignore(s, id, why);
      if (!DropBeside(inst, s, dropped))
        Log("%s: the dropped item found no place on the map", s->link->Name());
      return;
    }
    case CHARMSG_SEND_ACT_ITEM: {
      // An item on the ground picked up: into the first free slot of the
      // basic bags (gold into the purse), gone from the ground for all.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const auto it = inst->worldItems.find(m.value1);
      if (it == inst->worldItems.end())
        return Ignore(s, id, "not an item on the ground");
      const SrvWorldItem w = it->second;
      if (Distance(s->x, s->y, w.x, w.y) > SRV_GAME_RANGE)
        return SendNotice(s, scene.Notice("range"));
      const bool gold = w.item.type == SRV_ITEM_TYPE_GOLD;
      if (gold ? !s->items.Earn(w.item.value, ItemSender(s))
               : !s->items.Take(w.item, w.item.id, ItemSender(s)))
        return Ignore(s, id, gold ? "more gold than the purse holds" : "no room in the bags");
      inst->worldItems.erase(it);
      Log("%s: picks up item agent %u", s->link->Name(), w.agent);
      inst->Broadcast(AgentMsgRemove{AGENT_REMOVE, w.agent});
      return;
    }
    case CHARMSG_SEND_DROP_GOLD: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (inst->worldItems.size() >= AGENT_MAX / 2)
        return Ignore(s, id, "the map holds too many items");
      const char* why = nullptr;
      SrvItem gold;
      if (!s->items.TakeGold(m.value, &gold, ItemSender(s), &why))
        return Ignore(s, id, why);
      if (!DropBeside(inst, s, gold))
        Log("%s: the dropped gold found no place on the map", s->link->Name());
      return;
    }
    case CHARMSG_SEND_COMPASS_DRAW: {
      // A stroke of the sender's compass, relayed to the other players of
      // its party as it came (a stroke's lone first knot shows there as a
      // ping).
      const auto m = GameMsgCopy<CharMsgCompassDraw>(msg);
      if (m.count == 0 || m.count > CHARMSG_COMPASS_KNOTS)
        return Ignore(s, id, "a drawing of no knots or more than 16");
      CharMsgCompass relay{};
      relay.id = CHARMSG_COMPASS;
      relay.kind = 0;
      relay.sender = s->player;
      relay.stroke = m.stroke;
      relay.count = m.count;
      std::copy(m.knot, m.knot + m.count, relay.knot);
      for (std::uint32_t member : inst->social.PartyOf(s->player))
        for (SrvGameSession* p : inst->players)
          if (p != s && p->spawned && p->player == member)
            Send(p, relay);
      return;
    }
    case CHARMSG_SEND_PARTY_FLAG: {
      // The party's flag, on a game map: a point within the map, or both
      // coordinates +infinity to take it away; every player of the party
      // hears where it stands.
      const auto m = GameMsgCopy<CharMsgPointWord>(msg);
      const bool removed = std::isinf(m.point.x) && m.point.x > 0 && std::isinf(m.point.y) &&
                           m.point.y > 0;
      if (inst->mapKind != MAP_GAME)
        return Ignore(s, id, "a flag outside a game map");
      if (!removed && (!Finite(m.point.x) || !Finite(m.point.y) ||
                       !scene.InBounds(m.point.x, m.point.y)))
        return Ignore(s, id, "a flag outside the map");
      if (m.point.plane > 0xFF)
        return Ignore(s, id, "no such path plane");
      const CharMsgPointWord flag{CHARMSG_PARTY_FLAG,
                                  {m.point.x, m.point.y, removed ? 0u : m.point.plane}, 0};
      for (std::uint32_t member : inst->social.PartyOf(s->player))
        for (SrvGameSession* p : inst->players)
          if (p->spawned && p->player == member)
            Send(p, flag);
      return;
    }
    case CHARMSG_SEND_PET_MODE: {
      // The sender's own pet or hero.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (const std::uint32_t hero = OwnHeroNumber(s, m.value1)) {
        if (m.value2 >= BEHAVIOUR_MODES)
          return Ignore(s, id, "no such behaviour mode");
        s->heroOrders[hero].mode = m.value2;
        return SendHeroOrders(s, hero);
      }
      if (!s->pet || m.value1 != s->pet)
        return Ignore(s, id, "not a pet or hero of the sender");
      if (m.value2 >= BEHAVIOUR_MODES)
        return Ignore(s, id, "no such behaviour mode");
      s->petMode = m.value2;
      SendPet(inst, s);
      return;
    }
    case CHARMSG_SEND_HERO_TARGET:
    case CHARMSG_SEND_HERO_TARGET_CLEAR: {
      // One of the sender's heroes locks on an agent of the map (never
      // itself or a gadget), or lets go (target 0, or the clear row).
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const std::uint32_t hero = OwnHeroNumber(s, m.value1);
      if (!hero)
        return Ignore(s, id, "not a hero of the sender");
      const std::uint32_t target = id == CHARMSG_SEND_HERO_TARGET ? m.value2 : 0;
      if (target) {
        const SrvGameAgent* a = inst->Agent(target);
        if (!a || a->kind == SrvGameAgent::GADGET || target == m.value1)
          return Ignore(s, id, "no agent to lock on");
      }
      s->heroOrders[hero].target = target;
      return SendHeroOrders(s, hero);
    }
    case CHARMSG_SEND_HERO_FLAG: {
      // A hero's flag on a game map: a point within the map, or both
      // coordinates +infinity to take it away.
      const auto m = GameMsgCopy<CharMsgHeroFlag>(msg);
      const std::uint32_t hero = OwnHeroNumber(s, m.heroAgent);
      if (!hero)
        return Ignore(s, id, "not a hero of the sender");
      if (inst->mapKind != MAP_GAME)
        return Ignore(s, id, "a flag outside a game map");
      const bool removed = std::isinf(m.point.x) && m.point.x > 0 && std::isinf(m.point.y) &&
                           m.point.y > 0;
      if (!removed && (!Finite(m.point.x) || !Finite(m.point.y) ||
                       !scene.InBounds(m.point.x, m.point.y)))
        return Ignore(s, id, "a flag outside the map");
      if (m.point.plane > 0xFF)
        return Ignore(s, id, "no such path plane");
      SrvGameSession::HeroOrders& orders = s->heroOrders[hero];
      orders.flagX = removed ? INFINITY : m.point.x;
      orders.flagY = removed ? INFINITY : m.point.y;
      orders.plane = removed ? 0 : m.point.plane;
      orders.flagWord = removed ? 0 : m.word;
      return SendHeroOrders(s, hero);
    }
    case CINEMSG_SEND_SKIP: {
      if (!inst->cineRunning ||
          std::find(inst->cineMembers.begin(), inst->cineMembers.end(), s->serial) ==
              inst->cineMembers.end() ||
          !inst->cineSkipped.insert(s->serial).second)
        return;
      for (std::uint64_t serial : inst->cineMembers)
        if (SrvGameSession* p = inst->BySerial(serial))
          Send(p, CineMsgSkips{CINEMSG_SKIPS, std::uint32_t(inst->cineSkipped.size()),
                               std::uint32_t(inst->cineMembers.size())});
      CheckSkips(inst);
      return;
    }
    case PARTYMSG_SEND_TRAVEL:
      return PartyTravel(inst, s);
    case PARTYMSG_SEND_CANCEL_TRAVEL:
      return PartyCancelTravel(inst, s);
    case PARTYMSG_SEND_REDIRECT:
      return PartyRedirect(inst, s);
    case MISSIONMSG_SEND_OBSERVE_LIST_REQ:
      return ObserveList(inst, s);
    case MISSIONMSG_SEND_OBSERVE_REQ:
      return ObserveRequest(inst, s, GameMsgCopy<GameMsgWord>(msg).value);
    case PARTYMSG_SEND_BATTLE_START:
    case PARTYMSG_SEND_BATTLE_STOP:
    case PARTYMSG_SEND_JOIN_BATTLE:
    case PARTYMSG_SEND_FORMATION:
      return PartyBattle(inst, s, id, msg);
    default:
      if (s->items.Handle(id, msg, ItemSender(s), s->link->Name())) {
        // A dyed piece shows its new colour on the character for everyone
        // on the map (a refused dye sends the look unchanged).
        if (id == ITEMMSG_SEND_DYE)
          for (SrvGameSession* p : inst->players)
            if (p->spawned)
              SendEquipment(p, *s, s->agent);
        return;
      }
      if (inst->social.Handle(s->player, id, msg, &s->items, s->link->Name()))
        return;
      // Rows without a purpose here (and the client's own housekeeping)
      // are logged and answered with nothing.
      return Ignore(s, id, "nothing to do");
  }
}

std::uint32_t SrvSkillPrice(std::uint32_t priceStep, std::uint32_t skillPoints) {
  static constexpr std::uint32_t PRICES[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                             300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
  const std::int64_t index = std::int64_t(priceStep) - std::int64_t(skillPoints);
  return index >= 0 && index < std::int64_t(std::size(PRICES)) ? PRICES[index] : 1000;
}
