#include "engine/model/mdlcloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/model/mdltest_util.h"
#include "tools/testing/qvtest.h"

namespace {

// Two triangles over the edge 1-2 of a unit square, and a far island.
const std::vector<float> kPositions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
                                       5, 5, 0, 6, 5, 0, 5, 6, 0};

TEST(MdlCloth, EdgesWithAndWithoutBending) {
  const std::vector<u16> indices = {0, 1, 2, 2, 1, 3};
  MeshReduceAdjacency adj;
  MeshReduceBuildAdjacency(12, 4, kPositions.data(), 6, indices.data(), 0.1f, &adj);
  struct Case {
    const char* what;
    bool bend;
    u32 lockCount;
    std::vector<u16> edges;
  };
  const Case cases[] = {
      {"triangle edges only", false, 0, {0, 1, 1, 2, 0, 2, 1, 3, 2, 3}},
      {"with the bending edge", true, 0, {0, 1, 1, 2, 0, 2, 0, 3, 1, 3, 2, 3}},
      {"edges between locked vertices left out", false, 2, {1, 2, 0, 2, 1, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<u16> edges;
    std::vector<float> lengths;
    ASSERT_TRUE(IMdlDecompClothEdges(4, 12, kPositions.data(), 6, indices.data(), c.lockCount, adj,
                                     c.bend, &edges, &lengths))
        << c.what;
    EXPECT_EQ(edges, c.edges) << c.what;
    ASSERT_EQ(lengths.size(), edges.size() / 2) << c.what;
    for (size_t e = 0; e < lengths.size(); ++e) {
      bool diagonal = (edges[2 * e] == 1 && edges[2 * e + 1] == 2) ||
                      (edges[2 * e] == 0 && edges[2 * e + 1] == 3);
      EXPECT_FLOAT_EQ(lengths[e], diagonal ? std::sqrt(2.0f) : 1.0f) << c.what;
    }
  }
  // A zero-length edge refuses the cloth.
  const std::vector<float> collapsed = {0, 0, 0, 0, 0, 0, 0, 1, 0};
  const std::vector<u16> tri = {0, 1, 2};
  MeshReduceAdjacency adj2;
  MeshReduceBuildAdjacency(12, 3, collapsed.data(), 3, tri.data(), 0.1f, &adj2);
  std::vector<u16> edges;
  std::vector<float> lengths;
  EXPECT_FALSE(IMdlDecompClothEdges(3, 12, collapsed.data(), 3, tri.data(), 0, adj2, false, &edges,
                                    &lengths));
}

TEST(MdlCloth, ValidateRefusesIslandsAndUnusedLocks) {
  struct Case {
    const char* what;
    std::vector<u16> indices;
    u32 lockCount;
    bool ok;
    std::string warning;
  };
  const Case cases[] = {
      {"connected", {0, 1, 2, 2, 1, 3}, 1, true, ""},
      {"an island", {0, 1, 2, 4, 5, 6}, 1, false,
       "Cloth edge (4, 5) is not connected to a locked vertex."},
      {"a locked vertex unused", {1, 2, 3}, 1, false, ""},
      {"no locked vertex", {0, 1, 2}, 0, false, ""},
      {"not whole triangles", {0, 1, 2, 3}, 1, false, ""},
  };
  for (const Case& c : cases) {
    MdlLogCapture log;
    EXPECT_EQ(MdlClothValidate(7, u32(c.indices.size()), c.indices.data(), c.lockCount), c.ok)
        << c.what;
    std::vector<std::string> lines = log.Take();
    if (c.warning.empty()) {
      EXPECT_TRUE(lines.empty()) << c.what;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0], c.warning);
    }
  }
}

}  // namespace
