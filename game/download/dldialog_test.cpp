// The modal drawn dialogs: the start-up choice and the alert window, each
// answered by a scripted player through the pump hook.
#include "game/download/dldialog.h"

#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "base/services/url.h"
#include "game/download/alert.h"
#include "game/download/dndlg.h"
#include "platform/sys/shell.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 CLOSE = ~0u;  // the script closes the window

// What the player does, one step a pass of the dialog's loop: a key
// pressed and released, a click at (x, y), or closing the window.
struct Action {
  u32 key;
  s32 x = -1, y = -1;
};
std::vector<Action> s_script;
size_t s_next = 0;
std::vector<std::string> s_opened;

void Play(CDnDlg* dlg) {
  if (s_next >= s_script.size())
    return;
  const Action a = s_script[s_next++];
  if (a.key == CLOSE) {
    OsWindowClose(dlg);
  } else if (a.x >= 0) {
    dlg->Input(OsMsg{OS_MSG_BUTTON_DOWN, a.x, a.y, 0, 0, nullptr});
    dlg->Input(OsMsg{OS_MSG_BUTTON_UP, a.x, a.y, 0, 0, nullptr});
  } else {
    dlg->Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, a.key, 0, nullptr});
    dlg->Input(OsMsg{OS_MSG_KEY_UP, 0, 0, a.key, 0, nullptr});
  }
}

bool RecordOpen(const char* address) {
  s_opened.push_back(address);
  return true;
}

class ModalDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    DnDlgSetPumpHookForTest(Play);
    m_previousShell = SysSetShellOpenHook(RecordOpen);
    UrlSetLanguage(0);
    s_opened.clear();
  }
  void TearDown() override {
    SysSetShellOpenHook(m_previousShell);
    DnDlgSetPumpHookForTest(nullptr);
    WinShutdown();
  }
  static void Script(std::vector<Action> actions) {
    s_script = std::move(actions);
    s_next = 0;
  }
  SysShellOpenHook m_previousShell = nullptr;
};

TEST_F(ModalDialog, StartupChoice) {
  struct Case {
    const char* what;
    bool uninstall, patch;
    std::vector<Action> script;
    s32 result;
  } cases[] = {
      {"Enter at once runs", false, false, {{KEY_ENTER}}, DOWNLOAD_CHOICE_RUN},
      {"Enter at once patches", false, true, {{KEY_ENTER}}, DOWNLOAD_CHOICE_RUN},
      {"uninstall mode starts on reinstall", true, false, {{KEY_ENTER}}, DOWNLOAD_CHOICE_REINSTALL},
      {"down twice to uninstall",
       false,
       false,
       {{DN_KEY_DOWN}, {DN_KEY_DOWN}, {KEY_ENTER}},
       DOWNLOAD_CHOICE_UNINSTALL},
      {"a click on the reinstall line", false, false, {{0, 100, 300}}, DOWNLOAD_CHOICE_REINSTALL},
      {"the window closed", false, false, {{CLOSE}}, DOWNLOAD_CHOICE_CLOSED},
  };
  for (const Case& c : cases) {
    Script(c.script);
    EXPECT_EQ(DownloadRunSplashDialog(u"/games/Vardenholm", c.uninstall, c.patch), c.result)
        << c.what;
  }
}

TEST_F(ModalDialog, AlertAnswersAndLink) {
  // Yes (220..296) and No (304..380) at y 167..190; the link at y 96..128.
  struct Case {
    const char* what;
    std::vector<Action> script;
    bool answer;
    size_t opened;
  } cases[] = {
      {"Enter answers the default, Yes", {{KEY_ENTER}}, true, 0},
      {"Tab then Enter answers No", {{DN_KEY_TAB}, {KEY_ENTER}}, false, 0},
      {"a click on No", {{0, 340, 180}}, false, 0},
      {"the link keeps the window open", {{0, 20, 100}, {KEY_ENTER}}, true, 1},
      {"Tab from the link wraps to Yes",
       {{DN_KEY_TAB}, {DN_KEY_TAB}, {DN_KEY_TAB}, {KEY_ENTER}},
       true,
       0},
  };
  for (const Case& c : cases) {
    Script(c.script);
    s_opened.clear();
    EXPECT_EQ(AlertAsk("Your video card is below the minimum.", "Do you want to continue?", 2),
              c.answer)
        << c.what;
    EXPECT_EQ(s_opened.size(), c.opened) << c.what;
  }
  Script({{KEY_ENTER}});
  AlertShowMessage("The graphics driver failed.", 6);
  EXPECT_EQ(s_next, 1u) << "Enter closes the message";
}

}  // namespace
