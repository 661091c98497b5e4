// Test support of the login screens: the install's registry in a folder of
// the test's own (the login dialog asks for the install's territory).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/os/install/install.h"
#include "base/os/install/install_testutil.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/path.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "platform/registry/registry.h"

// The install's registry in a folder of the test's own, with the install
// territory given (-1: none written).
class CInstallFolder {
 public:
  explicit CInstallFolder(s32 territory) {
    char dir[] = "/tmp/actloginXXXXXX";
    if (!::mkdtemp(dir))
      return;
    m_dir = dir;
    std::filesystem::create_directories(m_dir + "/registry");
    RegSetFolder((m_dir + "/registry").c_str());
    InstallReset();
    static const u8 GUID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    InstallSetRegistryFolder(INSTALL_TEST_STRINGS, GUID);
    // The install's own key, as the installer writes it.
    if (territory >= 0) {
      const std::u16string folder = std::u16string(u"Software\\Kestrava\\") + AppGetName();
      HOsRegKey key = OsRegCreateKey(OS_REG_CURRENT_USER, folder.c_str(), OS_REG_ACCESS_ALL);
      OsRegSetDword(key, u"Territory", u32(territory));
      OsRegCloseKey(key);
    }
  }
  ~CInstallFolder() {
    InstallReset();
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
  }

 private:
  std::string m_dir;
};

// Typing into an edit field as a player does (focus, then each character's
// key down, character and key up) and reading what it holds.
struct ActEditKeys {
  static void Type(u32 edit, const std::u16string& text) {
    FrameSetFocus(edit);
    frametest::TypeKeys(text);
  }
  static std::u16string Text(u32 edit) {
    char16_t buffer[128] = {};
    CtlEditGetText(edit, 128, buffer);
    return buffer;
  }
};
