// Tests of the back end through the headless window and the software device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/os/errdump/errreport.h"
#include "base/os/input/osinput.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/dx9/dxadapter.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxcompat.h"
#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxwindow.h"
#include "engine/gr/grdevice.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_device.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"

namespace {

std::u16string Name(const char16_t* text) {
  return std::u16string(text);
}

// ---- Compatibility table --------------------------------------------------

struct CompatCase {
  const char* what;
  u32 vendor, device, os;
  u64 driver;
  u32 mustHave, mustLack;
  u32 hint0, hint1;
  const char16_t* vendorName;
};

constexpr u64 kDriver6 = DxDriverVersion(6, 14, 10, 9000);

TEST(DxCompat, TableRules) {
  const CompatCase cases[] = {
      {"win 4.0 drops shaders", 0xFFFF, 0xFFFF, 0x0004, kDriver6,
       COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS | COMPAT_NO_CLIP_PLANES, 0, 2, 2, u""},
      {"win 4.10 drops shaders", 0x1002, 0x5144, 0x0A04, kDriver6,
       COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS, 0, 1, 0, u"ati"},
      {"win 4.90 drops shaders", 0x8086, 0x7800, 0x5A04, kDriver6,
       COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS, 0, 0, 0, u"intel"},
      {"nvidia on 4.10 skips setcursor", 0x10DE, 0x0020, 0x0A04, kDriver6, COMPAT_SKIP_SETCURSOR, 0,
       0, 0, u"nvidia"},
      {"nvidia on 4.90 skips setcursor", 0x10DE, 0x0020, 0x5A04, kDriver6, COMPAT_SKIP_SETCURSOR, 0,
       0, 0, u"nvidia"},
      {"nvidia on 6.0 has no reset command", 0x10DE, 0x0020, 0x0006, kDriver6,
       COMPAT_NO_RESET_COMMAND, COMPAT_SKIP_SETCURSOR, 0, 0, u"nvidia"},
      {"nvidia 5670 no multisample", 0x10DE, 0x0020, 0x0106, DxDriverVersion(6, 14, 10, 5670),
       COMPAT_NO_MULTISAMPLE, 0, 0, 0, u"nvidia"},
      {"nvidia 5673 upper bound excluded", 0x10DE, 0x0020, 0x0106, DxDriverVersion(6, 14, 10, 5673),
       0, COMPAT_NO_MULTISAMPLE, 0, 0, u"nvidia"},
      {"nvidia below 6.0.0.0", 0x10DE, 0x0020, 0x0106, DxDriverVersion(5, 99, 0, 0),
       COMPAT_WINDOWED_DEPTH16 | COMPAT_RT_DEPTH_ALWAYS, 0, 0, 0, u"nvidia"},
      {"nvidia below 6.13.10.4072", 0x10DE, 0x0020, 0x0106, DxDriverVersion(6, 13, 10, 4071),
       COMPAT_RT_DEPTH_ALWAYS, COMPAT_WINDOWED_DEPTH16, 0, 0, u"nvidia"},
      {"nvidia at 6.13.10.4072", 0x10DE, 0x0020, 0x0106, DxDriverVersion(6, 13, 10, 4072), 0,
       COMPAT_RT_DEPTH_ALWAYS | COMPAT_WINDOWED_DEPTH16, 0, 0, u"nvidia"},
      {"intel 2582", 0x8086, 0x2582, 0x0106, kDriver6,
       COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING | COMPAT_SOFTWARE_VERTEX_SHADERS |
           COMPAT_VIDMEM_64MB | 0x80 | COMPAT_NO_CLIP_PLANES,
       0, 1, 1, u"intel"},
      {"unknown vendor", 0x1234, 0x0001, 0x0106, kDriver6, COMPAT_NO_CLIP_PLANES,
       ~COMPAT_NO_CLIP_PLANES, 2, 2, u""},
      {"vendor 0x1023 empty range", 0x1023, 0x9850, 0x0106, kDriver6, COMPAT_NO_CLIP_PLANES,
       ~COMPAT_NO_CLIP_PLANES, 2, 2, u""},
      {"ati 4337 first row decides", 0x1002, 0x4337, 0x0106, DxDriverVersion(6, 14, 10, 6100),
       COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING, 0, 2, 2, u"ati"},
      {"nvidia 0324 is class 47", 0x10DE, 0x0324, 0x0106, DxDriverVersion(6, 14, 10, 5665),
       COMPAT_NO_HAZE, 0, 0, 1, u"nvidia"},
  };
  for (const CompatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DxCompatResult r = DxCompatLookup(c.vendor, c.device, c.os, c.driver);
    EXPECT_EQ(r.flags & c.mustHave, c.mustHave);
    EXPECT_EQ(r.flags & c.mustLack, 0u);
    EXPECT_EQ(r.hint[0], c.hint0);
    EXPECT_EQ(r.hint[1], c.hint1);
    EXPECT_EQ(Name(r.vendorName), Name(c.vendorName));
  }
  EXPECT_EQ(DxCompatLookup(0x1023, 0x9850, 0x0106, kDriver6).vendorClass, 9u);
  EXPECT_EQ(DxCompatLookup(0x1023, 0x9850, 0x0106, kDriver6).deviceClass, 0u);
}

// ---- Adapter capability bits ----------------------------------------------

GpuCaps BaseCaps() {
  GpuCaps caps = {};
  caps.devCaps = GPU_DEVCAPS_HWRASTERIZATION | GPU_DEVCAPS_HWTRANSFORMANDLIGHT;
  caps.textureCaps = GPU_PTEXTURECAPS_POW2;
  caps.maxVertexShaderConst = 256;
  return caps;
}

TEST(DxAdapter, CapabilityBits) {
  struct Case {
    const char* what;
    u32 ps, vs, vendor;
    std::vector<u32> samples;  // types answered, 1 = non-maskable
    u32 nonMaskableQuality;
    u32 mustHave, mustLack;
    u32 vsConstants;
    u32 nonMaskableOnly;
  };
  const Case cases[] = {
      {"ps 1.1 without vs",
       0xFFFF0101,
       0,
       0xFFFF,
       {},
       0,
       GR_CAPS_PS_1_1,
       GR_CAPS_VS_1_1 | GR_CAPS_VS_CONSTANTS,
       0,
       0},
      {"vs 1.1 without ps", 0, 0xFFFE0101, 0xFFFF, {}, 0, 0, GR_CAPS_VS_1_1 | GR_CAPS_PS_1_1, 0, 0},
      {"both",
       0xFFFF0200,
       0xFFFE0101,
       0xFFFF,
       {},
       0,
       GR_CAPS_VS_1_1 | GR_CAPS_VS_CONSTANTS | GR_CAPS_PS_1_1 | GR_CAPS_PS_1_4 | GR_CAPS_PS_2_0,
       0,
       256,
       0},
      {"4 samples only",
       0,
       0,
       0xFFFF,
       {4, 1},
       3,
       GR_CAPS_MSAA_LEVEL3,
       GR_CAPS_MSAA_LEVEL1 | GR_CAPS_MSAA_LEVEL2,
       0,
       0},
      {"nvidia non-maskable 3 levels",
       0,
       0,
       0x10DE,
       {1},
       3,
       GR_CAPS_MSAA_LEVEL1 | GR_CAPS_MSAA_LEVEL2 | GR_CAPS_MSAA_LEVEL3,
       GR_CAPS_MSAA_LEVEL4,
       0,
       1},
      {"other non-maskable 1 level",
       0,
       0,
       0xFFFF,
       {1},
       1,
       GR_CAPS_MSAA_LEVEL1 | GR_CAPS_MSAA_LEVEL3,
       GR_CAPS_MSAA_LEVEL2,
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GpuCaps caps = BaseCaps();
    caps.pixelShaderVersion = c.ps;
    caps.vertexShaderVersion = c.vs;
    DxAdapterInfo adapter = {};
    adapter.deviceType = GPU_DEVTYPE_HAL;
    adapter.vendorId = c.vendor;
    DxAdapterApplyCaps(
        caps,
        [&](u32 type, u32* quality) {
          *quality = type == 1 ? c.nonMaskableQuality : 0;
          for (u32 s : c.samples)
            if (s == type)
              return true;
          return false;
        },
        &adapter);
    EXPECT_EQ(adapter.devCaps & c.mustHave, c.mustHave);
    EXPECT_EQ(adapter.devCaps & c.mustLack, 0u);
    EXPECT_TRUE(adapter.devCaps & GR_CAPS_VALID);
    EXPECT_EQ(adapter.vsConstants, c.vsConstants);
    EXPECT_EQ(adapter.vsInstructions, c.vsConstants ? 128u : 0u);
    EXPECT_EQ(adapter.nonMaskableOnly, c.nonMaskableOnly);
    if (c.vendor == 0x10DE && c.nonMaskableOnly) {
      EXPECT_EQ(adapter.msaaQuality[3], 2u);
    }
  }
}

// ---- Executor and device through the core ---------------------------------

class DxBackendTest : public DxCoreTest {};

TEST_F(DxBackendTest, EmptyBufferAndUnhandledTypes) {
  EXPECT_EQ(Execute(nullptr, 0), DDI_RESULT_OK);
  for (u32 type : {19u, 25u, 31u, 35u, 200u}) {
    SCOPED_TRACE(type);
    DdiCommand cmd = {sizeof(DdiCommand), type};
    EXPECT_EQ(Execute(&cmd, sizeof(cmd)), DDI_RESULT_FAILED);
  }
  EXPECT_EQ(IDxNullExecute(0, 0, nullptr), DDI_RESULT_INVALID_STATE);
}

TEST_F(DxBackendTest, EnumerationFromAnotherThreadDoesNotBindIt) {
  u32 caps = 0;
  char16_t name[64] = {};
  u32 result = 99;
  std::thread worker([&] {
    DdiCmdEnumAdapter cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_ADAPTER};
    cmd.name = name;
    cmd.nameChars = 64;
    cmd.caps = &caps;
    result = IDxDdiExecute(0, sizeof(cmd), &cmd);
  });
  worker.join();
  EXPECT_EQ(result, DDI_RESULT_OK);
  EXPECT_FALSE(IDxRenderThreadBound());
  EXPECT_EQ(Name(name), u"software stand-in");
  EXPECT_TRUE(caps & GR_CAPS_HARDWARE_DEVICE);
  EXPECT_TRUE(caps & GR_CAPS_MIP_LINEAR);
  EXPECT_TRUE(caps & GR_CAPS_VS_1_1);  // the default adapter has pixel shaders too
  // Then a device from this thread passes the thread check.
  CreateDevice();
  EXPECT_TRUE(IDxRenderThreadBound());
}

TEST_F(DxBackendTest, AdapterAndModeEnumeration) {
  DdiCmdEnumAdapter bad = {};
  bad.hdr = {sizeof(bad), DDI_CMD_ENUM_ADAPTER};
  bad.adapter = 1;
  EXPECT_EQ(Execute(&bad, sizeof(bad)), DDI_RESULT_BAD_ARGUMENT);
  u32 memory = 0;
  DdiCmdEnumAdapter good = bad;
  good.adapter = 0;
  good.videoMemory = &memory;
  EXPECT_EQ(Execute(&good, sizeof(good)), DDI_RESULT_OK);
  EXPECT_EQ(memory, 256u << 20);

  u32 w = 0, h = 0, bits = 0, refresh = 0;
  DdiCmdEnumMode mode = {};
  mode.hdr = {sizeof(mode), DDI_CMD_ENUM_MODE};
  mode.width = &w;
  mode.height = &h;
  mode.colorBits = &bits;
  mode.refreshRate = &refresh;
  EXPECT_EQ(Execute(&mode, sizeof(mode)), DDI_RESULT_OK);
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 1024u);
  EXPECT_EQ(bits, 24u);
  EXPECT_EQ(refresh, 60u);
  mode.mode = 4;
  EXPECT_EQ(Execute(&mode, sizeof(mode)), DDI_RESULT_PAST_END);
  mode.adapter = 3;
  EXPECT_EQ(Execute(&mode, sizeof(mode)), DDI_RESULT_BAD_ARGUMENT);

  DxBindSetUnavailable(true);
  EXPECT_EQ(Execute(&good, sizeof(good)), DDI_RESULT_NO_D3D);
  DxBindSetUnavailable(false);
}

TEST_F(DxBackendTest, IntelClassThirtyAdapterTakesItsFlags) {
  config.adapters[0].vendorId = 0x8086;
  config.adapters[0].deviceId = 0x2582;
  config.adapters[0].tier = 1;  // no pixel shaders
  DxBindSetFactoryConfig(&config);
  u32 memory = 0;
  DdiCmdEnumAdapter cmd = {};
  cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_ADAPTER};
  cmd.videoMemory = &memory;
  EXPECT_EQ(Execute(&cmd, sizeof(cmd)), DDI_RESULT_OK);
  EXPECT_EQ(memory, 64u << 20);
  DxAdapterInfo adapter = {};
  ASSERT_TRUE(IDxAdapterGet(0, &adapter));
  EXPECT_EQ(Name(adapter.vendorName), u"intel");
  // Software vertex shaders set version 1.1 and transform-and-light, but
  // without pixel shaders the vertex-shader bit is dropped again.
  EXPECT_EQ(adapter.vertexShaderVersion, 0xFFFE0101u);
  EXPECT_TRUE(adapter.devCaps & GR_CAPS_HARDWARE_TNL);
  EXPECT_FALSE(adapter.devCaps & GR_CAPS_VS_1_1);
}

TEST_F(DxBackendTest, HeadlessDeviceRunsThreeFrames) {
  CreateDevice();
  EXPECT_EQ(context->backBufferWidth, 320u);
  EXPECT_EQ(context->backBufferHeight, 240u);
  EXPECT_TRUE(context->stencil);
  EXPECT_TRUE(GrDeviceGetMetric(device, GR_METRIC_CAPS) & GR_CAPS_STENCIL);
  for (int i = 0; i < 3; ++i)
    GrDeviceEndFrame(device);
  EXPECT_EQ(context->device->FrameCount(), 3u);
  EXPECT_EQ(context->frameCounter, 4u);
  u32 w = 0, h = 0;
  std::vector<u32> pixels;
  ASSERT_TRUE(WinHeadlessGetFrame(context->devWindow, &w, &h, &pixels));
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 240u);
}

TEST_F(DxBackendTest, TheFirstDeviceDescribesItselfInCrashReports) {
  CreateDevice();
  // Written once per process, by whichever device came first.
  ErrorReport* report = ErrorReportCreate();
  ASSERT_NE(report, nullptr);
  ErrorReportExtraSections(report);
  const std::string text(report->text, report->used);
  ErrorReportRelease(report);
  EXPECT_NE(text.find("*--> DirectX Device Info <--*\r\nVendorId    = 0xffff\r\n"
                      "DeviceId    = 0xffff\r\nVersion     = 1.0.0000.0001\r\n"
                      "Description = software stand-in\r\nCompat      = 0x"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nVidMem      = 256 MB\r\n"), std::string::npos) << text;
}

TEST_F(DxBackendTest, DepthFallsBackToD16WithoutStencil) {
  GpuFactoryConfig plain;
  DxBindSetFactoryConfig(&plain);
  IDxGetD3D()->CallLog().Script(
      {GPU_CALL_CREATE_DEVICE, GPU_ERR_NOTAVAILABLE, 0, 0, 0xFF, GPU_FMT_D24S8});
  CreateDevice();
  EXPECT_FALSE(context->stencil);
  EXPECT_EQ(context->depthFormat, GPU_FMT_D16);
  EXPECT_FALSE(GrDeviceGetMetric(device, GR_METRIC_CAPS) & GR_CAPS_STENCIL);
}

TEST_F(DxBackendTest, LostDeviceIsResetOnceAndNextPresentSkipped) {
  CreateDevice();
  GrDeviceEndFrame(device);
  const u32 resets = GrDeviceGetResetCount(device);
  OsInputReset();
  Calls().Script({GPU_CALL_PRESENT, GPU_ERR_DEVICELOST, 1});
  GrDeviceEndFrame(device);  // present answers lost
  EXPECT_TRUE(context->devLost);
  // The next update with the restore bit rebuilds the device.
  ASSERT_TRUE(IDxDeviceUpdate(context, DX_UPDATE_RESTORE | DX_UPDATE_REBUILD));
  EXPECT_FALSE(context->devLost);
  EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
  EXPECT_EQ(Records(OS_MSG_APP_DEVICE_RESET), 1u);  // message 0x8001
  const u32 before = context->device->FrameCount();
  GrDeviceEndFrame(device);  // skipped by the core after the reset
  EXPECT_EQ(context->device->FrameCount(), before);
  GrDeviceEndFrame(device);
  EXPECT_EQ(context->device->FrameCount(), before + 1);
}

TEST_F(DxBackendTest, FailedResetLeavesTheDeviceLost) {
  CreateDevice();
  Calls().Script({GPU_CALL_RESET, GPU_ERR_DEVICELOST, 2});
  EXPECT_FALSE(IDxDeviceUpdate(context, DX_UPDATE_REBUILD));
  EXPECT_TRUE(context->devLost);
  // A draw batch in a lost device with an open scene is skipped with 0.
  context->inScene = true;
  DdiCmdDrawBatch batch = {};
  batch.hdr = {sizeof(batch), DDI_CMD_DRAW_BATCH};
  batch.batchBytes = sizeof(batch);
  EXPECT_EQ(Execute(&batch, sizeof(batch), context->deviceId), DDI_RESULT_OK);
  context->inScene = false;
  // The next rebuild succeeds.
  EXPECT_TRUE(IDxDeviceUpdate(context, DX_UPDATE_REBUILD));
  EXPECT_FALSE(context->devLost);
}

TEST_F(DxBackendTest, WindowMessagesReachTheCore) {
  CreateDevice();
  const HWin window = context->devWindow;
  WinSetClientSize(window, 400, 300);  // sends the size message
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_WIDTH), 400u);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_HEIGHT), 300u);
  ASSERT_TRUE(GrDeviceValidate(device));  // the pending size rebuilds
  EXPECT_EQ(context->backBufferWidth, 400u);
  // Closing only reaches the input queue; the window stays.
  OsInputReset();
  WinSendMessage(window, WINMSG_CLOSE, 0, 0);
  EXPECT_TRUE(WinIsWindow(window));
  EXPECT_EQ(Queued(), 1u);
  // Alt+Enter switches to full screen at desktop size, and back.
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_FULLSCREEN);
  EXPECT_EQ(context->backBufferWidth, 1280u);
  EXPECT_EQ(WinSendMessage(window, DX_WM_NCHITTEST, 0, 0), std::intptr_t(DX_HTCLIENT));
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
  // Other key-menu requests are swallowed.
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 'f');
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
}

TEST_F(DxBackendTest, DisableCapsWithdrawsVertexShaderConstants) {
  GpuFactoryConfig config2;
  DxBindSetFactoryConfig(&config2);
  CreateDevice();
  context->adapter.devCaps |= GR_CAPS_VS_1_1 | GR_CAPS_VS_CONSTANTS;
  DdiCmdDisableCaps cmd = {};
  cmd.hdr = {sizeof(cmd), DDI_CMD_DISABLE_CAPS};
  cmd.disabledDevCaps = GR_CAPS_VS_1_1;
  EXPECT_EQ(Execute(&cmd, sizeof(cmd), context->deviceId), DDI_RESULT_OK);
  EXPECT_FALSE(GrDeviceGetMetric(device, GR_METRIC_CAPS) & GR_CAPS_VS_CONSTANTS);
}

}  // namespace

// ---- Device choice --------------------------------------------------------

// Without a factory configuration of its own, binding draws through the
// device the player's setting chooses (the user's "GraphicsDevice" value,
// or a setting given in its place) and logs one line saying which and why;
// a setting that names no device is logged and read as automatic.
TEST(DxBindDeviceChoice, TheSettingChoosesTheDeviceAndOneLineSaysWhy) {
  char folder[] = "/tmp/qvdxregXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  RegSetFolder(folder);
  const std::u16string key = std::u16string(u"Software\\Kestrava\\") + AppGetName();
  auto setPlayers = [&](const char16_t* text) {
    RegKey* k = RegKeyCreate(REG_SCOPE_USER, key.c_str(), nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(RegValueSetString(k, u"GraphicsDevice", text), REG_OK);
    RegKeyClose(k);
  };
  const bool haveGl = gltest::GpuDeviceConfig() != nullptr;
  const std::u16string automatic =
      haveGl ? u"Graphics device: OpenGL (" : u"Graphics device: software (";
  const struct {
    const char16_t* players;  // the user's value; null: none
    const char16_t* given;    // DxBindSetDeviceSetting's text; null: the player's
    bool gpu;
    std::vector<std::u16string> lines;  // what binding logs, each line's start
  } cases[] = {
      {nullptr, nullptr, haveGl, {automatic}},
      {u"software", nullptr, false, {u"Graphics device: software (the setting asks for it)"}},
      {u"Software",
       u"GPU",
       haveGl,
       {haveGl ? u"Graphics device: OpenGL ("
               : u"Graphics device: software (the GPU device was asked for, but "}},
      {u"software", u"", haveGl, {automatic}},
      {u"vulkan",
       nullptr,
       haveGl,
       {u"Graphics device setting \"vulkan\" names no device (auto, software or gpu); choosing "
        u"automatically",
        automatic}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.players ? "player's value" : "no value")
                                    << (c.given ? ", a setting given" : ""));
    if (c.players)
      setPlayers(c.players);
    else
      RegKeyDelete(REG_SCOPE_USER, key.c_str());
    LogQueue* log = LogQueueCreate(0);
    DxBindSetFactoryConfig(nullptr);
    DxBindSetDeviceSetting(c.given);
    ASSERT_TRUE(IDxBindAddRef());
    std::vector<std::u16string> lines;
    u32 severity = 0;
    while (const char16_t* line = LogQueueGet(log, &severity))
      lines.emplace_back(line);
    LogQueueDestroy(log);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << std::string(lines[i].begin(), lines[i].end());
    // The program says the same on its terminal.
    const std::string said = DxBindDeviceLine();
    EXPECT_EQ(u"Graphics device: " + std::u16string(said.begin(), said.end()), lines.back());
    // The factory's adapter is the chosen device's: the GPU device names its context.
    CGpuFactory* factory = IDxGetD3D();
    ASSERT_TRUE(factory);
    GpuAdapterIdentifier id = {};
    ASSERT_EQ(factory->GetAdapterIdentifier(0, 0, &id), GPU_OK);
    EXPECT_EQ(std::string(id.driver).rfind("OpenGL ", 0) == 0, c.gpu) << id.driver;
    IDxBindRelease();
  }
  DxBindSetDeviceSetting(nullptr);
  RegSetFolder(nullptr);
  std::filesystem::remove_all(folder);
}

// The GPU device chosen, a device that got no OpenGL context (its window
// offered none) draws in software: the line says so, logged as a warning;
// a later device that draws through OpenGL puts the choice back.
TEST(DxBindDeviceChoice, ADeviceWithoutAnOpenGlContextIsSaidToDrawInSoftware) {
  if (!gltest::GpuDeviceConfig())
    GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine";
  DxBindSetFactoryConfig(nullptr);
  DxBindSetDeviceSetting(u"gpu");
  ASSERT_TRUE(IDxBindAddRef());
  const std::string chosen = DxBindDeviceLine();
  EXPECT_EQ(chosen.rfind("OpenGL (", 0), 0u) << chosen;
  LogQueue* log = LogQueueCreate(0);
  {
    DxTestDevice software;  // a factory of its own: the device's own rasteriser
    ASSERT_NE(software.device, nullptr);
    IDxBindNoteDevice(*software.device);
    EXPECT_EQ(DxBindDeviceLine(), "software (the GPU device got no OpenGL context for its window)");
    IDxBindNoteDevice(*software.device);
  }
  {
    CGpuCaptureTarget capture;
    GpuPresentParams params = {};
    params.backBufferWidth = params.backBufferHeight = 16;
    params.backBufferFormat = GPU_FMT_X8R8G8B8;
    params.windowed = 1;
    params.swapEffect = GPU_SWAPEFFECT_DISCARD;
    params.target = &capture;
    CGpuDevice* device = nullptr;
    ASSERT_EQ(IDxGetD3D()->CreateDevice(0, GPU_DEVTYPE_HAL, &capture,
                                        GPU_CREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              GPU_OK);
    IDxBindNoteDevice(*device);
    EXPECT_EQ(DxBindDeviceLine(), chosen);
    device->Release();
  }
  std::vector<std::pair<u32, std::u16string>> lines;
  u32 severity = 0;
  while (const char16_t* line = LogQueueGet(log, &severity))
    lines.emplace_back(severity, line);
  LogQueueDestroy(log);
  // One line per change: the same note twice logs once.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(2u, std::u16string(u"Graphics device: software (the GPU "
                                                        u"device got no OpenGL context for its "
                                                        u"window)")));
  EXPECT_EQ(lines[1].first, 1u);
  EXPECT_EQ(lines[1].second, u"Graphics device: " + std::u16string(chosen.begin(), chosen.end()));
  IDxBindRelease();
  DxBindSetDeviceSetting(nullptr);
}
