#include "engine/model/mdlcloth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"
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

// A bloated cloth record read back field by field.
struct BloatedCloth {
  u32 groupCount, transformTotal, material, carried32;
  u8 flags, carried8, bend, texSets;
  u32 V, I, L, C, softLockCount, E0, E1, V1, I1;
  std::vector<u32> groups, words;
  std::vector<float> vertices;
  std::vector<u16> indices0, edges0, edges1, indices1, transVertices;
  std::vector<float> softWeights, rest0, rest1, transWeights;
  size_t bytes;
};

template <typename T>
std::vector<T> Read(const u8** p, size_t n) {
  std::vector<T> v(n);
  if (n)  // an empty vector has no data to copy to
    std::memcpy(v.data(), *p, n * sizeof(T));
  *p += n * sizeof(T);
  return v;
}

BloatedCloth ReadBloated(const u8* start, bool everyVertexGrouped) {
  BloatedCloth b;
  const u8* h = start;
  b.groupCount = ByteGet32(h);
  b.transformTotal = ByteGet32(h + 4);
  b.material = ByteGet32(h + 8);
  b.flags = h[12];
  b.carried32 = ByteGet32(h + 13);
  b.carried8 = h[17];
  b.bend = h[18];
  b.texSets = h[19];
  b.V = ByteGet16(h + 20);
  b.I = ByteGet32(h + 22);
  b.L = ByteGet32(h + 26);
  b.C = ByteGet32(h + 30);
  b.softLockCount = ByteGet16(h + 34);
  b.E0 = ByteGet16(h + 36);
  b.E1 = ByteGet16(h + 38);
  b.V1 = ByteGet16(h + 40);
  b.I1 = ByteGet32(h + 42);
  const u8* p = h + 46;
  b.groups = Read<u32>(&p, b.groupCount + b.transformTotal);
  b.words = Read<u32>(&p, everyVertexGrouped ? b.V : b.L);
  b.vertices = Read<float>(&p, size_t(b.V) * (3 + 2 * b.texSets));
  b.indices0 = Read<u16>(&p, b.I);
  p += 36 * b.C;
  b.softWeights = Read<float>(&p, b.softLockCount);
  b.edges0 = Read<u16>(&p, 2 * b.E0);
  b.rest0 = Read<float>(&p, b.E0);
  b.edges1 = Read<u16>(&p, 2 * b.E1);
  b.rest1 = Read<float>(&p, b.E1);
  b.indices1 = Read<u16>(&p, b.I1);
  const u32 transitions = (b.flags & 0x02) ? 0 : b.V - b.V1;
  b.transWeights = Read<float>(&p, 3 * transitions);
  b.transVertices = Read<u16>(&p, 3 * transitions);
  b.bytes = p - start;
  return b;
}

std::vector<u8> Decode(const std::vector<MdlStrippedClothOut>& cloths, bool* ok) {
  MdlBytes section = MdlWriteStrippedClothSection(cloths);
  std::vector<u8> out;
  *ok = IMdlDecompCloth(section.data.data(), section.data.data() + section.Size(), &out);
  return out;
}

// A w x h grid of unit squares in the z = 0 plane with one texture set; the
// first row is locked. An optional island of two triangles lies far away.
MdlStrippedClothOut Grid(u32 w, u32 h, bool island) {
  MdlStrippedClothOut c;
  c.texSets = 1;
  c.lockCount = static_cast<u16>(w + 1);
  auto at = [&](u32 x, u32 y) { return static_cast<u16>(y * (w + 1) + x); };
  for (u32 y = 0; y <= h; ++y)
    for (u32 x = 0; x <= w; ++x)
      c.vertices.insert(c.vertices.end(), {float(x), float(y), 0, float(x) / w, float(y) / h});
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x)
      c.indices.insert(c.indices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x, y + 1),
                                         at(x + 1, y), at(x + 1, y + 1)});
  if (island) {
    u16 base = static_cast<u16>(c.vertices.size() / 5);
    c.vertices.insert(c.vertices.end(), {50, 50, 0, 0, 0, 51, 50, 0, 1, 0, 50, 51, 0, 0, 1,
                                         51, 51, 0, 1, 1});
    c.indices.insert(c.indices.end(), {base, u16(base + 1), u16(base + 2), u16(base + 2),
                                       u16(base + 1), u16(base + 3)});
  }
  return c;
}

TEST(MdlClothDecode, LevelZeroOnlyRecords) {
  // Two triangles over a unit square.
  MdlStrippedClothOut square;
  square.material = 7;
  square.carried32 = 0xA1B2C3D4;
  square.carried8 = 0x5E;
  square.groupTransformCounts = {2};
  square.transformIds = {11, 12};
  square.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  square.indices = {0, 1, 2, 2, 1, 3};
  struct Case {
    const char* what;
    u8 flags;
    u16 lockCount;
    u8 bend;
    std::vector<std::pair<u16, u8>> softLocks;
    u8 outFlags;
    std::vector<float> softWeights;
    u32 edges;
  };
  const Case cases[] = {
      {"fully locked: no level 1 and no edges", 0x00, 4, 0, {}, 0x02, {}, 0},
      {"level 0 asked for, weights by stored number", 0x02, 1, 0, {{3, 255}, {2, 0}}, 0x02,
       {0.0f, 0.0f, 1.0f}, 5},
      {"bending edge added", 0x02, 1, 1, {{1, 51}}, 0x02, {0.2f, 0.0f, 0.0f}, 6},
      {"no soft-lock records: no weights", 0x03, 2, 0, {}, 0x03, {}, 4},
  };
  for (const Case& c : cases) {
    MdlStrippedClothOut cloth = square;
    cloth.flags = c.flags;
    cloth.lockCount = c.lockCount;
    cloth.bend = c.bend;
    cloth.softLocks = c.softLocks;
    cloth.groupWords.assign(c.lockCount, 0);
    bool ok = false;
    std::vector<u8> out = Decode({cloth}, &ok);
    ASSERT_TRUE(ok) << c.what;
    BloatedCloth b = ReadBloated(out.data(), false);
    EXPECT_EQ(b.bytes, out.size()) << c.what;
    EXPECT_EQ(b.flags, c.outFlags) << c.what;
    EXPECT_EQ(b.material, 7u);
    EXPECT_EQ(b.carried32, 0xA1B2C3D4u);
    EXPECT_EQ(b.carried8, 0x5E);
    EXPECT_EQ(b.groups, (std::vector<u32>{2, 11, 12}));
    EXPECT_EQ(b.vertices, square.vertices) << c.what;
    EXPECT_EQ(b.indices0, square.indices) << c.what;
    EXPECT_EQ(b.softWeights, c.softWeights) << c.what;
    EXPECT_EQ(b.E0, c.edges) << c.what;
    EXPECT_EQ(b.E1, 0u);
    EXPECT_EQ(b.I1, 0u);
    EXPECT_EQ(b.V1, 0u);
  }
}

// Positions of a record's triangles, so that meshes compare across a
// renumbering of their vertices.
std::multiset<std::vector<float>> TrianglePositions(const std::vector<float>& vertices,
                                                    u32 stride, const std::vector<u16>& idx) {
  std::multiset<std::vector<float>> tris;
  for (size_t t = 0; t < idx.size(); t += 3) {
    std::vector<float> tri;
    for (size_t k = 0; k < 3; ++k)
      tri.insert(tri.end(), vertices.begin() + idx[t + k] * stride,
                 vertices.begin() + idx[t + k] * stride + 3);
    tris.insert(tri);
  }
  return tris;
}

TEST(MdlClothDecode, ReducedLevelUsesAVertexPrefix) {
  MdlStrippedClothOut grid = Grid(6, 6, false);
  grid.flags = 0x40;
  const u32 V = u32(grid.vertices.size() / 5);
  for (u32 i = 0; i < V; ++i)
    grid.groupWords.push_back(1000 + i);  // remembers each vertex's old number
  grid.softLocks = {{20, 255}, {40, 51}};
  bool ok = false;
  std::vector<u8> out = Decode({grid}, &ok);
  ASSERT_TRUE(ok);
  BloatedCloth b = ReadBloated(out.data(), true);
  ASSERT_EQ(b.bytes, out.size());
  EXPECT_EQ(b.flags, 0x40);
  ASSERT_GT(b.I1, 0u);
  EXPECT_LT(b.I1, b.I);
  EXPECT_GE(b.V1, b.L);
  EXPECT_LT(b.V1, b.V);
  EXPECT_EQ(b.transVertices.size(), 3 * size_t(b.V - b.V1));
  EXPECT_EQ(*std::max_element(b.indices1.begin(), b.indices1.end()) + 1u, b.V1);

  // The same vertices and triangles, renumbered; words travel with their
  // vertices and locked vertices keep their places.
  EXPECT_EQ(TrianglePositions(b.vertices, 5, b.indices0),
            TrianglePositions(grid.vertices, 5, grid.indices));
  for (u32 i = 0; i < V; ++i) {
    u32 old = b.words[i] - 1000;
    ASSERT_LT(old, V);
    EXPECT_TRUE(std::equal(b.vertices.begin() + 5 * i, b.vertices.begin() + 5 * i + 5,
                           grid.vertices.begin() + 5 * old))
        << i;
    if (i < b.L) {
      EXPECT_EQ(old, i);
    }
  }
  // Soft-lock weights follow the renumbering.
  std::map<u32, float> expected = {{20, 1.0f}, {40, 0.2f}};
  ASSERT_EQ(b.softWeights.size(), size_t(b.V - b.L));
  for (u32 i = b.L; i < V; ++i) {
    u32 old = b.words[i] - 1000;
    EXPECT_FLOAT_EQ(b.softWeights[i - b.L], expected.count(old) ? expected[old] : 0.0f) << old;
  }
  // Every dropped vertex hangs on a level 1 triangle by weights summing to 1
  // that reproduce its position on this flat sheet.
  std::multiset<std::vector<float>> level1 = TrianglePositions(b.vertices, 5, b.indices1);
  for (u32 k = 0; k < b.V - b.V1; ++k) {
    const u16* tri = &b.transVertices[3 * k];
    const float* w = &b.transWeights[3 * k];
    EXPECT_EQ(level1.count(*TrianglePositions(b.vertices, 5, {tri[0], tri[1], tri[2]}).begin()),
              1u);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
    for (u32 axis = 0; axis < 3; ++axis) {
      float blended = 0;
      for (u32 c = 0; c < 3; ++c)
        blended += w[c] * b.vertices[5 * tri[c] + axis];
      EXPECT_NEAR(blended, b.vertices[5 * (b.V1 + k) + axis], 1e-4f) << k;
    }
  }
  // Edges of level 1 stay inside its vertices; every output edge has a free
  // vertex and its true length.
  for (u16 e : b.edges1)
    EXPECT_LT(e, b.V1);
  for (size_t e = 0; e < b.rest0.size(); ++e) {
    u16 a = b.edges0[2 * e], c = b.edges0[2 * e + 1];
    EXPECT_LT(a, c);
    EXPECT_GE(c, b.L);
    float dx = b.vertices[5 * a] - b.vertices[5 * c], dy = b.vertices[5 * a + 1] - b.vertices[5 * c + 1];
    EXPECT_FLOAT_EQ(b.rest0[e], std::sqrt(dx * dx + dy * dy));
  }
  // Decoding is deterministic.
  std::vector<u8> again = Decode({grid}, &ok);
  EXPECT_EQ(again, out);
}

TEST(MdlClothDecode, AnIslandDropsLevelOne) {
  MdlStrippedClothOut cloth = Grid(4, 4, true);
  cloth.groupWords.assign(cloth.lockCount, 3);
  MdlStrippedClothOut second = Grid(2, 2, false);
  second.groupWords.assign(second.lockCount, 4);
  MdlLogCapture log;
  bool ok = false;
  std::vector<u8> out = Decode({cloth, second}, &ok);
  ASSERT_TRUE(ok) << log.Take()[0];
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("is not connected to a locked vertex."), std::string::npos) << lines[0];
  BloatedCloth b = ReadBloated(out.data(), false);
  EXPECT_EQ(b.flags, 0x02);
  EXPECT_EQ(b.E1, 0u);
  EXPECT_EQ(b.I1, 0u);
  EXPECT_TRUE(b.transVertices.empty());
  EXPECT_GT(b.E0, 0u);
  // The second record follows the first and keeps its level 1.
  BloatedCloth c = ReadBloated(out.data() + b.bytes, false);
  EXPECT_EQ(b.bytes + c.bytes, out.size());
  EXPECT_EQ(c.flags, 0x00);
  EXPECT_GT(c.I1, 0u);
}

TEST(MdlClothDecode, BrokenRecordsAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(MdlStrippedClothOut*);
    std::string line;
  };
  const Case cases[] = {
      {"index past the vertices", [](MdlStrippedClothOut* c) { c->indices[4] = 200; },
       "Cloth: record 0 refused: index not below the vertex count"},
      {"soft lock on a locked vertex", [](MdlStrippedClothOut* c) { c->softLocks = {{1, 9}}; },
       "Cloth: record 0 refused: a soft lock on a vertex that is not free"},
      {"unused free vertex",
       [](MdlStrippedClothOut* c) { c->vertices.insert(c->vertices.end(), {9, 9, 0, 0, 0}); },
       "Cloth: record 0 refused: a vertex neither locked nor used by a triangle"},
      {"zero-length edge",
       [](MdlStrippedClothOut* c) { std::fill(c->vertices.begin() + 15, c->vertices.begin() + 18, 0.0f); },
       "Cloth: record 0 refused: an edge of length 0.001 or less"},
      {"more locks than vertices", [](MdlStrippedClothOut* c) { c->lockCount = 100; },
       "Cloth: record 0 refused: more locked vertices than vertices"},
  };
  for (const Case& c : cases) {
    MdlStrippedClothOut cloth = Grid(2, 2, false);
    c.damage(&cloth);
    cloth.groupWords.assign(std::min<u32>(cloth.lockCount, 100), 0);
    MdlLogCapture log;
    bool ok = true;
    Decode({cloth}, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
  }
  // A section cut short anywhere is refused without reading past it.
  MdlBytes section = MdlWriteStrippedClothSection({Grid(2, 2, false)});
  for (u32 cut = 0; cut < section.Size(); cut += 7) {
    std::vector<u8> bytes(section.data.begin(), section.data.begin() + cut);
    std::vector<u8> out;
    MdlLogCapture log;
    EXPECT_FALSE(IMdlDecompCloth(bytes.data(), bytes.data() + bytes.size(), &out)) << cut;
  }
}

}  // namespace
