#include "base/os/input/osinput.h"

#include <vector>

#include "platform/window/keymap.h"
#include "tools/testing/qvtest.h"

namespace osinput_test {

namespace {

std::intptr_t QueueProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY)
    return 0;
  return OsInputQueueMessage(window, message, wParam, lParam);
}

class OsInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    WinSetKeyboardLayout(WIN_LAYOUT_US);
    OsInputReset();
    m_window = WinCreate("input", 100, 100, 640, 480, &QueueProc);
    Records();
  }
  void TearDown() override {
    OsInputReset();
    WinShutdown();
  }

  // Dispatches every waiting message, then reads every record.
  std::vector<OsMsg> Records() {
    bool quit = false;
    while (OsInputPumpMessages(&quit)) {
    }
    std::vector<OsMsg> out;
    OsMsg msg;
    while (OsInputGetRecord(&msg))
      out.push_back(msg);
    return out;
  }

  std::vector<OsMsg> OfType(u32 type) {
    std::vector<OsMsg> out;
    for (const OsMsg& msg : Records()) {
      if (msg.type == type)
        out.push_back(msg);
    }
    return out;
  }

  void Key(u32 scan, bool extended, bool up) { WinHeadlessKey(m_window, scan, extended, up); }
  void Press(u32 scan, bool extended = false) {
    Key(scan, extended, false);
    Key(scan, extended, true);
  }

  HWin m_window = 0;
};

TEST_F(OsInputTest, KeyCodesComeFromThePhysicalKey) {
  struct Case {
    const char* name;
    u32 layout;
    u32 scan;
    bool extended;
    bool numLock;
    u32 key;
  };
  const Case cases[] = {
      {"Q on US", WIN_LAYOUT_US, 0x10, false, false, 81},
      {"US Q position on AZERTY", WIN_LAYOUT_FRENCH, 0x10, false, false, 81},
      {"US A position on AZERTY", WIN_LAYOUT_FRENCH, 0x1E, false, false, 65},
      {"keypad 4, Num Lock off", WIN_LAYOUT_US, 0x4B, false, false, 99},
      {"keypad 4, Num Lock on", WIN_LAYOUT_US, 0x4B, false, true, 99},
      {"Left arrow", WIN_LAYOUT_US, 0x4B, true, false, 29},
      {"keypad Enter", WIN_LAYOUT_US, 0x1C, true, false, 105},
      {"Enter", WIN_LAYOUT_US, 0x1C, false, false, 20},
      {"keypad slash", WIN_LAYOUT_US, 0x35, true, false, 93},
      {"slash", WIN_LAYOUT_US, 0x35, false, false, 15},
      {"right Alt", WIN_LAYOUT_US, 0x38, true, false, 114},
      {"right Ctrl", WIN_LAYOUT_US, 0x1D, true, false, 115},
      {"Num Lock", WIN_LAYOUT_US, 0x45, true, false, 11},
      {"Delete", WIN_LAYOUT_US, 0x53, true, false, 19},
      {"keypad point", WIN_LAYOUT_US, 0x53, false, false, 92},
      {"F12", WIN_LAYOUT_US, 0x58, false, false, 43},
      {"left logo key", WIN_LAYOUT_US, 0x5B, true, false, 116},
      {"Print Screen", WIN_LAYOUT_US, 0x37, true, false, 16},
  };
  for (const Case& c : cases) {
    SetUp();
    WinSetKeyboardLayout(c.layout);
    if (c.numLock)
      Press(0x45, true);
    Records();
    Key(c.scan, c.extended, false);
    auto downs = OfType(OS_MSG_KEY_DOWN);
    ASSERT_EQ(downs.size(), 1u) << c.name;
    EXPECT_EQ(downs[0].value, c.key) << c.name;
    Key(c.scan, c.extended, true);
    auto ups = OfType(OS_MSG_KEY_UP);
    ASSERT_EQ(ups.size(), 1u) << c.name;
    EXPECT_EQ(ups[0].value, c.key) << c.name;
    TearDown();
  }
}

TEST_F(OsInputTest, AltEnterAndAltF4GiveNoKeyDown) {
  Key(0x38, false, false);  // Alt
  Key(0x1C, false, false);  // Enter
  Key(0x1C, false, true);
  Key(0x3E, false, false);  // F4
  Key(0x3E, false, true);
  Key(0x38, false, true);
  std::vector<u32> downs, ups;
  for (const OsMsg& msg : Records()) {
    if (msg.type == OS_MSG_KEY_DOWN)
      downs.push_back(msg.value);
    if (msg.type == OS_MSG_KEY_UP)
      ups.push_back(msg.value);
  }
  EXPECT_EQ(downs, (std::vector<u32>{KEY_ALT}));
  EXPECT_EQ(ups, (std::vector<u32>{KEY_ENTER, KEY_F4, KEY_ALT}));
}

TEST_F(OsInputTest, HeldKeysRepeatWithTheRepeatFlag) {
  Key(0x1E, false, false);
  Key(0x1E, false, false);
  Key(0x1E, false, false);
  Key(0x1E, false, true);
  std::vector<u32> flags;
  for (const OsMsg& msg : Records()) {
    if (msg.type == OS_MSG_KEY_DOWN)
      flags.push_back(msg.flag);
  }
  EXPECT_EQ(flags, (std::vector<u32>{0, 1, 1}));
}

TEST_F(OsInputTest, CharactersSkipControlCodesAndFollowTheLayout) {
  struct Case {
    u32 wParam;
    bool record;
  };
  const Case cases[] = {{'a', true},  {' ', true}, {31, false},
                        {127, false}, {8, false},  {0x00E9, true}};
  for (const Case& c : cases) {
    WinPostMessage(m_window, WINMSG_CHAR, c.wParam, 1);
    auto chars = OfType(OS_MSG_CHAR);
    EXPECT_EQ(chars.size(), c.record ? 1u : 0u) << c.wParam;
    if (c.record && !chars.empty()) {
      EXPECT_EQ(chars[0].value, c.wParam);
    }
  }
  // Typing on the keyboard: the translation makes characters from keys.
  WinSetKeyboardLayout(WIN_LAYOUT_FRENCH);
  Press(0x10);  // the US "Q" position types "a" on AZERTY
  auto chars = OfType(OS_MSG_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].value, u'a');
}

TEST_F(OsInputTest, TheMouseStaysCapturedUntilTheLastButtonIsReleased) {
  WinHeadlessMouseButton(m_window, 0, false, false, 10, 20);
  WinHeadlessMouseButton(m_window, 2, false, false, 10, 20);
  Records();
  EXPECT_EQ(WinGetCapture(), m_window);
  WinHeadlessMouseButton(m_window, 0, true, false, 11, 21);
  auto ups = OfType(OS_MSG_BUTTON_UP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].value, 0u);
  EXPECT_EQ(ups[0].x, 11);
  EXPECT_EQ(WinGetCapture(), m_window);
  WinHeadlessMouseButton(m_window, 2, true, false, 12, 22);
  auto records = Records();
  EXPECT_EQ(WinGetCapture(), 0u);
  // Releasing the capture after the last button makes no lost-capture record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, OS_MSG_BUTTON_UP);
}

TEST_F(OsInputTest, MouseMessagesBecomeRecords) {
  WinHeadlessMouseButton(m_window, 1, false, true, 5, 6);
  WinHeadlessMouseButton(m_window, 4, false, false, 5, 6);
  WinHeadlessMouseButton(m_window, 3, false, false, 5, 6);
  WinHeadlessMouseWheel(m_window, -120, 30, 40);
  auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].type, OS_MSG_BUTTON_DOWN);
  EXPECT_EQ(records[0].value, 1u);
  EXPECT_EQ(records[0].flag, 1u);
  EXPECT_EQ(records[1].value, 4u);
  EXPECT_EQ(records[2].value, 3u);
  EXPECT_EQ(records[3].type, OS_MSG_WHEEL);
  EXPECT_EQ(static_cast<s32>(records[3].value), -120);
  EXPECT_EQ(records[3].x, 30);
  EXPECT_EQ(records[3].y, 40);
  // The buttons are held, so the window has the capture: moves outside the
  // client area still arrive, with negative coordinates kept.
  WinHeadlessMouseMove(m_window, -5, 10);
  records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, OS_MSG_MOUSE_MOVE);
  EXPECT_EQ(records[0].x, -5);
}

TEST_F(OsInputTest, LeaveTrackingIsArmedByTheFirstMove) {
  WinHeadlessMouseMove(m_window, 7, 8);
  Records();
  WinHeadlessMouseMove(m_window, 900, 8);
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, OS_MSG_MOUSE_LEAVE);
}

TEST_F(OsInputTest, WindowAndFocusMessagesBecomeRecords) {
  WinSetClientSize(m_window, 800, 600);
  WinHeadlessSetFocus(m_window, false);
  WinHeadlessSetFocus(m_window, true);
  WinPostMessage(m_window, WINMSG_MOVE, 0, WinPackPoint(-10, 20));
  WinPostMessage(m_window, WINMSG_DEVICECHANGE, WIN_DEVICE_ARRIVAL, 0);
  WinPostMessage(m_window, WINMSG_DEVICECHANGE, 7, 0);
  WinPostMessage(m_window, OS_MSG_APP_DRIVER, 0, 0);
  WinPostMessage(m_window, OS_MSG_APP_RESET, 0, 0);
  WinPostMessage(m_window, WINMSG_TIMER, 0, 0);
  std::vector<u32> types;
  std::vector<OsMsg> records = Records();
  for (const OsMsg& msg : records)
    types.push_back(msg.type);
  EXPECT_EQ(types,
            (std::vector<u32>{OS_MSG_SIZE, OS_MSG_ACTIVATE, OS_MSG_ACTIVATE_APP, OS_MSG_KILL_FOCUS,
                              OS_MSG_ACTIVATE_APP, OS_MSG_ACTIVATE, OS_MSG_SET_FOCUS, OS_MSG_MOVE,
                              OS_MSG_DEVICE_CHANGE, OS_MSG_APP_DRIVER_ERROR,
                              OS_MSG_APP_DEVICE_RESET, OS_MSG_TIMER}));
  EXPECT_EQ(records[0].x, 800);
  EXPECT_EQ(records[0].y, 600);
  EXPECT_EQ(records[1].value, 0u);
  EXPECT_EQ(records[5].value, 1u);
  EXPECT_EQ(records[7].x, -10);
  EXPECT_EQ(records[8].value, 1u);
}

TEST_F(OsInputTest, RecordsLeftUnreadForTwoPresentsAreGone) {
  WinPostMessage(m_window, WINMSG_TIMER, 0, 0);
  bool quit = false;
  while (OsInputPumpMessages(&quit)) {
  }
  EXPECT_EQ(OsInputQueuedCount(), 1u);
  OsInputTrimQueue(m_window);  // the present that saw it
  WinPostMessage(m_window, WINMSG_MOVE, 0, 0);
  while (OsInputPumpMessages(&quit)) {
  }
  OsInputTrimQueue(m_window);  // one more present
  EXPECT_EQ(OsInputQueuedCount(), 2u);
  OsInputTrimQueue(m_window);  // two presents later: the first one goes
  EXPECT_EQ(OsInputQueuedCount(), 1u);
  OsMsg msg;
  ASSERT_TRUE(OsInputGetRecord(&msg));
  EXPECT_EQ(msg.type, OS_MSG_MOVE);
  EXPECT_FALSE(OsInputGetRecord(&msg));
}

TEST_F(OsInputTest, ATrimDropsWhatHasBeenRead) {
  WinPostMessage(m_window, WINMSG_TIMER, 0, 0);
  WinPostMessage(m_window, WINMSG_MOVE, 0, 0);
  bool quit = false;
  while (OsInputPumpMessages(&quit)) {
  }
  OsMsg msg;
  ASSERT_TRUE(OsInputGetRecord(&msg));
  OsInputTrimQueue(m_window);
  EXPECT_EQ(OsInputQueuedCount(), 1u);
  ASSERT_TRUE(OsInputGetRecord(&msg));
  EXPECT_EQ(msg.type, OS_MSG_MOVE);
}

TEST_F(OsInputTest, AnUnreadCloseDestroysTheWindowWhenTrimmed) {
  WinPostMessage(m_window, WINMSG_CLOSE, 0, 0);
  bool quit = false;
  while (OsInputPumpMessages(&quit)) {
  }
  OsInputTrimQueue(m_window);
  OsInputTrimQueue(m_window);
  EXPECT_TRUE(WinIsWindow(m_window));
  OsInputTrimQueue(m_window);
  EXPECT_FALSE(WinIsWindow(m_window));
}

TEST_F(OsInputTest, RelativeMotionReportsDistancesFromTheBasis) {
  WinHeadlessMouseMove(m_window, 50, 60);
  Records();
  ASSERT_TRUE(OsInputHideCursor());
  EXPECT_FALSE(WinIsCursorShown());
  WinPoint cursor;
  WinGetCursorPos(&cursor);
  WinPoint basis = {320, 240};
  WinClientToScreen(m_window, &basis);
  EXPECT_EQ(cursor.x, basis.x);
  EXPECT_EQ(cursor.y, basis.y);
  WinHeadlessMouseMove(m_window, 325, 237);
  auto moves = OfType(OS_MSG_MOUSE_MOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 5);
  EXPECT_EQ(moves[0].y, -3);
  WinGetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, basis.x);  // put back on the basis
  OsInputRestoreCursor();
  EXPECT_TRUE(WinIsCursorShown());
  WinGetCursorPos(&cursor);
  WinPoint saved = {50, 60};
  WinClientToScreen(m_window, &saved);
  EXPECT_EQ(cursor.x, saved.x);
  EXPECT_EQ(cursor.y, saved.y);
}

TEST_F(OsInputTest, KeyQueriesAnswerOnlyTheirKeys) {
  Key(0x2A, false, false);  // Shift
  Records();
  EXPECT_TRUE(OsInputIsKeyDown(KEY_SHIFT));
  EXPECT_TRUE(OsInputGetKeyState(KEY_SHIFT));
  EXPECT_FALSE(OsInputIsKeyDown(KEY_ALT));
  Press(0x3A);  // Caps Lock
  Records();
  EXPECT_TRUE(OsInputIsCapsLockOn(KEY_CAPS_LOCK));
  EXPECT_ASSERT(OsInputIsKeyDown(65), "No valid case for switch variable 'key'");
  EXPECT_ASSERT(OsInputGetKeyState(KEY_ALT), "No valid case for switch variable 'key'");
  EXPECT_ASSERT(OsInputIsCapsLockOn(KEY_SHIFT), "No valid case for switch variable 'key'");
}

TEST_F(OsInputTest, DeadlockChordNeedsAllFiveKeys) {
  // D, L, Alt, Shift, Control by scan code.
  const u32 scans[] = {0x20, 0x26, 0x38, 0x2A, 0x1D};
  for (u32 scan : scans) {
    EXPECT_FALSE(OsInputIsDeadlockChordHeld()) << std::hex << scan;
    Key(scan, false, false);
    Records();
  }
  EXPECT_TRUE(OsInputIsDeadlockChordHeld());
  Key(0x26, false, true);  // L released
  Records();
  EXPECT_FALSE(OsInputIsDeadlockChordHeld());
  for (u32 scan : scans)
    Key(scan, false, true);
  Records();
}

TEST_F(OsInputTest, KeyNamesFollowTheUsersLayout) {
  struct Case {
    u32 layout;
    u32 key;
    char16_t text;
  };
  const Case cases[] = {{WIN_LAYOUT_US, 81, u'q'},     {WIN_LAYOUT_FRENCH, 81, u'a'},
                        {WIN_LAYOUT_FRENCH, 65, u'q'}, {WIN_LAYOUT_US, 7, u'-'},
                        {WIN_LAYOUT_US, 29, 0},        {WIN_LAYOUT_US, 110, 0}};
  for (const Case& c : cases) {
    WinSetKeyboardLayout(c.layout);
    EXPECT_EQ(OsInputKeyToScanText(c.key), c.text) << c.key;
  }
}

TEST_F(OsInputTest, PageKeysAreSynthesised) {
  OsInputSendPageDown();
  OsInputSendPageUp();
  auto downs = OfType(OS_MSG_KEY_DOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].value, 26u);
  EXPECT_EQ(downs[1].value, 27u);
}

TEST(OsFpu, PrecisionIsSetAndRestoredKeepingOtherBits) {
  u32 original = OsGetFpuPrecision();
  u32 previous = OsSetFpuPrecision(0);
  EXPECT_EQ(previous, original);
  EXPECT_EQ(OsGetFpuPrecision(), 0u);
  EXPECT_EQ(OsSetFpuPrecision(original), 0u);
  EXPECT_EQ(OsGetFpuPrecision(), original);
}

}  // namespace

}  // namespace osinput_test
