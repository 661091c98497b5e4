#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/gr/grbound.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr float kPi = 3.14159265f;

GrMatrix Identity() {
  GrMatrix m;
  return *GrMatrixIdentity(&m);
}

void ExpectNear(const Coord3f& a, const Coord3f& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GrMatrix, ProductsInversesAndFlags) {
  GrMatrix id = Identity();
  GrMatrix r;
  GrMatrixFromRows(&r, {0, -1, 0, 2}, {1, 0, 0, 3}, {0, 0, 1, 4});
  EXPECT_EQ(r.flags, GR_MATRIX_ROTATE);
  GrMatrix p;
  GrMatrixMultiply(&p, id, r);
  EXPECT_EQ(0, std::memcmp(&p, &r, sizeof(r)));

  GrMatrix mirror = {-1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, GR_MATRIX_SCALE};
  GrMatrixInvert(&mirror);
  const GrMatrix zero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, GR_MATRIX_SCALE};
  EXPECT_EQ(0, std::memcmp(&mirror, &zero, sizeof(zero)));

  GrMatrix scaled = {0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3, GR_MATRIX_ROTATE | GR_MATRIX_SCALE};
  GrMatrix inverse = scaled;
  GrMatrixInvertRigid(&inverse);
  Coord3f q = GrMatrixTransformPoint(scaled, {1, 2, 3});
  ExpectNear(GrMatrixTransformPoint(inverse, q), {1, 2, 3}, 1e-6f);
  EXPECT_EQ(inverse.m01, 0.5f);
  GrMatrix general = scaled;
  GrMatrixInvert(&general);
  ExpectNear(GrMatrixTransformPoint(general, q), {1, 2, 3}, 1e-6f);
  ExpectNear(GrMatrixInverseTransformPoint(scaled, q), {1, 2, 3}, 1e-6f);

  GrMatrix nonUniform = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE};
  EXPECT_ASSERT(GrMatrixInvertRigid(&nonUniform),
                "!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
  EXPECT_ASSERT(GrMatrixInverseTransformPoint(nonUniform, {0, 0, 0}),
                "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
}

TEST(GrMatrix, DerivedFlags) {
  struct Case {
    GrRow r0, r1, r2;
    u32 flags;
  };
  const Case cases[] = {
      {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, 0},
      {{1, 0, 0, 0}, {0, std::sqrt(1.005f), 0, 0}, {0, 0, 1, 0}, 0},  // within 0.01
      {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, GR_MATRIX_SCALE},
      {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
      {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, GR_MATRIX_ROTATE},
  };
  for (const Case& c : cases) {
    GrMatrix m;
    EXPECT_EQ(GrMatrixFromRows(&m, c.r0, c.r1, c.r2)->flags, c.flags);
  }
  GrMatrix m;
  EXPECT_EQ(GrMatrixFrom2d(&m, {1, 0, 5}, {0, 1, 7})->flags, 0u);
  EXPECT_EQ(m.m03, 5.0f);
  EXPECT_EQ(GrMatrixFrom2d(&m, {2, 0, 0}, {0, 2, 0})->flags, GR_MATRIX_SCALE);
  EXPECT_EQ(GrMatrixGetMaxScale({5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0}), 1.0f);
}

TEST(GrMatrix, StripKeepsWhatIsNotAskedFor) {
  const float c = std::cos(0.3f) * 3, s = std::sin(0.3f) * 3;
  GrMatrix m = {c, -s, 0, 4, s, c, 0, 5, 0, 0, 3, 6, GR_MATRIX_ROTATE | GR_MATRIX_SCALE};
  GrMatrix rotation = m;
  GrMatrixStrip(&rotation, GR_MATRIX_STRIP_ROTATION);
  EXPECT_NEAR(rotation.m00, 3, 0.02f);
  EXPECT_EQ(rotation.m01, 0.0f);
  EXPECT_EQ(rotation.flags, GR_MATRIX_SCALE);
  GrMatrix scale = m;
  GrMatrixStrip(&scale, GR_MATRIX_STRIP_SCALE | GR_MATRIX_STRIP_TRANSLATION);
  EXPECT_NEAR(scale.m00, std::cos(0.3f), 0.005f);
  EXPECT_EQ(scale.m03, 0.0f);
  EXPECT_EQ(scale.flags, GR_MATRIX_ROTATE);
  GrPlane plane;
  GrCalcTriangleNormal(&plane, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(plane.nz, 1, 0.005f);
  EXPECT_EQ(plane.d, 0.0f);
}

TEST(GrTransformStack, PushTranslatePopAndInPlaceWork) {
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  const GrMatrix before = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_WORLD);
  u32 index = GrTransformGetTopIndex(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 2, 3});
  EXPECT_EQ(GrTransformGetTopIndex(GR_TRANSFORM_WORLD), index + 1) << "protected entry copied";
  GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
  EXPECT_EQ(GrTransformGetTopIndex(GR_TRANSFORM_WORLD), index + 1) << "second one in place";
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->m03, 2.0f);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  EXPECT_EQ(0, std::memcmp(GrTransformGetTop(GR_TRANSFORM_WORLD), &before, sizeof(before)));
  EXPECT_ASSERT(GrTransformPop(GR_TRANSFORM_WORLD, 0), "popCount");
  EXPECT_ASSERT(GrTransformPop(GR_TRANSFORM_WORLD, 1), "m_pushIndex >= popCount");
  EXPECT_ASSERT(GrTransformPush(5), "transform < GR_TRANSFORMS");
}

TEST(GrTransformStack, MatrixFlagsSetOnTheTopLeaveThePushedEntry) {
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2);
  const u32 flags = GrTransformGetTop(GR_TRANSFORM_WORLD)->flags;
  GrTransformPush(GR_TRANSFORM_WORLD);
  const u32 index = GrTransformGetTopIndex(GR_TRANSFORM_WORLD);
  GrTransformSetMatrixFlags(GR_TRANSFORM_WORLD, GR_MATRIX_SCALE | GR_MATRIX_SHEAR);
  EXPECT_EQ(GrTransformGetTopIndex(GR_TRANSFORM_WORLD), index + 1) << "protected entry copied";
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_SCALE | GR_MATRIX_SHEAR);
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->m00, 2.0f) << "the numbers stay";
  GrTransformSetMatrixFlags(GR_TRANSFORM_WORLD, GR_MATRIX_SCALE);
  EXPECT_EQ(GrTransformGetTopIndex(GR_TRANSFORM_WORLD), index + 1) << "second one in place";
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_SCALE);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->flags, flags);
  EXPECT_ASSERT(GrTransformSetMatrixFlags(5, 0), "transform < GR_TRANSFORMS");

  Coord3f cross;
  EXPECT_EQ(Coord3fCross(&cross, {1, 0, 0}, {0, 1, 0}), &cross);
  EXPECT_EQ(cross.z, 1.0f);
}

TEST(GrTransformStack, DiscardPushesAndLoadInverse) {
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  u32 pushes = GrTransformGetPushIndex(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformRotate(GR_TRANSFORM_WORLD, 0.5f, {0, 0, 1});
  const GrMatrix atPush = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  GrTransformDiscardPushes(GR_TRANSFORM_WORLD, 0);
  EXPECT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_WORLD), pushes + 2);
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2);
  GrTransformDiscardPushes(GR_TRANSFORM_WORLD, 1);
  EXPECT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_WORLD), pushes + 2);
  EXPECT_EQ(0, std::memcmp(GrTransformGetTop(GR_TRANSFORM_WORLD), &atPush, sizeof(atPush)));
  GrTransformPop(GR_TRANSFORM_WORLD, 2);

  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {5, 0, 0});
  GrTransformLoadInverse(GR_TRANSFORM_WORLD);
  EXPECT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_WORLD), pushes);
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->m03, -5.0f);
}

TEST(GrTransformStack, OverflowAndScaleChecksAssert) {
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  ASSERT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_TEXTURE), 0u);
  for (int i = 0; i < 94; ++i) GrTransformRotate(GR_TRANSFORM_TEXTURE, 0.1f, {0, 0, 1});
  EXPECT_ASSERT(GrTransformRotate(GR_TRANSFORM_TEXTURE, 0.1f, {0, 0, 1}),
                "m_matrixIndex != MATRIX_COUNT");
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformScale(GR_TRANSFORM_WORLD, {2, 2, 2.005f});
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->flags & 6u, GR_MATRIX_SCALE);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  EXPECT_ASSERT(GrTransformScale(GR_TRANSFORM_WORLD, {-1, 1, 1}), "scale.x > 0");
  GrTransformScale(GR_TRANSFORM_TEXTURE, {-1, 1, 1});  // mirrors allowed on textures
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  EXPECT_ASSERT(GrTransformScaleUniform(GR_TRANSFORM_VIEW, 2), "transform != GR_TRANSFORM_VIEW");
  EXPECT_ASSERT(GrTransformRotate(GR_TRANSFORM_WORLD, 1, {1, 1, 0}), "fabs(magSq - 1.0f) < 0.02f");
}

class GrProjection : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  }
};

TEST_F(GrProjection, PerspectiveRectanglesByType) {
  struct Case {
    EGrPerspectiveType type;
    float fov, far, aspect;
    float halfWidth, halfHeight;
  };
  const float h169 = 100 / std::sqrt(1.777778f * 1.777778f + 1);
  const Case cases[] = {
      {GR_PERSPECTIVE_VERTICAL, kPi / 2, 100, 2, 200, 100},
      {GR_PERSPECTIVE_HORIZONTAL, kPi / 2, 100, 2, 100, 50},
      {GR_PERSPECTIVE_DIAGONAL, kPi / 2, 100, 21.0f / 9, h169 * 21 / 9, h169},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, c.fov, c.far, c.aspect, c.type);
    const GrMatrix* p = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    EXPECT_NEAR(2 / p->m00, 2 * c.halfWidth, 2 * c.halfWidth * 1e-5f);
    EXPECT_NEAR(2 / p->m11, 2 * c.halfHeight, 2 * c.halfHeight * 1e-5f);
    EXPECT_FLOAT_EQ(p->m22, 1 / c.far);
    EXPECT_EQ(p->flags, 6u);
  }
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {0, 0, 2, 1}, 10);
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_PROJECTION)->flags, 14u);
  EXPECT_ASSERT(GrTransformFrustum(GR_TRANSFORM_VIEW, {0, 0, 2, 1}, 10),
                "transform != GR_TRANSFORM_VIEW");
}

TEST_F(GrProjection, FieldOfViewConversions) {
  float fov = 1.1f;
  float vertical = GrTransformConvertFieldOfView(fov, 1.6f, GR_PERSPECTIVE_HORIZONTAL,
                                                 GR_PERSPECTIVE_VERTICAL);
  EXPECT_LT(vertical, fov);
  EXPECT_NEAR(GrTransformConvertFieldOfView(vertical, 1.6f, GR_PERSPECTIVE_VERTICAL,
                                            GR_PERSPECTIVE_HORIZONTAL),
              fov, 1e-6f);
  EXPECT_EQ(GrTransformConvertFieldOfView(fov, 2, GR_PERSPECTIVE_DIAGONAL,
                                          GR_PERSPECTIVE_DIAGONAL),
            fov);
  // Without the 16:9 clamp: the diagonal of a 21:9 view converts to a wider
  // horizontal angle than the builder gives it.
  float aspect = 21.0f / 9;
  float horizontal = GrTransformConvertFieldOfView(fov, aspect, GR_PERSPECTIVE_DIAGONAL,
                                                   GR_PERSPECTIVE_HORIZONTAL);
  GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, fov, 10, aspect, GR_PERSPECTIVE_DIAGONAL);
  float builderHalfWidth = 1 / GrTransformGetTop(GR_TRANSFORM_PROJECTION)->m00;
  EXPECT_GT(std::fabs(std::tan(horizontal / 2) * 10 - builderHalfWidth), 0.1f);
}

TEST_F(GrProjection, PerspectiveFormPutsNearAndFarAtZeroAndOne) {
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-500, -400, 500, 400}, 1000);
  struct Case {
    float z;
    float depth;
  };
  const Case cases[] = {{1000.0f / 1024, 0}, {1000, 1}};
  for (const Case& c : cases) {
    float point[1][4] = {{0, 0, c.z, 1}};
    GrTransformProjectPoints(1, point);
    EXPECT_NEAR(point[0][2] / point[0][3], c.depth, 1e-5f) << c.z;
  }
  float beyond[1][4] = {{0, 0, 2000, 1}};
  GrTransformProjectPoints(1, beyond);
  EXPECT_GT(beyond[0][2] / beyond[0][3], 1.0f);
}

TEST_F(GrProjection, UnprojectLookAtAndSnapshots) {
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 50);
  Coord3f p;
  GrTransformUnprojectPoint(&p, 0, 0, true);
  ExpectNear(p, {0, 0, 50}, 1e-5f);
  GrTransformUnprojectPoint(&p, 0, 0, false);
  ExpectNear(p, {0, 0, 50.0f / 1024}, 1e-6f);
  GrTransformUnprojectRay(&p, 0, 0);
  ExpectNear(p, {0, 0, 1}, 0.005f);

  GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 0}, {0, 0, 10}, {0, 1, 0});
  const GrMatrix id = Identity();
  const GrMatrix* view = GrTransformGetTop(GR_TRANSFORM_VIEW);
  EXPECT_EQ(view->m00, 1.0f);
  EXPECT_EQ(view->m11, 1.0f);
  EXPECT_EQ(view->m22, 1.0f);
  EXPECT_EQ(view->flags, GR_MATRIX_ROTATE | id.flags);

  CGrTransformSnapshot* first = IGrTransformGetCurrent();
  u32 firstId = IGrTransformGetId(first);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
  EXPECT_EQ(IGrTransformGetCurrent(), first);
  IGrTransformAddRef(first);  // a model holds it
  GrTransformPush(GR_TRANSFORM_VIEW);
  CGrTransformSnapshot* second = IGrTransformGetCurrent();
  EXPECT_NE(second, first);
  EXPECT_EQ(IGrTransformGetId(first), firstId) << "still valid while held";
  IGrTransformRelease(first);
  EXPECT_EQ(IGrTransformGetId(first), DDI_INVALID_ID);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);

  // The frustum planes put a point inside at negative distances.
  const GrPlane* planes;
  const Coord3f* points;
  IGrTransformGetFrustum(IGrTransformGetCurrent(), &planes, &points);
  for (int k = 0; k < 5; ++k) EXPECT_LT(GrPlaneDistance({0, 0, 25}, planes[k]), 0) << k;
  ExpectNear(points[3], {1, 1, 50}, 1e-4f);  // the rectangle lies at distance far

  float view4[16], proj4[16];
  Coord3f eye;
  DdiTransformGetMatrix(IGrTransformGetId(IGrTransformGetCurrent()), view4, proj4, &eye);
  ExpectNear(eye, {0, 0, 0}, 0);
  EXPECT_EQ(proj4[11], 1.0f);
}

TEST_F(GrProjection, InverseStackStaysTheInverseOfTheProjection) {
  struct Case {
    const char* name;
    void (*apply)();
  };
  const Case cases[] = {
      {"frustum", [] { GrTransformFrustum(0, {-2, -1, 3, 1}, 40); }},
      {"ortho", [] { GrTransformOrtho(0, {-2, -1, 3, 1}, 40); }},
      {"translate", [] { GrTransformTranslate(0, {1, 2, 3}); }},
      {"rotate", [] { GrTransformRotate(0, 0.7f, {0, 0.6f, 0.8f}); }},
      {"scale", [] { GrTransformScale(0, {2, 3, 4}); }},
      {"uniform scale", [] { GrTransformScaleUniform(0, 2.5f); }},
      {"scale and translate", [] { GrTransformScaleTranslate(0, {2, 4, 8}, {1, -1, 3}); }},
      {"rectangle", [] {
         const float offset[2] = {0.5f, 0.25f}, scale[2] = {2, 1};
         GrTransformMapRect(0, {0, 0, 4, 2}, {1, 1, 3, 5}, offset, scale, false);
       }},
      {"2-D rectangle", [] {
         const float offset[2] = {0.5f, 0.25f}, scale[2] = {1, 1};
         GrTransformMapRect(0, {0, 0, 4, 2}, {1, 1, 3, 5}, offset, scale, true);
       }},
      {"axes", [] { GrTransformMultiplyAxes(0, {0, 1, 0, 2}, {-1, 0, 0, 3}, {0, 0, 1, 4}); }},
      {"look at", [] { GrTransformLookAt(0, {1, 2, 3}, {4, 6, 3}, {0, 0, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, {0.5f, 0, 0});  // a non-trivial start
    c.apply();
    GrMatrix product;
    GrMatrixMultiply(&product, *GrTransformGetTop(0), *GrTransformGetInverseProjection());
    const float* m = &product.m00;
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
    }
  }
}

TEST_F(GrProjection, OrthographicSnapshotsAndOccluders) {
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-10, -10, 10, 10}, 100);
  const GrPlane* planes;
  const Coord3f* points;
  CGrTransformSnapshot* snap = IGrTransformGetCurrent();
  IGrTransformGetFrustum(snap, &planes, &points);
  ExpectNear(points[0], {0, 0, 0}, 1e-5f);  // the centre of the near face
  for (int k = 0; k < 5; ++k) {
    EXPECT_LT(GrPlaneDistance({9, -9, 50}, planes[k]), 0) << k;
  }
  EXPECT_GT(GrPlaneDistance({11, 0, 50}, planes[2]), 0);

  // A quad across the view at z = 20 hides what lies straight behind it.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-50, -50, 50, 50}, 100);
  const Coord3f quad[1][4] = {{{-5, -5, 20}, {5, -5, 20}, {5, 5, 20}, {-5, 5, 20}}};
  GrTransformSetOccluders(1, quad);
  u32 id, occluderCount;
  const GrPlane* occluders;
  float viewDepth;
  IGrTransformGetCullData(IGrTransformGetCurrent(), &id, &planes, &viewDepth, &occluderCount,
                          &occluders);
  ASSERT_EQ(occluderCount, 5u);
  float depth;
  const GrBound behind = {{0, 0, 60}, 1, {0.5f, 0.5f, 0.5f}};
  const GrBound beside = {{30, 0, 60}, 1, {0.5f, 0.5f, 0.5f}};
  EXPECT_FALSE(GrBoundIsVisible(behind, planes, viewDepth, occluderCount, occluders, &depth));
  EXPECT_TRUE(GrBoundIsVisible(beside, planes, viewDepth, occluderCount, occluders, &depth));
  EXPECT_TRUE(GrBoundIsVisible(behind, planes, viewDepth, 0, nullptr, &depth));

  // The same quads as a flat point list; an empty list removes them.
  GrTransformSetCurrentParam(0, nullptr);
  IGrTransformGetCullData(IGrTransformGetCurrent(), &id, &planes, &viewDepth, &occluderCount,
                          &occluders);
  EXPECT_EQ(occluderCount, 0u);
  GrTransformSetCurrentParam(1, quad[0]);
  IGrTransformGetCullData(IGrTransformGetCurrent(), &id, &planes, &viewDepth, &occluderCount,
                          &occluders);
  ASSERT_EQ(occluderCount, 5u);
  EXPECT_FALSE(GrBoundIsVisible(behind, planes, viewDepth, occluderCount, occluders, &depth));
}

}  // namespace
