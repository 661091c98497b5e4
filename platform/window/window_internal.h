// Shared between the window module and its desktop back end.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/window.h"

struct IWinRecord {
  HWin id = 0;
  std::string title;
  std::int32_t x = 0, y = 0;  // client origin on the desktop
  std::int32_t width = 0, height = 0;
  WinProc proc = nullptr;
  bool leaveArmed = false;
  bool pointerInside = false;
  std::uint32_t showState = 1;  // WinShowState, kept by window_show.cpp
  std::uint32_t style = 0;      // WinStyle, kept by window_show.cpp
  std::uint32_t frontCount = 0;
  // The cursor shown while the pointer is over the window (window_cursor.h;
  // 0: the desktop's own pointer), and the rectangle of the client area the
  // pointer is confined to while `clipped` is set.
  std::uintptr_t cursor = 0;
  bool clipped = false;
  WinRect clip = {};
  void* desktop = nullptr;  // the desktop back end's window
  // The desktop back end's renderer and the streaming texture frames are
  // copied into, made on the first present.
  void* renderer = nullptr;
  void* texture = nullptr;
  std::uint32_t textureWidth = 0, textureHeight = 0;
  // The desktop back end's OpenGL context on the window (WinGlCreateContext).
  void* glContext = nullptr;
  // The headless back end's captured frame.
  std::uint32_t frameWidth = 0, frameHeight = 0;
  std::vector<std::uint32_t> frame;
};

std::recursive_mutex& IWinLock();
IWinRecord* IWinFind(HWin window);
IWinRecord* IWinFindDesktop(std::uint32_t desktopId);
void IWinQueue(HWin window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
// Records a key press or release in the asynchronous key state and queues
// its message; the shared path of both back ends.
void IWinKeyInput(HWin window, std::uint32_t vk, std::uint32_t scanCode, bool extended, bool up);
// Mouse input in client coordinates; the shared path of both back ends.
void IWinMouseMove(HWin window, std::int32_t x, std::int32_t y);
void IWinMouseButton(HWin window, std::uint32_t button, bool up, bool doubleClick, std::int32_t x,
                     std::int32_t y);
void IWinMouseWheel(HWin window, std::int32_t delta, std::int32_t x, std::int32_t y);
void IWinFocus(HWin window, bool focused);
void IWinSetCursorState(std::int32_t x, std::int32_t y);
// Every window record, in creation order.
std::vector<IWinRecord*> IWinRecords();
// Frees the cursor images before the back end stops (window_cursor.cpp).
void IWinCursorShutdown();
// The pointer entered a desktop window: its cursor becomes the desktop's.
void IWinCursorEnter(IWinRecord* record);
// The headless monitors set by a test; false while none are set (then the
// one monitor is the virtual desktop). window_monitor.cpp.
bool IWinHeadlessPrimary(WinRect* bounds, WinRect* work);
void IWinMonitorReset();

// The desktop back end (SDL2).
bool IDesktopInit(std::string* error);
void IDesktopShutdown();
bool IDesktopCreate(IWinRecord* record);
void IDesktopDestroy(IWinRecord* record);
void IDesktopPump();
void IDesktopSetTitle(IWinRecord* record);
// The display's bounds and usable bounds; false when unknown.
bool IDesktopBounds(WinRect* bounds, WinRect* usable);
// Waits up to the time-out for a desktop event; true when one arrived.
bool IDesktopWait(std::uint32_t timeoutMs);
bool IDesktopPresent(IWinRecord* record, std::uint32_t width, std::uint32_t height,
                     const std::uint32_t* pixels, std::string* error);
// An OpenGL 3.3 core context on the window, made current (window.h's WinGl*).
bool IDesktopGlCreate(IWinRecord* record, std::string* error);
void IDesktopGlDestroy(IWinRecord* record);
bool IDesktopGlMakeCurrent(IWinRecord* record);
bool IDesktopGlSwap(IWinRecord* record, std::uint32_t interval);
void IDesktopGlDrawableSize(IWinRecord* record, std::uint32_t* width, std::uint32_t* height);
// The refresh rate of the display showing the window; 0 when unknown.
std::uint32_t IDesktopRefreshRate(IWinRecord* record);
void IDesktopWarp(IWinRecord* record, std::int32_t x, std::int32_t y);
void IDesktopShowCursor(bool show);
void IDesktopCapture(bool capture);
// Colour cursors from 0xAARRGGBB pixels: null when the desktop cannot make
// one. Setting null shows the desktop's default pointer.
void* IDesktopCreateCursor(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                           std::int32_t hotX, std::int32_t hotY);
void IDesktopFreeCursor(void* cursor);
// Shows the cursor now when the pointer is over the window.
void IDesktopApplyCursor(IWinRecord* record, void* cursor);
// Confines the pointer to a rectangle of the window's client area while the
// window has the pointer; null releases it.
void IDesktopClipCursor(IWinRecord* record, const WinRect* rect);
// The displays, the first the primary one; false when the desktop does not say.
bool IDesktopMonitors(std::vector<WinRect>* bounds, std::vector<WinRect>* work);
// The display showing most of the window (0-based), or -1.
int IDesktopWindowDisplay(IWinRecord* record);

// Makes the composition carried by an input-method message the one the
// program reads while that message is handled.
void IImeActivate(const WinMsg& msg);

// The desktop's text input, on while the input method is enabled. While it
// is off the desktop sends no text: characters come from translating key
// messages under the keyboard layout, as on the headless desktop.
bool IWinIsDesktop();
void IDesktopSetTextInput(bool on);
bool IDesktopTextInput();
