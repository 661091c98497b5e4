#include "base/os/win32/osdialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/osdialog_testutil.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/log.h"
#include "platform/font/font.h"
#include "platform/sys/clock.h"
#include "platform/window/window.h"
#include "platform/window/window_show.h"
#include "platform/window/window_test_util.h"
#include "tools/testing/qvtest.h"

namespace {

// An owner that records what reaches it and paints what the test asks.
class CTestOwner : public COsWindowOwner {
 public:
  void Idle() override { ++m_idles; }
  void Input(const OsMsg& msg) override { m_inputs.push_back(msg.type); }
  void Paint(u8* pixels, u32 width) override {
    ++m_paints;
    m_paintWidth = width;
    if (m_painter)
      m_painter(this, pixels);
  }
  int m_idles = 0;
  int m_paints = 0;
  u32 m_paintWidth = 0;
  std::vector<u32> m_inputs;
  void (*m_painter)(CTestOwner* owner, u8* pixels) = nullptr;
  std::vector<std::string> m_lines;  // the lines a wrapped draw produced
};

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    SysClockSimulate(1000);
    OsWindowSetLocaleForTest(1, 0);  // a Western system
  }
  void TearDown() override {
    OsWindowDestroy(&m_owner);
    OsWindowDestroy(&m_other);
    OsWindowSetLocaleForTest(-1, -1);
    SysClockUseReal();
    WinShutdown();
  }
  static bool HaveFont() {
    return !FontFindDialogFile(false).empty() && !FontFindDialogFile(true).empty();
  }
  CTestOwner m_owner;
  CTestOwner m_other;
};

TEST_F(Dialog, SizesAreRoundedAndIndicesReused) {
  EXPECT_FALSE(OsWindowPumpMessages(false)) << "no dialog window yet";
  OsWindowCreate(&m_owner, "Vardenholm", 301, 150, true);
  const HWin window = OsWindowGetHandle(&m_owner);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(OsWindowGetCurrent(), window);
  EXPECT_TRUE(OsWindowPumpMessages(false));  // the first paint
  u32 width = 0, height = 0;
  std::vector<u32> frame;
  ASSERT_TRUE(WinHeadlessGetFrame(window, &width, &height, &frame));
  EXPECT_EQ(width, 304u);
  EXPECT_EQ(height, 152u);
  EXPECT_EQ(m_owner.m_paintWidth, 304u);
  EXPECT_EQ(frame[0], 0xFFF0F0F0u) << "the button face";
  WinRect client{};
  ASSERT_TRUE(WinGetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, 304);
  s32 x = 0, y = 0, desktopWidth = 0, desktopHeight = 0;
  WinGetPosition(window, &x, &y);
  WinGetDesktopSize(&desktopWidth, &desktopHeight);
  EXPECT_EQ(x, (desktopWidth - 304 - 2 * WIN_BORDER_SIDE) / 2 + WIN_BORDER_SIDE) << "centred";

  const u32 first = m_owner.m_windowIndex;
  OsWindowCreate(&m_other, "Second", 40, 40, false);
  EXPECT_NE(m_other.m_windowIndex, first);
  OsWindowDestroy(&m_owner);
  EXPECT_FALSE(WinIsWindow(window));
  OsWindowCreate(&m_owner, "Again", 40, 40, false);
  EXPECT_EQ(m_owner.m_windowIndex, first) << "a freed index is used again first";
}

TEST_F(Dialog, PumpRunsIdleCallsTimersAndInput) {
  OsWindowCreate(&m_owner, "Vardenholm", 64, 32, true);
  OsWindowCreate(&m_other, "Other", 64, 32, true);
  EXPECT_TRUE(OsWindowPumpMessages(false));
  EXPECT_EQ(m_owner.m_idles, 1);
  EXPECT_EQ(m_other.m_idles, 1) << "every owner gets its idle call";

  OsWindowSetTimer(&m_owner, 100);
  SysClockAdvance(99);
  EXPECT_TRUE(OsWindowPumpMessages(false));
  EXPECT_TRUE(m_owner.m_inputs.empty());
  SysClockAdvance(1);
  EXPECT_TRUE(OsWindowPumpMessages(false));
  ASSERT_EQ(m_owner.m_inputs.size(), 1u);
  EXPECT_EQ(m_owner.m_inputs[0], OS_MSG_TIMER);
  OsWindowKillTimer(&m_owner);
  SysClockAdvance(500);
  EXPECT_TRUE(OsWindowPumpMessages(false));
  EXPECT_EQ(m_owner.m_inputs.size(), 1u);

  const HWin window = OsWindowGetHandle(&m_owner);
  WinHeadlessMouseButton(window, 0, false, false, 5, 5);
  WinMsg waiting;
  for (int i = 0; i < 10 && WinPeekMessage(&waiting, false); ++i)
    OsWindowPumpMessages(false);
  EXPECT_EQ(m_owner.m_inputs.back(), OS_MSG_BUTTON_DOWN);
  EXPECT_EQ(WinGetCapture(), window) << "a left button down captures the mouse";

  // The user closes a window with a close box; one without cannot be closed.
  WinPostMessage(OsWindowGetHandle(&m_other), WINMSG_CLOSE, 0, 0);
  OsWindowPumpMessages(false);
  EXPECT_EQ(OsWindowGetHandle(&m_other), 0u);
  OsWindowClose(&m_owner);
  EXPECT_FALSE(OsWindowPumpMessages(false)) << "no dialog window is left";
}

TEST_F(Dialog, WindowOperations) {
  OsWindowCreate(&m_owner, "Vardenholm", 64, 32, true);
  const HWin window = OsWindowGetHandle(&m_owner);
  OsWindowMinimize(window);
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_MINIMIZED);
  OsWindowShow(window);
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_NORMAL);
  OsWindowMinimize(0);
  OsWindowShow(0);
  // A dialog window answers a later start of the program.
  u32 timedOut = 7;
  WinPostMessage(window, OS_MSG_COME_FORWARD, 0, 0);
  OsWindowMinimize(window);
  OsWindowPumpMessages(false);
  OsWindowPumpMessages(false);
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_NORMAL);
  (void)timedOut;
}

TEST_F(Dialog, FontsAndTheirClasses) {
  OsWindowCreate(&m_owner, "Vardenholm", 64, 32, true);
  struct Case {
    s32 height;
    u32 absolute, fontClass;
  } cases[] = {{-11, 11, 1}, {12, 12, 2}, {-17, 17, 2}, {18, 18, 3}};
  OsWindowSetLocaleForTest(1, 2);  // French
  for (const Case& c : cases) {
    const u32 font = OsWindowCreateFont(&m_owner, c.height, false, false);
    EXPECT_EQ(OsWindowGetFontHeight(&m_owner, font), c.absolute);
    EXPECT_EQ(OsWindowGetFontClass(&m_owner, font), c.fontClass);
  }
  OsWindowSetLocaleForTest(1, 0);  // English: language 0
  EXPECT_EQ(OsWindowGetFontClass(&m_owner, 0), 0u);
  EXPECT_EQ(OsWindowMeasureText(&m_owner, 0, "outside a paint"), 0u);
}

void PaintSample(CTestOwner* owner, u8* pixels) {
  (void)pixels;
  const u32 regular = 0, bold = 1;
  OsWindowDrawText(owner, regular, 0x000000, OsRect{2, 2, 94, 16}, 0, "Left", nullptr);
  OsWindowDrawText(owner, bold, 0x0000C0, OsRect{2, 2, 94, 16}, OS_TEXT_RIGHT, "Right", nullptr);
  OsWindowDrawText(owner, regular, 0x804000, OsRect{2, 18, 94, 46},
                   OS_TEXT_CENTER | OS_TEXT_VCENTER, "Mid", nullptr);
  OsWindowDrawText(owner, 2, 0x000000, OsRect{2, 44, 94, 62}, OS_TEXT_BOTTOM, "Clipped text here",
                   nullptr);
}

TEST_F(Dialog, PaintedTextMatchesItsGolden) {
  if (!HaveFont())
    GTEST_SKIP() << "the dialog font is missing: install the Debian package fonts-dejavu-core";
  OsWindowCreate(&m_owner, "Vardenholm", 96, 64, true);
  OsWindowCreateFont(&m_owner, -11, false, false);
  OsWindowCreateFont(&m_owner, -12, true, false);
  OsWindowCreateFont(&m_owner, -11, false, true);
  m_owner.m_painter = PaintSample;
  OsWindowInvalidate(&m_owner);
  OsDialogExpectGolden(OsWindowGetHandle(&m_owner), QV_TESTDATA_DIR, "dialog_text");
}

void PaintWrapped(CTestOwner* owner, u8*) {
  owner->m_lines.clear();
  const char* cursor = "Abc defghijklmnop\nready";
  for (s32 y = 0; *cursor && y < 200; y += 14) {
    const char* next = nullptr;
    OsWindowDrawText(owner, 0, 0, OsRect{0, y, 60, y + 14}, OS_TEXT_WRAP, cursor, &next);
    owner->m_lines.emplace_back(cursor, next);
    cursor = next;
  }
}

TEST_F(Dialog, WrappingBreaksAtBlanksUnlessTheSystemIsEastAsian) {
  if (!HaveFont())
    GTEST_SKIP() << "the dialog font is missing: install the Debian package fonts-dejavu-core";
  OsWindowCreate(&m_owner, "Vardenholm", 60, 80, true);
  OsWindowCreateFont(&m_owner, -11, false, false);
  m_owner.m_painter = PaintWrapped;
  OsWindowInvalidate(&m_owner);
  const std::vector<std::string> western = m_owner.m_lines;
  ASSERT_GE(western.size(), 3u);
  EXPECT_EQ(western[0], "Abc ") << "breaks at the blank";
  EXPECT_EQ(western.back(), "ready") << "a line feed ends a line";
  std::string joined;
  for (const std::string& line : western)
    joined += line;
  EXPECT_EQ(joined, "Abc defghijklmnop\nready") << "nothing lost between the lines";

  OsWindowSetLocaleForTest(2, 1);  // Korean code page and language
  OsWindowInvalidate(&m_owner);
  const std::vector<std::string> korean = m_owner.m_lines;
  ASSERT_FALSE(korean.empty());
  EXPECT_GT(korean[0].size(), western[0].size()) << "fills the line, breaking inside a word";
  EXPECT_NE(korean[0].back(), ' ');
}

TEST_F(Dialog, DestroyingWhilePaintingIsAsserted) {
  OsWindowCreate(&m_owner, "Vardenholm", 32, 32, true);
  m_owner.m_painter = [](CTestOwner* owner, u8*) {
    EXPECT_ASSERT(OsWindowDestroy(owner), "!data->memDc");
  };
  OsWindowInvalidate(&m_owner);
}

TEST(DialogDesktop, ShownInADesktopWindow) {
  wintest::CXServer server;
  std::string why;
  if (!server.StartDesktop(&why))
    GTEST_SKIP() << why;
  LogQueue* log = LogQueueCreate(0);
  CTestOwner owner;
  OsWindowCreate(&owner, "Vardenholm", 96, 64, true);
  const HWin window = OsWindowGetHandle(&owner);
  ASSERT_NE(window, 0u);
  OsWindowCreateFont(&owner, -11, false, false);
  OsWindowCreateFont(&owner, -12, true, false);
  OsWindowCreateFont(&owner, -11, false, true);
  owner.m_painter = PaintSample;
  EXPECT_TRUE(OsWindowPumpMessages(false));
  OsWindowInvalidate(&owner);
  EXPECT_EQ(owner.m_paints, 2);
  OsWindowMinimize(window);
  OsWindowShow(window);
  EXPECT_EQ(WinGetShowState(window), WIN_SHOW_NORMAL);
  OsInstanceComeForward(window);
  EXPECT_EQ(WinHeadlessFrontCount(window), 1u);
  u32 severity = 0;
  const char16_t* logged = LogQueueGet(log, &severity);
  EXPECT_EQ(logged, nullptr) << "the frame reached the window";

  // The desktop's clipboard carries the text both ways.
  ClipboardSetText(u"copied on the desktop");
  TArray<char16_t> pasted;
  ClipboardGetText(&pasted, 64);
  EXPECT_EQ(std::u16string(pasted.Ptr()), u"copied on the desktop");

  OsWindowDestroy(&owner);
  LogQueueDestroy(log);
  WinShutdown();
}

}  // namespace
