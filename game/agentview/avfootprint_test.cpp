#include "game/agentview/avfootprint.h"

#include <cmath>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/map/maptest_util.h"
#include "game/agentview/av.h"
#include "game/mission/missioncli.h"
#include "engine/model/mdltest_fixture.h"
#include "tools/testing/qvtest.h"

namespace {

// ---- marker grid ----

TEST(MarkerGrid, HalfOpenCellsOneMarkerEachAndKeptApart) {
  CMarkerGrid grid;
  const float rect[4] = {-1152, 0, 3456, 2304};  // 4 x 2 cells, 5 x 3 entries
  grid.Make(rect);
  ASSERT_EQ(grid.Width(), 5u);
  ASSERT_EQ(grid.Height(), 3u);
  auto at = [&](u32 c, u32 r) { return grid.Entries()[c + r * grid.Width()]; };

  grid.Add(3456, 100);  // on the maximum x: outside
  grid.Add(100, 2304);  // on the maximum y: outside
  grid.Add(-1153, 10);  // below the minimum
  for (u32 i = 0; i < 15; ++i)
    EXPECT_EQ(grid.Entries()[i], 0u);
  grid.Add(-1152, 0);  // on the minimum: inside, at the cell's corner
  EXPECT_EQ(at(0, 0), 0x8000u);

  // The place inside the cell in steps of 1/63: half way is 31.
  grid.Add(576 + 1152, 576);
  EXPECT_EQ(at(2, 0), 0x8000u | (31u << 6) | 31u);
  float x = 0, y = 0;
  grid.MarkerPlace(2, 0, at(2, 0), &x, &y);
  EXPECT_NEAR(x, 1152 + 31.0f / 63 * 1152, 1e-3);
  EXPECT_NEAR(y, 31.0f / 63 * 1152, 1e-3);

  // A second point in a marked cell changes nothing.
  grid.Add(1152 + 1000, 1000);
  EXPECT_EQ(at(2, 0), 0x8000u | (31u << 6) | 31u);

  // A point in an empty neighbouring cell nearer than 1152 to the marker
  // leaves nothing; once 1152 away it is marked.
  const float mx = 1152 + 31.0f / 63 * 1152, my = 31.0f / 63 * 1152;
  grid.Add(mx + 1100, my + 100);
  EXPECT_EQ(at(3, 0), 0u);
  grid.Add(mx + 1152.5f, my);
  EXPECT_NE(at(3, 0), 0u);

  // Bits 12..14 are never set.
  for (u32 i = 0; i < 15; ++i)
    EXPECT_EQ(grid.Entries()[i] & 0x7000, 0u);

  // A damaged rectangle makes no grid, and adding does nothing.
  const float bad[4] = {0, 0, 1e30f, 1e30f};
  grid.Make(bad);
  EXPECT_EQ(grid.Entries(), nullptr);
  grid.Add(10, 10);
}

// ---- map context ----

TEST(MapContext, FollowsTheMissionClientAndEndsWithShutdown) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  IAvMapInit();
  EXPECT_EQ(AvMapGetKind(), MissionCliGetMap());
  // Outside a map there is no mission record.
  EXPECT_EQ(AvMapGetMissionCategory(), 0u);
  EXPECT_EQ(AvMapGetMissionFlags(), 0u);
  const Coord3f p = AvMapGroundPoint(10, 20, 0);  // no map: the height is 0
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(p.z, 0.0f);
  IAvMapShutdown();
  EXPECT_EQ(AvMapGetKind(), AV_MAP_NONE);
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

// ---- decals ----

TEST(GroundDecals, ClassesScaleFadeAndEnd) {
  struct Case {
    u32 decalClass;
    float age;
    u32 flags;
    s32 alpha;
    bool destroy, remove;
    u32 flagsAfter;
  };
  const u32 inOut = AV_DECAL_FADE_IN | AV_DECAL_FADE_OUT;
  const Case cases[] = {
      {1, 0.016f, inOut, 128, false, false, AV_DECAL_FADE_OUT},  // full alpha at once
      {1, 19.9f, AV_DECAL_FADE_OUT, -1, false, false, AV_DECAL_FADE_OUT},
      {1, 25.0f, AV_DECAL_FADE_OUT, 64, false, false, AV_DECAL_FADE_OUT},
      {1, 30.01f, AV_DECAL_FADE_OUT, -1, true, true, 0},
      {0, 0.5f, inOut, 128, false, false, inOut},  // half of 255, rounded
      {0, 1.01f, inOut, 255, false, false, AV_DECAL_FADE_OUT},
      {0, 170.0f, AV_DECAL_FADE_OUT, 128, false, false, AV_DECAL_FADE_OUT},
      {0, 180.5f, AV_DECAL_FADE_OUT, -1, true, true, 0},
      {0, 0.1f, AV_DECAL_REVIVE, -1, false, false, 0},
  };
  for (const Case& c : cases) {
    const AvDecalStep s = AvDecalAdvance(c.decalClass, c.age, c.flags);
    EXPECT_EQ(s.alpha, c.alpha) << c.decalClass << " at " << c.age;
    EXPECT_EQ(s.destroy, c.destroy) << c.decalClass << " at " << c.age;
    EXPECT_EQ(s.remove, c.remove) << c.decalClass << " at " << c.age;
    EXPECT_EQ(s.flags, c.flagsAfter) << c.decalClass << " at " << c.age;
  }
  EXPECT_TRUE(AvDecalAdvance(0, 0.1f, AV_DECAL_REVIVE).revive);
  EXPECT_TRUE(AvDecalAdvance(7, 0.1f, 0).remove) << "no such class";
}

TEST(GroundDecals, TheListDropsEndedDecals) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  AvDecalAdd(1, nullptr, AV_DECAL_FADE_IN | AV_DECAL_FADE_OUT);
  AvDecalAdd(0, nullptr, AV_DECAL_FADE_IN);
  AvDecalAdd(1, nullptr, 0);
  AvDecalAdd(5, nullptr, 0);  // refused
  EXPECT_EQ(AvDecalCount(), 3u);
  IAvDecalUpdate(0.5f);
  EXPECT_EQ(AvDecalGet(0)->flags, AV_DECAL_FADE_OUT);
  IAvDecalUpdate(30.0f);
  ASSERT_EQ(AvDecalCount(), 1u) << "both class-1 decals end after 30 s";
  EXPECT_EQ(AvDecalGet(0)->decalClass, 0u);
  IAvDecalShutdown();
  EXPECT_EQ(AvDecalCount(), 0u);
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

// ---- cutting ----

float Slope(float x, float y) { return 0.25f * x - 0.5f * y; }

AvFootprintVertex V(float x, float y, float u, float v) {
  AvFootprintVertex r{};
  r.p = {x, y, Slope(x, y) - 1};
  r.u = u;
  r.v = v;
  return r;
}

// The terrain triangle a point lies in: tile and side of its diagonal.
struct TriangleOf {
  s32 tx, ty;
  bool above;
};

TEST(FootprintCut, PiecesLieInOneTerrainTriangleWithoutSeams) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    u32 pieces;  // triangles expected
  };
  const Case cases[] = {
      {"inside one tile, clear of its diagonal", 60, 2, 90, 20, 2},
      {"across the tile's diagonal", 10, 20, 40, 50, 4},  // two pieces of 3 and 5 corners
      {"over a tile corner", 80, 80, 110, 110, 0},       // counted below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AvFootprintVertex quad[4] = {V(c.x0, c.y0, 0.5f, 1.0f), V(c.x1, c.y0, 0.75f, 1.0f),
                                       V(c.x1, c.y1, 0.75f, 0.5f), V(c.x0, c.y1, 0.5f, 0.5f)};
    std::vector<AvFootprintVertex> out;
    AvFootprintCut(quad, &Slope, &out);
    ASSERT_EQ(out.size() % 3, 0u);
    if (c.pieces)
      EXPECT_EQ(out.size() / 3, c.pieces);
    else
      EXPECT_GT(out.size() / 3, 4u);
    float area = 0;
    for (size_t t = 0; t < out.size(); t += 3) {
      const AvFootprintVertex* tri = &out[t];
      // Every triangle within one tile and on one side of its diagonal.
      const float cx = (tri[0].p.x + tri[1].p.x + tri[2].p.x) / 3;
      const float cy = (tri[0].p.y + tri[1].p.y + tri[2].p.y) / 3;
      const s32 tx = s32(std::floor(cx / 96)), ty = s32(std::floor(cy / 96));
      const bool above = (cy - ty * 96.0f) > (cx - tx * 96.0f);
      for (u32 k = 0; k < 3; ++k) {
        const AvFootprintVertex& v = tri[k];
        EXPECT_GE(v.p.x, tx * 96.0f - 1e-3f);
        EXPECT_LE(v.p.x, tx * 96.0f + 96 + 1e-3f);
        EXPECT_GE(v.p.y, ty * 96.0f - 1e-3f);
        EXPECT_LE(v.p.y, ty * 96.0f + 96 + 1e-3f);
        const float side = (v.p.y - ty * 96.0f) - (v.p.x - tx * 96.0f);
        EXPECT_TRUE(above ? side >= -1e-3f : side <= 1e-3f);
        // Texture coordinates follow the position; z is the ground's less 1.
        EXPECT_NEAR(v.u, 0.5f + 0.25f * (v.p.x - c.x0) / (c.x1 - c.x0), 1e-4f);
        EXPECT_NEAR(v.v, 1.0f - 0.5f * (v.p.y - c.y0) / (c.y1 - c.y0), 1e-4f);
        EXPECT_NEAR(v.p.z, Slope(v.p.x, v.p.y) - 1, 1e-3f);
      }
      area += std::fabs((tri[1].p.x - tri[0].p.x) * (tri[2].p.y - tri[0].p.y) -
                        (tri[2].p.x - tri[0].p.x) * (tri[1].p.y - tri[0].p.y)) /
              2;
    }
    EXPECT_NEAR(area, (c.x1 - c.x0) * (c.y1 - c.y0), 1e-2f) << "nothing lost, nothing doubled";
  }
}

TEST(FootprintSurfaces, RowsAndBumpScales) {
  struct Case {
    u32 surface;
    bool bump, laid;
    u32 row;
    float scale;
  };
  const Case cases[] = {
      {8, false, false, 0, 0},  {12, true, false, 0, 0}, {28, false, false, 0, 0},
      {40, true, false, 0, 0},  {4, false, true, 1, 0},  {24, false, true, 0, 0},
      {44, false, true, 0, 0},  {48, false, true, 0, 0}, {0, true, true, 0, 0.0f},
      {13, true, true, 0, 4.0f}, {26, true, true, 0, 0.1f}, {45, true, true, 0, 0.15f},
      {50, true, true, 1, 4.0f}, {60, true, true, 0, 1.0f}, {41, true, true, 0, 2.0f},
  };
  for (const Case& c : cases) {
    u32 row = 99;
    float scale = -1;
    EXPECT_EQ(AvFootprintSurface(c.surface, c.bump, &row, &scale), c.laid) << c.surface;
    if (!c.laid)
      continue;
    EXPECT_EQ(row, c.row) << c.surface;
    EXPECT_FLOAT_EQ(scale, c.scale) << c.surface;
  }
}

// ---- footprints on a map ----

// The small test map (flat terrain, 9216 x 6144 from (-3072, -3072)) on
// the recording device.
class FootprintMapTest : public ModelFixture {
 protected:
  static constexpr u32 MAP_FILE = 0x10;
  void SetUp() override {
    ModelFixture::SetUp();
    using namespace MapTest;
    const SmallMap m;
    CMapFileWriter w;
    w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
    w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP, MapWriteParams(m.params, IdName(MAP_FILE)));
    w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, SmallMapFlatTerrain());
    bool ok = false;
    const MapBytes bloated = BloatImage(w.Image(), MAP_FILE, &ok);
    ASSERT_TRUE(ok);
    MapContext* map = LoadImage(bloated, MAP_FILE);
    ASSERT_NE(map, nullptr);
    PropContextSetSlot(PROP_SLOT_MAP, map);
    IAvFootprintInit();
  }
  void TearDown() override {
    IAvFootprintShutdown();
    MapDestroy();
    ModelFixture::TearDown();
  }
  static void Step(float x, float y, u32 plane = 0, float size = 1.0f) {
    AvFootprintAdd({x, y, plane, 0}, {x, y, 0}, 1, 0, size, 0);
  }
  static std::vector<u32> Footprints(float x, float y, u32* vertices = nullptr,
                                     u32* ring = nullptr) {
    std::vector<u32> records;
    u32 count = 0, position = 0;
    AvFootprintCellInfo(x, y, &records, &count, &position);
    if (vertices)
      *vertices = count;
    if (ring)
      *ring = position;
    return records;
  }
};

TEST_F(FootprintMapTest, StepsPlanesAndTheMapEdge) {
  float rect[4];
  MapGetRect(rect);
  ASSERT_EQ(rect[0], -3072.0f);
  Step(500, 500);
  Step(502.9f, 500);  // 2.9 units on: none
  EXPECT_EQ(Footprints(500, 500).size(), 1u);
  Step(505.9f, 500);  // 3 units from the last laid
  EXPECT_EQ(Footprints(500, 500).size(), 2u);
  Step(600, 500, 1);  // on a prop's plane
  EXPECT_EQ(Footprints(500, 500).size(), 2u);
  Step(rect[2] - 5, 0);  // its extent reaches past the map
  EXPECT_EQ(AvFootprintCellCount(), 1u);
  Step(rect[0] + 7, 0);  // just inside
  EXPECT_EQ(AvFootprintCellCount(), 2u);
}

TEST_F(FootprintMapTest, AFullCellBecomesARing) {
  // A hundred steps 20 units apart in one cell: more vertices than a cell
  // holds.
  u32 ringStart = 0, bufferSize = 0;
  size_t most = 0;
  for (u32 i = 0; i < 100; ++i) {
    Step(100 + 20.0f * float(i), 100);
    u32 vertices = 0, ring = 0;
    const std::vector<u32> records = Footprints(100, 100, &vertices, &ring);
    ASSERT_LE(vertices, AV_FOOTPRINT_CELL_VERTICES);
    u32 sum = 0;
    for (u32 v : records)
      sum += v;
    ASSERT_LE(sum, vertices) << "footprints never overlap in the buffer";
    if (!ringStart && records.size() < most) {
      ringStart = i;  // the first step that dropped the oldest
      bufferSize = vertices;
    }
    if (ringStart) {
      EXPECT_EQ(vertices, bufferSize) << "the ring keeps its size";
      EXPECT_GE(records.size(), most - 3) << "only the oldest few go";
    }
    most = std::max(most, records.size());
  }
  EXPECT_GT(ringStart, 40u);
  EXPECT_GT(bufferSize, AV_FOOTPRINT_CELL_VERTICES - 40);
}

TEST_F(FootprintMapTest, CollectionDrawsTheCellsAroundTheCamera) {
  const float xs[3] = {-1536, 1536, 4608}, ys[2] = {-1536, 1536};
  for (float y : ys)
    for (float x : xs)
      Step(x, y);
  EXPECT_EQ(AvFootprintCellCount(), 6u);
  struct Case {
    float x, y;
    u32 drawn;
  };
  for (const Case& c : {Case{1536, 1536, 6}, Case{7680, 0, 2}, Case{20000, 0, 0}}) {
    AvSetCamera({c.x, c.y, -1000}, {c.x, c.y, 0});
    TArray<HHandle> list;
    IAvFootprintCollect(&list);
    EXPECT_EQ(list.Count(), c.drawn) << c.x;
  }
}

}  // namespace
