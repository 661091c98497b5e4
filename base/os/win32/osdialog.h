// The program's own small windows (the alert window, the download and
// install dialogs): plain windows whose whole client area the owner paints
// into a 24-bit buffer, and whose input reaches the owner as OsMsg records.
// This is the toolkit: creation, a message pump with idle calls, painting,
// fonts, text drawing and measuring, a timer and a few window operations.
//
// Painting: the buffer is three bytes a pixel (blue, green, red), rows top
// to bottom, width x 3 bytes a row; the client size is rounded up to
// multiples of 4. Before each paint every pixel is the button-face grey.
// Text is UTF-8, drawn with the machine's dialog font (platform/font).
// Everything runs on the thread that runs the windows.
#pragma once

#include "base/os/input/osinput.h"
#include "base/rtl/types.h"
#include "platform/window/winmsg.h"

constexpr u32 OS_DIALOG_FACE_COLOUR = 0xF0F0F0;  // button face, as blue-green-red bytes
constexpr u32 OS_WINDOW_TIMER_ID = 1;

// OsWindowDrawText flags.
constexpr u32 OS_TEXT_CENTER = 0x1;
constexpr u32 OS_TEXT_RIGHT = 0x2;
constexpr u32 OS_TEXT_VCENTER = 0x4;
constexpr u32 OS_TEXT_BOTTOM = 0x8;
constexpr u32 OS_TEXT_WRAP = 0x10;

// The owner of a dialog window.
class COsWindowOwner {
 public:
  virtual ~COsWindowOwner() = default;
  virtual void Idle() {}
  virtual void Input(const OsMsg& msg) { (void)msg; }
  virtual void Paint(u8* pixels, u32 width) { (void)pixels, (void)width; }
  u32 m_windowIndex = UINT32_MAX;  // its record in the window table
};

struct OsRect {
  s32 left, top, right, bottom;
};

void OsWindowCreate(COsWindowOwner* owner, const char* title, u32 width, u32 height,
                    bool withCloseBox);
void OsWindowDestroy(COsWindowOwner* owner);
// False when no dialog window exists. Otherwise: when no message waits, the
// owners get their idle calls and, without `wait`, the call returns; then
// one message is taken (waiting for it), dispatched, and the call returns.
bool OsWindowPumpMessages(bool wait);
// Paints the window at once.
void OsWindowInvalidate(COsWindowOwner* owner);
// Timer 1: each tick reaches the owner as an OS_MSG_TIMER record.
void OsWindowSetTimer(COsWindowOwner* owner, u32 ms);
void OsWindowKillTimer(COsWindowOwner* owner);
// Destroys the window and forgets it; the record stays for OsWindowDestroy.
void OsWindowClose(COsWindowOwner* owner);
// The font's index in the window's font list.
u32 OsWindowCreateFont(COsWindowOwner* owner, s32 height, bool bold, bool underline);
u32 OsWindowGetFontHeight(COsWindowOwner* owner, u32 font);
// 0 when the system's code-page kind or language is 0; else 1 (height up
// to 11), 2 (12 to 17) or 3.
u32 OsWindowGetFontClass(COsWindowOwner* owner, u32 font);
// Draws one line (to the first line feed) inside a paint. `colour` is
// 0x00RRGGBB read as blue, green, red bytes from the low end. `next`, when
// given, receives where the following line starts.
void OsWindowDrawText(COsWindowOwner* owner, u32 font, u32 colour, const OsRect& rect, u32 flags,
                      const char* text, const char** next);
// Width in pixels; 0 outside a paint or for an unknown font.
u32 OsWindowMeasureText(COsWindowOwner* owner, u32 font, const char* text);
HWin OsWindowGetCurrent();
HWin OsWindowGetHandle(COsWindowOwner* owner);
void OsWindowCenter(HWin window);
void OsWindowMinimize(HWin window);
void OsWindowShow(HWin window);

// The system's code-page kind (OsGetCodePageKind) and language
// (OsGetDefaultLanguage) that the dialog windows draw for.
int OsWindowGetCodePageKind();
int OsWindowGetLanguage();
// Tests: the system's code-page kind and language as the text functions see
// them; -1 for either restores the system's own.
void OsWindowSetLocaleForTest(int codePageKind, int language);
