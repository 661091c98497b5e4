#include "engine/gr/grcloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

// A source vertex with one texture set.
struct SourceVertex {
  float x, y, z, u, v;
};

// Output of a cloth with one texture set: position, normal, (u, v).
struct OutVertex {
  Coord3f pos;
  Coord3f normal;
  float u, v;
};

constexpr Coord3f NO_FORCE = {0, 0, 0};

// A cloth hung on a one-submodel model whose world transform 0 is the
// anchor; handles closed at the end.
class GrClothTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
  }
  void TearDown() override {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
    GrClothEnable(true);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    GrDeviceTest::TearDown();
  }
  HHandle Keep(HHandle handle) {
    EXPECT_NE(handle, nullptr);
    handles.push_back(handle);
    return handle;
  }
  // Vertex 0 locked at the origin, the others free.
  HGrCloth Cloth(const std::vector<SourceVertex>& v, const std::vector<u16>& indices,
                 u32 flags = 0, u32 locked = 1) {
    return Keep(GrClothCreate(1, u32(v.size()), v.data(), u32(indices.size()), indices.data(),
                              locked, nullptr, 0, nullptr, 0, nullptr, flags));
  }
  HGrModel Hang(HGrCloth cloth) {
    HGrTexture texture = Keep(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
    u32 op = GR_TEXOP_LOAD;
    HGrMaterial material =
        Keep(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0));
    HGrModel model = Keep(GrModelCreate(1, &cloth, &material, nullptr, nullptr));
    Move(model, {0, 0, 0});
    return model;
  }
  static void Move(HGrModel model, const Coord3f& translation) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, translation);
    GrModelSetWorldTransform(model, 0);
  }
  static std::vector<Coord3f> Positions(HGrCloth cloth) {
    u32 count = 0;
    const Coord3f* p = IGrClothGetPositions(cloth, &count);
    return {p, p + count};
  }
  static CGrGeometry* Geometry(HGrCloth cloth) {
    return GrIdFromHandle<CGrGeometry>(cloth, GR_GEOMETRY_KEY, DDI_ID_GEOMETRY);
  }
  // Output with identity matrices for every group.
  static std::vector<OutVertex> Output(HGrCloth cloth, std::vector<u16>* indices) {
    CGrGeometry* g = Geometry(cloth);
    std::vector<OutVertex> out(g->GetVertexCount());
    indices->assign(g->GetIndexCount(), 0);
    GrMatrix m[2];
    GrMatrixIdentity(&m[0]);
    GrMatrixIdentity(&m[1]);
    u32 placed = 0;
    g->Output(u32(out.size()), out.data(), g->GetFvf(), u32(indices->size()), indices->data(), m,
              nullptr, &placed, 0);
    EXPECT_EQ(placed, 1u);
    return out;
  }

  std::vector<HHandle> handles;
  const std::vector<SourceVertex> triangle = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
};

TEST_F(GrClothTest, StepsAtThirtyHertzAndLosesTimeWhenLagging) {
  HGrCloth cloth = Cloth(triangle, {0, 1, 2});
  HGrModel model = Hang(cloth);
  const Coord3f gravity = {0, 0, -9};
  struct Call {
    float seconds;
    bool steps;
    float timeLeft;
  };
  const Call calls[] = {
      {0.02f, true, 0.0133333f},   // the first call always steps
      {0.02f, true, 0.0266667f},
      {0.02f, false, 0.0066667f},
      {0.0f, false, 0.0066667f},   // no time and no reset: nothing
      {0.5f, true, 0.0f},          // a long frame is one step, the rest is lost
      {0.01f, true, 0.0233333f},
  };
  for (const Call& c : calls) {
    const std::vector<Coord3f> before = Positions(cloth);
    GrClothAttachModel(cloth, c.seconds, 1, model, 0, &gravity, 1);
    const std::vector<Coord3f> after = Positions(cloth);
    EXPECT_NEAR(IGrClothGetTimeLeft(cloth), c.timeLeft, 1e-6f) << c.seconds;
    EXPECT_EQ(after[1].z != before[1].z, c.steps) << "free particle, call of " << c.seconds;
    EXPECT_EQ(after[0].z, 0.0f) << "the locked vertex stays pinned";
  }
}

TEST_F(GrClothTest, DisabledClothNeitherStepsNorDraws) {
  HGrCloth cloth = Cloth(triangle, {0, 1, 2});
  HGrModel model = Hang(cloth);
  GrClothEnable(false);
  const Coord3f gravity = {0, 0, -9};
  GrClothAttachModel(cloth, 0.1f, 1, model, 0, &gravity, 1);
  EXPECT_EQ(IGrClothGetTimeLeft(cloth), 0.0f);
  EXPECT_EQ(Positions(cloth)[1].x, 1.0f);
  EXPECT_EQ(Geometry(cloth)->GetVertexCount(), 0u);
  EXPECT_EQ(Geometry(cloth)->GetIndexCount(), 0u);
  GrClothEnable(true);
  EXPECT_EQ(Geometry(cloth)->GetVertexCount(), 3u);
  EXPECT_EQ(Geometry(cloth)->GetIndexCount(), 3u);
}

TEST_F(GrClothTest, AFarAnchorMoveCarriesTheClothWithoutVelocity) {
  HGrCloth cloth = Cloth(triangle, {0, 1, 2});
  HGrModel model = Hang(cloth);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  Move(model, {50, 0, 0});
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  std::vector<Coord3f> p = Positions(cloth);
  for (u32 i = 0; i < p.size(); ++i) {
    EXPECT_FLOAT_EQ(p[i].x, triangle[i].x + 50) << i;
    EXPECT_FLOAT_EQ(p[i].y, triangle[i].y) << i;
  }
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  EXPECT_FLOAT_EQ(Positions(cloth)[1].x, 51.0f) << "a jump adds no velocity";

  // A short move is inertia: the free particle lags behind the anchor.
  Move(model, {51, 0, 0});
  GrClothAttachModel(cloth, 0.04f, 0, model, 0, &NO_FORCE, 1);
  EXPECT_LT(Positions(cloth)[1].x, 52.0f);
}

TEST_F(GrClothTest, ConstraintsPullTogetherOnlyWhenIterating) {
  HGrCloth cloth = Cloth({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}}, {0, 1, 2});
  HGrModel model = Hang(cloth);
  const u16 pairs[] = {0, 2, 0, 1};
  const float rest[] = {1, 1};
  GrClothSetLodIndices(cloth, 0, 2, pairs, rest);
  GrClothAttachModel(cloth, 0.04f, 0, model, 0, &NO_FORCE, 1);
  EXPECT_EQ(Positions(cloth)[1].x, 2.0f) << "iterations 0: no relaxation";
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  const std::vector<Coord3f> p = Positions(cloth);
  // Estimated length (1 + 4) / 2 = 2.5, inverse 2 / 5: k = 0.4 x 1.5 / 2 = 0.3,
  // so the free end moves 0.3 x 2 toward the pinned one.
  EXPECT_NEAR(p[1].x, 1.4f, 0.01f);
  EXPECT_EQ(p[0].x, 0.0f) << "pinning restores the locked vertex";
  const u16 bad[] = {0, 3};
  EXPECT_ASSERT(GrClothSetLodIndices(cloth, 0, 1, bad, rest), "curr->index[1] < m_count");
  EXPECT_ASSERT(GrClothSetLodIndices(cloth, 1, 1, pairs, rest), "level < m_numLodLevels");
}

TEST_F(GrClothTest, CollidersPushFreeParticlesOut) {
  struct Case {
    const char* name;
    u32 type;
    Coord3f point, axis;
    Coord3f particle, expected;
  };
  const Case cases[] = {
      {"sphere inside", GR_CLOTH_COLLIDER_SPHERE, {0, 0, 0}, {0, 0, 1}, {0.5f, 0, 0},
       {0.8f, 0, 0}},
      {"sphere outside", GR_CLOTH_COLLIDER_SPHERE, {0, 0, 0}, {0, 0, 1}, {2, 0, 0}, {2, 0, 0}},
      {"cylinder inside", GR_CLOTH_COLLIDER_CYLINDER, {0, 0, 0}, {0, 0, 1}, {0.5f, 0, 3},
       {0.8f, 0, 3}},
      {"cylinder behind its point", GR_CLOTH_COLLIDER_CYLINDER, {0, 0, 0}, {0, 0, 1},
       {0.5f, 0, -3}, {0.5f, 0, -3}},
      {"plane below", GR_CLOTH_COLLIDER_PLANE, {0, 0, 1}, {0, 0, 1}, {4, 0, -2}, {4, 0, 1}},
      {"plane above", GR_CLOTH_COLLIDER_PLANE, {0, 0, 1}, {0, 0, 2}, {4, 0, 3}, {4, 0, 3}},
  };
  for (const Case& c : cases) {
    // The locked vertex sits inside every collider: it is never moved.
    HGrCloth cloth = Cloth({{0, 0, 0, 0, 0}, {c.particle.x, c.particle.y, c.particle.z, 0, 0}},
                           {});
    HGrModel model = Hang(cloth);
    GrClothAddCollider(cloth, c.type, 0, &c.point, &c.axis, 1);
    GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
    const std::vector<Coord3f> p = Positions(cloth);
    // The axis is normalised by the fast inverse square root (within 1%).
    EXPECT_NEAR(p[1].x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(p[1].z, c.expected.z, 0.03f) << c.name;
    EXPECT_EQ(p[0].x, 0.0f) << c.name;
  }
  HGrCloth cloth = Cloth(triangle, {});
  HGrModel model = Hang(cloth);
  GrClothAddCollider(cloth, 7, 0, &NO_FORCE, &NO_FORCE, 1);
  EXPECT_ASSERT(GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1),
                "No valid case for switch variable 'curr->type'");
}

TEST_F(GrClothTest, TwoSidedOutputAddsABackFace) {
  HGrCloth cloth = Cloth(triangle, {0, 1, 2}, GR_CLOTH_TWO_SIDED | GR_CLOTH_NORMALIZE);
  HGrModel model = Hang(cloth);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  std::vector<u16> indices;
  const std::vector<OutVertex> out = Output(cloth, &indices);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(indices, (std::vector<u16>{0, 1, 2, 5, 4, 3}));
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i].normal.z, 1.0f, 0.01f) << "front normal, normalised, vertex " << i;
    EXPECT_EQ(out[i + 3].normal.z, -out[i].normal.z) << i;
    EXPECT_EQ(out[i + 3].pos.x, out[i].pos.x) << i;
    EXPECT_EQ(out[i].u, triangle[i].u) << i;
    EXPECT_EQ(out[i].v, triangle[i].v) << i;
  }
  EXPECT_NEAR(out[1].pos.x, 1.0f, 1e-5f);
  EXPECT_NEAR(out[2].pos.y, 1.0f, 1e-5f);
}

TEST_F(GrClothTest, DetailLevelsRebuildDroppedVertices) {
  const std::vector<SourceVertex> quad = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
  HGrCloth cloth = Cloth(quad, {0, 1, 2, 2, 1, 3});
  HGrModel model = Hang(cloth);
  GrClothSetLod(cloth, 5);
  EXPECT_EQ(Geometry(cloth)->GetVertexCount(), 4u) << "one level: nothing changes";

  const u16 tri[] = {0, 1, 2};
  const float weights[] = {1, 1, -1};  // vertex 3 = p1 + p2 - p0
  const u16 sources[] = {1, 2, 0};
  GrClothSetVertices(cloth, 3, 3, tri, weights, sources);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  GrClothSetLod(cloth, 5);
  EXPECT_EQ(Geometry(cloth)->GetVertexCount(), 3u) << "clamped to level 1";
  EXPECT_EQ(Geometry(cloth)->GetIndexCount(), 3u);
  EXPECT_EQ(IGrClothGetTimeLeft(cloth), 0.0f) << "a level change restarts the timer";
  Move(model, {2, 0, 0});
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  GrClothSetLod(cloth, 0);
  const std::vector<Coord3f> p = Positions(cloth);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_FLOAT_EQ(p[3].x, p[1].x + p[2].x - p[0].x);
  EXPECT_FLOAT_EQ(p[3].y, p[1].y + p[2].y - p[0].y);
  EXPECT_ASSERT(GrClothSetVertices(cloth, 3, 3, tri, weights, sources), "m_numLodLevels == 1");
}

TEST_F(GrClothTest, SoftLocksPullTowardTheAnimatedPose) {
  const u32 groups[] = {0, 1, 1};
  const u32 counts[] = {1, 1};
  const u32 transforms[] = {0, 0};
  HGrCloth cloth = Keep(GrClothCreate(1, 3, triangle.data(), 3, std::vector<u16>{0, 1, 2}.data(),
                                      1, groups, 2, counts, 2, transforms, GR_CLOTH_SOFT_LOCKS));
  HGrModel model = Hang(cloth);
  const float weights[] = {0.5f, 0};
  GrClothSetSoftLocks(cloth, 2, weights);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  CGrGeometry* g = Geometry(cloth);
  std::vector<OutVertex> out(3);
  std::vector<u16> indices(3);
  GrMatrix m[2];
  GrMatrixIdentity(&m[0]);
  GrMatrixIdentity(&m[1]);
  m[1].m23 = 4;  // the animated pose of group 1 is 4 units up
  u32 placed = 0;
  g->Output(3, out.data(), g->GetFvf(), 3, indices.data(), m, nullptr, &placed, 0);
  EXPECT_NEAR(out[1].pos.z, 2.0f, 1e-5f) << "weight 0.5: half way";
  EXPECT_NEAR(out[2].pos.z, 0.0f, 1e-5f) << "weight 0: simulated";
  EXPECT_ASSERT(GrClothSetSoftLocks(cloth, 3, weights),
                "count == m_cps[0].GetPositionCount() - m_numLockedVerts");

  // Soft locks on a cloth whose groups cover only its locked vertices.
  HGrCloth plain = Cloth(triangle, {0, 1, 2});
  HGrModel plainModel = Hang(plain);
  GrClothSetSoftLocks(plain, 2, weights);
  GrClothAttachModel(plain, 0.04f, 1, plainModel, 0, &NO_FORCE, 1);
  std::vector<u16> idx;
  EXPECT_ASSERT(Output(plain, &idx), "m_vertGroups.Count() >= verts");
}

TEST_F(GrClothTest, BoundEnclosesTheClothUnderARotatedAnchor) {
  HGrCloth cloth = Cloth({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}}, {0, 1, 2});
  HGrModel model = Hang(cloth);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformRotate(GR_TRANSFORM_WORLD, 0.7853982f, {0, 0, 1});
  GrModelSetWorldTransform(model, 0);
  GrClothAttachModel(cloth, 0.04f, 1, model, 0, &NO_FORCE, 1);
  const GrBound& b = Geometry(cloth)->m_bound;
  // In anchor space the cloth still lies at its rest positions.
  for (const Coord3f& p : std::vector<Coord3f>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}) {
    EXPECT_LE(std::abs(p.x - b.centre.x), b.m_boxExtent.x + 1e-4f) << p.x << " " << p.y;
    EXPECT_LE(std::abs(p.y - b.centre.y), b.m_boxExtent.y + 1e-4f) << p.x << " " << p.y;
  }
}

}  // namespace
