// Cursor images and pointer confinement of the program's windows.
//
// A cursor is an image of 0xAARRGGBB pixels with a hot spot; each window has
// one (0: the desktop's own pointer), shown while the pointer is over the
// window. The desktop back end makes colour cursors of the desktop (SDL2);
// the headless back end keeps the images for tests to read, and can be told
// that its desktop has no colour cursors, as some desktops have not.
// Confining keeps the pointer inside a rectangle of one window's client area
// while that window has the pointer; one window at a time is confined.
// Call these on the thread that runs the windows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/window.h"

using HWinCursor = std::uintptr_t;  // 0 is no cursor image

// The largest side of a cursor image.
constexpr std::int32_t WIN_CURSOR_MAX_SIDE = 256;

// Makes a cursor from `width` x `height` pixels, rows top to bottom; alpha 0
// is transparent. The hot spot is clamped into the image. 0 when the sides
// are out of range or the desktop cannot make a colour cursor.
HWinCursor WinCreateCursor(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                           std::int32_t hotX, std::int32_t hotY);
// Frees a cursor; windows showing it show the desktop's pointer again.
void WinDestroyCursor(HWinCursor cursor);
// The window's cursor (0: the desktop's pointer); false for an unknown
// window or cursor.
bool WinSetWindowCursor(HWin window, HWinCursor cursor);
HWinCursor WinGetWindowCursor(HWin window);

struct WinCursorImage {
  std::int32_t width = 0, height = 0;
  std::int32_t hotX = 0, hotY = 0;
  std::vector<std::uint32_t> pixels;
};
// The image a cursor was made from; false for an unknown cursor.
bool WinGetCursorImage(HWinCursor cursor, WinCursorImage* image);

// Confines the pointer to `clientRect` of the window (right and bottom
// exclusive); null releases it. Confining another window releases the first.
void WinClipCursor(HWin window, const WinRect* clientRect);
// The confined window and its rectangle; false when the pointer is free.
bool WinGetCursorClip(HWin* window, WinRect* clientRect);

// Headless back end: whether its desktop makes colour cursors (it does until
// told otherwise; WinShutdown restores it).
void WinHeadlessSetCursorSupport(bool supported);
