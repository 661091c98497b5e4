// The desktop back end under a private X server: a key pressed on the X
// server reaches the input queue as the key code of its physical key.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "platform/window/window_test_util.h"
#include "tools/testing/qvtest.h"

using namespace wintest;

namespace {

std::intptr_t QueueProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY)
    return 0;
  return OsInputQueueMessage(window, message, wParam, lParam);
}

TEST(OsInputDesktop, AKeyPressedOnTheDesktopArrivesAsItsKeyCode) {
  std::string xdotool;
  if (!FindProgram("xdotool", &xdotool))
    GTEST_SKIP() << "xdotool is not installed";
  CXServer server;
  std::string why;
  if (!server.StartDesktop(&why))
    GTEST_SKIP() << why;
  struct InputEnd {
    ~InputEnd() { OsInputReset(); }
  } inputEnd;
  OsInputReset();
  HWin window = WinCreate("desktop input", 0, 0, 320, 240, &QueueProc);
  ASSERT_NE(window, 0u);

  // Drain the window's first events, then press keys on the X server: the
  // pointer over the window gives it the keyboard focus.
  auto drain = [] {
    bool quit = false;
    while (OsInputPumpMessages(&quit)) {
    }
  };
  drain();
  ASSERT_TRUE(RunBounded({xdotool, "mousemove", "40", "40"}, 5000));
  ASSERT_TRUE(RunBounded({xdotool, "key", "q", "Left", "KP_Enter"}, 5000));

  // Collects key-downs and characters until the three keys are in, or the
  // time is up, then once more for characters that come last.
  std::vector<u32> downs, chars;
  auto collect = [&] {
    WinWaitMessage(100);
    drain();
    OsMsg msg;
    while (OsInputGetRecord(&msg)) {
      if (msg.type == OS_MSG_KEY_DOWN)
        downs.push_back(msg.value);
      if (msg.type == OS_MSG_CHAR)
        chars.push_back(msg.value);
    }
  };
  // The character can come after the last key-down: wait for both (a
  // generous limit that only a fault reaches).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((downs.size() < 3 || chars.empty()) && std::chrono::steady_clock::now() < deadline)
    collect();
  collect();
  EXPECT_EQ(downs, (std::vector<u32>{81, 29, 105}));
  // The desktop's text input gives the character.
  EXPECT_EQ(chars, (std::vector<u32>{u'q'}));
}

}  // namespace
