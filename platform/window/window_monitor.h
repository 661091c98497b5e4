// The desktop's monitors: their rectangles and work areas (less task bars
// and panels) in desktop pixels, and which monitor shows a window. Monitor
// handles are 1 for the primary monitor, then 2, 3, ...; 0 is no monitor.
// The desktop back end asks the desktop (SDL2's displays); the headless back
// end has one monitor, the virtual desktop, unless a test sets others.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/window.h"

using HWinMonitor = std::uintptr_t;

struct WinMonitorInfo {
  WinRect bounds;
  WinRect work;
};

// What the monitor lookups answer when no monitor shows the window or
// rectangle: no monitor, the primary one, or the nearest one.
constexpr std::uint32_t WIN_MONITOR_DEFAULTTONULL = 0;
constexpr std::uint32_t WIN_MONITOR_DEFAULTTOPRIMARY = 1;
constexpr std::uint32_t WIN_MONITOR_DEFAULTTONEAREST = 2;

std::uint32_t WinGetMonitorCount();
// The monitor sharing the largest area with the window's client area (or
// the rectangle); with none, as `flags` says.
HWinMonitor WinMonitorFromWindow(HWin window, std::uint32_t flags);
HWinMonitor WinMonitorFromRect(const WinRect& rect, std::uint32_t flags);
// False for an unknown monitor.
bool WinGetMonitorInfo(HWinMonitor monitor, WinMonitorInfo* info);

// Headless back end: the monitors, the primary one first (the desktop size
// and work area are then the primary monitor's). An empty list, and
// WinShutdown, go back to the one monitor of the virtual desktop.
void WinHeadlessSetMonitors(const std::vector<WinMonitorInfo>& monitors);
