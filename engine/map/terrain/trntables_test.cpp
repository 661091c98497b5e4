#include "engine/map/terrain/trntables.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnTables, BoxSizesOriginsAndBitOffsets) {
  const TrnTableSet& t = TrnTables();
  struct Case {
    u32 box, size, x, y, bitOffset, edges;
  } cases[] = {
      {0, 32, 0, 0, 0, 15},       {1, 16, 0, 0, 0, 5},       {2, 16, 16, 0, 1024, 6},
      {3, 16, 0, 16, 2048, 9},    {4, 16, 16, 16, 3072, 10}, {5, 8, 0, 0, 0, 5},
      {20, 8, 24, 24, 3072 + 768, 10}, {85, 2, 0, 0, 0, 5},  {341, 1, 0, 0, 0, 5},
      {342, 1, 1, 0, 4, 4},       {1364, 1, 31, 31, 4092, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EQ(t.boxSize[c.box], c.size);
    EXPECT_EQ(t.boxOrigin[c.box].x, c.x);
    EXPECT_EQ(t.boxOrigin[c.box].y, c.y);
    EXPECT_EQ(t.boxBitOffset[c.box], c.bitOffset);
    EXPECT_EQ(t.boxEdgeBits[c.box], c.edges);
  }
  // Size-1 boxes start at multiples of 4.
  for (u32 b = 341; b < BOX_COUNT; ++b)
    EXPECT_EQ(t.boxBitOffset[b] % 4, 0u);
}

TEST(TrnTables, NeighboursWrapAcrossTheChunk) {
  const TrnTableSet& t = TrnTables();
  EXPECT_EQ(t.boxNeighbour[DIR_WEST][0], 0);
  EXPECT_EQ(t.boxNeighbour[DIR_EAST][1], 2);
  EXPECT_EQ(t.boxNeighbour[DIR_WEST][1], 2);  // wraps to the opposite side
  EXPECT_EQ(t.boxNeighbour[DIR_SOUTH][1], 3);
  EXPECT_EQ(t.boxNeighbour[DIR_NORTH][1], 3);
  for (u32 b = 0; b < BOX_COUNT; ++b)
    for (u32 d = 0; d < DIRECTIONS; ++d)
      EXPECT_EQ(t.boxNeighbour[d ^ 1][t.boxNeighbour[d][b]], b);
}

TEST(TrnTables, PathOrderMatchesTheFixedPrefix) {
  const TrnTableSet& t = TrnTables();
  const u16 next[40] = {0,  2,  4,  1,  3,  6,  8,  5,  11, 10, 12, 9,  18, 7,
                        16, 13, 15, 14, 20, 17, 19, 22, 24, 21, 27, 26, 28, 25,
                        34, 23, 29, 32, 30, 35, 33, 36, 47, 38, 40, 37};
  const u8 start[24] = {0, 2, 2, 1, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2};
  for (u32 b = 0; b < 40; ++b)
    EXPECT_EQ(t.boxNext[b], next[b]) << "box " << b;
  for (u32 b = 0; b < 24; ++b)
    EXPECT_EQ(t.boxStartOffset[b], start[b]) << "box " << b;
}

// Every level's path visits all its boxes once; consecutive boxes share an
// edge and the children of a box are consecutive, starting at its first child.
TEST(TrnTables, EveryLevelPathIsContinuous) {
  const TrnTableSet& t = TrnTables();
  u32 first = 1 + t.boxStartOffset[0];
  for (u32 count = 4; count <= 1024; count *= 4) {
    std::set<u32> seen;
    u32 b = first;
    for (u32 i = 0; i < count; ++i) {
      seen.insert(b);
      u32 n = t.boxNext[b];
      if (i + 1 < count) {
        int dx = std::abs(int(t.boxOrigin[n].x) - int(t.boxOrigin[b].x));
        int dy = std::abs(int(t.boxOrigin[n].y) - int(t.boxOrigin[b].y));
        EXPECT_EQ(dx + dy, t.boxSize[b]) << "boxes " << b << " and " << n;
        EXPECT_TRUE(dx == 0 || dy == 0);
      }
      b = n;
    }
    EXPECT_EQ(b, first);
    EXPECT_EQ(seen.size(), count);
    first = 4 * first + 1 + t.boxStartOffset[first];
  }
  for (u32 p = 0; p < SPLITTABLE_BOXES; ++p) {
    std::set<u32> kids;
    u32 c = 4 * p + 1 + t.boxStartOffset[p];
    for (u32 i = 0; i < 4; ++i, c = t.boxNext[c])
      kids.insert(c);
    EXPECT_EQ(kids, (std::set<u32>{4 * p + 1, 4 * p + 2, 4 * p + 3, 4 * p + 4})) << p;
  }
}

TEST(TrnTables, TriangleVerticesAndNumbering) {
  const TrnTableSet& t = TrnTables();
  auto at = [&](u32 node, u32 v) { return t.vertCoord[t.triVerts[node][v]]; };
  struct Case {
    u32 node;
    TrnXY a, b, c;
  } cases[] = {
      {0, {0, 0}, {32, 0}, {0, 32}},     {1, {32, 32}, {0, 32}, {32, 0}},
      {2, {16, 16}, {0, 32}, {0, 0}},    {3, {16, 16}, {0, 0}, {32, 0}},
      {4, {16, 16}, {32, 0}, {32, 32}},  {5, {16, 16}, {32, 32}, {0, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(at(c.node, 0).x, c.a.x);
    EXPECT_EQ(at(c.node, 0).y, c.a.y);
    EXPECT_EQ(at(c.node, 1).x, c.b.x);
    EXPECT_EQ(at(c.node, 1).y, c.b.y);
    EXPECT_EQ(at(c.node, 2).x, c.c.x);
    EXPECT_EQ(at(c.node, 2).y, c.c.y);
  }
  const TrnXY firstNumbers[12] = {{0, 32}, {0, 0},  {32, 0}, {32, 32}, {16, 16}, {0, 16},
                                  {16, 0}, {32, 16}, {16, 32}, {8, 24}, {8, 8},  {24, 8}};
  for (u32 i = 0; i < 12; ++i) {
    EXPECT_EQ(t.vertCoord[i].x, firstNumbers[i].x) << i;
    EXPECT_EQ(t.vertCoord[i].y, firstNumbers[i].y) << i;
  }
  const u16 row0[33] = {1,   681, 181, 683, 51,  688, 183, 690, 16,  707, 188,
                        709, 53,  714, 190, 716, 6,   781, 207, 783, 58,  788,
                        209, 790, 18,  807, 214, 809, 60,  814, 216, 816, 2};
  for (u32 x = 0; x < 33; ++x)
    EXPECT_EQ(TrnVertexNumber(x, 0), row0[x]) << x;
}

TEST(TrnTables, PartnersFlagsSizesAndPaths) {
  const TrnTableSet& t = TrnTables();
  const u16 partners[6] = {1, 0, 4, 5, 2, 3};
  for (u32 n = 0; n < 6; ++n) {
    EXPECT_EQ(t.triPartner[n], partners[n]);
    EXPECT_EQ(t.triFlags[n], 1);
  }
  struct SizeCase {
    u32 node, size;
  } sizes[] = {{0, 32}, {5, 32}, {6, 16}, {29, 16}, {30, 8}, {2045, 2}, {2046, 1}, {4093, 1}};
  for (const SizeCase& c : sizes)
    EXPECT_EQ(t.triSize[c.node], c.size) << c.node;
  // A partner shares the node's base (inside the box) or mirrors it across
  // the box side, and partnership is mutual inside the box.
  for (u32 n = 0; n < TRI_NODES; ++n) {
    u32 p = t.triPartner[n];
    ASSERT_LT(p, TRI_NODES);
    EXPECT_EQ(TrnNodeLevel(p), TrnNodeLevel(n));
    if (t.triFlags[n] == 0) {
      EXPECT_EQ(t.triPartner[p], n) << n;
    }
  }
  const u16 paths[21][2] = {{0, 1},   {7, 8},   {9, 10},  {6, 13},  {12, 11}, {37, 38}, {39, 40},
                            {36, 35}, {34, 41}, {43, 44}, {45, 46}, {42, 49}, {48, 47}, {31, 32},
                            {33, 58}, {30, 61}, {60, 59}, {57, 50}, {51, 52}, {56, 55}, {54, 53}};
  for (u32 c = 0; c < 21; ++c) {
    EXPECT_EQ(t.pathNodes[c][0], paths[c][0]) << "code " << c;
    EXPECT_EQ(t.pathNodes[c][1], paths[c][1]) << "code " << c;
  }
}

TEST(TrnTables, ArithmeticTables) {
  const TrnTableSet& t = TrnTables();
  EXPECT_FLOAT_EQ(t.texCoord[0], 1.0f / 2048);
  EXPECT_FLOAT_EQ(t.texCoord[32], 2047.0f / 2048);
  EXPECT_EQ(t.lightDivisor[0], 0u);
  EXPECT_EQ(t.lightDivisor[7], 0x10000u);
  EXPECT_EQ(t.recipA[0][0], 1);
  EXPECT_EQ(t.recipA[1][2], 0xFFFF);
  EXPECT_EQ(t.recipA[3][3], 0xFFFF);  // 0x30000 / 3 is one above the lane
  EXPECT_EQ(t.recipA[4][3], 0xC000);
  EXPECT_EQ(t.recipB[0][0], 0x8000);
  EXPECT_EQ(t.recipB[6][1], 0x8000 / (0x30000 / 6));
  EXPECT_EQ(t.counterC[439][3], 439);
}

}  // namespace
}  // namespace ITerrain
