// Dialog windows: a table of records (freed indices are used again first),
// each with its window, its 24-bit buffer and its fonts. A paint fills the
// buffer, lets the owner draw and presents it, converted to the window
// layer's 32-bit pixels.
#include "base/os/win32/osdialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/sysinfo.h"
#include "base/os/win32/osinstance.h"
#include "base/rtl/log.h"
#include "platform/font/font.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/window/window.h"
#include "platform/window/window_show.h"

namespace IOsDialog {

constexpr u32 POSTED_MESSAGE_POLL_MS = 250;

struct SFont {
  FontFace* face;  // null when the machine has no dialog font
  s32 height;      // absolute height
  bool underline;
};

struct SRecord {
  bool inUse = false;
  COsWindowOwner* owner = nullptr;
  HWin window = 0;
  u32 width = 0, height = 0;
  bool closeBox = false;
  std::vector<u8> pixels;  // made on the first paint
  std::vector<SFont> fonts;
  bool painting = false;
  bool paintPending = false;
  u32 timerMs = 0;  // 0: no timer
  u32 timerDue = 0;
};

std::vector<SRecord> s_table;
std::vector<u32> s_freeIndices;
HWin s_current;
int s_testCodePageKind = -1, s_testLanguage = -1;

int CodePageKind() {
  return s_testCodePageKind >= 0 ? s_testCodePageKind : OsGetCodePageKind();
}
int Language() {
  return s_testLanguage >= 0 ? s_testLanguage : OsGetDefaultLanguage();
}

SRecord* Record(COsWindowOwner* owner) {
  ASSERT(owner);
  if (owner->m_windowIndex >= s_table.size())
    return nullptr;
  SRecord* record = &s_table[owner->m_windowIndex];
  return record->inUse && record->owner == owner ? record : nullptr;
}

SRecord* RecordOf(HWin window) {
  for (SRecord& record : s_table)
    if (record.inUse && record.window == window)
      return &record;
  return nullptr;
}

u32 RoundUp4(u32 value) {
  return (value + 3) & ~3u;
}

// Whether the system breaks lines anywhere (East Asian code page and
// language) rather than at blanks.
bool BreaksAnywhere() {
  const int kind = CodePageKind(), language = Language();
  return (kind == 5 && language == 8) || (kind == 2 && language == 1) ||
         (kind == 3 && language == 6) || (kind == 4 && language == 7);
}

void Paint(SRecord* record) {
  if (record->painting || !record->window)
    return;
  record->paintPending = false;
  const size_t bytes = size_t(record->width) * record->height * 3;
  if (record->pixels.size() != bytes)
    record->pixels.resize(bytes);
  for (size_t i = 0; i < bytes; i += 3) {
    record->pixels[i] = u8(OS_DIALOG_FACE_COLOUR);
    record->pixels[i + 1] = u8(OS_DIALOG_FACE_COLOUR >> 8);
    record->pixels[i + 2] = u8(OS_DIALOG_FACE_COLOUR >> 16);
  }
  record->painting = true;
  record->owner->Paint(record->pixels.data(), record->width);
  record->painting = false;
  std::vector<u32> frame(size_t(record->width) * record->height);
  for (size_t i = 0; i < frame.size(); ++i) {
    const u8* pixel = &record->pixels[i * 3];
    frame[i] = 0xFF000000u | (u32(pixel[2]) << 16) | (u32(pixel[1]) << 8) | pixel[0];
  }
  std::string error;
  if (!WinPresent(record->window, record->width, record->height, frame.data(), &error))
    LogPrintfAnsi(2, "Dialog window could not be shown: %s", error.c_str());
}

void CloseWindow(SRecord* record) {
  if (!record->window)
    return;
  const HWin window = record->window;
  WinDestroy(window);  // the procedure clears the handles
  record->window = 0;
  if (s_current == window)
    s_current = 0;
}

std::intptr_t DialogProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  SRecord* record = RecordOf(window);
  switch (message) {
    case WINMSG_DESTROY:
      OsInstanceRemoveWindow(window);
      if (record)
        record->window = 0;
      if (s_current == window)
        s_current = 0;
      return 0;
    case OS_MSG_COME_FORWARD:
      OsInstanceComeForward(window);
      return 0;
    case WINMSG_CLOSE:
      // Only a window with a close box can be closed by the user.
      if (record && record->closeBox)
        CloseWindow(record);
      return 0;
    case WINMSG_LBUTTONDOWN:
      WinSetCapture(window);
      break;
    case WINMSG_LBUTTONUP:
      WinReleaseCapture();
      break;
    default:
      break;
  }
  if (record && record->owner) {
    OsMsg msg{};
    if (OsInputProcessMessage(OsQueuedMessage{window, message, wParam, lParam, nullptr}, &msg))
      record->owner->Input(msg);
  }
  return 0;
}

// Posts the timer messages that are due; the time until the next one.
u32 RunTimers() {
  const u32 now = SysClockMs();
  u32 wait = SYS_INFINITE;
  for (SRecord& record : s_table) {
    if (!record.inUse || !record.window || !record.timerMs)
      continue;
    s32 left = s32(record.timerDue - now);
    if (left <= 0) {
      WinPostMessage(record.window, WINMSG_TIMER, OS_WINDOW_TIMER_ID, 0);
      record.timerDue = now + record.timerMs;
      left = s32(record.timerMs);
    }
    if (u32(left) < wait)
      wait = u32(left);
  }
  return wait;
}

}  // namespace IOsDialog

using namespace IOsDialog;

void OsWindowCreate(COsWindowOwner* owner, const char* title, u32 width, u32 height,
                    bool withCloseBox) {
  ASSERT(owner);
  ASSERT(title);
  u32 index;
  if (!s_freeIndices.empty()) {
    index = s_freeIndices.back();
    s_freeIndices.pop_back();
  } else {
    index = u32(s_table.size());
    s_table.emplace_back();
  }
  SRecord& record = s_table[index];
  record = SRecord{};
  record.inUse = true;
  record.owner = owner;
  record.width = RoundUp4(width);
  record.height = RoundUp4(height);
  record.closeBox = withCloseBox;
  owner->m_windowIndex = index;
  record.window = WinCreate(title, 0, 0, s32(record.width), s32(record.height), DialogProc);
  if (!record.window) {
    LogPrintfAnsi(2, "Dialog window \"%s\" could not be created", title);
    return;
  }
  OsWindowCenter(record.window);
  s_current = record.window;
  OsInstanceAddWindow(record.window, title);
  record.paintPending = true;  // painted by the next pump, as a new window is
}

void OsWindowDestroy(COsWindowOwner* owner) {
  SRecord* record = Record(owner);
  if (!record)
    return;
  ASSERTMSG(!record->painting, "!data->memDc");
  for (size_t i = record->fonts.size(); i-- > 0;)
    FontClose(record->fonts[i].face);
  CloseWindow(record);
  const u32 index = owner->m_windowIndex;
  *record = SRecord{};
  owner->m_windowIndex = UINT32_MAX;
  s_freeIndices.push_back(index);
  bool anyInUse = false;
  for (const SRecord& entry : s_table)
    anyInUse |= entry.inUse;
  if (!anyInUse) {
    s_table.clear();
    s_freeIndices.clear();
  }
}

bool OsWindowPumpMessages(bool wait) {
  bool anyWindow = false;
  for (const SRecord& record : s_table)
    anyWindow |= record.inUse && record.window;
  if (!anyWindow)
    return false;
  for (size_t i = 0; i < s_table.size(); ++i)
    if (s_table[i].inUse && s_table[i].paintPending)
      Paint(&s_table[i]);
  u32 timerWait = RunTimers();
  WinMsg msg;
  if (!WinPeekMessage(&msg, false)) {
    for (size_t i = 0; i < s_table.size(); ++i)
      if (s_table[i].inUse && s_table[i].window)
        s_table[i].owner->Idle();
    if (!wait)
      return true;
    const bool desktop = WinGetBackend() == WIN_BACKEND_DESKTOP;
    for (;;) {
      // A message posted by another thread (a later start asking a window
      // forward) does not end the desktop's wait: look again now and then.
      const u32 slice =
          desktop && timerWait > POSTED_MESSAGE_POLL_MS ? POSTED_MESSAGE_POLL_MS : timerWait;
      if (WinWaitMessage(slice))
        break;
      if (!desktop) {
        if (timerWait == SYS_INFINITE)
          return true;  // nothing can arrive
        SysSleep(timerWait);
      }
      timerWait = RunTimers();
    }
  }
  if (WinPeekMessage(&msg, true)) {
    WinTranslateMessage(msg);
    WinDispatchMessage(msg);
  }
  return true;
}

void OsWindowInvalidate(COsWindowOwner* owner) {
  if (SRecord* record = Record(owner))
    Paint(record);
}

void OsWindowSetTimer(COsWindowOwner* owner, u32 ms) {
  SRecord* record = Record(owner);
  if (!record || !record->window)
    return;
  record->timerMs = ms ? ms : 1;
  record->timerDue = SysClockMs() + record->timerMs;
}

void OsWindowKillTimer(COsWindowOwner* owner) {
  if (SRecord* record = Record(owner))
    record->timerMs = 0;
}

void OsWindowClose(COsWindowOwner* owner) {
  if (SRecord* record = Record(owner))
    CloseWindow(record);
}

u32 OsWindowCreateFont(COsWindowOwner* owner, s32 height, bool bold, bool underline) {
  SRecord* record = Record(owner);
  ASSERT(record);
  const s32 absolute = height < 0 ? -height : height;
  const std::string file = FontFindDialogFile(bold);
  FontFace* face = file.empty() ? nullptr : FontOpen(file, u32(absolute));
  if (!face)
    LogPrintfAnsi(2, "Dialog font (%s, height %d) is missing: text is not drawn",
                  bold ? "bold" : "regular", absolute);
  record->fonts.push_back(SFont{face, absolute, underline});
  return u32(record->fonts.size() - 1);
}

u32 OsWindowGetFontHeight(COsWindowOwner* owner, u32 font) {
  SRecord* record = Record(owner);
  ASSERT(record && font < record->fonts.size());
  return u32(record->fonts[font].height);
}

u32 OsWindowGetFontClass(COsWindowOwner* owner, u32 font) {
  if (!CodePageKind() || !Language())
    return 0;
  const u32 height = OsWindowGetFontHeight(owner, font);
  return height <= 11 ? 1 : height <= 17 ? 2 : 3;
}

void OsWindowDrawText(COsWindowOwner* owner, u32 font, u32 colour, const OsRect& rect, u32 flags,
                      const char* text, const char** next) {
  SRecord* record = Record(owner);
  ASSERT(record && record->painting);
  ASSERT(text);
  ASSERT(font < record->fonts.size());
  const SFont& entry = record->fonts[font];
  const char* lineEnd = std::strchr(text, '\n');
  size_t length = lineEnd ? size_t(lineEnd - text) : std::strlen(text);
  const s32 rectWidth = rect.right - rect.left;
  if ((flags & OS_TEXT_WRAP) && entry.face &&
      FontMeasure(entry.face, text, length) > u32(rectWidth > 0 ? rectWidth : 0)) {
    size_t fits = FontFit(entry.face, text, length, u32(rectWidth > 0 ? rectWidth : 0));
    if (!fits) {  // at least one character, so that a caller's loop moves on
      const u8 lead = u8(text[0]);
      fits = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (fits > length)
        fits = length;
    }
    if (!BreaksAnywhere()) {
      for (size_t at = fits; at-- > 1;) {
        if (text[at] == ' ') {
          fits = at;
          break;
        }
      }
    }
    length = fits;
  }
  if (entry.face) {
    const FontMetrics metrics = FontGetMetrics(entry.face);
    const s32 textWidth = s32(FontMeasure(entry.face, text, length));
    s32 x = rect.left;
    if (flags & OS_TEXT_RIGHT)
      x = rect.right - textWidth;
    else if (flags & OS_TEXT_CENTER)
      x = rect.left + (rectWidth - textWidth) / 2;
    s32 y = rect.top;
    const s32 rectHeight = rect.bottom - rect.top;
    if (flags & OS_TEXT_BOTTOM)
      y = rect.bottom - metrics.lineHeight;
    else if ((flags & OS_TEXT_VCENTER) && metrics.lineHeight < rectHeight)
      y = rect.top + (rectHeight - metrics.lineHeight) / 2;
    const FontCanvas canvas{record->pixels.data(), s32(record->width), s32(record->height),
                            s32(record->width * 3)};
    const FontClip clip = (flags & OS_TEXT_WRAP)
                              ? FontClip{0, 0, canvas.width, canvas.height}
                              : FontClip{rect.left, rect.top, rect.right, rect.bottom};
    FontDraw(entry.face, canvas, clip, x, y, colour, entry.underline, text, length);
  }
  if (next) {
    const char* after = text + length;
    while (*after == ' ')
      ++after;
    if (*after == '\n')
      ++after;
    *next = after;
  }
}

u32 OsWindowMeasureText(COsWindowOwner* owner, u32 font, const char* text) {
  SRecord* record = Record(owner);
  if (!record || !record->painting || font >= record->fonts.size() || !text)
    return 0;
  FontFace* face = record->fonts[font].face;
  return face ? FontMeasure(face, text, std::strlen(text)) : 0;
}

HWin OsWindowGetCurrent() {
  return s_current;
}

HWin OsWindowGetHandle(COsWindowOwner* owner) {
  SRecord* record = Record(owner);
  return record ? record->window : 0;
}

void OsWindowCenter(HWin window) {
  WinRect client{};
  if (!WinIsWindow(window) || !WinGetClientRect(window, &client))
    return;
  s32 desktopWidth = 0, desktopHeight = 0;
  WinGetDesktopSize(&desktopWidth, &desktopHeight);
  // The frame around the client area is centred; an axis where the frame is
  // larger than the screen starts at 0.
  const s32 frameWidth = client.right - client.left + 2 * WIN_BORDER_SIDE;
  const s32 frameHeight = client.bottom - client.top + WIN_BORDER_TOP + WIN_BORDER_SIDE;
  const s32 left = frameWidth < desktopWidth ? (desktopWidth - frameWidth) / 2 : 0;
  const s32 top = frameHeight < desktopHeight ? (desktopHeight - frameHeight) / 2 : 0;
  WinSetPosition(window, left + WIN_BORDER_SIDE, top + WIN_BORDER_TOP);
}

void OsWindowMinimize(HWin window) {
  if (WinIsWindow(window) && WinGetShowState(window) != WIN_SHOW_MINIMIZED)
    WinShow(window, WIN_SHOW_MINIMIZED);
}

void OsWindowShow(HWin window) {
  if (WinIsWindow(window))
    WinShow(window, WIN_SHOW_NORMAL);
}

int OsWindowGetCodePageKind() {
  return CodePageKind();
}

int OsWindowGetLanguage() {
  return Language();
}

void OsWindowSetLocaleForTest(int codePageKind, int language) {
  s_testCodePageKind = codePageKind;
  s_testLanguage = language;
}
