#include "engine/services/spatial/partition.h"

#include <cstddef>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Thing {
  u32 id = 0;
  PartitionEntry entry;
};

using CellSet = std::set<std::pair<u32, u32>>;  // {column, row}

// A 10 x 10 grid of 768-unit cells over 0..7680.
struct PartitionFixture : ::testing::Test {
  PartitionFixture() {
    partition.m_entryOffset = static_cast<s32>(offsetof(Thing, entry));
    const float bounds[4] = {0, 0, 7680, 7680};
    partition.Create(bounds, 8);
  }

  static CellSet TagsOf(Thing& thing) {
    CellSet cells;
    for (IPartition::Tag* tag = thing.entry.tags.Head(); tag; tag = thing.entry.tags.Next(tag)) {
      EXPECT_EQ(tag->owner, &thing);
      cells.insert({tag->column, tag->row});
    }
    return cells;
  }

  // The cells that list the thing, read from the cells' side.
  CellSet CellsHolding(Thing& thing) {
    CellSet cells;
    for (u32 row = 0; row < partition.m_dims[1]; ++row) {
      for (u32 column = 0; column < partition.m_dims[0]; ++column) {
        PartitionCell* cell = partition.Cell(column, row);
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
          EXPECT_EQ(tag->column, column);
          EXPECT_EQ(tag->row, row);
          if (tag->owner == &thing)
            cells.insert({column, row});
        }
      }
    }
    return cells;
  }

  static CellSet Block(u32 x0, u32 y0, u32 x1, u32 y1) {
    CellSet cells;
    for (u32 row = y0; row < y1; ++row)
      for (u32 column = x0; column < x1; ++column)
        cells.insert({column, row});
    return cells;
  }

  std::vector<std::pair<u32, u32>> QueryCells(u32 x0, u32 y0, u32 x1, u32 y1) {
    const u32 rect[4] = {x0, y0, x1, y1};
    partition.Query(rect);
    std::vector<std::pair<u32, u32>> cells;
    for (u32 i = 0; i < partition.m_results.Count(); ++i) {
      PartitionCell* cell = partition.m_results[i];
      u32 index = static_cast<u32>(cell - partition.Cell(0, 0));
      cells.push_back({index % partition.m_dims[0], index / partition.m_dims[0]});
    }
    return cells;
  }

  CPartition partition;
};

TEST_F(PartitionFixture, GridCellsSpanTheirWorldRectangles) {
  EXPECT_EQ(partition.m_dims[0], 10u);
  EXPECT_EQ(partition.m_dims[1], 10u);
  const float* first = partition.Cell(0, 0)->rect;
  EXPECT_EQ((std::vector<float>{first[0], first[1], first[2], first[3]}),
            (std::vector<float>{0, 6912, 768, 7680}));
  const float* last = partition.Cell(9, 9)->rect;
  EXPECT_EQ((std::vector<float>{last[0], last[1], last[2], last[3]}),
            (std::vector<float>{6912, 0, 7680, 768}));
}

TEST_F(PartitionFixture, TileRectangles) {
  struct Case {
    float rect[4];
    u32 expected[4];
  };
  const Case cases[] = {
      // A right edge exactly on a cell boundary stays out of the next column.
      {{0, 6912, 768, 7680}, {0, 0, 1, 1}},
      {{100, 7000, 1537, 7100}, {0, 0, 3, 1}},
      {{-500, -500, 100, 100}, {0, 9, 1, 10}},
      {{7000, 7000, 9000, 9000}, {9, 0, 10, 1}},
      // Wholly outside, or touching only along an edge: empty.
      {{8000, 0, 9000, 100}, {0, 0, 0, 0}},
      {{7680, 0, 9000, 100}, {0, 0, 0, 0}},
      {{100, 100, 100, 200}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    u32 out[4];
    partition.GetTileRect(out, c.rect);
    EXPECT_EQ((std::vector<u32>(out, out + 4)), (std::vector<u32>(c.expected, c.expected + 4)))
        << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
  }
}

// A world rectangle 10 units inside the cells {x0, y0, x1, y1} of the
// 768-unit grid.
void InsideCells(float out[4], const u32 cells[4]) {
  out[0] = 768.0f * cells[0] + 10;
  out[1] = 7680 - 768.0f * cells[3] + 10;
  out[2] = 768.0f * cells[2] - 10;
  out[3] = 7680 - 768.0f * cells[1] - 10;
}

TEST_F(PartitionFixture, MovesLeaveExactlyTheNewCells) {
  // Each step moves one thing on from the previous step's cells.
  struct Case {
    const char* what;
    u32 cells[4];
  };
  const Case steps[] = {
      {"first insertion", {1, 6, 3, 9}},
      {"one cell to the right", {2, 6, 4, 9}},
      {"growth on every side", {1, 5, 5, 10}},
      {"shrink on both sides of x", {2, 5, 4, 10}},
      {"shrink on both sides of y", {2, 6, 4, 8}},
      {"overlap at a corner", {3, 7, 6, 9}},
      {"one row up", {3, 6, 6, 8}},
      {"jump without overlap", {7, 0, 10, 3}},
      {"back into the middle", {3, 4, 6, 7}},
  };
  Thing thing;
  for (const Case& step : steps) {
    float rect[4];
    InsideCells(rect, step.cells);
    partition.InsertRect(&thing, rect);
    CellSet expected = Block(step.cells[0], step.cells[1], step.cells[2], step.cells[3]);
    EXPECT_EQ(TagsOf(thing), expected) << step.what;
    EXPECT_EQ(CellsHolding(thing), expected) << step.what;
    EXPECT_EQ((std::vector<u8>(thing.entry.rect, thing.entry.rect + 4)),
              (std::vector<u8>(step.cells, step.cells + 4)))
        << step.what;
  }
  partition.Remove(&thing);
  EXPECT_TRUE(CellsHolding(thing).empty());
}

TEST_F(PartitionFixture, MoveKeepsStayingTagsInPlace) {
  Thing a;
  Thing b;
  const float first[4] = {800, 800, 2300, 1500};  // columns 1..2, row 8
  partition.InsertRect(&a, first);
  partition.InsertRect(&b, first);
  IPartition::Tag* kept = partition.Cell(2, 8)->tags.Head();
  ASSERT_EQ(kept->owner, &a);

  // Same cells: nothing changes, not even the order within a cell.
  const float same[4] = {900, 900, 2200, 1400};
  partition.InsertRect(&a, same);
  EXPECT_EQ(partition.Cell(2, 8)->tags.Head(), kept);

  // One to the right: a's tag in column 2 stays first there; column 3 gets
  // a new tag.
  const float right[4] = {1600, 800, 3000, 1500};
  partition.InsertRect(&a, right);
  EXPECT_EQ(partition.Cell(2, 8)->tags.Head(), kept);
  EXPECT_EQ(partition.Cell(1, 8)->tags.Head()->owner, &b);
  EXPECT_EQ(partition.Cell(3, 8)->tags.Head()->owner, &a);
  partition.RemoveAll();
}

TEST_F(PartitionFixture, LeavingResetsTheEntry) {
  Thing thing;
  const float inside[4] = {100, 100, 900, 900};
  const float outside[4] = {-900, -900, -100, -100};
  partition.InsertRect(&thing, inside);
  thing.entry.stamps[0] = thing.entry.stamps[1] = 7;
  partition.InsertRect(&thing, outside);
  EXPECT_TRUE(thing.entry.tags.Empty());
  EXPECT_EQ((std::vector<u8>(thing.entry.rect, thing.entry.rect + 4)),
            (std::vector<u8>{0, 0, 0, 0}));
  EXPECT_EQ(thing.entry.stamps[0], -1);
  EXPECT_EQ(thing.entry.stamps[1], -1);

  // Removing the last tags by strips resets it as well.
  partition.InsertRect(&thing, inside);
  thing.entry.stamps[0] = 3;
  const u8 all[4] = {0, 0, 10, 10};
  partition.RemoveTiles(&thing.entry, all);
  EXPECT_EQ(thing.entry.stamps[0], -1);

  // RemoveAll and a second Create reset every owner.
  Thing other;
  partition.InsertRect(&thing, inside);
  partition.InsertCircle(&other, 4000, 4000, 10);
  thing.entry.stamps[1] = other.entry.stamps[1] = 5;
  const float bounds[4] = {0, 0, 3072, 3072};
  partition.Create(bounds, 4);
  EXPECT_EQ(partition.m_dims[0], 8u);
  for (Thing* t : {&thing, &other}) {
    EXPECT_TRUE(t->entry.tags.Empty());
    EXPECT_EQ(t->entry.stamps[1], -1);
  }
  EXPECT_TRUE(QueryCells(0, 0, 8, 8).empty());
}

TEST_F(PartitionFixture, QueriesReturnNonEmptyCellsRowByRow) {
  Thing a;
  Thing b;
  const u32 cellsA[4] = {1, 0, 3, 2};
  const u32 cellsB[4] = {0, 3, 1, 4};
  float ra[4];
  float rb[4];
  InsideCells(ra, cellsA);
  InsideCells(rb, cellsB);
  partition.InsertRect(&a, ra);
  partition.InsertRect(&b, rb);
  using Cells = std::vector<std::pair<u32, u32>>;
  EXPECT_EQ(QueryCells(0, 0, 10, 10), (Cells{{1, 0}, {2, 0}, {1, 1}, {2, 1}, {0, 3}}));
  EXPECT_EQ(QueryCells(2, 1, 200, 200), (Cells{{2, 1}}));
  // Outside the grid: nothing, also right after a query that found cells.
  EXPECT_EQ(QueryCells(10, 0, 12, 10), Cells{});
  EXPECT_EQ(QueryCells(3, 3, 3, 9), Cells{});

  // Partition queries follow strip moves.
  const u32 cellsMoved[4] = {2, 0, 4, 2};
  float moved[4];
  InsideCells(moved, cellsMoved);
  partition.InsertRect(&a, moved);
  EXPECT_EQ(QueryCells(0, 0, 10, 2), (Cells{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));
  partition.Remove(&a);
  EXPECT_EQ(QueryCells(0, 0, 10, 10), (Cells{{0, 3}}));
  partition.Remove(&b);
}

TEST(Partition, BoundsOfPartCellsAreClampedToTheGrid) {
  // 10.4 cells round to 10: the last part cell maps to the grid's last column.
  CPartition partition;
  partition.m_entryOffset = static_cast<s32>(offsetof(Thing, entry));
  const float bounds[4] = {0, 0, 7987.2f, 768};
  partition.Create(bounds, 8);
  ASSERT_EQ(partition.m_dims[0], 10u);
  Thing thing;
  const float rect[4] = {7000, 0, 7987, 700};
  partition.InsertRect(&thing, rect);
  EXPECT_EQ((std::vector<u8>(thing.entry.rect, thing.entry.rect + 4)),
            (std::vector<u8>{9, 0, 10, 1}));
  partition.Remove(&thing);
}

TEST(Partition, MisuseAsserts) {
  CPartition partition;
  partition.m_entryOffset = static_cast<s32>(offsetof(Thing, entry));
  Thing thing;
  const float rect[4] = {0, 0, 10, 10};
  EXPECT_ASSERT(partition.InsertRect(&thing, rect), "m_created");
  const float bounds[4] = {0, 0, 768, 768};
  EXPECT_ASSERT(partition.Create(bounds, 6), "MathIsPow2(chunkTilesXy)");
  EXPECT_ASSERT(partition.Create(bounds, 64),
                "chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS))");
  const float huge[4] = {0, 0, 256 * 192.0f, 192};
  EXPECT_ASSERT(partition.Create(huge, 2), "m_dims.x < 256");
}

// A 40 x 40 grid of 2-tile cells (level 0), tile 96; bit arrays 400 wide.
struct PointQueryFixture : ::testing::Test {
  PointQueryFixture() : first(kRowWords * 400, 0), second(kRowWords * 400, 0) {
    partition.m_entryOffset = static_cast<s32>(offsetof(Thing, entry));
    const float bounds[4] = {0, 0, 40 * 192.0f, 40 * 192.0f};
    partition.Create(bounds, 2);
    partition.m_level = 0;
  }
  ~PointQueryFixture() override { partition.RemoveAll(); }

  static constexpr u32 kRowWords = (400 + 31) / 32;

  // The bit of a cell when the point's chunk is chunk (0, 0): cells of the
  // first chunk map 12 chunks (192 level-0 cells) in.
  void SetBit(std::vector<u32>& bits, u32 column, u32 row) {
    u32 bx = column + 12 * 16;
    u32 by = row + 12 * 16;
    bits[by * kRowWords + bx / 32] |= 1u << (bx % 32);
  }

  CPartition partition;
  std::vector<u32> first;
  std::vector<u32> second;
};

TEST_F(PointQueryFixture, RadiusWindowAndVisibilityFlags) {
  // One thing in every cell of row 10.
  std::vector<Thing> things(40);
  for (u32 column = 0; column < 40; ++column) {
    const u8 rect[4] = {static_cast<u8>(column), 10, static_cast<u8>(column + 1), 11};
    partition.InsertTiles(&things[column], &things[column].entry, rect);
  }
  for (u32 column = 0; column < 40; ++column) {
    SetBit(first, column, 10);
    if (column % 2)
      SetBit(second, column, 10);
  }
  partition.m_queryRadius = 7;
  // Cell 10 of row 10 holds the point (tiles 20..21): columns 3 to 16.
  const float point[3] = {10 * 192.0f + 50, 40 * 192.0f - 10 * 192.0f - 50, 0};
  PartitionQueryPoint(&partition, point, first.data(), second.data());
  std::vector<u32> columns;
  for (u32 i = 0; i < partition.m_results.Count(); ++i) {
    PartitionCell* cell = partition.m_results[i];
    u32 column = static_cast<u32>(cell - partition.Cell(0, 0)) % 40;
    columns.push_back(column);
    EXPECT_EQ(cell->visibility, column % 2 ? 3u : 1u) << column;
  }
  std::vector<u32> expected;
  for (u32 column = 3; column <= 16; ++column)
    expected.push_back(column);
  EXPECT_EQ(columns, expected);
  for (u32 column = 0; column < 40; ++column)
    partition.Remove(&things[column]);
}

TEST_F(PointQueryFixture, PointOutsideAnswersForTheNearestPointInside) {
  Thing corner;
  const u8 rect[4] = {0, 39, 1, 40};  // bottom-left cell
  partition.InsertTiles(&corner, &corner.entry, rect);
  partition.m_queryRadius = 2;
  const float below[3] = {-5000, -5000, 0};
  // The point clamps to (0, 0), tile row 80, so its chunk is (0, 2) and row
  // 39 lies in the chunk above it.
  std::vector<u32>& bits = second;
  u32 bx = 0 + 12 * 16;
  u32 by = (39 - 32) + 12 * 16;
  bits[by * kRowWords + bx / 32] |= 1u << (bx % 32);
  PartitionQueryPoint(&partition, below, first.data(), second.data());
  ASSERT_EQ(partition.m_results.Count(), 1u);
  EXPECT_EQ(partition.m_results[0], partition.Cell(0, 39));
  EXPECT_EQ(partition.m_results[0]->visibility, 2u);
  // Without a bit the cell is not returned.
  bits.assign(bits.size(), 0);
  PartitionQueryPoint(&partition, below, first.data(), second.data());
  EXPECT_EQ(partition.m_results.Count(), 0u);
  partition.Remove(&corner);
}

TEST(Partition, MapRectPlacesCellsInTheVisibilityWindow) {
  struct Case {
    u32 rect[4];
    s32 origin[2];
    u32 level;
    s32 expected[4];
  };
  const Case cases[] = {
      {{0, 0, 4, 4}, {0, 0}, 0, {192, 192, 196, 196}},
      {{17, 3, 20, 5}, {1, 0}, 0, {193, 195, 196, 197}},
      {{5, 2, 7, 3}, {0, 0}, 2, {53, 50, 55, 51}},
      // Far before the origin chunk: clamped to 0, the extent kept.
      {{0, 0, 3, 3}, {20, 20}, 0, {0, 0, 3, 3}},
  };
  for (const Case& c : cases) {
    s32 out[4];
    CPartition::MapRect(out, c.rect, c.origin, c.level);
    EXPECT_EQ((std::vector<s32>(out, out + 4)), (std::vector<s32>(c.expected, c.expected + 4)));
  }
}

TEST(Partition, BoundsFromFilesAreCheckedBeforeCreate) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float bounds[4];
    u32 tiles;
    bool fits;
  } cases[] = {
      {{0, 0, 6144, 6144}, 16, true},
      {{-3072, -3072, 3072, 3072}, 16, true},
      {{0, 0, 0, 0}, 16, true},
      {{0, 0, 255 * 1536.0f, 1536}, 16, true},
      {{0, 0, 256 * 1536.0f, 1536}, 16, false},
      {{0, 0, 255 * 1536.0f, 1536}, 8, false},
      {{10, 0, 0, 1536}, 16, false},
      {{0, 0, inf, 1536}, 16, false},
      {{0, nan, 1536, 1536}, 16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartitionBoundsFit(c.bounds, c.tiles), c.fits) << c.bounds[2] << " " << c.tiles;
    if (c.fits) {
      CPartition partition;
      partition.Create(c.bounds, c.tiles);
      EXPECT_TRUE(partition.IsCreated());
    }
  }
}

}  // namespace
