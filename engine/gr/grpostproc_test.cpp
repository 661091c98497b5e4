#include "engine/gr/grpostproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmatfile.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/postproc/grppmat.h"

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

// A tier-2 device 1024 x 768 on the recording back end, post-processing
// initialised; every frame is read back as the list of what the back end
// was asked to do.
class PostProcPassTest : public PostProcTest {
 protected:
  void SetUp() override {
    PostProcTest::SetUp();
    SetCaps(0x84000, MB32);
    SetSize(1024, 768);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_SHADER_QUALITY, 3);
    GrDeviceFlush(device);
    PostProcInitialize();
    const u32 white = 0xFFFFFFFF;
    const HGrMaterial material = GrMaterialCreateColor(&white);
    const float rect[4] = {0, 0, 1, 1};
    scene = GrBuildQuadModel(rect, 0.5f, GR_QUAD_LAYOUT_UNIT, material);
    GrModelSetTransform(scene);
    HandleClose(material);
    const HGrTexture texture = GrTextureCreateColor(&white);
    const u32 op = 14, layerFlags = 26;  // blended, so it may sort last
    const HGrMaterial last =
        GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0, 16);
    overlay = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, last);
    GrModelSetTransform(overlay);
    HandleClose(last);
    HandleClose(texture);
  }
  void TearDown() override {
    HandleClose(overlay);
    HandleClose(scene);
    PostProcTest::TearDown();
  }
  void SetSize(u32 width, u32 height) {
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
  }
  // The target a texture id stands for: "back" or "target N".
  std::string TargetName(u32 textureId) {
    if (textureId == DDI_INVALID_ID) return "back";
    for (u32 n = 1; n < 5; ++n) {
      const HHandle target = PostProcGetRenderTarget(n);
      if (target && IGrTextureGetId(IGrTextureFromHandle(target)) == textureId) {
        return "target " + std::to_string(n);
      }
    }
    return "texture ?";
  }
  // The model of the frame's list or the overlay a shader belongs to, or
  // which pass material it is (by its program chunk).
  std::string ShaderName(u32 shaderId) {
    const auto shaderOf = [](HGrModel model) {
      u32 count = 0;
      return IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0].shaderId;
    };
    if (shaderId == shaderOf(scene)) return "scene";
    if (shaderId == shaderOf(overlay)) return "overlay";
    for (HGrModel model : frameModels) {
      if (shaderId == shaderOf(model)) return "glow";
    }
    static const char* const names[POSTPROC_PASS_KINDS] = {
        "copy",  "downsample", "blur h",     "blur v", "motion blur",
        "bloom", "screen",     "saturation", "tint",   "distortion"};
    u32 flags = 0, transforms = 0;
    const u32* list = nullptr;
    const auto* chunk = static_cast<const u8*>(recorder.callbacks.shaderGetBinary(
        shaderId, GRMAT_TAG_DX9S, &flags, &transforms, &list));
    if (!chunk) return "shader ?";
    // A chunk is its tag, its body size and its body.
    const u32 chunkBytes = ByteGet32(chunk + 4) + 8;
    for (u32 k = 0; k < POSTPROC_PASS_KINDS; ++k) {
      const PostProcMaterialData data = PostProcGetMaterialData(PostProcPassKind(k));
      u32 bytes = 0;
      const u8* own = GrMatFindChunk(data.bytes, data.size, GRMAT_TAG_DX9S, &bytes);
      if (own && bytes == chunkBytes && std::memcmp(own, chunk, bytes) == 0) return names[k];
    }
    return "shader ?";
  }
  std::vector<std::string> Decode() {
    std::vector<std::string> out;
    for (const GrRecordedCommand& c : recorder.commands) {
      switch (c.type) {
        case DDI_CMD_SET_RENDER_TARGET: {
          const auto& cmd = c.As<DdiCmdSetRenderTarget>();
          out.push_back("set " + TargetName(cmd.textureId) + (cmd.useDepthBuffer ? " depth" : ""));
          break;
        }
        case DDI_CMD_CLEAR:
          out.push_back("clear");
          break;
        case DDI_CMD_COPY_BACK_BUFFER:
          out.push_back("copy back into " + TargetName(c.As<DdiCmdCopyBackBuffer>().textureId));
          break;
        case DDI_CMD_RESET:
          out.push_back("reset");
          break;
        case DDI_CMD_DRAW_SHADER:
          out.push_back("draw " + ShaderName(c.As<DdiCmdDrawShader>().shaderId));
          break;
        default:
          break;
      }
    }
    return out;
  }
  // One frame: the list of what the back end did.
  std::vector<std::string> Frame(const std::vector<HGrModel>* overlays = nullptr) {
    PostProcUpdate(0.02f);
    recorder.Clear();
    frameModels = {scene};
    PostProcRenderScene(&frameModels, overlays, 1, 0xFF000000);
    return Decode();
  }
  float Constant(const char* name, u32 component) {
    u32 count = 0;
    const float* values = nullptr;
    recorder.callbacks.deviceGetShaderConstants(deviceId, &count, &values);
    const u32 id = GrMaterialConstRegister1(name);
    return id < count ? values[4 * id + component] : -1;
  }

  HGrModel scene = nullptr;
  HGrModel overlay = nullptr;  // drawn in the last sort group
  std::vector<HGrModel> frameModels;
};

using Commands = std::vector<std::string>;

TEST_F(PostProcPassTest, TargetsAreMadeAtStartQuarterAndFullSize) {
  struct Case {
    u32 width, height;
  };
  for (const Case& c : {Case{1024, 768}, Case{1023, 767}}) {
    PostProcShutdown();
    SetSize(c.width, c.height);
    GrDeviceFlush(device);
    recorder.Clear();
    PostProcInitialize();
    const auto dims = [&](u32 n) {
      Coord2u d = {0, 0};
      u32 levels = 0, flags = 0;
      recorder.callbacks.textureGetLevelInfo(IGrTextureGetId(IGrTextureFromHandle(
                                                 PostProcGetRenderTarget(n))),
                                             &d, &levels, &flags);
      return d;
    };
    EXPECT_EQ(PostProcGetRenderTarget(0), nullptr);
    EXPECT_EQ(PostProcGetRenderTarget(4), nullptr) << "target 4 is not wanted";
    ASSERT_NE(PostProcGetRenderTarget(3), nullptr);
    EXPECT_EQ(dims(3).x, c.width);
    EXPECT_EQ(dims(3).y, c.height);
    EXPECT_EQ(dims(1).x, c.width >> 2) << "1023 wide gives 255";
    EXPECT_EQ(dims(2).y, c.height >> 2);
    // Each target is tried once (without depth), the back buffer set again,
    // then the device is reset for the new targets.
    const Commands expected = {"set target 3", "set target 1", "set target 2", "set back depth",
                               "reset"};
    EXPECT_EQ(Decode(), expected);
  }
}

TEST_F(PostProcPassTest, FramesRunThePassesInOrder) {
  struct Case {
    const char* name;
    void (*setup)();
    bool overlays;
    Commands expected;
  };
  const Commands bloomSource = {"set target 1", "draw downsample", "set target 2", "draw blur h",
                                "set target 1", "draw blur v",     "set target 2", "draw blur h",
                                "set target 1", "draw blur v",     "set back depth"};
  const auto with = [&](Commands head, const Commands& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Commands sceneInTarget = {"set target 3 depth", "clear", "draw scene"};
  const Case cases[] = {
      {"nothing on: direct", [] {}, false, {"clear", "draw scene"}},
      {"bloom", [] { PostProcSetBloom(0.5f, 0); }, false,
       with(with(sceneInTarget, bloomSource), {"draw bloom"})},
      {"screen-blended bloom", [] { PostProcSetBloom(0.5f, 1); }, false,
       with(with(sceneInTarget, bloomSource), {"draw screen"})},
      {"saturation", [] { PostProcSetBaseTint(0, 0xFFFFFF, 0.5f); }, false,
       with(with(sceneInTarget, bloomSource), {"draw saturation"})},
      {"tint", [] { PostProcSetBaseTint(0.5f, 0xFF0000, 1); }, false,
       with(with(sceneInTarget, bloomSource), {"draw tint"})},
      {"distortion with bloom",
       [] {
         PostProcSetBloom(0.5f, 0);
         PostProcBlendIn(0.1f);
         PostProcSetDistortion(0.05f, 4, 1);
       },
       false, with(with(sceneInTarget, bloomSource), {"draw distortion"})},
      {"overlays only", [] {}, true,
       with(sceneInTarget, {"set back depth", "draw copy", "draw overlay"})},
      {"motion blur alone",
       [] {
         PostProcBlendIn(0.1f);
         PostProcSetMotionBlur(0.5f, 1.1f);
       },
       false, {"clear", "draw scene", "draw motion blur", "copy back into target 3"}},
      {"motion blur and bloom",
       [] {
         PostProcSetBloom(0.5f, 0);
         PostProcBlendIn(0.1f);
         PostProcSetMotionBlur(0.5f, 1.1f);
       },
       false,
       with(with({"clear", "draw scene", "draw motion blur", "copy back into target 3"},
                 bloomSource),
            {"draw bloom"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostProcResetEffects();
    c.setup();
    std::vector<HGrModel> overlays;
    if (c.overlays) overlays.push_back(overlay);
    EXPECT_EQ(Frame(c.overlays ? &overlays : nullptr), c.expected);
  }
}

TEST_F(PostProcPassTest, PassesSetTheirConstants) {
  PostProcSetBloom(0.5f, 0);
  PostProcSetBaseTint(0.25f, 0xFF8000, 0.5f);
  Frame();
  EXPECT_FLOAT_EQ(Constant("ScreenDimsInv", 0), 1.0f / 1024) << "the full size stays";
  EXPECT_FLOAT_EQ(Constant("ScreenDimsInv", 1), 1.0f / 768);
  EXPECT_FLOAT_EQ(Constant("BlurParams", 0), 1.0f / 256);
  EXPECT_FLOAT_EQ(Constant("BlurParams", 1), 1.0f / 192);
  EXPECT_FLOAT_EQ(Constant("BlurParams", 3), 1.0f) << "spread";
  EXPECT_FLOAT_EQ(Constant("BloomAmount", 2), 0.98f * 0.5f + 0.008f);
  EXPECT_FLOAT_EQ(Constant("PostProcSaturation", 0), 0.98f * 0.5f + 0.008f);
  EXPECT_FLOAT_EQ(Constant("PostProcTintColor", 1), 128.0f / 255);
  EXPECT_FLOAT_EQ(Constant("PostProcTintColor", 3), 0.25f);
  EXPECT_FLOAT_EQ(Constant("PostProcTintColorComp", 0), 0.0f);
  EXPECT_FLOAT_EQ(Constant("PostProcTintColorComp", 2), 1.0f);

  PostProcResetEffects();
  PostProcBlendIn(0);
  PostProcBlendOut(0);
  PostProcBlendIn(0.01f);
  PostProcSetMotionBlur(0.5f, 1.2f);
  for (u32 i = 0; i < 50; ++i) PostProcUpdate(0.02f);
  Frame();
  EXPECT_NEAR(Constant("MotionBlur", 0), 0.1f, 1e-4f);
  EXPECT_NEAR(Constant("MotionBlur", 1), 0.8f, 1e-4f);
  EXPECT_NEAR(Constant("MotionBlur", 3), 0.5f, 1e-4f);
  // A saturation below 0 is clamped.
  PostProcResetEffects();
  PostProcSetBaseTint(0, 0xFFFFFF, -1);
  Frame();
  EXPECT_FLOAT_EQ(Constant("PostProcSaturation", 0), 0.0f);
}

TEST_F(PostProcPassTest, PassModelsAreKeptUntilTheirMaterialChanges) {
  // The models a frame draws, in order.
  const auto drawnModels = [&] {
    std::vector<u32> ids;
    for (const GrRecordedCommand& c : recorder.commands) {
      if (c.type == DDI_CMD_DRAW_GEOMETRY || c.type == DDI_CMD_DRAW_BUFFER) {
        ids.push_back(c.As<DdiCmdDraw>().modelId);
      }
    }
    return ids;
  };
  PostProcSetBloom(0.5f, 0);
  Frame();
  const std::vector<u32> first = drawnModels();
  ASSERT_EQ(first.size(), 7u) << "scene, downsample, four blurs, composite";
  Frame();
  EXPECT_EQ(drawnModels(), first) << "the same models again";
  // Another composite keeps the slot's model with a new material.
  PostProcSetBloom(0.5f, 1);
  EXPECT_EQ(Frame().back(), "draw screen");
  EXPECT_EQ(drawnModels(), first);
}

TEST_F(PostProcPassTest, TargetsFollowResetsAndSizeAndFallBackWhenRefused) {
  PostProcSetBloom(0.5f, 0);
  Frame();
  // After a device reset the targets are tried again, and kept.
  GrDeviceReset(device);
  const HHandle scene3 = PostProcGetRenderTarget(3);
  Commands frame = Frame();
  ASSERT_GE(frame.size(), 4u);
  EXPECT_EQ(Commands(frame.begin(), frame.begin() + 4),
            (Commands{"set target 3", "set target 1", "set target 2", "set back depth"}));
  EXPECT_EQ(PostProcGetRenderTarget(3), scene3);
  // A new back-buffer size resizes them.
  SetSize(800, 600);
  GrDeviceFlush(device);
  frame = Frame();
  EXPECT_EQ(frame[4], "reset");
  // Targets the back end cannot render into: the frame is drawn directly
  // with the glow quad, and no target is tried again.
  SetSize(640, 480);
  GrDeviceFlush(device);
  recorder.SetResult(DDI_CMD_SET_RENDER_TARGET, DDI_RESULT_FAILED);
  PostProcUpdate(0.02f);
  recorder.Clear();
  std::vector<HGrModel> models = {scene};
  PostProcRenderScene(&models, nullptr, 1, 0);
  EXPECT_EQ(models.size(), 2u) << "glow quad appended";
  EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
  recorder.SetResult(DDI_CMD_SET_RENDER_TARGET, DDI_RESULT_OK);
  EXPECT_EQ(Frame(), (Commands{"clear", "draw scene", "draw glow"}));
}

TEST_F(PostProcPassTest, Tier1AndLowQualityDrawDirectly) {
  struct Case {
    const char* name;
    u32 caps, quality, debug;
  };
  const Case cases[] = {
      {"tier 1 device", 0, 3, 0},
      {"shader quality 0", 0x84000, 0, 0},
      {"debug drawing", 0x84000, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostProcShutdown();
    SetCaps(c.caps, MB32);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_SHADER_QUALITY, c.quality);
    GrDeviceFlush(device);
    PostProcInitialize();
    GrDeviceSetDebugMode(device, c.debug);
    PostProcSetBaseTint(0.5f, 0xFF0000, 0.2f);
    std::vector<HGrModel> overlays = {overlay};
    EXPECT_EQ(Frame(&overlays), (Commands{"clear", "draw scene"})) << "no overlays either";
    GrDeviceSetDebugMode(device, 0);
  }
}

}  // namespace
