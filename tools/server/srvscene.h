// A mission's scene: what the game service puts on that mission's map. One
// readable text file per mission (content/server/*.scene), built into the
// data archive at SRV_SCENE_BASE_ID + mission as a file of no manifest, so
// the server reads it and clients never fetch it.
//
// A scene is outside data: SrvSceneParse checks every line and every limit
// before anything is kept, and answers "line N: what" for the first fault;
// it never asserts. Texts are string ids of the content's string files
// (the service sends them as coded text).
//
//   scene <mission>                          the first line
//   bounds <x0> <y0> <x1> <y1>               where tracked positions may lie
//   spawn <x> <y> <facing degrees>
//   portal <x> <y> <radius> <mission>        entering the circle travels there
//   cinematic <file id> <duration ms>        played on entry (duration: the
//                                            script's own when the archive has it)
//   clock <ms> <text id>                     countdown after the cut-scene
//   progress <text id>                       the progress entry after it
//   scores <team A text> <team B text> <box title text> <box value text>
//                                            a match of two teams: their team
//                                            rows, a score box with a
//                                            countdown, the summary line and
//                                            a score sample every 2 s
//   npc <key> <role> <x> <y> [key=value]...  role: quest, vendor, hostile, plain,
//                                            companion (at most one: a server-side
//                                            player, srvsocial.h), registrar (the
//                                            guild services, srvguild.h), featboard
//                                            (talk shows its feat board), faction
//                                            (a faction's representative: guild
//                                            members give it points for their
//                                            guild, srvguild.h);
//       name=<text> profession=<1..10> level=<1..20> health=<1..100000>
//       dialogue=<text>,<text>... (at most 8) speech=<text>
//       patrol=<x>:<y>,<x>:<y>... (at most 16; hostile only)
//       stock=<name text>:<price>,... (at most 64; vendor only): items
//       sold at the price, worth half of it when sold back
//       player=<name> (3..19 letters; companion only, and needed)
//       feat=<1..12> (featboard only; default 1)
//       faction=<0..1> (faction only: the faction it serves; default 0)
//   credits <chapter 1..5>                   the chapter's credits roll for a
//                                            player completing the quest
//   gadget <key> <kind> <x> <y> [key=value]...  kind: chest, door;
//       model=<file id> name=<text> text=<text> button=<text>
//       prop=<prop id> layer=<0..15> (door only)
//   quest <id> giver=<npc key> name= location= description= objective=
//       goal=<x>:<y>:<radius> defeat=<npc key> accept=<text> decline=<text>
//       guide=<text>:<web page 1..51> (a button that opens the page first)
//       objectives=<text> (the quest log's lines, "{s}" open, "{sc}" done)
//       goalMission=<mission> (the goal lies on that mission's map, of the
//       same world: the quest's marker points there; default this one)
//   marker <id> <x> <y> image=<file id> [team=<1..255>] [tip=<text>] [shown]
//                                            a map marker sent on entry (ids
//                                            2..255; 1 is the quest's), at
//                                            most 32; shown: also where the
//                                            player has not explored
//   map <x0> <y0> <x1> <y1>                  the map's own rectangle (world
//                                            units): with it the service keeps
//                                            each character's explored blocks
//                                            of the world map and sends them
//   pet <text id>                            every player arrives with a pet of this name
//   notice <reason> <text id>                texts of the service's notices:
//       recharge, energy, range, map, target, opened
//
// Keys are 1..255 and unique per kind; a quest's giver and defeat name NPCs
// of the scene.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr std::uint32_t SRV_SCENE_BASE_ID = 40961;  // + mission
constexpr std::uint32_t SRV_SCENE_NPCS = 64;
constexpr std::uint32_t SRV_SCENE_GADGETS = 64;
constexpr std::uint32_t SRV_SCENE_PATROL = 16;
constexpr std::uint32_t SRV_SCENE_DIALOGUE = 8;
constexpr std::uint32_t SRV_SCENE_STOCK = 64;
constexpr std::uint32_t SRV_SCENE_SERVICES = 16;
constexpr std::uint32_t SRV_SCENE_SKILLS = 32;
constexpr std::uint32_t SRV_SCENE_BUNDLE_MAX = 250;
constexpr std::uint32_t SRV_SCENE_MISSIONS = 877;
constexpr std::uint32_t SRV_SCENE_MARKERS = 32;
constexpr std::uint32_t SRV_SCENE_QUEST_MARKER = 1;  // the quest's marker id
constexpr std::uint32_t SRV_SCENE_MARKER_SHOWN = 0x1;

enum class ESrvNpcRole { QUEST, VENDOR, HOSTILE, PLAIN, COMPANION, REGISTRAR, FEATBOARD, FACTION };
enum class ESrvGadgetKind { CHEST, DOOR };

struct SrvScenePoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct SrvSceneStock {
  std::uint32_t item = 0;
  std::uint32_t price = 0;
  std::uint32_t element = 0xFF;  // a material's crafting element, 0xFF none
};
// An item a crafter makes: its formula and name.
struct SrvSceneCraft {
  std::uint32_t formula = 0;
  std::uint32_t name = 0;
};

struct SrvSceneNpc {
  std::uint32_t key = 0;
  ESrvNpcRole role = ESrvNpcRole::PLAIN;
  SrvScenePoint at;
  std::uint32_t name = 0;
  std::uint32_t profession = 1;
  std::uint32_t level = 1;
  std::uint32_t health = 100;
  std::vector<std::uint32_t> dialogue;
  std::uint32_t speech = 0;
  std::vector<SrvScenePoint> patrol;
  std::vector<SrvSceneStock> stock;
  std::string player;  // a companion's player name
  // A vendor's services (the character client's transaction numbers); a
  // vendor without the option offers buying (1) and selling (11). A trader
  // (12, 13) takes the items of its kind, a bundle at a time.
  std::vector<std::uint32_t> services;
  std::uint32_t traderKind = 0;
  std::uint32_t traderBundle = 1;
  std::vector<std::uint32_t> skills;  // a trainer's (service 10)
  std::vector<SrvSceneCraft> crafts;  // a crafter's (service 3)
  // A collector's (service 2): the trophy (a ware of its stock's kind by
  // its name, 0: none) and how many, its words and the rewards' names.
  std::uint32_t trophy = 0, trophyCount = 0, words = 0;
  std::vector<std::uint32_t> rewards;
  std::uint32_t customizePrice = 0;  // a customizer's (service 4)
  // An unlock vendor's upgrade items (service 15): name, target item type
  // and cost in reward points.
  struct Unlock {
    std::uint32_t name = 0, target = 0, cost = 0;
  };
  std::vector<Unlock> unlocks;
  // A hero vendor's heroes (service 14): numbers of the hero table, whose
  // rows give their prices in reward points.
  std::vector<std::uint32_t> heroes;
  bool Offers(std::uint32_t service) const;
  std::uint32_t feat = 1;  // a feat board's feat
  std::uint32_t faction = 0;  // a faction representative's faction
};

struct SrvSceneGadget {
  std::uint32_t key = 0;
  ESrvGadgetKind kind = ESrvGadgetKind::CHEST;
  SrvScenePoint at;
  std::uint32_t model = 0;
  std::uint32_t name = 0;
  std::uint32_t text = 0;
  std::uint32_t button = 0;
  std::uint32_t prop = 0;
  std::uint32_t layer = 0;
};

struct SrvSceneQuest {
  std::uint32_t id = 0;  // 0: the scene has none
  std::uint32_t giver = 0;
  std::uint32_t name = 0;
  std::uint32_t location = 0;
  std::uint32_t description = 0;
  std::uint32_t objective = 0;
  // The quest log's objective lines, each after "{s}" (open) or "{sc}"
  // (done); 0: the objective alone.
  std::uint32_t objectives = 0;
  SrvScenePoint goal;
  float goalRadius = 0.0f;
  std::uint32_t defeat = 0;
  std::uint32_t accept = 0;
  std::uint32_t decline = 0;
  std::uint32_t guide = 0;     // a button that opens a web page first; 0: none
  std::uint32_t guideUrl = 0;  // the page's number (1..51)
  std::uint32_t goalMission = SRV_SCENE_MISSIONS;  // none given: the scene's own
  // The simple reward its completion names (experience, gold, faction);
  // none while all three are 0.
  std::uint32_t reward[3] = {0, 0, 0};
};

struct SrvSceneMarker {
  std::uint32_t id = 0;
  SrvScenePoint at;
  std::uint32_t image = 0;
  std::uint32_t team = 0;  // 0: none
  std::uint32_t tip = 0;   // 0: no tooltip
  std::uint32_t flags = 0;
};

struct SrvScene {
  std::uint32_t mission = 0;
  float bounds[4] = {};  // x0, y0, x1, y1
  SrvScenePoint spawn;
  float spawnFacing = 0.0f;  // degrees
  bool hasPortal = false;
  SrvScenePoint portal;
  float portalRadius = 0.0f;
  std::uint32_t portalMission = 0;
  std::uint32_t cinematicFile = 0;  // 0: none
  std::uint32_t cinematicMs = 0;
  std::uint32_t clockMs = 0;  // 0: no clock
  std::uint32_t clockText = 0;
  std::uint32_t progressText = 0;
  // A match of two teams (0: none): their names, the score box's title and
  // value texts.
  std::uint32_t scoreTeams[2] = {0, 0};
  std::uint32_t scoreBoxTitle = 0, scoreBoxValue = 0;
  std::uint32_t petName = 0;  // 0: players come without a pet
  std::uint32_t credits = 0;  // the chapter rolled on the quest's completion; 0 none
  std::vector<SrvSceneNpc> npcs;
  std::vector<SrvSceneGadget> gadgets;
  SrvSceneQuest quest;
  std::vector<SrvSceneMarker> markers;
  bool hasMap = false;
  float map[4] = {};  // x0, y0, x1, y1
  std::map<std::string, std::uint32_t> notices;  // reason -> text id

  bool InBounds(float x, float y) const {
    return x >= bounds[0] && x <= bounds[2] && y >= bounds[1] && y <= bounds[3];
  }
  const SrvSceneNpc* FindNpc(std::uint32_t key) const;
  // The mission whose map holds the quest's goal.
  std::uint32_t GoalMission() const {
    return quest.goalMission < SRV_SCENE_MISSIONS ? quest.goalMission : mission;
  }
  // The text of a notice reason, 0 when the scene names none.
  std::uint32_t Notice(const char* reason) const;
};

// Reads a scene; false with "line N: what" in *error at the first fault.
bool SrvSceneParse(const std::string& text, SrvScene* scene, std::string* error);
