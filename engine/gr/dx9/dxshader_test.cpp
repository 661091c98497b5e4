// Shader objects from stage definitions and back-end textures, through
// core materials and textures on a core device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"

namespace {

class DxShaderTest : public DxCoreTest {
 protected:
  void SetUp() override { SetUpDevice(); }
  HGrTexture Texture(GrPixelFormat format, u32 side, u32 levels, u32 flags = 0) {
    u8** bits = ImgMemAlloc(format, {side, side}, levels, nullptr);
    const HGrTexture texture =
        GrTextureCreate(bits, format, {side, side}, levels,
                        GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_FORCE_MIP_LEVELS | flags);
    handles.push_back(texture);
    return texture;
  }
  u32 Id(HGrTexture texture) { return IGrTextureGetId(IGrTextureFromHandle(texture)); }
  GrMaterialRenderInfo Info(HGrMaterial material) {
    handles.push_back(material);
    return IGrMaterialGetRenderInfo(IGrMaterialFromHandle(material));
  }
  // One pass per entry of `blend`, each one stage with these texture flags.
  GrMaterialRenderInfo Passes(const std::vector<u32>& blend, u32 texFlags = 0,
                              u32 stagesPerPass = 1) {
    const u32 n = u32(blend.size());
    const u32 total = n * stagesPerPass;
    std::vector<u32> stages(n, stagesPerPass), args(total, 0x3), ops(total, 0),
        flags(total, texFlags);
    std::vector<HGrTexture> textures(total, Texture(GR_FORMAT_ARGB_8888, 8, 1));
    return Info(GrMaterialCreatePasses(n, blend.data(), stages.data(), total, args.data(),
                                       textures.data(), ops.data(), ops.data(), flags.data(),
                                       nullptr, nullptr, 0, 1));
  }
  u32 State(u32 state) {
    u32 value = 0;
    context->device->GetRenderState(state, &value);
    return value;
  }
  void Fog(bool on) {
    DdiCmdSetFog cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_SET_FOG};
    cmd.color = 0x00336699;
    cmd.start = on ? 1.0f : 0.0f;
    cmd.end = on ? 10.0f : 0.0f;
    Execute(&cmd, sizeof(cmd), context->deviceId);
  }
  u32 Validate(u32 shaderId) {
    DdiCmdValidateShader cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_VALIDATE_SHADER};
    cmd.shaderId = shaderId;
    return IDxDdiDispatch(context->deviceId, context, &cmd.hdr, &length);
  }

  u32 length = 0;
};

TEST_F(DxShaderTest, ClosingBlockFromTheBlendTable) {
  struct Case {
    const char* what;
    u32 mode;
    u32 texFlags;
    u32 src, dest, alphaTest, alphaFunc, alphaRef;
    u32 fogColor;  // with fog on
  };
  const Case cases[] = {
      {"opaque", 0, 0, GPU_BLEND_ONE, GPU_BLEND_ZERO, 0, GPU_CMP_ALWAYS, 0, 0x00336699},
      {"mode 1 tests at 128", 1, 0, GPU_BLEND_ONE, GPU_BLEND_ZERO, 1, GPU_CMP_GREATEREQUAL, 128,
       0x00336699},
      {"mode 2 high reference", 2, 0x40000, GPU_BLEND_ONE, GPU_BLEND_ZERO, 1, GPU_CMP_LESSEQUAL, 63,
       0x00336699},
      {"additive draws with black fog", 3, 0, GPU_BLEND_ONE, GPU_BLEND_ONE, 0, GPU_CMP_ALWAYS, 0,
       0},
      {"mode 5 tests above 0", 5, 0, GPU_BLEND_ONE, GPU_BLEND_SRCALPHA, 1, GPU_CMP_GREATEREQUAL, 0,
       0},
      {"mode 8 without high reference", 8, 0, GPU_BLEND_INVSRCALPHA, GPU_BLEND_SRCALPHA, 1,
       GPU_CMP_LESSEQUAL, 254, 0x00336699},
      {"modulate by destination, white fog", 13, 0, GPU_BLEND_DESTCOLOR, GPU_BLEND_ZERO, 0,
       GPU_CMP_ALWAYS, 0, 0xFFFFFFFF},
      {"twice modulate, grey fog", 14, 0, GPU_BLEND_DESTCOLOR, GPU_BLEND_SRCCOLOR, 0,
       GPU_CMP_ALWAYS, 0, 0xFF7F7F7F},
      {"nothing written", 23, 0, GPU_BLEND_ZERO, GPU_BLEND_ZERO, 0, GPU_CMP_ALWAYS, 0, 0x00336699},
  };
  Fog(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GrMaterialRenderInfo info = Passes({c.mode}, c.texFlags);
    DxPassSetup setup;
    bool last = false;
    ASSERT_TRUE(IDxShaderBeginPass(context, info.shaderId, 0, &setup, &last));
    EXPECT_TRUE(last);
    EXPECT_EQ(State(GPU_RS_ALPHABLENDENABLE), c.mode ? 1u : 0u);
    EXPECT_EQ(State(GPU_RS_SRCBLEND), c.src);
    EXPECT_EQ(State(GPU_RS_DESTBLEND), c.dest);
    EXPECT_EQ(State(GPU_RS_ALPHATESTENABLE), c.alphaTest);
    EXPECT_EQ(State(GPU_RS_ALPHAFUNC), c.alphaFunc);
    EXPECT_EQ(State(GPU_RS_ALPHAREF), c.alphaRef);
    EXPECT_EQ(State(GPU_RS_FOGCOLOR), c.fogColor);
    EXPECT_EQ(setup.samplerCount, 1u);
  }
}

TEST_F(DxShaderTest, SameBlockTwiceReachesTheDeviceOnce) {
  const GrMaterialRenderInfo info = Passes({7});
  DxPassSetup setup;
  bool last = false;
  ASSERT_TRUE(IDxShaderBeginPass(context, info.shaderId, 0, &setup, &last));
  const u64 states = Calls().Count(GPU_CALL_SET_RENDER_STATE) +
                     Calls().Count(GPU_CALL_SET_SAMPLER_STATE) +
                     Calls().Count(GPU_CALL_SET_TEXTURE_STAGE_STATE);
  ASSERT_TRUE(IDxShaderBeginPass(context, info.shaderId, 0, &setup, &last));
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE) + Calls().Count(GPU_CALL_SET_SAMPLER_STATE) +
                Calls().Count(GPU_CALL_SET_TEXTURE_STAGE_STATE),
            states);
  // Another shader's pass resets what this one changed and it no longer names.
  const GrMaterialRenderInfo opaque = Passes({0});
  ASSERT_TRUE(IDxShaderBeginPass(context, opaque.shaderId, 0, &setup, &last));
  EXPECT_EQ(State(GPU_RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
}

TEST_F(DxShaderTest, PassesThatNeedMoreStagesThanTheDeviceHas) {
  // Seven texture stages and the closing record do not fit the budget of
  // seven records: the core has no smaller pass, so the shader has none and
  // validation answers 7.
  const GrMaterialRenderInfo wide = Passes({0}, 0, 7);
  CDxShader* shader = IDxShaderGet(context, wide.shaderId);
  EXPECT_EQ(shader->GetPassCount(), 0u);
  EXPECT_EQ(Validate(wide.shaderId), DDI_RESULT_INVALID_STATE);
  // Two layers whose second op has no stage form are split into two passes
  // by the core's combiner: the second blends with mode 9.
  const HGrTexture textures[2] = {Texture(GR_FORMAT_ARGB_8888, 8, 1),
                                  Texture(GR_FORMAT_ARGB_8888, 8, 1)};
  const u32 ops[2] = {0, 9};
  const GrMaterialRenderInfo layered =
      Info(GrMaterialCreate(2, textures, ops, nullptr, nullptr, nullptr, 0, 1));
  shader = IDxShaderGet(context, layered.shaderId);
  ASSERT_EQ(shader->GetPassCount(), 2u);
  EXPECT_EQ(Validate(layered.shaderId), DDI_RESULT_OK);
  DxPassSetup setup;
  bool last = false;
  ASSERT_TRUE(IDxShaderBeginPass(context, layered.shaderId, 1, &setup, &last));
  EXPECT_TRUE(last);
  EXPECT_EQ(State(GPU_RS_SRCBLEND), GPU_BLEND_SRCCOLOR);
  EXPECT_EQ(State(GPU_RS_DESTBLEND), GPU_BLEND_INVSRCCOLOR);
  // Releasing the id destroys the object; the next use builds it again.
  DdiCmdReleaseId release = {};
  release.hdr = {sizeof(release), DDI_CMD_RELEASE_ID};
  release.idType = DDI_ID_SHADER;
  release.id = layered.shaderId;
  Execute(&release, sizeof(release), context->deviceId);
  EXPECT_EQ(context->shaderArray[layered.shaderId], nullptr);
}

TEST_F(DxShaderTest, StateCacheEdgeCases) {
  DxStateCache& cache = IDxShaderCache(context);
  // Culling: a block naming the default value after a block that changed it
  // sets it once and keeps it marked.
  const u32 noCull[] = {1u << GPU_RS_CULLMODE, 0, GPU_CULL_NONE};
  const u32 ccw[] = {1u << GPU_RS_CULLMODE, 0, GPU_CULL_CCW};
  IDxShaderApplyRenderStates(context, 3, noCull);
  const u64 before = Calls().Count(GPU_CALL_SET_RENDER_STATE);
  IDxShaderApplyRenderStates(context, 3, ccw);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE) - before, 1u);
  EXPECT_TRUE(cache.renderMask[0] & (1u << GPU_RS_CULLMODE));
  // An empty stage block on stage 2 resets its colour op to disable.
  const u32 modulate[] = {1u << GPU_TSS_COLOROP, GPU_TOP_MODULATE};
  const u32 empty[] = {0};
  IDxShaderApplyStageStates(context, 2, 2, modulate);
  IDxShaderApplyStageStates(context, 2, 1, empty);
  u32 value = 0;
  context->device->GetTextureStageState(2, GPU_TSS_COLOROP, &value);
  EXPECT_EQ(value, GPU_TOP_DISABLE);
  // The coordinate index of stage 3 goes back to 3.
  const u32 index0[] = {1u << GPU_TSS_TEXCOORDINDEX, 0};
  IDxShaderApplyStageStates(context, 3, 2, index0);
  IDxShaderApplyStageStates(context, 3, 1, empty);
  context->device->GetTextureStageState(3, GPU_TSS_TEXCOORDINDEX, &value);
  EXPECT_EQ(value, 3u);
}

// ---- Back-end textures -------------------------------------------------------

TEST_F(DxShaderTest, TextureFormatsAndSkippedLevels) {
  struct Case {
    const char* what;
    GrPixelFormat format;
    u32 side, levels, flags;
    u32 compat;
    u32 lodBase;
    u32 wantFormat, wantSkipped;
  };
  const Case cases[] = {
      {"DXT1 kept", GR_FORMAT_DXT1, 8, 1, 0, 0, 0, GR_FORMAT_DXT1, 0},
      {"DXT1 with alpha where the adapter cannot", GR_FORMAT_DXT1, 8, 1, DX_TEXFLAG_DXT1_ALPHA,
       COMPAT_NO_DXT1_ALPHA, 0, GR_FORMAT_DXT3, 0},
      {"4 x 4 never skips", GR_FORMAT_ARGB_8888, 4, 3, 0, 0, 2, GR_FORMAT_ARGB_8888, 0},
      {"base 2", GR_FORMAT_ARGB_8888, 64, 7, 0, 0, 2, GR_FORMAT_ARGB_8888, 2},
      {"half-size texture skips one fewer", GR_FORMAT_ARGB_8888, 64, 7, DX_TEXFLAG_HALF_SIZE, 0, 2,
       GR_FORMAT_ARGB_8888, 1},
      {"single level skips none", GR_FORMAT_ARGB_8888, 64, 1, 0, 0, 2, GR_FORMAT_ARGB_8888, 0},
      {"device hint keeps every level", GR_FORMAT_ARGB_8888, 64, 7, DX_TEXFLAG_DEVICE_HINT, 0, 2,
       GR_FORMAT_ARGB_8888, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 compat = context->adapter.compatFlags;
    context->adapter.compatFlags |= c.compat;
    IDxTextureSetLodBase(context, c.lodBase);
    const u32 id = Id(Texture(c.format, c.side, c.levels, c.flags));
    const DxTexture* texture = IDxTextureCreate(context, id);
    EXPECT_EQ(texture->format, c.wantFormat);
    EXPECT_EQ(texture->skipped, c.wantSkipped);
    ASSERT_NE(texture->texture, nullptr);
    EXPECT_EQ(texture->texture->GetLOD(), c.wantSkipped);
    IDxTextureRelease(context, id);
    context->adapter.compatFlags = compat;
  }
  IDxTextureSetLodBase(context, 0);
}

TEST_F(DxShaderTest, BudgetDropsAtMostFourTexturesAFrame) {
  // 256 x 256 with 9 levels: 349525 bytes, 87381 at one level skipped.
  constexpr u32 kBig = 349525;
  const auto used = [&](const std::vector<u32>& ids, float priority) {
    for (u32 id : ids)
      IDxTextureBind(context, 1, &id, priority);
  };
  const auto skipped = [&](const std::vector<u32>& ids) {
    u32 total = 0;
    for (u32 id : ids)
      total += context->texArray[id]->skipped;
    return total;
  };
  std::vector<u32> big;
  for (u32 i = 0; i < 10; ++i)
    big.push_back(Id(Texture(GR_FORMAT_ARGB_8888, 256, 9)));
  const u32 small = Id(Texture(GR_FORMAT_ARGB_8888, 128, 8));

  // A little over: the texture that matters least (largest priority value)
  // drops one level and that is enough.
  ++context->frameCounter;
  context->frameTextureBytes = 0;
  used(big, 5.0f);
  used({small}, 1.0f);
  context->adapter.videoMemory = 10ull * kBig - 1000;
  IDxTextureBudget(context, 0);
  EXPECT_EQ(skipped(big), 1u);
  EXPECT_EQ(context->texArray[small]->skipped, 0u);

  // Far over: four drops this frame, four more the next.
  ++context->frameCounter;
  context->frameTextureBytes = 0;
  used(big, 5.0f);
  context->adapter.videoMemory = 2 * kBig;
  IDxTextureBudget(context, 0);
  EXPECT_EQ(skipped(big), 5u);
  ++context->frameCounter;
  context->frameTextureBytes = 0;
  used(big, 5.0f);
  IDxTextureBudget(context, 0);
  EXPECT_EQ(skipped(big), 9u);
  // Display surfaces that fill the memory leave the textures alone.
  ++context->frameCounter;
  context->frameTextureBytes = 0;
  used(big, 5.0f);
  IDxTextureBudget(context, context->adapter.videoMemory);
  EXPECT_EQ(skipped(big), 9u);

  // Plenty of room again: one level back per frame, only after 600 frames
  // without an overrun.
  context->adapter.videoMemory = 64ull << 20;
  ++context->frameCounter;
  used(big, 5.0f);
  IDxTextureBudget(context, 0);
  EXPECT_EQ(skipped(big), 9u);
  context->frameCounter += DX_TEXTURE_RESTORE_WAIT;
  context->frameTextureBytes = 0;
  used(big, 5.0f);
  IDxTextureBudget(context, 0);
  EXPECT_EQ(skipped(big), 8u);
}

TEST_F(DxShaderTest, SamplerBindingsOnlyChangeWhatChanged) {
  const u32 a = Id(Texture(GR_FORMAT_ARGB_8888, 8, 1));
  const u32 b = Id(Texture(GR_FORMAT_ARGB_8888, 8, 1));
  const u32 both[2] = {a, b};
  IDxTextureBind(context, 2, both, 1.0f);
  const u64 sets = Calls().Count(GPU_CALL_SET_TEXTURE);
  IDxTextureBind(context, 2, both, 1.0f);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_TEXTURE), sets);
  // One sampler fewer: the second is cleared, the first left alone.
  IDxTextureBind(context, 1, both, 1.0f);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_TEXTURE), sets + 1);
  EXPECT_EQ(context->device->Texture(1), nullptr);
  EXPECT_NE(context->device->Texture(0), nullptr);
  IDxTextureUnbindAll(context);
  EXPECT_EQ(context->device->Texture(0), nullptr);
}

}  // namespace

namespace {

TEST_F(DxShaderTest, PreloadAndDirtyRectangles) {
  // Preload through the core: the back end makes the textures and counts
  // them as used this frame.
  const HGrTexture a = Texture(GR_FORMAT_ARGB_8888, 16, 1);
  const HGrTexture b = Texture(GR_FORMAT_ARGB_8888, 16, 1, GR_TEXTURE_BLIT_SOURCE);
  const HHandle both[2] = {a, b};
  context->frameTextureBytes = 0;
  ASSERT_TRUE(GrDevicePreloadTextures(device, 2, both));
  ASSERT_NE(context->texArray.size(), 0u);
  const DxTexture* made = context->texArray[Id(b)];
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->lastUsed, context->frameCounter);
  EXPECT_EQ(context->frameTextureBytes, 2u * 16 * 16 * 4);
  // A dirty rectangle uploads that part again; past the size it is cut.
  const u64 locks = Calls().Count(GPU_CALL_TEXTURE_LOCK_RECT);
  DdiCmdTextureDirty dirty = {};
  dirty.hdr = {sizeof(dirty), DDI_CMD_TEXTURE_DIRTY};
  dirty.textureId = Id(b);
  dirty.left = 4;
  dirty.top = 4;
  dirty.right = 100;
  dirty.bottom = 8;
  EXPECT_EQ(Execute(&dirty, sizeof(dirty), context->deviceId), DDI_RESULT_OK);
  EXPECT_EQ(Calls().Count(GPU_CALL_TEXTURE_LOCK_RECT) - locks, 1u);
  // An empty rectangle does nothing; on a lost device the texture is let go.
  dirty.right = 4;
  EXPECT_EQ(Execute(&dirty, sizeof(dirty), context->deviceId), DDI_RESULT_OK);
  EXPECT_EQ(Calls().Count(GPU_CALL_TEXTURE_LOCK_RECT) - locks, 1u);
  context->devLost = true;
  EXPECT_EQ(Execute(&dirty, sizeof(dirty), context->deviceId), DDI_RESULT_OK);
  context->devLost = false;
  EXPECT_EQ(context->texArray[Id(b)], nullptr);
}

}  // namespace
