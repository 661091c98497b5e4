#include "engine/gr/grbuild.h"

#include <cmath>
#include <vector>

#include "engine/gr/grmodeldata.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

struct Shape {
  std::vector<GrBuildVertex> vertices;
  std::vector<u16> indices;
};

Shape Read(HGrGeoset geoset) {
  CGrGeoset* g = IGrGeosetFromHandle(geoset);
  const u32 id = IGrGeosetGetObject(g)->m_id;
  u32 count, fvf, indexCount, inUse;
  const void* vertices;
  const u16* indices;
  DdiBufferGetVertices(id, &count, &vertices, &fvf);
  DdiBufferGetIndices(id, &indexCount, &indices, &inUse);
  EXPECT_EQ(fvf, GR_BUILD_FVF);
  const auto* v = static_cast<const GrBuildVertex*>(vertices);
  return {{v, v + count}, {indices, indices + indexCount}};
}

Shape ReadModel(HGrModel model) {
  const GrSubmodel& s = IGrModelFromHandle(model)->m_submodel[0];
  u32 count, fvf, indexCount, inUse;
  const void* vertices;
  const u16* indices;
  DdiBufferGetVertices(s.geosetId, &count, &vertices, &fvf);
  DdiBufferGetIndices(s.geosetId, &indexCount, &indices, &inUse);
  const auto* v = static_cast<const GrBuildVertex*>(vertices);
  return {{v, v + count}, {indices, indices + indexCount}};
}

void ExpectVertex(const GrBuildVertex& v, Coord3f p, Coord3f n, float u, float t, const char* what) {
  EXPECT_NEAR(v.position.x, p.x, 1e-5f) << what;
  EXPECT_NEAR(v.position.y, p.y, 1e-5f) << what;
  EXPECT_NEAR(v.position.z, p.z, 1e-5f) << what;
  EXPECT_EQ(v.normal.x, n.x) << what;
  EXPECT_EQ(v.normal.y, n.y) << what;
  EXPECT_EQ(v.normal.z, n.z) << what;
  EXPECT_NEAR(v.u, u, 1e-5f) << what;
  EXPECT_NEAR(v.v, t, 1e-5f) << what;
}

using GrBuildTest = GrDeviceTest;

TEST_F(GrBuildTest, BoxFacesAndDegenerateAndInvalidCorners) {
  HGrGeoset box = GrBuildBoxGeoset({0, 0, 0}, {2, 4, 6});
  Shape s = Read(box);
  ASSERT_EQ(s.vertices.size(), 26u);
  ASSERT_EQ(s.indices.size(), 48u);
  struct Case {
    u32 vertex;
    Coord3f position, normal;
    float u, v;
  };
  const Case cases[] = {
      {0, {1, 2, 0}, {0, 0, -1}, 0, 0},      {3, {2, 4, 0}, {0, 0, -1}, 0.5f, 0.25f},
      {5, {1, 2, 6}, {0, 0, 1}, 0, 1},       {9, {0, 4, 6}, {0, 0, 1}, 0.75f, 0.75f},
      {13, {2, 0, 6}, {0, -1, 0}, 0.25f, 0.75f}, {15, {2, 4, 0}, {1, 0, 0}, 0.5f, 0.25f},
      {19, {0, 4, 0}, {0, 1, 0}, 0.75f, 0.25f},  {23, {0, 0, 0}, {-1, 0, 0}, 1, 0.25f},
  };
  for (const Case& c : cases) {
    ExpectVertex(s.vertices[c.vertex], c.position, c.normal, c.u, c.v, "box vertex");
  }
  EXPECT_EQ(std::vector<u16>(s.indices.begin(), s.indices.begin() + 6),
            (std::vector<u16>{0, 2, 1, 0, 3, 2}));
  // Every triangle winds counter-clockwise about its vertices' outward normal.
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    const GrBuildVertex& a = s.vertices[s.indices[t]];
    const GrBuildVertex& b = s.vertices[s.indices[t + 1]];
    const GrBuildVertex& c = s.vertices[s.indices[t + 2]];
    const Coord3f n = GrVecCross(GrVecSub(b.position, a.position), GrVecSub(c.position, a.position));
    EXPECT_GT(GrVecDot(n, a.normal), 0.0f) << "triangle " << t / 3;
  }
  HandleClose(box);

  HGrGeoset flat = GrBuildBoxGeoset({1, 1, 1}, {1, 1, 1});
  EXPECT_EQ(Read(flat).vertices.size(), 26u);
  HandleClose(flat);
  EXPECT_ASSERT(GrBuildBoxGeoset({0, 0, 2}, {1, 1, 1}), "maxPoint.z >= minPoint.z");
  const float nan = std::nanf("");
  EXPECT_ASSERT(GrBuildBoxGeoset({nan, 0, 0}, {1, 1, 1}), "maxPoint.x >= minPoint.x");
}

TEST_F(GrBuildTest, QuadLayouts) {
  const float rect[4] = {0, 0, 1, 1};
  struct Case {
    u32 layout;
    float uv[4][2];
  };
  const Case cases[] = {
      {GR_QUAD_LAYOUT_UNIT, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
      {0, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
      {7, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    HGrGeoset quad = GrBuildQuadGeoset(rect, 0.5f, c.layout);
    Shape s = Read(quad);
    ASSERT_EQ(s.vertices.size(), 4u);
    EXPECT_EQ(s.indices, (std::vector<u16>{0, 1, 2, 2, 1, 3}));
    const Coord3f corners[4] = {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}};
    for (u32 k = 0; k < 4; ++k) {
      ExpectVertex(s.vertices[k], corners[k], {0, 0, -1}, c.uv[k][0], c.uv[k][1], "quad corner");
    }
    HandleClose(quad);
  }
}

TEST_F(GrBuildTest, DiscOfThreeRingsAndItsTextureModes) {
  const u32 white = 0xFFFFFFFF;
  HGrMaterial material = GrMaterialCreateColor(&white);
  HGrModel disc = GrBuildDiscModel({1, 2, 3}, 2, 3, GR_DISC_TEX_UNIT, material);
  ASSERT_NE(disc, nullptr);
  Shape s = ReadModel(disc);
  ASSERT_EQ(s.vertices.size(), 4u);
  EXPECT_EQ(s.indices, (std::vector<u16>{0, 2, 1, 0, 3, 2, 0, 1, 3}));
  ExpectVertex(s.vertices[0], {1, 2, 3}, {0, 0, -1}, 0.5f, 0.5f, "centre");
  ExpectVertex(s.vertices[1], {3, 2, 3}, {0, 0, -1}, 1, 0.5f, "rim at angle 0");
  const float c = std::cos(6.2831855f / 3), sn = std::sin(6.2831855f / 3);
  ExpectVertex(s.vertices[2], {1 + 2 * c, 2 + 2 * sn, 3}, {0, 0, -1}, 0.5f + 0.5f * c,
               0.5f - 0.5f * sn, "second rim vertex");
  HandleClose(disc);

  HGrModel plain = GrBuildDiscModel({0, 0, 0}, 1, 4, 0, material);
  s = ReadModel(plain);
  ExpectVertex(s.vertices[0], {0, 0, 0}, {0, 0, -1}, 0, 0, "centre");
  ExpectVertex(s.vertices[1], {1, 0, 0}, {0, 0, -1}, 1, 0, "rim (cos, sin)");
  HandleClose(plain);

  EXPECT_ASSERT(GrBuildDiscModel({0, 0, 0}, 1, 2, 1, material), "rings >= 3");
  EXPECT_ASSERT(GrBuildDiscModel({0, 0, 0}, 1, 3, 1, nullptr), "materialPtr");
  HandleClose(material);
}

TEST_F(GrBuildTest, RingColumnsCapsAndSides) {
  const float centre[2] = {1, 2};
  struct Case {
    const char* name;
    float z[2];
    float vTop, vBottom;
  };
  const float a = std::atan2(1.0f, 2.0f) / 3.1415927f;
  const Case cases[] = {
      {"height 2", {0, 2}, 0.5f + a, 0.5f - a},
      {"height 0", {5, 5}, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    HGrGeoset ring = GrBuildRingGeoset(centre, 2, c.z, 3);
    Shape s = Read(ring);
    ASSERT_EQ(s.vertices.size(), 18u) << c.name;
    ASSERT_EQ(s.indices.size(), 36u) << c.name;
    ExpectVertex(s.vertices[0], {1, 2, c.z[1]}, {0, 0, 1}, 0.5f, 1, c.name);
    ExpectVertex(s.vertices[5], {1, 2, c.z[0]}, {0, 0, -1}, 0.5f, 0, c.name);
    // Column 3 repeats column 0's position with u = 1.
    ExpectVertex(s.vertices[1], {3, 2, c.z[1]}, {0, 0, 1}, 0, c.vTop, c.name);
    ExpectVertex(s.vertices[4], {3, 2, c.z[1]}, {0, 0, 1}, 1, c.vTop, c.name);
    ExpectVertex(s.vertices[9], {3, 2, c.z[0]}, {0, 0, -1}, 1, c.vBottom, c.name);
    ExpectVertex(s.vertices[10], {3, 2, c.z[1]}, {1, 0, 0}, 0, c.vTop, c.name);
    ExpectVertex(s.vertices[17], {3, 2, c.z[0]}, {1, 0, 0}, 1, c.vBottom, c.name);
    EXPECT_EQ(std::vector<u16>(s.indices.begin(), s.indices.begin() + 3),
              (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(std::vector<u16>(s.indices.begin() + 9, s.indices.begin() + 12),
              (std::vector<u16>{5, 7, 6}));
    EXPECT_EQ(std::vector<u16>(s.indices.begin() + 18, s.indices.begin() + 24),
              (std::vector<u16>{10, 11, 12, 12, 11, 13}));
    HandleClose(ring);
  }
  const float z[2] = {0, 1};
  EXPECT_ASSERT(GrBuildRingGeoset(centre, 1, z, 2), "rings >= 3");
  EXPECT_ASSERT(GrBuildRingGeoset(centre, 1, z, 20000), "vertex count fits 16-bit indices");
}

TEST_F(GrBuildTest, QuadAndRingModelsHoldTheOnlyGeosetReference) {
  const u32 grey = 0xFF808080;
  HGrMaterial material = GrMaterialCreateColor(&grey);
  const float rect[4] = {0, 0, 2, 2};
  const float centre[2] = {0, 0};
  const float z[2] = {0, 1};
  for (HGrModel model : {GrBuildQuadModel(rect, 1, 1, material),
                         GrBuildRingModel(centre, 1, z, 8, material)}) {
    ASSERT_NE(model, nullptr);
    const GrSubmodel& s = IGrModelFromHandle(model)->m_submodel[0];
    EXPECT_EQ(s.enabled, 1u);
    EXPECT_EQ(s.color, 0xFFFFFFFFu);
    CDdiIdObject* geoset = IGrGeosetGetObject(s.geoset);
    EXPECT_EQ(geoset->m_refCount.load(), 2) << "drawing and picking references only";
    HandleClose(model);
  }
  HandleClose(material);
}

}  // namespace
