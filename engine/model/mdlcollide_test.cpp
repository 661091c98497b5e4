// Collision queries against the layers of a model placed in the world.
#include "engine/model/mdlcollide.h"

#include "engine/model/mdltest_fixture.h"

namespace {

// A horizontal square layer over x in [x0, x1], y in [-10, 10] at height z.
MdlCollisionLayerOut Square(float x0, float x1, float z) {
  return {{0, 2, 1, 0, 3, 2}, {x0, -10, z, x1, -10, z, x1, 10, z, x0, 10, z}};
}

class CollideTest : public ModelFixture {
 protected:
  // Layer 1 the ground at z 0 over [-10, 10]; layer 2 a shelf 50 units
  // higher (the world's up is -z) over [0, 10].
  HModel Ground() {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})});
    g.collision = {Square(-10, 10, 0), Square(0, 10, -50)};
    return Create(Put(u"/m/ground.mdl", MdlTestFile(g, MdlTestSkeleton())));
  }
};

TEST_F(CollideTest, SegmentsHitTheFirstLayerInOrderWithinTheDistance) {
  HModel m = Ground();
  ASSERT_EQ(ModelGetCollisionLayerCount(m), 2u);
  const Coord3f down{0, 0, 1};
  struct Case {
    const char* what;
    Coord3f at;  // model position
    Coord3f origin;
    float dist;
    bool hit;
    u32 layer;
    float distAfter;
  } cases[] = {
      {"over both: layer 1 is tried first", {0, 0, 0}, {5, 0, -100}, 1000, true, 1, 100},
      {"over the ground alone", {0, 0, 0}, {-5, 0, -100}, 1000, true, 1, 100},
      {"ground beyond the distance: the shelf", {0, 0, 0}, {5, 0, -100}, 60, true, 2, 50},
      {"nothing within the distance", {0, 0, 0}, {-5, 0, -100}, 60, false, 0, 60},
      {"beside the model", {0, 0, 0}, {50, 0, -100}, 1000, false, 0, 1000},
      {"the model moved under the segment", {100, 0, 0}, {105, 0, -100}, 1000, true, 1, 100},
  };
  for (const Case& c : cases) {
    ModelSetTranslation(m, c.at);
    float dist = c.dist;
    u32 layer = 99;
    EXPECT_EQ(ModelIntersectSegment(m, c.origin, down, 0, &dist, &layer), c.hit) << c.what;
    EXPECT_EQ(layer, c.layer) << c.what;
    EXPECT_NEAR(dist, c.distAfter, 1e-3) << c.what;
  }
}

TEST_F(CollideTest, AltitudeOfALayerUnderThePoint) {
  HModel m = Ground();
  struct Case {
    Coord3f point;
    u32 layer;
    bool found;
    float height;
  } cases[] = {
      {{5, 0, 0}, 1, true, 0},          {{5, 0, 300}, 2, true, -50},
      {{-5, 0, 0}, 2, false, 1234},     {{5, 0, 0}, 0, false, 1234},
      {{5, 0, 0}, 3, false, 1234},      {{50, 0, 0}, 1, false, 1234},
  };
  for (const Case& c : cases) {
    float height = 1234;
    EXPECT_EQ(ModelQueryAltitude(m, c.point, c.layer, 0, &height), c.found)
        << c.point.x << " layer " << c.layer;
    EXPECT_NEAR(height, c.height, 1e-3) << c.point.x << " layer " << c.layer;
  }
}

TEST_F(CollideTest, CollisionGeosetIsRemadeOnlyWhenItsCornersChange) {
  HModel m = Ground();
  HGrGeoset geoset = nullptr;
  u32 checksum = 0;
  bool changed = false;
  // Under the point: the corners of the triangle it lies on.
  EXPECT_TRUE(ModelGetCollisionGeoset(m, {-5, 5, 0}, 1, 0, &geoset, &checksum, &changed));
  EXPECT_TRUE(changed);
  ASSERT_NE(geoset, nullptr);
  EXPECT_NE(checksum, 0u);
  const HGrGeoset first = geoset;
  const u32 firstSum = checksum;
  // The same place again: nothing new.
  EXPECT_FALSE(ModelGetCollisionGeoset(m, {-5, 5, 0}, 1, 0, &geoset, &checksum, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(geoset, first);
  // The model moved: the world corners differ.
  ModelSetTranslation(m, {1, 0, 0});
  EXPECT_TRUE(ModelGetCollisionGeoset(m, {-5, 5, 0}, 1, 0, &geoset, &checksum, &changed));
  EXPECT_NE(checksum, firstSum);
  ASSERT_NE(geoset, nullptr);
  // Nothing under the point: the geoset goes.
  EXPECT_TRUE(ModelGetCollisionGeoset(m, {500, 0, 0}, 1, 0, &geoset, &checksum, &changed));
  EXPECT_EQ(geoset, nullptr);
  EXPECT_EQ(checksum, 0u);
  // No such layer: nothing changes.
  EXPECT_FALSE(ModelGetCollisionGeoset(m, {-5, 5, 0}, 7, 0, &geoset, &checksum, &changed));
  EXPECT_EQ(checksum, 0u);
}

TEST_F(CollideTest, LayersThatBreakTheirTrianglesFailTheLoad) {
  struct Case {
    const char* what;
    MdlCollisionLayerOut layer;
  } cases[] = {
      {"index past the vertices", {{0, 1, 4}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}},
      {"part of a triangle", {{0, 1, 2, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})});
    g.collision = {c.layer};
    const std::u16string name = u"/m/bad" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl";
    log.Take();
    HModel m = Create(Put(name, MdlTestFile(g, MdlTestSkeleton())));
    EXPECT_TRUE(MdlHasLine(log.Take(), "load failed")) << c.what;
    EXPECT_FALSE(ModelIsReady(m)) << c.what;
    EXPECT_EQ(ModelGetCollisionLayerCount(m), 0u) << c.what;
  }
}

}  // namespace
