// The world map of world 0, the valley's region, as the game shows it:
// the content's own world, mission and chapter tables and its map pictures
// (four chunks, parchment, satellite), drawn by the real frame system on
// the headless software device (testdata/worldmap_valley.png,
// QV_GPU_WRITE_GOLDEN=1 rewrites it). The player stands at the outpost's
// spawn point looking north east; the valley and a walk north through the
// gate are explored, the rest of the region shows as parchment.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/map/mapint.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/camera/gmcamstate.h"
#include "game/ui/game/map/gmmapworld.h"
#include "game/ui/game/map/gmmapworldgolden_util.h"
#include "game/ui/uigolden_util.h"

namespace gmmapvalley_golden_test {

// The valley map: 12288 world units a side, the outpost's spawn point.
constexpr float kMapSide = 12288;
constexpr float kSpawnX = 6400, kSpawnY = 5400;

// A test view placed where the world map reads the player.
class PlacedView : public AvTest::CTestView {
 public:
  PlacedView(u32 agent, float x, float y) : CTestView(agent, 0x80000) { m_position = {x, y, 0}; }
};

class GmMapValleyGoldenTest : public GmMapWorldGoldenBase {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    // World 0's pictures as the content builder writes them.
    const struct {
      u32 file;
      const char* source;
    } kPictures[] = {{12309, "textures/worldmap_valley_nw.tex"},
                     {12310, "textures/worldmap_valley_ne.tex"},
                     {12311, "textures/worldmap_valley_sw.tex"},
                     {12312, "textures/worldmap_valley_se.tex"},
                     {12313, "textures/worldmap_valley_parchment.tex"},
                     {12314, "textures/worldmap_valley_satellite.tex"}};
    for (const auto& p : kPictures) {
      std::vector<u8> bytes;
      std::string error;
      ASSERT_TRUE(ContentBuildTexture(uigolden::ReadContent(p.source), p.source, &bytes, &error))
          << error;
      content.Store(p.file, bytes);
    }
    started = true;
    ConstTablesReset();
    for (const char* table : {"world", "mission", "chapter"})
      ConstTestLoad(table, uigolden::ReadContent(std::string("const/") + table + ".tsv"));
    // The game service unlocks the valley's maps.
    for (u32 m : {0u, 1u, 3u})
      ICharGetState()->progress.bits[6][m >> 5] |= 1u << (m & 31);
    // Explored (blocks of 32 map pixels on a grid of 32 x 32): the valley,
    // (448, 448)-(576, 576), and a walk north through the gate.
    CharProgress& progress = ICharGetState()->progress;
    progress.dims[0] = 32;
    progress.dims[1] = 32;
    progress.explored.assign(32, 0);
    for (u32 y = 14; y < 18; ++y)
      for (u32 x = 14; x < 18; ++x)
        progress.explored[y] |= 1u << x;
    for (const auto& b : {std::array<u32, 2>{17, 13}, {17, 12}, {18, 12}, {18, 11}})
      progress.explored[b[1]] |= 1u << b[0];
    // The outpost, mission 0, on the valley map with the player at its
    // spawn point, the game camera looking north east.
    MissionState* state = IMissionGetState();
    state->mission = 0;
    state->mapKind = MISSION_MAP_OUTPOST;
    m_map = MapContextInit();
    m_map->params.rect[0] = m_map->params.rect[1] = 0;
    m_map->params.rect[2] = m_map->params.rect[3] = kMapSide;
    PropContextSetSlot(PROP_SLOT_MAP, m_map);
    IAgentWorldReset();
    AgentTest::Register();
    AvInit();
    m_agents = true;
    AgentTest::Add(1, AGENT_KIND_GADGET, 0, {kSpawnX, kSpawnY, 0});
    ManagerAddAgent(new PlacedView(1, kSpawnX, kSpawnY));
    AvSetControlledAgent(1);
    GmCamState* cam = GmCamGetState();
    const float eye[3] = {kSpawnX - 210, kSpawnY - 210, -200}, look[3] = {kSpawnX, kSpawnY, 0};
    for (u32 i = 0; i < 3; ++i) {
      cam->eye.current[i] = eye[i];
      cam->lookAt.current[i] = look[i];
    }
  }
  void TearDown() override {
    if (started) {
      if (map && FrameIsValid(map))
        FrameDestroy(map);
      if (m_agents) {
        AvShutdown();
        for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
          AgentRegisterDef(kind, nullptr);
        IAgentWorldReset();
      }
      if (m_map) {
        PropContextSetSlot(PROP_SLOT_MAP, nullptr);
        MapContextFree(m_map);
      }
      *ICharGetState() = CharState{};
      *IMissionGetState() = MissionState{};
      ConstTablesReset();
    }
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  bool started = false;
  bool m_agents = false;
  MapContext* m_map = nullptr;
};

TEST_F(GmMapValleyGoldenTest, TheValleysRegionAroundThePlayerAtTheOutpost) {
  CMapWorld* w = Open();
  ASSERT_NE(w, nullptr);
  // A world of 1024 map pixels shows only its detail view, one map pixel a
  // screen pixel, centred on the player: the valley map lies on the
  // outpost's rectangle, so the spawn point is map pixel
  // (448 + 6400 / 96, 448 + (12288 - 5400) / 96).
  ASSERT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  const GmMapRect& rect = w->MissionRect();
  EXPECT_EQ(std::vector<float>({rect.x0, rect.y0, rect.x1, rect.y1}),
            std::vector<float>({448, 448, 576, 576}));
  EXPECT_NEAR(w->Centre().x, 448 + kSpawnX / 96, 1e-3);
  EXPECT_NEAR(w->Centre().y, 448 + (kMapSide - kSpawnY) / 96, 1e-3);
  Run(w);
  // The valley's tag and Fenwick's; the outpost itself is hidden from the
  // tags (no ports), the player's image marks it.
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 1), 0u);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 3), 0u);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(map, GMMAP_WORLD_CHILD_PLAYER)));
  ExpectPicture("worldmap_valley", WIDTH, HEIGHT, 0, 0);
}

}  // namespace gmmapvalley_golden_test
