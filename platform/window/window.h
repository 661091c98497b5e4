// The program's windows and their message queue.
//
// Two back ends deliver the same message records (winmsg.h): the headless
// back end keeps a virtual desktop whose input tests inject, and the desktop
// back end turns the events of a real window (SDL2 on X11 or Wayland) into
// messages. Messages wait in one queue per process; the thread that runs the
// window takes them out with WinPeekMessage and hands them to the window's
// procedure with WinDispatchMessage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/winmsg.h"

using WinProc = std::intptr_t (*)(HWin window, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam);

enum WinBackend : std::uint32_t {
  WIN_BACKEND_HEADLESS,
  WIN_BACKEND_DESKTOP,
};

struct WinPoint {
  std::int32_t x;
  std::int32_t y;
};
struct WinRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// Starts a back end; false (with the reason in `error`) when the desktop
// cannot be reached. Starting again replaces the previous back end and
// destroys its windows.
bool WinInitialize(WinBackend backend, std::string* error = nullptr);
void WinShutdown();
WinBackend WinGetBackend();

// Creates a visible window with a client area of the given size, placed at
// (x, y) on the desktop. The procedure gets every dispatched or sent message.
HWin WinCreate(const char* title, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, WinProc proc);
// Sends the destroy message to the procedure and forgets the window; queued
// messages of the window are dropped.
void WinDestroy(HWin window);
bool WinIsWindow(HWin window);
// The title shown in the window's frame (UTF-8); empty for an unknown window.
void WinSetTitle(HWin window, const char* title);
std::string WinGetTitle(HWin window);

// Takes (or only looks at) the next message; false when none waits. The
// desktop back end collects the events of its windows first.
bool WinPeekMessage(WinMsg* msg, bool remove);
// Blocks until a message waits or the time-out passes; true when one waits.
bool WinWaitMessage(std::uint32_t timeoutMs);
// Queues a message for a window (or a quit message for window 0).
bool WinPostMessage(HWin window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
void WinPostQuitMessage(std::uint32_t exitCode);
// Calls the procedure at once.
std::intptr_t WinSendMessage(HWin window, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam);
// Queues the character message that a key-down types under the current
// layout, as the headless back end's keyboard does; the desktop back end
// gets characters from the desktop's text input instead and does nothing,
// except while the input method is disabled (its text input is off then).
bool WinTranslateMessage(const WinMsg& msg);
std::intptr_t WinDispatchMessage(const WinMsg& msg);

// Geometry: client rectangles are (0, 0, width, height); screen coordinates
// are desktop pixels.
bool WinGetClientRect(HWin window, WinRect* rect);
bool WinClientToScreen(HWin window, WinPoint* point);
bool WinScreenToClient(HWin window, WinPoint* point);
// Changes the client size and sends the size message.
void WinSetClientSize(HWin window, std::int32_t width, std::int32_t height);

// The desktop: its size and the work area (the desktop less the task bar).
void WinGetDesktopSize(std::int32_t* width, std::int32_t* height);
void WinGetWorkArea(WinRect* rect);
constexpr std::int32_t WIN_TASK_BAR_HEIGHT = 40;

// The cursor.
bool WinGetCursorPos(WinPoint* point);
bool WinSetCursorPos(std::int32_t x, std::int32_t y);
void WinShowCursor(bool show);
bool WinIsCursorShown();
void WinSetCapture(HWin window);
void WinReleaseCapture();
HWin WinGetCapture();
HWin WinGetFocus();
// Arms the one mouse-leave message for the window.
bool WinTrackMouseLeave(HWin window);

// The keyboard: the current layout, and key states by virtual key as the
// last dispatched key messages left them (the message-time state) or as the
// keys are now (the asynchronous state), and the toggle of lock keys.
std::uint32_t WinGetKeyboardLayout();
void WinSetKeyboardLayout(std::uint32_t layout);
bool WinIsKeyDownAsync(std::uint32_t vk);
bool WinIsKeyDown(std::uint32_t vk);
bool WinIsKeyToggled(std::uint32_t vk);
// Synthesises a key press or release of a virtual key (queued as a key
// message of the focused window).
void WinSendKey(std::uint32_t vk, bool up);

// Shows a frame of 0xAARRGGBB pixels, rows top to bottom, in the window.
// The headless back end keeps it as the window's captured frame; the
// desktop back end scales it to the client area at once (never waiting for
// the display's retrace; alpha is ignored). False, with the reason in
// `error`, when the window is unknown or the desktop could not show it.
bool WinPresent(HWin window, std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels,
                std::string* error = nullptr);
// The same with the pixels in `store` (width x height of them): the
// headless back end swaps them with the window's captured frame instead of
// copying them, so `store` comes back holding the frame before.
bool WinPresentStore(HWin window, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint32_t>* store, std::string* error = nullptr);
// ---- OpenGL on a window (desktop back end) --------------------------------
//
// An OpenGL 3.3 core context drawing into the window's client area, made
// current on the calling thread; one per window, gone with the window or
// WinGlDestroyContext. A window showing frames this way is not also given
// frames through WinPresent. False, with the reason in `error`, on the
// headless back end or when the desktop offers no such context.
bool WinGlCreateContext(HWin window, std::string* error = nullptr);
void WinGlDestroyContext(HWin window);
bool WinGlMakeCurrent(HWin window);
// Shows what was drawn into the window's default framebuffer. `interval`
// is the device's presentation interval: immediate (0x80000000) swaps at
// once, any other waits for the display's retrace where the desktop can.
// False when the window or its context is gone.
bool WinGlSwap(HWin window, std::uint32_t interval);
// The size of the window's default framebuffer in pixels (0 x 0 without a context).
void WinGlDrawableSize(HWin window, std::uint32_t* width, std::uint32_t* height);

// How often a second the display showing the window refreshes; 0 when the
// desktop does not say. The headless desktop refreshes 60 times a second.
std::uint32_t WinGetRefreshRate(HWin window);
constexpr std::uint32_t WIN_HEADLESS_REFRESH_RATE = 60;

// ---- Headless back end: the virtual desktop and injected input ----------

// Desktop size (default 1280 x 1024; the work area leaves a 40-pixel task
// bar at the bottom) and the fixed frame borders of windows.
void WinHeadlessSetDesktop(std::int32_t width, std::int32_t height);
constexpr std::int32_t WIN_BORDER_SIDE = 8;
constexpr std::int32_t WIN_BORDER_TOP = 31;
// A key press or release of a physical key, packed as the real keyboard
// would: the virtual key of the current layout, scan code, extended bit,
// repeat state, Alt (system key messages while Alt is down).
void WinHeadlessKey(HWin window, std::uint32_t scanCode, bool extended, bool up);
// Mouse input in client coordinates; button 0 left, 1 middle, 2 right,
// 3 and 4 the extra buttons.
void WinHeadlessMouseMove(HWin window, std::int32_t x, std::int32_t y);
void WinHeadlessMouseButton(HWin window, std::uint32_t button, bool up, bool doubleClick,
                            std::int32_t x, std::int32_t y);
void WinHeadlessMouseWheel(HWin window, std::int32_t delta, std::int32_t x, std::int32_t y);
void WinHeadlessSetFocus(HWin window, bool focused);
// Whether the last frame presented to the window is there, and its pixels
// (headless back end only).
bool WinHeadlessGetFrame(HWin window, std::uint32_t* width, std::uint32_t* height,
                         std::vector<std::uint32_t>* pixels);
