#include "engine/gr/grpostproc.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest_util.h"

namespace {

constexpr u32 MB32 = 0x2000000;

// A device on the recording back end; the module state is reset around
// every test.
class PostProcTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    PostProcShutdown();
  }
  void TearDown() override {
    PostProcShutdown();
    GrDeviceTest::TearDown();
  }
  void SetCaps(u32 caps, u32 memory) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_VIDEO_MEMORY, memory);
  }
  static void Run(float seconds, u32 frames) {
    for (u32 i = 0; i < frames; ++i) PostProcUpdate(seconds);
  }
  static u32 Colour(HGrModel model) {
    u32 count = 0;
    return IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0].color;
  }
};

TEST_F(PostProcTest, CapabilityTestNeedsConditionalTexturesTargetsAndMemory) {
  struct Case {
    const char* name;
    u32 caps, memory;
    bool passes;
  };
  const Case cases[] = {
      {"tier 2 device", 0x84000, MB32, true},
      {"other bits do not matter", 0x84000 | 0x1 | 0x100, 256u << 20, true},
      {"power-of-two textures only", 0x84200, MB32, false},
      {"no render targets", 0x04000, MB32, false},
      {"no conditional textures", 0x80000, MB32, false},
      {"too little video memory", 0x84000, MB32 - 1, false},
      {"tier 1 device", 0, MB32, false},
  };
  for (const Case& c : cases) {
    PostProcShutdown();
    EXPECT_FALSE(PostProcIsInitialized());
    SetCaps(c.caps, c.memory);
    PostProcInitialize();
    EXPECT_TRUE(PostProcIsInitialized()) << c.name << ": initialised either way";
    EXPECT_EQ(PostProcGetValues().allowedMask, c.passes ? 0xFFFFFFFFu : 0u) << c.name;
  }
}

TEST_F(PostProcTest, UpdateSetsActiveFlagsFromTheEffectiveValues) {
  struct Case {
    const char* name;
    void (*setup)();
    u32 flags;
  };
  const Case cases[] = {
      {"nothing on", [] {}, 0},
      {"base bloom", [] { PostProcSetBloom(0.5f, 0); }, POSTPROC_BLOOM},
      {"bloom at the threshold", [] { PostProcSetBloom(1.0f / 512, 0); }, 0},
      {"saturation 0.979 at rest", [] { PostProcSetBaseTint(0, 0xFFFFFF, 0.979f); },
       POSTPROC_TINT},
      {"saturation 0.98 at rest", [] { PostProcSetBaseTint(0, 0xFFFFFF, 0.98f); }, 0},
      {"tint amount at rest", [] { PostProcSetBaseTint(0.25f, 0xFF0000, 1); }, POSTPROC_TINT},
      {"motion blur blended in",
       [] {
         PostProcBlendIn(0.1f);
         PostProcSetMotionBlur(0.5f, 1.2f);
       },
       POSTPROC_MOTION_BLUR},
      {"motion blur without blend", [] { PostProcSetMotionBlur(0.5f, 1.2f); }, 0},
  };
  for (const Case& c : cases) {
    PostProcShutdown();
    c.setup();
    Run(0.05f, 20);
    EXPECT_EQ(PostProcGetValues().activeFlags, c.flags) << c.name;
  }
}

TEST_F(PostProcTest, SpringsEaseTowardTargetsWeightedByTheBlend) {
  PostProcSetBloom(0.5f, 0);
  PostProcSetBloomTarget(2);
  PostProcSetTint(0.5f, 0xFF8000, 0.5f);
  PostProcSetMotionBlur(0.4f, 1.5f);
  PostProcSetDistortion(0.1f, 3, 2);
  EXPECT_EQ(PostProcGetValues().channelFlags, 0xFu);
  PostProcBlendIn(0.05f);
  PostProcUpdate(0.01f);
  PostProcValues v = PostProcGetValues();
  EXPECT_GT(v.blend, 0.0f);
  EXPECT_LT(v.blend, 1.0f);
  EXPECT_GT(v.bloom, 0.5f) << "from the base toward the target";
  EXPECT_LT(v.bloom, 2.0f);
  EXPECT_NEAR(v.distortionPhase, 0.02f, 1e-6f) << "phase rate 2 from the start";
  Run(0.05f, 200);
  v = PostProcGetValues();
  EXPECT_NEAR(v.blend, 1.0f, 1e-3f);
  EXPECT_NEAR(v.bloom, 2.0f, 1e-3f);
  EXPECT_NEAR(v.motion[0], 0.4f, 1e-3f);
  EXPECT_NEAR(v.motion[1], 1.5f, 1e-3f);
  EXPECT_NEAR(v.tint[0], 0.5f, 1e-3f);
  EXPECT_NEAR(v.tint[1], 0.5f, 1e-3f);
  EXPECT_NEAR(v.tintColour[0], 1.0f, 1e-3f);
  EXPECT_NEAR(v.tintColour[1], 128.0f / 255, 1e-3f);
  EXPECT_NEAR(v.tintColour[2], 0.0f, 1e-3f);
  EXPECT_EQ(v.activeFlags, POSTPROC_BLOOM | POSTPROC_MOTION_BLUR | POSTPROC_TINT);

  // Blending out over time fades the effects to rest, then switches them off.
  PostProcBlendOut(0.05f);
  Run(0.05f, 200);
  v = PostProcGetValues();
  EXPECT_EQ(v.channelFlags, 0u);
  EXPECT_EQ(v.bloom, 0.5f) << "the base bloom stays";
  EXPECT_EQ(v.motion[0], 0.0f);
  EXPECT_EQ(v.tint[1], 1.0f);
  EXPECT_EQ(v.activeFlags, POSTPROC_BLOOM);
}

TEST_F(PostProcTest, BlendOutAtOnceAndResetEndEveryEffect) {
  for (bool reset : {false, true}) {
    PostProcShutdown();
    PostProcSetBaseTint(0.3f, 0x00FF00, 0.7f);
    PostProcSetTint(1, 0xFF0000, 0);
    PostProcSetBloomTarget(3);
    PostProcBlendIn(0.1f);
    Run(0.05f, 50);
    ASSERT_NE(PostProcGetValues().channelFlags, 0u);
    if (reset) {
      PostProcResetEffects();
    } else {
      PostProcBlendOut(0);
    }
    PostProcUpdate(0.05f);
    const PostProcValues v = PostProcGetValues();
    EXPECT_EQ(v.channelFlags, 0u) << reset;
    EXPECT_EQ(v.blend, 0.0f) << reset;
    EXPECT_EQ(v.bloom, 0.0f) << reset;
    // Blending out keeps the rest tint; a reset restores the neutral one.
    EXPECT_EQ(v.tint[0], reset ? 0.0f : 0.3f) << reset;
    EXPECT_EQ(v.tint[1], reset ? 1.0f : 0.7f) << reset;
    EXPECT_EQ(v.tintColour[0], reset ? 1.0f : 0.0f) << reset;
  }
}

TEST_F(PostProcTest, DirectFrameAddsAGlowQuadForBloom) {
  struct Case {
    const char* name;
    float bloom;
    u32 addSmooth;
    u32 debugMode;
    bool glow;
    u32 level;
  };
  const Case cases[] = {
      {"no bloom", 0, 0, 0, false, 0},
      {"bloom 2", 2, 0, 0, true, 255},
      {"bloom 2, screen blend", 2, 1, 0, true, 191},
      {"bloom 0.5", 0.5f, 0, 0, true, 159},
      {"performance display", 2, 0, 1, true, 255},
      {"debug drawing", 2, 0, 2, false, 0},
  };
  for (const Case& c : cases) {
    PostProcShutdown();
    SetCaps(0, 0);
    PostProcInitialize();
    GrDeviceSetDebugMode(device, c.debugMode);
    PostProcSetBloom(c.bloom, c.addSmooth);
    PostProcUpdate(0.02f);
    std::vector<HGrModel> models;
    recorder.Clear();
    PostProcRenderScene(&models, nullptr, 1, 0xFF102030);
    ASSERT_EQ(models.size(), c.glow ? 1u : 0u) << c.name;
    if (c.glow) {
      EXPECT_EQ(Colour(models[0]), c.level * 0x01010101u) << c.name;
    }
    const auto clears = recorder.OfType(DDI_CMD_CLEAR);
    ASSERT_EQ(clears.size(), 1u) << c.name;
    GrDeviceSetDebugMode(device, 0);
  }
}

TEST_F(PostProcTest, BloomColourAndRangeAreKept) {
  const u8 bgr[3] = {10, 20, 30};
  PostProcSetBloomColor(0.25f, bgr, 0.75f);
  PostProcValues v = PostProcGetValues();
  EXPECT_EQ(v.bloomRangeStart, 0.25f);
  EXPECT_EQ(v.bloomRangeEnd, 0.75f);
  EXPECT_EQ(v.bloomColour[0], 10);
  EXPECT_EQ(v.bloomColour[2], 30);
  PostProcShutdown();
  v = PostProcGetValues();
  EXPECT_EQ(v.bloomRangeEnd, 0.0f);
  EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
}

}  // namespace
