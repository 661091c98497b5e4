// The GPU device: the choice at creation, and what the OpenGL back end
// must keep of the device's behaviour (pixels in step with memory, render
// targets read back, lost devices). The pictures themselves are compared
// with the software device's in platform/gpu's golden tests.
#include "platform/gpu/gl/gl_device.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gpu_log.h"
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

// A 32 x 16 device of the chosen kind presenting into a capture target.
struct Device {
  explicit Device(GpuDeviceSetting setting) {
    LogCapture quiet;
    choice = GpuChooseDevice(setting);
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

TEST(GpuDeviceOpenGl, DrawsItCannotDoAreDrawnInSoftwareInOrder) {
  REQUIRE_OPENGL();
  Device d(GPU_DEVICE_GPU);
  ASSERT_NE(d.gl, nullptr);
  CGpuDevice* dev = d.device;
  // A V8U8 texture stays with the software rasteriser; the OpenGL draws
  // before and after it keep their order on the same target.
  CGpuTexture* bump = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, GPU_FMT_V8U8, GPU_POOL_MANAGED, &bump), GPU_OK);
  dev->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1, 0);
  dev->BeginScene();
  d.Quad(0, 0, 20, 16, 0xFFFF0000u);
  dev->SetTexture(0, bump);
  dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
  dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
  d.Quad(10, 0, 30, 16, 0xFF00FF00u);
  dev->SetTexture(0, nullptr);
  dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  d.Quad(15, 0, 25, 16, 0xFF0000FFu);
  dev->EndScene();
  ASSERT_EQ(dev->Present(), GPU_OK);
  EXPECT_EQ(d.gl->SoftwareDraws(), 1u);
  EXPECT_EQ(d.gl->GlDraws(), 2u);
  EXPECT_EQ(d.capture.Pixel(5, 8), 0xFFFF0000u);
  EXPECT_EQ(d.capture.Pixel(12, 8), 0xFF00FF00u);
  EXPECT_EQ(d.capture.Pixel(20, 8), 0xFF0000FFu);
  EXPECT_EQ(d.capture.Pixel(27, 8), 0xFF00FF00u);
  bump->Release();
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
