#include "base/rtl/mathutil.h"

#include <cmath>

#include "tools/testing/qvtest.h"

namespace {

TEST(MathConvert, SignedRounding) {
  struct Case {
    float val;
    int round, floor, ceil;
  };
  const Case cases[] = {
      {2.5f, 2, 2, 3},
      {3.5f, 4, 3, 4},
      {-0.5f, 0, -1, 0},
      {-1.5f, -2, -2, -1},
      {0.0f, 0, 0, 0},
      {-3.0f, -3, -3, -3},
      {7.25f, 7, 7, 8},
      {-7.25f, -7, -8, -7},
      {2097151.0f, 2097151, 2097151, 2097151},
      {-2097151.0f, -2097151, -2097151, -2097151},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathRoundToInt(c.val), c.round) << c.val;
    EXPECT_EQ(MathFloorToInt(c.val), c.floor) << c.val;
    EXPECT_EQ(MathCeilToInt(c.val), c.ceil) << c.val;
    EXPECT_EQ(MathRoundF(c.val), static_cast<float>(c.round)) << c.val;
    EXPECT_EQ(MathFloorF(c.val), static_cast<float>(c.floor)) << c.val;
    EXPECT_EQ(MathCeilF(c.val), static_cast<float>(c.ceil)) << c.val;
  }
}

TEST(MathConvert, UnsignedRounding) {
  struct Case {
    float val;
    unsigned round, floor, ceil;
  };
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {2.5f, 2, 2, 3},
      {3.5f, 4, 3, 4},
      {0.2f, 0, 0, 1},
      {4194303.0f, 4194303, 4194303, 4194303},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathRoundToUnsigned(c.val), c.round) << c.val;
    EXPECT_EQ(MathFloorToUnsigned(c.val), c.floor) << c.val;
    EXPECT_EQ(MathCeilToUnsigned(c.val), c.ceil) << c.val;
  }
  EXPECT_EQ(MathRoundToUnsigned(-0.5f), 0u);
  EXPECT_EQ(MathCeilToUnsigned(-0.25f), 0u);
}

TEST(MathConvert, RangesAssert) {
  EXPECT_ASSERT(MathRoundToInt(3000000.0f), "val <= 0x001FFFFF");
  EXPECT_ASSERT(MathFloorToInt(-3000000.0f), "val >= -0x001FFFFF");
  EXPECT_ASSERT(MathRoundToUnsigned(-1.0f), "val >= -0.5f");
  EXPECT_ASSERT(MathCeilToUnsigned(5000000.0f), "val <= 0x003FFFFF");
  EXPECT_ASSERT(MathFloorToUnsigned(-0.25f), "val >= 0");
}

TEST(MathBits, PositionsCountsPowers) {
  struct Case {
    u32 value;
    unsigned high, count;
    bool pow2;
  };
  const Case cases[] = {
      {0, 0, 0, false},
      {1, 0, 1, true},
      {2, 1, 1, true},
      {3, 1, 2, false},
      {0x80000000u, 31, 1, true},
      {0xFFFFFFFFu, 31, 32, false},
      {0x00F00000u, 23, 4, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathHighBitPos(c.value), c.high) << c.value;
    EXPECT_EQ(MathBitCount(c.value), c.count) << c.value;
    EXPECT_EQ(MathIsPow2(c.value), c.pow2) << c.value;
  }
  EXPECT_EQ(MathLowBitPos(0x00F00000u), 20u);
  EXPECT_EQ(MathLowBitPos(0x80000000u), 31u);
  EXPECT_ASSERT(MathLowBitPos(0), "value");

  const u32 roundUps[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}, {0x80000000u, 0x80000000u}};
  for (const auto& r : roundUps) EXPECT_EQ(MathRoundUpPow2(r[0]), r[1]) << r[0];
  EXPECT_ASSERT(MathRoundUpPow2(0x80000001u), "value <= 0x80000000u");

  EXPECT_EQ(MathRoundUpPow2Multiple(13, 8), 16u);
  EXPECT_EQ(MathRoundUpPow2Multiple(16, 8), 16u);
  EXPECT_EQ(MathRoundUpPow2Multiple(0, 4), 0u);
  EXPECT_ASSERT(MathRoundUpPow2Multiple(13, 0), "multiple");
  EXPECT_ASSERT(MathRoundUpPow2Multiple(13, 6), "MathIsPow2(multiple)");

  EXPECT_EQ(MathBitMask(0), 0u);
  EXPECT_EQ(MathBitMask(5), 0x1Fu);
  EXPECT_EQ(MathBitMask(32), 0xFFFFFFFFu);
  EXPECT_ASSERT(MathBitMask(33), "count <= 8 * sizeof(unsigned)");
}

// Relative error stays below about 0.4% over many magnitudes and every
// table interval.
TEST(MathFast, ApproximationsStayClose) {
  double worstRecip = 0, worstRsqrt = 0, worstSqrt = 0;
  for (float x = 1e-6f; x < 1e7f; x *= 1.0013f) {
    float r = x, s = x, q = x, n = -x;
    MathFastRecip(&r);
    MathFastRsqrt(&s);
    MathFastSqrt(&q);
    MathFastRecip(&n);
    worstRecip = std::max(worstRecip, std::fabs(r * double(x) - 1));
    worstRecip = std::max(worstRecip, std::fabs(-n * double(x) - 1));
    worstRsqrt = std::max(worstRsqrt, std::fabs(s * std::sqrt(double(x)) - 1));
    worstSqrt = std::max(worstSqrt, std::fabs(q / std::sqrt(double(x)) - 1));
  }
  EXPECT_LT(worstRecip, 0.004);
  EXPECT_LT(worstRsqrt, 0.004);
  EXPECT_LT(worstSqrt, 0.004);

  float two = 2, four = 4;
  MathFastRecip(&two);
  MathFastSqrt(&four);
  EXPECT_NEAR(two, 0.5f, 0.5f * 0.004f);
  EXPECT_NEAR(four, 2.0f, 2.0f * 0.004f);
}

TEST(MathFast, RootsAreExactAtTheUpperEndOfTheirInterval) {
  // 1 + 1/128 closes the first interval of its exponent: values just below
  // it get its rounded root exactly, scaled by whole powers of two.
  for (float scale : {1.0f, 4.0f, 0.25f, 1024.0f}) {
    float x = (1.0f + 1.0f / 128) * scale;
    float root = std::nextafter(x, 0.0f), rroot = root;
    MathFastSqrt(&root);
    MathFastRsqrt(&rroot);
    EXPECT_EQ(root, static_cast<float>(std::sqrt(double(x)))) << scale;
    EXPECT_EQ(rroot, static_cast<float>(1 / std::sqrt(double(x)))) << scale;
  }
}

TEST(MathVec, Arithmetic) {
  const float a[3] = {1, 2, 3}, b[3] = {4, 6, 8};
  float out[3];
  EXPECT_EQ(MathVec2Add(out, a, b), out);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 8);
  MathVec3Sub(out, b, a);
  EXPECT_EQ(out[2], 5);
  MathVec2Sub(out, b, a);
  EXPECT_EQ(out[1], 4);
  MathVec3Scale(out, a, 2);
  EXPECT_EQ(out[2], 6);
  MathVec2Scale(out, a, -1);
  EXPECT_EQ(out[1], -2);
  Vec2MulComponents(out, a, b);
  EXPECT_EQ(out[1], 12);
  MathVec3Lerp(out, a, b, 0.5f);
  EXPECT_EQ(out[0], 2.5f);
  EXPECT_EQ(out[2], 5.5f);
  MathVec2Lerp(out, a, b, 1);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(MathMinFloat(&a[0], &b[0]), 1);
  EXPECT_EQ(MathMaxFloat(&a[0], &b[0]), 4);
}

TEST(MathVec, Normalise) {
  const float v[3] = {3, 0, 4};
  float out[3];
  MathNormalize3(out, v);
  EXPECT_FLOAT_EQ(out[0], 0.6f);
  EXPECT_FLOAT_EQ(out[2], 0.8f);
  float w[2] = {0, -5};
  MathNormalize2InPlace(w);
  EXPECT_EQ(w[1], -1);

  const float zero[3] = {0, 0, 0};
  MathNormalize3(out, zero);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  float zero2[2] = {0, 0};
  MathNormalize2InPlace(zero2);
  EXPECT_EQ(zero2[0], 0);

  MathNormalize3Fast(out, v);
  EXPECT_NEAR(out[0], 0.6f, 0.004f);
  float u[3] = {0, 2, 0};
  MathVec3Normalize(u);
  EXPECT_NEAR(u[1], 1, 0.004f);
  MathNormalize2Fast(out, w);
  EXPECT_NEAR(out[1], -1, 0.004f);
}

TEST(MathRect, Helpers) {
  float r[4], s[4], out[4];
  MathRectFromPosSize(r, 1, 2, 10, 5);
  EXPECT_EQ(r[2], 11);
  EXPECT_EQ(r[3], 7);
  MathRectSize(out, r);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 5);
  MathRectFromPosSize(s, 5, 0, 20, 4);
  MathRectIntersect(out, r, s);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 11);
  EXPECT_EQ(out[3], 4);
  MathRectAdd(out, r, s);
  EXPECT_EQ(out[2], 36);
  MathRectFromPosSize(s, 50, 50, 1, 1);
  MathRectIntersect(out, r, s);
  EXPECT_FALSE(MathRectIsValid(out));
  EXPECT_ASSERT(MathRectSize(s, out), "MathRectIsValid(rect)");
}

TEST(MathGeometry, ClosestPointAndDistance) {
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  struct Case {
    float p[3];
    float closest[3];
  };
  const Case cases[] = {{{-5, 3, 0}, {0, 0, 0}}, {{15, 3, 0}, {10, 0, 0}}, {{4, 3, 1}, {4, 0, 0}}};
  for (const Case& c : cases) {
    float out[3];
    MathClosestPointOnSegment(out, c.p, a, b);
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(out[i], c.closest[i]);
  }
  float t;
  const float p[2] = {4, 3};
  EXPECT_FLOAT_EQ(MathDistSqToSegment2Param(p, a, b, &t), 9);
  EXPECT_FLOAT_EQ(t, 0.4f);
  const float beyond[2] = {13, 4};
  EXPECT_FLOAT_EQ(MathDistSqToSegment2Param(beyond, a, b, &t), 25);
  EXPECT_EQ(t, 1);
  EXPECT_FLOAT_EQ(MathDistSqToSegment2(beyond, a, b), 25);
}

TEST(MathGeometry, Circles) {
  const float centre[2] = {0, 0};
  float t1, t2;
  const float o[2] = {-10, 0}, d[2] = {1, 0};
  ASSERT_TRUE(MathIntersectLineCircle(o, d, centre, 2, &t1, &t2));
  EXPECT_FLOAT_EQ(t1, 8);
  EXPECT_FLOAT_EQ(t2, 12);
  const float zero[2] = {0, 0}, miss[2] = {-10, 5};
  EXPECT_FALSE(MathIntersectLineCircle(o, zero, centre, 2, &t1, &t2));
  EXPECT_FALSE(MathIntersectLineCircle(miss, d, centre, 2, &t1, &t2));

  struct Case {
    const char* name;
    float origin[2], dir[2];
    bool hits;
  };
  const Case cases[] = {
      {"crossing", {-5, 0}, {10, 0}, true},        {"wholly inside", {-0.5f, 0}, {1, 0}, true},
      {"ending inside", {-5, 0}, {4, 0}, true},    {"outside pointing away", {5, 0}, {3, 0}, false},
      {"stopping short", {-10, 0}, {5, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MathIntersectSegmentCircle(c.origin, c.dir, centre, 2), c.hits) << c.name;
}

TEST(MathGeometry, Lines) {
  const float p0[2] = {0, 0}, d0[2] = {2, 0}, p1[2] = {1, -1}, d1[2] = {0, 4};
  float t0, t1;
  ASSERT_TRUE(MathIntersectLines2(p0, d0, p1, d1, &t0, &t1));
  EXPECT_FLOAT_EQ(t0, 0.5f);
  EXPECT_FLOAT_EQ(t1, 0.25f);
  const float parallel[2] = {-4, 0};
  EXPECT_FALSE(MathIntersectLines2(p0, d0, p1, parallel, &t0, &t1));

  struct Case {
    const char* name;
    float p1[2], d1[2];
    bool crosses;
  };
  const Case cases[] = {
      {"crossing", {1, -1}, {0, 4}, true},
      {"crossing reversed", {1, 3}, {0, -4}, true},
      {"touching an end", {2, -1}, {0, 1}, true},
      {"past the first's end", {3, -1}, {0, 4}, false},
      {"short of the second's reach", {1, -3}, {0, 2.5f}, false},
      {"parallel", {0, 1}, {2, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MathSegmentsIntersect2(p0, d0, c.p1, c.d1), c.crosses) << c.name;
}

TEST(MathGeometry, PlaneFromPoints) {
  const float p0[3] = {0, 0, 5}, p1[3] = {1, 0, 5}, p2[3] = {0, 1, 5};
  float plane[4];
  MathPlaneFromPoints(plane, p0, p1, p2);
  // Every point satisfies n . p + d = 0 with a unit normal along z.
  for (const float* p : {p0, p1, p2})
    EXPECT_NEAR(plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3], 0, 1e-6);
  EXPECT_FLOAT_EQ(std::fabs(plane[2]), 1);
}

TEST(MathSmooth, Damping) {
  MathSmooth1 s = {0.5f, 2.0f, 10.0f, 1.5f};
  MathSmoothDamp1(&s, 0);
  EXPECT_EQ(s.value, 2.0f);
  EXPECT_EQ(s.velocity, 1.5f);

  // Approaches the target without overshoot and comes to rest.
  MathSmooth3 t = {0.25f, {0, 0, 0}, {1, -2, 0}, {0, 0, 0}};
  float previous = 0;
  for (int i = 0; i < 200; ++i) {
    MathSmoothDamp3(&t, 1.0f / 60);
    EXPECT_GE(t.value[0], previous);
    EXPECT_LE(t.value[0], 1.0f);
    previous = t.value[0];
  }
  EXPECT_NEAR(t.value[0], 1, 1e-3);
  EXPECT_NEAR(t.value[1], -2, 1e-3);
  EXPECT_EQ(t.value[2], 0);

  MathSmooth2 u = {1, {0, 4}, {1, 4}, {0, 0}};
  MathSmoothDamp2(&u, 0.1f);
  EXPECT_GT(u.value[0], 0);
  EXPECT_LT(u.value[0], 1);
  EXPECT_EQ(u.value[1], 4);
}

}  // namespace
