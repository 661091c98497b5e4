// Line of sight over hand-made Sight chunks: plain and swept queries, a
// segment starting inside a solid, door states, query kinds, the k-d walk
// and damaged chunks.
#include "engine/map/sight/mapsight.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/map/maptest_util.h"
#include "tools/mapwrite/sightwrite.h"

namespace mapsight_test {

namespace {

const u32 WORDS[4] = {0, 0, 0, 0};
const float RECT[4] = {-6144, -6144, 6144, 6144};

// A 20-unit cube around the model origin.
MapWriteSightSolid Cube(u32 flags) {
  return {flags,
          {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10}, {0, -1, 0, -10}, {0, 0, 1, -10},
           {0, 0, -1, -10}}};
}

// A placement of model `model` at world (x, y, 0).
MapWriteSightPlacement At(u32 model, float x, float y, u32 id = SIGHT_NO_ID) {
  MapWriteSightPlacement p;
  p.model = model;
  p.rows[0][3] = -x;
  p.rows[1][3] = -y;
  p.id = id;
  return p;
}

MapSight* Import(const MapBytes& chunk) {
  return StImport(WORDS, RECT, u32(chunk.size()), chunk.data());
}

struct SightFixture {
  MapSight* sight;
  explicit SightFixture(const MapWriteSightValues& values) : sight(Import(MapWriteSight(values))) {}
  ~SightFixture() { StDestroy(sight); }
  float Query(const float from[3], const float to[3], u32 flags = 0, float radius = 0.0f,
              bool* blocked = nullptr) {
    float t = -5.0f;
    const bool b = StIsLineOfSight(sight, from, to, flags, &t, radius);
    if (blocked)
      *blocked = b;
    EXPECT_EQ(b, t < 1.0f);
    return t;
  }
};

TEST(MapSight, PlainAndSweptQueriesAgainstACube) {
  MapWriteSightValues values;
  values.models = {{{Cube(SIGHT_QUERY_B)}}};
  values.placements = {At(0, 0, 0)};
  values.nodes = {{0.0f, {0}, {-1, -1}}};
  SightFixture f(values);
  ASSERT_NE(f.sight, nullptr);
  struct Case {
    const char* what;
    float from[3], to[3];
    float radius;
    bool blocked;
    float t;
  } cases[] = {
      {"through", {-100, 0, 0}, {100, 0, 0}, 0, true, 0.45f},
      {"backwards", {100, 0, 0}, {-100, 0, 0}, 0, true, 0.45f},
      {"beside", {-100, 15, 0}, {100, 15, 0}, 0, false, 1},
      {"short of it", {-100, 0, 0}, {-20, 0, 0}, 0, false, 1},
      {"ending inside", {-100, 0, 0}, {0, 0, 0}, 0, true, 0.9f},
      {"starting inside", {0, 0, 0}, {100, 0, 0}, 0, false, 1},
      {"starting inside, swept", {0, 0, 0}, {100, 0, 0}, 1, true, 0},
      {"beside, swept wide", {-100, 15, 0}, {100, 15, 0}, 10, true, 0.4f},
      {"beside, swept narrow", {-100, 15, 0}, {100, 15, 0}, 2, false, 1},
      {"swept through", {-100, 0, 0}, {100, 0, 0}, 10, true, 0.4f},
      {"touching a face at its end", {-100, 0, 0}, {-10, 0, 0}, 0, false, 1},
  };
  for (const Case& c : cases) {
    bool blocked = false;
    const float t = f.Query(c.from, c.to, 0, c.radius, &blocked);
    EXPECT_EQ(blocked, c.blocked) << c.what;
    EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
  }
}

TEST(MapSight, DoorSolidsCountOnlyInTheirStateAndQueryKindsSelectSolids) {
  MapWriteSightValues values;
  values.models = {{{Cube(SIGHT_QUERY_B | SIGHT_SOLID_STATE1)}},
                   {{Cube(SIGHT_QUERY_B | SIGHT_SOLID_STATE2)}},
                   {{Cube(SIGHT_QUERY_A)}}};
  values.placements = {At(0, 0, 0, 77), At(1, 0, 100, 78), At(2, 0, 200)};
  values.nodes = {{0.0f, {0, 1, 2}, {-1, -1}}};
  SightFixture f(values);
  ASSERT_NE(f.sight, nullptr);
  const float a0[3] = {-100, 0, 0}, b0[3] = {100, 0, 0};
  const float a1[3] = {-100, 100, 0}, b1[3] = {100, 100, 0};
  const float a2[3] = {-100, 200, 0}, b2[3] = {100, 200, 0};
  struct Case {
    u32 id, state;
    bool door1, door2;
  } cases[] = {{0, 0, false, false}, {77, 1, true, false}, {77, 2, false, false},
               {78, 2, false, true}, {78, 1, false, false}, {999, 1, false, false}};
  for (const Case& c : cases) {
    StSetPlacementState(f.sight, 77, 0);
    StSetPlacementState(f.sight, 78, 0);
    StSetPlacementState(f.sight, c.id, c.state);
    bool blocked = false;
    f.Query(a0, b0, 0, 0, &blocked);
    EXPECT_EQ(blocked, c.door1) << c.id << " " << c.state;
    f.Query(a1, b1, 0, 0, &blocked);
    EXPECT_EQ(blocked, c.door2) << c.id << " " << c.state;
  }
  // The third cube blocks only queries of kind A; 0 asks for kind B.
  struct Kind {
    u32 flags;
    bool blocked;
  } kinds[] = {{0, false}, {SIGHT_QUERY_B, false}, {SIGHT_QUERY_A, true},
               {SIGHT_QUERY_KINDS, true}};
  for (const Kind& k : kinds) {
    bool blocked = false;
    f.Query(a2, b2, k.flags, 0, &blocked);
    EXPECT_EQ(blocked, k.blocked) << k.flags;
  }
}

TEST(MapSight, TheTreeChoosesTheNodesAndAPlacementIsTestedOncePerQuery) {
  // The root splits x at 0; a cube at x = -50 is listed, on purpose, only
  // under child 1 (x > 0), and a cube at x = 300 in both children.
  MapWriteSightValues values;
  values.models = {{{Cube(SIGHT_QUERY_B)}}};
  values.placements = {At(0, -50, 0), At(0, 300, 0)};
  values.nodes = {{0.0f, {}, {1, 2}}, {0.0f, {1}, {-1, -1}}, {0.0f, {0, 1}, {-1, -1}}};
  SightFixture f(values);
  ASSERT_NE(f.sight, nullptr);
  struct Case {
    const char* what;
    float from[3], to[3];
    float radius;
    bool blocked;
  } cases[] = {
      {"west only: child 0", {-100, 0, 0}, {-20, 0, 0}, 0, false},
      {"straddling", {-100, 0, 0}, {100, 0, 0}, 0, true},
      {"swept within the radius of the split", {-100, 0, 0}, {-3, 0, 0}, 5, true},
      {"swept farther off", {-100, 0, 0}, {-30, 0, 0}, 5, false},
      {"east", {250, 0, 0}, {400, 0, 0}, 0, true},
  };
  for (const Case& c : cases) {
    bool blocked = false;
    f.Query(c.from, c.to, 0, c.radius, &blocked);
    EXPECT_EQ(blocked, c.blocked) << c.what;
  }
  // The cube in both children was stamped by the last query, once.
  EXPECT_EQ(f.sight->stamps[1], f.sight->queryCounter);
}

TEST(MapSight, WithoutSightDataNothingBlocks) {
  MapSight* sight = StCreate(WORDS, RECT);
  const float a[3] = {0, 0, 0}, b[3] = {1000, 0, 0};
  float t = -5.0f;
  EXPECT_FALSE(StIsLineOfSight(sight, a, b, 0, &t, 0.0f));
  EXPECT_EQ(t, -5.0f) << "left alone";
  StSetPlacementState(sight, 1, 1);
  StDestroy(sight);
  // The same for an empty Bloated chunk.
  sight = Import(MapWriteSightBlobs({}, {}, {}));
  ASSERT_NE(sight, nullptr);
  EXPECT_FALSE(StIsLineOfSight(sight, a, b, 0, &t, 3.0f));
  StDestroy(sight);
}

TEST(MapSight, DamagedChunksAreRefused) {
  MapWriteSightValues good;
  good.models = {{{Cube(SIGHT_QUERY_B)}}};
  good.placements = {At(0, 0, 0, 5)};
  good.nodes = {{0.0f, {0}, {1, -1}}, {0.0f, {0}, {-1, -1}}};
  const MapBytes whole = MapWriteSight(good);
  MapSight* sight = Import(whole);
  ASSERT_NE(sight, nullptr);
  StDestroy(sight);

  auto with = [&](const std::function<void(MapWriteSightValues*)>& change) {
    MapWriteSightValues v = good;
    change(&v);
    return MapWriteSight(v);
  };
  // Blobs taken from the good chunk: nodes at 13, placements after them.
  const MapBytes nodes(whole.begin() + 13, whole.begin() + 13 + 40);
  const MapBytes placements(whole.begin() + 58, whole.begin() + 58 + 56);
  const MapBytes models(whole.begin() + 119, whole.end() - 5);
  // A copy of bytes with one byte changed.
  auto patched = [](MapBytes bytes, size_t at, u8 value) {
    bytes[at] = value;
    return bytes;
  };
  const MapBytes beyond = patched(nodes, 4, 200);
  const MapBytes selfChild = patched(nodes, 20, 20);
  const MapBytes badCount = patched(nodes, 12, 9);
  const MapBytes hugeCount = patched(nodes, 15, 0x40);
  const MapBytes farModel = patched(placements, 0, 200);
  const MapBytes badSolid = patched(models, 4, 0xF0);
  const MapBytes manyPlanes = patched(models, 12, 7);
  const MapBytes noEnd = patched(whole, whole.size() - 5, 3);
  struct Case {
    const char* what;
    MapBytes data;
  } cases[] = {
      {"version", MapWriteSightBlobs(nodes, placements, models, 3)},
      {"placements not whole", MapWriteSightBlobs(nodes, MapBytes(placements.begin(), placements.end() - 1), models)},
      {"child beyond the blob", MapWriteSightBlobs(beyond, placements, models)},
      {"child is itself", MapWriteSightBlobs(selfChild, placements, models)},
      {"placement index", with([](auto* v) { v->nodes[1].placements = {1}; })},
      {"placement count past the node", MapWriteSightBlobs(badCount, placements, models)},
      {"huge placement count", MapWriteSightBlobs(hugeCount, placements, models)},
      {"model offset", MapWriteSightBlobs(nodes, farModel, models)},
      {"solid offset", MapWriteSightBlobs(nodes, placements, badSolid)},
      {"planes past the blob", MapWriteSightBlobs(nodes, placements, manyPlanes)},
      {"end tag", noEnd},
      {"stripped form", MapWriteSightStripped()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Import(c.data), nullptr) << c.what;
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_EQ(Import(MapBytes(whole.begin(), whole.begin() + cut)), nullptr) << cut;
  EXPECT_EQ(StImport(WORDS, RECT, 0, nullptr), nullptr);
}

TEST(MapSight, ATreeDeeperThanAnyBuildIsRefused) {
  MapWriteSightValues values;
  values.models = {{{Cube(SIGHT_QUERY_B)}}};
  values.placements = {At(0, 0, 0)};
  for (s32 i = 0; i < 70; ++i)
    values.nodes.push_back({0.0f, {}, {i + 1 < 70 ? i + 1 : -1, -1}});
  EXPECT_EQ(Import(MapWriteSight(values)), nullptr);
  values.nodes.resize(60);
  values.nodes.back().children[0] = -1;
  MapSight* sight = Import(MapWriteSight(values));
  EXPECT_NE(sight, nullptr);
  StDestroy(sight);
}

}  // namespace

}  // namespace mapsight_test
