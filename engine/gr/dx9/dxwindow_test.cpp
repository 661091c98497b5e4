// The game window's hardware cursor, gamma ramp, monitor placement,
// pointer confinement and input-method operations, through the headless
// window layer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxwindow.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"
#include "platform/window/imm.h"
#include "platform/window/window_cursor.h"
#include "platform/window/window_monitor.h"
#include "platform/window/window_show.h"

namespace {

class DxWindowTest : public DxCoreTest {
 protected:
  // A square ARGB texture: alpha 255 on the left half, 64 on the right;
  // the colour tells the pixel's position (x in red, y in green).
  HGrTexture CursorTexture(u32 side) {
    u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {side, side}, 1, nullptr);
    auto* p = reinterpret_cast<u32*>(bits[0]);
    for (u32 y = 0; y < side; ++y)
      for (u32 x = 0; x < side; ++x)
        p[y * side + x] = (x < side / 2 ? 0xFFu : 0x40u) << 24 | x << 16 | y << 8 | 0x56;
    const HGrTexture texture =
        GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {side, side}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
    handles.push_back(texture);
    return texture;
  }
  // Sends command 4 and runs it.
  void SetCursor(HGrTexture texture, s32 hotX, s32 hotY) {
    GrDeviceSetCursor(device, texture, hotX, hotY);
    GrDeviceEndFrame(device);
  }
  WinCursorImage Shown() {
    WinCursorImage image;
    EXPECT_TRUE(WinGetCursorImage(WinGetWindowCursor(context->devWindow), &image));
    return image;
  }
};

// ---- Hardware cursor ------------------------------------------------------

TEST_F(DxWindowTest, TheWindowShowsNoPointerUntilTheGameGivesItACursor) {
  CreateDevice();
  const WinCursorImage blank = Shown();
  EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->blankCursor);
  EXPECT_EQ(blank.width, 32);
  EXPECT_EQ(blank.pixels, std::vector<u32>(32 * 32, 0));
}

TEST_F(DxWindowTest, CursorImageComesFromTheTextureWithItsHotSpot) {
  struct Case {
    const char* what;
    u32 side;
    // Pixels of the shown 32 x 32 image.
    u32 x, y, want;
  };
  const Case cases[] = {
      {"opaque half keeps its colour", 32, 3, 9, 0xFF030956},
      {"alpha below 128 is transparent", 32, 20, 9, 0},
      {"a larger texture gives its top-left part", 64, 31, 31, 0xFF1F1F56},
      {"a larger texture gives its top-left part", 64, 30, 2, 0xFF1E0256},
      {"a smaller texture is padded with transparency", 16, 7, 15, 0xFF070F56},
      {"a smaller texture is padded with transparency", 16, 4, 16, 0},
  };
  CreateDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCursor(CursorTexture(c.side), 5, 7);
    ASSERT_NE(context->cursor, 0u);
    EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->cursor);
    const WinCursorImage image = Shown();
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    EXPECT_EQ(image.hotX, 5);
    EXPECT_EQ(image.hotY, 7);
    EXPECT_EQ(image.pixels[c.y * 32 + c.x], c.want);
  }
}

TEST_F(DxWindowTest, HidingTheCursorShowsNoPointer) {
  CreateDevice();
  SetCursor(CursorTexture(32), 0, 0);
  const std::uintptr_t shown = context->cursor;
  SetCursor(nullptr, 0, 0);
  EXPECT_EQ(context->cursor, 0u);
  EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->blankCursor);
  WinCursorImage gone;
  EXPECT_FALSE(WinGetCursorImage(shown, &gone));  // the old cursor is freed
}

TEST_F(DxWindowTest, ADesktopWithoutColourCursorsKeepsItsOwnPointer) {
  CreateDevice();
  WinHeadlessSetCursorSupport(false);
  SetCursor(CursorTexture(32), 0, 0);
  EXPECT_EQ(context->cursor, 0u);
  EXPECT_EQ(WinGetWindowCursor(context->devWindow), 0u);  // the desktop's pointer
  // Hidden on purpose, the pointer goes.
  SetCursor(nullptr, 0, 0);
  EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->blankCursor);
}

TEST_F(DxWindowTest, AnAdapterWithoutAHardwareDeviceRefusesTheCursor) {
  CreateDevice();
  SetCursor(CursorTexture(32), 0, 0);
  const std::uintptr_t shown = context->cursor;
  context->adapter.devCaps &= ~GR_CAPS_HARDWARE_DEVICE;
  DdiCmdSetCursor cmd = {};
  cmd.hdr = {sizeof(cmd), DDI_CMD_SET_CURSOR};
  cmd.textureId = DDI_INVALID_ID;
  EXPECT_EQ(Execute(&cmd, sizeof(cmd), context->deviceId), DDI_RESULT_INVALID_STATE);
  EXPECT_EQ(context->cursor, shown);  // the previous cursor stays
}

TEST_F(DxWindowTest, TheCursorSurvivesEveryKindOfRebuild) {
  CreateDevice();
  SetCursor(CursorTexture(32), 2, 3);
  // Multisampling alone rebuilds the device without touching the cursor
  // bits; the size and the restoration of a lost device rebuild the cursor.
  for (u32 bits : {0x100u, 0x2000u, DX_UPDATE_RESTORE}) {
    SCOPED_TRACE(bits);
    ASSERT_TRUE(IDxDeviceUpdate(context, bits));
    ASSERT_NE(context->cursor, 0u);
    EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->cursor);
    EXPECT_EQ(Shown().pixels[0], 0xFF000056u);
  }
  // The pointer moving over the window shows it again after another
  // program changed it.
  WinSetWindowCursor(context->devWindow, 0);
  WinSendMessage(context->devWindow, WINMSG_MOUSEMOVE, 0, WinPackPoint(4, 4));
  EXPECT_EQ(WinGetWindowCursor(context->devWindow), context->cursor);
}

TEST_F(DxWindowTest, OnASixteenBitDisplayTheColourKeepsSixteenBits) {
  config.adapters[0].modes[0].format = GPU_FMT_R5G6B5;
  DxBindSetFactoryConfig(&config);
  CreateDevice();
  ASSERT_EQ(context->displayMode.format, u32(GPU_FMT_R5G6B5));
  SetCursor(CursorTexture(32), 0, 0);
  // (0x12, 0x34, 0x56) through 5-6-5 (rounded to the nearest) and back.
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {32, 32}, 1, nullptr);
  auto* p = reinterpret_cast<u32*>(bits[0]);
  for (u32 i = 0; i < 32 * 32; ++i)
    p[i] = 0xFF123456;
  const HGrTexture plain =
      GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {32, 32}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
  handles.push_back(plain);
  SetCursor(plain, 0, 0);
  EXPECT_EQ(Shown().pixels[100], 0xFF10345Au);
}

// ---- Gamma ramp -----------------------------------------------------------

TEST_F(DxWindowTest, GammaMetricSetsTheRampAndShapesTheFrame) {
  struct Case {
    const char* what;
    u32 metric;
    float gamma;
  };
  const Case cases[] = {
      {"0 stands for 1.0", 0, 1.0f},
      {"2.0 brightens", 2 << 16, 2.0f},
      {"0.5 darkens", 1 << 15, 0.5f},
  };
  CreateDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_GAMMA, c.metric);
    ASSERT_TRUE(GrDeviceValidate(device));
    GpuGammaRamp ramp = {};
    context->device->GetGammaRamp(0, &ramp);
    for (u32 i : {0u, 64u, 128u, 200u}) {
      const u16 want = u16(std::floor(65535.0f * std::pow(float(i) / 255.0f, 1.0f / c.gamma)));
      EXPECT_EQ(ramp.red[i], want) << i;
      EXPECT_EQ(ramp.blue[i], want) << i;
    }
    GrDeviceClear(device, GR_CLEAR_COLOR, 0xFF404040);
    GrDeviceEndFrame(device);
    u32 w = 0, h = 0;
    std::vector<u32> pixels;
    ASSERT_TRUE(WinHeadlessGetFrame(context->devWindow, &w, &h, &pixels));
    EXPECT_EQ(pixels[0] & 0xFF, u32(ramp.green[0x40] >> 8));
  }
}

TEST_F(DxWindowTest, AnUnchangedRampStillReachesTheDevice) {
  CreateDevice();
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_GAMMA, 3 << 16);
  ASSERT_TRUE(GrDeviceValidate(device));
  GpuGammaRamp first = {}, second = {};
  context->device->GetGammaRamp(0, &first);
  const u64 calls = Calls().Count(GPU_CALL_SET_GAMMA_RAMP);
  IDxDeviceSetGamma(context);
  context->device->GetGammaRamp(0, &second);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_GAMMA_RAMP), calls + 1);
  EXPECT_EQ(second.red[255], first.red[255] ^ 1);
  EXPECT_EQ(second.green[255], first.green[255] ^ 1);
  EXPECT_EQ(second.red[254], first.red[254]);
}

TEST_F(DxWindowTest, NoRampWithoutTheCapOrTheMetric) {
  struct Case {
    const char* what;
    bool adapterHasRamp;
    bool setMetric;
  };
  for (const Case& c :
       {Case{"adapter without a ramp", false, true}, Case{"metric never written", true, false}}) {
    SCOPED_TRACE(c.what);
    config.adapters[0].gammaRamp = c.adapterHasRamp;
    DxBindSetFactoryConfig(&config);
    CreateDevice();
    EXPECT_EQ((context->adapter.devCaps & GR_CAPS_GAMMA_RAMP) != 0, c.adapterHasRamp);
    if (c.setMetric) {
      GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_GAMMA, 2 << 16);
      ASSERT_TRUE(GrDeviceValidate(device));
    }
    EXPECT_EQ(Calls().Count(GPU_CALL_SET_GAMMA_RAMP), 0ull);
    HandleClose(device);
    device = nullptr;
  }
}

// ---- Monitors -------------------------------------------------------------

// The primary monitor, and a larger one to its right with its panel on top.
const std::vector<WinMonitorInfo> kTwoMonitors = {
    {{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
    {{1280, 0, 3200, 1080}, {1280, 30, 3200, 1080}},
};

TEST_F(DxWindowTest, MovingToAnotherMonitorRebuildsTheDeviceForIt) {
  WinHeadlessSetMonitors(kTwoMonitors);
  CreateDevice();
  EXPECT_EQ(context->monitor, 1u);
  const u32 resets = GrDeviceGetResetCount(device);
  // The player drags the window onto the second monitor.
  WinSetPosition(context->devWindow, 2000, 400);
  WinSendMessage(context->devWindow, WINMSG_MOVE, 0, WinPackPoint(2000, 400));
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(context->monitor, 2u);
  EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_X), 2000u);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_Y), 400u);
  // A move within the monitor only places the window.
  WinSetPosition(context->devWindow, 2100, 400);
  WinSendMessage(context->devWindow, WINMSG_MOVE, 0, WinPackPoint(2100, 400));
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
  s32 x = 0, y = 0;
  ASSERT_TRUE(WinGetPosition(context->devWindow, &x, &y));
  EXPECT_EQ(x, 2100);
}

TEST_F(DxWindowTest, WindowsStayOnTheirMonitorsWorkArea) {
  struct Case {
    const char* what;
    s32 x, y, w, h;
    u32 borderless, flags;
    s32 want[4];
  };
  const s32 t = WIN_BORDER_TOP;
  const Case cases[] = {
      {"inside: unchanged", 1400, 200, 320, 240, 0, 0, {1400, 200, 1720, 440}},
      {"too large: shrunk to the work area",
       1300,
       100,
       3000,
       2000,
       0,
       0,
       {1300, 100, 1300 + 1920, 100 + 1050 - t}},
      {"above the work area: the title stays below the panel",
       1400,
       0,
       320,
       240,
       0,
       0,
       {1400, 30 + t, 1720, 30 + t + 240}},
      {"far left: the title's height stays on the monitor",
       -5000,
       200,
       320,
       240,
       0,
       0,
       {1280 + t - 320, 200, 1280 + t, 440}},
      {"far right", 9000, 200, 320, 240, 0, 0, {3200 - t, 200, 3200 - t + 320, 440}},
      {"new frame style: the work area's corner",
       1400,
       500,
       320,
       240,
       0,
       0x80000,
       {1280, 30 + t, 1600, 30 + t + 240}},
      {"borderless 1: the work area", 1400, 500, 320, 240, 1, 0, {1280, 30, 3200, 1080}},
      {"borderless 2: the whole monitor", 1400, 500, 320, 240, 2, 0, {1280, 0, 3200, 1080}},
  };
  WinHeadlessSetMonitors(kTwoMonitors);
  CreateDevice();
  WinSetPosition(context->devWindow, 2000, 400);  // on the second monitor
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_X, u32(c.x));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_Y, u32(c.y));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, u32(c.w));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, u32(c.h));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, c.borderless);
    IDxDeviceCalcWindowRect(context, c.flags);
    EXPECT_EQ(context->monitor, 2u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(context->clientRect[i], c.want[i]) << i;
    // Written back to the core (read as the back end reads it, without
    // applying the pending borderless change).
    u32 x = 0, width = 0;
    IDxCallbacks()->deviceGetMetric(context->deviceId, GR_METRIC_X, &x);
    IDxCallbacks()->deviceGetMetric(context->deviceId, GR_METRIC_WIDTH, &width);
    EXPECT_EQ(x, u32(c.want[0]));
    EXPECT_EQ(width, u32(c.want[2] - c.want[0]));
  }
}

TEST_F(DxWindowTest, ADisplayChangeFitsTheWindowToTheNewDesktop) {
  CreateDevice(1000, 700);
  // The desktop shrinks to one small display.
  WinHeadlessSetMonitors({{{0, 0, 800, 600}, {0, 0, 800, 560}}});
  WinSendMessage(context->devWindow, DX_WM_DISPLAYCHANGE, 32, WinPackPoint(800, 600));
  EXPECT_EQ(context->workArea[2], 800);
  EXPECT_EQ(context->workArea[3], 560);
  EXPECT_EQ(context->backBufferWidth, 800u);
  EXPECT_EQ(context->backBufferHeight, u32(560 - WIN_BORDER_TOP));
}

// ---- Window frame ---------------------------------------------------------

TEST_F(DxWindowTest, ANewTitleReachesTheWindow) {
  CreateDevice();
  GrDeviceSetTitle(device, u"Kestrava \u00e9");
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(WinGetTitle(context->devWindow), "Kestrava \xc3\xa9");
}

TEST_F(DxWindowTest, TheWindowsFrameFollowsTheMode) {
  CreateDevice();
  const HWin window = context->devWindow;
  EXPECT_EQ(WinGetStyle(window), WIN_STYLE_FRAMED);
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  EXPECT_EQ(WinGetStyle(window), WIN_STYLE_FULLSCREEN);
  s32 x = -1, y = -1;
  ASSERT_TRUE(WinGetPosition(window, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  EXPECT_EQ(WinGetStyle(window), WIN_STYLE_FRAMED);
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, 2);
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(WinGetStyle(window), WIN_STYLE_BORDERLESS);
  // Hidden mode hides the window; windowed shows it again.
  GrDeviceSetMode(device, GR_MODE_HIDDEN);
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_HIDDEN);
  GrDeviceSetMode(device, GR_MODE_WINDOWED);
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_NORMAL);
  // A minimised window keeps its frame through a rebuild.
  WinShow(window, WIN_SHOW_MINIMIZED);
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, 0);
  ASSERT_TRUE(GrDeviceValidate(device));
  EXPECT_EQ(WinGetStyle(window), WIN_STYLE_BORDERLESS);
}

// ---- Pointer confinement --------------------------------------------------

TEST_F(DxWindowTest, AnActiveFullScreenGameConfinesThePointer) {
  CreateDevice();
  const HWin window = context->devWindow;
  HWin clipped = 0;
  WinRect rect = {};
  // Windowed, activation leaves the pointer free.
  WinSendMessage(window, WINMSG_ACTIVATEAPP, 1, 0);
  EXPECT_FALSE(WinGetCursorClip(&clipped, &rect));
  // Alt+Enter while active: full screen, confined to the whole client area.
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  ASSERT_EQ(GrDeviceGetMode(device), GR_MODE_FULLSCREEN);
  ASSERT_TRUE(WinGetCursorClip(&clipped, &rect));
  EXPECT_EQ(clipped, window);
  EXPECT_EQ(rect.right, 1280);
  EXPECT_EQ(rect.bottom, 1024);
  // Deactivation frees it, activation confines it again.
  WinSendMessage(window, WINMSG_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(WinGetCursorClip(&clipped, &rect));
  WinSendMessage(window, WINMSG_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(WinGetCursorClip(&clipped, &rect));
  // Back to a window, and when the window goes, the pointer is free.
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  ASSERT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
  EXPECT_FALSE(WinGetCursorClip(&clipped, &rect));
  WinSendMessage(window, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
  ASSERT_TRUE(WinGetCursorClip(&clipped, &rect));
  HandleClose(device);
  device = nullptr;
  EXPECT_FALSE(WinGetCursorClip(&clipped, &rect));
}

// ---- Input-method operations -----------------------------------------------

// The window operations the edit controls rely on, carried out through the
// input-method bridge: what the window's input method is asked, in order.
TEST_F(DxWindowTest, WindowOperationsReachTheInputMethod) {
  CreateDevice();
  struct Step {
    u32 operation;
    u32 arg;
    bool enabledAfter;
    std::vector<WinImeNotification> asked;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"1 switches it on, 0 off", {{1, 0, true, {}}, {0, 0, false, {}}}},
      {"2 follows the closing of the candidate list",
       {{2, 0, false, {{WIN_NI_CLOSECANDIDATE, 0, 0}}}}},
      {"3 picks a candidate", {{3, 7, false, {{WIN_NI_SELECTCANDIDATESTR, 0, 7}}}}},
      {"4 shows the page of a candidate",
       {{4, 12, false,
         {{WIN_NI_SELECTCANDIDATESTR, 0, 12}, {WIN_NI_SETCANDIDATE_PAGESTART, 0, 12}}}}},
      {"5 cancels the composition", {{5, 0, false, {{WIN_NI_COMPOSITIONSTR, WIN_CPS_CANCEL, 0}}}}},
      {"6 completes it", {{6, 0, false, {{WIN_NI_COMPOSITIONSTR, WIN_CPS_COMPLETE, 0}}}}},
      {"an edit losing the focus: 5, 2, 0",
       {{1, 0, true, {}},
        {6, 0, true, {{WIN_NI_COMPOSITIONSTR, WIN_CPS_COMPLETE, 0}}},
        {5, 0, true, {{WIN_NI_COMPOSITIONSTR, WIN_CPS_CANCEL, 0}}},
        {2, 0, true, {{WIN_NI_CLOSECANDIDATE, 0, 0}}},
        {0, 0, false, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WinImeSetEnabled(false);
    WinImeTakeNotifications();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.operation);
      EXPECT_TRUE(GrDeviceWindowCommand(device, step.operation, step.arg, 0));
      EXPECT_EQ(WinImeIsEnabled(), step.enabledAfter);
      const std::vector<WinImeNotification> asked = WinImeTakeNotifications();
      ASSERT_EQ(asked.size(), step.asked.size());
      for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].action, step.asked[i].action);
        EXPECT_EQ(asked[i].index, step.asked[i].index);
        EXPECT_EQ(asked[i].value, step.asked[i].value);
      }
    }
  }
}

}  // namespace
