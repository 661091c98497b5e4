#include "engine/map/terrain/trnchunk.h"

#include <vector>

#include "tools/mapwrite/terrainwrite.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnChunkData, StrippedHeaderUnpacks) {
  // view 5 chunks, fixed bits 2 and 96, dims.y / 32 - 1 = 0, dims.x / 32 - 1 = 1.
  const u8 header[9] = {0x85, 96, 0, 1, 127, 0x34, 0x12, 255, 51};
  TrnChunkHeader h;
  ASSERT_TRUE(TrnReadStrippedHeader(header, sizeof(header), &h));
  EXPECT_EQ(h.dims.x, 64u);
  EXPECT_EQ(h.dims.y, 32u);
  EXPECT_FLOAT_EQ(h.viewDistance, 5 * 3072.0f);
  EXPECT_EQ(h.lightAngle, 0.7853982f);
  EXPECT_EQ(h.shadowColor, 0x1234);
  EXPECT_FLOAT_EQ(h.ambient, 2.0f);
  EXPECT_FLOAT_EQ(h.diffuse, 0.4f);
  EXPECT_TRUE(TrnValidateHeader(h));
}

TEST(TrnChunkData, HeaderChecks) {
  struct Case {
    const char* what;
    TrnDims dims;
    float view, angle;
    bool ok;
  } cases[] = {
      {"largest terrain", {4096, 4096}, 0, 1.5707964f, true},
      {"one axis too long", {4096, 4128}, 0, 0, false},
      {"long and thin", {8192, 2048}, 0, 0, false},
      {"no cells", {0, 64}, 0, 0, false},
      {"not whole chunks", {48, 64}, 0, 0, false},
      {"negative view distance", {64, 64}, -1, 0, false},
      {"stripped angle code 255", {64, 64}, 0, TrnLightAngleFromCode(255), false},
      {"negative angle", {64, 64}, 0, -0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrnChunkHeader h{c.dims, c.view, c.angle, 0, 0.5f, 0.5f};
    EXPECT_EQ(TrnValidateHeader(h), c.ok);
  }
  EXPECT_EQ(TrnLightAngleFromCode(255), 1.5769806f);
  const u8 wrongBits[9] = {0x45, 96, 0, 0, 0, 0, 0, 0, 0};
  const u8 wrongCell[9] = {0x85, 95, 0, 0, 0, 0, 0, 0, 0};
  TrnChunkHeader h;
  EXPECT_FALSE(TrnReadStrippedHeader(wrongBits, 9, &h));
  EXPECT_FALSE(TrnReadStrippedHeader(wrongCell, 9, &h));
  EXPECT_FALSE(TrnReadStrippedHeader(wrongCell, 8, &h));
}

TEST(TrnChunkData, BloatedHeaderRoundTrip) {
  TrnChunkHeader h{{128, 64}, 6144.0f, 0.6981317f, 0xF800, 0.55f, 0.7f};
  u8 bytes[TERRAIN_BLOATED_HEADER_BYTES];
  TrnWriteBloatedHeader(h, bytes);
  TrnChunkHeader back;
  ASSERT_TRUE(TrnReadBloatedHeader(bytes, sizeof(bytes), &back));
  EXPECT_EQ(back.dims.x, 128u);
  EXPECT_EQ(back.lightAngle, h.lightAngle);
  EXPECT_EQ(back.shadowColor, 0xF800);
  EXPECT_EQ(back.diffuse, 0.7f);
  EXPECT_FALSE(TrnReadBloatedHeader(bytes, 25, &back));
}

TEST(TrnChunkData, PackedLists) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool ok;
    std::vector<u8> values;
    size_t consumed;
  } cases[] = {
      {"count 3, width 7", {3, 0xF9, 0x00, 0x7F, 0xAA}, true, {100, 0, 127}, 4},
      {"empty list", {0, 0xAA}, true, {}, 1},
      {"width 0", {3, 0x00, 0xAA}, false, {}, 0},
      {"values cut", {3, 0xF9, 0x00}, false, {}, 0},
      {"nothing", {}, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> values = {42};
    const u8* cursor = c.bytes.data();
    EXPECT_EQ(TrnReadPackedList(&cursor, c.bytes.data() + c.bytes.size(), &values), c.ok);
    EXPECT_EQ(static_cast<size_t>(cursor - c.bytes.data()), c.consumed);
    if (c.ok) {
      EXPECT_EQ(values, c.values);
    }
  }
  // The writer's lists read back.
  TrnBitWriter w;
  TrnWritePackedList(&w, {5, 6, 7, 0, 1});
  TrnWritePackedList(&w, {1});
  std::vector<u8> a, b;
  const u8* cursor = w.Bytes().data();
  const u8* end = cursor + w.Bytes().size();
  ASSERT_TRUE(TrnReadPackedList(&cursor, end, &a));
  ASSERT_TRUE(TrnReadPackedList(&cursor, end, &b));
  EXPECT_EQ(a, (std::vector<u8>{5, 6, 7, 0, 1}));
  EXPECT_EQ(b, (std::vector<u8>{1}));
  EXPECT_EQ(cursor, end);
}

TEST(TrnChunkData, ChunkOrderFillsTilesAndBorder) {
  CTiledGrid<u8> grid;
  grid.Create({64, 32});
  std::vector<u8> values(64 * 32);
  for (u32 i = 0; i < values.size(); ++i)
    values[i] = static_cast<u8>(i / 1024 * 100 + (i % 1024) / 32);  // chunk * 100 + row
  TrnGridFromChunkOrder(values.data(), &grid);
  EXPECT_EQ(grid.At(3, 7), 7);
  EXPECT_EQ(grid.At(40, 7), 107);
  EXPECT_EQ(grid.At(64, 7), 107);   // east border repeats column 63
  EXPECT_EQ(grid.At(10, 32), 31);   // south border repeats row 31
  EXPECT_EQ(grid.At(64, 32), 131);
  EXPECT_EQ(TrnFindBadTileId(values.data(), values.size(), 132), -1);
  EXPECT_EQ(TrnFindBadTileId(values.data(), values.size(), 131), 1024 + 31 * 32);
}

}  // namespace
}  // namespace ITerrain
