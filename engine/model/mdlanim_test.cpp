#include "engine/model/mdlanim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grtrans.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

// Key times as the file stores them.
std::vector<u8> Times(const std::vector<s32>& t) {
  MdlBytes b;
  for (s32 v : t)
    b.U32(u32(v));
  return b.data;
}

TEST(MdlAnim, KeySearchAndFraction) {
  const std::vector<u8> times = Times({0, 100, 300, 600});
  struct Case {
    s32 time;
    u32 index;       // AnimKeyIndex
    u32 interval;    // AnimKeyFraction's index
    float fraction;
  };
  const Case cases[] = {
      {-50, 0, 0, 0.0f}, {0, 0, 0, 0.0f},   {50, 0, 0, 0.5f},    {100, 1, 1, 0.0f},
      {200, 1, 1, 0.5f}, {300, 2, 2, 0.0f}, {450, 2, 2, 0.5f},   {600, 3, 2, 1.0f},
      {9000, 3, 2, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnimKeyIndex(times.data(), 4, c.time), c.index) << c.time;
    u32 interval = 99;
    EXPECT_FLOAT_EQ(AnimKeyFraction(times.data(), 4, c.time, &interval), c.fraction) << c.time;
    EXPECT_EQ(interval, c.interval) << c.time;
  }
  EXPECT_ASSERT(AnimKeyIndex(times.data(), 1, 0), "keyCount >= 2");
}

TEST(MdlAnim, QuatBlendTakesTheShortArcAndNormalises) {
  const float h = std::sqrt(0.5f);
  struct Case {
    MdlQuat a, b;
    float t;
    MdlQuat expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, {0, 0, h, h}, 0.0f, {0, 0, 0, 1}},
      {{0, 0, 0, 1}, {0, 0, h, h}, 1.0f, {0, 0, h, h}},
      // A negative dot product negates b's weight: the same rotation as +b.
      {{0, 0, 0, 1}, {0, 0, -h, -h}, 0.5f, {0, 0, 0.3826834f, 0.9238795f}},
      // Far from unit length: exact 1 / sqrt.
      {{0, 0, 0, 1}, {1, 0, 0, 0}, 0.5f, {h, 0, 0, h}},
  };
  for (const Case& c : cases) {
    MdlQuat q;
    QuatBlend(c.a, c.b, c.t, &q);
    EXPECT_NEAR(q.x, c.expected.x, 2e-5);
    EXPECT_NEAR(q.y, c.expected.y, 2e-5);
    EXPECT_NEAR(q.z, c.expected.z, 2e-5);
    EXPECT_NEAR(q.w, c.expected.w, 2e-5);
  }
}

// ---- An independent double-precision pose routine ----------------------

struct DMat {
  double m[3][4];
};

DMat DIdentity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

DMat DMul(const DMat& a, const DMat& b) {
  DMat r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = j == 3 ? a.m[i][3] : 0;
      for (int k = 0; k < 3; ++k)
        v += a.m[i][k] * b.m[k][j];
      r.m[i][j] = v;
    }
  }
  return r;
}

// Rotation of a unit quaternion in the rows of the file format, plus a
// translation column.
DMat DFromQuat(double x, double y, double z, double w, const double t[3]) {
  double n = std::sqrt(x * x + y * y + z * z + w * w);
  x /= n, y /= n, z /= n, w /= n;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), t[0]},
           {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), t[1]},
           {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), t[2]}}};
}

DMat DTranslate(double x, double y, double z) {
  DMat r = DIdentity();
  r.m[0][3] = x, r.m[1][3] = y, r.m[2][3] = z;
  return r;
}

DMat DScale(double x, double y, double z) {
  DMat r = DIdentity();
  r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
  return r;
}

// One test bone: two keys per track at times 0 and 100000 (1 s).
struct TestBone {
  double pivot[3];
  int parent;  // -1 root
  double pos[2][3];
  double rot[2][4];
  bool scaled;
  double scale[2][3];
};

TEST(MdlAnim, ThreeBoneChainMatchesTheGoldenPose) {
  const TestBone bones[3] = {
      {{0, 0, 0}, -1, {{0, 0, 0}, {2, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0.258819, 0.965926}}, false,
       {}},
      {{0, 0, -10}, 0, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0, 1}, {0.173648, 0, 0, 0.984808}}, false,
       {}},
      {{0, 0, -20},
       1,
       {{0, 0, 0}, {0, 0, -1}},
       {{0, 0.130526, 0, 0.991445}, {0.1, 0.2, 0.1, 0.969536}},
       true,
       {{1, 1, 1}, {2, 1.5, 1}}},
  };
  const s32 time = 50000;  // 0.5 s
  const double f = 0.5;

  // The file's key blocks.
  std::vector<MdlBytes> blocks(3);
  MdlBone table[3];
  for (int i = 0; i < 3; ++i) {
    const TestBone& b = bones[i];
    MdlBytes& k = blocks[i];
    k.U16(2);
    k.U16(2);
    k.U16(b.scaled ? 2 : 0);
    k.U32(0), k.U32(100000);
    for (auto& p : b.pos)
      for (double v : p)
        k.F32(float(v));
    k.U32(0), k.U32(100000);
    for (auto& q : b.rot)
      for (double v : q)
        k.F32(float(v));
    if (b.scaled) {
      k.U32(0), k.U32(100000);
      for (auto& s : b.scale)
        for (double v : s)
          k.F32(float(v));
    }
    table[i].pivot = {float(b.pivot[0]), float(b.pivot[1]), float(b.pivot[2])};
    table[i].flags = 0;  // a chain: every bone's parent is the bone before it
    table[i].keys = k.data.data();
  }

  // The golden table: world x local(bone) x T(-pivot), parent first.
  const DMat world = DTranslate(5, -3, 1);
  DMat golden[3];
  for (int i = 0; i < 3; ++i) {
    const TestBone& b = bones[i];
    double t[3], q[4];
    for (int c = 0; c < 3; ++c)
      t[c] = b.pivot[c] + b.pos[0][c] + f * (b.pos[1][c] - b.pos[0][c]);
    double dot = 0;
    for (int c = 0; c < 4; ++c)
      dot += b.rot[0][c] * b.rot[1][c];
    for (int c = 0; c < 4; ++c)
      q[c] = (1 - f) * b.rot[0][c] + (dot >= 0 ? f : -f) * b.rot[1][c];
    DMat local = DFromQuat(q[0], q[1], q[2], q[3], t);
    if (b.scaled)
      local = DMul(local, DScale(b.scale[0][0] + f * (b.scale[1][0] - b.scale[0][0]),
                                 b.scale[0][1] + f * (b.scale[1][1] - b.scale[0][1]),
                                 b.scale[0][2] + f * (b.scale[1][2] - b.scale[0][2])));
    local = DMul(local, DTranslate(-b.pivot[0], -b.pivot[1], -b.pivot[2]));
    golden[i] = DMul(b.parent < 0 ? world : golden[b.parent], local);
  }

  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {5, -3, 1});
  const u32 pushes = GrTransformGetPushIndex(GR_TRANSFORM_WORLD);
  GrMatrix out[3];
  ASSERT_EQ(MdlAnimPoseBones(table, table, 3, time, 0, 0, 3, out), 3u);
  EXPECT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_WORLD), pushes);
  for (int i = 0; i < 3; ++i) {
    const float* m = &out[i].m00;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(m[4 * r + c], golden[i].m[r][c], 1e-5) << "bone " << i << " " << r << c;
  }
}

TEST(MdlAnim, SiblingsClimbAndAncestorOnlyBonesSendNoTransform) {
  // A (root), B child of A (ancestor-only), C child of A: pop counts 0, 0, 1.
  MdlBone table[3] = {{{1, 0, 0}, 0, nullptr},
                      {{0, 2, 0}, MDL_BONE_ANCESTOR_ONLY, nullptr},
                      {{0, 0, 3}, 1, nullptr}};
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  const u32 pushes = GrTransformGetPushIndex(GR_TRANSFORM_WORLD);
  GrMatrix out[3];
  ASSERT_EQ(MdlAnimPoseBones(table, table, 3, 0, 0, 0, 2, out), 2u);
  EXPECT_EQ(GrTransformGetPushIndex(GR_TRANSFORM_WORLD), pushes);
  // Without keys every bone's transform is the identity: pivots cancel.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(out[i].m03, 0);
    EXPECT_FLOAT_EQ(out[i].m13, 0);
    EXPECT_FLOAT_EQ(out[i].m23, 0);
  }
}

TEST(MdlAnim, BlendedBoneMixesBothSequences) {
  // A has only a position track, B only a rotation track: the blend rotates.
  MdlBytes a, b;
  a.U16(2), a.U16(0), a.U16(0);
  a.U32(0), a.U32(100);
  for (float v : {0.f, 0.f, 0.f, 4.f, 0.f, 0.f})
    a.F32(v);
  b.U16(0), b.U16(2), b.U16(0);
  b.U32(0), b.U32(100);
  const float h = std::sqrt(0.5f);
  for (float v : {0.f, 0.f, h, h, 0.f, 0.f, h, h})
    b.F32(v);
  const MdlBone boneA{{0, 0, 0}, 0, a.data.data()};
  const MdlBone boneB{{9, 9, 9}, 0, b.data.data()};  // B's pivot is not used

  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_WORLD);
  BoneApplyBlended(GR_TRANSFORM_WORLD, 100, 0, 0.5f, boneA, boneB);
  const GrMatrix m = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  EXPECT_NEAR(m.m03, 2.0f, 1e-6);  // half of A's position
  // Half of a 90-degree turn about z.
  EXPECT_NEAR(m.m00, std::cos(3.14159265 / 4), 1e-5);
  EXPECT_NEAR(std::fabs(m.m01), std::sin(3.14159265 / 4), 1e-5);
}

}  // namespace
