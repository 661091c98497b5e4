#include "engine/map/terrain/trngrid.h"

#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// Every vertex of grids of several shapes (including one 32 tiles wide,
// whose corner tile needs a block of its own) holds its own value.
TEST(TrnGrid, EveryVertexHasItsOwnCell) {
  const TrnDims shapes[] = {{32, 32}, {64, 64}, {64, 32}, {1024, 32}, {96, 1056}};
  for (TrnDims d : shapes) {
    SCOPED_TRACE(testing::Message() << d.x << " x " << d.y);
    CTiledGrid<u32> grid;
    grid.Create(d);
    EXPECT_EQ(grid.TileCount(), (d.x / 32 + 1) * (d.y / 32 + 1));
    for (u32 y = 0; y <= d.y; ++y)
      for (u32 x = 0; x <= d.x; ++x)
        grid.At(x, y) = y * 100000 + x;
    u32 wrong = 0;
    for (u32 y = 0; y <= d.y; ++y)
      for (u32 x = 0; x <= d.x; ++x)
        wrong += grid.At(x, y) != y * 100000 + x;
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(TrnGrid, BorderRepeatsTheLastColumnAndRow) {
  CTiledGrid<u8> grid;
  grid.Create({64, 32});
  grid.FillFullTiles(7);
  EXPECT_EQ(grid.At(64, 0), 0);  // edge storage starts zeroed
  grid.At(63, 5) = 9;
  grid.At(10, 31) = 3;
  grid.FillBorder();
  EXPECT_EQ(grid.At(64, 5), 9);
  EXPECT_EQ(grid.At(64, 6), 7);
  EXPECT_EQ(grid.At(10, 32), 3);
  EXPECT_EQ(grid.At(64, 32), 7);
}

TEST(TrnGrid, IteratorWalksRowsAcrossTiles) {
  CTiledGrid<u32> grid;
  grid.Create({32, 32});
  for (u32 y = 0; y <= 32; ++y)
    for (u32 x = 0; x <= 32; ++x)
      grid.At(x, y) = y * 100 + x;
  struct Case {
    TrnRect rect;
  } cases[] = {{{0, 0, 33, 33}}, {{30, 2, 33, 5}}, {{32, 32, 33, 33}}, {{5, 0, 6, 33}}};
  for (const Case& c : cases) {
    CTiledGridIter<u32> it;
    it.Init(&grid, c.rect);
    for (u32 y = c.rect.y0; y < c.rect.y1; ++y)
      for (u32 x = c.rect.x0; x < c.rect.x1; ++x, it.Next())
        ASSERT_EQ(it.Value(), y * 100 + x) << "at " << x << ", " << y;
  }
}

TEST(TrnGrid, SeekPastTheLastTileRestartsAtTheOrigin) {
  CTiledGrid<u32> grid;
  grid.Create({64, 64});
  grid.At(0, 0) = 42;
  CTiledGridIter<u32> it;
  it.Init(&grid, {0, 0, 65, 65});
  it.Seek(0, 96);
  EXPECT_EQ(it.X(), 0u);
  EXPECT_EQ(it.Y(), 0u);
  EXPECT_EQ(it.Value(), 42u);
}

}  // namespace
}  // namespace ITerrain
