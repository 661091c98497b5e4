#include "game/ui/game/map/gmmapmarker.h"

#include <algorithm>
#include <vector>

#include "engine/frame/frame.h"
#include "game/ui/game/map/gmmaptest_util.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 kShown = CHAR_MARKER_SHOWN;

class GmMapMarkerTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    camera.zoom = 1;
    camera.width = 256;
    camera.height = 256;
    camera.missionRect = {0, 0, 2048, 2048};
    const float world[4] = {-1000, -1000, 195608, 195608};
    std::copy(world, world + 4, camera.worldRect);
    EnterMap(1, MISSION_MAP_GAME);
  }
  void TearDown() override {
    ICharGetState()->progress = CharProgress{};
    GmMapDeviceTest::TearDown();
  }
  // A marker at a map point of the camera's mission rectangle, without an
  // image (image file 0, as a server may send): it still takes its slot.
  void PlaceMarker(u32 id, float mx, float my, u32 flags = kShown) {
    const float* r = camera.worldRect;
    CharMarker& m = ICharGetState()->progress.markers[id];
    m.used = true;
    m.record = {id, mx * GMMAP_WORLD_UNITS_PER_PIXEL + r[0],
                r[3] - my * GMMAP_WORLD_UNITS_PER_PIXEL, flags, 0, 0, 0, 0, nullptr};
  }
  static void RemoveMarker(u32 id) { ICharGetState()->progress.markers[id] = CharMarker{}; }
  // A grid of 32 x 4 blocks with the given blocks of row 0 explored.
  static void Explore(std::initializer_list<u32> columns) {
    CharProgress& p = ICharGetState()->progress;
    p.dims[0] = 32;
    p.dims[1] = 4;
    p.explored.assign(4, 0);
    for (u32 c : columns)
      p.explored[0] |= 1u << c;
  }
  GmMapCamera camera;
};

TEST_F(GmMapMarkerTest, PointExploredByGrid) {
  struct Case {
    const char* name;
    bool grid;
    GmMapPoint point;
    bool explored;
  };
  const Case cases[] = {
      {"no grid: all explored", false, {5000, 5000}, true},
      {"explored block", true, {40, 10}, true},
      {"unexplored block", true, {70, 10}, false},
      {"left of the grid", true, {-1, 10}, false},
      {"below the grid", true, {40, 4 * 32 + 1}, false},
      {"right of the grid", true, {32 * 32 + 1, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ICharGetState()->progress = CharProgress{};
    if (c.grid)
      Explore({0, 1});
    EXPECT_EQ(GmMapIsPointExplored(c.point), c.explored);
  }
}

TEST_F(GmMapMarkerTest, SlotsFillPagesOfSixteen) {
  for (u32 id = 0; id < 17; ++id)
    PlaceMarker(id, 100 + id, 100);
  CMapMarkerLayer layer(&camera);
  layer.Update(0);
  ASSERT_EQ(layer.GetPageCount(), 2u);
  EXPECT_EQ(layer.GetEntry(16)->slot, 16u);
  EXPECT_EQ(layer.GetPageVertices(0).size(), 64u);
  // The 17th marker opens page 1 in cell (0, 0).
  const std::vector<GmMapMarkerVertex>& v = layer.GetPageVertices(1);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].u, 0);
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[3].u, 0.25f);
  EXPECT_FLOAT_EQ(v[3].v, 0.25f);
  // Centred on the marker, 32 / zoom map pixels across, drawn at (x, -y).
  EXPECT_FLOAT_EQ((v[0].x + v[3].x) / 2, 116);
  EXPECT_FLOAT_EQ((v[0].y + v[3].y) / 2, -100);
  EXPECT_FLOAT_EQ(v[3].x - v[0].x, 32);
  // Slot 5 of page 0 is column 1, row 1.
  const GmMapMarkerVertex& cell5 = layer.GetPageVertices(0)[5 * 4];
  EXPECT_FLOAT_EQ(cell5.u, 0.25f);
  EXPECT_FLOAT_EQ(cell5.v, 0.25f);
  EXPECT_NE(layer.GetPagesModel(), nullptr);
}

TEST_F(GmMapMarkerTest, FirstAndLastIdsBothGetCells) {
  PlaceMarker(0, 10, 10);
  PlaceMarker(CHAR_MARKERS - 1, 20, 20);
  CMapMarkerLayer layer(&camera);
  layer.Update(0);
  ASSERT_NE(layer.GetEntry(0), nullptr);
  ASSERT_NE(layer.GetEntry(CHAR_MARKERS - 1), nullptr);
  EXPECT_TRUE(layer.GetEntry(0)->used);
  EXPECT_TRUE(layer.GetEntry(CHAR_MARKERS - 1)->used);
  EXPECT_NE(layer.GetEntry(0)->slot, layer.GetEntry(CHAR_MARKERS - 1)->slot);
  EXPECT_EQ(layer.GetPageVertices(0).size(), 8u);
  EXPECT_EQ(layer.Pick({10, 10}), 0);
  EXPECT_EQ(layer.Pick({20, 20}), s32(CHAR_MARKERS - 1));
  // An id the character client never hands out changes nothing.
  layer.UpdateMarker(CHAR_MARKERS);
  EXPECT_EQ(layer.GetEntry(CHAR_MARKERS), nullptr);
}

TEST_F(GmMapMarkerTest, RemovedMarkerKeepsItsSlotTransparent) {
  for (u32 id = 1; id <= 3; ++id)
    PlaceMarker(id, 50.0f * id, 50);
  CMapMarkerLayer layer(&camera);
  layer.Update(0);
  RemoveMarker(2);
  const UiMsgValue changed{2};
  layer.OnUiMessage(UI_MSG_MAP_MARKER_CHANGED, &changed);
  layer.Update(0);
  const CMapMarkerLayer::Entry* e = layer.GetEntry(2);
  EXPECT_TRUE(e->used);
  EXPECT_FALSE(e->visible);
  EXPECT_EQ(e->slot, 1u);
  const std::vector<GmMapMarkerVertex>& v = layer.GetPageVertices(0);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[4].colour, 0x00FFFFFFu);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer.Pick({100, 50}), -1);
  // A new marker takes the next slot, never the freed one.
  PlaceMarker(4, 200, 50);
  const UiMsgValue added{4};
  layer.OnUiMessage(UI_MSG_MAP_MARKER_CHANGED, &added);
  EXPECT_EQ(layer.GetEntry(4)->slot, 3u);
}

TEST_F(GmMapMarkerTest, ExplorationDecidesVisibilityAndPicking) {
  struct Case {
    const char* name;
    GmMapPoint at;
    u32 flags;
    u32 playerFlags;
    bool visible;
  };
  const Case cases[] = {
      {"explored", {40, 10}, 0, 0, true},
      {"unexplored", {200, 10}, 0, 0, false},
      {"unexplored, always shown", {200, 10}, kShown, 0, true},
      {"outside the grid", {200, 2000}, 0, 0, false},
      {"unexplored, restricted for observers", {200, 10}, 0, 1u << 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ICharGetState()->progress = CharProgress{};
    EnterMap(1, MISSION_MAP_GAME, c.playerFlags);
    Explore({0, 1});
    PlaceMarker(7, c.at.x, c.at.y, c.flags);
    CMapMarkerLayer layer(&camera);
    layer.Update(0);
    EXPECT_EQ(layer.GetEntry(7)->visible, c.visible);
    EXPECT_EQ(layer.GetPageVertices(0)[0].colour, c.visible ? 0xFFFFFFFFu : 0x00FFFFFFu);
    EXPECT_EQ(layer.Pick({c.at.x + 5, c.at.y}), c.visible ? 7 : -1);
  }
}

TEST_F(GmMapMarkerTest, ExplorationTurnsMarkerVisibleWithoutMarkerMessage) {
  Explore({0});
  PlaceMarker(3, 80, 10, 0);
  PlaceMarker(4, 90, 10, 0);
  CMapMarkerLayer layer(&camera);
  layer.Update(0);
  EXPECT_FALSE(layer.GetEntry(3)->visible);
  EXPECT_FALSE(layer.GetEntry(4)->visible);
  Explore({0, 1, 2});
  layer.OnUiMessage(UI_MSG_MAP_EXPLORED, nullptr);
  layer.Update(0);
  EXPECT_TRUE(layer.GetEntry(3)->visible);
  EXPECT_TRUE(layer.GetEntry(4)->visible);
  EXPECT_EQ(layer.GetPageVertices(0)[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer.GetPageVertices(0)[4].colour, 0xFFFFFFFFu);
}

TEST_F(GmMapMarkerTest, PickTakesNearestWithinReachAtZoom) {
  PlaceMarker(1, 100, 100);
  PlaceMarker(2, 110, 100);
  CMapMarkerLayer layer(&camera);
  struct Case {
    float zoom;
    GmMapPoint at;
    s32 pick;
  };
  const Case cases[] = {
      {1, {103, 100}, 1}, {1, {108, 100}, 2}, {1, {100, 112}, 1},
      {1, {100, 114}, -1}, {2, {100, 107}, -1}, {2, {100, 106}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.at.x << "," << c.at.y);
    camera.zoom = c.zoom;
    EXPECT_EQ(layer.Pick(c.at), c.pick);
  }
}

TEST_F(GmMapMarkerTest, PressOnMarkerIsTakenEvenOutsideObserving) {
  PlaceMarker(1, 0, 0);
  camera.centre = {0, 0};
  CMapMarkerLayer layer(&camera);
  struct Case {
    float x, y;
    u32 playerFlags;
    bool taken;
  };
  // The window's -1..1 space spans 256 map pixels at zoom 1.
  const Case cases[] = {{0, 0, 0, true}, {0, 0, 1u << 4, true}, {0.5f, 0, 0, false}};
  for (const Case& c : cases) {
    EnterMap(1, MISSION_MAP_GAME, c.playerFlags);
    GmMapMouse mouse;
    mouse.x = c.x;
    mouse.y = c.y;
    EXPECT_EQ(layer.OnMouseDown(mouse), c.taken);
  }
}

TEST_F(GmMapMarkerTest, HoverShowsTheMarkersText) {
  FrameInitialize(1024, 768);
  camera.frameId = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
  camera.centre = {0, 0};
  PlaceMarker(1, 0, 0);
  ICharGetState()->progress.markers[1].tooltip = u"Gate";
  PlaceMarker(2, 64, 0);  // no text
  CMapMarkerLayer layer(&camera);
  struct Case {
    const char* name;
    float x;  // the window's -1..1 spans 256 map pixels
    s32 hovered;
    bool tooltip;
  };
  const Case cases[] = {
      {"over a marker with a text", 0, 1, true},
      {"still over it", 0.02f, 1, true},
      {"over a marker without one", 0.5f, 2, false},
      {"back", 0, 1, true},
      {"off every marker", -0.5f, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmMapMouse mouse;
    mouse.x = c.x;
    layer.OnMouseMove(mouse);
    EXPECT_EQ(layer.GetHovered(), c.hovered);
    EXPECT_EQ(FrameHasTooltip(camera.frameId), c.tooltip);
  }
  FrameShutdown();
}

TEST_F(GmMapMarkerTest, ZoomRebuildsQuadsAtTheNewSize) {
  PlaceMarker(1, 100, 100);
  CMapMarkerLayer layer(&camera);
  layer.Update(0);
  EXPECT_FLOAT_EQ(layer.GetPageVertices(0)[3].x - layer.GetPageVertices(0)[0].x, 32);
  camera.zoom = 2;
  layer.OnZoomChanged();
  layer.Update(0);
  EXPECT_FLOAT_EQ(layer.GetPageVertices(0)[3].x - layer.GetPageVertices(0)[0].x, 16);
}

}  // namespace
