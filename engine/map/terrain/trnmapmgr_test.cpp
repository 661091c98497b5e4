#include "engine/map/terrain/trnmapmgr.h"

#include <vector>

#include "base/rtl/bytes.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntest_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnMapStore, HeightIteratorCrossesIntoTheEdgeTile) {
  CTerrain* t = TrnTestHillyTerrain(32, 32);
  CTiledGridIter<float> it;
  TrnHeightIterInit(&it, t, {0, 0, 33, 33});
  u32 wrong = 0;
  for (u32 y = 0; y < 33; ++y)
    for (u32 x = 0; x < 33; ++x, it.Next())
      wrong += it.Value() != TrnTestHeight(x, y);
  EXPECT_EQ(wrong, 0u);
  EXPECT_ASSERT(TrnHeightIterInit(&it, t, {0, 0, 34, 1}), "rect.x1 <= terrain->dims.x + 1");
  EXPECT_ASSERT(TrnHeightIterInit(&it, t, {0, 2, 1, 1}), "rect.y0 <= rect.y1");
  TrnDestroy(t);
}

TEST(TrnMapStore, CopyHeightsLeavesOutTheLastColumnAndRow) {
  CTerrain* t = TrnTestHillyTerrain(64, 32);
  TrnDims dims;
  std::vector<float> heights;
  TrnCopyHeights(t, &dims, &heights);
  EXPECT_EQ(dims.x, 64u);
  EXPECT_EQ(dims.y, 32u);
  ASSERT_EQ(heights.size(), 2048u);
  EXPECT_EQ(heights[31 * 64 + 63], TrnTestHeight(63, 31));
  TrnDestroy(t);
}

TEST(TrnMapStore, ChunkRangesAndBounds) {
  CTerrain* t = TrnTestHillyTerrain(64, 32);
  float lo = 1e9f, hi = -1e9f;
  for (u32 y = 0; y <= 32; ++y)
    for (u32 x = 32; x <= 64; ++x) {
      lo = std::min(lo, TrnTestHeight(x, y));
      hi = std::max(hi, TrnTestHeight(x, y));
    }
  TrnBox3 box;
  TrnChunkGetBounds(t, 1, 0, &box);
  EXPECT_FLOAT_EQ(box.x0, 1000.0f + 3072);
  EXPECT_FLOAT_EQ(box.y1, 50000.0f);
  EXPECT_FLOAT_EQ(box.y0, 50000.0f - 3072);
  EXPECT_FLOAT_EQ(box.z0, lo);
  EXPECT_FLOAT_EQ(box.z1, hi);
  TrnDestroy(t);
}

TEST(TrnMapStore, TileFlagsNeedAKnownTileId) {
  CTerrain* t = TrnCreate({0, 0, 3072, 3072}, 0);
  const u32 flags[3] = {0x4, 0x8, 0x3C};
  const u8 types[3] = {0, 1, 2};
  t->mapMgr.SetTileFlags(3, flags);
  t->mapMgr.SetTileTypes(3, types);
  t->mapMgr.tileIds.At(4, 5) = 2;
  EXPECT_EQ(TrnGetTileFlags(t, 4, 5), 0x3Cu);
  u32 count = 0;
  EXPECT_EQ(TrnGetTileTable(t, &count)[1], 0x8u);
  EXPECT_EQ(count, 3u);
  t->mapMgr.tileIds.At(4, 5) = 3;
  EXPECT_ASSERT(TrnGetTileFlags(t, 4, 5), "tileId < terrain->mapMgr.GetTileCount()");
  TrnDestroy(t);
}

TEST(TrnMapStore, ShadowTableRoundTripAndShortInput) {
  CShadowTable table;
  table.Create(2, 1);
  table.SetDefault();
  table.Mask(1, 0)[3] = 0x81;
  std::vector<u8> bytes;
  table.Write(&bytes);
  ASSERT_EQ(bytes.size(), 2 * (4 + 544 + 128u));
  CShadowTable read;
  read.Create(2, 1);
  ASSERT_TRUE(read.Read(bytes.data(), bytes.data() + bytes.size()));
  EXPECT_EQ(read.DataSize(1, 0), 544u);
  EXPECT_EQ(read.Mask(1, 0)[3], 0x81);
  std::vector<u8> bits(SHADOW_MAP_BYTES, 0xFF);
  EXPECT_TRUE(read.Decode(1, 0, bits.data()));
  EXPECT_EQ(bits, std::vector<u8>(SHADOW_MAP_BYTES, 0));
  struct Case {
    const char* what;
    size_t keep;
    u32 sizeField;
  } cases[] = {
      {"size field cut", 2 * (4 + 544 + 128) - 680, 544},
      {"mask cut", bytes.size() - 1, 544},
      {"size past the end", bytes.size(), 0xFFFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> damaged(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.keep));
    if (c.sizeField != 544)
      BytePut32(damaged.data(), c.sizeField);
    CShadowTable t2;
    t2.Create(2, 1);
    EXPECT_FALSE(t2.Read(damaged.data(), damaged.data() + damaged.size()));
  }
}

TEST(TrnMapStore, VariantGridComesInChunkOrder) {
  CMapMgr store;
  store.Create({64, 32});
  // Chunk order: chunk 0 then chunk 1, 8 bytes per chunk row.
  std::vector<u8> bytes(64 * 32 / 4, 0);
  bytes[256 + 3 * 8 + 1] = 0b00'11'10'01;  // chunk 1, row 3, cells 4..7
  const u8* cursor = bytes.data();
  ASSERT_TRUE(store.VariantGridRead(&cursor, bytes.data() + bytes.size()));
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  EXPECT_EQ(store.Variant(32 + 4, 3), 1u);
  EXPECT_EQ(store.Variant(32 + 5, 3), 2u);
  EXPECT_EQ(store.Variant(32 + 6, 3), 3u);
  EXPECT_EQ(store.Variant(32 + 7, 3), 0u);
  cursor = bytes.data();
  EXPECT_FALSE(store.VariantGridRead(&cursor, bytes.data() + bytes.size() - 1));
  EXPECT_EQ(cursor, bytes.data());
  store.Destroy();
}

}  // namespace
}  // namespace ITerrain
