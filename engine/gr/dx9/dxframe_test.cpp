// Frame operations and back-end textures through a core device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxframe.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtexture.h"

namespace {

class DxFrameTest : public DxCoreTest {
 protected:
  template <class T>
  u32 Run(T cmd, u32 type) {
    cmd.hdr = {u32(sizeof(T)), type};
    return Execute(&cmd, sizeof(T), context->deviceId);
  }
  u32 Viewport(float x0, float y0, float x1, float y1) {
    DdiCmdSetViewport cmd = {};
    cmd.x0 = x0;
    cmd.y0 = y0;
    cmd.x1 = x1;
    cmd.y1 = y1;
    cmd.applyNow = 1;
    return Run(cmd, DDI_CMD_SET_VIEWPORT);
  }
  // The back buffer as 0xAARRGGBB pixels through the core's read-back.
  std::vector<u32> ReadBack(u32 w, u32 h, bool* ok = nullptr) {
    std::vector<u32> pixels(w * h, 0xDEADBEEF);
    const bool done = GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {w, h}, pixels.data());
    if (ok)
      *ok = done;
    return pixels;
  }
  u32 SetTarget(HGrTexture texture, bool depth) {
    DdiCmdSetRenderTarget cmd = {};
    cmd.textureId = texture ? IGrTextureGetId(IGrTextureFromHandle(texture)) : DDI_INVALID_ID;
    cmd.useDepthBuffer = depth;
    return Run(cmd, DDI_CMD_SET_RENDER_TARGET);
  }
  // The current target's pixels through a read-back record.
  u32 ReadTarget(u32 w, u32 h, std::vector<u32>* pixels) {
    pixels->assign(w * h, 0xDEADBEEF);
    DdiCmdReadBack cmd = {};
    cmd.convert = IGrDeviceReadBackBlit;
    cmd.destBits = pixels->data();
    cmd.destFormat = GR_FORMAT_ARGB_8888;
    cmd.width = w;
    cmd.height = h;
    return Run(cmd, DDI_CMD_READ_BACK);
  }
  u32 Copy(HGrTexture texture) {
    DdiCmdCopyBackBuffer cmd = {};
    cmd.textureId = IGrTextureGetId(IGrTextureFromHandle(texture));
    return Run(cmd, DDI_CMD_COPY_BACK_BUFFER);
  }
  u32 Clear(u32 flags, u32 color) {
    DdiCmdClear cmd = {};
    cmd.flags = flags;
    cmd.color = color;
    return Run(cmd, DDI_CMD_CLEAR);
  }
};

TEST(DxViewport, FractionsMapToPixels) {
  struct Case {
    const char* what;
    float f[4];
    u32 x, y, w, h;
  };
  const Case cases[] = {
      {"whole target", {0, 0, 1, 1}, 0, 0, 320, 240},
      {"upper half", {0, 0.5f, 1, 1}, 0, 0, 320, 120},
      {"lower half", {0, 0, 1, 0.5f}, 0, 120, 320, 120},
      {"centre quarter", {0.25f, 0.25f, 0.75f, 0.75f}, 80, 60, 160, 120},
      {"rounded to nearest", {0.1f, 0.1f, 0.9f, 0.9f}, 32, 24, 256, 192},
      {"empty", {0.5f, 0.5f, 0.5f, 0.5f}, 160, 120, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GpuViewport v = IDxViewportFromFractions(c.f, 320, 240);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.width, c.w);
    EXPECT_EQ(v.height, c.h);
    EXPECT_EQ(v.minZ, 0.0f);
    EXPECT_EQ(v.maxZ, 1.0f);
  }
}

TEST_F(DxFrameTest, ViewportUpperHalfReachesTheDeviceAndLimitsClears) {
  CreateDevice();
  EXPECT_EQ(Clear(1, 0xFF000000), DDI_RESULT_OK);
  EXPECT_EQ(Viewport(0, 0.5f, 1, 1), DDI_RESULT_OK);
  GpuViewport v = {};
  context->device->GetViewport(&v);
  EXPECT_EQ(v.y, 0u);
  EXPECT_EQ(v.height, 120u);
  EXPECT_EQ(Clear(1, 0xFF00FF00), DDI_RESULT_OK);
  const std::vector<u32> pixels = ReadBack(320, 240);
  EXPECT_EQ(pixels[10 * 320 + 5], 0xFF00FF00u);   // top rows: cleared green
  EXPECT_EQ(pixels[200 * 320 + 5], 0xFF000000u);  // bottom rows: untouched
  // A device rebuild applies the stored fractions again.
  ASSERT_TRUE(IDxDeviceUpdate(context, DX_UPDATE_REBUILD));
  context->device->GetViewport(&v);
  EXPECT_EQ(v.height, 120u);
}

TEST_F(DxFrameTest, FogAndHazeConstants) {
  CreateDevice();
  const auto fog = [&](u32 color, float start, float end) {
    DdiCmdSetFog cmd = {};
    cmd.color = color;
    cmd.start = start;
    cmd.end = end;
    return Run(cmd, DDI_CMD_SET_FOG);
  };
  const auto haze = [&](float start, float end) {
    DdiCmdSetHaze cmd = {};
    cmd.start = start;
    cmd.end = end;
    return Run(cmd, DDI_CMD_SET_HAZE);
  };
  EXPECT_EQ(fog(0x00FF8000, 10, 110), DDI_RESULT_OK);
  EXPECT_TRUE(context->fogEnabled);
  EXPECT_FLOAT_EQ(context->fogConstants[0], 10);
  EXPECT_FLOAT_EQ(context->fogConstants[1], 110);
  EXPECT_FLOAT_EQ(context->fogConstants[2], 0.01f);
  EXPECT_FLOAT_EQ(context->fogConstants[3], 1.1f);
  EXPECT_FLOAT_EQ(context->fogColor[0], 1.0f);
  EXPECT_FLOAT_EQ(context->fogColor[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(context->fogColor[2], 0.0f);
  EXPECT_EQ(context->fogColorWord, 0x00FF8000u);
  // End 0 turns fog off and leaves the constants.
  fog(0x00123456, 0, 0);
  EXPECT_FALSE(context->fogEnabled);
  EXPECT_FLOAT_EQ(context->fogConstants[1], 110);
  EXPECT_EQ(context->fogColorWord, 0x00FF8000u);
  // End below start is off too; start equal to end is a sharp edge whose
  // factors stay finite, so the fog at the end distance is a number.
  fog(0, 50, 40);
  EXPECT_FALSE(context->fogEnabled);
  fog(0, 50, 50);
  EXPECT_TRUE(context->fogEnabled);
  EXPECT_TRUE(std::isfinite(context->fogConstants[2]));
  EXPECT_GT(context->fogConstants[2], 1000.0f);
  const float atEnd = context->fogConstants[3] - 50 * context->fogConstants[2];
  EXPECT_FALSE(std::isnan(atEnd));

  haze(0, 100);
  EXPECT_TRUE(context->hazeEnabled);
  EXPECT_FLOAT_EQ(context->hazeConstants[1], 1 / 200.0f);
  EXPECT_FLOAT_EQ(context->hazeConstants[2], 1 / 100.0f);
  EXPECT_FLOAT_EQ(context->hazeConstants[3], 1.0f);
  haze(30, 30);
  EXPECT_FALSE(context->hazeEnabled);
  EXPECT_FLOAT_EQ(context->hazeConstants[1], 1 / 200.0f);
  // Adapters that cannot haze ignore the command.
  context->adapter.compatFlags |= COMPAT_NO_HAZE;
  haze(0, 10);
  EXPECT_FALSE(context->hazeEnabled);
}

TEST_F(DxFrameTest, ClearsWhatTheDepthBufferHas) {
  struct Case {
    const char* what;
    bool d16;
    u32 flags;
    u32 compat;
    bool colourCleared;
  };
  const Case cases[] = {
      {"colour", false, 1, 0, true},
      {"depth only keeps colour", false, 2, 0, false},
      {"always-clear adapters clear colour", false, 2, COMPAT_ALWAYS_CLEAR, true},
      {"stencil on D16 clears only depth", true, 6, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GpuFactoryConfig plain;
    DxBindSetFactoryConfig(&plain);
    if (c.d16)
      IDxGetD3D()->CallLog().Script(
          {GPU_CALL_CREATE_DEVICE, GPU_ERR_NOTAVAILABLE, 0, 0, 0xFF, GPU_FMT_D24S8});
    CreateDevice();
    EXPECT_EQ(context->stencil, !c.d16);
    EXPECT_EQ(Clear(1, 0xFF0000FF), DDI_RESULT_OK);
    context->adapter.compatFlags |= c.compat;
    EXPECT_EQ(Clear(c.flags, 0xFFFF0000), DDI_RESULT_OK);
    EXPECT_EQ(ReadBack(320, 240)[0], c.colourCleared ? 0xFFFF0000u : 0xFF0000FFu);
    HandleClose(device);
    device = nullptr;
  }
}

TEST_F(DxFrameTest, ReadBackCases) {
  CreateDevice();
  Clear(1, 0xFF336699);
  bool ok = false;
  std::vector<u32> pixels = ReadBack(320, 240, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(pixels[123], 0xFF336699u);
  // The read-back surface is kept between read-backs of one size.
  const u64 made = Calls().Count(GPU_CALL_CREATE_OFFSCREEN_PLAIN_SURFACE);
  ReadBack(320, 240);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_OFFSCREEN_PLAIN_SURFACE), made);
  // A lock that fails hands the callback no pixels and is a failure: the
  // destination holds zeros, not a picture.
  Calls().Script({GPU_CALL_SURFACE_LOCK_RECT, GPU_ERR_INVALIDCALL, 1});
  pixels = ReadBack(320, 240, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(pixels[123], 0u);
  // A copy the device refuses answers 7 and leaves nothing to read.
  Calls().Script({GPU_CALL_GET_RENDER_TARGET_DATA, GPU_ERR_NOTAVAILABLE, 1});
  ReadBack(320, 240, &ok);
  EXPECT_FALSE(ok);
  // A 0 x 0 back buffer answers 0 without calling the converter.
  context->backBufferWidth = 0;
  static bool called = false;
  DdiCmdReadBack cmd = {};
  cmd.convert = [](void*, GrPixelFormat, const Coord2u&, const void*, GrPixelFormat, const Coord2u&,
                   u32) { called = true; };
  EXPECT_EQ(Run(cmd, DDI_CMD_READ_BACK), DDI_RESULT_OK);
  EXPECT_FALSE(called);
}

TEST_F(DxFrameTest, LightSlotsStoreTheDrawForm) {
  CreateDevice();
  DdiCmdSetLight cmd = {};
  cmd.slot = 31;
  cmd.lightType = 1;
  cmd.color[0] = 0.1f;
  cmd.color[1] = 0.2f;
  cmd.color[2] = 0.3f;
  cmd.ambient[0] = 0.4f;
  cmd.ambient[2] = 0.6f;
  cmd.vector[0] = 5;
  cmd.vector[1] = 6;
  cmd.vector[2] = 7;
  cmd.farDistance = 64;
  EXPECT_EQ(Run(cmd, DDI_CMD_SET_LIGHT), DDI_RESULT_OK);
  const DxLightSlot& slot = context->lights[31];
  EXPECT_EQ(slot.type, 1u);
  EXPECT_FLOAT_EQ(slot.vector[2], 7);
  EXPECT_FLOAT_EQ(slot.color[0], 0.3f);  // channels reversed
  EXPECT_FLOAT_EQ(slot.color[2], 0.1f);
  EXPECT_FLOAT_EQ(slot.ambient[0], 0.6f);
  EXPECT_FLOAT_EQ(slot.rangeScale, 0.5f);
  EXPECT_FLOAT_EQ(slot.range, 64);
  cmd.slot = 0;
  cmd.farDistance = std::numeric_limits<float>::infinity();
  Run(cmd, DDI_CMD_SET_LIGHT);
  EXPECT_FLOAT_EQ(context->lights[0].range, 1e19f);
  EXPECT_EQ(context->lights[0].rangeScale, 0.0f);
}

TEST_F(DxFrameTest, ClipPlanesStoredButNeverSetWhereTheAdapterCannot) {
  CreateDevice();
  ASSERT_TRUE(context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES);
  const float planes[2][4] = {{0, 1, 0, -2}, {1, 0, 0, 0}};
  GrDeviceSetClipPlanes(device, 2, planes);
  GrDeviceFlush(device);
  ASSERT_EQ(context->clipPlanes.size(), 8u);
  EXPECT_EQ(context->clipPlanes[3], -2.0f);
  u32 enabled = 0;
  context->device->GetRenderState(GPU_RS_CLIPPLANEENABLE, &enabled);
  EXPECT_EQ(enabled, 0u);
  // Without the flag the planes go through the matrix (a row vector times M).
  context->adapter.compatFlags &= ~COMPAT_NO_CLIP_PLANES;
  const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  IDxDeviceSetClipTransform(context, scale2, 7);
  EXPECT_EQ(context->frustumId, 7u);
  context->device->GetRenderState(GPU_RS_CLIPPLANEENABLE, &enabled);
  EXPECT_EQ(enabled, 3u);
}

// ---- Render targets and back-end textures ----------------------------------

TEST_F(DxFrameTest, RenderTargetDepthBuffers) {
  struct Case {
    const char* what;
    u32 w, h;
    bool depth;
    bool shared;  // the render-target depth buffer, not the device's
  };
  const Case cases[] = {
      {"no larger than the back buffer", 256, 128, true, false},
      {"wider than the back buffer", 512, 64, true, true},
      {"without depth", 512, 64, false, false},
  };
  CreateDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HGrTexture target = GrTextureCreateRenderTarget({c.w, c.h}, true);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(SetTarget(target, c.depth), DDI_RESULT_OK);
    CGpuSurface* depth = context->device->CurrentDepthStencil();
    if (!c.depth)
      EXPECT_EQ(depth, nullptr);
    else if (c.shared)
      EXPECT_EQ(depth, context->rtDepth);
    else
      EXPECT_EQ(depth, context->heldDepth);
    GpuViewport v = {};
    context->device->GetViewport(&v);
    EXPECT_EQ(v.width, c.w);
    EXPECT_EQ(v.height, c.h);
    ASSERT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
    context->device->GetViewport(&v);
    EXPECT_EQ(v.width, 320u);
    HandleClose(target);
    GrDeviceFlush(device);  // the release reaches the back end
  }
  // The shared buffer only grows.
  EXPECT_EQ(context->rtDepthWidth, 512u);
  EXPECT_EQ(context->rtDepthHeight, 64u);
  const HGrTexture tall = GrTextureCreateRenderTarget({64, 512}, true);
  ASSERT_EQ(SetTarget(tall, true), DDI_RESULT_OK);
  EXPECT_EQ(context->rtDepthWidth, 512u);
  EXPECT_EQ(context->rtDepthHeight, 512u);
  ASSERT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
  // Present lets the device's surfaces go.
  GrDeviceEndFrame(device);
  EXPECT_EQ(context->heldBackBuffer, nullptr);
  HandleClose(tall);
}

TEST_F(DxFrameTest, DrawIntoATextureAndReadItBack) {
  CreateDevice();
  const HGrTexture target = GrTextureCreateRenderTarget({64, 32}, true);
  ASSERT_EQ(SetTarget(target, false), DDI_RESULT_OK);
  EXPECT_EQ(Clear(1, 0xFF20A040), DDI_RESULT_OK);
  std::vector<u32> pixels;
  ASSERT_EQ(ReadTarget(64, 32, &pixels), DDI_RESULT_OK);
  EXPECT_EQ(pixels[64 * 31 + 63], 0xFF20A040u);
  ASSERT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
  // The back buffer copies into a texture of its own size only.
  Clear(1, 0xFF0000FF);
  const HGrTexture same = GrTextureCreateRenderTarget({320, 240}, false);
  EXPECT_EQ(Copy(same), DDI_RESULT_OK);
  EXPECT_EQ(Copy(target), DDI_RESULT_INVALID_STATE);
  ASSERT_EQ(SetTarget(same, false), DDI_RESULT_OK);
  ASSERT_EQ(ReadTarget(320, 240, &pixels), DDI_RESULT_OK);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu);
  ASSERT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
  // A reset rebuilds the render targets (default pool), contents aside.
  ASSERT_TRUE(IDxDeviceUpdate(context, DX_UPDATE_REBUILD));
  EXPECT_EQ(SetTarget(target, false), DDI_RESULT_OK);
  EXPECT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
  HandleClose(target);
  HandleClose(same);
}

TEST_F(DxFrameTest, DriverErrorOnRenderTargetSwitchAsksForReset) {
  CreateDevice();
  const HGrTexture target = GrTextureCreateRenderTarget({64, 32}, true);
  Calls().Script({GPU_CALL_SET_RENDER_TARGET, GPU_ERR_DRIVERINTERNALERROR, 1});
  SetTarget(target, false);  // 3, which the execute entry answers as 0
  EXPECT_TRUE(context->needsReset);
  EXPECT_EQ(SetTarget(nullptr, true), DDI_RESULT_OK);
  OsInputReset();
  GrDeviceEndFrame(device);  // reported after present as message 0x8000
  EXPECT_FALSE(context->needsReset);
  EXPECT_EQ(Queued(), 1u);
  HandleClose(target);
}

TEST(DxTextureSize, ByteSizes) {
  struct Case {
    const char* what;
    u32 w, h, bits, levels, skipped, bytes;
  };
  const Case cases[] = {
      {"256 DXT1 with 9 levels", 256, 256, 4, 9, 0, 43690},
      {"one level skip of the same", 256, 256, 4, 9, 1, 10922},
      {"single level ignores the skip", 64, 64, 32, 1, 3, 16384},
      {"skip past the size keeps 1 x 1", 4, 2, 32, 3, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IDxTextureCalcSize(c.w, c.h, c.bits, c.levels, c.skipped), c.bytes);
  }
  EXPECT_EQ(IDxFormatBits(GPU_FMT_D24S8), 0u);
  EXPECT_EQ(IDxTextureDeviceFormat(GR_FORMAT_DXTL), GPU_FMT_DXT5);
  EXPECT_EQ(IDxTextureDeviceFormat(GR_FORMAT_P_8), 0u);
}

}  // namespace
