// Cursor images, pointer confinement and monitors on the headless desktop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_cursor.h"
#include "platform/window/window_monitor.h"
#include "platform/window/window_show.h"

namespace {

std::intptr_t NoProc(HWin, std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;
}

class WindowCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    m_window = WinCreate("cursor", 0, 0, 200, 100, &NoProc);
  }
  void TearDown() override { WinShutdown(); }

  std::vector<WinMsg> Drain() {
    std::vector<WinMsg> out;
    WinMsg msg;
    while (WinPeekMessage(&msg, true))
      out.push_back(msg);
    return out;
  }

  HWin m_window = 0;
};

TEST_F(WindowCursorTest, ImagesKeepTheirPixelsAndClampedHotSpots) {
  std::vector<std::uint32_t> pixels(4 * 2);
  for (std::uint32_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0xFF000000u | i;
  struct Case {
    std::int32_t hotX, hotY, wantX, wantY;
  };
  for (const Case& c : {Case{1, 1, 1, 1}, Case{-3, 0, 0, 0}, Case{9, 5, 3, 1}}) {
    SCOPED_TRACE(c.hotX);
    const HWinCursor cursor = WinCreateCursor(4, 2, pixels.data(), c.hotX, c.hotY);
    ASSERT_NE(cursor, 0u);
    WinCursorImage image;
    ASSERT_TRUE(WinGetCursorImage(cursor, &image));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, c.wantX);
    EXPECT_EQ(image.hotY, c.wantY);
    EXPECT_EQ(image.pixels, pixels);
    WinDestroyCursor(cursor);
    EXPECT_FALSE(WinGetCursorImage(cursor, &image));
  }
}

TEST_F(WindowCursorTest, BadSidesAndDesktopsWithoutColourCursorsMakeNone) {
  std::vector<std::uint32_t> pixels(WIN_CURSOR_MAX_SIDE * (WIN_CURSOR_MAX_SIDE + 1));
  EXPECT_EQ(WinCreateCursor(0, 8, pixels.data(), 0, 0), 0u);
  EXPECT_EQ(WinCreateCursor(8, -1, pixels.data(), 0, 0), 0u);
  EXPECT_EQ(WinCreateCursor(8, WIN_CURSOR_MAX_SIDE + 1, pixels.data(), 0, 0), 0u);
  EXPECT_EQ(WinCreateCursor(8, 8, nullptr, 0, 0), 0u);
  WinHeadlessSetCursorSupport(false);
  EXPECT_EQ(WinCreateCursor(8, 8, pixels.data(), 0, 0), 0u);
  WinHeadlessSetCursorSupport(true);
  EXPECT_NE(WinCreateCursor(8, 8, pixels.data(), 0, 0), 0u);
}

TEST_F(WindowCursorTest, AWindowShowsItsCursorUntilTheCursorIsDestroyed) {
  const std::uint32_t pixel = 0xFFFFFFFFu;
  const HWinCursor cursor = WinCreateCursor(1, 1, &pixel, 0, 0);
  EXPECT_EQ(WinGetWindowCursor(m_window), 0u);  // the desktop's pointer
  EXPECT_TRUE(WinSetWindowCursor(m_window, cursor));
  EXPECT_EQ(WinGetWindowCursor(m_window), cursor);
  EXPECT_FALSE(WinSetWindowCursor(m_window, cursor + 1));  // unknown cursor
  EXPECT_FALSE(WinSetWindowCursor(m_window + 1, cursor));  // unknown window
  EXPECT_EQ(WinGetWindowCursor(m_window), cursor);
  WinDestroyCursor(cursor);
  EXPECT_EQ(WinGetWindowCursor(m_window), 0u);
}

TEST_F(WindowCursorTest, AConfinedPointerStopsAtItsRectangle) {
  const WinRect rect = {10, 20, 50, 60};
  WinClipCursor(m_window, &rect);
  HWin clipped = 0;
  WinRect got = {};
  ASSERT_TRUE(WinGetCursorClip(&clipped, &got));
  EXPECT_EQ(clipped, m_window);
  EXPECT_EQ(got.right, 50);
  Drain();
  struct Case {
    std::int32_t x, y, wantX, wantY;
  };
  for (const Case& c :
       {Case{30, 30, 30, 30}, Case{0, 0, 10, 20}, Case{500, 90, 49, 59}, Case{-40, 59, 10, 59}}) {
    SCOPED_TRACE(c.x);
    WinHeadlessMouseMove(m_window, c.x, c.y);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WINMSG_MOUSEMOVE);
    EXPECT_EQ(messages[0].lParam, WinPackPoint(c.wantX, c.wantY));
  }
  // Released, the pointer leaves the window again.
  WinClipCursor(m_window, nullptr);
  EXPECT_FALSE(WinGetCursorClip(&clipped, &got));
  WinHeadlessMouseMove(m_window, 500, 90);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowCursorTest, ConfiningAnotherWindowReleasesTheFirst) {
  const HWin other = WinCreate("other", 300, 0, 100, 100, &NoProc);
  const WinRect rect = {0, 0, 10, 10};
  WinClipCursor(m_window, &rect);
  WinClipCursor(other, &rect);
  HWin clipped = 0;
  WinRect got = {};
  ASSERT_TRUE(WinGetCursorClip(&clipped, &got));
  EXPECT_EQ(clipped, other);
  WinDestroy(other);
  EXPECT_FALSE(WinGetCursorClip(&clipped, &got));
}

TEST_F(WindowCursorTest, MonitorsAnswerByAreaThenByTheFlags) {
  // Two monitors side by side; the second has its panel at the top.
  WinHeadlessSetMonitors(
      {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 30, 3200, 1080}}});
  EXPECT_EQ(WinGetMonitorCount(), 2u);
  std::int32_t w = 0, h = 0;
  WinGetDesktopSize(&w, &h);
  EXPECT_EQ(w, 1280);  // the primary monitor's
  struct Case {
    const char* what;
    WinRect rect;
    std::uint32_t flags;
    HWinMonitor want;
  };
  const Case cases[] = {
      {"inside the first", {10, 10, 100, 100}, WIN_MONITOR_DEFAULTTONULL, 1},
      {"mostly on the second", {1200, 10, 1500, 100}, WIN_MONITOR_DEFAULTTONULL, 2},
      {"mostly on the first", {1100, 10, 1300, 100}, WIN_MONITOR_DEFAULTTONULL, 1},
      {"off every monitor, none", {4000, 0, 4100, 100}, WIN_MONITOR_DEFAULTTONULL, 0},
      {"off every monitor, primary", {4000, 0, 4100, 100}, WIN_MONITOR_DEFAULTTOPRIMARY, 1},
      {"off every monitor, nearest", {4000, 0, 4100, 100}, WIN_MONITOR_DEFAULTTONEAREST, 2},
      {"below the first, nearest", {10, 2000, 50, 2100}, WIN_MONITOR_DEFAULTTONEAREST, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WinMonitorFromRect(c.rect, c.flags), c.want);
  }
  WinSetPosition(m_window, 2000, 500);
  EXPECT_EQ(WinMonitorFromWindow(m_window, WIN_MONITOR_DEFAULTTONULL), 2u);
  WinMonitorInfo info = {};
  ASSERT_TRUE(WinGetMonitorInfo(2, &info));
  EXPECT_EQ(info.work.top, 30);
  EXPECT_FALSE(WinGetMonitorInfo(3, &info));
  EXPECT_FALSE(WinGetMonitorInfo(0, &info));
  // Without monitors of its own the headless desktop is one monitor.
  WinHeadlessSetMonitors({});
  EXPECT_EQ(WinGetMonitorCount(), 1u);
  ASSERT_TRUE(WinGetMonitorInfo(1, &info));
  EXPECT_EQ(info.work.bottom, 1024 - WIN_TASK_BAR_HEIGHT);
}

}  // namespace
