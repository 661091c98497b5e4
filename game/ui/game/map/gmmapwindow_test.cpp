#include "game/ui/game/map/gmmapwindow.h"

#include <cmath>
#include <limits>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/map/mapint.h"
#include "game/agentview/av.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/map/gmmapagent.h"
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

TEST_F(GmMapWindowTest, RestrictedMapStacksMissionMarkersAndAgents) {
  EnterMap(1, MISSION_MAP_GAME, kObserver);
  CMapWindow window(false, kMapRect);
  EXPECT_TRUE(window.IsRestricted());
  // Observers' agents are topmost, so a press asks them before the markers.
  ASSERT_EQ(window.Layers().size(), 3u);
  EXPECT_NE(dynamic_cast<CMapMissionLayer*>(window.Layers()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CMapMarkerLayer*>(window.Layers()[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<CMapAgentLayer*>(window.Layers()[2].get()), nullptr);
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
    ASSERT_EQ(window.Layers().size(), c.flags ? 4u : 3u);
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

TEST_F(GmMapWindowTest, ArrowTurnsWithTheViewAndKeepsItsSize) {
  struct Case {
    const char* name;
    float direction[2];
    float zoom;
    float axisY[2];  // where the arrow's tip points
  };
  const Case cases[] = {
      {"north", {0, 1}, 1, {0, 1}},
      {"east", {5, 0}, 2, {1, 0}},
      {"normalised", {3, 4}, 3.5f, {0.6f, 0.8f}},
      {"no direction points north", {0, 0}, 1, {0, 1}},
      {"broken direction points north", {std::numeric_limits<float>::quiet_NaN(), 1}, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmMapCamera camera;
    camera.zoom = c.zoom;
    const GmMapArrowPose pose = GmMapPlaceArrow(camera, {10, 20}, c.direction);
    EXPECT_FLOAT_EQ(pose.point.x, 10);
    EXPECT_FLOAT_EQ(pose.point.y, 20);
    EXPECT_NEAR(pose.axisY[0], c.axisY[0], 5e-3);
    EXPECT_NEAR(pose.axisY[1], c.axisY[1], 5e-3);
    // The x axis is the tip's right: a turn, never a mirror.
    EXPECT_NEAR(pose.axisX[0], c.axisY[1], 5e-3);
    EXPECT_NEAR(pose.axisX[1], -c.axisY[0], 5e-3);
    EXPECT_FLOAT_EQ(pose.scale, 1 / c.zoom);
  }
}

TEST_F(GmMapWindowTest, ArrowOnlyOnAMapWithArea) {
  struct Case {
    const char* name;
    u32 mission;
    u32 playerFlags;
    bool arrow;
  };
  // Mission 10 has its rectangle on world 1; mission 11 only a point.
  // Observers see the mission's own map, whose rectangle is the map's.
  ConstTestLoad("mission",
                "row\tworld\tmapX\tmapY\toutpostX0\toutpostY0\toutpostX1\toutpostY1\n"
                "10\t1\t0\t0\t100\t200\t300\t400\n"
                "11\t1\t640\t480\t0\t0\t0\t0\n");
  const Case cases[] = {
      {"outpost with a rectangle", 10, 0, true},
      {"a location without a rectangle", 11, 0, false},
      {"observer on the mission's map", 11, kObserver, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterMap(c.mission, MISSION_MAP_OUTPOST, c.playerFlags);
    CMapWindow window(false, kMapRect);
    window.Layout(200, 200);
    window.PreRender(0.1f);
    ASSERT_NE(window.GetArrowModel(), nullptr);
    EXPECT_EQ(window.DrawsArrow(), c.arrow);
    if (c.playerFlags & kObserver)
      continue;  // observers' arrow stands at the game camera
    // Without a player the arrow stands where the view starts.
    EXPECT_FLOAT_EQ(window.GetArrowPose().point.x, window.PlayerPosition().x);
    EXPECT_FLOAT_EQ(window.GetArrowPose().point.y, window.PlayerPosition().y);
  }
}

// A mission record naming a world the tables do not have opens on world 0
// instead of stopping the game.
TEST_F(GmMapWindowTest, AWorldTheTablesDoNotHaveShowsWorldZero) {
  ConstTestLoad("mission",
                "row\tworld\tmapX\tmapY\toutpostX0\toutpostY0\toutpostX1\toutpostY1\n"
                "12\t99\t0\t0\t100\t200\t300\t400\n");
  EnterMap(12, MISSION_MAP_OUTPOST);
  CMapWindow window(false, kMapRect);
  EXPECT_FALSE(window.IsRestricted());
  EXPECT_EQ(window.Layers().size(), 2u);  // the map view and the markers
  EXPECT_FLOAT_EQ(window.Camera().View().missionRect.x0, 100);
}

// An observer's window frame hears the controlled agent change: its agent
// layer takes the view back to the player after a pan.
TEST_F(GmMapWindowTest, AnObserversFrameHearsTheControlledAgentChange) {
  MapContext* map = MapContextInit();
  map->params.rect[2] = map->params.rect[3] = 96000;  // 1000 map pixels
  PropContextSetSlot(PROP_SLOT_MAP, map);
  FrameInitialize(1024, 768);
  EnterMap(1, MISSION_MAP_GAME, kObserver);
  const u32 frame = FrameCreate(0, 0, 0, &GmMapWindowProc, nullptr, nullptr);
  const float origin[2] = {0, 0}, size[2] = {200, 200};
  FrameSetRect(frame, origin, size);
  FrameLayoutPass();
  CMapWindow* window = GmMapWindowOf(frame);
  ASSERT_NE(window, nullptr);
  const GmMapPoint player = window->PlayerPosition();
  GmMapMouse press, move;
  move.x = -0.5f;
  ASSERT_EQ(window->MouseDown(press), GmMapClick::Drag);
  window->MouseMove(move, GMMAP_BUTTON_LEFT);
  window->MouseUp();
  ASSERT_NE(window->Camera().GetTarget().x, player.x);
  FrameBroadcastMessage(UI_MSG_AGENT_CONTROLLED_CHANGED, nullptr, nullptr);
  EXPECT_FLOAT_EQ(window->Camera().GetTarget().x, player.x);
  FrameDestroy(frame);
  FrameShutdown();
  PropContextSetSlot(PROP_SLOT_MAP, nullptr);
  MapContextFree(map);
}

TEST_F(GmMapWindowTest, CalloutPointsFromTheNearerEdges) {
  struct Case {
    const char* name;
    float anchor[2];
    u32 triangles;
    float corner[2];  // the nearest corner (vertex 1)
  };
  // The content rectangle (0, 0, 100, 100) moved in by the border: x from
  // 5 to 96, y from 4 to 103.
  const Case cases[] = {
      {"inside: none", {50, 50}, 0, {5, 4}},
      {"above", {60, 200}, 1, {96, 103}},
      {"below", {20, -30}, 1, {5, 4}},
      {"to the left", {-40, 70}, 1, {5, 103}},
      {"to the right", {150, 10}, 1, {96, 4}},
      {"below and left: both", {-40, -40}, 2, {5, 4}},
  };
  const float rect[4] = {0, 0, 100, 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GmMapCallout callout = GmMapBuildCallout(rect, c.anchor);
    ASSERT_EQ(callout.triangles, c.triangles);
    EXPECT_FLOAT_EQ(callout.vertices[0][0], c.anchor[0]);
    EXPECT_FLOAT_EQ(callout.vertices[0][1], c.anchor[1]);
    EXPECT_FLOAT_EQ(callout.vertices[1][0], c.corner[0]);
    EXPECT_FLOAT_EQ(callout.vertices[1][1], c.corner[1]);
    // Every triangle starts at the anchor and spans a whole edge.
    for (u32 t = 0; t < c.triangles; ++t) {
      EXPECT_EQ(callout.indices[3 * t], 0);
      const float* a = callout.vertices[callout.indices[3 * t + 1]];
      const float* b = callout.vertices[callout.indices[3 * t + 2]];
      EXPECT_TRUE((a[0] == b[0] && std::fabs(a[1] - b[1]) == 99) ||
                  (a[1] == b[1] && std::fabs(a[0] - b[0]) == 91));
    }
  }
}

}  // namespace
