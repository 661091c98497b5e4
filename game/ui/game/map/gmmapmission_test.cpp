#include "game/ui/game/map/gmmapmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/map/gmmaptest_util.h"

namespace {

// A DXT1 image whose block (x, y) holds the byte 1 + (x + y * across) % 250
// in all 8 of its bytes.
std::vector<u8> Blocks(u32 width, u32 height) {
  const u32 across = (width + 3) / 4, down = (height + 3) / 4;
  std::vector<u8> bits(across * down * 8);
  for (u32 i = 0; i < across * down; ++i)
    std::fill(bits.begin() + i * 8, bits.begin() + i * 8 + 8, u8(1 + i % 250));
  return bits;
}

// Blocks of a tile row that carry data, and zeroed ones after them.
void CountRow(const std::vector<u8>& tile, u32 row, u32* data, u32* zero) {
  *data = *zero = 0;
  for (u32 b = 0; b < GMMAP_MISSION_TILE_BLOCKS; ++b) {
    const u8* p = tile.data() + (row * GMMAP_MISSION_TILE_BLOCKS + b) * 8;
    const bool empty = std::all_of(p, p + 8, [](u8 v) { return v == 0; });
    (empty ? *zero : *data) += 1;
  }
}

TEST(GmMapMissionTiles, CutIntoTilesOf256) {
  struct Case {
    const char* name;
    u32 width, height;
    u32 columns, rows;
    u32 lastColumnBlocks;  // data blocks per row of the last column's tiles
    u32 lastRowBlockRows;  // data block rows of the last row's tiles
  };
  const Case cases[] = {
      {"300 wide: two columns, 11 blocks in the second", 300, 256, 2, 1, 11, 64},
      {"exactly one tile", 256, 256, 1, 1, 64, 64},
      {"taller than a tile", 256, 260, 1, 2, 64, 1},
      {"small", 8, 4, 1, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> bits = Blocks(c.width, c.height);
    GmMapMissionTiles tiles;
    ASSERT_TRUE(GmMapCutMissionTiles(bits.data(), u32(bits.size()), c.width, c.height, &tiles));
    EXPECT_EQ(tiles.columns, c.columns);
    EXPECT_EQ(tiles.rows, c.rows);
    ASSERT_EQ(tiles.tiles.size(), c.columns * c.rows);
    const std::vector<u8>& last = tiles.tiles[c.columns * c.rows - 1];
    ASSERT_EQ(last.size(), 64u * 64 * 8);
    u32 data, zero;
    CountRow(last, 0, &data, &zero);
    EXPECT_EQ(data, c.lastColumnBlocks);
    EXPECT_EQ(zero, 64 - c.lastColumnBlocks);
    u32 rowsWithData = 0;
    for (u32 r = 0; r < 64; ++r) {
      CountRow(last, r, &data, &zero);
      rowsWithData += data != 0;
    }
    EXPECT_EQ(rowsWithData, c.lastRowBlockRows);
  }
}

TEST(GmMapMissionTiles, BlocksLandInPlace) {
  // 300 x 8: 75 blocks across, 2 block rows; the second tile starts at block 64.
  const std::vector<u8> bits = Blocks(300, 8);
  GmMapMissionTiles tiles;
  ASSERT_TRUE(GmMapCutMissionTiles(bits.data(), u32(bits.size()), 300, 8, &tiles));
  ASSERT_EQ(tiles.tiles.size(), 2u);
  EXPECT_EQ(tiles.tiles[1][0], bits[64 * 8]);
  EXPECT_EQ(tiles.tiles[1][10 * 8], bits[74 * 8]);
  EXPECT_EQ(tiles.tiles[0][64 * 8], bits[75 * 8]);        // row 1, block 0
  EXPECT_EQ(tiles.tiles[1][64 * 8 + 3 * 8], bits[(75 + 67) * 8]);
}

TEST(GmMapMissionTiles, BrokenImagesGiveNoTiles) {
  struct Case {
    const char* name;
    u32 bytes, width, height;
  };
  const std::vector<u8> bits = Blocks(300, 256);
  const Case cases[] = {
      {"zero wide", u32(bits.size()), 0, 256},
      {"zero high", u32(bits.size()), 300, 0},
      {"bytes short of the size", u32(bits.size()) - 1, 300, 256},
      {"size far beyond the bytes", u32(bits.size()), 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmMapMissionTiles tiles;
    EXPECT_FALSE(GmMapCutMissionTiles(bits.data(), c.bytes, c.width, c.height, &tiles));
    EXPECT_TRUE(tiles.tiles.empty());
  }
}

class GmMapMissionLayerTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    GmContextCreate();
  }
  void TearDown() override {
    GmContextDestroy();
    GmMapDeviceTest::TearDown();
  }
};

// A mission without a map image: the edge band alone, rebuilt only when
// the view leaves what it covers.
TEST_F(GmMapMissionLayerTest, WithoutImageOnlyTheEdgeBand) {
  EnterMap(1, MISSION_MAP_GAME);
  CMapCamera camera(false);
  camera.SetSize(200, 200);
  camera.SetBounds({0, 0, 1000, 1000});
  camera.SetCentre({500, 500}, true);
  CMapMissionLayer layer(&camera);
  EXPECT_EQ(layer.GetTilesModel(), nullptr);
  layer.Update(0);
  const HGrModel edge = layer.GetEdgeModel();
  EXPECT_NE(edge, nullptr);
  camera.SetCentre({600, 600}, true);
  layer.Update(0);
  EXPECT_EQ(layer.GetEdgeModel(), edge);
}

}  // namespace
