// Intersection queries against props: the bounding-cylinder test, picking
// the graphics models drawn this frame, segments against collision layers
// and the altitude of a prop's walkable layer, alone and through the map's
// facade on a map written by the map writer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/path/pathint.h"
#include "engine/map/props/props.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdlview.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/testing/qvtest.h"

namespace propintersect_test {

namespace {

using namespace MapTest;

const char16_t* const TABLE = u"/game/table.mdl";
const float RECT[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
const PropVec3 FORWARD{0, 1, 0}, UP{0, 0, -1};
constexpr float HALF = 500.0f;       // the table top spans [-500, 500] in x and y
constexpr float TOP_Z = -100.0f;     // 100 units up (the world's up is -z)
constexpr float SQRT2 = 1.41421356f;
constexpr u32 MAP_FILE_ID = 0x10;

// A table: its top a square of side 1000 at z -100, drawn as two triangles
// facing up (picking sees front faces only) and walkable as collision layer 1; extent radius 710, top height 200,
// bottom height 0.
std::vector<u8> TableFile() {
  const Coord3f a{-HALF, -HALF, TOP_Z}, b{HALF, -HALF, TOP_Z}, c{HALF, HALF, TOP_Z},
      d{-HALF, HALF, TOP_Z};
  MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({a, c, b, a, d, c})});
  g.collision = {{{0, 2, 1, 0, 3, 2},
                  {-HALF, -HALF, TOP_Z, HALF, -HALF, TOP_Z, HALF, HALF, TOP_Z, -HALF, HALF,
                   TOP_Z}}};
  MdlSkeletonOut s = MdlTestSkeleton();
  s.extents = {{0, 710, 200, 0}};
  s.sequences[0].id = 0;  // the sequence props play
  return MdlTestFile(g, s);
}

class PropIntersectTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    io.m_disk[TABLE] = TableFile();
    MapVisSetAllVisible();
    props = PropCreate(RECT);
  }
  void TearDown() override {
    PropDestroy(props);
    ModelFixture::TearDown();
  }
  IProps::Prop* Add(const PropVec3& at, float scale = 1.0f) {
    return PropAdd(props, TABLE, at, FORWARD, UP, scale, 0.0f, 0);
  }
  // One frame: the lists for a camera south of the props, then the main pass.
  void Frame() {
    PropUpdate(props, {0, -3000, -1000}, {0, 0, 0}, 20000);
    models.SetCount(0);
    PropRender(props, false, 0.1f, ++tick, &models, nullptr);
  }

  Props* props = nullptr;
  TArray<HHandle> models{16};
  u32 tick = 0;
};

Coord3f Unit(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  return {x / l, y / l, z / l};
}

TEST_F(PropIntersectTest, BoundsCylinderAgainstSegments) {
  // The cylinder of the prop at the origin: radius 710, z from -200 (top)
  // to 0 (bottom).
  IProps::Prop* prop = Add({0, 0, 0});
  Frame();
  ASSERT_EQ(prop->modelData->radius, 710.0f);
  struct Case {
    const char* what;
    Coord3f start, direction;
    float distance;
    bool hit;
    float distanceAfter;  // ground-plane distance to the entry on a hit
  } cases[] = {
      {"across the side", {-1000, 0, -100}, {1, 0, 0}, 2000, true, 290},
      {"over the top", {-1000, 0, -300}, {1, 0, 0}, 2000, false, 2000},
      {"under the bottom", {-1000, 0, 50}, {1, 0, 0}, 2000, false, 2000},
      {"beside it", {-1000, 800, -100}, {1, 0, 0}, 2000, false, 2000},
      {"ends before it", {-1000, 0, -100}, {1, 0, 0}, 200, false, 200},
      {"points away", {1000, 0, -100}, {1, 0, 0}, 2000, false, 2000},
      {"starts inside", {0, 0, -100}, {1, 0, 0}, 2000, true, 0},
      {"descends through the top", {-1000, 0, -500}, Unit(1, 0, 1), 1000 * SQRT2, true, 290},
      {"below the smallest distance", {-1000, 0, -100}, {1, 0, 0}, 0.05f, false, 0.05f},
  };
  for (const Case& c : cases) {
    float distance = c.distance;
    EXPECT_EQ(PropIntersectBounds(props, 0, c.start, c.direction, &distance), c.hit) << c.what;
    EXPECT_NEAR(distance, c.distanceAfter, 0.5f) << c.what;
  }
  // Twice the scale, twice the radius and height: the ray over the top of
  // the first passes through the second.
  prop->scale = 2.0f;
  float distance = 2000;
  EXPECT_TRUE(PropIntersectBounds(props, 0, {-1500, 0, -300}, {1, 0, 0}, &distance));
  EXPECT_NEAR(distance, 80, 0.5f);
}

TEST_F(PropIntersectTest, ModelTestSeesOnlyPropsDrawnThisFrame) {
  Add({0, 0, 0});
  const Coord3f start{-1000, 0, -1100};
  const Coord3f down = Unit(1, 0, 1);
  float distance = 5000;
  EXPECT_FALSE(PropIntersectModel(props, 0, start, down, &distance)) << "no model yet";
  Frame();
  EXPECT_TRUE(PropIntersectModel(props, 0, start, down, &distance));
  EXPECT_NEAR(distance, 1000 * SQRT2, 1.0f);
  distance = 1000;
  EXPECT_FALSE(PropIntersectModel(props, 0, start, down, &distance)) << "beyond the distance";
  EXPECT_EQ(distance, 1000.0f);
  // A later frame that no longer draws it: its models are stale.
  PropUpdate(props, {11000, 11000, -1000}, {12000, 12000, 0}, 500);
  PropRender(props, false, 0.1f, ++tick, &models, nullptr);
  distance = 5000;
  EXPECT_FALSE(PropIntersectModel(props, 0, start, down, &distance));
}

TEST_F(PropIntersectTest, SegmentsAgainstCollisionLayers) {
  Add({0, 0, 0});
  Add({3000, 0, -300});
  u32 index = 9, layer = 9;
  float t = 25000;
  EXPECT_FALSE(PropIntersectSegment(props, {0, 0, -1000}, {0, 0, 1}, &t, &index, &layer))
      << "props without models";
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(layer, 0u);
  Frame();
  struct Case {
    const char* what;
    Coord3f start;
    float t;
    bool hit;
    u32 index, layer;
    float tAfter;
  } cases[] = {
      {"down onto the first", {100, 0, -1000}, 25000, true, 0, 1, 900},
      {"down onto the second", {3100, 0, -1000}, 25000, true, 1, 1, 600},
      {"between them", {1500, 0, -1000}, 25000, false, 0, 0, 25000},
      {"out of range", {100, 0, -1000}, 800, false, 0, 0, 800},
      {"starting under the top", {100, 0, -50}, 25000, false, 0, 0, 25000},
  };
  for (const Case& c : cases) {
    float t = c.t;
    EXPECT_EQ(PropIntersectSegment(props, c.start, {0, 0, 1}, &t, &index, &layer), c.hit)
        << c.what;
    EXPECT_EQ(index, c.index) << c.what;
    EXPECT_EQ(layer, c.layer) << c.what;
    EXPECT_NEAR(t, c.tAfter, 0.5f) << c.what;
  }
}

TEST_F(PropIntersectTest, AltitudeOfTheWalkableLayer) {
  Add({0, 0, 0});
  float altitude = 5;
  EXPECT_FALSE(PropQueryAltitude(props, 0, 0, {0, 0, 0}, 10, &altitude)) << "no model yet";
  EXPECT_EQ(altitude, 0.0f);
  Frame();
  struct Case {
    const char* what;
    u32 index, layer;
    Coord3f point;
    bool found;
    float altitude;
  } cases[] = {
      {"on the top", 0, 0, {100, 100, 0}, true, TOP_Z},
      {"beside it", 0, 0, {900, 0, 0}, false, 0},
      {"a layer it does not have", 0, 1, {100, 100, 0}, false, 0},
      {"a prop the map does not have", 7, 0, {100, 100, 0}, false, 0},
  };
  for (const Case& c : cases) {
    altitude = 5;
    EXPECT_EQ(PropQueryAltitude(props, c.index, c.layer, c.point, 10, &altitude), c.found)
        << c.what;
    EXPECT_NEAR(altitude, c.altitude, 1e-3) << c.what;
  }
}

// Through the facade on a map with two tables, the first 300 units above
// the second.
class PropIntersectMapTest : public PropIntersectTest {
 protected:
  void SetUp() override {
    PropIntersectTest::SetUp();
    MapWritePropsStrippedValues stripped;
    MapWritePropStripped high, low;
    high.z = -300.0f;
    high.flags = low.flags = PROP_FLAG_NO_OUTLINE;
    stripped.props = {high, low};
    CMapFileWriter w;
    CopyChunks(StrippedImage(SmallMap(), MAP_FILE_ID), &w);
    w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(stripped));
    w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {TABLE});
    const MapBytes bloated = BloatImage(w.Image(), MAP_FILE_ID);
    ASSERT_FALSE(bloated.empty());
    map = LoadImage(bloated, MAP_FILE_ID);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(PropGetCount(map->props), 2u);
    PropContextSetSlot(PROP_SLOT_MAP, map);
  }
  void TearDown() override {
    if (map)
      MapDestroy();
    PropIntersectTest::TearDown();
  }
  void Render() {
    Coord3f dir;
    MapUpdate(0.1f, {0, -3000, -1000}, {0, 0, 0}, {0, 0, -1}, &dir);
    TArray<HHandle> drawn(16), extra(4);
    bool clear = false;
    u32 clearColor = 0;
    MapRender(0.1f, &drawn, &extra, &clear, &clearColor);
  }

  MapContext* map = nullptr;
};

TEST_F(PropIntersectMapTest, PicksTheNearestDrawnProp) {
  // Down at 45 degrees: the high table's top at x = 0, the low one's would
  // be at x = 300, further along.
  const Coord3f start{-1000, 0, -1400};
  const Coord3f down = Unit(1, 0, 1);
  float distance = 5000;
  u32 index = 9;
  EXPECT_FALSE(MapIntersectProps(start, down, &distance, &index)) << "nothing drawn yet";
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(distance, 5000.0f);
  Render();
  EXPECT_TRUE(MapIntersectProps(start, down, &distance, &index));
  EXPECT_EQ(index, 0u) << "the nearer prop, though the other comes later";
  EXPECT_NEAR(distance, 1000 * SQRT2, 15.0f);
  // Passing beside the high table's top (x = -650) onto the low one's
  // (x = -350).
  distance = 5000;
  EXPECT_TRUE(MapIntersectProps({-1650, 0, -1400}, down, &distance, &index));
  EXPECT_EQ(index, 1u);
  EXPECT_NEAR(distance, 1300 * SQRT2, 15.0f);
}

TEST_F(PropIntersectMapTest, SegmentsStopAtPropsBeforeTheTerrain) {
  Render();
  // The terrain under a point beside the tables.
  float ground = 25000;
  ASSERT_TRUE(MapIntersectTerrain({2000, 0, -1000}, {0, 0, 1}, &ground));
  // Give the high table's layer a path plane.
  map->path->data.planes.push_back({0, 0, -400.0f, 0, 0});
  const u32 plane = u32(map->path->data.planes.size() - 1);
  map->path->disabled.resize(map->path->data.planes.size());

  Coord3f hit;
  u32 hitPlane = 99;
  EXPECT_TRUE(MapIntersectSegment({100, 0, -1000}, {0, 0, 1}, &hit, &hitPlane));
  EXPECT_NEAR(hit.z, -400.0f, 5.0f) << "the high table's top";
  EXPECT_EQ(hitPlane, plane);
  EXPECT_TRUE(MapIntersectSegment({2000, 0, -1000}, {0, 0, 1}, &hit, &hitPlane));
  EXPECT_NEAR(hit.z, -1000.0f + ground, 1e-2f) << "the terrain beside them";
  EXPECT_EQ(hitPlane, 0u);
  EXPECT_FALSE(MapIntersectSegment({2000, 0, -1000}, {0, 0, -1}, &hit, &hitPlane))
      << "up into the sky";
  EXPECT_EQ(hitPlane, 0u);
  EXPECT_EQ(hit.z, 0.0f);
}

TEST_F(PropIntersectMapTest, AltitudeOnAPropPlane) {
  Render();
  map->path->data.planes.push_back({0, 0, -400.0f, 0, 0});  // the high table
  map->path->data.planes.push_back({7, 0, 0.0f, 0, 0});     // a prop that is not there
  const u32 table = u32(map->path->data.planes.size() - 2);
  map->path->disabled.resize(map->path->data.planes.size());
  float terrain = 0;
  ASSERT_TRUE(MapQueryAltitude({100, 0, 0, 0}, 10, &terrain, nullptr));
  struct Case {
    const char* what;
    MapPathPoint point;
    bool found;
    float altitude;
  } cases[] = {
      {"on the table's top", {100, 0, table, 0}, true, -400.0f},
      {"the table's plane beside it", {900, 0, table, 0}, false, terrain},
      {"a plane of no prop", {100, 0, table + 1, 0}, false, terrain},
      {"a plane the map does not have", {100, 0, table + 5, 0}, false, terrain},
  };
  for (const Case& c : cases) {
    float altitude = 5;
    Coord3f normal{};
    EXPECT_EQ(MapQueryAltitude(c.point, 10, &altitude, &normal), c.found) << c.what;
    EXPECT_NEAR(altitude, c.altitude, 5.0f) << c.what;
    EXPECT_EQ(normal.z, -1.0f) << c.what;
  }
}

}  // namespace

}  // namespace propintersect_test
