#include "net/diag/diagwin.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "base/os/win32/osdialog.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/services/url.h"
#include "platform/window/window.h"
#include "platform/window/window_show.h"

namespace {

// Posted by the tests' thread: the rows or the button changed, or the
// dialog ended.
constexpr u32 DIAG_MSG_CHANGED = WINMSG_APP + 0x40;
constexpr u32 KEY_ESCAPE = 9;
constexpr u32 TEXT_GREY = 0x808080;
constexpr u32 FRAME_DARK = 0x646464;
constexpr u32 FRAME_DEFAULT = 0x000000;
constexpr s32 ROW_TOP = 16;
constexpr s32 ROW_STEP = 16;
constexpr s32 ROW_HEIGHT = 14;
constexpr s32 LABEL_LEFT = 15;
constexpr s32 STATUS_LEFT = 210;

std::string Utf8(const std::u16string& text, bool dropMnemonic) {
  std::string out;
  for (char16_t c : text) {
    if (dropMnemonic && c == u'&')
      continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void FillRect(u8* pixels, u32 width, s32 left, s32 top, s32 right, s32 bottom, u32 colour) {
  for (s32 y = top; y < bottom; ++y)
    for (s32 x = left; x < right; ++x) {
      u8* p = pixels + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
      p[0] = static_cast<u8>(colour);
      p[1] = static_cast<u8>(colour >> 8);
      p[2] = static_cast<u8>(colour >> 16);
    }
}

void FrameRect(u8* pixels, u32 width, s32 left, s32 top, s32 right, s32 bottom, u32 colour) {
  FillRect(pixels, width, left, top, right, top + 1, colour);
  FillRect(pixels, width, left, bottom - 1, right, bottom, colour);
  FillRect(pixels, width, left, top, left + 1, bottom, colour);
  FillRect(pixels, width, right - 1, top, right, bottom, colour);
}

bool InButton(s32 x, s32 y) {
  return x >= DIAG_BUTTON_LEFT && x < DIAG_BUTTON_LEFT + DIAG_BUTTON_WIDTH &&
         y >= DIAG_BUTTON_TOP && y < DIAG_BUTTON_TOP + DIAG_BUTTON_HEIGHT;
}

}  // namespace

class CDiagWindow : public COsWindowOwner {
 public:
  void Input(const OsMsg& msg) override {
    const bool click = msg.type == OS_MSG_BUTTON_UP && msg.value == 0 && InButton(msg.x, msg.y);
    const bool key = msg.type == OS_MSG_KEY_DOWN &&
                     (msg.value == KEY_ENTER || msg.value == KEY_SPACE || msg.value == KEY_ESCAPE);
    if (click || key)
      DiagOnCancel(&m_dialog);
  }

  void Paint(u8* pixels, u32 width) override {
    for (u32 row = 0; row < DIAG_TESTS; ++row) {
      const s32 top = ROW_TOP + ROW_STEP * static_cast<s32>(row);
      OsWindowDrawText(this, m_font, 0, OsRect{LABEL_LEFT, top, STATUS_LEFT - 4, top + ROW_HEIGHT},
                       0, Utf8(m_shown.labels[row], false).c_str(), nullptr);
      OsWindowDrawText(this, m_font, 0,
                       OsRect{STATUS_LEFT, top, static_cast<s32>(width) - 4, top + ROW_HEIGHT}, 0,
                       Utf8(m_shown.statuses[row], false).c_str(), nullptr);
    }
    const s32 right = DIAG_BUTTON_LEFT + DIAG_BUTTON_WIDTH;
    const s32 bottom = DIAG_BUTTON_TOP + DIAG_BUTTON_HEIGHT;
    // The default button: a dark outer frame, a grey inner one.
    FrameRect(pixels, width, DIAG_BUTTON_LEFT, DIAG_BUTTON_TOP, right, bottom,
              m_shown.buttonEnabled ? FRAME_DEFAULT : FRAME_DARK);
    FrameRect(pixels, width, DIAG_BUTTON_LEFT + 1, DIAG_BUTTON_TOP + 1, right - 1, bottom - 1,
              FRAME_DARK);
    OsWindowDrawText(this, m_font, m_shown.buttonEnabled ? 0 : TEXT_GREY,
                     OsRect{DIAG_BUTTON_LEFT, DIAG_BUTTON_TOP, right, bottom},
                     OS_TEXT_CENTER | OS_TEXT_VCENTER, Utf8(m_shown.buttonText, true).c_str(),
                     nullptr);
  }

  // Copies what the tests' thread changed and repaints.
  void Refresh() {
    m_shown = DiagGetDialogText(&m_dialog);
    OsWindowInvalidate(this);
  }

  DiagDialog m_dialog;
  DiagDialog m_shown;
  u32 m_font = 0;
  HWin m_handle = 0;
  std::atomic<bool> m_ended{false};
  std::atomic<u32> m_result{0};
  bool m_started = false;
};

CDiagWindow* DiagWindowOpen(const std::string& logPath, const DiagSettings& settings) {
  auto* window = new CDiagWindow;
  OsWindowCreate(window, Utf8(AppGetName(), false).c_str(), DIAG_WINDOW_WIDTH, DIAG_WINDOW_HEIGHT,
                 true);
  window->m_handle = OsWindowGetHandle(window);
  if (!window->m_handle) {
    OsWindowDestroy(window);
    delete window;
    return nullptr;
  }
  window->m_font = OsWindowCreateFont(window, -11, false, false);
  // Called on the tests' thread (and on this one by the button): only a
  // wake-up goes to the window.
  window->m_dialog.changed = [window] {
    WinPostMessage(window->m_handle, DIAG_MSG_CHANGED, 0, 0);
  };
  window->m_dialog.ended = [window](u32 result) {
    window->m_result = result;
    window->m_ended = true;
    WinPostMessage(window->m_handle, DIAG_MSG_CHANGED, 0, 0);
  };
  DiagStartTests(&window->m_dialog, logPath, settings);
  window->m_started = true;
  window->Refresh();
  return window;
}

bool DiagWindowStep(CDiagWindow* window, bool wait, u32* result) {
  if (!window->m_ended && OsWindowGetHandle(window)) {
    OsWindowPumpMessages(wait);
    if (OsWindowGetHandle(window)) {
      window->Refresh();
    } else if (!window->m_ended) {
      // The close box: a running test is cancelled (its log still
      // written), finished results are viewed.
      const bool done = DiagGetDialogText(&window->m_dialog).button == DIAG_BUTTON_VIEW;
      if (!done) {
        DiagOnCancel(&window->m_dialog);
        DiagStopTests();
      }
      window->m_result = done ? 1 : 0;
      window->m_ended = true;
    }
  }
  *result = window->m_result;
  return !window->m_ended;
}

HWin DiagWindowGetHandle(CDiagWindow* window) {
  return OsWindowGetHandle(window);
}

DiagDialog DiagWindowGetText(CDiagWindow* window) {
  return DiagGetDialogText(&window->m_dialog);
}

void DiagWindowClose(CDiagWindow* window) {
  if (!window)
    return;
  // The tests' thread ends before the dialog it reports to goes.
  if (window->m_started)
    DiagStopTests();
  OsWindowDestroy(window);
  delete window;
}

u32 DiagRun(const std::string& logPath, const DiagSettings& settings, HWin active) {
  if (active)
    WinShow(active, WIN_SHOW_HIDDEN);
  u32 result = 0;
  // Only the desktop delivers the user's input; a headless run has no one
  // to press the button.
  CDiagWindow* window =
      WinGetBackend() == WIN_BACKEND_DESKTOP ? DiagWindowOpen(logPath, settings) : nullptr;
  if (window) {
    while (DiagWindowStep(window, true, &result)) {
    }
    DiagWindowClose(window);
  } else {
    LogPrintfAnsi(1, "Network diagnostics run without a window; the log goes to %s",
                  logPath.c_str());
    DiagDialog dialog;
    DiagStartTests(&dialog, logPath, settings);
    DiagWaitDone();
    DiagStopTests();
  }
  if (active)
    WinShow(active, result == 1 ? WIN_SHOW_MINIMIZED : WIN_SHOW_NORMAL);
  if (result == 1)
    UrlLaunchStringAnsi(logPath.c_str());
  return result;
}
