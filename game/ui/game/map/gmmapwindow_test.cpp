#include "game/ui/game/map/gmmapwindow.h"

#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/map/gmmapflags.h"
#include "game/ui/game/map/gmmapmarker.h"
#include "game/ui/game/map/gmmapmission.h"
#include "game/ui/game/map/gmmaptest_util.h"

namespace {

constexpr u32 kFlag2 = 1u << 2;
constexpr u32 kObserver = 1u << 4;
// A map of 9600 x 9600 world units: 100 x 100 map pixels when restricted.
const float kMapRect[4] = {0, 0, 9600, 9600};

class GmMapWindowTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    GmContextCreate();
  }
  void TearDown() override {
    ICharGetState()->progress = CharProgress{};
    GmContextDestroy();
    GmMapDeviceTest::TearDown();
  }
};

TEST_F(GmMapWindowTest, RestrictedMapStacksMissionAndMarkers) {
  EnterMap(1, MISSION_MAP_GAME, kObserver);
  CMapWindow window(false, kMapRect);
  EXPECT_TRUE(window.IsRestricted());
  ASSERT_EQ(window.Layers().size(), 2u);
  EXPECT_NE(dynamic_cast<CMapMissionLayer*>(window.Layers()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CMapMarkerLayer*>(window.Layers()[1].get()), nullptr);
  const GmMapCamera& view = window.Camera().View();
  EXPECT_FLOAT_EQ(view.zoom, GMMAP_RESTRICTED_ZOOM);
  EXPECT_FLOAT_EQ(view.missionRect.x1, 100);
  EXPECT_FLOAT_EQ(view.missionRect.y1, 100);
  // Without a player the view starts on the map's middle.
  EXPECT_FLOAT_EQ(view.centre.x, 50);
  EXPECT_FLOAT_EQ(view.centre.y, 50);
}

TEST_F(GmMapWindowTest, HeroFlagsOnlyWithHeroesOutsideOutposts) {
  struct Case {
    const char* name;
    u32 mapKind;
    u32 heroes;
    bool flags;
  };
  const Case cases[] = {
      {"game map with a hero", MISSION_MAP_GAME, 1, true},
      {"game map without heroes", MISSION_MAP_GAME, 0, false},
      {"outpost with a hero", MISSION_MAP_OUTPOST, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterMap(1, c.mapKind, kObserver);
    ICharGetState()->heroes.active.assign(c.heroes, CharActiveHero{1, 11, 0, 0, 0, 0, 0, 0, 0});
    CMapWindow window(false, kMapRect);
    ASSERT_EQ(window.Layers().size(), c.flags ? 3u : 2u);
    EXPECT_EQ(dynamic_cast<CMapHeroFlagLayer*>(window.Layers()[1].get()) != nullptr, c.flags);
    ICharGetState()->heroes.active.clear();
  }
}

TEST_F(GmMapWindowTest, PressMovesOnlyWithFlagAndBothKeys) {
  struct Case {
    const char* name;
    u32 playerFlags;
    u32 modifiers;
    float x;
    GmMapClick click;
  };
  const u32 both = GMMAP_MOD_CTRL | GMMAP_MOD_SHIFT;
  // A marker sits under the window's middle.
  const Case cases[] = {
      {"flag, Ctrl+Shift: move", kFlag2, both, 0.5f, GmMapClick::Move},
      {"flag, Ctrl+Shift over a marker: move", kFlag2, both, 0, GmMapClick::Move},
      {"flag, Ctrl only: drag", kFlag2, GMMAP_MOD_CTRL, 0.5f, GmMapClick::Drag},
      {"no flag, Ctrl+Shift: drag", 0, both, 0.5f, GmMapClick::Drag},
      {"no flag, Ctrl+Shift over a marker: the marker", 0, both, 0, GmMapClick::Layer},
      {"plain press over a marker", 0, 0, 0, GmMapClick::Layer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterMap(1, MISSION_MAP_GAME, kObserver | c.playerFlags);
    CharMarker& m = ICharGetState()->progress.markers[1];
    m.used = true;
    m.record = {1, 4800, 4800, CHAR_MARKER_SHOWN, 0, 0, 0, 0, nullptr};
    CMapWindow window(false, kMapRect);
    window.Layout(200, 200);
    GmMapMouse mouse;
    mouse.x = c.x;
    mouse.modifiers = c.modifiers;
    EXPECT_EQ(window.MouseDown(mouse), c.click);
    EXPECT_EQ(window.IsDragging(), c.click == GmMapClick::Drag);
  }
}

TEST_F(GmMapWindowTest, DropOutsideTheMapIsRefused) {
  struct Case {
    const char* name;
    s32 wheel;  // from zoom 2.5
    float px, py;
    u32 dataWord;
    bool accepted;
  };
  // 200 x 200 pixels; at zoom 1 the view (200 map pixels) is wider than
  // the map (100) and centred on it, so its edges lie off the map.
  const Case cases[] = {
      {"middle", 0, 0, 0, 0, true},
      {"corner at zoom 2.5", 0, 1, 1, 0, true},
      {"right edge at zoom 1", -360, 1, 0, 0, false},
      {"top edge at zoom 1", -360, 0, 1, 0, false},
      {"inside at zoom 1", -360, 0.4f, -0.4f, 0, true},
      {"a drag carrying data", 0, 0, 0, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterMap(1, MISSION_MAP_GAME, kObserver);
    CMapWindow window(false, kMapRect);
    window.Layout(200, 200);
    window.Wheel(c.wheel);
    EXPECT_EQ(window.DropQuery(c.px, c.py, c.dataWord), c.accepted);
    AgentPoint world;
    EXPECT_EQ(window.DropPoint(c.px, c.py, &world), c.dataWord == 0 ? c.accepted : true);
  }
}

TEST_F(GmMapWindowTest, LeftDragPansRightDragZooms) {
  EnterMap(1, MISSION_MAP_GAME, kObserver);
  const float big[4] = {0, 0, 96000, 96000};  // 1000 x 1000 map pixels
  CMapWindow window(false, big);
  window.Layout(200, 200);
  GmMapMouse press;
  ASSERT_EQ(window.MouseDown(press), GmMapClick::Drag);
  const GmMapPoint before = window.Camera().GetCentre();
  GmMapMouse move;
  move.x = -0.5f;  // 20 map pixels left at zoom 2.5: the map follows the pointer
  window.MouseMove(move, GMMAP_BUTTON_LEFT);
  EXPECT_FLOAT_EQ(window.Camera().GetCentre().x, before.x + 20);
  GmMapMouse up = move;
  up.y = 1;  // moving up zooms in by a quarter per unit
  window.MouseMove(up, GMMAP_BUTTON_RIGHT);
  EXPECT_FLOAT_EQ(window.Camera().View().zoom, 2.75f);
  window.MouseUp();
  EXPECT_FALSE(window.IsDragging());
}

}  // namespace
