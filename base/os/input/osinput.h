// The OS input queue: window messages as the game window's procedure hands
// them over, turned into input records for the event system.
//
// The queue, the conversion and the reads all run on the thread that owns
// the game window; nothing here takes a lock.
#pragma once

#include "base/rtl/types.h"
#include "platform/window/window.h"

// One queued window message. `extra` is null for window messages; a block
// that the input-method layer prepared travels in it otherwise.
struct OsQueuedMessage {
  HWin window;
  u32 message;
  u32 wParam;
  u32 lParam;
  void* extra;
};

// One input record. `extra` is an input-method block owned by the record.
struct OsMsg {
  u32 type;
  s32 x;
  s32 y;
  u32 value;
  u32 flag;
  void* extra;
};

// Input record types.
enum : u32 {
  OS_MSG_CHAR = 0,
  OS_MSG_DEVICE_CHANGE = 1,
  OS_MSG_APP_DRIVER_ERROR = 2,
  OS_MSG_APP_DEVICE_RESET = 3,
  OS_MSG_IME_CAND_OPEN = 4,
  OS_MSG_IME_CAND_CHANGE = 5,
  OS_MSG_IME_CAND_CLOSE = 6,
  OS_MSG_IME_CHAR = 7,
  OS_MSG_IME_STATE = 8,
  OS_MSG_IME_READING = 9,
  OS_MSG_IME_READING_CLOSE = 10,
  OS_MSG_IME_SELECTION = 11,
  OS_MSG_IME_COMPOSITION = 12,
  OS_MSG_KEY_DOWN = 13,
  OS_MSG_KEY_UP = 14,
  OS_MSG_KILL_FOCUS = 15,
  OS_MSG_BUTTON_DOWN = 16,
  OS_MSG_MOUSE_LEAVE = 17,
  OS_MSG_MOUSE_MOVE = 18,
  OS_MSG_BUTTON_UP = 19,
  OS_MSG_CAPTURE_LOST = 20,
  OS_MSG_WHEEL = 21,
  OS_MSG_MOVE = 22,
  OS_MSG_ACTIVATE_APP = 23,
  OS_MSG_ACTIVATE = 24,
  OS_MSG_SET_FOCUS = 25,
  OS_MSG_SIZE = 26,
  OS_MSG_TIMER = 27,
};

// The program's private window messages.
constexpr u32 OS_MSG_APP_DRIVER = 0x8000;
constexpr u32 OS_MSG_APP_RESET = 0x8001;
constexpr u32 OS_MSG_APP_IME_FIRST = 0x8002;
constexpr u32 OS_MSG_APP_IME_CHAR = 0x8003;
constexpr u32 OS_MSG_APP_IME_PREPARED = 0x8004;
constexpr u32 OS_MSG_APP_IME_LAST = 0x800A;

// Key codes name physical key positions.
constexpr u32 KEYS = 117;
constexpr u32 KEY_ALT = 0;
constexpr u32 KEY_CTRL = 1;
constexpr u32 KEY_SHIFT = 2;
constexpr u32 KEY_CAPS_LOCK = 5;
constexpr u32 KEY_PRINT_SCREEN = 16;
constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_SPACE = 21;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_F4 = 35;
constexpr u32 KEY_OTHER = 116;
constexpr u32 VK_EXTENDED = 0x80000000u;

// The input-method layer's part in the input path. Every hook may be null.
struct OsImeHooks {
  // Sees every message before it is queued; may attach a prepared block to
  // it. Nonzero: the window procedure skips default processing.
  int (*filter)(OsQueuedMessage* queued);
  // Converts an input-method message; false when it gives no record.
  bool (*convert)(const OsQueuedMessage* queued, OsMsg* osMsg);
  void (*focusIn)();
  void (*focusOut)();
  // True when the input method eats a key message taken from the thread's
  // queue, so that it is neither translated nor dispatched.
  bool (*consumeKey)(const WinMsg& msg);
};
void OsInputSetImeHooks(const OsImeHooks* hooks);

int OsInputQueueMessage(HWin window, u32 message, u32 wParam, u32 lParam);
void OsInputAppendRecord(const OsQueuedMessage& record);
// Takes one waiting message of the thread; false when none waits. `quit` is
// set when it was the quit message.
bool OsInputPumpMessages(bool* quit);
bool OsInputGetRecord(OsMsg* osMsg);
bool OsInputProcessMessage(const OsQueuedMessage& queued, OsMsg* osMsg);
// Called at each present: drops what the event system left unread for two
// presents.
void OsInputTrimQueue(HWin window);
// Number of queued messages, read or not (for tests and diagnostics).
u32 OsInputQueuedCount();
// Empties the queue and resets the mouse state (start of a session).
void OsInputReset();

bool OsInputIsKeyDown(u32 key);
bool OsInputGetKeyState(u32 key);
// True while D, L, Alt, Shift and Control are all held (the asynchronous
// state): the chord that asks the deadlock watch for a report of every named
// thread. The input layer hands it to the watch when the program starts.
bool OsInputIsDeadlockChordHeld();
bool OsInputIsCapsLockOn(u32 key);
bool OsInputHideCursor();
void OsInputRestoreCursor();
bool OsInputIsCursorHidden();
char16_t OsInputKeyToScanText(u32 keyCode);
void OsInputSendPageDown();
void OsInputSendPageUp();
// The key code of a physical key (scan code, extended bit) and of a key
// message's parameters.
u32 OsInputKeyCodeFromScan(u32 scanCode, bool extended);
u32 OsInputKeyCodeFromMessage(u32 wParam, u32 lParam);

u32 OsGetFpuPrecision();
u32 OsSetFpuPrecision(u32 bits);
