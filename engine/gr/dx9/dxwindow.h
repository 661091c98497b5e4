// The game window of a device context and its window procedure.
//
// Every context owns one top-level window of platform/window: a real window
// on the desktop back end, a window of the virtual desktop on the headless
// one; both deliver the same message records, so the procedure is the same.
// The procedure tells the core about moves and sizes through the device
// callbacks (with notify, so they come back as an update), keeps WM_CLOSE
// away from the default handling, turns Alt+Enter and maximize into mode
// switches, and hands everything else to the OS input queue. The window's
// placement follows the monitor it is on (a move to another monitor
// rebuilds the device for it); the pointer is confined to a full-screen
// game while it is active.
#pragma once

#include <cstdint>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

// System commands and hit-test answers the procedure knows.
constexpr u32 DX_WM_ERASEBKGND = 0x14;
constexpr u32 DX_WM_SETCURSOR = 0x20;
constexpr u32 DX_WM_DISPLAYCHANGE = WINMSG_DISPLAYCHANGE;
constexpr u32 DX_WM_NCHITTEST = 0x84;
constexpr u32 DX_WM_CHAR = 0x102;
constexpr u32 DX_WM_SYSCHAR = 0x106;
constexpr u32 DX_WM_SYSCOMMAND = 0x112;
constexpr u32 DX_SC_MAXIMIZE = 0xF030;
constexpr u32 DX_SC_KEYMENU = 0xF100;
constexpr u32 DX_HTCLIENT = 1;

bool IDxDeviceWindowCreate(DxDeviceContext* context);
std::intptr_t IDxDeviceWndProc(HWin window, u32 message, u32 wParam, u32 lParam);
void IDxDeviceReadDesktopMode(DxDeviceContext* context);
void IDxDeviceCalcWindowRect(DxDeviceContext* context, u32 updateFlags);
void IDxDevicePlaceWindow(DxDeviceContext* context);
// The window's frame for the current mode: full screen on its monitor, or a
// window with a frame unless GR_METRIC_BORDERLESS asks for none. A hidden
// device's window keeps its frame; a minimised window is left as it is.
void IDxDeviceSetWindowStyle(DxDeviceContext* context);
// Shows the window, or hides it in hidden mode.
void IDxDeviceShowWindow(DxDeviceContext* context);
// Confines the pointer to the client area while a full-screen game is
// active, and releases it otherwise.
void IDxDeviceConfineCursor(DxDeviceContext* context, bool active);
// Rebuilds the hardware cursor from the cursor texture (32 x 32 pixels, an
// alpha below 128 transparent); with no texture the window shows no
// cursor. Where the desktop cannot show the image, its own pointer stays.
void IDxDeviceUpdateCursor(DxDeviceContext* context);
void IDxDeviceDestroyCursor(DxDeviceContext* context);
// The visible-device count: contexts whose mode is not hidden.
u32& IDxVisibleDeviceCount();

u32 IDxDeviceDestroyWindow(DxDeviceContext* context);
u32 IDxDeviceSetCursor(DxDeviceContext* context, const DdiCmdSetCursor& cmd);
u32 IDxDeviceGetWindow(DxDeviceContext* context, const DdiCmdGetWindow& cmd);
u32 IDxDeviceWindowCommand(DxDeviceContext* context, const DdiCmdWindow& cmd);
