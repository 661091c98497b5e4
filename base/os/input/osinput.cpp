#include "base/os/input/osinput.h"

#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/exe/thread.h"
#include "platform/window/keymap.h"

namespace {

struct KeyPair {
  u32 vk;
  u32 key;
};

constexpr u32 EXT = VK_EXTENDED;

// Virtual key (under the US layout, extended keys marked) to key code.
constexpr KeyPair KEY_TABLE[] = {
    {0x12, 0},         {0x11, 1},        {0x10, 2},        {0xDE, 3},        {0xDC, 4},
    {0x14, 5},         {0xBC, 6},        {0xBD, 7},        {0xBB, 8},        {0x1B, 9},
    {0xDB, 10},        {EXT | 0x90, 11}, {0xBE, 12},       {0xDD, 13},       {0xBA, 14},
    {0xBF, 15},        {0xC0, 17},       {0x08, 18},       {EXT | 0x2E, 19}, {0x0D, 20},
    {0x20, 21},        {0x09, 22},       {EXT | 0x23, 23}, {EXT | 0x24, 24}, {EXT | 0x2D, 25},
    {EXT | 0x22, 26},  {EXT | 0x21, 27}, {EXT | 0x28, 28}, {EXT | 0x25, 29}, {EXT | 0x27, 30},
    {EXT | 0x26, 31},  {0x70, 32},       {0x71, 33},       {0x72, 34},       {0x73, 35},
    {0x74, 36},        {0x75, 37},       {0x76, 38},       {0x77, 39},       {0x78, 40},
    {0x79, 41},        {0x7A, 42},       {0x7B, 43},       {0x30, 48},       {0x31, 49},
    {0x32, 50},        {0x33, 51},       {0x34, 52},       {0x35, 53},       {0x36, 54},
    {0x37, 55},        {0x38, 56},       {0x39, 57},       {0x41, 65},       {0x42, 66},
    {0x43, 67},        {0x44, 68},       {0x45, 69},       {0x46, 70},       {0x47, 71},
    {0x48, 72},        {0x49, 73},       {0x4A, 74},       {0x4B, 75},       {0x4C, 76},
    {0x4D, 77},        {0x4E, 78},       {0x4F, 79},       {0x50, 80},       {0x51, 81},
    {0x52, 82},        {0x53, 83},       {0x54, 84},       {0x55, 85},       {0x56, 86},
    {0x57, 87},        {0x58, 88},       {0x59, 89},       {0x5A, 90},       {0x6B, 91},
    {0x6E, 92},        {0x2E, 92},       {0x6F, 93},       {EXT | 0xBF, 93}, {0x6A, 94},
    {0x60, 95},        {0x2D, 95},       {0x61, 96},       {0x23, 96},       {0x62, 97},
    {0x28, 97},        {0x63, 98},       {0x22, 98},       {0x64, 99},       {0x25, 99},
    {0x65, 100},       {0x0C, 100},      {0x66, 101},      {0x27, 101},      {0x67, 102},
    {0x24, 102},       {0x68, 103},      {0x26, 103},      {0x69, 104},      {0x21, 104},
    {EXT | 0x0D, 105}, {0x6D, 106},      {0x15, 112},      {0x19, 113},      {EXT | 0x12, 114},
    {EXT | 0x11, 115},
};
static_assert(std::size(KEY_TABLE) == 111);

struct KeyTables {
  std::vector<KeyPair> byVk;
  std::vector<KeyPair> byKey;
  KeyTables() : byVk(std::begin(KEY_TABLE), std::end(KEY_TABLE)), byKey(byVk) {
    std::sort(byVk.begin(), byVk.end(),
              [](const KeyPair& a, const KeyPair& b) { return a.vk < b.vk; });
    std::stable_sort(byKey.begin(), byKey.end(),
                     [](const KeyPair& a, const KeyPair& b) { return a.key < b.key; });
  }
};
const KeyTables s_keyTables;

struct InputQueue {
  std::vector<OsQueuedMessage> records;
  size_t readPos = 0;
  s64 closePos = -1;
  size_t saved[2] = {0, 0};
  u32 savedSwitch = 0;
};
InputQueue s_queue;

struct MouseState {
  u32 held = 0;
  bool leaveArmed = false;
  bool hidden = false;
  WinPoint saved{0, 0};
  WinPoint basis{0, 0};
};
MouseState s_mouse;

OsImeHooks s_ime = {};

// Frees the block a record carries when it is dropped unread. A prepared
// input record may carry a block of its own.
void FreeExtra(const OsQueuedMessage& record) {
  if (!record.extra)
    return;
  bool prepared =
      record.message < OS_MSG_APP_IME_FIRST || record.message == OS_MSG_APP_IME_PREPARED;
  if (prepared)
    FREE(static_cast<OsMsg*>(record.extra)->extra);
  FREE(record.extra);
}

void EmptyQueue() {
  s_queue.records.clear();
  s_queue.readPos = 0;
  s_queue.closePos = -1;
  s_queue.saved[0] = s_queue.saved[1] = 0;
}

void Append(const OsQueuedMessage& record) {
  if (record.message == WINMSG_CLOSE)
    s_queue.closePos = static_cast<s64>(s_queue.records.size());
  s_queue.records.push_back(record);
}

bool IsRepeat(u32 lParam) {
  return (lParam & WIN_KEY_PREVIOUS_DOWN) != 0;
}

void PointFromParam(u32 lParam, OsMsg* osMsg) {
  osMsg->x = WinParamLowSigned(lParam);
  osMsg->y = WinParamHighSigned(lParam);
}

u32 ButtonOf(u32 message, u32 wParam) {
  switch (message) {
    case WINMSG_LBUTTONDOWN:
    case WINMSG_LBUTTONUP:
    case WINMSG_LBUTTONDBLCLK:
      return 0;
    case WINMSG_MBUTTONDOWN:
    case WINMSG_MBUTTONUP:
    case WINMSG_MBUTTONDBLCLK:
      return 1;
    case WINMSG_RBUTTONDOWN:
    case WINMSG_RBUTTONUP:
    case WINMSG_RBUTTONDBLCLK:
      return 2;
    default:
      return (wParam >> 16) == WIN_XBUTTON1 ? 3 : 4;
  }
}

bool ButtonDown(const OsQueuedMessage& queued, bool doubleClick, OsMsg* osMsg) {
  u32 button = ButtonOf(queued.message, queued.wParam);
  if (!s_mouse.held)
    WinSetCapture(queued.window);
  s_mouse.held |= 1u << button;
  osMsg->type = OS_MSG_BUTTON_DOWN;
  PointFromParam(queued.lParam, osMsg);
  osMsg->value = button;
  osMsg->flag = doubleClick ? 1 : 0;
  return true;
}

bool ButtonUp(const OsQueuedMessage& queued, OsMsg* osMsg) {
  u32 button = ButtonOf(queued.message, queued.wParam);
  s_mouse.held &= ~(1u << button);
  osMsg->type = OS_MSG_BUTTON_UP;
  PointFromParam(queued.lParam, osMsg);
  osMsg->value = button;
  osMsg->flag = 0;
  if (!s_mouse.held)
    WinReleaseCapture();
  return true;
}

bool MouseMove(const OsQueuedMessage& queued, OsMsg* osMsg) {
  if (!s_mouse.leaveArmed)
    s_mouse.leaveArmed = WinTrackMouseLeave(queued.window);
  osMsg->type = OS_MSG_MOUSE_MOVE;
  if (!s_mouse.hidden) {
    PointFromParam(queued.lParam, osMsg);
    return true;
  }
  WinPoint basis = s_mouse.basis;
  WinPoint cursor;
  if (!WinClientToScreen(queued.window, &basis) || !WinGetCursorPos(&cursor))
    return false;
  osMsg->x = cursor.x - basis.x;
  osMsg->y = cursor.y - basis.y;
  WinSetCursorPos(basis.x, basis.y);
  return true;
}

bool KeyMessage(const OsQueuedMessage& queued, u32 type, OsMsg* osMsg) {
  if (queued.wParam == WIN_VK_PROCESSKEY)
    return false;
  u32 key = OsInputKeyCodeFromMessage(queued.wParam, queued.lParam);
  if (queued.message == WINMSG_SYSKEYDOWN && (key == KEY_ENTER || key == KEY_F4))
    return false;
  osMsg->type = type;
  osMsg->value = key;
  osMsg->flag = IsRepeat(queued.lParam) ? 1 : 0;
  return true;
}

const KeyPair* FindKeyRow(u32 keyCode) {
  const auto& rows = s_keyTables.byKey;
  auto it = std::lower_bound(rows.begin(), rows.end(), keyCode,
                             [](const KeyPair& pair, u32 key) { return pair.key < key; });
  return it != rows.end() && it->key == keyCode ? &*it : nullptr;
}

}  // namespace

void OsInputSetImeHooks(const OsImeHooks* hooks) {
  s_ime = hooks ? *hooks : OsImeHooks{};
}

u32 OsInputKeyCodeFromScan(u32 scanCode, bool extended) {
  u32 vk = WinMapScanToVk(scanCode & 0xFF, WIN_LAYOUT_US);
  if (extended)
    vk |= VK_EXTENDED;
  const auto& rows = s_keyTables.byVk;
  auto it = std::lower_bound(rows.begin(), rows.end(), vk,
                             [](const KeyPair& pair, u32 value) { return pair.vk < value; });
  return it != rows.end() && it->vk == vk ? it->key : KEY_OTHER;
}

u32 OsInputKeyCodeFromMessage(u32 wParam, u32 lParam) {
  if (wParam == WIN_VK_SNAPSHOT)
    return KEY_PRINT_SCREEN;
  return OsInputKeyCodeFromScan((lParam >> 16) & 0xFF, (lParam & WIN_KEY_EXTENDED) != 0);
}

int OsInputQueueMessage(HWin window, u32 message, u32 wParam, u32 lParam) {
  OsQueuedMessage queued = {window, message, wParam, lParam, nullptr};
  int result = s_ime.filter ? s_ime.filter(&queued) : 0;
  Append(queued);
  return result;
}

void OsInputAppendRecord(const OsQueuedMessage& record) {
  Append(record);
}

bool OsInputPumpMessages(bool* quit) {
  WinMsg msg;
  if (!WinPeekMessage(&msg, true))
    return false;
  if (msg.message == WINMSG_QUIT) {
    *quit = true;
    return true;
  }
  bool isKey = msg.message == WINMSG_KEYDOWN || msg.message == WINMSG_KEYUP ||
               msg.message == WINMSG_SYSKEYDOWN || msg.message == WINMSG_SYSKEYUP;
  if (isKey && s_ime.consumeKey && s_ime.consumeKey(msg))
    return true;
  WinTranslateMessage(msg);
  u32 precision = OsGetFpuPrecision();
  WinDispatchMessage(msg);
  OsSetFpuPrecision(precision);
  return true;
}

bool OsInputGetRecord(OsMsg* osMsg) {
  while (s_queue.readPos < s_queue.records.size()) {
    OsQueuedMessage queued = s_queue.records[s_queue.readPos++];
    if (s_queue.readPos == s_queue.records.size())
      EmptyQueue();
    if (OsInputProcessMessage(queued, osMsg))
      return true;
  }
  return false;
}

bool OsInputProcessMessage(const OsQueuedMessage& queued, OsMsg* osMsg) {
  *osMsg = OsMsg{};
  const u32 message = queued.message;
  switch (message) {
    case WINMSG_CHAR:
    case OS_MSG_APP_IME_CHAR: {
      u32 ch = queued.wParam & 0xFFFF;
      if (ch < 32 || ch == 127)
        return false;
      osMsg->type = message == WINMSG_CHAR ? OS_MSG_CHAR : OS_MSG_IME_CHAR;
      osMsg->value = ch;
      osMsg->flag = IsRepeat(queued.lParam) ? 1 : 0;
      return true;
    }
    case WINMSG_DEVICECHANGE:
      if (queued.wParam != WIN_DEVICE_ARRIVAL && queued.wParam != WIN_DEVICE_REMOVE_COMPLETE)
        return false;
      osMsg->type = OS_MSG_DEVICE_CHANGE;
      osMsg->value = queued.wParam == WIN_DEVICE_ARRIVAL ? 1 : 0;
      return true;
    case OS_MSG_APP_DRIVER:
      osMsg->type = OS_MSG_APP_DRIVER_ERROR;
      return true;
    case OS_MSG_APP_RESET:
      osMsg->type = OS_MSG_APP_DEVICE_RESET;
      return true;
    case WINMSG_KEYDOWN:
    case WINMSG_SYSKEYDOWN:
      return KeyMessage(queued, OS_MSG_KEY_DOWN, osMsg);
    case WINMSG_KEYUP:
    case WINMSG_SYSKEYUP:
      return KeyMessage(queued, OS_MSG_KEY_UP, osMsg);
    case WINMSG_KILLFOCUS:
      if (s_ime.focusOut)
        s_ime.focusOut();
      osMsg->type = OS_MSG_KILL_FOCUS;
      return true;
    case WINMSG_SETFOCUS:
      if (s_ime.focusIn)
        s_ime.focusIn();
      osMsg->type = OS_MSG_SET_FOCUS;
      return true;
    case WINMSG_LBUTTONDOWN:
    case WINMSG_MBUTTONDOWN:
    case WINMSG_RBUTTONDOWN:
    case WINMSG_XBUTTONDOWN:
      return ButtonDown(queued, false, osMsg);
    case WINMSG_LBUTTONDBLCLK:
    case WINMSG_MBUTTONDBLCLK:
    case WINMSG_RBUTTONDBLCLK:
    case WINMSG_XBUTTONDBLCLK:
      return ButtonDown(queued, true, osMsg);
    case WINMSG_LBUTTONUP:
    case WINMSG_MBUTTONUP:
    case WINMSG_RBUTTONUP:
    case WINMSG_XBUTTONUP:
      return ButtonUp(queued, osMsg);
    case WINMSG_MOUSELEAVE:
      s_mouse.leaveArmed = false;
      osMsg->type = OS_MSG_MOUSE_LEAVE;
      return true;
    case WINMSG_MOUSEMOVE:
      return MouseMove(queued, osMsg);
    case WINMSG_CAPTURECHANGED:
      if (!s_mouse.held)
        return false;
      s_mouse.held = 0;
      osMsg->type = OS_MSG_CAPTURE_LOST;
      return true;
    case WINMSG_MOUSEWHEEL: {
      WinPoint point = {WinParamLowSigned(queued.lParam), WinParamHighSigned(queued.lParam)};
      if (!WinScreenToClient(queued.window, &point))
        return false;
      osMsg->type = OS_MSG_WHEEL;
      osMsg->x = point.x;
      osMsg->y = point.y;
      osMsg->value = static_cast<u32>(WinParamHighSigned(queued.wParam));
      return true;
    }
    case WINMSG_MOVE:
      osMsg->type = OS_MSG_MOVE;
      PointFromParam(queued.lParam, osMsg);
      return true;
    case WINMSG_ACTIVATEAPP:
      osMsg->type = OS_MSG_ACTIVATE_APP;
      osMsg->value = queued.wParam;
      return true;
    case WINMSG_ACTIVATE:
      osMsg->type = OS_MSG_ACTIVATE;
      osMsg->value = (queued.wParam & 0xFFFF) ? 1 : 0;
      return true;
    case WINMSG_SIZE:
      osMsg->type = OS_MSG_SIZE;
      PointFromParam(queued.lParam, osMsg);
      return true;
    case WINMSG_TIMER:
      osMsg->type = OS_MSG_TIMER;
      return true;
    case WINMSG_CLOSE:
      WinDestroy(queued.window);
      return false;
    case WINMSG_INPUTLANGCHANGE:
    case WINMSG_IME_STARTCOMPOSITION:
    case WINMSG_IME_ENDCOMPOSITION:
    case WINMSG_IME_COMPOSITION:
    case WINMSG_IME_SETCONTEXT:
    case WINMSG_IME_NOTIFY:
      if (s_ime.convert)
        return s_ime.convert(&queued, osMsg);
      FreeExtra(queued);
      return false;
    default:
      if (message >= OS_MSG_APP_IME_FIRST && message <= OS_MSG_APP_IME_LAST) {
        if (s_ime.convert)
          return s_ime.convert(&queued, osMsg);
        FreeExtra(queued);
      }
      return false;
  }
}

void OsInputTrimQueue(HWin window) {
  InputQueue& q = s_queue;
  q.savedSwitch ^= 1;
  size_t old = q.saved[q.savedSwitch];
  q.saved[q.savedSwitch] = q.records.size();
  size_t cut = std::max(old, q.readPos);
  if (!cut)
    return;
  cut = std::min(cut, q.records.size());
  // Blocks of records that were never read go with them.
  for (size_t i = q.readPos; i < cut; ++i)
    FreeExtra(q.records[i]);
  q.records.erase(q.records.begin(), q.records.begin() + static_cast<std::ptrdiff_t>(cut));
  q.readPos = q.readPos > cut ? q.readPos - cut : 0;
  for (size_t& saved : q.saved)
    saved = saved > cut ? saved - cut : 0;
  if (q.closePos >= 0) {
    if (static_cast<s64>(cut) >= q.closePos) {
      q.closePos = -1;
      WinDestroy(window);
    } else {
      q.closePos -= static_cast<s64>(cut);
    }
  }
}

u32 OsInputQueuedCount() {
  return static_cast<u32>(s_queue.records.size());
}

void OsInputReset() {
  for (size_t i = s_queue.readPos; i < s_queue.records.size(); ++i)
    FreeExtra(s_queue.records[i]);
  EmptyQueue();
  s_queue.savedSwitch = 0;
  s_mouse = MouseState();
}

bool OsInputIsKeyDown(u32 key) {
  switch (key) {
    case KEY_ALT:
      return WinIsKeyDownAsync(WIN_VK_MENU);
    case KEY_CTRL:
      return WinIsKeyDownAsync(WIN_VK_CONTROL);
    case KEY_SHIFT:
      return WinIsKeyDownAsync(WIN_VK_SHIFT);
    case KEY_SPACE:
      return WinIsKeyDownAsync(WIN_VK_SPACE);
    case KEY_RIGHT:
      return WinIsKeyDownAsync(WIN_VK_RIGHT);
    default:
      ASSERTMSG(false, "No valid case for switch variable 'key'");
      return false;
  }
}

bool OsInputIsDeadlockChordHeld() {
  for (u32 vk : {u32{'D'}, u32{'L'}, WIN_VK_MENU, WIN_VK_SHIFT, WIN_VK_CONTROL}) {
    if (!WinIsKeyDownAsync(vk))
      return false;
  }
  return true;
}

namespace {

// The deadlock watch asks this layer whether its chord is held.
[[maybe_unused]] const bool s_chordWired = [] {
  ThreadSetReportProcs(OsInputIsDeadlockChordHeld, nullptr);
  return true;
}();

}  // namespace

bool OsInputGetKeyState(u32 key) {
  if (key != KEY_SHIFT) {
    ASSERTMSG(false, "No valid case for switch variable 'key'");
    return false;
  }
  return WinIsKeyDown(WIN_VK_SHIFT);
}

bool OsInputIsCapsLockOn(u32 key) {
  if (key != KEY_CAPS_LOCK) {
    ASSERTMSG(false, "No valid case for switch variable 'key'");
    return false;
  }
  return WinIsKeyToggled(WIN_VK_CAPITAL);
}

bool OsInputHideCursor() {
  if (s_mouse.hidden)
    return true;
  WinPoint cursor;
  WinRect client;
  HWin window = WinGetFocus();
  if (!WinGetCursorPos(&cursor) || !WinGetClientRect(window, &client))
    return false;
  s_mouse.saved = cursor;
  s_mouse.basis = {client.right / 2, client.bottom / 2};
  WinPoint screen = s_mouse.basis;
  WinClientToScreen(window, &screen);
  WinSetCursorPos(screen.x, screen.y);
  WinShowCursor(false);
  s_mouse.hidden = true;
  return true;
}

void OsInputRestoreCursor() {
  if (!s_mouse.hidden)
    return;
  WinSetCursorPos(s_mouse.saved.x, s_mouse.saved.y);
  s_mouse.hidden = false;
  WinShowCursor(true);
}

bool OsInputIsCursorHidden() {
  return s_mouse.hidden;
}

char16_t OsInputKeyToScanText(u32 keyCode) {
  const KeyPair* row = FindKeyRow(keyCode);
  if (!row)
    return 0;
  u32 scan = WinMapVkToScan(row->vk & ~VK_EXTENDED, WIN_LAYOUT_US);
  u32 layout = WinGetKeyboardLayout();
  u32 vk = WinMapScanToVk(scan, layout);
  return WinVkToChar(vk, layout, false);
}

void OsInputSendPageDown() {
  WinSendKey(WIN_VK_NEXT, false);
}

void OsInputSendPageUp() {
  WinSendKey(WIN_VK_PRIOR, false);
}

u32 OsGetFpuPrecision() {
#if defined(__x86_64__) || defined(__i386__)
  u16 word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word & 0x300;
#else
  return 0x300;
#endif
}

u32 OsSetFpuPrecision(u32 bits) {
#if defined(__x86_64__) || defined(__i386__)
  u16 word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  u32 previous = word & 0x300;
  if (previous != (bits & 0x300)) {
    word = static_cast<u16>((word & ~0x300) | (bits & 0x300));
    __asm__ volatile("fldcw %0" : : "m"(word));
  }
  return previous;
#else
  return bits & 0x300;
#endif
}
