// Visibility bitmaps over small terrains: occlusion by a ridge, the
// off-map border, the recast rules, footprint clipping, the coarse levels
// and the refinement by stored visibility heights.
#include "engine/map/visibility/mapvis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/map/mapvisdata.h"
#include "engine/map/terrain/terrain.h"
#include "tools/mapwrite/mapwrite.h"

namespace {

using namespace ITerrain;

// A square map of `vertices` terrain vertices a side with its south-west
// corner at (0, 0); heights from `height` (z, up is negative).
struct VisMap {
  float rect[4];
  CTerrain* terrain;
  std::unique_ptr<MapVisData, void (*)(MapVisData*)> visData{nullptr, MapVisDataFree};

  VisMap(u32 vertices, const std::function<float(u32, u32)>& height) {
    const float side = 96.0f * float(vertices);
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = side;
    rect[3] = side;
    terrain = TrnCreate({0.0f, 0.0f, side, side}, 0);
    for (u32 y = 0; y <= vertices; ++y)
      for (u32 x = 0; x <= vertices; ++x)
        terrain->mapMgr.heights.At(x, y) = height(x, y);
    MapVisReset();
  }
  ~VisMap() { TrnDestroy(terrain); }
  MapVisSource Source() const { return {rect, terrain, visData.get()}; }
  // World position of vertex (x, y).
  float WorldX(u32 x) const { return rect[0] + 96.0f * float(x) + 1.0f; }
  float WorldY(u32 y) const { return rect[3] - 96.0f * float(y) - 1.0f; }
  bool Update(u32 vx, u32 vy, float z, float reflectZ, const GrCullRowRange* footprint = nullptr,
              bool* reflectionVisible = nullptr) {
    bool changed = false, reflection = false;
    MapVisUpdateWithFootprint(Source(), WorldX(vx), WorldY(vy), z, reflectZ, footprint, &changed,
                              &reflection);
    if (reflectionVisible)
      *reflectionVisible = reflection;
    return changed;
  }
};

bool Bit(u32 type, u32 level, u32 c, u32 r) {
  return MapVisGetLevelBit(type, level, c, r);
}

// The window cell of terrain vertex (x, y).
void CellOf(u32 x, u32 y, u32* c, u32* r) {
  s32 ox, oy;
  u32 cx, cy;
  MapVisGetWindow(&ox, &oy, &cx, &cy);
  *c = u32((s32(x) - ox) / 2);
  *r = u32((s32(y) - oy) / 2);
}

bool VertexBit(u32 type, u32 x, u32 y) {
  u32 c, r;
  CellOf(x, y, &c, &r);
  return Bit(type, 0, c, r);
}

float Flat(u32, u32) {
  return 0.0f;
}

TEST(MapVis, WindowIsCentredOnTheCameraChunkEvenForACameraOffTheMap) {
  VisMap map(128, Flat);
  struct Case {
    float x, y;
    s32 originX, originY;
    u32 cellX, cellY;
  } cases[] = {
      {6144.0f + 1.0f, 6144.0f - 1.0f, -320, -320, 192, 192},  // vertex (64, 64)
      {-5000.0f, 20000.0f, -384, -384, 192, 192},              // clamped to the north-west corner
      {50000.0f, -50000.0f, -256, -256, 192, 192},             // clamped to (x1, y0): vertex 128
      {12287.0f, 1.0f, -288, -288, 207, 207},                  // vertex (127, 127)
  };
  for (const Case& c : cases) {
    bool changed = false;
    MapVisUpdateWithFootprint(map.Source(), c.x, c.y, -500.0f, 1e9f, nullptr, &changed, nullptr);
    s32 ox, oy;
    u32 cx, cy;
    MapVisGetWindow(&ox, &oy, &cx, &cy);
    EXPECT_EQ(ox, c.originX) << c.x;
    EXPECT_EQ(oy, c.originY) << c.x;
    EXPECT_EQ(cx, c.cellX) << c.x;
    EXPECT_EQ(cy, c.cellY) << c.x;
  }
}

TEST(MapVis, ARidgeHidesTheGroundBehindItButNotItself) {
  // A 3000-unit wall over vertex rows 36..46; the camera stands at row 64.
  VisMap map(128, [](u32, u32 y) { return y >= 36 && y <= 46 ? -3000.0f : 0.0f; });
  map.Update(64, 64, -100.0f, 1e9f);
  EXPECT_TRUE(VertexBit(VIS_TYPE_VIEW, 64, 56));  // in front of the wall
  EXPECT_TRUE(VertexBit(VIS_TYPE_VIEW, 64, 44));  // the wall's near face
  EXPECT_FALSE(VertexBit(VIS_TYPE_VIEW, 64, 20));  // behind it
  EXPECT_FALSE(VertexBit(VIS_TYPE_VIEW, 64, 4));
  EXPECT_TRUE(VertexBit(VIS_TYPE_VIEW, 64, 100));  // open ground the other way
  // From high above, the ground behind the wall shows again.
  map.Update(64, 64, -40000.0f, 1e9f);
  EXPECT_TRUE(VertexBit(VIS_TYPE_VIEW, 64, 20));
}

TEST(MapVis, OffMapCellsGetReflectionButNeverView) {
  // 64 x 64 vertices: most of the window lies off the map.
  VisMap map(64, Flat);
  bool reflection = false;
  map.Update(32, 32, -1000.0f, 1e9f, nullptr, &reflection);
  s32 ox, oy;
  u32 cx, cy;
  MapVisGetWindow(&ox, &oy, &cx, &cy);
  u32 offMapReflect = 0;
  for (u32 r = 1; r < MAP_CY - 1; ++r) {
    for (u32 c = 1; c < MAP_CX - 1; ++c) {
      const s32 vx = ox + 2 * s32(c), vy = oy + 2 * s32(r);
      const bool onMap = vx >= 0 && vx < 64 && vy >= 0 && vy < 64;
      if (onMap) {
        ASSERT_TRUE(Bit(VIS_TYPE_VIEW, 0, c, r)) << c << "," << r;
        ASSERT_FALSE(Bit(VIS_TYPE_REFLECT, 0, c, r)) << c << "," << r;
      } else {
        ASSERT_FALSE(Bit(VIS_TYPE_VIEW, 0, c, r)) << c << "," << r;
        offMapReflect += Bit(VIS_TYPE_REFLECT, 0, c, r);
      }
    }
  }
  EXPECT_GT(offMapReflect, 0u);
  EXPECT_TRUE(reflection);
}

TEST(MapVis, WaterAtOrAboveTheHorizonMarksEveryVisibleCellForReflection) {
  VisMap map(128, Flat);
  map.Update(64, 64, -300.0f, 0.0f);  // water level with the ground
  EXPECT_TRUE(VertexBit(VIS_TYPE_REFLECT, 64, 62));
  EXPECT_TRUE(VertexBit(VIS_TYPE_REFLECT, 10, 120));
  EXPECT_EQ(VertexBit(VIS_TYPE_REFLECT, 100, 30), VertexBit(VIS_TYPE_VIEW, 100, 30));
}

TEST(MapVis, RaysAreCastAgainOnlyWhenTheyMustBe) {
  VisMap map(128, Flat);
  EXPECT_TRUE(map.Update(64, 64, -500.0f, 1e9f));   // first update
  EXPECT_FALSE(map.Update(64, 64, -500.0f, 1e9f));  // nothing moved
  EXPECT_FALSE(map.Update(64, 64, -300.0f, 1e9f));  // sank
  EXPECT_FALSE(map.Update(64, 64, -540.0f, 1e9f));  // rose 40 above the last cast
  EXPECT_TRUE(map.Update(64, 64, -560.0f, 1e9f));   // rose 60
  EXPECT_TRUE(map.Update(64, 64, -560.0f, 5.0f));   // a new water line
  EXPECT_FALSE(map.Update(65, 65, -560.0f, 5.0f));  // same cell
  EXPECT_TRUE(map.Update(66, 64, -560.0f, 5.0f));   // next cell
  EXPECT_TRUE(map.Update(96, 64, -560.0f, 5.0f));   // next chunk: the window moves
  MapVisReset();
  EXPECT_TRUE(map.Update(96, 64, -560.0f, 5.0f));  // a new map
}

TEST(MapVis, FootprintClipsEachRowOfLevelZero) {
  VisMap map(1024, Flat);  // the whole window lies on the map
  // The camera at vertex (512, 512): origin (128, 128), world x 12288,
  // column base 64; row top 512 - 64 = 448.
  const s32 cb = 64;
  GrCullRowRange rows[MAP_CY];
  for (GrCullRowRange& row : rows)
    row = {0, 0};
  struct Case {
    u32 row;
    GrCullRowRange range;
    s32 first, end;  // expected set columns [first, end)
  } cases[] = {
      {10, {cb + 5, cb + 40}, 5, 40},      // inside
      {20, {cb - 50, cb + 3}, 0, 3},       // starts left of the window
      {30, {cb + 390, cb + 900}, 390, 400},  // runs past its right edge
      {40, {cb + 33, cb + 33}, 0, 0},      // empty
      {50, {cb + 64, cb + 65}, 64, 65},    // one column on a word edge
  };
  for (const Case& c : cases)
    rows[MAP_CY - 1 - c.row] = c.range;
  map.Update(512, 512, -20000.0f, 1e9f, rows);
  for (const Case& c : cases) {
    for (u32 col = 0; col < MAP_CX; ++col) {
      const bool expected = s32(col) >= c.first && s32(col) < c.end && col > 0 && col < 399;
      ASSERT_EQ(Bit(VIS_TYPE_VIEW, 0, col, c.row), expected) << c.row << " " << col;
    }
  }
  // Rows without a range are empty.
  for (u32 col = 0; col < MAP_CX; ++col)
    ASSERT_FALSE(Bit(VIS_TYPE_VIEW, 0, col, 11));
}

TEST(MapVis, ACoarseBitIsSetWhenAnyOfItsFourFinerBitsIs) {
  VisMap map(128, [](u32 x, u32 y) { return (x * 7 + y * 13) % 50 == 0 ? -2000.0f : 0.0f; });
  map.Update(64, 64, -150.0f, 0.0f);
  for (u32 type = 0; type < VIS_TYPES; ++type) {
    for (u32 level = 1; level < VIS_LEVELS; ++level) {
      const u32 size = MAP_CX >> level;
      const u32 words = (size + 31) / 32;
      const u32* term = nullptr;
      const u32* first = MapGetVisLevel(type, level, &term);
      ASSERT_EQ(u32(term - first), words * size);
      for (u32 r = 0; r < size; ++r) {
        for (u32 c = 0; c < words * 32; ++c) {
          const bool any = c < size && (Bit(type, level - 1, 2 * c, 2 * r) ||
                                        Bit(type, level - 1, 2 * c + 1, 2 * r) ||
                                        Bit(type, level - 1, 2 * c, 2 * r + 1) ||
                                        Bit(type, level - 1, 2 * c + 1, 2 * r + 1));
          ASSERT_EQ(Bit(type, level, c, r), any) << type << " " << level << " " << c << "," << r;
        }
      }
    }
  }
  // Level 4: 25 rows of one word, one bit per terrain chunk; the map's
  // 4 x 4 chunks sit at window chunks 10..13.
  const u32* term = nullptr;
  const u32* top = MapGetVisLevel(VIS_TYPE_VIEW, 4, &term);
  ASSERT_EQ(term - top, 25);
  for (u32 r = 0; r < 25; ++r)
    EXPECT_EQ(top[r], r >= 10 && r < 14 ? 0x3C00u : 0u) << r;
  MapVisSetAllVisible();
  for (u32 type = 0; type < VIS_TYPES; ++type)
    for (u32 level = 0; level < VIS_LEVELS; ++level)
      for (const u32* w = MapGetVisLevel(type, level, &term); w < term; ++w)
        ASSERT_EQ(*w, 0xFFFFFFFFu);
}

TEST(MapVis, StoredHeightsRaiseCellTopsOnlyWhileRefinementIsOn) {
  // The wall of the ridge test; chunk (2, 0), behind it, carries stored
  // heights 20000 units up, so its cells rise above the wall's horizon.
  auto ridge = [](u32, u32 y) { return y >= 36 && y <= 46 ? -3000.0f : 0.0f; };
  std::vector<MapWriteVisBlock> blocks(16);
  blocks[2].present = true;
  blocks[2].base = -20000.0f;
  blocks[2].step = 0.0f;
  for (u8& code : blocks[2].codes)
    code = 1;
  const MapBytes chunk = MapWriteVisData(240.0f, 4, 4, blocks);
  for (bool refine : {true, false}) {
    VisMap map(128, ridge);
    map.visData.reset(MapVisDataLoad(map.rect, u32(chunk.size()), chunk.data()));
    ASSERT_TRUE(map.visData);
    MapVisSetRefinement(refine);
    map.Update(64, 64, -100.0f, 1e9f);
    EXPECT_EQ(VertexBit(VIS_TYPE_VIEW, 80, 10), refine);
    EXPECT_FALSE(VertexBit(VIS_TYPE_VIEW, 20, 10));  // chunk (0, 0) has no stored heights
  }
  MapVisSetRefinement(true);
}

TEST(MapVis, ADamagedMapRectangleGivesAWindowWithoutReadingPastTheTerrain) {
  const float nan = std::nanf(""), inf = INFINITY;
  const float rects[][4] = {{nan, 0, 12288, 12288}, {0, 0, inf, 12288}, {12288, 0, 0, 12288},
                            {-1e30f, -1e30f, 1e30f, 1e30f}, {0, 0, 1e9f, 1e9f}};
  for (const auto& rect : rects) {
    VisMap map(128, Flat);
    std::copy(rect, rect + 4, map.rect);
    for (int frame = 0; frame < 2; ++frame) {
      bool changed = false, reflection = false;
      MapVisUpdateWithFootprint(map.Source(), 6000, 6000, -500, 0, nullptr, &changed, &reflection);
    }
    s32 ox = 0, oy = 0;
    u32 c = 0, r = 0;
    MapVisGetWindow(&ox, &oy, &c, &r);
    EXPECT_GE(c, 192u) << rect[0] << " " << rect[2];
    EXPECT_LT(c, 208u) << rect[0] << " " << rect[2];
  }
}

TEST(MapVis, ByteGridSeekFindsTheByteAndTheSpanToTheTileEdge) {
  std::vector<u8> tiles(6 * 1024);  // 3 x 2 tiles
  for (size_t i = 0; i < tiles.size(); ++i)
    tiles[i] = u8(i * 31);
  struct Case {
    u32 x, y;
    size_t offset;
    u32 span;
  } cases[] = {
      {0, 0, 0, 32},
      {5, 3, 3 * 32 + 5, 27},
      {40, 33, (1 + 3) * 1024 + 32 + 8, 24},
      {95, 63, 5 * 1024 + 31 * 32 + 31, 1},
      {10, 64, 0, 32},  // past the last tile: back to (0, 0)
  };
  for (const Case& c : cases) {
    MapByteGridCursor cursor{tiles.data(), 3, 6, nullptr, 0};
    MapByteGridSeek(&cursor, c.x, c.y);
    EXPECT_EQ(cursor.position - tiles.data(), ptrdiff_t(c.offset)) << c.x << "," << c.y;
    EXPECT_EQ(cursor.span, c.span) << c.x << "," << c.y;
  }
}

}  // namespace
