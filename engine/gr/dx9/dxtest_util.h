// Shared by the back end's tests: a software device of its own (no window,
// no core) presenting into a capture target, and a core device on the back
// end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/dx9/dxadapter.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_png.h"
#include "platform/window/window.h"

struct DxTestDevice {
  explicit DxTestDevice(u32 behaviour = GPU_CREATE_SOFTWARE_VERTEXPROCESSING) {
    factory = GpuFactoryCreate();
    GpuPresentParams params = {};
    params.backBufferWidth = params.backBufferHeight = 16;
    params.backBufferFormat = GPU_FMT_X8R8G8B8;
    params.windowed = 1;
    params.swapEffect = GPU_SWAPEFFECT_DISCARD;
    params.target = &capture;
    EXPECT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, behaviour, &params, &device),
              GPU_OK);
  }
  ~DxTestDevice() {
    if (device)
      device->Release();
    factory->Release();
  }
  CGpuCallLog& Calls() { return factory->CallLog(); }

  CGpuFactory* factory = nullptr;
  CGpuCaptureTarget capture;
  CGpuDevice* device = nullptr;
};

// QV_GPU_DEVICE=gpu runs the back end's tests on the GPU device (CTest runs
// the golden pictures that way too, beside the software device).
inline bool DxTestOnGpu() {
  const char* device = std::getenv("QV_GPU_DEVICE");
  return device && std::string(device) == "gpu";
}

// A core device on this back end, through the headless window layer: tests
// drive it with the core's calls or with records of their own.
// The headless window layer with this back end installed as the core's
// device interface (on the GPU device where QV_GPU_DEVICE=gpu asks for it),
// for fixtures that draw through the core; a fixture holding a core device
// of its own makes it after StartBackend and closes it before StopBackend.
struct DxHeadlessBackend {
  // Skips the test where the GPU device is asked for and the machine has
  // none; `started` tells whether it got as far as the window layer.
  void StartBackend() {
    if (DxTestOnGpu()) {
      if (!gltest::GpuDeviceConfig())
        GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine";
      config = *gltest::GpuDeviceConfig();
    }
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    started = true;
    OsInputReset();
    IDxAdapterForgetVideoMemory();
    DxBindSetFactoryConfig(&config);
    previous = DxBackendInstall();
  }
  void StopBackend() {
    if (!started)
      return;
    GrDdiSetExecute(DDI_INTERFACE_DX9, previous);
    DxBindSetFactoryConfig(nullptr);
    WinShutdown();
  }

  GpuFactoryConfig config;
  bool started = false;  // StartBackend got as far as the window layer
  DdiExecuteProc previous = nullptr;
};

class DxCoreTest : public ::testing::Test, protected DxHeadlessBackend {
 protected:
  void SetUp() override {
    // Ids in the order a fresh process hands them out, whatever earlier
    // tests in this process released.
    IGrIdResetForTests();
    StartBackend();
  }
  void TearDown() override {
    if (!started)
      return;
    for (HHandle h : handles)
      HandleClose(h);
    if (device)
      HandleClose(device);
    StopBackend();
  }
  u32 Execute(const void* record, u32 bytes, u32 deviceId = 0) {
    return IDxDdiExecute(deviceId, bytes, record);
  }
  // A windowed device (320 x 240 by default) with its Direct3D device made.
  void CreateDevice(u32 width = 320, u32 height = 240) {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    context = IDxContext(u32(IGrDeviceGetDefaultId()));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->device, nullptr);
  }
  // The base SetUp and then CreateDevice, for fixtures that draw; false when
  // the test is skipped or setting up failed.
  bool SetUpDevice(u32 width = 320, u32 height = 240) {
    DxCoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return false;
    CreateDevice(width, height);
    return !HasFatalFailure();
  }
  // SetUpDevice with a square back buffer, identity view and world, and an
  // orthographic projection of the unit square: what flat-quad drawing
  // fixtures start from.
  bool SetUpUnitSquareView(u32 side) {
    if (!SetUpDevice(side, side))
      return false;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 10);
    return true;
  }
  CGpuCallLog& Calls() { return IDxGetD3D()->CallLog(); }
  // Messages in the OS input queue since the last OsInputReset.
  u32 Queued() { return OsInputQueuedCount(); }
  // Input records of a type the queue gives out.
  u32 Records(u32 type) {
    u32 count = 0;
    OsMsg msg;
    while (OsInputGetRecord(&msg))
      if (msg.type == type)
        ++count;
    return count;
  }

  HGrDevice device = nullptr;
  DxDeviceContext* context = nullptr;
  std::vector<HHandle> handles;  // closed before the device
};

// A core device with what the fixtures drawing a game's files hold beside
// it: a data archive in memory on the test I/O layer, a property context
// and the simulated clock, each set up by the fixture (which notes it in
// its member). TearDown closes the archive once its requests have run,
// puts the real clock and no context back, then closes the device.
class DxArchiveTest : public DxCoreTest {
 protected:
  void TearDown() override {
    if (m_archive) {
      m_io->RunAll();
      HandleClose(m_archive);
      m_io->RunAll();
    }
    if (m_timeSimulated)
      TimeUseReal();
    if (m_context) {
      PropContextSet(nullptr);
      PropContextDestroy(m_context);
    }
    DxCoreTest::TearDown();
  }

  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
  HArchive m_archive = nullptr;
  PropContext* m_context = nullptr;
  bool m_timeSimulated = false;
};

// Golden pictures live in testdata/ beside the tests and are compared with a
// tolerance of 2 per colour channel (the back buffer's alpha is not part of
// the picture). QV_GPU_WRITE_GOLDEN=1 writes a missing or differing picture
// instead of failing: look at it before checking it in.
constexpr u32 kDxGoldenTolerance = 2;

inline std::string DxGoldenPath(const std::string& name) {
  return std::string(QV_TESTDATA_DIR) + "/" + name + ".png";
}

inline u32 DxChannel(u32 pixel, u32 shift) {
  return (pixel >> shift) & 0xFF;
}

inline void DxExpectGolden(const std::vector<u32>& pixels, u32 w, u32 h, const std::string& name) {
  const std::string path = DxGoldenPath(name);
  const char* write = std::getenv("QV_GPU_WRITE_GOLDEN");
  const bool rewrite = write && std::string(write) == "1";
  u32 gw = 0, gh = 0;
  std::vector<u32> golden;
  int differing = 0;
  const bool have = GpuPngRead(path, &gw, &gh, &golden) && gw == w && gh == h;
  if (have && DxTestOnGpu()) {
    // The software device's picture, within what the GPU does differently
    // by design (gl_test_util.h).
    EXPECT_LE(gltest::UnmatchedPixels(golden.data(), pixels.data(), w, h), int(gltest::kUnmatchedShare * w * h))
        << name << ": pixels of the GPU device that match nothing nearby";
    return;
  }
  if (have) {
    for (u32 i = 0; i < w * h; ++i) {
      for (u32 shift : {0u, 8u, 16u}) {
        const s32 d = s32(DxChannel(pixels[i], shift)) - s32(DxChannel(golden[i], shift));
        if (u32(std::abs(d)) > kDxGoldenTolerance) {
          if (++differing <= 5 && !rewrite)
            ADD_FAILURE() << name << " pixel (" << i % w << ", " << i / w << "): got " << std::hex
                          << pixels[i] << " want " << golden[i];
          break;
        }
      }
    }
    if (!differing)
      return;
  }
  if (rewrite) {
    // Alpha of the back buffer is not part of the picture.
    std::vector<u32> opaque(pixels);
    for (u32& p : opaque)
      p |= 0xFF000000u;
    ASSERT_TRUE(GpuPngWrite(path, w, h, opaque.data())) << path;
    GTEST_SKIP() << "wrote golden " << path;
  }
  if (!have)
    FAIL() << "missing golden " << path << " (set QV_GPU_WRITE_GOLDEN=1 to write it)";
  EXPECT_EQ(differing, 0) << name;
}

// Projection and view for a frame seen from `eye` looking at `target`: a
// perspective of field of view `fov` radians (`kind` of
// GR_PERSPECTIVE_...) reaching out to `farPlane`.
inline void DxLookAt(float fov, float farPlane, EGrPerspectiveType kind, const Coord3f& eye,
                     const Coord3f& target, const Coord3f& up) {
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, farPlane, kind);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
}

// One device frame: the back buffer (`width` x `height`) cleared to
// `background`, the models drawn, then read back before the frame ends.
inline std::vector<u32> DxDrawFrame(HGrDevice device, u32 count, const HGrModel* models,
                                    u32 background, u32 width, u32 height) {
  std::vector<u32> pixels(width * height);
  GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, background);
  GrDeviceRenderModels(device, count, models, 0);
  EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {width, height}, pixels.data()));
  GrDeviceEndFrame(device);
  return pixels;
}

// What drawing fixtures above the core start from: a property context of
// their own made current and the simulated clock standing at the present
// time (or at a fixed one, for frames that must come out the same every
// run). End puts back the context there was and the real clock; `context`
// tells whether Begin ran.
struct DxTestClock {
  void Begin() {
    const u64 fileTime = TimeGetFileTime();
    const u32 ms = TimeGetMs();
    Begin(fileTime, ms);
  }
  void Begin(u64 fileTime, u32 ms) {
    previous = PropContextGet();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    TimeUseSimulated();
    TimeSetSimulated(fileTime, ms);
  }
  void End() {
    if (!context)
      return;
    TimeUseReal();
    PropContextSet(previous);
    PropContextDestroy(context);
    context = nullptr;
  }

  PropContext* context = nullptr;
  PropContext* previous = nullptr;
};

// The bytes of a one-level 32-bit picture file for a model to load as its
// texture (the kind by the ending of `name`, as "skin.bmp"), each texel
// `texel(x, y)` as 0xAARRGGBB.
template <class TexelFn>
std::vector<u8> DxTestPictureFile(const char* name, const Coord2u& dims, TexelFn texel) {
  u8** bits = ImgMemAlloc(GR_FORMAT_XRGB_8888, dims, 1, nullptr);
  for (u32 y = 0; y < dims.y; ++y)
    for (u32 x = 0; x < dims.x; ++x) {
      const u32 value = texel(x, y);
      std::memcpy(bits[0] + 4 * (dims.x * y + x), &value, 4);
    }
  TArray<u8> data;
  EXPECT_NE(ImgFileWrite(data, name, bits, nullptr, GR_FORMAT_XRGB_8888, dims, 1), 0u);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}
