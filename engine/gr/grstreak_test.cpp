#include "engine/gr/grstreak.h"

#include <vector>

#include "engine/gr/grfx_testutil.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr Coord3f STILL = {0, 0, 0};

class GrStreakTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    for (HGrStreak s : streaks) HandleClose(s);
    GrDeviceTest::TearDown();
  }
  HGrStreak Streak() {
    HGrStreak s = GrStreakCreate(0);
    streaks.push_back(s);
    return s;
  }
  // Edge points A = (x, 0, 0) and B = (x, 1, 0).
  void Move(HGrStreak s, u32 e, float dt, float x, Coord3f velocity = STILL) {
    GrStreakUpdateEmitter(s, e, dt, {x, 0, 0}, velocity, {x, 1, 0}, velocity);
  }
  u32 Count(HGrStreak s, u32 e = 0) { return GrStreakGetEmitterInfo(s, e).pointCount; }
  EffectOutput Draw(HGrStreak s, u32 flags = 0) {
    return DrawEffect(IGrStreakGetGeometry(s), IdentityMatrix(), flags);
  }
  std::vector<HGrStreak> streaks;
};

TEST_F(GrStreakTest, EmittersSizeTheirRingFromLifeAndPeriod) {
  HGrStreak s = Streak();
  LogCapture log;
  struct Case {
    float life, period;
    u32 index;
  } const cases[] = {{1, 0.1f, 0}, {1, 0, u32(-1)}, {0, 1, u32(-1)}, {2, 0.5f, 1}, {1, 1e-6f, u32(-1)}};
  for (const Case& k : cases) {
    EXPECT_EQ(GrStreakAddEmitter(s, k.life, k.period, 1, 0), k.index) << k.life << " " << k.period;
  }
  EXPECT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(GrStreakGetEmitterInfo(s, 0).capacity, 13u);
  EXPECT_EQ(GrStreakGetEmitterInfo(s, 1).capacity, 7u);
  EXPECT_ASSERT(GrStreakSetEmitterColor(s, 2, 0u), "emitter < m_emitters.Count()");
}

// Lives and periods come from model data: the rings of one streak hold no
// more pairs together than 16-bit indices reach, and a long way travelled
// skips its drops without asserting.
TEST_F(GrStreakTest, RingsStayWithinSixteenBitIndices) {
  HGrStreak s = Streak();
  LogCapture log;
  EXPECT_EQ(GrStreakAddEmitter(s, 1, 1.0f / 20000, 1, 0), 0u);
  EXPECT_EQ(GrStreakAddEmitter(s, 1, 1.0f / 20000, 1, 0), u32(-1)) << "no room left beside the first";
  EXPECT_EQ(GrStreakAddEmitter(s, 1, 1.0f / 12000, 1, 0), 1u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_LE(GrStreakGetEmitterInfo(s, 0).capacity + GrStreakGetEmitterInfo(s, 1).capacity,
            GR_STREAK_MAX_POINTS);
  for (u32 frame = 0; frame < 3; ++frame) {
    Move(s, 0, 0.5f, float(frame));
    Move(s, 1, 0.5f, float(frame));
  }
  EffectOutput out = Draw(s);
  ASSERT_GT(out.vertices.size(), 60000u);
  ASSERT_LE(out.vertices.size(), 0x10000u);
  // The last quad names the last pair.
  ASSERT_FALSE(out.indices.empty());
  EXPECT_EQ(out.indices[out.indices.size() - 2], out.vertices.size() - 1);

  HGrStreak far = Streak();
  GrStreakAddEmitter(far, 1e-3f, 1e-4f, 1, GR_STREAK_BY_DISTANCE);
  Move(far, 0, 0.1f, 0);
  Move(far, 0, 0.1f, 1000);
  EXPECT_LE(Count(far), GrStreakGetEmitterInfo(far, 0).capacity);
}

TEST_F(GrStreakTest, DropsFollowThePeriodAndTheHeadFollowsTheEdge) {
  HGrStreak s = Streak();
  GrStreakAddEmitter(s, 1, 0.1f, 1, 0);
  // A first update shorter than the period leaves the head only.
  Move(s, 0, 0.05f, 0);
  EXPECT_EQ(Count(s), 1u);
  EffectOutput out = Draw(s);
  EXPECT_EQ(out.vertices.size(), 2u);
  EXPECT_TRUE(out.indices.empty());
  // The next update keeps it, drops one point at 0.1 s and adds a new head.
  Move(s, 0, 0.1f, 10);
  EXPECT_EQ(Count(s), 3u);
  out = Draw(s);
  ASSERT_EQ(out.vertices.size(), 6u);
  EXPECT_EQ(out.indices, (std::vector<u16>{0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3}));
  EXPECT_EQ(out.vertices[4].position.x, 10.0f) << "the head sits at the edge";
  EXPECT_EQ(out.vertices[5].position.y, 1.0f);
  EXPECT_EQ(out.vertices[4].u, 1.0f) << "texture 1 at the head";
  EXPECT_EQ(out.vertices[5].v, 1.0f);
  // The dropped point lies on the curve between the previous and the new
  // edge, at t = (0.1 - 0.05) / 0.1.
  EXPECT_GT(out.vertices[2].position.x, 0.0f);
  EXPECT_LT(out.vertices[2].position.x, 10.0f);
  EXPECT_LT(out.vertices[2].u, 1.0f) << "u falls toward the tail";
  // Points die after their life: a long still stretch leaves few points.
  for (int i = 0; i < 30; ++i) Move(s, 0, 0.1f, 10);
  EXPECT_LE(Count(s), 13u);
  EXPECT_GE(Count(s), 10u);
}

TEST_F(GrStreakTest, DistanceDrivenTrailsDoNotAgeWhileStill) {
  HGrStreak s = Streak();
  GrStreakAddEmitter(s, 10, 1, 1, GR_STREAK_BY_DISTANCE);
  Move(s, 0, 0.1f, 0);
  Move(s, 0, 0.1f, 3.5f);  // 3.5 units: three drops and a head
  const u32 count = Count(s);
  EXPECT_EQ(count, 5u);
  const EffectOutput before = Draw(s);
  for (int i = 0; i < 50; ++i) Move(s, 0, 1.0f, 3.5f);
  EXPECT_EQ(Count(s), count) << "no points dropped however much time passes";
  const EffectOutput after = Draw(s);
  for (u32 i = 0; i < before.vertices.size(); ++i) {
    EXPECT_EQ(after.vertices[i].color, before.vertices[i].color) << "no aging, vertex " << i;
  }
}

TEST_F(GrStreakTest, AlphaFadesWithLifeUnlessFull) {
  struct Case {
    u32 flags;
    u32 alpha;
  } const cases[] = {{0, 0x40}, {GR_STREAK_FULL_ALPHA, 0xFF}};
  for (const Case& k : cases) {
    HGrStreak s = Streak();
    GrStreakAddEmitter(s, 1, 0.5f, 1, k.flags);
    GrStreakSetEmitterColor(s, 0, 0x80123456u);
    Move(s, 0, 0.25f, 0);
    Move(s, 0, 0.25f, 0);  // one drop at the frame's end: life 1
    Move(s, 0, 0.5f, 0);   // another; the first is at half life
    EffectOutput out = Draw(s);
    ASSERT_GE(out.vertices.size(), 4u);
    // The oldest is the first head, then the half-life drop.
    EXPECT_EQ(out.vertices[2].color, (k.alpha << 24) | 0x123456u) << k.flags;
    EXPECT_EQ(out.vertices[2].color, out.vertices[3].color);
    u32 head = out.vertices[out.vertices.size() - 1].color;
    EXPECT_EQ(head >> 24, k.flags ? 0xFFu : 0x80u);
    EXPECT_EQ(Draw(s, GR_OUTPUT_HALF_COLOR).vertices.back().color, IGrHalveColor(head));
  }
  const u8 bytes[4] = {1, 2, 3, 4};
  HGrStreak s = Streak();
  GrStreakAddEmitter(s, 1, 0.5f, 1, GR_STREAK_FULL_ALPHA);
  GrStreakSetEmitterColor(s, 0, bytes);
  Move(s, 0, 0.1f, 0);
  EXPECT_EQ(Draw(s).vertices[0].color, 0xFF030201u);
}

TEST_F(GrStreakTest, PointsDriftAndBoundsJoinTheEmitters) {
  HGrStreak s = Streak();
  GrStreakAddEmitter(s, 1, 0.5f, 1, GR_STREAK_FIXED_TEXTURE);
  GrStreakAddEmitter(s, 1, 0.5f, 2, 0);
  Move(s, 0, 0.25f, 0, {0, 0, 4});
  Move(s, 0, 0.25f, 0, {0, 0, 4});
  EffectOutput out = Draw(s);
  EXPECT_FLOAT_EQ(out.vertices[0].position.z, 1.0f) << "the first head drifted 0.25 s";
  EXPECT_FLOAT_EQ(out.vertices[2].u, 1 * 0.5f / 1) << "texture fixed to the trail";
  GrStreakUpdateEmitter(s, 1, 0.1f, {-5, 0, 0}, STILL, {-5, 2, 0}, STILL);
  GrStreakClear(s);
  const GrBound& b = IGrStreakGetGeometry(s)->m_bound;
  EXPECT_FLOAT_EQ(b.centre.x, -2.5f);
  EXPECT_FLOAT_EQ(b.m_boxExtent.x, 2.5f);
  EXPECT_FLOAT_EQ(b.m_boxExtent.y, 1.0f);
  EXPECT_FLOAT_EQ(b.centre.z, 0.5f);
  // No emitters: an all-zero box.
  HGrStreak empty = Streak();
  GrStreakUpdateBounds(empty);
  EXPECT_NEAR(IGrStreakGetGeometry(empty)->m_bound.m_sphereRadius, 0.0f, 1e-6f);
  EXPECT_EQ(IGrStreakGetGeometry(empty)->m_bound.m_boxExtent.x, 0.0f);
}

}  // namespace
