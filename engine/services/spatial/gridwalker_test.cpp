#include "engine/services/spatial/gridwalker.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

using Cells = std::vector<std::pair<u32, u32>>;  // {column, row}

// 0..100 on both axes in 10 x 10 cells.
CGridWalker Walker() {
  CGridWalker walker;
  const float bounds[4] = {0, 0, 100, 100};
  const u32 cells[2] = {10, 10};
  walker.Init(bounds, cells);
  return walker;
}

Cells Walk(CGridWalker& walker, bool started) {
  Cells cells;
  if (!started)
    return cells;
  do {
    cells.push_back({walker.m_cell[0], walker.m_cell[1]});
  } while (walker.Step() && cells.size() < 100);
  return cells;
}

TEST(GridWalker, WalksVisitCellsInCrossingOrder) {
  struct Case {
    const char* what;
    GridVec2 from;
    GridVec2 to;
    Cells expected;
  };
  Cells row0;
  for (u32 column = 0; column < 10; ++column)
    row0.push_back({column, 0});
  const Case cases[] = {
      {"along the top row to the far edge", {5, 95}, {95, 95}, row0},
      {"stops where the distance ends", {5, 95}, {25, 95}, {{0, 0}, {1, 0}, {2, 0}}},
      {"downward", {15, 95}, {15, 62}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"leftward", {35, 5}, {5, 5}, {{3, 9}, {2, 9}, {1, 9}, {0, 9}}},
      // Through the exact corner (20, 20): vertical first.
      {"through a corner up and right", {15, 15}, {25, 25}, {{1, 8}, {1, 7}, {2, 7}}},
      {"enters at the first bound edge met", {-10, 55}, {15, 55}, {{0, 4}, {1, 4}}},
      {"misses the grid", {-10, 150}, {50, 150}, {}},
      {"a point inside", {42, 42}, {42, 42}, {{4, 5}}},
      {"a point outside", {142, 42}, {142, 42}, {}},
      // On the far edge the position clamps into the last column.
      {"from the far edge", {100, 45}, {80, 45}, {{9, 5}, {8, 5}, {7, 5}}},
  };
  for (const Case& c : cases) {
    CGridWalker walker = Walker();
    EXPECT_EQ(Walk(walker, walker.Start(c.from, c.to)), c.expected) << c.what;
  }
}

TEST(GridWalker, CellRectFollowsTheWalk) {
  CGridWalker walker = Walker();
  ASSERT_TRUE(walker.Start({5, 95}, {25, 75}));
  float rect[4];
  walker.GetCellRect(rect);
  EXPECT_EQ((std::vector<float>(rect, rect + 4)), (std::vector<float>{0, 90, 10, 100}));
  ASSERT_TRUE(walker.Step());  // through the corner (10, 90): down first
  walker.GetCellRect(rect);
  EXPECT_EQ((std::vector<float>(rect, rect + 4)), (std::vector<float>{0, 80, 10, 90}));
}

TEST(GridWalker, SegmentsStayInTheirWindow) {
  struct Case {
    const char* what;
    GridVec2 start;
    GridVec2 direction;
    float rect[4];
    Cells expected;
  };
  const Case cases[] = {
      {"right across a window of three columns", {25, 55}, {1, 0}, {20, 50, 50, 60},
       {{2, 4}, {3, 4}, {4, 4}}},
      {"up, out of the window", {25, 55}, {0, 1}, {20, 40, 50, 70}, {{2, 4}, {2, 3}}},
      {"starting outside the window", {5, 55}, {1, 0}, {20, 50, 50, 60}, {}},
      {"rectangle off the grid", {5, 55}, {1, 0}, {200, 50, 250, 60}, {}},
  };
  for (const Case& c : cases) {
    CGridWalker walker = Walker();
    EXPECT_EQ(Walk(walker, walker.StartSegment(c.start, c.direction, c.rect)), c.expected)
        << c.what;
  }
}

TEST(GridWalker, PolygonContainsPoint) {
  const GridVec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const GridVec2 clockwise[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // A bow tie: two triangles meeting at (5, 5).
  const GridVec2 bowTie[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  struct Case {
    const GridVec2* polygon;
    u32 count;
    GridVec2 point;
    bool inside;
  };
  const Case cases[] = {
      {square, 4, {5, 5}, true},         {square, 4, {15, 5}, false},
      {square, 4, {5, -1}, false},       {clockwise, 4, {5, 5}, true},
      {bowTie, 4, {8, 5}, true},         {bowTie, 4, {5, 8}, false},
      // Within less than one unit of the right edge's line: on it, so the
      // edge adds no winding.
      {square, 4, {9.95f, 5}, false},    {square, 4, {8.5f, 5}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PolygonContainsPoint(c.point, c.polygon, c.count), c.inside)
        << c.point.x << "," << c.point.y;
  }
  EXPECT_ASSERT(PolygonContainsPoint({0, 0}, square, 0), "count");
}

TEST(GridWalker, PolygonCentroid) {
  const GridVec2 points[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  GridVec2 centre;
  float radiusSq;
  GridPolygonCentroid(points, 4, &centre, &radiusSq);
  EXPECT_EQ(centre.x, 2);
  EXPECT_EQ(centre.y, 1);
  EXPECT_EQ(radiusSq, 5);
  GridPolygonCentroid(points, 0, &centre, &radiusSq);
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(radiusSq, 0);
}

}  // namespace
