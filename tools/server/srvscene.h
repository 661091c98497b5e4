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
//   npc <key> <role> <x> <y> [key=value]...  role: quest, vendor, hostile, plain,
//                                            companion (at most one: a server-side
//                                            player, srvsocial.h), featboard (talk
//                                            shows its feat board);
//       name=<text> profession=<1..10> level=<1..20> health=<1..100000>
//       dialogue=<text>,<text>... (at most 8) speech=<text>
//       patrol=<x>:<y>,<x>:<y>... (at most 16; hostile only)
//       stock=<name text>:<price>,... (at most 64; vendor only): items
//       sold at the price, worth half of it when sold back
//       player=<name> (3..19 letters; companion only, and needed)
//       feat=<1..12> (featboard only; default 1)
//   credits <chapter 1..5>                   the chapter's credits roll for a
//                                            player completing the quest
//   gadget <key> <kind> <x> <y> [key=value]...  kind: chest, door;
//       model=<file id> name=<text> text=<text> button=<text>
//       prop=<prop id> layer=<0..15> (door only)
//   quest <id> giver=<npc key> name= location= description= objective=
//       goal=<x>:<y>:<radius> defeat=<npc key> accept=<text> decline=<text>
//       guide=<text>:<web page 1..51> (a button that opens the page first)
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
constexpr std::uint32_t SRV_SCENE_MISSIONS = 877;
constexpr std::uint32_t SRV_SCENE_MARKERS = 32;
constexpr std::uint32_t SRV_SCENE_QUEST_MARKER = 1;  // the quest's marker id
constexpr std::uint32_t SRV_SCENE_MARKER_SHOWN = 0x1;

enum class ESrvNpcRole { QUEST, VENDOR, HOSTILE, PLAIN, COMPANION, FEATBOARD };
enum class ESrvGadgetKind { CHEST, DOOR };

struct SrvScenePoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct SrvSceneStock {
  std::uint32_t item = 0;
  std::uint32_t price = 0;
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
  std::uint32_t feat = 1;  // a feat board's feat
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
