#include "engine/gr/dx9/dxwindow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/ime/imeinput.h"
#include "base/os/input/osinput.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxperf.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/img/imgfmt.h"
#include "platform/gpu/gpu_device.h"
#include "platform/present/present.h"
#include "platform/window/window.h"
#include "platform/window/window_cursor.h"
#include "platform/window/window_monitor.h"
#include "platform/window/window_show.h"

namespace {

// The window's context: the window layer keeps no user data, so the
// procedure finds its context here. While a window is being created its
// context is not in the list yet and comes from s_creating.
std::vector<std::pair<HWin, DxDeviceContext*>> s_windows;
DxDeviceContext* s_creating = nullptr;
u32 s_visibleCount = 0;

DxDeviceContext* ContextOf(HWin window) {
  for (const auto& [handle, context] : s_windows)
    if (handle == window)
      return context;
  return s_creating;
}

void Forget(HWin window) {
  std::erase_if(s_windows, [&](const auto& entry) { return entry.first == window; });
}

const DdiCallbacks& Callbacks() {
  return *IDxCallbacks();
}

bool GetMetric(const DxDeviceContext* context, u32 metric, u32* value) {
  return Callbacks().deviceGetMetric(context->deviceId, metric, value);
}

void SetMetric(const DxDeviceContext* context, u32 metric, u32 value, bool notify) {
  if (context->devMode < GR_MODES)
    Callbacks().deviceSetModeMetric(context->deviceId, context->devMode, metric, value,
                                    notify ? 1 : 0);
}

s32 LowWord(u32 value) {
  return s16(value & 0xFFFF);
}
s32 HighWord(u32 value) {
  return s16(value >> 16);
}

// Switches the mode and rebuilds; false when the device could not be made.
bool SwitchMode(DxDeviceContext* context, u32 mode) {
  Callbacks().deviceSetMode(context->deviceId, mode, 0);
  return IDxDeviceUpdate(context, DX_UPDATE_RESTORE);
}

void ToggleFullScreen(DxDeviceContext* context) {
  const u32 from = context->devMode;
  if (from != GR_MODE_WINDOWED && from != GR_MODE_FULLSCREEN)
    return;
  const u32 to = from == GR_MODE_WINDOWED ? GR_MODE_FULLSCREEN : GR_MODE_WINDOWED;
  if (SwitchMode(context, to))
    return;
  if (from == GR_MODE_WINDOWED) {
    u32 refresh = 0;
    const bool hadRefresh = GetMetric(context, GR_METRIC_REFRESH, &refresh);
    Callbacks().deviceSetModeMetric(context->deviceId, to, GR_METRIC_REFRESH, 0, 0);
    if (IDxDeviceUpdate(context, DX_UPDATE_RESTORE))
      return;
    if (hadRefresh)
      Callbacks().deviceSetModeMetric(context->deviceId, to, GR_METRIC_REFRESH, refresh, 0);
  }
  SwitchMode(context, from);
}

// Activation confines the pointer to a full-screen game and deactivation
// frees it. The sticky-keys shortcut (five presses of Shift) is left alone:
// the desktops this runs on have no such shortcut switched on by default,
// and changing an accessibility setting of the whole desktop, which a crash
// would leave changed, is not the game's business.
void OnActivateApp(DxDeviceContext* context, bool active) {
  IDxDeviceConfineCursor(context, active);
}

constexpr u32 kCursorSide = 32;
constexpr u32 kCursorPixels = kCursorSide * kCursorSide;

// Level 0 of the cursor texture as alpha and colour. A texture of another
// size than 32 x 32 gives its top-left part, the rest transparent, so the
// buffers never receive more than they hold. The colour goes through the
// display's depth (5-6-5 on a 16-bit display).
void ReadCursorTexture(const DxDeviceContext* context, u8* alpha, u32* colour) {
  const DdiCallbacks& callbacks = Callbacks();
  const u32 id = context->cursorTexture;
  Coord2u dims = {0, 0};
  u32 levels = 0, flags = 0;
  callbacks.textureGetLevelInfo(id, &dims, &levels, &flags);
  const bool wide = IDxIs32BitFormat(context->displayMode.format);
  u16 narrow[kCursorPixels] = {};
  void* colourOut = wide ? static_cast<void*>(colour) : static_cast<void*>(narrow);
  const u32 colourFormat = wide ? GR_FORMAT_ARGB_8888 : GR_FORMAT_RGB_565;
  const u32 colourPitch = wide ? kCursorSide * 4 : kCursorSide * 2;
  if (dims.x == kCursorSide && dims.y == kCursorSide) {
    callbacks.textureBlt(id, alpha, GR_FORMAT_A_8, kCursorSide, 0);
    callbacks.textureBlt(id, colourOut, colourFormat, colourPitch, 0);
  } else if (dims.x && dims.y) {
    const Rect2u source = {0, 0, std::min(dims.x, kCursorSide), std::min(dims.y, kCursorSide)};
    const Coord2u origin = {0, 0}, side = {kCursorSide, kCursorSide};
    u8* alphaLevels[1] = {alpha};
    u8* colourLevels[1] = {static_cast<u8*>(colourOut)};
    const u32 alphaPitch[1] = {kCursorSide};
    const u32 colourPitches[1] = {colourPitch};
    callbacks.textureBltRect(id, alphaLevels, GR_FORMAT_A_8, origin, side, alphaPitch, source, 1);
    callbacks.textureBltRect(id, colourLevels, colourFormat, origin, side, colourPitches, source,
                             1);
  }
  if (!wide) {
    for (u32 i = 0; i < kCursorPixels; ++i) {
      const u32 v = narrow[i];
      colour[i] = ImgUp5(v >> 11) << 16 | ImgUp6((v >> 5) & 0x3F) << 8 | ImgUp5(v & 0x1F);
    }
  }
}

}  // namespace

u32& IDxVisibleDeviceCount() {
  return s_visibleCount;
}

bool IDxDeviceWindowCreate(DxDeviceContext* context) {
  WinRect work = {};
  WinGetWorkArea(&work);
  context->workArea[0] = work.left;
  context->workArea[1] = work.top;
  context->workArea[2] = work.right;
  context->workArea[3] = work.bottom;
  ImeInitialize();
  const char* title =
      Callbacks().deviceGetTitle ? Callbacks().deviceGetTitle(context->deviceId) : nullptr;
  s_creating = context;
  const HWin window = WinCreate(title ? title : "", work.left, work.top, work.right - work.left,
                                work.bottom - work.top, IDxDeviceWndProc);
  s_creating = nullptr;
  if (!window)
    return false;
  s_windows.emplace_back(window, context);
  context->devWindow = window;
  // The window shows no pointer until the game gives it a cursor (or draws
  // its own). The blank cursor lives as long as the window.
  static const u32 kBlank[kCursorPixels] = {};
  context->blankCursor = WinCreateCursor(kCursorSide, kCursorSide, kBlank, 0, 0);
  WinSetWindowCursor(window, context->blankCursor);
  context->presentTarget = PresentWindowTarget(window);
  ImeSetWindow(window);
  context->borders[0] = context->borders[2] = context->borders[3] = WIN_BORDER_SIDE;
  context->borders[1] = WIN_BORDER_TOP;
  WinRect client = {};
  WinGetClientRect(window, &client);
  WinPoint origin = {0, 0};
  WinClientToScreen(window, &origin);
  context->clientRect[0] = origin.x;
  context->clientRect[1] = origin.y;
  context->clientRect[2] = origin.x + client.right;
  context->clientRect[3] = origin.y + client.bottom;
  return true;
}

std::intptr_t IDxDeviceWndProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  DxDeviceContext* context = ContextOf(window);
  const u32 precision = OsSetFpuPrecision(0);
  bool handled = false;
  std::intptr_t result = 0;
  if (context) {
    switch (message) {
      case WINMSG_CREATE:
        IDxDeviceReadDesktopMode(context);
        break;
      case WINMSG_DESTROY:
        if (context->devMode != GR_MODE_HIDDEN) {
          if (s_visibleCount)
            --s_visibleCount;
          context->devMode = GR_MODE_HIDDEN;
          if (!s_visibleCount)
            WinPostQuitMessage(0);
        }
        ImeShutdown(window);
        IDxDeviceDestroyCursor(context);
        WinDestroyCursor(context->blankCursor);
        context->blankCursor = 0;
        WinClipCursor(window, nullptr);
        Forget(window);
        context->devWindow = 0;
        context->monitor = 0;
        break;
      case WINMSG_MOVE:
        if (!IDxUpdating() && WinGetShowState(window) != WIN_SHOW_MINIMIZED) {
          SetMetric(context, GR_METRIC_X, u32(LowWord(lParam)), true);
          SetMetric(context, GR_METRIC_Y, u32(HighWord(lParam)), true);
          // On another monitor the device is rebuilt for it: writing the
          // width again raises its change.
          u32 width = 0;
          if (context->devMode == GR_MODE_WINDOWED &&
              WinMonitorFromWindow(window, WIN_MONITOR_DEFAULTTONEAREST) != context->monitor &&
              GetMetric(context, GR_METRIC_WIDTH, &width))
            SetMetric(context, GR_METRIC_WIDTH, width, true);
        }
        break;
      case WINMSG_SIZE:
        if (wParam != WIN_SIZE_MINIMIZED && wParam != WIN_SIZE_MAXIMIZED && !IDxUpdating()) {
          SetMetric(context, GR_METRIC_WIDTH, u32(LowWord(lParam)), true);
          SetMetric(context, GR_METRIC_HEIGHT, u32(HighWord(lParam)), true);
        }
        break;
      case WINMSG_CLOSE:
        handled = true;
        break;
      case DX_WM_ERASEBKGND:
        result = 1;
        handled = true;
        break;
      case WINMSG_ACTIVATEAPP:
        OnActivateApp(context, wParam != 0);
        break;
      case DX_WM_SETCURSOR:
        handled = (context->adapter.compatFlags & COMPAT_SKIP_SETCURSOR) != 0;
        break;
      case DX_WM_DISPLAYCHANGE:
        if (context->devMode == GR_MODE_WINDOWED) {
          if (IDxUpdating()) {
            context->deferredUpdate |= DX_UPDATE_DISPLAY_CHANGE;
          } else {
            IDxDeviceUpdate(context, DX_UPDATE_DISPLAY_CHANGE);
          }
        } else if (context->devMode == GR_MODE_FULLSCREEN) {
          IDxDeviceReadDesktopMode(context);
        }
        break;
      case DX_WM_CHAR:
        if (wParam == 9 && context->perfDisplay)
          IDxPerfDisplayCycle(context->perfDisplay, WinIsKeyDown(WIN_VK_SHIFT));
        break;
      case DX_WM_SYSCHAR:
        if (context->perfDisplay)
          IDxPerfDisplayChar(context->perfDisplay, wParam);
        break;
      case WINMSG_MOUSEMOVE:
        if (context->cursor)
          WinSetWindowCursor(window, context->cursor);
        break;
      case DX_WM_NCHITTEST:
        if (context->devMode == GR_MODE_FULLSCREEN) {
          result = DX_HTCLIENT;
          handled = true;
        }
        break;
      case DX_WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == DX_SC_MAXIMIZE) {
          const u32 previous = context->devMode;
          if (!SwitchMode(context, GR_MODE_FULLSCREEN))
            SwitchMode(context, previous);
          handled = true;
        } else if ((wParam & 0xFFF0) == DX_SC_KEYMENU) {
          if (lParam == 13)
            ToggleFullScreen(context);
          handled = true;
        }
        break;
      default:
        break;
    }
  }
  if (context && context->devMode != GR_MODE_HIDDEN) {
    if (OsInputQueueMessage(window, message, wParam, lParam) || handled) {
      OsSetFpuPrecision(precision);
      return result;
    }
  }
  OsSetFpuPrecision(precision);
  return result;
}

void IDxDeviceReadDesktopMode(DxDeviceContext* context) {
  CGpuFactory* factory = IDxGetD3D();
  GpuDisplayMode mode = {};
  const GpuResult result = factory ? factory->GetAdapterDisplayMode(context->adapter.ordinal, &mode)
                                   : GPU_ERR_DEVICELOST;
  if (result == GPU_ERR_DEVICELOST) {
    mode = {1024, 768, 0, GPU_FMT_X8R8G8B8};
  } else {
    ASSERTMSG(result == GPU_OK, "!FAILED(result)");
  }
  context->desktopMode = mode;
  WinRect work = {};
  WinGetWorkArea(&work);
  context->workArea[0] = work.left;
  context->workArea[1] = work.top;
  context->workArea[2] = work.right;
  context->workArea[3] = work.bottom;
  SetMetric(context, GR_METRIC_DESKTOP_REFRESH, mode.refreshRate, false);
}

void IDxDeviceCalcWindowRect(DxDeviceContext* context, u32 updateFlags) {
  s32 x = 0, y = 0, w = 256, h = 256;
  u32 value = 0;
  if (context->devMode == GR_MODE_WINDOWED) {
    w = context->clientRect[2] - context->clientRect[0];
    h = context->clientRect[3] - context->clientRect[1];
    x = GetMetric(context, GR_METRIC_X, &value) ? s32(value) : 0;
    y = GetMetric(context, GR_METRIC_Y, &value) ? s32(value) : 0;
  } else if (context->devMode == GR_MODE_FULLSCREEN) {
    w = s32(context->desktopMode.width);
    h = s32(context->desktopMode.height);
  }
  if (GetMetric(context, GR_METRIC_WIDTH, &value))
    w = s32(value);
  if (GetMetric(context, GR_METRIC_HEIGHT, &value))
    h = s32(value);
  context->monitor = context->devWindow
                         ? WinMonitorFromWindow(context->devWindow, WIN_MONITOR_DEFAULTTONEAREST)
                         : 0;
  if (context->devMode == GR_MODE_WINDOWED) {
    // The window's monitor; without one, the desktop and the stored work area.
    s32 monitor[4] = {0, 0, s32(context->desktopMode.width), s32(context->desktopMode.height)};
    s32 work[4] = {context->workArea[0], context->workArea[1], context->workArea[2],
                   context->workArea[3]};
    WinMonitorInfo info = {};
    const bool known = context->monitor && WinGetMonitorInfo(context->monitor, &info);
    if (known) {
      const auto copy = [](const WinRect& r, s32* out) {
        out[0] = r.left;
        out[1] = r.top;
        out[2] = r.right;
        out[3] = r.bottom;
      };
      copy(info.bounds, monitor);
      copy(info.work, work);
    }
    u32 borderless = 0;
    GetMetric(context, GR_METRIC_BORDERLESS, &borderless);
    if (borderless == 1 || borderless == 2) {
      const s32* r = borderless == 1 ? work : monitor;
      x = r[0];
      y = r[1];
      w = r[2] - r[0];
      h = r[3] - r[1];
    } else {
      const s32 top = Callbacks().deviceGetParam(context->deviceId) ? 0 : context->borders[1];
      const s32 storedWorkWidth = context->workArea[2] - context->workArea[0];
      w = std::min(w, std::max(work[2] - work[0], storedWorkWidth));
      h = std::min(h, work[3] - work[1] - top);
      if (updateFlags & 0x80000) {
        x = work[0];
        y = work[1] + top;
      } else {
        // At least the title's height of the window stays on the monitor.
        if (known)
          x = std::clamp(x, work[0] + top - w, std::max(work[0] + top - w, work[2] - top));
        y = std::clamp(y, work[1] + top, std::max(work[1] + top, work[3]));
      }
    }
  }
  context->clientRect[0] = x;
  context->clientRect[1] = y;
  context->clientRect[2] = x + w;
  context->clientRect[3] = y + h;
  SetMetric(context, GR_METRIC_X, u32(x), false);
  SetMetric(context, GR_METRIC_Y, u32(y), false);
  SetMetric(context, GR_METRIC_WIDTH, u32(w), false);
  SetMetric(context, GR_METRIC_HEIGHT, u32(h), false);
}

void IDxDevicePlaceWindow(DxDeviceContext* context) {
  if (context->devMode == GR_MODE_HIDDEN || !context->devWindow)
    return;
  const s32 w = context->clientRect[2] - context->clientRect[0];
  const s32 h = context->clientRect[3] - context->clientRect[1];
  WinSetPosition(context->devWindow, context->clientRect[0], context->clientRect[1]);
  WinSetClientSize(context->devWindow, w, h);
  if (context->devMode == GR_MODE_FULLSCREEN)
    WinSendMessage(context->devWindow, WINMSG_SIZE, WIN_SIZE_MAXIMIZED,
                   u32(w & 0xFFFF) | u32(h & 0xFFFF) << 16);
}

void IDxDeviceSetWindowStyle(DxDeviceContext* context) {
  const HWin window = context->devWindow;
  ASSERTMSG(window, "context->devWindow");
  ASSERTMSG(WinIsWindow(window), "IsWindow(context->devWindow)");
  if (WinGetShowState(window) == WIN_SHOW_MINIMIZED)
    return;
  if (context->devMode == GR_MODE_FULLSCREEN) {
    WinSetStyle(window, WIN_STYLE_FULLSCREEN);
  } else if (context->devMode == GR_MODE_WINDOWED) {
    WinClipCursor(window, nullptr);
    u32 borderless = 0;
    GetMetric(context, GR_METRIC_BORDERLESS, &borderless);
    WinSetStyle(window, borderless ? WIN_STYLE_BORDERLESS : WIN_STYLE_FRAMED);
  }
}

void IDxDeviceShowWindow(DxDeviceContext* context) {
  const HWin window = context->devWindow;
  if (context->devMode == GR_MODE_HIDDEN)
    WinShow(window, WIN_SHOW_HIDDEN);
  else if (WinGetShowState(window) == WIN_SHOW_HIDDEN)
    WinShow(window, WIN_SHOW_NORMAL);
}

void IDxDeviceConfineCursor(DxDeviceContext* context, bool active) {
  if (!context->devWindow)
    return;
  WinRect client = {};
  if (active && context->devMode == GR_MODE_FULLSCREEN &&
      WinGetClientRect(context->devWindow, &client)) {
    WinClipCursor(context->devWindow, &client);
  } else {
    WinClipCursor(context->devWindow, nullptr);
  }
}

void IDxDeviceDestroyCursor(DxDeviceContext* context) {
  if (!context->cursor)
    return;
  WinSetWindowCursor(context->devWindow, context->blankCursor);
  WinDestroyCursor(context->cursor);
  context->cursor = 0;
}

void IDxDeviceUpdateCursor(DxDeviceContext* context) {
  IDxDeviceDestroyCursor(context);
  if (!context->devWindow)
    return;
  if (context->cursorTexture == DDI_INVALID_ID) {
    WinSetWindowCursor(context->devWindow, context->blankCursor);
    return;
  }
  u8 alpha[kCursorPixels] = {};
  u32 colour[kCursorPixels] = {};
  ReadCursorTexture(context, alpha, colour);
  // Alpha below 128 is transparent; the rest is opaque colour.
  u32 pixels[kCursorPixels];
  for (u32 i = 0; i < kCursorPixels; ++i)
    pixels[i] = alpha[i] < 128 ? 0 : 0xFF000000u | (colour[i] & 0xFFFFFFu);
  context->cursor =
      WinCreateCursor(kCursorSide, kCursorSide, pixels, context->cursorHotX, context->cursorHotY);
  if (context->cursor) {
    WinSetWindowCursor(context->devWindow, context->cursor);
    return;
  }
  // A desktop without colour cursors keeps its own pointer, so the player
  // still sees where the mouse is.
  static bool s_logged = false;
  if (!s_logged) {
    s_logged = true;
    LogPrintfAnsi(1,
                  "Hardware cursor: the desktop cannot show the cursor image; its own "
                  "pointer is shown instead");
  }
  WinSetWindowCursor(context->devWindow, 0);
}

u32 IDxDeviceSetCursor(DxDeviceContext* context, const DdiCmdSetCursor& cmd) {
  if (!context)
    return DDI_RESULT_BAD_ARGUMENT;
  if (!(context->adapter.devCaps & GR_CAPS_HARDWARE_DEVICE))
    return DDI_RESULT_INVALID_STATE;
  context->cursorTexture = cmd.textureId;
  context->cursorHotX = cmd.hotX;
  context->cursorHotY = cmd.hotY;
  IDxDeviceUpdateCursor(context);
  return DDI_RESULT_OK;
}

u32 IDxDeviceDestroyWindow(DxDeviceContext* context) {
  if (context && context->devWindow)
    WinDestroy(context->devWindow);
  ASSERTMSG(!context || !context->devWindow, "!context->devWindow");
  return DDI_RESULT_OK;
}

u32 IDxDeviceGetWindow(DxDeviceContext* context, const DdiCmdGetWindow& cmd) {
  if (!IDxGetD3D())
    return DDI_RESULT_NO_D3D;
  if (cmd.window)
    *cmd.window = reinterpret_cast<void*>(context ? context->devWindow : HWin(0));
  return DDI_RESULT_OK;
}

u32 IDxDeviceWindowCommand(DxDeviceContext* context, const DdiCmdWindow& cmd) {
  if (!context || !context->devWindow)
    return DDI_RESULT_OK;
  switch (cmd.operation) {
    case 0:
      ImeDisable();
      break;
    case 1:
      ImeEnable();
      break;
    case 2:
      ImeCloseCandidates();
      break;
    case 3:
      ImeSelectCandidate(cmd.arg0);
      break;
    case 4:
      ImeSelectCandidatePage(cmd.arg0);
      break;
    case 5:
      ImeCancelComposition();
      break;
    case 6:
      ImeCompleteComposition();
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'command'");
      break;
  }
  return DDI_RESULT_OK;
}
