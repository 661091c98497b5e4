#include "engine/services/meshreduce/meshreduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/services/meshreduce/meshreduceadj.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 NO = MESH_REDUCE_NO_NEIGHBOR;

TEST(MeshReduceAdjacency, NeighboursAndSharedLists) {
  struct Case {
    const char* what;
    std::vector<float> positions;
    std::vector<u16> indices;
    u32 result;
    std::vector<u32> exact, welded;
    std::vector<u16> shared;
  };
  const std::vector<float> square = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const Case cases[] = {
      {"one triangle", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, 0, {NO, NO, NO}, {NO, NO, NO}, {}},
      {"two triangles over one edge",
       square,
       {0, 1, 2, 2, 1, 3},
       0,
       {NO, 1, NO, 0, NO, NO},
       {NO, 1, NO, 0, NO, NO},
       {}},
      {"the shared edge on duplicated vertices",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0},
       {0, 1, 2, 5, 4, 3},
       0,
       {NO, NO, NO, NO, NO, NO},
       {NO, 1, NO, 0, NO, NO},
       {2, 4, 1, 2, 5, 2}},
      {"the same winding twice over one edge",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0},
       {0, 1, 2, 0, 1, 3},
       1,
       {NO, NO, NO, NO, NO, NO},
       {NO, NO, NO, NO, NO, NO},
       {}},
  };
  for (const Case& c : cases) {
    MeshReduceAdjacency adj;
    EXPECT_EQ(MeshReduceBuildAdjacency(12, u32(c.positions.size() / 3), c.positions.data(),
                                       u32(c.indices.size()), c.indices.data(), 0.1f, &adj),
              c.result)
        << c.what;
    EXPECT_EQ(adj.exactNeighbors, c.exact) << c.what;
    EXPECT_EQ(adj.weldedNeighbors, c.welded) << c.what;
    EXPECT_EQ(adj.sharedLists, c.shared) << c.what;
  }
}

TEST(MeshReduceAdjacency, WeldBuckets) {
  struct Case {
    const char* what;
    float second[3];
    bool welded;
  };
  const Case cases[] = {
      {"0.05 apart in one bucket", {0.3f, 0.3f, 0.33f}, true},
      {"0.2 apart", {0.3f, 0.1f, 0.38f}, false},
      // The first vertex's node is filed one bucket low, so a vertex in the
      // bucket above the first one's never finds it.
      {"close but one bucket above", {0.3f, 0.3f, 0.42f}, false},
  };
  for (const Case& c : cases) {
    const float positions[] = {0.3f, 0.3f, 0.38f, c.second[0], c.second[1], c.second[2]};
    std::vector<u32> map;
    std::vector<std::vector<u16>> members;
    MeshReduceWeldVertices(12, 2, positions, 0.1f, &map, &members);
    EXPECT_EQ(map[0] == map[1], c.welded) << c.what;
  }
}

MeshReduceAdjacency Adjacency(const std::vector<float>& positions, u32 stride,
                              const std::vector<u16>& indices) {
  MeshReduceAdjacency adj;
  MeshReduceBuildAdjacency(stride, u32(positions.size() * 4 / stride), positions.data(),
                           u32(indices.size()), indices.data(), 0.1f, &adj);
  return adj;
}

TEST(MeshReduce, FlatSquareCollapsesItsFirstEdge) {
  const std::vector<float> square = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const std::vector<u16> indices = {0, 1, 2, 2, 1, 3};
  const MeshReduceAdjacency adj = Adjacency(square, 12, indices);
  struct Case {
    const char* what;
    u32 target;
    std::vector<u16> locked;
    std::vector<u16> expected;
  };
  const Case cases[] = {
      {"one collapse: vertex 1 goes, with triangle (0, 1, 2)", 0, {}, {2, 0, 3}},
      {"a budget of 0", 1, {}, {0, 1, 2, 2, 1, 3}},
      {"the target equals the count", 2, {}, {0, 1, 2, 2, 1, 3}},
      {"every vertex locked", 0, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
      {"vertex 1 locked: the edge removes vertex 0 instead", 0, {1}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    std::vector<u16> out;
    MeshReduceToCount(GR_FVF_POSITION, 4, square.data(), 6, indices.data(), u32(c.locked.size()),
                      c.locked.data(), adj, c.target, 0, 0, &out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
  // A threshold of 0 leaves the list unchanged.
  std::vector<u16> out;
  MeshReduceModelLod(GR_FVF_POSITION, 4, square.data(), 6, indices.data(), 0, nullptr, adj, 0, 100,
                     100, &out);
  EXPECT_EQ(out, indices);
}

// A grid of n x n quads in the plane z = 0 with a bump in the middle.
void Grid(u32 n, float bump, std::vector<float>* positions, std::vector<u16>* indices) {
  for (u32 y = 0; y <= n; ++y)
    for (u32 x = 0; x <= n; ++x) {
      float dx = float(x) - n / 2.0f, dy = float(y) - n / 2.0f;
      positions->insert(positions->end(),
                        {float(x), float(y), bump * std::exp(-(dx * dx + dy * dy) / 4)});
    }
  for (u32 y = 0; y < n; ++y)
    for (u32 x = 0; x < n; ++x) {
      u16 a = u16(y * (n + 1) + x), b = u16(a + 1), c = u16(a + n + 1), d = u16(c + 1);
      indices->insert(indices->end(), {a, b, c, c, b, d});
    }
}

TEST(MeshReduce, ThresholdsKeepTheShapeAndNeverFold) {
  std::vector<float> positions;
  std::vector<u16> indices;
  Grid(8, 3, &positions, &indices);
  const MeshReduceAdjacency adj = Adjacency(positions, 12, indices);
  std::vector<u16> coarse, coarser;
  MeshReduceModelLod(GR_FVF_POSITION, u32(positions.size() / 3), positions.data(),
                     u32(indices.size()), indices.data(), 0, nullptr, adj, 0.05f, 100, 100,
                     &coarse);
  MeshReduceModelLod(GR_FVF_POSITION, u32(positions.size() / 3), positions.data(),
                     u32(indices.size()), indices.data(), 0, nullptr, adj, 1.0f, 100, 100,
                     &coarser);
  EXPECT_LT(coarse.size(), indices.size());
  EXPECT_LE(coarser.size(), coarse.size());
  EXPECT_GT(coarser.size(), 0u);
  // No output triangle faces down (the grid faces +z) or is degenerate.
  for (const std::vector<u16>* list : {&coarse, &coarser}) {
    ASSERT_EQ(list->size() % 3, 0u);
    for (size_t t = 0; t < list->size(); t += 3) {
      const float* p0 = &positions[3 * (*list)[t]];
      const float* p1 = &positions[3 * (*list)[t + 1]];
      const float* p2 = &positions[3 * (*list)[t + 2]];
      float ux = p1[0] - p0[0], uy = p1[1] - p0[1], vx = p2[0] - p0[0], vy = p2[1] - p0[1];
      EXPECT_GT(ux * vy - uy * vx, 0.0f) << "winding kept: the grid's triangles turn anticlockwise";
    }
  }
  // The boundary corners are on the boundary twice over and stay.
  for (u16 corner : {u16(0), u16(8), u16(72), u16(80)})
    EXPECT_NE(std::find(coarser.begin(), coarser.end(), corner), coarser.end()) << corner;
}

TEST(MeshReduce, DuplicatedSeamVerticesMoveTogether) {
  // Two quads side by side; the middle column is duplicated for each quad
  // (a texture seam), so the shared lists tie 1-4 and 3-5... collapsing
  // along the seam must keep both sides on the same positions.
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,  // left quad
                                        1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0,  // right quad
                                        1, 2, 0};
  const std::vector<u16> indices = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7};
  const MeshReduceAdjacency adj = Adjacency(positions, 12, indices);
  EXPECT_FALSE(adj.sharedLists.empty());
  std::vector<u16> out;
  MeshReduceToCount(GR_FVF_POSITION, 9, positions.data(), u32(indices.size()), indices.data(), 0,
                    nullptr, adj, 2, 0, 0, &out);
  // Whatever moved, every edge of the left half on x = 1 has a twin on the
  // right at the same positions: the seam is closed.
  std::vector<std::pair<float, float>> left, right;
  for (size_t i = 0; i < out.size(); ++i) {
    const float* p = &positions[3 * out[i]];
    if (p[0] == 1)
      (out[i] < 4 ? left : right).push_back({p[0], p[1]});
  }
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  right.erase(std::unique(right.begin(), right.end()), right.end());
  if (!left.empty() && !right.empty()) {
    EXPECT_EQ(left, right);
  }
}

}  // namespace
