// The path map built from small fixtures of what a map gives its bloat
// (flat or stepped ground, prop outlines with portals, walls, placements):
// paths around props and over bridge planes, goals inside obstacles,
// disabled planes, no path, walks, the tile map and damaged chunks.
#include "engine/map/path/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/handle.h"
#include "engine/map/path/pathint.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr float SIDE = 1536.0f;  // 16 x 16 terrain cells

// A map of 16 x 16 flat terrain cells; its props and lines are added by
// each test.
struct Fixture {
  PathBloatInput input;
  MapWritePathSourceValues source;

  Fixture() {
    input.rect[0] = 0.0f;
    input.rect[1] = 0.0f;
    input.rect[2] = SIDE;
    input.rect[3] = SIDE;
    input.heightDims[0] = 16;
    input.heightDims[1] = 16;
    input.heights.assign(256, 0.0f);
    input.groupTable = {0};
  }
  // A closed outline of the given group; portal edges by index: the edge
  // from point i to point i + 1 leads to `portalGroup`.
  void AddOutline(u32 group, const std::vector<std::pair<float, float>>& points, float z = 0.0f,
                  std::vector<u32> portalEdges = {}, u16 portalGroup = 0) {
    for (size_t i = 0; i < points.size(); ++i) {
      PathCollPoint p{points[i].first, points[i].second, z, group, 0, 0, 0};
      if (i + 1 == points.size())
        p.flags |= PATH_POINT_CLOSE;
      for (u32 e : portalEdges)
        if (e == i) {
          p.flags |= PATH_POINT_PORTAL;
          p.portal = 1;
          p.portalGroup = portalGroup;
        }
      input.collisionPoints.push_back(p);
    }
  }
  void AddBox(float x0, float y0, float x1, float y1) {
    AddOutline(0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  // A deck of `group` (owned by `prop`) from y0 to y1 over x0..x1, joined
  // to the terrain along its south and north edges.
  void AddBridge(u32 group, u16 prop, float x0, float x1, float y0, float y1) {
    if (input.groupTable.size() <= group)
      input.groupTable.resize(group + 1, 0);
    input.groupTable[group] = prop;
    AddOutline(group, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, -50.0f, {0, 2}, 0);
  }
  TArray<u8> Bloat() const {
    const MapBytes src = MapWritePathSource(source);
    TArray<u8> out;
    MsProgress progress;
    EXPECT_TRUE(PathBloat(u32(src.size()), src.data(), input, &progress, &out));
    return out;
  }
  MapPath* Build() const {
    const TArray<u8> out = Bloat();
    const u32 words[4] = {1, 2, 3, 4};
    return PathLoad(words, out.Count(), out.Ptr(), nullptr);
  }
};

struct PathResult {
  std::vector<MapPathPoint> points;
  float length = 0.0f;
};

PathResult Find(const MapPath* path, MapPathPoint from, MapPathPoint to, float range = 0.0f,
                u32 maxCount = 64) {
  PathResult r;
  r.points.resize(maxCount);
  u32 count = 99;
  PathFind(path, from, to, range, maxCount, &count, r.points.data());
  r.points.resize(count);
  float x = from.x, y = from.y;
  for (const MapPathPoint& p : r.points) {
    r.length += std::hypot(p.x - x, p.y - y);
    x = p.x;
    y = p.y;
  }
  return r;
}

// Whether the segment passes through the inside of the box.
bool CrossesBox(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1) {
  for (u32 i = 0; i <= 200; ++i) {
    const float t = float(i) / 200.0f;
    const float x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
    if (x > x0 && x < x1 && y > y0 && y < y1)
      return true;
  }
  return false;
}

bool PathCrossesBox(const MapPathPoint& from, const PathResult& r, float x0, float y0, float x1,
                    float y1) {
  float x = from.x, y = from.y;
  for (const MapPathPoint& p : r.points) {
    if (CrossesBox(x, y, p.x, p.y, x0, y0, x1, y1))
      return true;
    x = p.x;
    y = p.y;
  }
  return false;
}

std::vector<u32> Planes(const PathResult& r) {
  std::vector<u32> planes;
  for (const MapPathPoint& p : r.points)
    if (planes.empty() || planes.back() != p.plane)
      planes.push_back(p.plane);
  return planes;
}

TEST(PathFind, GoesAroundAPropAndPullsTheCorridorTaut) {
  Fixture f;
  f.AddBox(600.0f, 300.0f, 900.0f, 1200.0f);
  MapPath* path = f.Build();
  ASSERT_NE(path, nullptr);
  const MapPathPoint from{400.0f, 700.0f, 0, 0}, to{1100.0f, 700.0f, 0, 0};
  const PathResult r = Find(path, from, to);
  ASSERT_GE(r.points.size(), 2u);
  EXPECT_EQ(r.points.back().x, to.x);
  EXPECT_EQ(r.points.back().y, to.y);
  EXPECT_FALSE(PathCrossesBox(from, r, 600.0f, 300.0f, 900.0f, 1200.0f));
  // Taut: round the nearer (south) end, two corners close to the prop.
  EXPECT_LT(r.points.size(), 5u);
  const float around = 2.0f * std::hypot(200.0f, 400.0f) + 300.0f;
  EXPECT_GT(r.length, 700.0f);
  EXPECT_LT(r.length, around + 150.0f);
  for (const MapPathPoint& p : r.points)
    EXPECT_EQ(p.plane, 0u);
  // A straight line with nothing in the way is one point.
  const PathResult clear = Find(path, {100.0f, 100.0f, 0, 0}, {1400.0f, 200.0f, 0, 0});
  ASSERT_EQ(clear.points.size(), 1u);
  EXPECT_FLOAT_EQ(clear.length, std::hypot(1300.0f, 100.0f));
  PathDestroy(path);
}

TEST(PathFind, WallsAndPlacementsBlockTheWay) {
  Fixture f;
  // A wall across the map with a gap at its east end, and a tree in the
  // middle of the gap's approach.
  const float wall[][2] = {{0.0f, 768.0f}, {700.0f, 768.0f}, {1200.0f, 768.0f}};
  for (u32 i = 0; i < 3; ++i) {
    MapCollSegment s{wall[i][0], wall[i][1], {i == 2 ? MAP_COLL_SEGMENT_END : 0u, 0, 0, 0}};
    f.input.segments.push_back(s);
  }
  f.input.placements.push_back({1000.0f, 400.0f, 60.0f});
  MapPath* path = f.Build();
  const MapPathPoint from{200.0f, 300.0f, 0, 0}, to{200.0f, 1200.0f, 0, 0};
  const PathResult r = Find(path, from, to);
  ASSERT_FALSE(r.points.empty());
  EXPECT_FALSE(PathCrossesBox(from, r, -1.0f, 760.0f, 1200.0f, 776.0f)) << "through the wall";
  EXPECT_GT(r.length, 2.0f * 1000.0f);
  float x = from.x, y = from.y;
  for (const MapPathPoint& p : r.points) {
    for (u32 i = 0; i <= 100; ++i) {
      const float t = float(i) / 100.0f;
      EXPECT_GT(std::hypot(x + (p.x - x) * t - 1000.0f, y + (p.y - y) * t - 400.0f), 60.0f);
    }
    x = p.x;
    y = p.y;
  }
  PathDestroy(path);
}

// A river across the map with two bridges: A on the direct way, B far east.
struct RiverFixture : Fixture {
  static constexpr u16 PROP_A = 5, PROP_B = 6;
  RiverFixture() {
    AddBox(-10.0f, 700.0f, SIDE + 10.0f, 850.0f);
    AddBridge(1, PROP_A, 250.0f, 386.0f, 600.0f, 950.0f);
    AddBridge(2, PROP_B, 1250.0f, 1386.0f, 600.0f, 950.0f);
  }
};

TEST(PathFind, CrossesABridgePlaneAndDetoursWhenItIsDisabled) {
  RiverFixture f;
  MapPath* path = f.Build();
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(PathGetPlaneCount(path), 3u);
  const u32 planeA = PathGetPropPlane(path, RiverFixture::PROP_A, 0);
  const u32 planeB = PathGetPropPlane(path, RiverFixture::PROP_B, 0);
  EXPECT_EQ(planeA, 1u);
  EXPECT_EQ(planeB, 2u);
  EXPECT_EQ(PathGetPropPlane(path, RiverFixture::PROP_A, 1), 0u);
  u32 prop = 0, layer = 9;
  EXPECT_TRUE(PathGetProp(path, planeB, &prop, &layer));
  EXPECT_EQ(prop, RiverFixture::PROP_B);
  EXPECT_EQ(layer, 0u);
  EXPECT_FALSE(PathGetProp(path, 0, &prop, &layer));
  EXPECT_FALSE(PathGetProp(path, 7, &prop, &layer));

  const MapPathPoint from{300.0f, 300.0f, 0, 0}, to{300.0f, 1300.0f, 0, 0};
  const PathResult over = Find(path, from, to);
  EXPECT_EQ(Planes(over), (std::vector<u32>{planeA, 0}));
  EXPECT_NEAR(over.length, 1000.0f, 1.0f) << "straight over the bridge";

  // The river itself is no plane of the map: the point mid-stream beside
  // the bridge is not walkable, the one on the deck is.
  const MapParams params{{0.0f, 0.0f, SIDE, SIDE}, 0, {}};
  EXPECT_FALSE(PathIsPointPathable(path, {600.0f, 775.0f, 0, 0}));
  EXPECT_TRUE(PathIsPointPathable(path, {300.0f, 775.0f, 0, 0}));
  EXPECT_TRUE(PathIsPointOnPlane(path, params, {300.0f, 775.0f, planeA, 0}));
  EXPECT_FALSE(PathIsPointOnPlane(path, params, {300.0f, 775.0f, 0, 0}));
  EXPECT_FALSE(PathIsPointOnPlane(path, params, {300.0f, 775.0f, planeB, 0}));

  PathDisablePlane(path, planeA);
  const PathResult detour = Find(path, from, to);
  EXPECT_EQ(Planes(detour), (std::vector<u32>{planeB, 0}));
  EXPECT_GT(detour.length, 2.0f * 900.0f);
  // One standing on the deck as it closes still walks off it.
  EXPECT_EQ(Planes(Find(path, {300.0f, 775.0f, planeA, 0}, to)), (std::vector<u32>{0}));

  PathDisablePlane(path, planeB);
  EXPECT_TRUE(Find(path, from, to).points.empty()) << "no bridge, no path";
  // The path to a point on the near bank still exists.
  EXPECT_EQ(Find(path, from, {1000.0f, 500.0f, 0, 0}).points.size(), 1u);

  PathEnablePlane(path, planeA);
  EXPECT_EQ(Planes(Find(path, from, to)), (std::vector<u32>{planeA, 0}));
  // The terrain cannot be disabled; unknown planes change nothing.
  PathDisablePlane(path, 0);
  PathDisablePlane(path, 99);
  EXPECT_TRUE(PathIsPlaneEnabled(path, 0));
  EXPECT_FALSE(Find(path, from, to).points.empty());
  PathDestroy(path);
}

TEST(PathFind, GoalsInsideObstaclesAndUnreachableGoals) {
  Fixture f;
  f.AddBox(600.0f, 600.0f, 900.0f, 900.0f);
  // A closed ring around the north-east corner.
  f.AddBox(1200.0f, 1180.0f, SIDE + 10.0f, 1220.0f);
  f.AddBox(1180.0f, 1180.0f, 1220.0f, SIDE + 10.0f);
  MapPath* path = f.Build();
  const MapPathPoint from{200.0f, 750.0f, 0, 0};

  // Inside the prop: the path ends at the nearest walkable point instead.
  const MapPathPoint inside{700.0f, 740.0f, 0, 0};
  const PathResult r = Find(path, from, inside);
  ASSERT_FALSE(r.points.empty());
  const MapPathPoint end = r.points.back();
  EXPECT_TRUE(PathIsPointPathable(path, end));
  EXPECT_LT(end.x, 600.0f);
  EXPECT_NEAR(end.y, 740.0f, 1.0f);
  EXPECT_GT(600.0f - end.x, 20.0f) << "kept the agent radius off the prop";

  struct Case {
    const char* what;
    MapPathPoint from, to;
    float range;
  } cases[] = {
      {"goal inside the closed ring", from, {1400.0f, 1400.0f, 0, 0}, 0.0f},
      {"start inside the closed ring", {1400.0f, 1400.0f, 0, 0}, from, 0.0f},
      {"start inside the prop", {750.0f, 750.0f, 0, 0}, from, 0.0f},
      {"start on a plane the map lacks", {200.0f, 200.0f, 4, 0}, from, 0.0f},
      {"goal past the range", from, {200.0f, 1400.0f, 0, 0}, 500.0f},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Find(path, c.from, c.to, c.range).points.empty()) << c.what;
  // Within range, and cut to the maximum count.
  EXPECT_FALSE(Find(path, from, {200.0f, 1400.0f, 0, 0}, 800.0f).points.empty());
  EXPECT_EQ(Find(path, from, {1100.0f, 750.0f, 0, 0}, 0.0f, 1).points.size(), 1u);
  PathDestroy(path);
}

TEST(PathFind, SteepGroundIsNotWalkable) {
  Fixture f;
  // A plateau 200 units up (z down) over vertex columns 9..15 and rows
  // 0..11: the cells round its edge (column 8, row 11) are too steep.
  for (u32 row = 0; row < 12; ++row)
    for (u32 col = 9; col < 16; ++col)
      f.input.heights[row * 16 + col] = -200.0f;
  MapPath* path = f.Build();
  u32 dims[2];
  std::vector<u8> tiles;
  PathGetTileMap(path, dims, &tiles);
  ASSERT_EQ(dims[0], 16u);
  ASSERT_EQ(dims[1], 16u);
  // Row 0 of the tile map is the north edge, like the terrain grid.
  for (u32 row = 0; row < 16; ++row)
    for (u32 col = 0; col < 16; ++col) {
      const bool steep = (col == 8 && row <= 11) || (row == 11 && col >= 8);
      EXPECT_EQ(tiles[row * 16 + col], steep ? 0 : 1) << row << "," << col;
    }
  // The plateau's top is flat but cannot be reached; the ground south of
  // it is reached round the cliff's foot.
  const MapPathPoint from{400.0f, 1200.0f, 0, 0};
  EXPECT_TRUE(Find(path, from, {1200.0f, 1200.0f, 0, 0}).points.empty());
  const PathResult r = Find(path, from, {1200.0f, 200.0f, 0, 0});
  ASSERT_FALSE(r.points.empty());
  EXPECT_FALSE(PathCrossesBox(from, r, 768.0f, 384.0f, SIDE, SIDE));
  PathDestroy(path);
}

TEST(PathDir, WalksUntilBlockedAndAcrossPlanes) {
  RiverFixture f;
  MapPath* path = f.Build();
  MapPathPoint out[8];
  u32 count = 0;
  const float north[2] = {0.0f, 1.0f};
  // Straight north from the bank into the river: stops at the water's edge.
  PathDir(path, {1000.0f, 300.0f, 0, 0}, north, 1000.0f, 0, 8, &count, out);
  ASSERT_EQ(count, 1u);
  EXPECT_NEAR(out[0].x, 1000.0f, 1e-3f);
  EXPECT_GT(out[0].y, 600.0f);
  EXPECT_LT(out[0].y, 700.0f);
  // Over bridge A: onto its plane and off it again.
  PathDir(path, {300.0f, 300.0f, 0, 0}, north, 1000.0f, 0, 8, &count, out);
  ASSERT_GE(count, 3u);
  EXPECT_EQ(out[0].plane, 1u);
  EXPECT_EQ(out[count - 1].plane, 0u);
  EXPECT_NEAR(out[count - 1].y, 1300.0f, 1e-2f);
  // Nowhere to start from.
  PathDir(path, {600.0f, 775.0f, 0, 0}, north, 100.0f, 0, 8, &count, out);
  EXPECT_EQ(count, 0u);
  PathDestroy(path);
}

TEST(PathQueryObstacle, TimeUntilAnObstacleOrTheEdge) {
  Fixture f;
  f.input.placements.push_back({1000.0f, 500.0f, 50.0f});
  MapPath* path = f.Build();
  const MapParams params{{0.0f, 0.0f, SIDE, SIDE}, 0, {}};
  float centre[2], radius = 0.0f;
  // 10 units of radius towards a tree 400 away at 100 units a second.
  PathMovement m{{600.0f, 500.0f, 0, 0}, {100.0f, 0.0f}, 10.0f};
  EXPECT_NEAR(PathQueryObstacle(path, params, m, centre, &radius), 3.4f, 1e-4f);
  EXPECT_EQ(centre[0], 1000.0f);
  EXPECT_EQ(radius, 50.0f);
  // Away from it: the map's west edge after 6 seconds.
  m.velocity[0] = -100.0f;
  EXPECT_NEAR(PathQueryObstacle(path, params, m, centre, &radius), 6.0f, 1e-4f);
  EXPECT_EQ(radius, 0.0f);
  m.velocity[0] = 0.0f;
  EXPECT_LT(PathQueryObstacle(path, params, m, centre, &radius), 0.0f) << "standing still";
  PathDestroy(path);
}

TEST(PathBloat, TwoBloatsAreIdenticalAndLoadAsWritten) {
  RiverFixture f;
  f.AddBox(1000.0f, 200.0f, 1100.0f, 300.0f);
  f.input.placements.push_back({500.0f, 1300.0f, 40.0f});
  const TArray<u8> a = f.Bloat();
  const TArray<u8> b = f.Bloat();
  ASSERT_EQ(a.Count(), b.Count());
  EXPECT_EQ(std::memcmp(a.Ptr(), b.Ptr(), a.Count()), 0);

  const u32 words[4] = {1, 2, 3, 4};
  MapPath* path = PathLoad(words, a.Count(), a.Ptr(), nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(PathIsInSync(path));
  TArray<u8> again;
  PathWriteData(path->data, &again);
  ASSERT_EQ(again.Count(), a.Count());
  EXPECT_EQ(std::memcmp(again.Ptr(), a.Ptr(), a.Count()), 0);
  // Every link joins trapezoids whose edges touch its portal.
  for (const PathLink& l : path->data.links) {
    const PathTrap& ta = path->data.traps[l.a];
    const PathTrap& tb = path->data.traps[l.b];
    EXPECT_TRUE(ta.plane != tb.plane || ta.y1 == tb.y0 || tb.y1 == ta.y0);
  }
  PathDestroy(path);

  // A terrain that does not cover the rectangle marks the map out of sync.
  f.input.heightDims[1] = 8;
  f.input.heights.resize(16 * 8);
  path = f.Build();
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(PathIsInSync(path));
  PathDestroy(path);
}

TEST(PathBloat, DamagedSourceDataAndRectanglesAreRefused) {
  Fixture f;
  QvLogCapture log;
  struct Case {
    const char* what;
    MapWritePathSourceValues source;
    float width;
    const char* line;
  } cases[] = {
      {"no subdivision", {0, 24.0f, 64.0f}, SIDE, "Path: source data do not read (subdivision)"},
      {"too fine", {9, 24.0f, 64.0f}, SIDE, "Path: source data do not read (subdivision)"},
      {"negative radius", {2, -1.0f, 64.0f}, SIDE, "Path: source data do not read (agent)"},
      {"step not a number", {2, 24.0f, NAN}, SIDE, "Path: source data do not read (agent)"},
      {"empty rectangle", {2, 24.0f, 64.0f}, 0.0f, "Path: the map rectangle gives no path grid"},
      {"huge rectangle", {2, 24.0f, 64.0f}, 1e9f, "Path: the map rectangle gives no path grid"},
  };
  for (const Case& c : cases) {
    f.source = c.source;
    f.input.rect[2] = c.width;
    const MapBytes src = MapWritePathSource(f.source);
    TArray<u8> out;
    EXPECT_FALSE(PathBloat(u32(src.size()), src.data(), f.input, nullptr, &out)) << c.what;
    EXPECT_EQ(out.Count(), 0u) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
  }
  MapBytes src = MapWritePathSource({});
  TArray<u8> out;
  f.input.rect[2] = SIDE;
  for (u32 cut : {0u, 1u, 19u}) {
    EXPECT_FALSE(PathBloat(cut, src.data(), f.input, nullptr, &out));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Path: source data do not read (size)"});
  }
  src[0] ^= 1;
  EXPECT_FALSE(PathBloat(u32(src.size()), src.data(), f.input, nullptr, &out));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Path: source data do not read (header)"});
}

// Prop outlines the bloat cannot use (off the map, not numbers, a group
// the group table lacks) give empty planes or none, never a crash.
TEST(PathBloat, UnusableOutlinesGiveEmptyPlanes) {
  Fixture f;
  f.AddBridge(1, 3, SIDE + 100.0f, SIDE + 300.0f, 100.0f, 300.0f);
  f.AddBridge(2, 4, NAN, 300.0f, 100.0f, NAN);
  f.AddOutline(7, {{100.0f, 100.0f}, {200.0f, 100.0f}, {200.0f, 200.0f}});
  f.AddBox(NAN, 0.0f, 100.0f, 100.0f);
  f.input.placements.push_back({NAN, 10.0f, 50.0f});
  MapPath* path = f.Build();
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(PathGetPlaneCount(path), 3u) << "the terrain and the two known groups";
  EXPECT_EQ(path->data.planes[1].trapCount, 0u);
  EXPECT_EQ(path->data.planes[2].trapCount, 0u);
  EXPECT_FALSE(PathIsInSync(path)) << "group 7 is not in the group table";
  EXPECT_TRUE(PathIsPointPathable(path, {50.0f, 50.0f, 0, 0}));
  PathDestroy(path);
}

void PutU32(TArray<u8>* b, u32 at, u32 v) {
  BytePut32(b->Ptr() + at, v);
}
void PutF32(TArray<u8>* b, u32 at, float v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  BytePut32(b->Ptr() + at, bits);
}

TEST(PathLoad, DamagedChunksAreRefusedWithALogLine) {
  RiverFixture f;
  const TArray<u8> good = f.Bloat();
  const u32 planes = PATH_HEADER_BYTES;
  const u32 traps = planes + 3 * PATH_PLANE_BYTES;
  const u32 trapCount = ByteGet32(good.Ptr() + 40);
  const u32 links = traps + trapCount * PATH_TRAP_BYTES;
  ASSERT_GT(ByteGet32(good.Ptr() + 44), 0u);
  struct Case {
    const char* what;
    std::function<void(TArray<u8>*)> damage;
    const char* line;
  } cases[] = {
      {"magic", [](TArray<u8>* b) { PutU32(b, 0, 0x12345678); }, "Path: corrupt chunk (magic)"},
      {"version", [](TArray<u8>* b) { PutU32(b, 4, 2); },
       "Path: unsupported version 2 (expected 1)"},
      {"cut header", [](TArray<u8>* b) { b->SetCount(30); }, "Path: corrupt chunk (header)"},
      {"cut records", [](TArray<u8>* b) { b->SetCount(b->Count() - 1); },
       "Path: corrupt chunk (record counts)"},
      {"trapezoid count past the end", [](TArray<u8>* b) { PutU32(b, 40, 0x40000000); },
       "Path: corrupt chunk (record counts)"},
      {"inside-out rectangle", [](TArray<u8>* b) { PutF32(b, 12, 5000.0f); },
       "Path: corrupt chunk (rectangle)"},
      {"cell size", [](TArray<u8>* b) { PutF32(b, 28, 0.0f); }, "Path: corrupt chunk (cell size)"},
      {"plane past its trapezoids", [=](TArray<u8>* b) { PutU32(b, planes + 16, trapCount + 1); },
       "Path: corrupt chunk (plane)"},
      {"terrain plane owned by a prop", [=](TArray<u8>* b) { PutU32(b, planes, 3); },
       "Path: corrupt chunk (plane owner)"},
      {"trapezoid of another plane", [=](TArray<u8>* b) { PutU32(b, traps, 2); },
       "Path: corrupt chunk (trapezoid)"},
      {"trapezoid not a number", [=](TArray<u8>* b) { PutF32(b, traps + 4, NAN); },
       "Path: corrupt chunk (trapezoid)"},
      {"trapezoid outside the map", [=](TArray<u8>* b) { PutF32(b, traps + 12, -5000.0f); },
       "Path: corrupt chunk (trapezoid)"},
      {"link past the trapezoids", [=](TArray<u8>* b) { PutU32(b, links, trapCount); },
       "Path: corrupt chunk (link)"},
  };
  QvLogCapture log;
  const u32 words[4] = {};
  for (const Case& c : cases) {
    TArray<u8> bad;
    bad.SetCount(good.Count());
    std::memcpy(bad.Ptr(), good.Ptr(), good.Count());
    c.damage(&bad);
    EXPECT_EQ(PathLoad(words, bad.Count(), bad.Ptr(), nullptr), nullptr) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
  }
  EXPECT_EQ(PathLoad(words, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Path: corrupt chunk (no data)"});
}

// Trapezoids stacked over the whole of the largest map each fill every
// lookup bucket; enough of them would overflow the bucket index.
TEST(PathLoad, StackedMapWideTrapezoidsAreRefused) {
  const float side = float(PATH_MAX_GRID) * PATH_TILE;
  PathMapData d;
  d.rect[2] = side;
  d.rect[3] = side;
  const u32 stacked = 4100;
  d.planes.push_back({PATH_NO_PROP, 0, 0.0f, 0, stacked});
  d.traps.assign(stacked, PathTrap{0, 0.0f, side, 0.0f, side, 0.0f, side});
  TArray<u8> bytes;
  PathWriteData(d, &bytes);
  QvLogCapture log;
  const u32 words[4] = {};
  EXPECT_EQ(PathLoad(words, bytes.Count(), bytes.Ptr(), nullptr), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Path: corrupt chunk (overlapping trapezoids)"});
}

TEST(PathCreate, AnEmptyMapHasNoPaths) {
  const u32 words[4] = {7, 8, 9, 10};
  const MapPathPoint start{0.0f, 0.0f, 0, 0};
  MapPath* path = PathCreate(words, 1, &start);
  EXPECT_TRUE(PathIsInSync(path));
  EXPECT_EQ(PathGetPlaneCount(path), 1u);
  EXPECT_FALSE(PathIsPointPathable(path, start));
  EXPECT_TRUE(Find(path, start, {10.0f, 10.0f, 0, 0}).points.empty());
  u32 dims[2];
  std::vector<u8> tiles;
  PathGetTileMap(path, dims, &tiles);
  EXPECT_EQ(tiles, std::vector<u8>(size_t(dims[0]) * dims[1], 0));
  PathDestroy(path);
  PathDestroy(nullptr);
}

TEST(PathDebug, TheDebugModelComesOnlyWhenSwitchedOn) {
  RiverFixture f;
  MapPath* path = f.Build();
  TArray<HHandle> models;
  PathCollectDebugModel(path, &models);
  EXPECT_EQ(models.Count(), 0u);
  PathToggleDebug(path, true);
  PathCollectDebugModel(path, &models);
  ASSERT_EQ(models.Count(), 1u);
  EXPECT_NE(models[0], HHandle(0));
  // Later frames hand out the same borrowed model: the list's holder never
  // closes it, so nothing may be opened for it frame after frame.
  const u32 handles = HandleGetAllocCount();
  for (int frame = 0; frame < 3; ++frame) {
    models.SetCount(0);
    PathCollectDebugModel(path, &models);
    ASSERT_EQ(models.Count(), 1u);
  }
  EXPECT_EQ(HandleGetAllocCount(), handles);
  PathToggleDebug(path, false);
  models.SetCount(0);
  PathCollectDebugModel(path, &models);
  EXPECT_EQ(models.Count(), 0u);
  // The path map's end closes the model.
  PathDestroy(path);
  EXPECT_LT(HandleGetAllocCount(), handles);
}

}  // namespace
