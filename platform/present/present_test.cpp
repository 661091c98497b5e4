// The device presenting into windows of the window layer: captured frames on
// the headless desktop, and frames shown by the desktop back end read back
// from a private X server.
#include "platform/present/present.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_test_util.h"
#include "platform/window/window_test_util.h"

// Last: the X headers define short macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct ColourVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
};
constexpr std::uint32_t kColourFvf = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE;

constexpr std::uint32_t kBackground = 0xFF204060;
constexpr std::uint32_t kTriangle = 0xFFC08020;

// Presentation parameters that take the size and format from the window.
GpuPresentParams WindowParams() {
  GpuPresentParams p = gputest::WindowedParams();
  p.backBufferWidth = p.backBufferHeight = 0;
  p.backBufferFormat = GPU_FMT_UNKNOWN;
  return p;
}

// A device made as the graphics back end makes it: the window is the focus
// window and the presentation parameters name no target of their own.
struct WindowDevice {
  explicit WindowDevice(HWin window, GpuPresentParams params = WindowParams(),
                        const GpuFactoryConfig* config = nullptr)
      : p(params) {
    factory = GpuFactoryCreate(config);
    result = factory->CreateDevice(0, GPU_DEVTYPE_HAL, PresentWindowTarget(window),
                                   GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
  }
  ~WindowDevice() {
    if (device)
      device->Release();
    factory->Release();
  }
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  GpuPresentParams p;
  GpuResult result = GPU_OK;
};

class HeadlessPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    m_window = WinCreate("game", 0, 0, 48, 40, nullptr);
    ASSERT_NE(m_window, 0u);
  }
  void TearDown() override { WinShutdown(); }

  // Reads the window's captured frame; empty when there is none.
  std::vector<std::uint32_t> Frame(HWin window, std::uint32_t* width, std::uint32_t* height) {
    std::vector<std::uint32_t> pixels;
    *width = *height = 0;
    WinHeadlessGetFrame(window, width, height, &pixels);
    return pixels;
  }

  HWin m_window = 0;
};

TEST_F(HeadlessPresent, AClearedFrameWithATriangleBecomesTheWindowsFrame) {
  WindowDevice d(m_window);
  ASSERT_EQ(d.result, GPU_OK);
  // The back buffer takes the client size, and the window stays the target.
  EXPECT_EQ(d.p.backBufferWidth, 48u);
  EXPECT_EQ(d.p.backBufferHeight, 40u);
  EXPECT_EQ(d.p.target, PresentWindowTarget(m_window));

  CGpuDevice* dev = d.device;
  ASSERT_EQ(dev->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, kBackground, 1.0f, 0),
            GPU_OK);
  dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
  dev->SetRenderState(GPU_RS_ZENABLE, 0);
  dev->SetFVF(kColourFvf);
  const ColourVertex triangle[3] = {
      {8, 8, 0.5f, 1, kTriangle}, {40, 8, 0.5f, 1, kTriangle}, {8, 40, 0.5f, 1, kTriangle}};
  ASSERT_EQ(dev->BeginScene(), GPU_OK);
  ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), GPU_OK);
  ASSERT_EQ(dev->EndScene(), GPU_OK);
  ASSERT_EQ(dev->Present(), GPU_OK);

  std::uint32_t width, height;
  std::vector<std::uint32_t> pixels = Frame(m_window, &width, &height);
  ASSERT_EQ(width, 48u);
  ASSERT_EQ(height, 40u);
  ASSERT_EQ(pixels.size(), 48u * 40u);
  // Pixel centres lie on integer coordinates; the top and left edges are
  // drawn, the long edge (x + y = 48) is not.
  int wrong = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool inside = x >= 8 && y >= 8 && x + y < 48;
      const std::uint32_t expected = inside ? kTriangle : kBackground;
      if (pixels[y * width + x] != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixels[y * width + x]
                      << ", expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(HeadlessPresent, AResetTakesTheWindowsNewClientSize) {
  WindowDevice d(m_window);
  ASSERT_EQ(d.result, GPU_OK);
  WinSetClientSize(m_window, 20, 10);
  GpuPresentParams p = WindowParams();
  ASSERT_EQ(d.device->Reset(&p), GPU_OK);
  EXPECT_EQ(p.backBufferWidth, 20u);
  EXPECT_EQ(p.backBufferHeight, 10u);
  d.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(d.device->Present(), GPU_OK);
  std::uint32_t width, height;
  std::vector<std::uint32_t> pixels = Frame(m_window, &width, &height);
  EXPECT_EQ(width, 20u);
  EXPECT_EQ(height, 10u);
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(200, 0xFF0000FFu));
}

TEST_F(HeadlessPresent, EachWindowHasItsOwnTargetAndFrame) {
  HWin other = WinCreate("other", 100, 0, 16, 16, nullptr);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(PresentWindowTarget(m_window), PresentWindowTarget(m_window));
  EXPECT_NE(PresentWindowTarget(m_window), PresentWindowTarget(other));
  EXPECT_EQ(PresentWindowTarget(m_window)->Window(), m_window);
  EXPECT_EQ(PresentWindowTarget(0), nullptr);
  EXPECT_EQ(PresentWindowTarget(other + 1), nullptr);

  WindowDevice first(m_window), second(other);
  ASSERT_EQ(first.result, GPU_OK);
  ASSERT_EQ(second.result, GPU_OK);
  first.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF111111, 1.0f, 0);
  second.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF222222, 1.0f, 0);
  ASSERT_EQ(second.device->Present(), GPU_OK);
  std::uint32_t width, height;
  EXPECT_TRUE(Frame(m_window, &width, &height).empty());
  ASSERT_EQ(first.device->Present(), GPU_OK);
  EXPECT_EQ(Frame(m_window, &width, &height), std::vector<std::uint32_t>(48 * 40, 0xFF111111u));
  EXPECT_EQ(Frame(other, &width, &height), std::vector<std::uint32_t>(16 * 16, 0xFF222222u));
}

TEST_F(HeadlessPresent, PresentingIntoADestroyedWindowFailsWithoutAFrame) {
  WindowDevice d(m_window);
  ASSERT_EQ(d.result, GPU_OK);
  CPresentWindowTarget* target = PresentWindowTarget(m_window);
  WinDestroy(m_window);
  EXPECT_EQ(d.device->Present(), GPU_ERR_INVALIDCALL);
  std::uint32_t width = 1, height = 1;
  target->GetClientSize(&width, &height);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  // A device for a window that is gone gets no target and no size.
  WindowDevice late(m_window);
  EXPECT_EQ(late.result, GPU_ERR_INVALIDCALL);
  EXPECT_EQ(late.device, nullptr);
}

TEST(PresentPacer, FramesWaitForTheNextRefreshUnlessImmediate) {
  constexpr std::uint64_t kMs = 1000000;
  struct Step {
    std::uint32_t interval;
    std::uint64_t gap;   // time since the previous present returned
    std::uint64_t wait;  // expected wait
  };
  struct Case {
    const char* name;
    std::uint32_t refreshRate;
    std::vector<Step> steps;
  } const cases[] = {
      {"immediate never waits",
       100,
       {{GPU_PRESENT_INTERVAL_IMMEDIATE, 0, 0},
        {GPU_PRESENT_INTERVAL_IMMEDIATE, 0, 0},
        {GPU_PRESENT_INTERVAL_IMMEDIATE, 1 * kMs, 0}}},
      {"one frame per refresh",
       100,
       {{GPU_PRESENT_INTERVAL_ONE, 0, 0},
        {GPU_PRESENT_INTERVAL_ONE, 1 * kMs, 9 * kMs},
        {GPU_PRESENT_INTERVAL_ONE, 0, 10 * kMs},
        // A late frame is shown at once, and the next one waits from it.
        {GPU_PRESENT_INTERVAL_ONE, 15 * kMs, 0},
        {GPU_PRESENT_INTERVAL_ONE, 4 * kMs, 6 * kMs}}},
      {"the default interval is one refresh",
       100,
       {{GPU_PRESENT_INTERVAL_DEFAULT, 0, 0}, {GPU_PRESENT_INTERVAL_DEFAULT, 2 * kMs, 8 * kMs}}},
      {"an unknown rate counts as 60 a second",
       0,
       {{GPU_PRESENT_INTERVAL_ONE, 0, 0}, {GPU_PRESENT_INTERVAL_ONE, 0, 16666666}}},
      {"an immediate frame still counts as shown",
       100,
       {{GPU_PRESENT_INTERVAL_IMMEDIATE, 0, 0}, {GPU_PRESENT_INTERVAL_ONE, 3 * kMs, 7 * kMs}}},
  };
  for (const Case& c : cases) {
    std::uint64_t now = 5000 * kMs;
    std::vector<std::uint64_t> waits;
    CPresentPacer pacer([&now] { return now; },
                        [&](std::uint64_t ns) {
                          waits.push_back(ns);
                          now += ns;
                        });
    std::vector<std::uint64_t> expected;
    for (const Step& step : c.steps) {
      now += step.gap;
      const std::size_t before = waits.size();
      pacer.Pace(step.interval, c.refreshRate);
      if (waits.size() == before)
        waits.push_back(0);
      expected.push_back(step.wait);
    }
    EXPECT_EQ(waits, expected) << c.name;
  }
}

// ---------------------------------------------------------------- desktop

// X errors are counted rather than ending the test program.
int s_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++s_xErrors;
  return 0;
}

// Finds a top-level window by its title.
Window FindXWindow(Display* display, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name)
        found = children[i];
      XFree(name);
    }
  }
  if (children)
    XFree(children);
  return found;
}

// The pixels of the window with this title as 0x00RRGGBB, as the X server
// holds them; empty when there is no such window.
std::vector<std::uint32_t> ReadXWindow(Display* display, const std::string& title, int width,
                                       int height) {
  std::vector<std::uint32_t> out;
  const Window window = FindXWindow(display, title);
  if (!window)
    return out;
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image)
    return out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return out;
}

// A window of its own X server's desktop, and a connection to that server
// to read what the window shows.
class DesktopPresent : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 48;
  static constexpr const char* kTitle = "present test";
  void SetUp() override {
    std::string why;
    if (!m_server.StartDesktop(&why))
      GTEST_SKIP() << why;
    window = WinCreate(kTitle, 0, 0, kWidth, kHeight, nullptr);
    ASSERT_NE(window, 0u);
    display = XOpenDisplay(m_server.Display().c_str());
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(&CountXError);
  }
  void TearDown() override {
    if (display)
      XCloseDisplay(display);
  }
  // What the window shows now.
  std::vector<std::uint32_t> Shown() { return ReadXWindow(display, kTitle, kWidth, kHeight); }

  wintest::CXServer m_server;
  HWin window = 0;
  Display* display = nullptr;
};

TEST_F(DesktopPresent, FramesAreShownInTheWindowScaledToItsClientArea) {
  // Four quadrants; the back buffer has alpha, which the window ignores.
  GpuPresentParams params = WindowParams();
  params.backBufferFormat = GPU_FMT_A8R8G8B8;
  params.presentationInterval = GPU_PRESENT_INTERVAL_IMMEDIATE;
  WindowDevice d(window, params);
  ASSERT_EQ(d.result, GPU_OK);
  const std::uint32_t quadrants[4] = {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x40FFFFFF};
  auto draw = [&](std::uint32_t w, std::uint32_t h) {
    for (std::uint32_t q = 0; q < 4; ++q) {
      const std::int32_t left = q % 2 ? w / 2 : 0, top = q / 2 ? h / 2 : 0;
      const GpuRect rect = {left, top, left + std::int32_t(w / 2), top + std::int32_t(h / 2)};
      ASSERT_EQ(d.device->Clear(1, &rect, GPU_CLEAR_TARGET, quadrants[q], 1.0f, 0), GPU_OK);
    }
    ASSERT_EQ(d.device->Present(), GPU_OK);
  };
  auto expected = [&](int x, int y) {
    return quadrants[(x >= kWidth / 2 ? 1 : 0) + (y >= kHeight / 2 ? 2 : 0)] & 0xFFFFFF;
  };

  // At the client size every pixel arrives as it was drawn.
  ASSERT_EQ(d.p.backBufferWidth, std::uint32_t(kWidth));
  draw(kWidth, kHeight);
  std::vector<std::uint32_t> shown = Shown();
  ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (shown[y * kWidth + x] != expected(x, y) && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << shown[y * kWidth + x]
                      << ", expected " << expected(x, y);
    }
  }
  EXPECT_EQ(wrong, 0);

  // A quarter-size back buffer fills the whole client area: away from the
  // quadrant borders the colours are exact.
  GpuPresentParams small = params;
  small.backBufferWidth = kWidth / 2;
  small.backBufferHeight = kHeight / 2;
  ASSERT_EQ(d.device->Reset(&small), GPU_OK);
  draw(kWidth / 2, kHeight / 2);
  shown = Shown();
  ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
  for (int y : {2, kHeight / 2 - 3, kHeight / 2 + 2, kHeight - 3}) {
    for (int x : {2, kWidth / 2 - 3, kWidth / 2 + 2, kWidth - 3})
      EXPECT_EQ(shown[y * kWidth + x], expected(x, y)) << "pixel (" << x << ", " << y << ")";
  }
  EXPECT_EQ(s_xErrors, 0);
}

// What the device's log said while a test ran.
std::vector<std::string> s_gpuLog;

struct GpuLogCapture {
  GpuLogCapture() {
    s_gpuLog.clear();
    old = GpuSetLogSink([](const char* m) { s_gpuLog.push_back(m); });
  }
  ~GpuLogCapture() { GpuSetLogSink(old); }
  GpuLogSink old;
};

// The one line a device logs when its window gets no OpenGL context.
void ExpectOneSoftwareFallbackLine() {
  ASSERT_EQ(s_gpuLog.size(), 1u);
  EXPECT_EQ(
      s_gpuLog[0].rfind(
          "graphics device: this device draws in software (no OpenGL context on the window (", 0),
      0u)
      << s_gpuLog[0];
}

// The GPU device as the back end chooses it, its contexts made by
// PresentGlContext; null when this machine has no OpenGL at all.
const GpuDeviceChoice* GpuChoice() {
  static const GpuDeviceChoice choice = [] {
    GpuLogCapture quiet;
    return GpuChooseDevice(GPU_DEVICE_GPU, GpuFactoryConfig(), PresentGlContext);
  }();
  return choice.gpu ? &choice : nullptr;
}

// Headless: the GPU device draws through a headless context and its frames
// are read back into the window's captured frame.
TEST_F(HeadlessPresent, TheGpuDeviceDrawsHeadlessAndPresentsThroughMemory) {
  if (!GpuChoice())
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  WindowDevice d(m_window, WindowParams(), &GpuChoice()->config);
  ASSERT_EQ(d.result, GPU_OK);
  auto* gl = dynamic_cast<CGpuGlRasterizer*>(d.device->Rasterizer());
  ASSERT_NE(gl, nullptr);
  EXPECT_FALSE(gl->Context().HasSurface());
  ASSERT_EQ(d.device->Clear(0, nullptr, GPU_CLEAR_TARGET, kBackground, 1.0f, 0), GPU_OK);
  ASSERT_EQ(d.device->Present(), GPU_OK);
  std::uint32_t w = 0, h = 0;
  const std::vector<std::uint32_t> frame = Frame(m_window, &w, &h);
  ASSERT_EQ(frame.size(), std::size_t(48 * 40));
  EXPECT_EQ(frame[0], kBackground);
  EXPECT_EQ(frame[47 * 39], kBackground);
}

// On a desktop the GPU device draws into its window's own OpenGL context
// and shows frames from there (nothing read back), through the gamma ramp;
// where the desktop offers no OpenGL, the device draws in software and one
// log line says why.
TEST_F(DesktopPresent, TheGpuDeviceShowsFramesFromItsWindowsContext) {
  if (!GpuChoice())
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  GpuLogCapture log;
  GpuPresentParams params = WindowParams();
  params.presentationInterval = GPU_PRESENT_INTERVAL_IMMEDIATE;
  WindowDevice d(window, params, &GpuChoice()->config);
  ASSERT_EQ(d.result, GPU_OK);
  auto* gl = dynamic_cast<CGpuGlRasterizer*>(d.device->Rasterizer());
  if (!gl) {
    // The X server has no OpenGL for windows: the software device draws.
    ExpectOneSoftwareFallbackLine();
    return;
  }
  EXPECT_TRUE(s_gpuLog.empty());
  ASSERT_TRUE(gl->Context().HasSurface());
  gl->SetVerifyState(true);
  // A triangle over a cleared frame, drawn by OpenGL.
  ASSERT_EQ(d.device->Clear(0, nullptr, GPU_CLEAR_TARGET, kBackground, 1.0f, 0), GPU_OK);
  ASSERT_EQ(d.device->BeginScene(), GPU_OK);
  d.device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
  d.device->SetRenderState(GPU_RS_ZENABLE, 0);
  d.device->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
  d.device->SetFVF(kColourFvf);
  const ColourVertex triangle[3] = {{0, 0, 0.5f, 1, kTriangle},
                                    {float(kWidth), 0, 0.5f, 1, kTriangle},
                                    {0, float(kHeight), 0.5f, 1, kTriangle}};
  ASSERT_EQ(d.device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)),
            GPU_OK);
  ASSERT_EQ(d.device->EndScene(), GPU_OK);
  const std::uint64_t drawn = gl->GlDraws();
  EXPECT_EQ(drawn, 1u);
  ASSERT_EQ(d.device->Present(), GPU_OK);
  std::vector<std::uint32_t> shown = Shown();
  ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
  // Top left inside the triangle, bottom right outside it; rows in place.
  EXPECT_EQ(shown[2 * kWidth + 2], kTriangle & 0xFFFFFF);
  EXPECT_EQ(shown[(kHeight - 3) * kWidth + kWidth - 3], kBackground & 0xFFFFFF);
  // Nothing was read back: the back buffer in memory still holds what the
  // device had before OpenGL drew (zeros, never written by the device).
  std::uint32_t inMemory = 0;
  std::memcpy(&inMemory, d.device->CurrentRenderTarget()->Image().Row(2) + 8, 4);
  EXPECT_NE(inMemory & 0xFFFFFF, kTriangle & 0xFFFFFF);

  // Through a gamma ramp that inverts every channel.
  GpuGammaRamp ramp;
  for (int i = 0; i < 256; ++i)
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = std::uint16_t((255 - i) * 257);
  d.device->SetGammaRamp(0, 0, &ramp);
  ASSERT_EQ(d.device->Present(), GPU_OK);
  shown = Shown();
  ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
  EXPECT_EQ(shown[2 * kWidth + 2], ~kTriangle & 0xFFFFFF);
  EXPECT_EQ(gl->StateMismatches(), 0u);
  for (const std::string& line : s_gpuLog)
    ADD_FAILURE() << line;
  EXPECT_EQ(s_xErrors, 0);
}

// Once its window is gone (the game's window closes before the game stops
// drawing), the GPU device's context is gone with it: draws and clears go
// to memory, no program is compiled (and none refused for good), nothing
// is logged, and presenting fails as it does for any window that is gone.
TEST_F(DesktopPresent, OnceItsWindowIsGoneTheGpuDeviceDrawsInMemory) {
  if (!GpuChoice())
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  GpuLogCapture log;
  GpuPresentParams params = WindowParams();
  params.presentationInterval = GPU_PRESENT_INTERVAL_IMMEDIATE;
  WindowDevice d(window, params, &GpuChoice()->config);
  ASSERT_EQ(d.result, GPU_OK);
  auto* gl = dynamic_cast<CGpuGlRasterizer*>(d.device->Rasterizer());
  if (!gl)
    GTEST_SKIP() << "the X server has no OpenGL for windows";
  d.device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
  d.device->SetRenderState(GPU_RS_ZENABLE, 0);
  d.device->SetFVF(kColourFvf);
  const ColourVertex triangle[3] = {{0, 0, 0.5f, 1, kTriangle},
                                    {float(kWidth), 0, 0.5f, 1, kTriangle},
                                    {0, float(kHeight), 0.5f, 1, kTriangle}};
  auto frame = [&](std::uint32_t colorOp) {
    EXPECT_EQ(d.device->Clear(0, nullptr, GPU_CLEAR_TARGET, kBackground, 1.0f, 0), GPU_OK);
    EXPECT_EQ(d.device->BeginScene(), GPU_OK);
    d.device->SetTextureStageState(0, GPU_TSS_COLOROP, colorOp);
    EXPECT_EQ(d.device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)),
              GPU_OK);
    EXPECT_EQ(d.device->EndScene(), GPU_OK);
    return d.device->Present();
  };
  ASSERT_EQ(frame(GPU_TOP_SELECTARG2), GPU_OK);
  EXPECT_EQ(gl->GlDraws(), 1u);
  const std::size_t programs = gl->ProgramCount();

  WinDestroy(window);
  // A draw that needs a program OpenGL has not made yet: the same colour
  // through the stage's other argument.
  d.device->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_DIFFUSE);
  EXPECT_EQ(frame(GPU_TOP_SELECTARG1), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(gl->GlDraws(), 1u);
  EXPECT_EQ(gl->SoftwareDraws(), 1u);
  EXPECT_EQ(gl->ProgramCount(), programs);
  // Memory holds the frame: the triangle over the background.
  std::uint32_t inside = 0, outside = 0;
  const GpuImage& back = d.device->CurrentRenderTarget()->Image();
  std::memcpy(&inside, back.Row(2) + 2 * 4, 4);
  std::memcpy(&outside, back.Row(kHeight - 3) + (kWidth - 3) * 4, 4);
  EXPECT_EQ(inside & 0xFFFFFF, kTriangle & 0xFFFFFF);
  EXPECT_EQ(outside & 0xFFFFFF, kBackground & 0xFFFFFF);
  for (const std::string& line : s_gpuLog)
    ADD_FAILURE() << line;
  EXPECT_EQ(s_xErrors, 0);
}

// A desktop without OpenGL for windows (SDL's dummy video driver): the GPU
// device falls back to the software device for that device, and one log
// line says why.
TEST(DummyDesktopPresent, WithoutOpenGlOnTheDesktopTheDeviceDrawsInSoftware) {
  if (!GpuChoice())
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  const bool desktop = WinInitialize(WIN_BACKEND_DESKTOP, &error);
  if (desktop) {
    HWin window = WinCreate("no gl", 0, 0, 32, 24, nullptr);
    EXPECT_NE(window, 0u);
    GpuLogCapture log;
    WindowDevice d(window, WindowParams(), &GpuChoice()->config);
    EXPECT_EQ(d.result, GPU_OK);
    if (d.device) {
      EXPECT_EQ(dynamic_cast<CGpuGlRasterizer*>(d.device->Rasterizer()), nullptr);
      EXPECT_EQ(std::string(d.device->Rasterizer()->Name()), "software");
    }
    ExpectOneSoftwareFallbackLine();
    WinShutdown();
  }
  if (previous)
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  if (!desktop)
    GTEST_SKIP() << "no dummy desktop: " << error;
}

}  // namespace
