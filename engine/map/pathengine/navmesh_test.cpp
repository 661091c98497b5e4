// The navigation-mesh adapter over meshes the map writer builds with
// Recast: altitude inside and outside the mesh, paths and walks, and
// damaged chunks refused before the library sees them.
#include "engine/map/pathengine/navmesh.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/testing/qvlog.h"

namespace {

constexpr float FLOOR_Z = -100.0f;  // 100 units up

void AddQuad(std::vector<MapWriteNavTriangle>* tris, float x0, float y0, float x1, float y1,
             float z) {
  tris->push_back({{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}}});
  tris->push_back({{{x0, y0, z}, {x1, y1, z}, {x0, y1, z}}});
}

// An L of floor: a 2000 x 600 strip along the south and a 600 x 2000 strip
// up the west side.
std::vector<MapWriteNavTriangle> LFloor() {
  std::vector<MapWriteNavTriangle> tris;
  AddQuad(&tris, 0.0f, 0.0f, 2000.0f, 600.0f, FLOOR_Z);
  // Wound the other way: the writer turns every triangle to face up.
  tris.push_back({{{0.0f, 600.0f, FLOOR_Z}, {600.0f, 2000.0f, FLOOR_Z}, {600.0f, 600.0f, FLOOR_Z}}});
  tris.push_back({{{0.0f, 600.0f, FLOOR_Z}, {0.0f, 2000.0f, FLOOR_Z}, {600.0f, 2000.0f, FLOOR_Z}}});
  return tris;
}

const MapBytes& LChunk() {
  static const MapBytes chunk = MapWriteNavMesh(LFloor(), MapWriteNavSettings{});
  return chunk;
}

class PeMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(LChunk().empty());
    m_pe = PeLoad(u32(LChunk().size()), LChunk().data());
    ASSERT_NE(m_pe, nullptr);
  }
  void TearDown() override { PeDestroy(m_pe); }
  MapPathEngine* m_pe = nullptr;
};

TEST_F(PeMesh, AltitudeInsideAndOutsideTheMesh) {
  EXPECT_TRUE(PeIsLoaded(m_pe));
  struct Case {
    float x, y;
    bool found;
  } cases[] = {
      {1000.0f, 300.0f, true},   // the south strip
      {300.0f, 1500.0f, true},   // the west strip
      {1500.0f, 1500.0f, false}, // inside the L's corner, no floor
      {-500.0f, 300.0f, false},  // west of everything
      {1000.0f, 5.0f, false},    // within the agent radius of the edge
  };
  for (const Case& c : cases) {
    float altitude = 1.0f;
    EXPECT_EQ(PeQueryAltitude(m_pe, {c.x, c.y, 0, 0}, &altitude), c.found) << c.x << "," << c.y;
    if (c.found)
      EXPECT_NEAR(altitude, FLOOR_Z, 8.0f);
    else
      EXPECT_EQ(altitude, 0.0f);
  }
}

TEST_F(PeMesh, PathsBendRoundCornersAndEndAtTheGoal) {
  MapPathPoint points[16];
  u32 count = 0;
  const MapPathPoint from{1800.0f, 300.0f, 0, 0}, to{300.0f, 1800.0f, 0, 0};
  PeFindPath(m_pe, from, to, 0, 0.0f, 16, &count, points);
  ASSERT_GE(count, 2u) << "round the inner corner of the L-shaped floor";
  EXPECT_NEAR(points[count - 1].x, to.x, 1.0f);
  EXPECT_NEAR(points[count - 1].y, to.y, 1.0f);
  float length = 0.0f, x = from.x, y = from.y;
  for (u32 i = 0; i < count; ++i) {
    EXPECT_FALSE(points[i].x > 620.0f && points[i].y > 620.0f) << "corner off the floor";
    length += std::hypot(points[i].x - x, points[i].y - y);
    x = points[i].x;
    y = points[i].y;
  }
  EXPECT_GT(length, std::hypot(1500.0f, 1500.0f));

  struct Case {
    const char* what;
    MapPathPoint to;
    float range;
    u32 maxCount;
    u32 count;
  } cases[] = {
      {"straight", {200.0f, 300.0f, 0, 0}, 0.0f, 16, 1},
      {"cut to the maximum", to, 0.0f, 1, 1},
      {"longer than the range", to, 1000.0f, 16, 0},
      {"goal off the mesh", {1500.0f, 1500.0f, 0, 0}, 0.0f, 16, 0},
  };
  for (const Case& c : cases) {
    PeFindPath(m_pe, from, c.to, 0, c.range, c.maxCount, &count, points);
    EXPECT_EQ(count, c.count) << c.what;
  }
  PeFindPath(m_pe, {-50.0f, 300.0f, 0, 0}, to, 0, 0.0f, 16, &count, points);
  EXPECT_EQ(count, 0u) << "start off the mesh";
}

TEST_F(PeMesh, WalksSlideAlongTheEdge) {
  MapPathPoint point;
  u32 count = 0;
  const float east[2] = {5000.0f, 0.0f};
  PeFindDirection(m_pe, {1000.0f, 300.0f, 0, 0}, east, 0, 1, &count, &point);
  ASSERT_EQ(count, 1u);
  EXPECT_GT(point.x, 1900.0f);
  EXPECT_LT(point.x, 2000.0f);
  EXPECT_NEAR(point.y, 300.0f, 1.0f);
  const float shortStep[2] = {100.0f, 0.0f};
  PeFindDirection(m_pe, {1000.0f, 300.0f, 0, 0}, shortStep, 0, 1, &count, &point);
  ASSERT_EQ(count, 1u);
  EXPECT_NEAR(point.x, 1100.0f, 0.5f);
  PeFindDirection(m_pe, {1500.0f, 1500.0f, 0, 0}, shortStep, 0, 1, &count, &point);
  EXPECT_EQ(count, 0u);
}

TEST(PeAdapter, AnEmptyAdapterAnswersNothing) {
  MapPathEngine* pe = PeCreate();
  EXPECT_FALSE(PeIsLoaded(pe));
  float altitude = 5.0f;
  EXPECT_FALSE(PeQueryAltitude(pe, {0.0f, 0.0f, 0, 0}, &altitude));
  EXPECT_EQ(altitude, 0.0f);
  MapPathPoint points[4];
  u32 count = 9;
  PeFindPath(pe, {0.0f, 0.0f, 0, 0}, {10.0f, 0.0f, 0, 0}, 0, 0.0f, 4, &count, points);
  EXPECT_EQ(count, 0u);
  PeDestroy(pe);
  PeDestroy(nullptr);
}

TEST(PeAdapter, TheWriterIsDeterministicAndRefusesNothingWalkable) {
  EXPECT_EQ(MapWriteNavMesh(LFloor(), MapWriteNavSettings{}), LChunk());
  EXPECT_TRUE(MapWriteNavMesh({}, MapWriteNavSettings{}).empty());
  // A wall: nothing a character stands on.
  std::vector<MapWriteNavTriangle> wall{{{{0.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f},
                                          {500.0f, 0.0f, -500.0f}}}};
  EXPECT_TRUE(MapWriteNavMesh(wall, MapWriteNavSettings{}).empty());
}

// Offsets inside the chunk: our header, then the tile.
constexpr u32 TILE = PE_HEADER_BYTES;
u32 Align4(u32 v) {
  return (v + 3) & ~3u;
}

TEST(PeAdapter, DamagedChunksAreRefusedBeforeTheLibraryReadsThem) {
  const MapBytes& good = LChunk();
  dtMeshHeader h;
  std::memcpy(&h, good.data() + TILE, sizeof(h));
  const u32 verts = TILE + Align4(sizeof(dtMeshHeader));
  const u32 polys = verts + Align4(12 * u32(h.vertCount));
  const u32 details = polys + Align4(sizeof(dtPoly) * u32(h.polyCount)) +
                      Align4(sizeof(dtLink) * u32(h.maxLinkCount));
  const u32 detailTris = details + Align4(sizeof(dtPolyDetail) * u32(h.detailMeshCount)) +
                         Align4(12 * u32(h.detailVertCount));
  const u32 nodes = detailTris + Align4(4 * u32(h.detailTriCount));
  const u32 links = polys + Align4(sizeof(dtPoly) * u32(h.polyCount));
  ASSERT_GT(h.bvNodeCount, 0);
  const auto put32 = [](MapBytes* b, u32 at, u32 v) { BytePut32(b->data() + at, v); };
  const auto putFloat = [](MapBytes* b, u32 at, float v) { std::memcpy(b->data() + at, &v, 4); };
  u32 edges = 0;
  for (int i = 0; i < h.polyCount; ++i)
    edges += good[polys + sizeof(dtPoly) * i + offsetof(dtPoly, vertCount)];
  ASSERT_GE(u32(h.maxLinkCount), edges);
  // A link section of `count` links, the tile's sizes kept true.
  const auto setLinks = [&](MapBytes* b, u32 count) {
    const u32 cut = Align4(sizeof(dtLink) * u32(h.maxLinkCount)) - Align4(sizeof(dtLink) * count);
    b->erase(b->begin() + links, b->begin() + links + cut);
    put32(b, TILE + offsetof(dtMeshHeader, maxLinkCount), count);
    put32(b, 8, u32(b->size()) - TILE);
  };
  dtPolyDetail detail0;
  std::memcpy(&detail0, good.data() + details, sizeof(detail0));
  struct Case {
    const char* what;
    std::function<void(MapBytes*)> damage;
    const char* line;
  } cases[] = {
      {"magic", [&](MapBytes* b) { put32(b, 0, 0); }, "PathEngine: corrupt chunk (header)"},
      {"version", [&](MapBytes* b) { put32(b, 4, 2); }, "PathEngine: corrupt chunk (header)"},
      {"cut short", [](MapBytes* b) { b->pop_back(); }, "PathEngine: corrupt chunk (size)"},
      {"only the header", [](MapBytes* b) { b->resize(8); }, "PathEngine: corrupt chunk (header)"},
      {"tile magic", [&](MapBytes* b) { put32(b, TILE, 0); }, "PathEngine: corrupt chunk (tile magic)"},
      {"tile position", [&](MapBytes* b) { put32(b, TILE + 8, 1); },
       "PathEngine: corrupt chunk (tile position)"},
      {"polygon count past the data", [&](MapBytes* b) { put32(b, TILE + 24, u32(h.polyCount) + 1); },
       "PathEngine: corrupt chunk (tile counts)"},
      {"negative vertex count", [&](MapBytes* b) { put32(b, TILE + 28, 0xFFFFFFFF); },
       "PathEngine: corrupt chunk (tile counts)"},
      {"tile larger than its sections", [&](MapBytes* b) {
         b->insert(b->end(), 4, 0);
         put32(b, 8, u32(b->size()) - TILE);
       },
       "PathEngine: corrupt chunk (tile size)"},
      {"polygon vertex", [&](MapBytes* b) { BytePut16(b->data() + polys + 4, 0xFFF0); },
       "PathEngine: corrupt chunk (polygon vertex)"},
      {"polygon neighbour", [&](MapBytes* b) { BytePut16(b->data() + polys + 16, 0x7FFF); },
       "PathEngine: corrupt chunk (polygon neighbour)"},
      {"detail mesh", [&](MapBytes* b) { put32(b, details, 0x7FFFFFFF); },
       "PathEngine: corrupt chunk (detail mesh)"},
      {"detail triangle", [&](MapBytes* b) { (*b)[detailTris] = 200; },
       "PathEngine: corrupt chunk (detail triangle)"},
      {"bounding volume", [&](MapBytes* b) { put32(b, nodes + 12, u32(h.polyCount)); },
       "PathEngine: corrupt chunk (bounding volume)"},
      // What Detour reads without checking: no link section (its free list
      // and first link land on the detail meshes), fewer links than edges,
      // a polygon without detail triangles, detail triangles without a
      // boundary edge (a point beside the polygon has nowhere to go), far
      // coordinates and a quantisation past 16 bits.
      {"no links", [&](MapBytes* b) { setLinks(b, 0); }, "PathEngine: corrupt chunk (links)"},
      {"fewer links than polygon edges", [&](MapBytes* b) { setLinks(b, edges - 1); },
       "PathEngine: corrupt chunk (links)"},
      {"polygon without detail triangles",
       [&](MapBytes* b) { (*b)[details + offsetof(dtPolyDetail, triCount)] = 0; },
       "PathEngine: corrupt chunk (detail mesh)"},
      {"detail triangles without a boundary edge",
       [&](MapBytes* b) {
         for (u32 t = 0; t < detail0.triCount; ++t)
           (*b)[detailTris + 4 * (detail0.triBase + t) + 3] = 0;
       },
       "PathEngine: corrupt chunk (detail edges)"},
      {"vertex far away", [&](MapBytes* b) { putFloat(b, verts, 1.0e30f); },
       "PathEngine: corrupt chunk (tile vertices)"},
      {"quantisation past 16 bits",
       [&](MapBytes* b) { putFloat(b, TILE + offsetof(dtMeshHeader, bvQuantFactor), 1.0e6f); },
       "PathEngine: corrupt chunk (tile bounds)"},
      // The tile's width is the mesh's tile size; a point query over a
      // tile a millionth wide walked millions of tile places.
      {"tile narrower than a point query",
       [&](MapBytes* b) {
         putFloat(b, TILE + offsetof(dtMeshHeader, bmax), h.bmin[0] + 1.0e-6f);
       },
       "PathEngine: corrupt chunk (tile bounds)"},
  };
  QvLogCapture log;
  for (const Case& c : cases) {
    MapBytes bad = good;
    c.damage(&bad);
    EXPECT_EQ(PeLoad(u32(bad.size()), bad.data()), nullptr) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
  }
  EXPECT_EQ(PeLoad(0, nullptr), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"PathEngine: corrupt chunk (header)"});
}

}  // namespace
