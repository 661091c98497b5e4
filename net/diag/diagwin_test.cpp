// The diagnostics dialog on the headless desktop: its rows follow the tests,
// its button and close box end it with the results viewed or the tests
// cancelled.
#include "net/diag/diagwin.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/os/win32/osdialog.h"
#include "platform/net/net.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

class DiagWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    char dir[] = "/tmp/qvdiagwinXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    m_log = m_dir + "/NetworkDiag.log";
    // Quick tests: commands that exist everywhere, hosts that do not
    // resolve on the in-memory network.
    NetUseMemoryNetwork(true);
    m_settings.commands[0] = "echo adapters";
    m_settings.commands[1] = "echo connections";
    m_settings.routeCommand = "echo trace";
    m_settings.addressHost = "echo.example";
    m_settings.probeHosts[0] = "probe.example";
    m_settings.routeHost = "route.example";
  }
  void TearDown() override {
    DiagWindowClose(m_window);
    NetUseMemoryNetwork(false);
    WinShutdown();
    std::filesystem::remove_all(m_dir);
  }
  std::string Log() const {
    std::ifstream in(m_log, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Steps the window until the predicate holds over what it shows; false
  // when the dialog ended without it. The step that reaches the state may
  // also see the tests' thread end (a cancelled test stops at once), so the
  // state is checked once more after the last step.
  template <class F>
  bool StepUntil(F shown) {
    u32 result = 0;
    while (!shown(DiagWindowGetText(m_window)))
      if (!DiagWindowStep(m_window, false, &result))
        return shown(DiagWindowGetText(m_window));
    return true;
  }
  // Steps until the dialog ends; its result.
  u32 StepToEnd() {
    u32 result = 99;
    while (DiagWindowStep(m_window, false, &result)) {
    }
    return result;
  }
  void Click() {
    const HWin handle = DiagWindowGetHandle(m_window);
    const s32 x = DIAG_BUTTON_LEFT + DIAG_BUTTON_WIDTH / 2;
    const s32 y = DIAG_BUTTON_TOP + DIAG_BUTTON_HEIGHT / 2;
    WinHeadlessMouseButton(handle, 0, false, false, x, y);
    WinHeadlessMouseButton(handle, 0, true, false, x, y);
  }

  std::string m_dir;
  std::string m_log;
  DiagSettings m_settings;
  CDiagWindow* m_window = nullptr;
};

TEST_F(DiagWindowTest, FinishedResultsAreViewedByTheButtonOrTheCloseBox) {
  enum Way { BUTTON, CLOSE_BOX };
  for (Way way : {BUTTON, CLOSE_BOX}) {
    SCOPED_TRACE(way == BUTTON ? "button" : "close box");
    m_window = DiagWindowOpen(m_log, m_settings);
    ASSERT_NE(m_window, nullptr);
    EXPECT_EQ(DiagWindowGetText(m_window).labels[4], u"Tracing network paths");
    ASSERT_TRUE(StepUntil([](const DiagDialog& d) { return d.button == DIAG_BUTTON_VIEW; }));
    const DiagDialog shown = DiagWindowGetText(m_window);
    EXPECT_EQ(shown.buttonText, u"&View results");
    for (u32 row = 0; row < DIAG_TESTS; ++row)
      EXPECT_EQ(shown.statuses[row], u"Complete") << row;
    if (way == BUTTON)
      Click();
    else
      WinPostMessage(DiagWindowGetHandle(m_window), WINMSG_CLOSE, 0, 0);
    EXPECT_EQ(StepToEnd(), 1u);
    EXPECT_NE(Log().find("Test complete\r\n<EOF>\r\n"), std::string::npos);
    DiagWindowClose(m_window);
    m_window = nullptr;
  }
}

TEST_F(DiagWindowTest, ARunningTestIsCancelledByTheButtonOrTheCloseBox) {
  // The first test runs until it is cancelled.
  m_settings.commands[0] = "sleep 600";
  enum Way { BUTTON, CLOSE_BOX };
  for (Way way : {BUTTON, CLOSE_BOX}) {
    SCOPED_TRACE(way == BUTTON ? "button" : "close box");
    std::filesystem::remove(m_log);
    m_window = DiagWindowOpen(m_log, m_settings);
    ASSERT_NE(m_window, nullptr);
    ASSERT_TRUE(StepUntil([](const DiagDialog& d) { return d.statuses[0] == u"Testing..."; }));
    if (way == BUTTON) {
      Click();
      ASSERT_TRUE(StepUntil([](const DiagDialog& d) { return d.button != DIAG_BUTTON_CANCEL; }));
      const DiagDialog shown = DiagWindowGetText(m_window);
      EXPECT_EQ(shown.buttonText, u"Canceling");
      EXPECT_FALSE(shown.buttonEnabled);
    } else {
      WinPostMessage(DiagWindowGetHandle(m_window), WINMSG_CLOSE, 0, 0);
    }
    EXPECT_EQ(StepToEnd(), 0u);
    DiagWindowClose(m_window);
    m_window = nullptr;
    const std::string log = Log();
    EXPECT_NE(log.find("Test canceled\r\n<EOF>\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("= Detecting network connections"), std::string::npos);
  }
}

}  // namespace
