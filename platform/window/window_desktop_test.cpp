// The desktop back end under a private X server: pointer, wheel, focus and
// size events of the X server, and the desktop's text editing, arrive as
// window messages; the input method switches the desktop's text input;
// cursors, frames and monitors come from the desktop; a thread that drew
// through OpenGL leaves none of the desktop library's data behind.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/imm.h"
#include "platform/window/window.h"
#include "platform/window/window_cursor.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_monitor.h"
#include "platform/window/window_show.h"
#include "platform/window/window_test_util.h"
#include "tools/testing/qvtest.h"

using namespace wintest;

namespace {

constexpr std::uint32_t VK_F1 = 0x70;

struct Seen {
  HWin window;
  std::uint32_t message, wParam, lParam;
  WinImeComposition composition;  // of composition messages
};
std::vector<Seen> s_seen;

std::intptr_t LogProc(HWin window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam) {
  Seen seen{window, message, wParam, lParam, {}};
  if (message == WINMSG_IME_COMPOSITION)
    seen.composition = WinImeGetComposition();
  s_seen.push_back(std::move(seen));
  return 0;
}

class DesktopEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindProgram("xdotool", &m_xdotool))
      GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!m_server.StartDesktop(&why))
      GTEST_SKIP() << why;
    WinImeReset();
    s_seen.clear();
    m_window = WinCreate("desktop events", 0, 0, 320, 240, &LogProc);
    ASSERT_NE(m_window, 0u);
    Pump([] { return true; });  // what the window's creation queued
    s_seen.clear();
  }
  void TearDown() override { WinImeReset(); }

  // Dispatches messages until `done` holds or the time is up (a generous
  // limit that only a fault reaches); true when it held.
  bool Pump(const std::function<bool()>& done, int limitMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      WinMsg msg;
      while (WinPeekMessage(&msg, true)) {
        WinTranslateMessage(msg);
        WinDispatchMessage(msg);
      }
      if (done())
        return true;
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      WinWaitMessage(50);
    }
  }
  bool Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command = {m_xdotool};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(command, 5000);
  }
  static std::vector<Seen> Of(HWin window, std::uint32_t message) {
    std::vector<Seen> out;
    for (const Seen& seen : s_seen) {
      if (seen.window == window && seen.message == message)
        out.push_back(seen);
    }
    return out;
  }
  static std::function<bool()> Has(HWin window, std::uint32_t message, std::size_t count = 1) {
    return [=] { return Of(window, message).size() >= count; };
  }
  // Queues an event as the desktop's input method sends it.
  void PushEditing(const char* text, Sint32 start, Sint32 length) {
    SDL_Event event = {};
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = DesktopId();
    SDL_strlcpy(event.edit.text, text, sizeof(event.edit.text));
    event.edit.start = start;
    event.edit.length = length;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  std::uint32_t DesktopId() {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    return static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(IWinFind(m_window)->desktop));
  }
  std::function<bool()> F1Released() const {
    return [this] {
      for (const Seen& seen : Of(m_window, WINMSG_KEYUP)) {
        if (seen.wParam == VK_F1)
          return true;
      }
      return false;
    };
  }
  std::vector<std::uint32_t> Chars() const {
    std::vector<std::uint32_t> chars;
    for (const Seen& seen : Of(m_window, WINMSG_CHAR))
      chars.push_back(seen.wParam);
    return chars;
  }

  CXServer m_server;
  std::string m_xdotool;
  HWin m_window = 0;
};

TEST_F(DesktopEvents, PointerWheelFocusAndSizeBecomeMessages) {
  // The pointer over the window: a move in client coordinates.
  ASSERT_TRUE(Xdotool({"mousemove", "100", "90"}));
  WinPoint expected = {100, 90};
  ASSERT_TRUE(WinScreenToClient(m_window, &expected));
  ASSERT_TRUE(Pump([&] {
    for (const Seen& seen : Of(m_window, WINMSG_MOUSEMOVE)) {
      if (WinParamLowSigned(seen.lParam) == expected.x &&
          WinParamHighSigned(seen.lParam) == expected.y)
        return true;
    }
    return false;
  })) << "no move to ("
      << expected.x << ", " << expected.y << ")";

  // A click, and the wheel one notch up and one down.
  ASSERT_TRUE(Xdotool({"click", "1"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_LBUTTONUP)));
  EXPECT_EQ(Of(m_window, WINMSG_LBUTTONDOWN).size(), 1u);
  ASSERT_TRUE(Xdotool({"click", "4"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_MOUSEWHEEL)));
  ASSERT_TRUE(Xdotool({"click", "5"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_MOUSEWHEEL, 2)));
  std::vector<Seen> wheel = Of(m_window, WINMSG_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(WinParamHighSigned(wheel[0].wParam), WIN_WHEEL_DELTA);
  EXPECT_EQ(WinParamHighSigned(wheel[1].wParam), -WIN_WHEEL_DELTA);

  // The keyboard focus moves to another window and back.
  HWin other = WinCreate("other window", 400, 300, 100, 80, &LogProc);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(Xdotool({"search", "--name", "^desktop events$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_SETFOCUS)));
  ASSERT_TRUE(Xdotool({"search", "--name", "^other window$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_KILLFOCUS)));
  EXPECT_TRUE(Pump(Has(other, WINMSG_SETFOCUS)));
  ASSERT_TRUE(Xdotool({"search", "--name", "^desktop events$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_SETFOCUS, 2)));
  EXPECT_EQ(WinGetFocus(), m_window);

  // A new size from the desktop.
  ASSERT_TRUE(Xdotool({"search", "--name", "^desktop events$", "windowsize", "200", "150"}));
  ASSERT_TRUE(Pump([&] {
    for (const Seen& seen : Of(m_window, WINMSG_SIZE)) {
      if (seen.lParam == WinPackPoint(200, 150))
        return true;
    }
    return false;
  }));
  WinRect client;
  ASSERT_TRUE(WinGetClientRect(m_window, &client));
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);
}

TEST_F(DesktopEvents, TextEditingBecomesCompositions) {
  struct Case {
    const char* name;
    std::string text;
    Sint32 start, length;
    bool extended;  // too long for the short event
    std::u16string composition;
    std::int32_t cursor;
    std::vector<std::uint8_t> attributes;
    std::vector<std::uint32_t> clauses;
  };
  const std::string longText = [] {
    std::string text;
    for (int i = 0; i < 20; ++i)
      text += "\xE3\x81\x82";  // あ
    return text;
  }();
  const Case cases[] = {
      {"typed", "\xE3\x81\x8B\xE3\x81\xAA", 2, 0, false, u"\u304B\u306A", 2, {0, 0}, {0, 2}},
      {"converting the second",
       "\xE3\x81\x8B\xE5\x90\x8D",
       1,
       1,
       false,
       u"\u304B\u540D",
       1,
       {0, 1},
       {0, 1, 2}},
      {"converting the first",
       "\xE4\xBB\xAE\xE3\x81\xAA",
       0,
       1,
       false,
       u"\u4EEE\u306A",
       0,
       {1, 0},
       {0, 1, 2}},
      {"past the end", "a", 4, 3, false, u"a", 1, {0}, {0, 1}},
      {"long",
       longText,
       20,
       0,
       true,
       std::u16string(20, u'\u3042'),
       20,
       std::vector<std::uint8_t>(20, 0),
       {0, 20}},
  };
  for (const Case& c : cases) {
    s_seen.clear();
    if (c.extended) {
      SDL_Event event = {};
      event.type = SDL_TEXTEDITING_EXT;
      event.editExt.windowID = DesktopId();
      event.editExt.text = SDL_strdup(c.text.c_str());
      event.editExt.start = c.start;
      event.editExt.length = c.length;
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    } else {
      PushEditing(c.text.c_str(), c.start, c.length);
    }
    ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_COMPOSITION))) << c.name;
    const WinImeComposition got = Of(m_window, WINMSG_IME_COMPOSITION)[0].composition;
    EXPECT_EQ(got.text, c.composition) << c.name;
    EXPECT_EQ(got.cursor, c.cursor) << c.name;
    EXPECT_EQ(got.attributes, c.attributes) << c.name;
    EXPECT_EQ(got.clauses, c.clauses) << c.name;
  }
  // The first composition started it; the result ends it.
  SDL_Event input = {};
  input.type = SDL_TEXTINPUT;
  input.text.windowID = DesktopId();
  SDL_strlcpy(input.text.text, "\xE4\xBB\xAE\xE5\x90\x8D", sizeof(input.text.text));
  s_seen.clear();
  ASSERT_EQ(SDL_PushEvent(&input), 1);
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_ENDCOMPOSITION)));
  std::vector<Seen> results = Of(m_window, WINMSG_IME_COMPOSITION);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].composition.result, u"\u4EEE\u540D");
  EXPECT_TRUE(Chars().empty());

  // An empty composition ends one in progress.
  PushEditing("\xE3\x81\x8B", 1, 0);
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_STARTCOMPOSITION)));
  PushEditing("", 0, 0);
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_ENDCOMPOSITION, 2)));
  EXPECT_FALSE(WinImeIsComposing());
}

TEST_F(DesktopEvents, TheInputMethodSwitchesTheDesktopsTextInput) {
  ASSERT_TRUE(Xdotool({"mousemove", "100", "90"}));
  ASSERT_TRUE(Xdotool({"search", "--name", "^desktop events$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Pump([] { return WinGetFocus() != 0; }));

  // Switched off in the middle of a composition: the composition ends, and
  // characters still arrive, once each, translated from the keys.
  WinImeSetEnabled(true);
  EXPECT_TRUE(IDesktopTextInput());
  PushEditing("\xE3\x81\x8B", 1, 0);
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_STARTCOMPOSITION)));
  WinImeSetEnabled(false);
  EXPECT_FALSE(IDesktopTextInput());
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_IME_ENDCOMPOSITION)));
  EXPECT_FALSE(WinImeIsComposing());
  // F1 types nothing: once its release is in, everything q gave is in.
  ASSERT_TRUE(Xdotool({"key", "q", "F1"}));
  ASSERT_TRUE(Pump(F1Released()));
  EXPECT_EQ(Chars(), (std::vector<std::uint32_t>{u'q'}));

  // Switched on: the desktop's text input gives the characters, once each.
  s_seen.clear();
  WinImeSetEnabled(true);
  EXPECT_TRUE(IDesktopTextInput());
  ASSERT_TRUE(Xdotool({"key", "w", "F1"}));
  ASSERT_TRUE(Pump(F1Released()));
  EXPECT_EQ(Chars(), (std::vector<std::uint32_t>{u'w'}));
}

// A player typing an address faster than the program reads: the whole
// string is queued at the desktop before the first key is read. Every
// character arrives, in order, each while its key is still down (the frame
// system gives a character only to a focus that holds a key), and a shifted
// character is the one the Shift of its key typed. Both ways characters
// come: translated from the keys, and the desktop's text input.
TEST_F(DesktopEvents, FastTypingLosesNoCharacterAndKeepsItsShift) {
  ASSERT_TRUE(Xdotool({"mousemove", "100", "90"}));
  ASSERT_TRUE(Xdotool({"search", "--name", "^desktop events$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Pump([] { return WinGetFocus() != 0; }));
  const std::string text = "Player.One@Example.org!";
  for (bool textInput : {false, true}) {
    const char* way = textInput ? "text input" : "translated keys";
    WinImeSetEnabled(textInput);
    s_seen.clear();
    // Nothing is read while xdotool types (with no pause at all it leaves
    // keys of its own down between characters).
    ASSERT_TRUE(Xdotool({"type", "--delay", "10", text}));
    ASSERT_TRUE(Xdotool({"key", "F1"}));
    ASSERT_TRUE(Pump(F1Released())) << way;
    std::string typed;
    std::uint32_t before = 0;  // the last key message
    for (const Seen& seen : s_seen) {
      if (seen.window != m_window)
        continue;
      if (seen.message == WINMSG_CHAR) {
        typed.push_back(static_cast<char>(seen.wParam));
        EXPECT_EQ(before, WINMSG_KEYDOWN)
            << way << ": '" << static_cast<char>(seen.wParam) << "' came after its key's release";
      } else if (seen.message == WINMSG_KEYDOWN || seen.message == WINMSG_KEYUP) {
        before = seen.message;
      }
    }
    EXPECT_EQ(typed, text) << way;
  }
}

}  // namespace

namespace {

TEST_F(DesktopEvents, CursorsFramesAndMonitorsComeFromTheDesktop) {
  // The display is the one monitor, and it shows the window.
  ASSERT_GE(WinGetMonitorCount(), 1u);
  EXPECT_EQ(WinMonitorFromWindow(m_window, WIN_MONITOR_DEFAULTTONULL), 1u);
  WinMonitorInfo monitor = {};
  ASSERT_TRUE(WinGetMonitorInfo(1, &monitor));
  std::int32_t width = 0, height = 0;
  WinGetDesktopSize(&width, &height);
  EXPECT_EQ(monitor.bounds.right - monitor.bounds.left, width);
  EXPECT_EQ(monitor.bounds.bottom - monitor.bounds.top, height);

  // A colour cursor, shown when the pointer comes over the window.
  std::vector<std::uint32_t> pixels(32 * 32, 0xFFFF0000u);
  const HWinCursor cursor = WinCreateCursor(32, 32, pixels.data(), 40, 3);
  ASSERT_NE(cursor, 0u);
  WinCursorImage image;
  ASSERT_TRUE(WinGetCursorImage(cursor, &image));
  EXPECT_EQ(image.hotX, 31);  // clamped into the image
  EXPECT_TRUE(WinSetWindowCursor(m_window, cursor));
  ASSERT_TRUE(Xdotool({"mousemove", "60", "60"}));
  ASSERT_TRUE(Pump(Has(m_window, WINMSG_MOUSEMOVE)));
  WinClipCursor(m_window, nullptr);
  const WinRect area = {0, 0, 100, 100};
  WinClipCursor(m_window, &area);
  WinClipCursor(m_window, nullptr);
  WinDestroyCursor(cursor);
  EXPECT_EQ(WinGetWindowCursor(m_window), 0u);

  // Full screen covers the monitor; framed again, the window can be sized.
  WinSetStyle(m_window, WIN_STYLE_FULLSCREEN);
  ASSERT_TRUE(Pump([&] {
    for (const Seen& seen : Of(m_window, WINMSG_SIZE)) {
      if (seen.lParam == WinPackPoint(width, height))
        return true;
    }
    return false;
  })) << "the window never covered the monitor";
  WinSetStyle(m_window, WIN_STYLE_FRAMED);
  EXPECT_EQ(WinGetStyle(m_window), WIN_STYLE_FRAMED);
}

// A thread of the program's own that drew through a window's OpenGL
// context leaves none of the desktop library's data behind when it ends.
// The library keeps a thread's current context and window in data of that
// thread, and frees it by itself only when a thread it started ends.
TEST(DesktopOpenGl, AThreadThatDrewLeavesNoDesktopDataBehind) {
  CXServer server;
  std::string why;
  if (!server.StartDesktop(&why))
    GTEST_SKIP() << why;
  const HWin window = WinCreate("desktop opengl", 0, 0, 64, 48, nullptr);
  ASSERT_NE(window, 0u);
  const int before = SDL_GetNumAllocations();
  bool made = false, current = false;
  std::string error;
  std::thread([&] {
    made = WinGlCreateContext(window, &error);
    current = made && WinGlMakeCurrent(window);
    WinGlDestroyContext(window);
  }).join();
  const int after = SDL_GetNumAllocations();
  WinDestroy(window);
  if (!made)
    GTEST_SKIP() << "no OpenGL context on the test's X server: " << error;
  EXPECT_TRUE(current);
  EXPECT_EQ(after, before) << "the drawing thread's desktop data outlived it";
}

// With no display to reach and no driver named, there is no desktop: the
// desktop library's off-screen stand-in shows nobody anything.
TEST(DesktopWithoutDisplay, NoDisplayIsNoDesktop) {
  std::vector<std::pair<const char*, std::string>> kept;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (const char* value = std::getenv(name))
      kept.push_back({name, value});
    unsetenv(name);
  }
  std::string error;
  const bool desktop = WinInitialize(WIN_BACKEND_DESKTOP, &error);
  if (desktop)
    WinShutdown();
  for (const auto& [name, value] : kept)
    setenv(name, value.c_str(), 1);
  EXPECT_FALSE(desktop) << "a desktop without a display";
  EXPECT_FALSE(error.empty());
}

}  // namespace
