// Showing, hiding, minimising and raising the program's windows. A window is
// shown when it is created. The headless back end keeps the state for tests
// to read; the desktop back end also asks the desktop to do it. Call these
// on the thread that runs the windows.
#pragma once

#include <cstdint>

#include "platform/window/winmsg.h"

enum WinShowState : std::uint32_t {
  WIN_SHOW_HIDDEN,
  WIN_SHOW_NORMAL,
  WIN_SHOW_MINIMIZED,
};

void WinShow(HWin window, WinShowState state);
// WIN_SHOW_HIDDEN for an unknown window.
WinShowState WinGetShowState(HWin window);
// Shows a minimised window again and puts it above the others.
void WinBringToFront(HWin window);
// Moves the window's client area to (x, y) on the desktop.
void WinSetPosition(HWin window, std::int32_t x, std::int32_t y);
// Where the window's client area is on the desktop; false for no window.
bool WinGetPosition(HWin window, std::int32_t* x, std::int32_t* y);
// The frame of a window: a normal frame with a title, none (borderless), or
// full screen: the whole of the monitor the window is on, above the desktop's
// panels (the desktop's full-screen state; the display mode is not changed).
enum WinStyle : std::uint32_t {
  WIN_STYLE_FRAMED,
  WIN_STYLE_BORDERLESS,
  WIN_STYLE_FULLSCREEN,
};
void WinSetStyle(HWin window, WinStyle style);
// WIN_STYLE_FRAMED for an unknown window.
WinStyle WinGetStyle(HWin window);
// How often a window was brought to the front (headless back end, tests).
std::uint32_t WinHeadlessFrontCount(HWin window);
