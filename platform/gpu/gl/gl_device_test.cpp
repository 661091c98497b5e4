// The GPU device: the choice at creation, and what the OpenGL back end
// must keep of the device's behaviour (pixels in step with memory, render
// targets read back, lost devices). The pictures themselves are compared
// with the software device's in platform/gpu's golden tests.
#include "platform/gpu/gl/gl_device.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_sampler.h"
#include "platform/gpu/gpu_test_util.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<std::string> s_log;

// Collects what the device logs while it lives.
struct LogCapture {
  LogCapture() {
    s_log.clear();
    old = GpuSetLogSink([](const char* m) { s_log.push_back(m); });
  }
  ~LogCapture() { GpuSetLogSink(old); }
  GpuLogSink old;
};

bool HaveOpenGl() {
  static const bool have = [] {
    std::string why;
    return CGpuGlContext::OpenHeadless(&why) != nullptr;
  }();
  return have;
}

#define REQUIRE_OPENGL()                                                   \
  do {                                                                     \
    if (!HaveOpenGl())                                                     \
      GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine"; \
  } while (0)

// A 32 x 16 device of the chosen kind presenting into a capture target;
// `contextMaker` gives each GPU device its context (headless when null).
struct Device {
  explicit Device(GpuDeviceSetting setting, GpuGlContextMaker contextMaker = nullptr) {
    LogCapture quiet;
    choice = GpuChooseDevice(setting, GpuFactoryConfig(), std::move(contextMaker));
    factory = GpuFactoryCreate(&choice.config);
    GpuPresentParams p = gputest::WindowedParams();
    p.backBufferWidth = 32;
    p.backBufferHeight = 16;
    p.target = &capture;
    factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p,
                          &device);
    gl = dynamic_cast<CGpuGlRasterizer*>(device->Rasterizer());
    if (gl)
      gl->SetVerifyState(true);
    device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    device->SetRenderState(GPU_RS_ZENABLE, 0);
    device->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  }
  ~Device() {
    if (gl) {
      EXPECT_EQ(gl->StateMismatches(), 0u);
    }
    device->Release();
    factory->Release();
  }
  // A pre-transformed quad over x0..x1, y0..y1 in one colour.
  void Quad(float x0, float y0, float x1, float y1, std::uint32_t color) {
    struct V {
      float x, y, z, rhw;
      std::uint32_t c;
    };
    const V v[6] = {{x0, y0, 0.5f, 1, color}, {x1, y0, 0.5f, 1, color},
                    {x0, y1, 0.5f, 1, color}, {x1, y0, 0.5f, 1, color},
                    {x1, y1, 0.5f, 1, color}, {x0, y1, 0.5f, 1, color}};
    device->SetFVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 2, v, sizeof(V)), GPU_OK);
  }
  GpuDeviceChoice choice;
  CGpuCaptureTarget capture{32, 16};
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  CGpuGlRasterizer* gl = nullptr;
};

TEST(GpuDeviceChoice, SettingTexts) {
  const struct {
    const char* text;
    bool ok;
    GpuDeviceSetting setting;
  } cases[] = {{"auto", true, GPU_DEVICE_AUTO},         {"Software", true, GPU_DEVICE_SOFTWARE},
               {"GPU", true, GPU_DEVICE_GPU},           {"", false, GPU_DEVICE_AUTO},
               {"opengl", false, GPU_DEVICE_AUTO},      {"gpu ", false, GPU_DEVICE_AUTO}};
  for (const auto& c : cases) {
    GpuDeviceSetting s = GPU_DEVICE_AUTO;
    EXPECT_EQ(GpuDeviceSettingParse(c.text, &s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s, c.setting) << c.text;
    }
  }
}

TEST(GpuDeviceChoice, IdentityFromTheContextTexts) {
  const struct {
    const char* text;
    std::uint32_t vendor;
  } vendors[] = {{"NVIDIA Corporation", 0x10DE}, {"Intel", 0x8086},
                 {"AMD", 0x1002},                {"Mesa", 0xFFFF},
                 {"", 0xFFFF}};
  for (const auto& v : vendors)
    EXPECT_EQ(GpuGlVendorId(v.text), v.vendor) << v.text;
  const struct {
    const char* text;
    std::uint64_t version;
  } versions[] = {
      {"4.5 (Core Profile) Mesa 22.3.6", 0x0016000300060000ull},
      {"3.3.0 NVIDIA 535.129.03", 0x0217008100030000ull},
      {"4.6", 0},
      {"", 0},
      {"4.5 (Core Profile) Mesa 99999999.1", 0xFFFF000100000000ull},
  };
  for (const auto& v : versions)
    EXPECT_EQ(GpuGlDriverVersion(v.text), v.version) << v.text;
}

TEST(GpuDeviceChoice, SoftwareWhenTheSettingSaysSo) {
  LogCapture log;
  const GpuDeviceChoice c = GpuChooseDevice(GPU_DEVICE_SOFTWARE);
  EXPECT_FALSE(c.gpu);
  EXPECT_FALSE(c.config.rasterizerMaker);
  ASSERT_EQ(s_log.size(), 1u);
  EXPECT_EQ(s_log[0], "graphics device: software (the setting asks for it)");
  Device d(GPU_DEVICE_SOFTWARE);
  EXPECT_STREQ(d.device->Rasterizer()->Name(), "software");
}

TEST(GpuDeviceChoice, GpuOrAutomaticTakeOpenGlWhenThereIsAContext) {
  REQUIRE_OPENGL();
  for (GpuDeviceSetting setting : {GPU_DEVICE_GPU, GPU_DEVICE_AUTO}) {
    LogCapture log;
    const GpuDeviceChoice c = GpuChooseDevice(setting);
    ASSERT_TRUE(c.gpu);
    ASSERT_EQ(s_log.size(), 1u);
    EXPECT_EQ(s_log[0].rfind("graphics device: OpenGL (", 0), 0u) << s_log[0];
    // The adapter is the context's: its renderer, the second tier.
    GpuAdapterIdentifier id;
    CGpuFactory* factory = GpuFactoryCreate(&c.config);
    ASSERT_EQ(factory->GetAdapterIdentifier(0, 0, &id), GPU_OK);
    EXPECT_EQ(c.reason.rfind(id.description, 0), 0u);
    EXPECT_EQ(std::string(id.driver).rfind("OpenGL ", 0), 0u);
    GpuCaps caps;
    ASSERT_EQ(factory->GetDeviceCaps(0, GPU_DEVTYPE_HAL, &caps), GPU_OK);
    EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0200u);
    factory->Release();
    Device d(setting);
    ASSERT_NE(d.gl, nullptr);
    EXPECT_STREQ(d.device->Rasterizer()->Name(), "OpenGL");
  }
}

TEST(GpuDeviceOpenGl, PixelsStayInStepWithMemory) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  // A clear and a draw by OpenGL reach the presented frame.
  ASSERT_EQ(dev->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1, 0),
            GPU_OK);
  dev->BeginScene();
  d.Quad(0, 0, 16, 16, 0xFFFF0000u);
  dev->EndScene();
  ASSERT_EQ(dev->Present(), GPU_OK);
  EXPECT_EQ(d.capture.Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(d.capture.Pixel(24, 4), 0xFF102030u);
  EXPECT_EQ(d.gl->GlDraws(), 1u);

  // A render target read back into system memory holds what OpenGL drew.
  CGpuSurface* rt = nullptr;
  CGpuSurface* copy = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(32, 16, GPU_FMT_A8R8G8B8, 0, 0, 0, &rt), GPU_OK);
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(32, 16, GPU_FMT_A8R8G8B8, GPU_POOL_SYSTEMMEM, &copy),
            GPU_OK);
  CGpuSurface* back = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(0, &back), GPU_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, rt), GPU_OK);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
  dev->BeginScene();
  d.Quad(8, 0, 24, 16, 0x8000FF00u);
  dev->EndScene();
  ASSERT_EQ(dev->GetRenderTargetData(rt, copy), GPU_OK);
  GpuLockedRect locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
  auto pixel = [&](int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(pixel(12, 8), 0x8000FF00u);
  EXPECT_EQ(pixel(2, 8), 0xFF000000u);
  copy->UnlockRect();

  // A texture changed in memory after OpenGL sampled it is uploaded again.
  dev->SetRenderTarget(0, back);
  CGpuTexture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, GPU_FMT_X8R8G8B8, GPU_POOL_MANAGED, &tex), GPU_OK);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
  dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  for (std::uint32_t colour : {0xFF0000FFu, 0xFFFFFF00u}) {
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, 0), GPU_OK);
    std::memcpy(locked.bits, &colour, 4);
    tex->UnlockRect(0);
    dev->BeginScene();
    d.Quad(0, 0, 32, 16, 0xFFFFFFFFu);
    dev->EndScene();
    ASSERT_EQ(dev->Present(), GPU_OK);
    EXPECT_EQ(d.capture.Pixel(5, 5), colour);
  }
  dev->SetTexture(0, nullptr);
  tex->Release();
  back->Release();
  copy->Release();
  rt->Release();
}

// A pre-transformed quad over x0..x1, y0..y1 with the texture's whole
// picture on coordinate set 0 (and set 1, for a second stage).
void TexturedQuad(CGpuDevice* dev, float x0, float y0, float x1, float y1) {
  struct V {
    float x, y, z, rhw;
    std::uint32_t c;
    float u0, v0, u1, v1;
  };
  const V v[6] = {{x0, y0, 0.5f, 1, ~0u, 0, 0, 0, 0}, {x1, y0, 0.5f, 1, ~0u, 1, 0, 1, 0},
                  {x0, y1, 0.5f, 1, ~0u, 0, 1, 0, 1}, {x1, y0, 0.5f, 1, ~0u, 1, 0, 1, 0},
                  {x1, y1, 0.5f, 1, ~0u, 1, 1, 1, 1}, {x0, y1, 0.5f, 1, ~0u, 0, 1, 0, 1}};
  dev->SetFVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | (2 << 8));
  ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 2, v, sizeof(V)), GPU_OK);
}

// A 32 x 16 render-target texture and its first level.
struct TargetTexture {
  explicit TargetTexture(CGpuDevice* dev) {
    EXPECT_EQ(dev->CreateTexture(32, 16, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8,
                                 GPU_POOL_DEFAULT, &texture),
              GPU_OK);
    if (texture)
      texture->GetSurfaceLevel(0, &level);
  }
  ~TargetTexture() {
    if (level)
      level->Release();
    if (texture)
      texture->Release();
  }
  CGpuTexture* texture = nullptr;
  CGpuSurface* level = nullptr;
};

TEST(GpuDeviceOpenGl, DrawsItCannotDoAreDrawnInSoftwareInOrder) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  CGpuSurface* back = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(0, &back), GPU_OK);
  // Two textures OpenGL draws into: the software draw samples the first,
  // not the second, so only the first comes back to memory for it.
  TargetTexture sampled(dev), other(dev);
  ASSERT_TRUE(sampled.level && other.level);
  dev->SetRenderTarget(0, sampled.level);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF00FF00u, 1, 0);
  dev->SetRenderTarget(0, other.level);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF0000FFu, 1, 0);
  dev->BeginScene();
  d.Quad(0, 0, 16, 16, 0xFFFFFFFFu);
  dev->EndScene();
  dev->SetRenderTarget(0, back);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
  // A pixel program reading sampler 8, past OpenGL's texture units: the
  // software rasteriser draws it, between OpenGL's draws on the same target.
  using namespace pstest;
  const std::vector<std::uint32_t> tokens = Join(
      {{V20}, Dcl(TEX), Dcl2D(8),
       {Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(TEX), Src(SAMPLER | 8),
        Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP), END}});
  CGpuPixelShader* ps = nullptr;
  ASSERT_EQ(dev->CreatePixelShader(tokens.data(), tokens.size(), &ps), GPU_OK)
      << dev->LastShaderErrorDetail();
  const CGpuGlRasterizer::Traffic before = d.gl->PixelTraffic();
  dev->BeginScene();
  d.Quad(0, 0, 20, 16, 0xFFFF0000u);
  dev->SetPixelShader(ps);
  dev->SetTexture(8, sampled.texture);
  TexturedQuad(dev, 10, 0, 30, 16);
  dev->SetPixelShader(nullptr);
  dev->SetTexture(8, nullptr);
  d.Quad(15, 0, 25, 16, 0xFF0000FFu);
  dev->EndScene();
  ASSERT_EQ(dev->Present(), GPU_OK);
  EXPECT_EQ(d.gl->SoftwareDraws(), 1u);
  EXPECT_EQ(d.gl->GlDraws(), 3u);
  EXPECT_EQ(d.capture.Pixel(5, 8), 0xFFFF0000u);
  EXPECT_EQ(d.capture.Pixel(12, 8), 0xFF00FF00u);
  EXPECT_EQ(d.capture.Pixel(20, 8), 0xFF0000FFu);
  EXPECT_EQ(d.capture.Pixel(27, 8), 0xFF00FF00u);
  // The sampled texture and the back buffer for the software draw, the
  // frame for the capture target; never the other texture or the depth.
  EXPECT_EQ(d.gl->PixelTraffic().readBacks - before.readBacks, 3u);
  ps->Release();
  back->Release();
}

// A context standing in for a window's: the headless one, whose "window"
// counts the frames swapped into it.
GpuGlContextMaker WindowContexts(int* swaps) {
  return [swaps](CGpuDevice&, std::string* why) -> std::unique_ptr<CGpuGlContext> {
    std::shared_ptr<CGpuGlContext> headless = CGpuGlContext::OpenHeadless(why);
    if (!headless)
      return nullptr;
    GpuGlSurface surface;
    CGpuGlContext* raw = headless.get();
    surface.makeCurrent = [raw] { return raw->MakeCurrent(); };
    surface.size = [](std::uint32_t* width, std::uint32_t* height) { *width = 32, *height = 16; };
    surface.swap = [swaps](std::uint32_t) { return ++*swaps, true; };
    surface.release = [headless]() mutable { headless.reset(); };
    return CGpuGlContext::Adopt(why, std::move(surface));
  };
}

TEST(GpuDeviceOpenGl, FramesComeBackToMemoryOnlyWhenTheirPixelsAreRead) {
  REQUIRE_OPENGL();
  // The frame of a view over water: a reflection drawn into a texture
  // (cleared, colour and depth), then the scene whose water samples it
  // through signed offsets of a V8U8 texture. Shown in a window, no pixel
  // comes back to memory and nothing goes up again after the first frame;
  // handed to a present target, the back buffer alone comes back once a
  // frame. A read of the back buffer reads it back once.
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "a window's context" : "a headless context");
    int swaps = 0;
    Device d(GPU_DEVICE_GPU, window ? WindowContexts(&swaps) : nullptr);
    ASSERT_NE(d.gl, nullptr);
    CGpuDevice* dev = d.device;
    CGpuSurface* back = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &back), GPU_OK);
    TargetTexture reflection(dev);
    ASSERT_TRUE(reflection.level);
    CGpuTexture* bump = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, GPU_FMT_V8U8, GPU_POOL_MANAGED, &bump), GPU_OK);
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        bump->Level(0, 0).Row(y)[x * 2] = std::uint8_t(x * 30);
        bump->Level(0, 0).Row(y)[x * 2 + 1] = std::uint8_t(y * 30);
      }
    CGpuGlRasterizer::Traffic afterFirst;
    const int kFrames = 3;
    for (int frame = 0; frame < kFrames; ++frame) {
      dev->SetRenderTarget(0, reflection.level);
      dev->SetRenderState(GPU_RS_ZENABLE, 1);
      ASSERT_EQ(dev->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1, 0),
                GPU_OK);
      dev->BeginScene();
      d.Quad(0, 0, 32, 16, 0xFF208040u);
      dev->EndScene();
      dev->SetRenderState(GPU_RS_ZENABLE, 0);
      dev->SetRenderTarget(0, back);
      dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
      dev->SetTexture(0, bump);
      dev->SetTexture(1, reflection.texture);
      dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_BUMPENVMAP);
      dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      dev->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
      dev->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      dev->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
      dev->SetTextureStageState(1, GPU_TSS_ALPHAARG1, GPU_TA_DIFFUSE);
      dev->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
      dev->BeginScene();
      TexturedQuad(dev, 0, 0, 32, 16);
      dev->EndScene();
      dev->SetTexture(0, nullptr);
      dev->SetTexture(1, nullptr);
      dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
      dev->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
      ASSERT_EQ(dev->Present(), GPU_OK);
      if (frame == 0)
        afterFirst = d.gl->PixelTraffic();
    }
    const CGpuGlRasterizer::Traffic& traffic = d.gl->PixelTraffic();
    EXPECT_EQ(d.gl->SoftwareDraws(), 0u);
    EXPECT_EQ(traffic.surfaceUploads, afterFirst.surfaceUploads);
    EXPECT_EQ(traffic.textureUploads, afterFirst.textureUploads);
    if (window) {
      EXPECT_EQ(swaps, kFrames);
      EXPECT_EQ(d.capture.FrameCount(), 0u);
      EXPECT_EQ(traffic.readBacks, 0u);
    } else {
      EXPECT_EQ(d.capture.FrameCount(), std::uint32_t(kFrames));
      EXPECT_EQ(d.capture.Pixel(16, 8), 0xFF208040u);
      EXPECT_EQ(traffic.readBacks, std::uint64_t(kFrames));
      EXPECT_EQ(traffic.readBackBytes, std::uint64_t(kFrames) * 32 * 16 * 4);
    }
    // A copy into system memory reads the frame back, once, with what was drawn.
    const std::uint64_t readBacks = traffic.readBacks;
    CGpuSurface* copy = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(32, 16, GPU_FMT_X8R8G8B8, GPU_POOL_SYSTEMMEM, &copy),
              GPU_OK);
    dev->BeginScene();
    d.Quad(0, 0, 8, 16, 0xFFFF0000u);
    dev->EndScene();
    ASSERT_EQ(dev->GetRenderTargetData(back, copy), GPU_OK);
    ASSERT_EQ(dev->GetRenderTargetData(back, copy), GPU_OK);
    EXPECT_EQ(d.gl->PixelTraffic().readBacks, readBacks + 1);
    GpuLockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
    auto pixel = [&](int x, int y) {
      std::uint32_t v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
      return v & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(4, 8), 0xFF0000u);
    EXPECT_EQ(pixel(20, 8), 0x208040u);
    copy->UnlockRect();
    copy->Release();
    bump->Release();
    back->Release();
  }
}

TEST(GpuDeviceOpenGl, BlockCompressedTexturesGoUpDecodedOrCompressed) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  // Two DXT1 blocks (one of them with its transparent code) and two DXT5
  // blocks, each drawn texel for texel.
  const struct {
    std::uint32_t format;
    std::vector<std::uint8_t> blocks;
  } textures[] = {
      {GPU_FMT_DXT1, {0x1F, 0xF8, 0xE0, 0x07, 0x1B, 0x6C, 0xB1, 0xE4,  // red to green
                      0x00, 0x00, 0x1F, 0x00, 0xFF, 0xAA, 0x55, 0x00}},  // black, blue, black
      {GPU_FMT_DXT5, {0xFF, 0x10, 0x88, 0x46, 0x2C, 0x91, 0x64, 0x0A, 0xE0, 0xFF, 0x1F, 0x00,
                      0x1B, 0x6C, 0xB1, 0xE4, 0x40, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x1F, 0xF8, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4}}};
  dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
  dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
  for (const auto& t : textures) {
    CGpuTexture* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 4, 1, 0, t.format, GPU_POOL_MANAGED, &tex), GPU_OK);
    GpuImage& image = tex->Level(0, 0);
    ASSERT_EQ(image.bits.size(), t.blocks.size());
    std::memcpy(image.bits.data(), t.blocks.data(), t.blocks.size());
    image.Touch();
    dev->SetTexture(0, tex);
    // Decoded, the texels are the sampler's to the bit; compressed, the
    // driver's decoder may round the interpolated colours another way.
    for (const bool decode : {true, false}) {
      SCOPED_TRACE(decode ? "decoded" : "compressed");
      d.gl->SetDecodeCompressed(decode);
      dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
      dev->BeginScene();
      TexturedQuad(dev, 0, 0, 8, 4);
      dev->EndScene();
      ASSERT_EQ(dev->Present(), GPU_OK);
      for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
          float texel[4];
          GpuTexelFetch(image, x, y, texel);
          std::uint32_t want = 0;
          for (int c : {3, 0, 1, 2})
            want = want << 8 | std::uint32_t(texel[c] * 255.0f + 0.5f);
          // The target has no alpha: colours only.
          const std::uint32_t got = d.capture.Pixel(x, y);
          if (decode) {
            EXPECT_EQ(got & 0xFFFFFFu, want & 0xFFFFFFu) << x << ", " << y;
          } else {
            EXPECT_LE(gltest::ChannelDistance(got, want), gltest::kChannelTolerance)
                << x << ", " << y;
          }
        }
    }
    dev->SetTexture(0, nullptr);
    tex->Release();
  }
}

TEST(GpuDeviceOpenGl, ContextLossIsALostDeviceUntilReset) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  d.gl->Context().SimulateLoss();
  EXPECT_EQ(dev->Present(), GPU_ERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), GPU_ERR_DEVICENOTRESET);
  // Draws of a lost device are accepted and dropped.
  dev->BeginScene();
  d.Quad(0, 0, 32, 16, 0xFFFFFFFFu);
  dev->EndScene();
  GpuPresentParams p = gputest::WindowedParams();
  p.backBufferWidth = 32;
  p.backBufferHeight = 16;
  p.target = &d.capture;
  ASSERT_EQ(dev->Reset(&p), GPU_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), GPU_OK);
  // A reset restores every default, the depth test with the depth surface included.
  dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
  dev->SetRenderState(GPU_RS_ZENABLE, 0);
  dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
  dev->BeginScene();
  d.Quad(0, 0, 32, 16, 0xFF00FF00u);
  dev->EndScene();
  ASSERT_EQ(dev->Present(), GPU_OK);
  EXPECT_EQ(d.capture.Pixel(16, 8), 0xFF00FF00u);
}

TEST(GpuDeviceOpenGl, ATextureDrawnIntoKeepsEveryDrawWhenSampled) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  // A render-target texture with two levels: two draws into its first
  // level, then the whole of it sampled onto the back buffer.
  CGpuTexture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 16, 2, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8,
                               GPU_POOL_DEFAULT, &tex),
            GPU_OK);
  CGpuSurface* level = nullptr;
  CGpuSurface* back = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &level), GPU_OK);
  ASSERT_EQ(dev->GetRenderTarget(0, &back), GPU_OK);
  dev->SetRenderTarget(0, level);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
  dev->BeginScene();
  d.Quad(0, 0, 16, 16, 0xFF00FF00u);
  d.Quad(16, 0, 32, 16, 0xFF0000FFu);
  dev->EndScene();
  dev->SetRenderTarget(0, back);
  struct V {
    float x, y, z, rhw;
    std::uint32_t c;
    float u, v;
  };
  const V quad[6] = {{0, 0, 0.5f, 1, ~0u, 0, 0},   {32, 0, 0.5f, 1, ~0u, 1, 0},
                     {0, 16, 0.5f, 1, ~0u, 0, 1},  {32, 0, 0.5f, 1, ~0u, 1, 0},
                     {32, 16, 0.5f, 1, ~0u, 1, 1}, {0, 16, 0.5f, 1, ~0u, 0, 1}};
  dev->SetTexture(0, tex);
  dev->SetSamplerState(0, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
  dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
  dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  dev->SetFVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | (1 << 8));
  dev->BeginScene();
  ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 2, quad, sizeof(V)), GPU_OK);
  dev->EndScene();
  ASSERT_EQ(dev->Present(), GPU_OK);
  EXPECT_EQ(d.capture.Pixel(6, 8), 0xFF00FF00u);
  EXPECT_EQ(d.capture.Pixel(26, 8), 0xFF0000FFu);
  EXPECT_EQ(d.gl->SoftwareDraws(), 0u);
  dev->SetTexture(0, nullptr);
  level->Release();
  back->Release();
  tex->Release();
}

TEST(GpuDeviceOpenGl, ResetDropsWhatWasDrawnIntoTheOldSwapChain) {
  REQUIRE_OPENGL();
  // Drawn but never presented, then the swap chain shrinks: the old
  // drawing must not be read back into the smaller back buffer.
  for (std::uint32_t side : {8u, 64u}) {
    Device d(GPU_DEVICE_GPU);
    ASSERT_NE(d.gl, nullptr);
    CGpuDevice* dev = d.device;
    dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF0000FFu, 1, 0);
    dev->BeginScene();
    d.Quad(0, 0, 32, 16, 0xFFFF0000u);
    dev->EndScene();
    GpuPresentParams p = gputest::WindowedParams();
    p.backBufferWidth = side;
    p.backBufferHeight = side / 2;
    p.target = &d.capture;
    ASSERT_EQ(dev->Reset(&p), GPU_OK);
    ASSERT_EQ(dev->Present(), GPU_OK);
    ASSERT_EQ(d.capture.Width(), side);
    EXPECT_NE(d.capture.Pixel(side / 2, side / 4), 0xFFFF0000u) << side;
    dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF00FF00u, 1, 0);
    ASSERT_EQ(dev->Present(), GPU_OK);
    EXPECT_EQ(d.capture.Pixel(side - 1, side / 2 - 1), 0xFF00FF00u) << side;
  }
}

}  // namespace

TEST(GpuDeviceOpenGl, GammaRampShapesFramesDrawnByOpenGl) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  // Inverts red, halves green, keeps blue.
  GpuGammaRamp ramp = {};
  for (std::uint32_t i = 0; i < 256; ++i) {
    ramp.red[i] = std::uint16_t((255 - i) * 257);
    ramp.green[i] = std::uint16_t(i / 2 * 257);
    ramp.blue[i] = std::uint16_t(i * 257);
  }
  dev->SetGammaRamp(0, GPU_SGR_NO_CALIBRATION, &ramp);
  // Two frames: the ramp applies to what OpenGL drew since the last one,
  // and again to the next frame drawn on the GPU.
  const struct {
    std::uint32_t drawn, presented;
  } frames[] = {{0xFF105060u, 0xFFEF2860u}, {0xFF00FF80u, 0xFFFF7F80u}};
  for (const auto& f : frames) {
    dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
    dev->BeginScene();
    d.Quad(0, 0, 32, 16, f.drawn);
    dev->EndScene();
    ASSERT_EQ(dev->Present(), GPU_OK);
    EXPECT_EQ(d.capture.Pixel(5, 5), f.presented);
  }
  EXPECT_EQ(d.gl->GlDraws(), 2u);
}
