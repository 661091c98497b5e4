#include "game/ui/game/map/gmmapflags.h"

#include <cmath>
#include <algorithm>
#include <limits>

#include "game/ui/game/map/gmmaptest_util.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr float kNone = std::numeric_limits<float>::infinity();

class GmMapFlagsTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    camera.missionRect = {0, 0, 1000, 1000};
    const float world[4] = {0, 0, 96000, 96000};
    std::copy(world, world + 4, camera.worldRect);
    EnterMap(1, MISSION_MAP_GAME);
    CharHeroes& heroes = ICharGetState()->heroes;
    heroes.active.clear();
    for (u32 i = 0; i < 4; ++i) {
      CharActiveHero h{};
      h.hero = 100 + i;
      h.agent = 11 + i;
      h.flagX = kNone;
      heroes.active.push_back(h);
    }
  }
  void TearDown() override {
    ICharGetState()->heroes = CharHeroes{};
    ICharGetState()->progress = CharProgress{};
    GmMapDeviceTest::TearDown();
  }
  GmMapCamera camera;
};

TEST_F(GmMapFlagsTest, HeroFlagsGoToTheFirstThreeHeroes) {
  struct Case {
    const char* name;
    u32 agent;
    s32 flag;  // -1: none changes
  };
  const Case cases[] = {
      {"first hero", 11, 1},
      {"third hero", 13, 3},
      {"fourth hero changes nothing", 14, -1},
      {"not a hero", 99, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMapHeroFlagLayer layer(&camera);
    const UiMsgHeroFlag msg{c.agent, {500, 600, 0, 0}};
    layer.OnUiMessage(UI_MSG_HERO_FLAG_SET, &msg);
    for (u32 i = 0; i < GMMAP_FLAGS; ++i) {
      const bool placed = std::isfinite(layer.GetFlag(i).x);
      EXPECT_EQ(placed, s32(i) == c.flag) << "flag " << i;
    }
  }
}

TEST_F(GmMapFlagsTest, PartyFlagAndStartPoints) {
  ICharGetState()->heroes.active[1].flagX = 300;
  ICharGetState()->heroes.active[1].flagY = 400;
  ICharGetState()->heroes.active[3].flagX = 300;  // a fourth hero has no flag
  CMapHeroFlagLayer layer(&camera);
  EXPECT_FALSE(std::isfinite(layer.GetFlag(0).x));
  EXPECT_FLOAT_EQ(layer.GetFlag(2).x, 300);
  EXPECT_FALSE(std::isfinite(layer.GetFlag(3).x));
  const UiMsgPoint party{700, 800, 0, 0};
  layer.OnUiMessage(UI_MSG_PARTY_FLAG_SET, &party);
  EXPECT_FLOAT_EQ(layer.GetFlag(0).x, 700);
  EXPECT_FLOAT_EQ(layer.GetFlag(0).y, 800);
}

TEST_F(GmMapFlagsTest, NearAVisibleMarker) {
  struct Case {
    const char* name;
    float dx;
    u32 markerFlags;
    bool grid;  // an exploration grid with nothing explored
    bool nearMarker;
  };
  const Case cases[] = {
      {"383 units away", 383, 0, false, true},
      {"384 units away", 384, 0, false, false},
      {"close but unexplored", 10, 0, true, false},
      {"close, unexplored, always shown", 10, CHAR_MARKER_SHOWN, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ICharGetState()->progress = CharProgress{};
    if (c.grid) {
      ICharGetState()->progress.dims[0] = 32;
      ICharGetState()->progress.dims[1] = 32;
      ICharGetState()->progress.explored.assign(32, 0);
    }
    CharMarker& m = ICharGetState()->progress.markers[5];
    m.used = true;
    m.record = {5, 5000 + c.dx, 5000, c.markerFlags, 0, 0, 0, 0, nullptr};
    CMapHeroFlagLayer layer(&camera);
    const UiMsgPoint party{5000, 5000, 0, 0};
    layer.OnUiMessage(UI_MSG_PARTY_FLAG_SET, &party);
    EXPECT_EQ(layer.GetFlag(0).nearMarker, c.nearMarker);
  }
}

TEST(GmMapFlagQuad, CellOfEachFlag) {
  struct Case {
    u32 n;
    bool nearMarker;
    float u0, v0;
  };
  const Case cases[] = {{0, false, 0, 0}, {3, false, 0.75f, 0}, {2, true, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    GmMapFlagVertex v[4];
    GmMapBuildFlagQuad(c.n, c.nearMarker, v);
    EXPECT_FLOAT_EQ(v[0].u, c.u0);
    EXPECT_FLOAT_EQ(v[0].v, c.v0);
    EXPECT_FLOAT_EQ(v[3].u, c.u0 + 0.25f);
    EXPECT_FLOAT_EQ(v[3].v, c.v0 + 0.5f);
    EXPECT_FLOAT_EQ(v[3].x - v[0].x, 32);
  }
}

}  // namespace
