#include "engine/gr/grgeoset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/mem.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

TEST(GrBound, BuildsFromBoxesPointsAndSpheres) {
  GrBound b;
  GrBoundFromBox(&b, {0, 0, 0}, {2, 4, 4});
  EXPECT_EQ(b.centre.y, 2.0f);
  EXPECT_EQ(b.m_boxExtent.z, 2.0f);
  EXPECT_NEAR(b.m_sphereRadius, 3.0f, 0.015f);
  const float point[3] = {1, 2, 3};
  GrBoundFromPointsStrided(&b, 1, point, 12);
  EXPECT_EQ(b.centre.z, 3.0f);
  EXPECT_NEAR(b.m_sphereRadius, 0.0f, 1e-9f);
  GrBoundFromPointsStrided(&b, 0, point, 12);
  EXPECT_EQ(b.m_sphereRadius, 0.0f);
  const GrSphere spheres[2] = {{0, 0, 0, 1}, {INF, INF, INF, 1}};
  GrBoundFromSpheres(&b, 2, spheres);
  EXPECT_EQ(b.m_sphereRadius, 0.0f) << "infinite input gives the empty bound";
  EXPECT_TRUE(GrBoundIntersectsBox({{0, 0, 0}, 1, {1, 1, 1}}, {0.5f, 0.5f, 0.5f}, {2, 2, 2}));
  EXPECT_FALSE(GrBoundIntersectsBox({{0, 0, 0}, 1, {1, 1, 1}}, {1, 0, 0}, {2, 2, 2}));
}

TEST(GrBound, VisibilityAgainstPlanesAndOccluders) {
  // A box-shaped volume: x in -10..10, y in -10..10, z in 0..100 (far).
  const GrPlane planes[5] = {{-1, 0, 0, -10}, {0, -1, 0, -10}, {1, 0, 0, -10},
                             {0, 1, 0, -10},  {0, 0, 1, -100}};
  struct Case {
    GrBound bound;
    bool visible;
  };
  const Case cases[] = {
      {{{0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}}, true},
      {{{-11.5f, 0, 50}, 1, {0.5f, 0.5f, 0.5f}}, false},   // 1.5 outside the left plane
      {{{-10.5f, 0, 50}, 1, {0.7f, 0.7f, 0.7f}}, true},    // 0.5 outside, box reaches in
      {{{-10.5f, 0, 50}, 1, {0.4f, 0.4f, 0.4f}}, false},   // its box stays outside
      {{{0, 0, 101.5f}, 1, {0.5f, 0.5f, 0.5f}}, false},    // beyond the far plane
  };
  for (const Case& c : cases) {
    float depth;
    EXPECT_EQ(GrBoundIsVisible(c.bound, planes, 100, 0, nullptr, &depth), c.visible)
        << c.bound.centre.x << " " << c.bound.centre.z;
  }
  float depth;
  ASSERT_TRUE(GrBoundIsVisible({{0, 0, 99}, 1, {0.5f, 0.5f, 0.5f}}, planes, 100, 0, nullptr,
                               &depth));
  EXPECT_FLOAT_EQ(depth, (100 - 2.0f) * 0.9990234375f / 100 + 1.0f / 1024);
  // An occluder group with the centre 1.01 inside each plane hides a sphere
  // of radius 1; 0.99 inside one of them does not.
  for (float inside : {-1.01f, -0.99f}) {
    GrPlane occluders[5];
    for (int k = 0; k < 5; ++k) occluders[k] = {1, 0, 0, k == 4 ? inside : -1.01f};
    bool visible = GrBoundIsVisible({{0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}}, planes, 100, 5,
                                    occluders, &depth);
    EXPECT_EQ(visible, inside > -1.0f) << inside;
  }
}

TEST(GrBound, RaysAndCones) {
  const GrSphere sphere = {0, 0, 10, 1};
  EXPECT_NEAR(GrSphereRayDistance(sphere, {0, 0, 0}, {0, 0, 1}), 9, 0.01f);
  EXPECT_EQ(GrSphereRayDistance(sphere, {0, 0, 10}, {0, 0, 1}), 0.0f);
  EXPECT_EQ(GrSphereRayDistance(sphere, {0, 0, 20}, {0, 0, 1}), INF);
  EXPECT_FALSE(GrSphereConeTest(sphere, {3, 0, 0}, {0, 0, 1}, 0));
  EXPECT_TRUE(GrSphereConeTest(sphere, {3, 0, 0}, {0, 0, 1}, 0.25f));
}

class GrGeosetTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  }
};

HGrGeoset Triangle(u16 a, u16 b, u16 c) {
  float vertices[9] = {1, -1, 5, -1, -1, 5, 0, 1, 5};
  u16 indices[3] = {a, b, c};
  return GrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices, 0);
}

TEST_F(GrGeosetTest, RayHitsAFacingTriangleAtItsDepth) {
  struct Case {
    u16 a, b, c;
    bool hit;
  };
  const Case cases[] = {{0, 1, 2, true}, {0, 2, 1, false}};
  for (const Case& c : cases) {
    HGrGeoset geoset = Triangle(c.a, c.b, c.c);
    float dist = 100;
    EXPECT_EQ(GrGeosetIntersectRay(geoset, {0, 0, 0}, {0, 0, 1}, 0, &dist), c.hit);
    EXPECT_EQ(dist, c.hit ? 5.0f : 100.0f);
    HandleClose(geoset);
  }
}

TEST_F(GrGeosetTest, RayPassesTrianglesWithoutAPlaneAndStillHitsTheRest) {
  // Vertex positions come from model files: a triangle with a position
  // that is not a finite number has no plane to meet. The query passes it
  // and still finds the whole triangle behind it, at depth 7.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float front[9];
  };
  const Case cases[] = {
      {"one position not a number", {-1, -1, 5, 1, -1, 5, nan, 1, 5}},
      {"one position infinite", {-1, -1, 5, 1, -1, 5, 0, INF, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float vertices[18] = {};
    std::copy(c.front, c.front + 9, vertices);
    const float behind[9] = {1, -1, 7, -1, -1, 7, 0, 1, 7};
    std::copy(behind, behind + 9, vertices + 9);
    const u16 indices[6] = {1, 0, 2, 3, 4, 5};
    HGrGeoset geoset = GrGeosetCreate(6, GR_FVF_POSITION, vertices, 6,
                                      const_cast<u16*>(indices), 0);
    for (const float radius : {0.0f, 0.25f}) {  // a ray and a thin cylinder
      float dist = 100;
      GrGeosetIntersectRay(geoset, {0, 0, 0}, {0, 0, 1}, radius, &dist);
      EXPECT_FLOAT_EQ(dist, 7) << radius;
    }
    HandleClose(geoset);
  }
}

TEST_F(GrGeosetTest, CylindersConesAndMisses) {
  HGrGeoset geoset = Triangle(0, 1, 2);
  float dist = 100;
  // All three vertices within the cylinder: the smallest vertex depth.
  EXPECT_TRUE(GrGeosetIntersectRayAny(geoset, {0, 0, 0}, {0, 0, 1}, 3, &dist));
  EXPECT_FLOAT_EQ(dist, 5);
  // A ray beside the triangle misses; a cylinder around it reaches it.
  dist = 100;
  EXPECT_FALSE(GrGeosetIntersectRayAny(geoset, {1.6f, 0, 0}, {0, 0, 1}, 0, &dist));
  EXPECT_TRUE(GrGeosetIntersectRayAny(geoset, {1.6f, 0, 0}, {0, 0, 1}, 1, &dist));
  EXPECT_NEAR(dist, 5, 0.1f);
  dist = 100;
  EXPECT_TRUE(GrGeosetIntersectRay(geoset, {1.6f, 0, 0}, {0, 0, 1}, 0.5f, &dist));
  std::vector<Coord3f> hits;
  GrGeosetIntersect(geoset, {0, 0, 10}, {0, 0, 1}, 0, &hits);
  EXPECT_TRUE(hits.empty()) << "behind the start";
  GrGeosetIntersect(geoset, {0, 0, 0}, {0, 0, 1}, 0, &hits);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2].y, 1.0f);
  HandleClose(geoset);
}

TEST_F(GrGeosetTest, GroupsTransformsAndIndexChanges) {
  struct Vertex {
    float pos[3];
    u32 group;
  } v[4] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 1, 0}, 1}};
  u16 indices[3] = {0, 1, 2};
  const u32 transforms[2] = {0, 3};
  HGrGeoset geoset = GrGeosetCreateGroups(4, 0x0003, v, 3, indices, 2, nullptr, 2, transforms, 0);
  CGrGeoset* ptr = IGrGeosetFromHandle(geoset);
  EXPECT_EQ(IGrGeosetGetTransformCount(ptr), 4u);
  EXPECT_EQ(IGrGeosetGetGroupCount(ptr), 2u);
  GrBound bounds[2];
  IGrGeosetGetGroupBounds(ptr, bounds);
  EXPECT_EQ(bounds[1].centre.y, 1.0f);

  // The back end sees the id's buffers until the indices change.
  u32 id = IGrGeosetGetIdentity(ptr);
  GrIdMarkCreated(deviceId, DDI_ID_BUFFER, id);
  recorder.Clear();
  u16* owned = static_cast<u16*>(MemAllocBytes(3 * sizeof(u16)));
  owned[0] = 1, owned[1] = 0, owned[2] = 1;
  GrGeosetSetIndices(geoset, 3, owned, 1, GR_GEOSET_TAKE_INDICES);
  EXPECT_EQ(IGrGeosetGetGroupCount(ptr), 1u) << "fewer used vertices than the first group";
  GrDeviceValidate(device);
  auto releases = recorder.OfType(DDI_CMD_RELEASE_ID);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0]->As<DdiCmdReleaseId>().id, id);
  u32 count, inUse;
  const u16* read;
  recorder.callbacks.bufferGetIndices(id, &count, &read, &inUse);
  EXPECT_EQ(inUse, 1u);
  EXPECT_EQ(read[0], 1u);
  HandleClose(geoset);

  float plain[3] = {};
  EXPECT_ASSERT(GrGeosetCreateGroups(1, GR_FVF_POSITION, plain, 0, nullptr, 2, nullptr, 0,
                                     nullptr, 0),
                "(groupCount <= 1) || (vertexFvf & GR_FVF_GROUP)");
  HGrGeoset single = GrGeosetCreateGroups(1, GR_FVF_POSITION, plain, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 0);
  EXPECT_EQ(IGrGeosetGetGroupCount(IGrGeosetFromHandle(single)), 1u);
  EXPECT_EQ(IGrGeosetGetTransformCount(IGrGeosetFromHandle(single)), 1u);
  HandleClose(single);
}

TEST_F(GrGeosetTest, OutputConvertsOffsetsIndicesAndCounts) {
  HGrGeoset geoset = Triangle(0, 1, 2);
  float dest[5 * 8] = {};  // five vertices of position, normal and one texture set
  u16 indices[6] = {};
  u32 base = 2, pos = 3;
  IGrGeosetOutput(IGrGeosetFromHandle(geoset), dest, 0x0105, indices, &base, &pos, nullptr,
                  nullptr);
  EXPECT_EQ(base, 5u);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(indices[3], 2u);
  EXPECT_EQ(indices[5], 4u);
  EXPECT_EQ(dest[2 * 8 + 2], 5.0f) << "vertex 0 written at vertex 2";
  HandleClose(geoset);
}

TEST_F(GrGeosetTest, DynasetLocksAndOutputs) {
  HGrDynaset d = GrDynasetCreate(0x0105, 3);
  CGrGeometry* g = IGrDynasetGetGeometry(d);
  EXPECT_EQ(g->GetVertexCount(), 0u);
  EXPECT_EQ(g->GetIndexCount(), 0u);
  EXPECT_EQ(g->GetFvf(), 0x0105u);
  EXPECT_EQ(g->m_transformCount, 4u);
  EXPECT_EQ(g->m_bound.m_sphereRadius, 0.0f);
  auto* v = static_cast<float*>(GrDynasetLockVertices(d, 2));
  for (int i = 0; i < 16; ++i) v[i] = float(i);
  EXPECT_ASSERT(GrDynasetLockVertices(d, 2), "!m_verticesLocked");
  GrDynasetUnlockVertices(d, {0, 0, 0}, {1, 1, 2e6f});
  EXPECT_EQ(g->m_bound.m_sphereRadius, 0.0f) << "a box beyond 1e6 clears the bound";
  EXPECT_ASSERT(GrDynasetUnlockIndices(d), "m_indicesLocked");
  const u16 tri[3] = {0, 1, 1};
  GrDynasetSetIndices(d, 3, tri);

  u32 id = g->m_id;
  float out[16];
  u16 outIndices[3];
  u32 placed = 9;
  CGrTransformSnapshot* snap = IGrTransformGetCurrent();
  EXPECT_EQ(recorder.callbacks.geometryGetVertexCount(id), 2u);
  recorder.callbacks.geometryOutput(2, out, 0x0105, 3, outIndices, id, IGrTransformGetId(snap),
                                    nullptr, &placed, 0);
  EXPECT_EQ(placed, 0u);
  EXPECT_EQ(out[15], 15.0f);
  EXPECT_EQ(outIndices[2], 1u);
  GrDynasetSetIndices(d, 0, nullptr);
  EXPECT_EQ(g->GetIndexCount(), 0u);
  HandleClose(d);
}

TEST_F(GrGeosetTest, TakenBuffersAndTexCoordFill) {
  // The geoset takes the caller's vertex block instead of copying it.
  auto* owned = static_cast<float*>(MemAllocBytes(2 * 12));
  const float positions[6] = {0, 0, 0, 1, 1, 1};
  std::memcpy(owned, positions, sizeof(positions));
  HGrGeoset geoset = GrGeosetCreate(2, GR_FVF_POSITION, owned, 0, nullptr,
                                    GR_GEOSET_TAKE_VERTICES);
  u32 bufferId = IGrGeosetGetIdentity(IGrGeosetFromHandle(geoset));
  u32 count, fvf;
  const void* vertices;
  DdiBufferGetVertices(bufferId, &count, &vertices, &fvf);
  EXPECT_EQ(vertices, owned);
  EXPECT_EQ(count, 2u);

  // Texture set 1 is filled only where the geoset itself lacks it.
  float out[2 * 7];
  std::fill(out, out + 14, -1.0f);
  const float uv[2] = {0.25f, 0.75f};
  IGrGeosetSetTexCoords(IGrGeosetFromHandle(geoset), out, 0x0301, 28, uv, 1);
  EXPECT_EQ(out[5], 0.25f);
  EXPECT_EQ(out[7 + 6], 0.75f);
  EXPECT_EQ(out[3], -1.0f) << "set 0 untouched";
  IGrGeosetClearTexCoords(IGrGeosetFromHandle(geoset), out, 0x0301, 28, 0);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_ASSERT(IGrGeosetClearTexCoords(IGrGeosetFromHandle(geoset), out, 0x0101, 20, 1),
                "texCoord < texCount");
  HandleClose(geoset);
}

TEST_F(GrGeosetTest, SkinnedDynasetOutputIsPlacedByItsGroupMatrices) {
  HGrDynaset d = GrDynasetCreate(0x0003, 0);
  struct Vertex {
    float pos[3];
    u32 group;
  };
  auto* v = static_cast<Vertex*>(GrDynasetLockVertices(d, 2));
  v[0] = {{1, 2, 3}, 0};
  v[1] = {{1, 2, 3}, 1};
  GrDynasetUnlockVertices(d, {1, 2, 3}, {1, 2, 3});
  GrMatrix matrices[2];
  GrMatrixIdentity(&matrices[0]);
  GrMatrixIdentity(&matrices[1]);
  matrices[1].m03 = 10;
  float out[6];
  u32 placed = 0;
  CGrGeometry* g = IGrDynasetGetGeometry(d);
  g->Output(2, out, GR_FVF_POSITION, 0, nullptr, matrices, nullptr, &placed, 0);
  EXPECT_EQ(placed, 1u);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[3], 11.0f);
  HandleClose(d);
}

}  // namespace
