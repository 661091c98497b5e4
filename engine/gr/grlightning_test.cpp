#include "engine/gr/grlightning.h"

#include <cmath>
#include <vector>

#include "base/rtl/crand.h"
#include "engine/gr/grfx_testutil.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr GrRange NONE = {0, 0};

class GrLightningTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    CRandSeed(1);
  }
  void TearDown() override {
    for (HGrLightning l : effects) HandleClose(l);
    GrDeviceTest::TearDown();
  }
  HGrLightning Lightning(u32 segments, float flicker = 0, GrRange lifetime = {10, 10},
                         float jitter = 0) {
    GrLightningParams p = {lifetime, 0, flicker, segments, 0, 5, 1, jitter};
    HGrLightning l = GrLightningCreate(0, p);
    EXPECT_NE(l, nullptr);
    effects.push_back(l);
    return l;
  }
  EffectOutput Draw(HGrLightning l, u32 flags = 0) {
    return DrawEffect(IGrLightningGetGeometry(l), IdentityMatrix(), flags);
  }
  std::vector<HGrLightning> effects;
};

TEST_F(GrLightningTest, CreationRefusesReversedLifetimesAndSegmentCountsOutOfRange) {
  LogCapture log;
  struct Case {
    GrRange lifetime;
    u32 segments;
  } const cases[] = {{{2, 1}, 1},
                     {{1, 2}, 0},
                     {{1, 2}, GR_LIGHTNING_MAX_SEGMENTS + 1},
                     {{1, 2}, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    const GrLightningParams p = {c.lifetime, 0, 0, c.segments, 0, 1, 1, 0};
    EXPECT_EQ(GrLightningCreate(0, p), nullptr) << c.segments;
  }
  EXPECT_EQ(log.Lines().size(), 4u);
}

// A lightning holds no more bolts than 16-bit indices reach: a source due
// to fire at a full lightning skips its bolt.
TEST_F(GrLightningTest, BoltsStayWithinSixteenBitIndices) {
  HGrLightning l = Lightning(GR_LIGHTNING_MAX_SEGMENTS);
  GrLightningAddSource(l, GR_LIGHTNING_DISC, 0.01f, NONE, {0, 0, 0}, 1);
  GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {0, 0, 10});
  for (u32 frame = 0; frame < 3; ++frame) GrLightningUpdate(l, 1, 1, 1);
  const u32 perBolt = 2 * GR_LIGHTNING_MAX_SEGMENTS + 2;
  EXPECT_EQ(GrLightningGetBoltCount(l), 0x10000 / perBolt);
  EffectOutput out = Draw(l);
  ASSERT_LE(out.vertices.size(), 0x10000u);
  // The last bolt's last triangle names its last vertex.
  ASSERT_FALSE(out.indices.empty());
  EXPECT_EQ(out.indices.back(), out.vertices.size() - 1);
}

TEST_F(GrLightningTest, SourcesFireAtTheirPeriodWithinOneSecondAFrame) {
  HGrLightning l = Lightning(1);
  EXPECT_EQ(GrLightningAddSource(l, GR_LIGHTNING_DISC, 0.004f, NONE, {0, 0, 0}, 1), 0u);
  EXPECT_EQ(GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {0, 0, 10}), 0u);
  // The period is raised to 0.01 s and 5 s count as 1 s.
  EXPECT_TRUE(GrLightningUpdate(l, 5.0f, 1, 1));
  EXPECT_NEAR(double(GrLightningGetBoltCount(l)), 100, 1);
  // A target mask of 0 gives no bolts even though the source fires.
  HGrLightning none = Lightning(1);
  GrLightningAddSource(none, GR_LIGHTNING_DISC, 0.1f, NONE, {0, 0, 0}, 1);
  GrLightningAddTarget(none, GR_LIGHTNING_DISC, NONE, {0, 0, 10});
  EXPECT_FALSE(GrLightningUpdate(none, 1.0f, 1, 0));
  // Nor does a source outside the source mask, or one whose own mask
  // excludes every allowed target.
  EXPECT_FALSE(GrLightningUpdate(none, 1.0f, 0, 1));
  GrLightningSetSource(none, 0, GR_LIGHTNING_DISC, 0.1f, NONE, {0, 0, 0}, 2);
  EXPECT_FALSE(GrLightningUpdate(none, 1.0f, 1, 1));
  // A period of 0 set later is raised too, so an update ends.
  GrLightningSetSource(none, 0, GR_LIGHTNING_DISC, 0, NONE, {0, 0, 0}, 1);
  EXPECT_TRUE(GrLightningUpdate(none, 0.5f, 1, 1));
  EXPECT_NEAR(double(GrLightningGetBoltCount(none)), 50, 1);
}

TEST_F(GrLightningTest, BoltsPickAllowedTargetsAndDieOfAge) {
  HGrLightning l = Lightning(2, 0, {0.5f, 1});
  GrLightningAddSource(l, GR_LIGHTNING_BALL, 0.05f, {0, 1}, {0, 0, 0}, 0b101);
  for (u32 t = 0; t < 3; ++t) GrLightningAddTarget(l, GR_LIGHTNING_DISC, {1, 2}, {float(t) * 100, 0, 0});
  GrLightningUpdate(l, 0.5f, 1, 0b111);
  const u32 count = GrLightningGetBoltCount(l);
  ASSERT_GT(count, 5u);
  bool seen[3] = {};
  for (u32 i = 0; i < count; ++i) {
    GrLightningBoltInfo b = GrLightningGetBolt(l, i);
    ASSERT_NE(b.target, 1u) << "not in the source's mask";
    seen[b.target] = true;
    const float tx = float(b.target) * 100;
    float r = std::hypot(b.end.x - tx, b.end.y);
    EXPECT_GE(r, 1 - 1e-4f);
    EXPECT_LE(r, 2 + 1e-4f);
    EXPECT_EQ(b.end.z, 0.0f) << "a disc lies flat";
    EXPECT_LE(std::sqrt(GrVecDot(b.start, b.start)), 1 + 1e-4f);
    EXPECT_GE(b.lifetime, 0.5f);
    EXPECT_LE(b.lifetime, 1.0f);
  }
  EXPECT_TRUE(seen[0] && seen[2]);
  // The bound holds every live bolt's ends from the next update on.
  GrLightningUpdate(l, 0.01f, 0, 0);
  const GrBound& bound = IGrLightningGetGeometry(l)->m_bound;
  EXPECT_GT(bound.m_boxExtent.x, 90.0f);
  // Past the longest lifetime they are all gone.
  EXPECT_FALSE(GrLightningUpdate(l, 1.01f, 0, 0));
  EXPECT_EQ(DdiGeometryGetVertexCount(IGrLightningGetGeometry(l)->m_id), 0u);
  // Their point arrays are reused by new bolts.
  EXPECT_TRUE(GrLightningUpdate(l, 0.2f, 1, 0b111));
}

TEST_F(GrLightningTest, OutputWritesACameraFacingRibbon) {
  HGrLightning l = Lightning(1);
  GrLightningAddSource(l, GR_LIGHTNING_DISC, 1, NONE, {0, 10, 0}, 1);
  GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {0, 10, 10});
  GrLightningUpdate(l, 1.0f, 1, 1);
  ASSERT_EQ(GrLightningGetBoltCount(l), 1u);
  EffectOutput out = Draw(l);
  EXPECT_EQ(out.placed, 0u);
  ASSERT_EQ(out.vertices.size(), 4u);
  EXPECT_EQ(out.indices, (std::vector<u16>{0, 2, 1, 1, 2, 3}));
  // From the eye at the origin the ribbon's side is x; the texture runs
  // one length per 5 units along the 10-unit bolt of two segments.
  struct Expect {
    Coord3f p;
    float u, v;
  } const expect[4] = {
      {{0, 10, 0}, 0, 0.5f}, {{-1, 10, 5}, 1, 0}, {{1, 10, 5}, 1, 1}, {{0, 10, 10}, 2, 0.5f}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.vertices[i].position.x, expect[i].p.x, 0.01f) << i;
    EXPECT_NEAR(out.vertices[i].position.y, expect[i].p.y, 0.01f) << i;
    EXPECT_NEAR(out.vertices[i].position.z, expect[i].p.z, 0.01f) << i;
    EXPECT_FLOAT_EQ(out.vertices[i].u, expect[i].u) << i;
    EXPECT_EQ(out.vertices[i].v, expect[i].v) << i;
    EXPECT_EQ(out.vertices[i].color, 0xFFFFFFFFu);
  }

  // Three segments: 8 vertices, 18 indices, each quad as two triangles.
  HGrLightning three = Lightning(3, 0, {10, 10}, 0.2f);
  GrLightningAddSource(three, GR_LIGHTNING_DISC, 1, NONE, {0, 10, 0}, 1);
  GrLightningAddTarget(three, GR_LIGHTNING_DISC, NONE, {0, 10, 10});
  GrLightningUpdate(three, 1.0f, 1, 1);
  out = Draw(three);
  ASSERT_EQ(out.vertices.size(), 8u);
  EXPECT_EQ(out.indices,
            (std::vector<u16>{0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5, 4, 6, 5, 5, 6, 7}));
  EXPECT_EQ(out.vertices[7].position.z, 10.0f) << "the end point itself";
}

TEST_F(GrLightningTest, MovingAnEndpointMovesOnlyItsLiveBolts) {
  HGrLightning l = Lightning(2);
  GrLightningAddSource(l, GR_LIGHTNING_DISC, 0.05f, {0, 1}, {0, 0, 0}, 0b11);
  GrLightningAddTarget(l, GR_LIGHTNING_DISC, {0, 1}, {50, 0, 0});
  GrLightningAddTarget(l, GR_LIGHTNING_DISC, {0, 1}, {-50, 0, 0});
  GrLightningUpdate(l, 0.5f, 1, 0b11);
  const u32 count = GrLightningGetBoltCount(l);
  std::vector<GrLightningBoltInfo> before;
  for (u32 i = 0; i < count; ++i) before.push_back(GrLightningGetBolt(l, i));
  GrLightningSetTarget(l, 0, GR_LIGHTNING_DISC, {0, 1}, {60, 0, 0});
  GrLightningSetSource(l, 0, GR_LIGHTNING_DISC, 0.05f, {0, 1}, {0, 0, 5}, 0b11);
  for (u32 i = 0; i < count; ++i) {
    GrLightningBoltInfo b = GrLightningGetBolt(l, i);
    const float dx = before[i].target == 0 ? 10.0f : 0.0f;
    EXPECT_FLOAT_EQ(b.end.x, before[i].end.x + dx) << i;
    EXPECT_FLOAT_EQ(b.start.z, before[i].start.z + 5) << i;
  }
}

TEST_F(GrLightningTest, ShapesChangeOnlyAtTheFlickerRate) {
  for (float rate : {0.0f, 10.0f}) {
    HGrLightning l = Lightning(4, rate, {10, 10}, 0.3f);
    GrLightningAddSource(l, GR_LIGHTNING_DISC, 1, NONE, {0, 10, 0}, 1);
    GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {10, 10, 0});
    GrLightningUpdate(l, 1.0f, 1, 1);
    EffectOutput first = Draw(l);
    GrLightningUpdate(l, 0.05f, 0, 0);
    EffectOutput soon = Draw(l);
    GrLightningUpdate(l, 0.06f, 0, 0);
    EffectOutput later = Draw(l);
    EXPECT_EQ(first.vertices[3].position.z, soon.vertices[3].position.z) << rate;
    EXPECT_EQ(first.vertices[3].u, soon.vertices[3].u) << rate;
    bool changed = first.vertices[3].position.y != later.vertices[3].position.y ||
                   first.vertices[3].position.z != later.vertices[3].position.z ||
                   first.vertices[3].u != later.vertices[3].u;
    EXPECT_EQ(changed, rate > 0) << rate;
  }
}

TEST_F(GrLightningTest, ColourRampHasAtMostSixteenSamples) {
  HGrLightning l = Lightning(1, 0, {1, 1});
  const float times[2] = {0, 1};
  const u32 colors[2] = {0xFF000000, 0xFF0000F0};
  GrLightningSetColorRamp(l, 2, times, colors);
  GrLightningAddSource(l, GR_LIGHTNING_DISC, 1, NONE, {0, 0, 0}, 1);
  GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {0, 0, 10});
  GrLightningUpdate(l, 1.0f, 1, 1);
  GrLightningUpdate(l, 0.5f, 0, 0);  // age 0.5: sample round(7.5) = 8 of 16, time 8 / 15
  EffectOutput out = Draw(l);
  ASSERT_FALSE(out.vertices.empty());
  EXPECT_EQ(out.vertices[0].color, 0xFF000080u);
  EXPECT_EQ(Draw(l, GR_OUTPUT_HALF_COLOR).vertices[0].color, 0x7F000040u);
}

TEST_F(GrLightningTest, ThirtyTwoTargetsAtMost) {
  HGrLightning l = Lightning(1);
  for (u32 i = 0; i < 32; ++i) GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {float(i), 0, 0});
  EXPECT_ASSERT(GrLightningAddTarget(l, GR_LIGHTNING_DISC, NONE, {0, 0, 0}),
                "m_targets.Count() < 32");
  // Full masks with 32 targets and more than 32 sources work.
  for (u32 i = 0; i < 33; ++i) GrLightningAddSource(l, GR_LIGHTNING_DISC, 1, NONE, {0, 0, 5}, ~0u);
  EXPECT_TRUE(GrLightningUpdate(l, 1.0f, ~0u, ~0u));
  EXPECT_EQ(GrLightningGetBoltCount(l), 32u) << "the 33rd source is beyond the mask";
  LogCapture log;
  GrLightningAddSource(l, 7, 1, NONE, {0, 0, 0}, 1);
  EXPECT_EQ(log.Lines().size(), 1u) << "an unknown shape is reported";
}

}  // namespace
