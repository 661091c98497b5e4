#include "engine/gr/grcloud.h"

#include <cmath>
#include <vector>

#include "base/rtl/crand.h"
#include "engine/gr/grfx_testutil.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr GrRange NONE = {0, 0};
constexpr Coord3f ZERO = {0, 0, 0};

class GrCloudTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    CRandSeed(1);
  }
  void TearDown() override {
    for (HGrCloud c : clouds) HandleClose(c);
    GrDeviceTest::TearDown();
  }
  HGrCloud Cloud(GrRange lifetime, u32 flags = 0, float size = 1, Coord3f accel = ZERO,
                 float drag = 0) {
    HGrCloud c = GrCloudCreate(0, size, ZERO, accel, drag, lifetime, 0, nullptr, flags);
    EXPECT_NE(c, nullptr);
    clouds.push_back(c);
    return c;
  }
  // An emitter at `at` that has not moved before its first update.
  u32 Emitter(HGrCloud c, u32 kind, float period, GrRange spread = NONE, Coord3f velocity = ZERO,
              Coord3f at = ZERO, GrRange burst = NONE) {
    u32 e = GrCloudAddEmitter(c, kind, period, spread, velocity, NONE, burst, NONE, {1, 1});
    EXPECT_NE(e, u32(-1));
    Place(c, e, at);
    return e;
  }
  void Place(HGrCloud c, u32 e, Coord3f at) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, at);
    GrCloudSetEmitterTransform(c, e);
  }
  bool Update(HGrCloud c, float dt, u32 enabled = 1) {
    const u32 flags[1] = {enabled};
    return GrCloudUpdate(c, dt, nullptr, 1, flags);
  }
  std::vector<HGrCloud> clouds;
};

TEST_F(GrCloudTest, CreationAndEmittersRefuseBadParameters) {
  LogCapture log;
  EXPECT_EQ(GrCloudCreate(0, 1, ZERO, ZERO, 0, {0, 1}, 0, nullptr, 0), nullptr)
      << "lifetimes must be above 0";
  EXPECT_EQ(GrCloudCreate(0, 1, ZERO, ZERO, 0, {1, 2}, 0.5f, nullptr, 0), nullptr)
      << "a rebirth probability needs a rebirth cloud";
  HGrCloud c = Cloud({1, 2});
  struct Case {
    u32 kind;
    float period;
    GrRange mass;
  } const bad[] = {{0, 0, {1, 1}}, {0, -1, {1, 1}}, {0, 0.1f, {0, 1}}, {5, 0.1f, {1, 1}}};
  for (const Case& k : bad) {
    EXPECT_EQ(GrCloudAddEmitter(c, k.kind, k.period, NONE, ZERO, NONE, NONE, NONE, k.mass),
              u32(-1))
        << k.kind << " " << k.period;
  }
  EXPECT_EQ(log.Lines().size(), 6u);
  EXPECT_EQ(GrCloudAddEmitter(c, 4, 0.1f, NONE, ZERO, NONE, NONE, NONE, {1, 1}), 0u);
  EXPECT_EQ(GrCloudAddEmitter(c, 1, 0.1f, NONE, ZERO, NONE, NONE, NONE, {1, 1}), 1u);

  // A rebirth cloud is kept referenced for the cloud's life.
  HGrCloud child = GrCloudCreate(0, 1, ZERO, ZERO, 0, {1, 1}, 0.5f, c, GR_CLOUD_PLANAR_QUADS);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(IGrCloudGetGeometry(c)->m_refCount.load(), 2);
  EXPECT_EQ(DdiGeometryGetIndexCount(IGrCloudGetGeometry(child)->m_id), 0u);
  HandleClose(child);
  EXPECT_EQ(IGrCloudGetGeometry(c)->m_refCount.load(), 1);
}

// Period 0.1 s and a first update of 0.35 s: the timer starts at the period,
// so four particles come out at f = 0, 2/7, 4/7, 6/7 of the frame along the
// emitter's path, aged 0.35, 0.25, 0.15 and 0.05 s; 0.05 s carries over.
TEST_F(GrCloudTest, EmitterReleasesParticlesAlongItsPathAtItsPeriod) {
  HGrCloud c = Cloud({10, 10});
  u32 e = Emitter(c, GR_CLOUD_EMITTER_DISC, 0.1f);
  EXPECT_FALSE(Update(c, 0));  // nothing moves or emits in no time
  Place(c, e, {7, 0, 0});  // moved from the origin during the frame
  EXPECT_TRUE(Update(c, 0.35f));
  ASSERT_EQ(GrCloudGetParticleCount(c), 4u);
  // H(f) = 14 f^2 - 7 f^3 from rest at 0 to 7 with end speed 7 per frame.
  const float ages[4] = {0.35f, 0.25f, 0.15f, 0.05f};
  for (u32 i = 0; i < 4; ++i) {
    float f = 2.0f * float(i) / 7.0f;
    GrCloudParticleInfo p = GrCloudGetParticle(c, i);
    EXPECT_NEAR(p.age, ages[i], 1e-6f) << i;
    EXPECT_NEAR(p.position.x, 14 * f * f - 7 * f * f * f, 1e-4f) << i;
    EXPECT_EQ(p.inverseMass, 1.0f);
    EXPECT_LT(p.variant, 16u);
  }
  // 0.05 s carried over: another 0.05 s makes the fifth particle at once.
  EXPECT_TRUE(Update(c, 0.05f));
  EXPECT_EQ(GrCloudGetParticleCount(c), 5u);
  // Disabled emitters keep their timers and emit nothing.
  EXPECT_TRUE(Update(c, 1.0f, 0));
  EXPECT_EQ(GrCloudGetParticleCount(c), 5u);
}

TEST_F(GrCloudTest, EmissionsOlderThanTheLongestLifeAreSkipped) {
  HGrCloud c = Cloud({2, 2});
  Emitter(c, GR_CLOUD_EMITTER_DISC, 0.125f);
  // 0.125 + 9.875 = 10 s since the last emission: round(8 / 0.125) = 64
  // emissions are skipped and the 16 of the last 2 s are made.
  EXPECT_TRUE(Update(c, 9.875f));
  ASSERT_EQ(GrCloudGetParticleCount(c), 16u);
  EXPECT_FLOAT_EQ(GrCloudGetParticle(c, 0).age, 1.875f);
  EXPECT_FLOAT_EQ(GrCloudGetParticle(c, 15).age, 0.0f);
}

TEST_F(GrCloudTest, ParticlesDieOnlyOnceTheirAgePassesTheirLifetime) {
  HGrCloud c = Cloud({0.5f, 0.5f});
  Emitter(c, GR_CLOUD_EMITTER_DISC, 0.5f);
  EXPECT_TRUE(Update(c, 0.25f));  // born at 0.25 s into the frame's end
  ASSERT_EQ(GrCloudGetParticleCount(c), 1u);
  EXPECT_TRUE(Update(c, 0.25f, 0));  // age 0.5 equals the lifetime
  EXPECT_EQ(GrCloudGetParticleCount(c), 1u);
  EXPECT_FALSE(Update(c, 0.25f, 0));
  EXPECT_EQ(GrCloudGetParticleCount(c), 0u);
}

TEST_F(GrCloudTest, MotionFollowsAccelerationAndDrag) {
  HGrCloud c = Cloud({10, 10}, 0, 1, {0, 0, -10}, 0.5f);
  Emitter(c, GR_CLOUD_EMITTER_DISC, 1, NONE, {4, 0, 0});
  Update(c, 0.5f);  // born at the frame's start: one step of 0.5 s
  Update(c, 0.5f, 0);
  GrCloudParticleInfo p = GrCloudGetParticle(c, 0);
  // Per step and axis dv = dt (a - k v); x += dt (v + dv / 2); v += dv.
  // x: v 4 -> 3 -> 2.25, x 0 -> 1.75 -> 3.0625.
  EXPECT_FLOAT_EQ(p.velocity.x, 2.25f);
  EXPECT_FLOAT_EQ(p.position.x, 3.0625f);
  // z: v 0 -> -5 -> -8.75, z 0 -> -1.25 -> -4.6875.
  EXPECT_FLOAT_EQ(p.velocity.z, -8.75f);
  EXPECT_FLOAT_EQ(p.position.z, -4.6875f);
  EXPECT_EQ(p.acceleration.z, -10.0f);
}

// A particle born at z = 1 moving down at 10 per second crosses the plane
// z = 0 during its first 0.25 s (contact at t = 0.4 of the step).
TEST_F(GrCloudTest, ObstaclesBounceStopSlideOrKill) {
  struct Case {
    u32 type;
    float damping;
    u32 survivors;
    float z, vz;
  } const cases[] = {
      {GR_CLOUD_OBSTACLE_KILL, 0, 0, 0, 0},
      {GR_CLOUD_OBSTACLE_STOP, 0, 1, 0, 0},
      {GR_CLOUD_OBSTACLE_BOUNCE, 0, 1, 1.5f, 10},
      {GR_CLOUD_OBSTACLE_BOUNCE, 0.5f, 1, 0.75f, 5},
      {GR_CLOUD_OBSTACLE_SLIDE, 0, 1, -1.5f, -10},
  };
  const float plane[1][4] = {{0, 0, 1, 0}};
  for (const Case& k : cases) {
    HGrCloud c = Cloud({10, 10});
    GrCloudSetObstacles(c, 1, plane, &k.type, &k.damping);
    Emitter(c, GR_CLOUD_EMITTER_DISC, 1, NONE, {0, 0, -10}, {0, 0, 1});
    Update(c, 0.25f);
    ASSERT_EQ(GrCloudGetParticleCount(c), k.survivors) << k.type;
    if (!k.survivors) continue;
    GrCloudParticleInfo p = GrCloudGetParticle(c, 0);
    EXPECT_NEAR(p.position.z, k.z, 1e-5f) << k.type << " " << k.damping;
    EXPECT_NEAR(p.velocity.z, k.vz, 1e-5f) << k.type << " " << k.damping;
    if (k.type == GR_CLOUD_OBSTACLE_STOP) { EXPECT_EQ(p.acceleration.z, 0.0f); }
  }
}

TEST_F(GrCloudTest, EmitterShapesPlaceParticlesWithinTheirSpread) {
  struct Case {
    u32 kind;
    GrRange spread;
    float maxDistance;
    bool flat;  // in the emitter's xy plane
  } const cases[] = {
      {GR_CLOUD_EMITTER_DISC, {1, 2}, 2, true},  {GR_CLOUD_EMITTER_LINE, {-3, 3}, 3, true},
      {GR_CLOUD_EMITTER_RECT, {1, 2}, 2.3f, true}, {GR_CLOUD_EMITTER_BALL, {0, 2}, 2, false},
      {GR_CLOUD_EMITTER_BALL, {1, 2}, 2, false},
  };
  for (const Case& k : cases) {
    HGrCloud c = Cloud({10, 10});
    Emitter(c, k.kind, 0.01f, k.spread, ZERO, {5, 5, 5});
    Update(c, 0.5f);
    ASSERT_EQ(GrCloudGetParticleCount(c), 51u);
    for (u32 i = 0; i < 51; ++i) {
      Coord3f d = GrVecSub(GrCloudGetParticle(c, i).position, {5, 5, 5});
      float dist = std::sqrt(GrVecDot(d, d));
      EXPECT_LE(dist, k.maxDistance + 1e-4f) << k.kind;
      if (k.kind == GR_CLOUD_EMITTER_DISC || (k.kind == GR_CLOUD_EMITTER_BALL && k.spread.min)) {
        EXPECT_GE(dist, k.spread.min - 1e-4f) << k.kind;
      }
      if (k.flat) { EXPECT_EQ(d.z, 0.0f) << k.kind; }
    }
  }
  // A disc with no spread emits at its centre with no radial speed, even
  // with a burst.
  HGrCloud c = Cloud({10, 10});
  Emitter(c, GR_CLOUD_EMITTER_DISC, 1, NONE, ZERO, {1, 2, 3}, {5, 5});
  Update(c, 0.5f);
  GrCloudParticleInfo p = GrCloudGetParticle(c, 0);
  EXPECT_FLOAT_EQ(p.position.x, 1);
  EXPECT_FLOAT_EQ(p.position.z, 3);
  EXPECT_EQ(p.velocity.x, 0.0f);
}

TEST_F(GrCloudTest, SameSeedReplaysTheSameCloud) {
  auto run = [&] {
    CRandSeed(77);
    HGrCloud c = Cloud({1, 3});
    GrCloudAddEmitter(c, GR_CLOUD_EMITTER_BALL, 0.05f, {0, 2}, ZERO, NONE, {1, 2}, {0, 1}, {1, 4});
    for (int i = 0; i < 5; ++i) Update(c, 0.1f);
    std::vector<float> state;
    for (u32 i = 0; i < GrCloudGetParticleCount(c); ++i) {
      GrCloudParticleInfo p = GrCloudGetParticle(c, i);
      state.insert(state.end(), {p.position.x, p.position.y, p.velocity.z, p.lifetime,
                                 p.inverseMass, float(p.variant)});
    }
    return state;
  };
  std::vector<float> first = run();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, run());
}

TEST_F(GrCloudTest, RampsAreSampledSixtyTimesASecondUpTo256) {
  struct Case {
    float maxLife;
    u32 samples;
  } const cases[] = {{1, 61}, {10, 256}, {0.5f, 31}};
  const float times[2] = {0, 1};
  const u32 colors[2] = {0xFF000000, 0xFFFFFFFF};
  const float scales[2] = {1, 3};
  for (const Case& k : cases) {
    HGrCloud c = Cloud({k.maxLife / 2, k.maxLife});
    GrCloudSetColorRamp(c, 2, times, colors);
    GrCloudTables t = GrCloudGetTables(c);
    EXPECT_EQ(t.colorCount, k.samples) << k.maxLife;
    EXPECT_FLOAT_EQ(t.sampleRate, float(k.samples - 1) / k.maxLife);
    GrCloudSetScaleRamp(c, 2, times, scales);
    t = GrCloudGetTables(c);
    EXPECT_EQ(t.scaleCount, k.samples);
    EXPECT_EQ(t.size, 3.0f) << "the largest key scale";
  }
  // One colour key and no scale ramp: one colour; a scale ramp then makes
  // the colour table as long as its own, all that colour.
  HGrCloud c = Cloud({1, 1});
  const u32 red = 0xFFFF0000;
  GrCloudSetColorRamp(c, 1, times, &red);
  EXPECT_EQ(GrCloudGetTables(c).colorCount, 1u);
  GrCloudSetScaleRamp(c, 2, times, scales);
  EXPECT_EQ(GrCloudGetTables(c).colorCount, 61u);
  Emitter(c, GR_CLOUD_EMITTER_DISC, 1);
  Update(c, 0.5f);
  EffectOutput out = DrawEffect(IGrCloudGetGeometry(c), IdentityMatrix());
  for (const GrEffectVertex& v : out.vertices) EXPECT_EQ(v.color, red);
  // A single scale key empties the scale table and becomes the size.
  const float one = 0.25f;
  GrCloudSetScaleRamp(c, 1, times, &one);
  EXPECT_EQ(GrCloudGetTables(c).scaleCount, 0u);
  EXPECT_EQ(GrCloudGetTables(c).size, 0.25f);
}

TEST_F(GrCloudTest, RampColoursFollowTheParticleAge) {
  HGrCloud c = Cloud({1, 1});
  const float times[2] = {0, 1};
  const u32 colors[2] = {0x00000000, 0xFF00C800};
  GrCloudSetColorRamp(c, 2, times, colors);
  Emitter(c, GR_CLOUD_EMITTER_DISC, 1);
  Update(c, 0.5f);  // age 0.5: sample 30 of 61
  EffectOutput out = DrawEffect(IGrCloudGetGeometry(c), IdentityMatrix());
  ASSERT_EQ(out.vertices.size(), 3u);
  EXPECT_EQ(out.vertices[0].color, 0x7F006400u);
  out = DrawEffect(IGrCloudGetGeometry(c), IdentityMatrix(), GR_OUTPUT_HALF_COLOR);
  EXPECT_EQ(out.vertices[0].color, 0x3F003200u);
}

TEST_F(GrCloudTest, BoundsFollowTheParticlesAndClearWhenEmpty) {
  HGrCloud c = Cloud({0.2f, 0.2f}, 0, 2);
  u32 e = Emitter(c, GR_CLOUD_EMITTER_LINE, 0.05f, {-1, 1}, ZERO, {10, 0, 0});
  Update(c, 0.1f);
  const GrBound& b = IGrCloudGetGeometry(c)->m_bound;
  EXPECT_NEAR(b.centre.x, 10, 1.0f);
  EXPECT_GE(b.m_boxExtent.x, 3.0f) << "widened by 1.5 x size";
  EXPECT_NEAR(b.m_boxExtent.z, 3.0f, 1e-5f);
  // Particles that die during the update leave no bound; emitting into an
  // empty cloud bounds both sides.
  Update(c, 1.0f, 0);
  ASSERT_EQ(GrCloudGetParticleCount(c), 0u);
  EXPECT_EQ(b.m_sphereRadius, 0.0f) << "no particles: no bound";
  Place(c, e, {10, 0, 0});
  Update(c, 0.1f);
  EXPECT_GT(b.m_sphereRadius, 0.0f);
  EXPECT_NEAR(b.centre.x, 10, 1.0f);
  // Particles far away clear the bound instead of giving a huge one.
  Place(c, e, {2e6f, 0, 0});
  Update(c, 1.0f, 0);
  Update(c, 0.1f);
  EXPECT_GT(GrCloudGetParticleCount(c), 0u);
  EXPECT_EQ(b.m_sphereRadius, 0.0f);
}

TEST_F(GrCloudTest, OutputWritesFacingQuadsOrTriangles) {
  // Triangles: three vertices a particle, no indices, size x offsets.
  HGrCloud tri = Cloud({10, 10}, 0, 2);
  Emitter(tri, GR_CLOUD_EMITTER_DISC, 1, NONE, ZERO, {1, 2, 3});
  Update(tri, 0.5f);
  EffectOutput out = DrawEffect(IGrCloudGetGeometry(tri), IdentityMatrix());
  ASSERT_EQ(out.vertices.size(), 3u);
  EXPECT_TRUE(out.indices.empty());
  EXPECT_EQ(out.placed, 1u);
  EXPECT_NEAR(out.vertices[0].position.y, 2 + 1.5f * 2, 0.05f);
  EXPECT_NEAR(out.vertices[1].position.x, 1 + 2, 0.05f);
  EXPECT_EQ(out.vertices[0].u, 0.5f);
  EXPECT_EQ(out.vertices[0].v, -1.0f);

  // Quads: four corners, two triangles b, b+1, b+3, b+3, b+1, b+2.
  HGrCloud quad = Cloud({10, 10}, GR_CLOUD_QUAD_GEOMETRY, 2);
  Emitter(quad, GR_CLOUD_EMITTER_DISC, 0.3f);
  Update(quad, 0.5f);  // two emissions
  out = DrawEffect(IGrCloudGetGeometry(quad), IdentityMatrix());
  ASSERT_EQ(out.vertices.size(), 8u);
  const std::vector<u16> indices = {0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6};
  EXPECT_EQ(out.indices, indices);
  EXPECT_NEAR(out.vertices[0].position.x, -1, 0.01f);
  EXPECT_NEAR(out.vertices[0].position.y, 1, 0.01f);
  EXPECT_NEAR(out.vertices[2].position.x, 1, 0.01f);
  EXPECT_EQ(out.vertices[2].u, 1.0f);
  EXPECT_EQ(out.vertices[2].v, 1.0f);

  // The world matrix places the centres and its first row's length scales
  // the particles.
  GrMatrix world = IdentityMatrix();
  world.m00 = world.m11 = world.m22 = 2;
  world.m03 = 100;
  out = DrawEffect(IGrCloudGetGeometry(quad), world);
  EXPECT_NEAR(out.vertices[0].position.x, 100 - 2, 0.02f);

  // Planar quads turn by the particle's variant in steps of 22.5 degrees.
  HGrCloud flat = Cloud({10, 10}, GR_CLOUD_PLANAR_QUADS, 1);
  Emitter(flat, GR_CLOUD_EMITTER_DISC, 1);
  Update(flat, 0.5f);
  u32 variant = GrCloudGetParticle(flat, 0).variant;
  out = DrawEffect(IGrCloudGetGeometry(flat), IdentityMatrix());
  ASSERT_EQ(out.vertices.size(), 4u);
  for (u32 k = 0; k < 4; ++k) {
    float angle = -22.5f * float((variant + 4 * k) % 16) * 3.14159265f / 180;
    EXPECT_NEAR(out.vertices[k].position.x, 0.5f * std::cos(angle), 0.01f) << k;
    EXPECT_NEAR(out.vertices[k].position.y, 0.5f * std::sin(angle), 0.01f) << k;
  }
}

TEST_F(GrCloudTest, SortingDrawsFarParticlesFirst) {
  HGrCloud c = Cloud({10, 10}, GR_CLOUD_QUAD_GEOMETRY);
  Emitter(c, GR_CLOUD_EMITTER_LINE, 0.01f, {-5, 5});
  // A line emitter along x; tilt it so depth (view z) varies.
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformRotate(GR_TRANSFORM_WORLD, 1.5707963f, {0, 1, 0});
  GrCloudSetEmitterTransform(c, 0);
  Update(c, 0.2f);
  ASSERT_GT(GrCloudGetParticleCount(c), 5u);
  DrawEffect(IGrCloudGetGeometry(c), IdentityMatrix(), 0x20000);
  for (u32 i = 1; i < GrCloudGetParticleCount(c); ++i) {
    EXPECT_GE(GrCloudGetParticle(c, i - 1).position.z, GrCloudGetParticle(c, i).position.z);
  }
}

TEST_F(GrCloudTest, TextureAnimationPicksFramesByAge) {
  HGrCloud c = Cloud({10, 10});
  LogCapture log;
  GrCloudSetEmitterMotion(c, 4, 0, 0, 4, 10);
  EXPECT_EQ(log.Lines().size(), 1u) << "a sheet with no rows is refused";
  EXPECT_EQ(DdiGeometryGetIndexCount(IGrCloudGetGeometry(c)->m_id), 0u);
  GrCloudSetEmitterMotion(c, 4, 2, 1, 6, 10);  // cells 1..6 of a 4 x 2 sheet
  Emitter(c, GR_CLOUD_EMITTER_DISC, 1);
  Update(c, 0.2f);  // age 0.2: frame (round(2) + 1) mod 6 = 3, cell 4
  EffectOutput out = DrawEffect(IGrCloudGetGeometry(c), IdentityMatrix());
  ASSERT_EQ(out.vertices.size(), 4u) << "an animation makes quads";
  EXPECT_FLOAT_EQ(out.vertices[0].u, 0.0f);
  EXPECT_FLOAT_EQ(out.vertices[0].v, 0.5f);
  EXPECT_FLOAT_EQ(out.vertices[2].u, 0.25f);
  EXPECT_FLOAT_EQ(out.vertices[2].v, 1.0f);
}

TEST_F(GrCloudTest, RemovingEmittersLetsParticlesFlyOut) {
  HGrCloud c = Cloud({1, 1});
  Emitter(c, GR_CLOUD_EMITTER_DISC, 0.1f);
  Update(c, 0.25f);
  ASSERT_EQ(GrCloudGetParticleCount(c), 3u);
  EXPECT_NEAR(GrCloudClear(c), 1 - 0.05f, 1e-5f);
  EXPECT_EQ(GrCloudClear(c), GrCloudClear(c));
  const s32 on[1] = {1};
  EXPECT_TRUE(GrCloudSetEmitterParams(c, 0.5f, nullptr, 1, on));
  EXPECT_EQ(GrCloudGetParticleCount(c), 3u) << "no emitter left to emit";
  EXPECT_FALSE(GrCloudSetEmitterParams(c, 0.5f, nullptr, 1, on));
  EXPECT_EQ(GrCloudClear(c), 0.0f);
}

// Periods, lives and rates come from model data: a cloud never holds more
// particles than 16-bit indices reach, an update ends however short the
// period, and counts beyond the fast rounding's range assert nowhere.
TEST_F(GrCloudTest, ExtremeModelDataStaysWithinSixteenBitIndices) {
  struct Case {
    const char* name;
    GrRange lifetime;
    float period;
    float framesPerSecond;  // a texture animation when above 0
    bool kill;              // particles fly through an obstacle that kills them at birth
    float dt;
  };
  const Case cases[] = {
      {"more particles due than a cloud holds", {100, 100}, 1e-4f, 0, false, 1},
      {"a period too short to count down", {1, 1}, 1e-30f, 0, false, 0.5f},
      {"a period too short, every particle killed at birth", {1, 1}, 1e-30f, 0, true, 0.5f},
      {"more skipped emissions than the rounding takes", {0.001f, 0.001f}, 1e-7f, 0, false, 1},
      {"more frames shown than the rounding takes", {2, 2}, 0.5f, 1e7f, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGrCloud cloud = Cloud(c.lifetime, GR_CLOUD_QUAD_GEOMETRY);
    Emitter(cloud, GR_CLOUD_EMITTER_DISC, c.period, NONE, c.kill ? Coord3f{0, 0, 1000} : ZERO);
    if (c.framesPerSecond > 0) GrCloudSetTextureAnimation(cloud, 4, 4, 0, 16, c.framesPerSecond);
    if (c.kill) {
      const float plane[1][4] = {{0, 0, -1, 1e-6f}};
      const u32 kill = GR_CLOUD_OBSTACLE_KILL;
      const float drag = 0;
      GrCloudSetObstacles(cloud, 1, plane, &kill, &drag);
    }
    for (u32 frame = 0; frame < 3; ++frame) Update(cloud, c.dt);
    const u32 count = GrCloudGetParticleCount(cloud);
    EXPECT_LE(count, GR_CLOUD_MAX_PARTICLES);
    EffectOutput out = DrawEffect(IGrCloudGetGeometry(cloud), IdentityMatrix());
    ASSERT_EQ(out.vertices.size(), 4u * count);
    ASSERT_EQ(out.indices.size(), 6u * count);
    // Each quad names its own four vertices.
    for (u32 n = 0; n < count; ++n) ASSERT_EQ(out.indices[6 * n + 5], 4 * n + 2) << n;
  }
}

}  // namespace
