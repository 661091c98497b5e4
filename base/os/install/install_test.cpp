#include "base/os/install/install.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/os/install/folder.h"
#include "base/os/install/install_testutil.h"
#include "base/os/ospath.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/path.h"
#include "platform/registry/registry.h"
#include "platform/sys/process.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

const char* const* const STRINGS = INSTALL_TEST_STRINGS;
const u8 GUID[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                     0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

std::vector<std::string> s_launched;
bool RecordLaunch(const std::string& path, const std::vector<std::string>&) {
  s_launched.push_back(path);
  return true;
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvinstallXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    for (const char* sub : {"registry", "menu", "common-menu", "desktop", "opt"})
      std::filesystem::create_directories(m_dir + "/" + sub);
    RegSetFolder((m_dir + "/registry").c_str());
    InstallReset();
    InstallSetRegistryFolder(STRINGS, GUID);
    InstallSetFolderForTest(INSTALL_FOLDER_PROGRAMS, Wide(m_dir + "/menu").c_str());
    InstallSetFolderForTest(INSTALL_FOLDER_COMMON_PROGRAMS, Wide(m_dir + "/common-menu").c_str());
    InstallSetFolderForTest(INSTALL_FOLDER_DESKTOP, Wide(m_dir + "/desktop").c_str());
    InstallSetFolderForTest(INSTALL_FOLDER_PROGRAM_FILES, Wide(m_dir + "/opt").c_str());
    s_launched.clear();
    SysSetSpawnHook(RecordLaunch);
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    WinHeadlessTakeMessageBoxes();
    m_target = m_dir + "/games/Vardenholm/Qv";
  }
  void TearDown() override {
    OsPatchForgetLock();
    InstallClearFolderChoice();
    InstallSetFreeSpaceProc(nullptr);
    InstallReset();
    WinShutdown();
    SysSetSpawnHook(nullptr);
    RegSetReadOnly(REG_SCOPE_MACHINE, false);
    RegSetFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  std::u16string RegString(OsRegRoot root, const char16_t* key, const char16_t* name) {
    HOsRegKey handle = OsRegOpenKey(root, key, OS_REG_ACCESS_READ);
    if (!handle)
      return u"<no key>";
    char16_t text[MAX_PATH];
    OsRegReadString(handle, name, MAX_PATH, text);
    OsRegCloseKey(handle);
    return text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& path) { return std::filesystem::exists(m_dir + "/" + path); }
  bool RunInstall() {
    const std::string program = "new program";
    OsPatchForgetLock();
    return InstallSelfUpdate(program.data(), u32(program.size()), Wide(m_target).c_str(), false);
  }
  std::string m_dir;
  std::string m_target;
};

constexpr char16_t FOLDER[] = u"Software\\Kestrava\\Vardenholm";
constexpr char16_t UNINSTALL[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vardenholm";

TEST_F(Install, MachineWideInstallWritesTheMachineScopeOnly) {
  ASSERT_TRUE(RunInstall());
  EXPECT_EQ(Read(m_target), "new program");
  EXPECT_EQ(RegString(OS_REG_LOCAL_MACHINE, FOLDER, u"Path"), Wide(m_target));
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, FOLDER, u"Path"), u"<no key>");
  EXPECT_EQ(RegString(OS_REG_LOCAL_MACHINE, UNINSTALL, u"UninstallString"),
            u"\"" + Wide(m_target) + u"\" -uninstall");
  EXPECT_TRUE(Exists("common-menu/Vardenholm/Vardenholm.desktop"));
  EXPECT_TRUE(Exists("common-menu/Vardenholm/Web site.desktop"));
  EXPECT_FALSE(Exists("menu/Vardenholm")) << "user-scope shortcuts are skipped";
  EXPECT_FALSE(Exists("desktop/Vardenholm.desktop"));
  const std::string entry = Read(m_dir + "/common-menu/Vardenholm/Vardenholm.desktop");
  EXPECT_NE(entry.find("Exec=\"" + m_target + "\""), std::string::npos) << entry;
  EXPECT_NE(Read(m_dir + "/common-menu/Vardenholm/Support.desktop")
                .find("URL=https://support.vardenholm.example/"),
            std::string::npos);
  ASSERT_EQ(s_launched.size(), 1u);
  EXPECT_EQ(s_launched[0], m_target + ".tmp") << "the patch step takes over";
  EXPECT_TRUE(InstallTakeRecordedOps().empty()) << "an update adds no game-library entry";
}

TEST_F(Install, ReadOnlyMachineScopeFallsBackToTheUser) {
  RegSetReadOnly(REG_SCOPE_MACHINE, true);
  ASSERT_TRUE(RunInstall());
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, FOLDER, u"Path"), Wide(m_target));
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, UNINSTALL, u"DisplayName"), u"Vardenholm");
  EXPECT_EQ(RegString(OS_REG_LOCAL_MACHINE, FOLDER, u"Path"), u"<no key>");
  EXPECT_TRUE(Exists("menu/Vardenholm/Vardenholm.desktop"));
  EXPECT_TRUE(Exists("desktop/Vardenholm.desktop"));
  EXPECT_FALSE(Exists("common-menu/Vardenholm")) << "machine shortcuts are skipped";
  char16_t path[MAX_PATH];
  InstallGetPath(MAX_PATH, path);
  EXPECT_EQ(std::u16string(path), Wide(m_target));

  // Values follow the hive that holds the path.
  EXPECT_EQ(InstallGetTerritory(), -1);
  InstallWriteTerritory(2);
  InstallWriteChapter(3);
  EXPECT_EQ(InstallGetTerritory(), 2);
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, FOLDER, u"Chapter 3"), u"1");
}

TEST_F(Install, FailedRequiredStepUndoesTheRun) {
  std::filesystem::create_directories(m_dir + "/games");
  std::ofstream(m_dir + "/games/Vardenholm") << "a file where the folder goes";
  EXPECT_FALSE(RunInstall());
  EXPECT_EQ(RegString(OS_REG_LOCAL_MACHINE, FOLDER, u"Path"), u"<no key>");
  EXPECT_TRUE(s_launched.empty()) << "no patch step after a failed install";
  EXPECT_FALSE(Exists("common-menu/Vardenholm/Vardenholm.desktop"));
}

TEST_F(Install, UninstallRemovesWhatTheInstallMade) {
  RegSetReadOnly(REG_SCOPE_MACHINE, true);
  ASSERT_TRUE(RunInstall());
  RegSetReadOnly(REG_SCOPE_MACHINE, false);
  const std::string folder = m_dir + "/games/Vardenholm/";
  for (const char* leftover : {"Qv.dat", "Qv.tmp", "Kestrava.log", "keep.txt"})
    std::ofstream(folder + leftover) << "x";
  InstallTakeRecordedOps();

  InstallUninstall();
  EXPECT_FALSE(std::filesystem::exists(m_target));
  for (const char* gone : {"Qv.dat", "Qv.tmp", "Kestrava.log"})
    EXPECT_FALSE(std::filesystem::exists(folder + gone)) << gone;
  EXPECT_TRUE(std::filesystem::exists(folder + "keep.txt")) << "only the program's own files";
  EXPECT_FALSE(Exists("menu/Vardenholm/Vardenholm.desktop"));
  EXPECT_FALSE(Exists("desktop/Vardenholm.desktop"));
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, FOLDER, u"Path"), u"<no key>");
  EXPECT_EQ(RegString(OS_REG_CURRENT_USER, UNINSTALL, u"DisplayName"), u"<no key>");
  EXPECT_EQ(WinHeadlessTakeMessageBoxes(), "Vardenholm: Vardenholm has been removed.\n");
  const std::vector<std::string> recorded = InstallTakeRecordedOps();
  ASSERT_EQ(recorded.size(), 1u) << "only the user's game-library entry is undone";
  EXPECT_EQ(recorded[0], "game library (user): remove {12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

TEST_F(Install, GameLibraryOperationsAreRecordedOnly) {
  CInstallOpList list;
  InstallBuildOps(&list, Wide(m_target).c_str(), Wide(m_target).c_str(), nullptr, 0);
  for (CInstallOp* op = list.Head(); op; op = list.Next(op))
    if ((op->m_kind & INSTALL_SCOPE_USER) && !(op->m_kind & INSTALL_OPTIONAL))
      op->Apply();
  const std::vector<std::string> recorded = InstallTakeRecordedOps();
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0],
            "game library (user): add {12345678-9ABC-DEF0-0123-456789ABCDEF} "
            "Vardenholm " +
                m_target);
  EXPECT_EQ(recorded[3],
            "game library (user): support task \"Support\" -> "
            "https://support.vardenholm.example/");
}

TEST_F(Install, StringsAndTheirIndex) {
  EXPECT_STREQ(InstallGetString(INSTALL_STR_OK), "OK");
  EXPECT_EQ(std::u16string(InstallGetGameName()), u"Vardenholm");
  EXPECT_ASSERT(InstallGetString(15), "index < arrsize(s_installStrings)");
  EXPECT_ASSERT(InstallSetRegistryFolder(STRINGS, GUID), "!s_registryFolder[0]");
}

// ---- The install folder ----------------------------------------------------

u64 s_freeBytes;
u64 FreeSpace(const char16_t*) {
  return s_freeBytes;
}

TEST_F(Install, FolderChecks) {
  std::ofstream(m_dir + "/plainfile") << "x";
  struct Case {
    std::string path;
    u32 error;
  } cases[] = {
      {"", 3},
      {m_dir + "/new/deep/folder", 0},
      {m_dir + "/plainfile/below", 3},
      {m_dir + "/plainfile", 31},
  };
  for (const Case& c : cases) {
    std::u16string wide = Wide(c.path);
    wide.resize(MAX_PATH);
    EXPECT_EQ(InstallTryFolder(MAX_PATH, wide.data(), nullptr), c.error) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/new/deep/folder/_temp$.dat"));

  InstallSetFreeSpaceProc(FreeSpace);
  struct SpaceCase {
    u64 freeBytes;
    bool accepted;
    const char* message;
  } spaces[] = {
      {3599999999ull, false, "Invalid folder: Not enough space: 3600 MB needed, 3599 MB free.\n"},
      {3600000000ull, true, ""},
  };
  for (const SpaceCase& c : spaces) {
    s_freeBytes = c.freeBytes;
    std::u16string path = Wide(m_dir + "/space/../space-check");
    path.resize(MAX_PATH);
    EXPECT_EQ(InstallCheckDiskSpace(MAX_PATH, path.data()), c.accepted);
    EXPECT_EQ(WinHeadlessTakeMessageBoxes(), c.message);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/space-check")) << "the test folder goes again";
    if (c.accepted) {
      EXPECT_EQ(std::u16string(path.c_str()), Wide(m_dir + "/space-check"));
    }
  }
  std::u16string empty(MAX_PATH, 0);
  EXPECT_FALSE(InstallCheckDiskSpace(MAX_PATH, empty.data()));
  const std::string shown = WinHeadlessTakeMessageBoxes();
  EXPECT_EQ(shown.rfind("Invalid folder: Invalid folder ", 0), 0u) << shown;
  EXPECT_NE(shown.find("(3)"), std::string::npos) << shown;
}

TEST_F(Install, DefaultFolderAndTheScriptedDialog) {
  char16_t proposed[MAX_PATH];
  IInStrGetLocalizedGameName(MAX_PATH, proposed);
  char16_t program[MAX_PATH], programFolder[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  PathGetDirectory(programFolder, program, MAX_PATH);
  EXPECT_EQ(std::u16string(proposed), std::u16string(programFolder))
      << "nothing installed: the running program's folder";
  RegSetReadOnly(REG_SCOPE_MACHINE, true);
  ASSERT_TRUE(RunInstall());
  IInStrGetLocalizedGameName(MAX_PATH, proposed);
  EXPECT_EQ(std::u16string(proposed), Wide(m_dir + "/games/Vardenholm/"))
      << "the installed program's folder";

  InstallSetFreeSpaceProc(FreeSpace);
  s_freeBytes = 10000000000ull;
  char16_t chosen[MAX_PATH] = u"unchanged";
  InstallSetFolderChoice(nullptr);
  EXPECT_FALSE(InstallFolderDialog(MAX_PATH, chosen));
  EXPECT_EQ(std::u16string(chosen), u"unchanged");
  InstallSetFolderChoice(Wide(m_dir + "/picked/").c_str());
  EXPECT_TRUE(InstallFolderDialog(MAX_PATH, chosen));
  EXPECT_EQ(std::u16string(chosen), Wide(m_dir + "/picked/"));
  InstallClearFolderChoice();
  EXPECT_FALSE(InstallFolderDialog(MAX_PATH, chosen)) << "headless without a choice: cancelled";
}

}  // namespace
