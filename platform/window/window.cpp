#include "platform/window/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "platform/window/imm.h"
#include "platform/window/keymap.h"
#include "platform/window/window_internal.h"

namespace {

struct WinState {
  WinBackend backend = WIN_BACKEND_HEADLESS;
  bool desktopStarted = false;
  std::int32_t desktopWidth = 1280, desktopHeight = 1024;
  HWin nextId = 0x10010;
  std::map<HWin, std::unique_ptr<IWinRecord>> windows;
  std::deque<WinMsg> queue;
  WinPoint cursor{0, 0};
  bool cursorShown = true;
  HWin capture = 0;
  HWin focus = 0;
  std::uint32_t layout = WIN_LAYOUT_US;
  bool keyAsync[256] = {};
  bool keyMessage[256] = {};
  bool keyToggled[256] = {};
  // The toggles as of the last key message taken from the queue.
  bool keyMessageToggled[256] = {};
};

WinState& S() {
  static WinState s_state;
  return s_state;
}

constexpr std::uint32_t VK_NUMLOCK = 0x90;
constexpr std::uint32_t VK_SCROLL = 0x91;

bool IsToggleKey(std::uint32_t vk) {
  return vk == WIN_VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
}

void DestroyAll() {
  while (!S().windows.empty())
    WinDestroy(S().windows.begin()->first);
}

// The virtual key that a physical key sends in the first parameter.
std::uint32_t KeyVk(std::uint32_t scanCode, bool extended) {
  if (scanCode == 0x37 && extended)
    return WIN_VK_SNAPSHOT;
  std::uint32_t vk = WinMapScanToVk(scanCode, S().layout);
  if (!extended && S().keyToggled[VK_NUMLOCK]) {
    // The keypad types digits while Num Lock is on.
    static const std::uint8_t s_digits[] = {0x67, 0x68, 0x69, 0,    0x64, 0x65, 0x66,
                                            0,    0x61, 0x62, 0x63, 0x60, 0x6E};
    if (scanCode >= 0x47 && scanCode <= 0x53 && s_digits[scanCode - 0x47])
      vk = s_digits[scanCode - 0x47];
  }
  return vk;
}

// A key message taken from the queue: the keyboard state as of the
// messages read so far, which is what translation and WinIsKeyDown answer
// by (the desktop's own state may already be further on).
void TakeKeyMessage(const WinMsg& msg) {
  WinState& s = S();
  const std::uint32_t vk = msg.wParam & 0xFF;
  if (msg.message == WINMSG_KEYDOWN || msg.message == WINMSG_SYSKEYDOWN) {
    if (!s.keyMessage[vk] && IsToggleKey(vk))
      s.keyMessageToggled[vk] = !s.keyMessageToggled[vk];
    s.keyMessage[vk] = true;
  } else if (msg.message == WINMSG_KEYUP || msg.message == WINMSG_SYSKEYUP) {
    s.keyMessage[vk] = false;
  }
}

std::uint32_t MouseKeyFlags() {
  WinState& s = S();
  std::uint32_t flags = 0;
  if (s.keyAsync[WIN_VK_SHIFT])
    flags |= WIN_MK_SHIFT;
  if (s.keyAsync[WIN_VK_CONTROL])
    flags |= WIN_MK_CONTROL;
  return flags;
}

}  // namespace

std::recursive_mutex& IWinLock() {
  static std::recursive_mutex s_lock;
  return s_lock;
}

IWinRecord* IWinFind(HWin window) {
  auto it = S().windows.find(window);
  return it == S().windows.end() ? nullptr : it->second.get();
}

std::vector<IWinRecord*> IWinRecords() {
  std::vector<IWinRecord*> out;
  for (auto& [id, record] : S().windows)
    out.push_back(record.get());
  return out;
}

IWinRecord* IWinFindDesktop(std::uint32_t desktopId) {
  for (auto& [id, record] : S().windows) {
    if (record->desktop &&
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record->desktop)) == desktopId)
      return record.get();
  }
  return nullptr;
}

void IWinQueue(HWin window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  S().queue.push_back(WinMsg{window, message, wParam, lParam});
}

void IWinSetCursorState(std::int32_t x, std::int32_t y) {
  S().cursor = {x, y};
}

bool WinInitialize(WinBackend backend, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinShutdown();
  WinState& s = S();
  if (backend == WIN_BACKEND_DESKTOP) {
    if (!IDesktopInit(error))
      return false;
    s.desktopStarted = true;
  }
  s.backend = backend;
  return true;
}

void WinShutdown() {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  DestroyAll();
  IWinCursorShutdown();
  IWinMonitorReset();
  if (s.desktopStarted)
    IDesktopShutdown();
  std::int32_t width = s.desktopWidth, height = s.desktopHeight;
  s = WinState();
  s.desktopWidth = width;
  s.desktopHeight = height;
  WinImeReset();
}

WinBackend WinGetBackend() {
  return S().backend;
}

HWin WinCreate(const char* title, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, WinProc proc) {
  std::unique_ptr<IWinRecord> record;
  {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    WinState& s = S();
    record = std::make_unique<IWinRecord>();
    record->id = s.nextId;
    s.nextId += 0x10;
    record->title = title ? title : "";
    record->x = x + WIN_BORDER_SIDE;
    record->y = y + WIN_BORDER_TOP;
    record->width = width;
    record->height = height;
    record->proc = proc;
    if (s.backend == WIN_BACKEND_DESKTOP && !IDesktopCreate(record.get()))
      return 0;
    s.focus = record->id;
  }
  HWin id = record->id;
  S().windows[id] = std::move(record);
  WinSendMessage(id, WINMSG_CREATE, 0, 0);
  // Showing the window tells it its client size, as the desktop does.
  WinSendMessage(id, WINMSG_SIZE, 0, WinPackPoint(width, height));
  return id;
}

void WinDestroy(HWin window) {
  if (!WinIsWindow(window))
    return;
  WinSendMessage(window, WINMSG_DESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  IWinRecord* record = IWinFind(window);
  if (!record)
    return;
  if (s.backend == WIN_BACKEND_DESKTOP)
    IDesktopDestroy(record);
  std::erase_if(s.queue, [window](const WinMsg& msg) { return msg.window == window; });
  if (s.capture == window)
    s.capture = 0;
  if (s.focus == window)
    s.focus = 0;
  s.windows.erase(window);
}

bool WinIsWindow(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  return IWinFind(window) != nullptr;
}

void WinSetTitle(HWin window, const char* title) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return;
  record->title = title ? title : "";
  if (S().backend == WIN_BACKEND_DESKTOP)
    IDesktopSetTitle(record);
}

std::string WinGetTitle(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  return record ? record->title : std::string();
}

bool WinPeekMessage(WinMsg* msg, bool remove) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  if (s.backend == WIN_BACKEND_DESKTOP)
    IDesktopPump();
  if (s.queue.empty())
    return false;
  *msg = s.queue.front();
  if (remove) {
    s.queue.pop_front();
    TakeKeyMessage(*msg);
  }
  return true;
}

bool WinWaitMessage(std::uint32_t timeoutMs) {
  WinMsg msg;
  if (WinPeekMessage(&msg, false))
    return true;
  if (S().backend != WIN_BACKEND_DESKTOP)
    return false;  // nothing can arrive while the headless caller waits
  return IDesktopWait(timeoutMs) && WinPeekMessage(&msg, false);
}

bool WinPostMessage(HWin window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) {
  if (window && !WinIsWindow(window))
    return false;
  IWinQueue(window, message, wParam, lParam);
  return true;
}

void WinPostQuitMessage(std::uint32_t exitCode) {
  IWinQueue(0, WINMSG_QUIT, exitCode, 0);
}

std::intptr_t WinSendMessage(HWin window, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam) {
  WinProc proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    IWinRecord* record = IWinFind(window);
    if (!record)
      return 0;
    proc = record->proc;
  }
  return proc ? proc(window, message, wParam, lParam) : 0;
}

bool IWinIsDesktop() {
  return S().backend == WIN_BACKEND_DESKTOP;
}

bool WinTranslateMessage(const WinMsg& msg) {
  if (msg.message != WINMSG_KEYDOWN && msg.message != WINMSG_SYSKEYDOWN)
    return false;
  if (S().backend == WIN_BACKEND_DESKTOP && IDesktopTextInput())
    return false;
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  std::uint32_t vk = msg.wParam;
  char16_t ch = 0;
  // The modifiers held when the key went down, not those held now: a whole
  // typed word (shift down, key, shift up, ...) may be queued already.
  bool shift = s.keyMessage[WIN_VK_SHIFT];
  bool control = s.keyMessage[WIN_VK_CONTROL];
  if (vk >= 0x60 && vk <= 0x69)
    ch = static_cast<char16_t>(u'0' + (vk - 0x60));
  else if (vk == 0x6E)
    ch = u'.';
  else if (vk == WIN_VK_RETURN || vk == WIN_VK_BACK || vk == WIN_VK_TAB || vk == 0x1B)
    ch = static_cast<char16_t>(vk);
  else if (control && vk >= 'A' && vk <= 'Z')
    ch = static_cast<char16_t>(vk - 'A' + 1);
  else {
    bool letter = vk >= 'A' && vk <= 'Z';
    ch = WinVkToChar(vk, s.layout,
                     letter && s.keyMessageToggled[WIN_VK_CAPITAL] ? !shift : shift);
  }
  if (!ch)
    return false;
  std::uint32_t message = msg.message == WINMSG_SYSKEYDOWN ? WINMSG_SYSCHAR : WINMSG_CHAR;
  // The character is the next message read, ahead of the key's release and
  // of later keys already queued: whoever takes it still sees its key down.
  s.queue.push_front(WinMsg{msg.window, message, ch, msg.lParam});
  return true;
}

std::intptr_t WinDispatchMessage(const WinMsg& msg) {
  {
    // Key messages dispatched without being read from the queue count too.
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    WinState& s = S();
    std::uint32_t vk = msg.wParam & 0xFF;
    if (msg.message == WINMSG_KEYDOWN || msg.message == WINMSG_SYSKEYDOWN)
      s.keyMessage[vk] = true;
    else if (msg.message == WINMSG_KEYUP || msg.message == WINMSG_SYSKEYUP)
      s.keyMessage[vk] = false;
  }
  IImeActivate(msg);
  return WinSendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool WinGetClientRect(HWin window, WinRect* rect) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return false;
  *rect = {0, 0, record->width, record->height};
  return true;
}

bool WinClientToScreen(HWin window, WinPoint* point) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return false;
  point->x += record->x;
  point->y += record->y;
  return true;
}

bool WinScreenToClient(HWin window, WinPoint* point) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return false;
  point->x -= record->x;
  point->y -= record->y;
  return true;
}

void WinSetClientSize(HWin window, std::int32_t width, std::int32_t height) {
  {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    IWinRecord* record = IWinFind(window);
    if (!record)
      return;
    record->width = width;
    record->height = height;
  }
  WinSendMessage(window, WINMSG_SIZE, 0, WinPackPoint(width, height));
}

void WinGetDesktopSize(std::int32_t* width, std::int32_t* height) {
  WinRect bounds, usable;
  if (S().backend == WIN_BACKEND_DESKTOP && IDesktopBounds(&bounds, &usable)) {
    *width = bounds.right - bounds.left;
    *height = bounds.bottom - bounds.top;
    return;
  }
  if (S().backend != WIN_BACKEND_DESKTOP && IWinHeadlessPrimary(&bounds, &usable)) {
    *width = bounds.right - bounds.left;
    *height = bounds.bottom - bounds.top;
    return;
  }
  *width = S().desktopWidth;
  *height = S().desktopHeight;
}

void WinGetWorkArea(WinRect* rect) {
  WinRect bounds;
  if (S().backend == WIN_BACKEND_DESKTOP && IDesktopBounds(&bounds, rect))
    return;
  if (S().backend != WIN_BACKEND_DESKTOP && IWinHeadlessPrimary(&bounds, rect))
    return;
  *rect = {0, 0, S().desktopWidth, S().desktopHeight - WIN_TASK_BAR_HEIGHT};
}

bool WinGetCursorPos(WinPoint* point) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  *point = S().cursor;
  return true;
}

bool WinSetCursorPos(std::int32_t x, std::int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  s.cursor = {x, y};
  if (s.backend == WIN_BACKEND_DESKTOP) {
    if (IWinRecord* record = IWinFind(s.focus))
      IDesktopWarp(record, x - record->x, y - record->y);
  }
  return true;
}

void WinShowCursor(bool show) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  S().cursorShown = show;
  if (S().backend == WIN_BACKEND_DESKTOP)
    IDesktopShowCursor(show);
}

bool WinIsCursorShown() {
  return S().cursorShown;
}

void WinSetCapture(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  S().capture = window;
  if (S().backend == WIN_BACKEND_DESKTOP)
    IDesktopCapture(true);
}

void WinReleaseCapture() {
  HWin previous;
  {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    previous = S().capture;
    S().capture = 0;
    if (S().backend == WIN_BACKEND_DESKTOP)
      IDesktopCapture(false);
  }
  if (previous)
    WinSendMessage(previous, WINMSG_CAPTURECHANGED, 0, 0);
}

HWin WinGetCapture() {
  return S().capture;
}

HWin WinGetFocus() {
  return S().focus;
}

bool WinTrackMouseLeave(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return false;
  record->leaveArmed = true;
  return true;
}

std::uint32_t WinGetKeyboardLayout() {
  return S().layout;
}

void WinSetKeyboardLayout(std::uint32_t layout) {
  S().layout = layout;
}

bool WinIsKeyDownAsync(std::uint32_t vk) {
  return vk < 256 && S().keyAsync[vk];
}

bool WinIsKeyDown(std::uint32_t vk) {
  return vk < 256 && S().keyMessage[vk];
}

bool WinIsKeyToggled(std::uint32_t vk) {
  return vk < 256 && S().keyToggled[vk];
}

void WinSendKey(std::uint32_t vk, bool up) {
  std::uint32_t scan = WinMapVkToScan(vk, WIN_LAYOUT_US);
  bool extended = vk >= 0x21 && vk <= 0x2E;
  IWinKeyInput(S().focus, vk, scan, extended, up);
}

void IWinKeyInput(HWin window, std::uint32_t vk, std::uint32_t scanCode, bool extended, bool up) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  vk &= 0xFF;
  bool previous = s.keyAsync[vk];
  if (!up && !previous && IsToggleKey(vk))
    s.keyToggled[vk] = !s.keyToggled[vk];
  s.keyAsync[vk] = !up;
  bool alt = s.keyAsync[WIN_VK_MENU];
  bool system = (alt && !s.keyAsync[WIN_VK_CONTROL]) || vk == 0x79 || vk == WIN_VK_MENU;
  std::uint32_t message = up ? (system ? WINMSG_SYSKEYUP : WINMSG_KEYUP)
                             : (system ? WINMSG_SYSKEYDOWN : WINMSG_KEYDOWN);
  s.queue.push_back(
      WinMsg{window, message, vk, WinPackKeyParam(scanCode, extended, up || previous, up, alt)});
}

void IWinMouseMove(HWin window, std::int32_t x, std::int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  IWinRecord* record = IWinFind(window);
  if (!record)
    return;
  if (record->clipped) {
    // A confined pointer stops at the edges of its rectangle.
    x = std::clamp(x, record->clip.left, std::max(record->clip.left, record->clip.right - 1));
    y = std::clamp(y, record->clip.top, std::max(record->clip.top, record->clip.bottom - 1));
  }
  s.cursor = {record->x + x, record->y + y};
  bool inside = x >= 0 && y >= 0 && x < record->width && y < record->height;
  if (!inside && s.capture != window) {
    if (record->leaveArmed) {
      record->leaveArmed = false;
      s.queue.push_back(WinMsg{window, WINMSG_MOUSELEAVE, 0, 0});
    }
    return;
  }
  s.queue.push_back(WinMsg{window, WINMSG_MOUSEMOVE, MouseKeyFlags(), WinPackPoint(x, y)});
}

void IWinMouseButton(HWin window, std::uint32_t button, bool up, bool doubleClick, std::int32_t x,
                     std::int32_t y) {
  static const std::uint32_t s_down[] = {WINMSG_LBUTTONDOWN, WINMSG_MBUTTONDOWN, WINMSG_RBUTTONDOWN,
                                         WINMSG_XBUTTONDOWN, WINMSG_XBUTTONDOWN};
  if (button > 4)
    return;
  std::uint32_t message = s_down[button];
  if (up)
    message += 1;
  else if (doubleClick)
    message += 2;
  std::uint32_t wParam = MouseKeyFlags();
  if (button >= 3)
    wParam |= (button == 3 ? WIN_XBUTTON1 : WIN_XBUTTON2) << 16;
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  if (IWinRecord* record = IWinFind(window))
    S().cursor = {record->x + x, record->y + y};
  S().queue.push_back(WinMsg{window, message, wParam, WinPackPoint(x, y)});
}

void IWinMouseWheel(HWin window, std::int32_t delta, std::int32_t x, std::int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return;
  std::uint32_t wParam = MouseKeyFlags() | (static_cast<std::uint32_t>(delta) & 0xFFFF) << 16;
  S().queue.push_back(
      WinMsg{window, WINMSG_MOUSEWHEEL, wParam, WinPackPoint(record->x + x, record->y + y)});
}

void IWinFocus(HWin window, bool focused) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinState& s = S();
  if (focused) {
    s.focus = window;
    s.queue.push_back(WinMsg{window, WINMSG_ACTIVATEAPP, 1, 0});
    s.queue.push_back(WinMsg{window, WINMSG_ACTIVATE, 1, 0});
    s.queue.push_back(WinMsg{window, WINMSG_SETFOCUS, 0, 0});
  } else {
    if (s.focus == window)
      s.focus = 0;
    s.queue.push_back(WinMsg{window, WINMSG_ACTIVATE, 0, 0});
    s.queue.push_back(WinMsg{window, WINMSG_ACTIVATEAPP, 0, 0});
    s.queue.push_back(WinMsg{window, WINMSG_KILLFOCUS, 0, 0});
  }
}

bool WinPresent(HWin window, std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels,
                std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record || !pixels) {
    if (error)
      *error = record ? "no pixels" : "no such window";
    return false;
  }
  if (S().backend == WIN_BACKEND_DESKTOP)
    return IDesktopPresent(record, width, height, pixels, error);
  record->frameWidth = width;
  record->frameHeight = height;
  record->frame.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  return true;
}

bool WinPresentStore(HWin window, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint32_t>* store, std::string* error) {
  if (!store || store->size() != static_cast<std::size_t>(width) * height) {
    if (error)
      *error = "no pixels";
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record || S().backend == WIN_BACKEND_DESKTOP)
    return WinPresent(window, width, height, store->data(), error);
  record->frameWidth = width;
  record->frameHeight = height;
  record->frame.swap(*store);
  return true;
}

bool WinGlCreateContext(HWin window, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record || S().backend != WIN_BACKEND_DESKTOP) {
    if (error)
      *error = record ? "the headless desktop has no OpenGL" : "no such window";
    return false;
  }
  return IDesktopGlCreate(record, error);
}

void WinGlDestroyContext(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (record && S().backend == WIN_BACKEND_DESKTOP)
    IDesktopGlDestroy(record);
}

bool WinGlMakeCurrent(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  return record && S().backend == WIN_BACKEND_DESKTOP && IDesktopGlMakeCurrent(record);
}

bool WinGlSwap(HWin window, std::uint32_t interval) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  return record && S().backend == WIN_BACKEND_DESKTOP && IDesktopGlSwap(record, interval);
}

void WinGlDrawableSize(HWin window, std::uint32_t* width, std::uint32_t* height) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  *width = *height = 0;
  IWinRecord* record = IWinFind(window);
  if (record && S().backend == WIN_BACKEND_DESKTOP)
    IDesktopGlDrawableSize(record, width, height);
}

std::uint32_t WinGetRefreshRate(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return 0;
  if (S().backend == WIN_BACKEND_DESKTOP)
    return IDesktopRefreshRate(record);
  return WIN_HEADLESS_REFRESH_RATE;
}

void WinHeadlessSetDesktop(std::int32_t width, std::int32_t height) {
  S().desktopWidth = width;
  S().desktopHeight = height;
}

void WinHeadlessKey(HWin window, std::uint32_t scanCode, bool extended, bool up) {
  IWinKeyInput(window, KeyVk(scanCode, extended), scanCode, extended, up);
}

void WinHeadlessMouseMove(HWin window, std::int32_t x, std::int32_t y) {
  IWinMouseMove(window, x, y);
}

void WinHeadlessMouseButton(HWin window, std::uint32_t button, bool up, bool doubleClick,
                            std::int32_t x, std::int32_t y) {
  IWinMouseButton(window, button, up, doubleClick, x, y);
}

void WinHeadlessMouseWheel(HWin window, std::int32_t delta, std::int32_t x, std::int32_t y) {
  IWinMouseWheel(window, delta, x, y);
}

void WinHeadlessSetFocus(HWin window, bool focused) {
  IWinFocus(window, focused);
}

bool WinHeadlessGetFrame(HWin window, std::uint32_t* width, std::uint32_t* height,
                         std::vector<std::uint32_t>* pixels) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record || record->frame.empty())
    return false;
  *width = record->frameWidth;
  *height = record->frameHeight;
  *pixels = record->frame;
  return true;
}
