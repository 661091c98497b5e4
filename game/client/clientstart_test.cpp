// The start-up's install check: which program is the installed copy, and
// what the choice dialog of a copy started elsewhere leads to. The install
// record lives in a settings store of the test's own; the choice is made
// by a scripted player; a started program is recorded, never run.
#include "game/client/clientstart.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/os/win32/osdialog.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "game/download/dndlg.h"
#include "game/param/param.h"
#include "platform/registry/registry.h"
#include "platform/sys/process.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 CLOSE = ~0u;
std::vector<u32> s_keys;  // one key (or CLOSE) per pass of the dialog's loop
size_t s_next = 0;
u32 s_shown = 0;
std::vector<std::string> s_launches;

void Play(CDnDlg* dlg) {
  if (s_next == 0)
    ++s_shown;
  if (s_next >= s_keys.size())
    return;
  const u32 key = s_keys[s_next++];
  if (key == CLOSE) {
    OsWindowClose(dlg);
    return;
  }
  dlg->Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, key, 0, nullptr});
  dlg->Input(OsMsg{OS_MSG_KEY_UP, 0, 0, key, 0, nullptr});
}

bool RecordLaunch(const std::string& path, const std::vector<std::string>&) {
  s_launches.push_back(path);
  return true;
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class ClientInstallCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvclientXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    std::filesystem::create_directories(m_dir + "/registry");
    RegSetFolder((m_dir + "/registry").c_str());
    InstallReset();
    ClientSetInstallTexts();
    ClientResetForTest();
    ParamReset();
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    DnDlgSetPumpHookForTest(Play);
    SysSetSpawnHook(RecordLaunch);
    s_launches.clear();
  }
  void TearDown() override {
    SysSetSpawnHook(nullptr);
    OsPatchForgetLock();
    DnDlgSetPumpHookForTest(nullptr);
    WinShutdown();
    ParamReset();
    InstallReset();
    RegSetFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  // The install record's "Path" (the installed program file).
  static void RecordInstallPath(const std::u16string& path) {
    char16_t folder[MAX_PATH];
    StrPrintf(folder, MAX_PATH, u"Software\\Kestrava\\%s", AppGetName());
    HOsRegKey key = OsRegCreateKey(OS_REG_CURRENT_USER, folder, OS_REG_ACCESS_ALL);
    OsRegSetString(key, u"Path", path.c_str());
    OsRegCloseKey(key);
  }
  std::string m_dir;
};

TEST_F(ClientInstallCheck, InstalledCopyAndTheChoice) {
  char16_t self[MAX_PATH];
  PathGetProgramFile(self, MAX_PATH);
  const std::string elsewhere = m_dir + "/games/Qv";
  std::filesystem::create_directories(m_dir + "/games");
  FILE* program = std::fopen(elsewhere.c_str(), "wb");
  ASSERT_NE(program, nullptr);
  std::fclose(program);

  struct Case {
    const char* what;
    std::u16string installPath;
    bool uninstallOption;
    std::vector<u32> keys;
    bool goesOn, installed;
    u32 shown;
    size_t launches;
  } cases[] = {
      {"no install record: install mode", u"", false, {}, true, false, 0, 0},
      {"started as the installed program", self, false, {}, true, true, 0, 0},
      {"started elsewhere, run the installed copy", Wide(elsewhere), false, {KEY_ENTER}, false,
       false, 1, 1},
      {"started elsewhere, reinstall here", Wide(elsewhere), false,
       {DN_KEY_DOWN, KEY_ENTER}, true, false, 1, 0},
      {"started elsewhere, choice closed", Wide(elsewhere), false, {CLOSE}, false, false, 1, 0},
      {"uninstall option asks even the installed program", self, true, {KEY_ENTER}, true, false,
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordInstallPath(c.installPath);
    ParamSetFlag(PARAM_FLAG_UNINSTALL, c.uninstallOption);
    ClientResetForTest();
    s_keys = c.keys;
    s_next = 0;
    s_shown = 0;
    s_launches.clear();
    EXPECT_EQ(ClientCheckInstall(false), c.goesOn);
    EXPECT_EQ(ClientIsInstalledCopy(), c.installed);
    EXPECT_EQ(s_shown, c.shown);
    ASSERT_EQ(s_launches.size(), c.launches);
    if (c.launches) {
      EXPECT_EQ(s_launches[0], elsewhere);
    }
    OsPatchForgetLock();
  }
}

}  // namespace
