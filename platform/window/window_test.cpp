#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/imm.h"
#include "platform/window/keymap.h"
#include "platform/window/window_cursor.h"
#include "platform/window/window_monitor.h"
#include "platform/window/window_show.h"

namespace window_test {

namespace {

std::vector<WinMsg> s_sent;

std::intptr_t LogProc(HWin window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam) {
  s_sent.push_back({window, message, wParam, lParam});
  return 0;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    s_sent.clear();
    m_window = WinCreate("test", 10, 20, 320, 200, &LogProc);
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

TEST_F(WindowTest, CreationTellsTheProcedureItsSizeAndDestructionEndsIt) {
  ASSERT_EQ(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[0].message, WINMSG_CREATE);
  EXPECT_EQ(s_sent[1].message, WINMSG_SIZE);
  EXPECT_EQ(s_sent[1].lParam, WinPackPoint(320, 200));
  WinPostMessage(m_window, WINMSG_TIMER, 0, 0);
  WinDestroy(m_window);
  EXPECT_EQ(s_sent.back().message, WINMSG_DESTROY);
  EXPECT_FALSE(WinIsWindow(m_window));
  EXPECT_TRUE(Drain().empty());  // its queued messages went with it
  EXPECT_FALSE(WinPostMessage(m_window, WINMSG_TIMER, 0, 0));
}

TEST_F(WindowTest, KeysArePackedAsTheKeyboardSendsThem) {
  WinHeadlessKey(m_window, 0x1E, false, false);
  WinHeadlessKey(m_window, 0x1E, false, false);
  WinHeadlessKey(m_window, 0x1E, false, true);
  WinHeadlessKey(m_window, 0x48, true, false);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].message, WINMSG_KEYDOWN);
  EXPECT_EQ(messages[0].wParam, 'A');
  EXPECT_EQ(messages[0].lParam, 0x001E0001u);
  EXPECT_EQ(messages[1].lParam, 0x401E0001u);  // repeat: previously down
  EXPECT_EQ(messages[2].message, WINMSG_KEYUP);
  EXPECT_EQ(messages[2].lParam, 0xC01E0001u);
  EXPECT_EQ(messages[3].wParam, 0x26u);
  EXPECT_EQ(messages[3].lParam, 0x01480001u);
}

TEST_F(WindowTest, TranslationTypesCharactersOfTheLayout) {
  struct Case {
    std::uint32_t layout;
    std::uint32_t scan;
    bool shift;
    char16_t ch;
  };
  const Case cases[] = {
      {WIN_LAYOUT_US, 0x10, false, u'q'},          {WIN_LAYOUT_US, 0x10, true, u'Q'},
      {WIN_LAYOUT_FRENCH, 0x10, false, u'a'},      {WIN_LAYOUT_US, 0x02, true, u'!'},
      {WIN_LAYOUT_FRENCH, 0x03, false, u'\u00E9'}, {WIN_LAYOUT_US, 0x1C, false, 13}};
  for (const Case& c : cases) {
    WinSetKeyboardLayout(c.layout);
    if (c.shift)
      WinHeadlessKey(m_window, 0x2A, false, false);
    Drain();
    WinHeadlessKey(m_window, c.scan, false, false);
    auto down = Drain();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_TRUE(WinTranslateMessage(down[0]));
    auto typed = Drain();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].message, WINMSG_CHAR);
    EXPECT_EQ(typed[0].wParam, c.ch) << c.scan;
    WinHeadlessKey(m_window, c.scan, false, true);
    if (c.shift)
      WinHeadlessKey(m_window, 0x2A, false, true);
    Drain();
  }
}

// A word typed faster than the program reads: every key's press and
// release, with Shift around some, are queued before the first is read.
// Each character is read right after its key's press, while the key is
// still down, and a shifted key types with the Shift held at its press.
TEST_F(WindowTest, AQueuedWordTranslatesInOrderWithTheShiftOfEachKey) {
  struct Key {
    std::uint32_t scan;
    bool shift;
  };
  // "a@B2" then Caps Lock and "c": a, Shift+2, Shift+b, 2, Caps, c.
  const Key keys[] = {{0x1E, false}, {0x03, true}, {0x30, true},
                      {0x03, false}, {0x3A, false}, {0x2E, false}};
  for (const Key& key : keys) {
    if (key.shift)
      WinHeadlessKey(m_window, 0x2A, false, false);
    WinHeadlessKey(m_window, key.scan, false, false);
    WinHeadlessKey(m_window, key.scan, false, true);
    if (key.shift)
      WinHeadlessKey(m_window, 0x2A, false, true);
  }
  s_sent.clear();
  WinMsg msg;
  while (WinPeekMessage(&msg, true)) {
    WinTranslateMessage(msg);
    WinDispatchMessage(msg);
  }
  std::u16string typed;
  std::uint32_t before = 0;  // the key message dispatched last
  for (const WinMsg& sent : s_sent) {
    if (sent.message == WINMSG_CHAR) {
      typed.push_back(static_cast<char16_t>(sent.wParam));
      EXPECT_EQ(before, WINMSG_KEYDOWN) << "'" << static_cast<char>(sent.wParam)
                                        << "' arrived after its key was released";
    } else if (sent.message == WINMSG_KEYDOWN || sent.message == WINMSG_KEYUP) {
      before = sent.message;
    }
  }
  EXPECT_EQ(typed, u"a@B2C");
  // Everything was released again.
  EXPECT_FALSE(WinIsKeyDown(WIN_VK_SHIFT));
  EXPECT_TRUE(WinIsKeyToggled(WIN_VK_CAPITAL));
}

TEST_F(WindowTest, TheLastPresentedFrameIsCaptured) {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  EXPECT_FALSE(WinHeadlessGetFrame(m_window, &width, &height, &pixels));
  std::vector<std::uint32_t> frame = {0xFF000000, 0xFFFFFFFF, 0xFF112233,
                                      0xFF445566, 0xFF778899, 0xFFAABBCC};
  WinPresent(m_window, 3, 2, frame.data());
  ASSERT_TRUE(WinHeadlessGetFrame(m_window, &width, &height, &pixels));
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(pixels, frame);

  // A frame in a store of the sender's is taken by swapping: the store
  // comes back with the frame before, and a store of the wrong size is
  // refused, the frame kept.
  std::vector<std::uint32_t> store = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(WinPresentStore(m_window, 2, 3, &store));
  EXPECT_EQ(store, frame);
  ASSERT_TRUE(WinHeadlessGetFrame(m_window, &width, &height, &pixels));
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 3u);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  std::vector<std::uint32_t> shortStore = {7, 8};
  std::string error;
  EXPECT_FALSE(WinPresentStore(m_window, 2, 3, &shortStore, &error));
  EXPECT_EQ(error, "no pixels");
  ASSERT_TRUE(WinHeadlessGetFrame(m_window, &width, &height, &pixels));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(WindowTest, TheVirtualDesktopLeavesRoomForTheTaskBar) {
  WinHeadlessSetDesktop(1024, 768);
  std::int32_t width = 0, height = 0;
  WinGetDesktopSize(&width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  WinRect work;
  WinGetWorkArea(&work);
  EXPECT_EQ(work.right, 1024);
  EXPECT_EQ(work.bottom, 768 - WIN_TASK_BAR_HEIGHT);
  WinHeadlessSetDesktop(1280, 1024);
}

TEST_F(WindowTest, ScreenAndClientCoordinatesDifferByTheBorders) {
  WinPoint point = {5, 6};
  ASSERT_TRUE(WinClientToScreen(m_window, &point));
  EXPECT_EQ(point.x, 10 + WIN_BORDER_SIDE + 5);
  EXPECT_EQ(point.y, 20 + WIN_BORDER_TOP + 6);
  ASSERT_TRUE(WinScreenToClient(m_window, &point));
  EXPECT_EQ(point.x, 5);
  EXPECT_FALSE(WinClientToScreen(0x999, &point));
}

TEST_F(WindowTest, EachCompositionMessageCarriesItsOwnComposition) {
  WinImeCompose(m_window, u"a", 1);
  WinImeCompose(m_window, u"ab", 2);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].message, WINMSG_IME_STARTCOMPOSITION);
  WinDispatchMessage(messages[1]);
  EXPECT_EQ(WinImeGetComposition().text, u"a");
  WinDispatchMessage(messages[2]);
  EXPECT_EQ(WinImeGetComposition().text, u"ab");
  EXPECT_EQ(WinImeGetComposition().cursor, 2);
}

TEST(KeyMap, ScanCodesAndVirtualKeys) {
  EXPECT_EQ(WinMapScanToVk(0x10, WIN_LAYOUT_US), static_cast<std::uint32_t>('Q'));
  EXPECT_EQ(WinMapScanToVk(0x10, WIN_LAYOUT_FRENCH), static_cast<std::uint32_t>('A'));
  EXPECT_EQ(WinMapVkToScan('A', WIN_LAYOUT_FRENCH), 0x10u);
  EXPECT_EQ(WinMapScanToVk(0x2A, WIN_LAYOUT_US), WinMapScanToVk(0x36, WIN_LAYOUT_US));
  EXPECT_EQ(WinMapScanToVk(0x7F, WIN_LAYOUT_US), 0u);
  EXPECT_EQ(WinMapScanToVk(0x200, WIN_LAYOUT_US), 0u);
  EXPECT_EQ(WinMapVkToScan(0, WIN_LAYOUT_US), 0u);
}

// ---- Cursors, confinement and monitors ------------------------------------

TEST_F(WindowTest, ImagesKeepTheirPixelsAndClampedHotSpots) {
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

TEST_F(WindowTest, BadSidesAndDesktopsWithoutColourCursorsMakeNone) {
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

TEST_F(WindowTest, AWindowShowsItsCursorUntilTheCursorIsDestroyed) {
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

TEST_F(WindowTest, AConfinedPointerStopsAtItsRectangle) {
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

TEST_F(WindowTest, ConfiningAnotherWindowReleasesTheFirst) {
  const HWin other = WinCreate("other", 300, 0, 100, 100, &LogProc);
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

TEST_F(WindowTest, MonitorsAnswerByAreaThenByTheFlags) {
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

}  // namespace window_test
