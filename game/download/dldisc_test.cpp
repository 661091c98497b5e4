// The install from discs: a series of two discs copied into the data
// archive, the prompt when the wrong disc is in, giving up, and the bar.
#include "game/download/dldisc.h"

#include <filesystem>
#include <string>

#include "base/os/install/install.h"
#include "base/os/install/install_testutil.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/file.h"
#include "base/services/profile.h"
#include "game/download/dlarchive.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"
#include "platform/registry/registry.h"
#include "platform/sys/instance.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace dldisc_test {

namespace {

const char* const* const STRINGS = INSTALL_TEST_STRINGS;
const u8 GUID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr char16_t FOLDER[] = u"Software\\Kestrava\\Vardenholm";

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// What the player does when asked for a disc.
enum class Player { SWAP_TO_DISC_2, GIVE_UP };
Player s_player;
u32 s_prompts = 0;
// The dialog's come-forward point at the prompt, in the test program's own
// runtime folder.
bool s_answersInOwnFolder = false;
std::string s_dir;

// The disc in the drive: its description one folder up, its archive with
// one file of its own.
void InsertDisc(u32 number, u32 bytes, u32 seriesBytes, u32 disc, u32 lastDisc) {
  HProfile profile = ProfileCreate();
  ProfileSetUnsigned(profile, u"CDROM", u"Bytes", bytes, 0);
  ProfileSetUnsigned(profile, u"CDROM", u"Bytes", seriesBytes, 1);
  ProfileSetUnsigned(profile, u"CDROM", u"Disc", disc, 0);
  ProfileSetUnsigned(profile, u"CDROM", u"Disc", lastDisc, 1);
  ProfileSetUnsigned(profile, u"CDROM", u"Chapter", 3, 0);
  ASSERT_TRUE(ProfileSaveFile(profile, Wide(s_dir + "/cd/CDROM.ini").c_str()));
  HandleClose(profile);
  const std::string name = s_dir + "/cd/disc/" + (number == 1 ? "Qv.dat" : "Qv2.dat");
  HArchive archive =
      FileOpenArchive(Wide(name).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
  ASSERT_NE(archive, nullptr);
  HFile file = FileOpenArchiveId(archive, 0x5000 + number, 0, FILE_OPEN_WRITE, nullptr);
  ASSERT_NE(file, nullptr);
  const std::string data = "disc " + std::to_string(number);
  EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
  HandleClose(file);
  HandleClose(archive);
}

void Play(CDnDlg* dlg) {
  bool prompt = false;
  for (CDnCtl* c : dlg->Controls())
    prompt |= c->m_id == 1;
  if (!prompt)
    return;
  ++s_prompts;
  s_answersInOwnFolder =
      std::filesystem::exists(SysGetRuntimeFolder() + "/KV-Window-" + DN_SCREEN_TITLE + ".sock");
  if (s_player == Player::GIVE_UP) {
    OsWindowClose(dlg);
    return;
  }
  // Disc 2 goes in; the drive reports it without OK being pressed.
  InsertDisc(2, 200, 300, 2, 2);
  dlg->Input(OsMsg{OS_MSG_DEVICE_CHANGE, 0, 0, 1, 0, nullptr});
}

class DiscInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/dldiscXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    s_dir = dir;
    std::filesystem::create_directories(s_dir + "/registry");
    std::filesystem::create_directories(s_dir + "/cd/disc");
    RegSetFolder((s_dir + "/registry").c_str());
    InstallReset();
    InstallSetRegistryFolder(STRINGS, GUID);
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    DnDlgSetPumpHookForTest(Play);
    DownloadArchiveSetFolderForTest(Wide(s_dir).c_str());
    ASSERT_TRUE(DownloadArchiveOpen(true));
    s_prompts = 0;
    s_answersInOwnFolder = false;
  }
  void TearDown() override {
    DownloadArchiveRelease();
    DownloadArchiveSetFolderForTest(nullptr);
    DnDlgSetPumpHookForTest(nullptr);
    WinShutdown();
    InstallReset();
    std::filesystem::remove_all(s_dir);
  }
  // The install record: where the program lies and the discs' folder.
  static void SetDiscFolder(const std::u16string& folder) {
    HOsRegKey key = OsRegCreateKey(OS_REG_CURRENT_USER, FOLDER, OS_REG_ACCESS_ALL);
    OsRegSetString(key, u"Path", Wide(s_dir + "/Qv").c_str());
    OsRegSetString(key, u"CD", folder.c_str());
    OsRegCloseKey(key);
  }
  // In the machine's or the user's settings, wherever the install lies.
  static bool ChapterRecorded() {
    bool recorded = false;
    for (OsRegRoot root : {OS_REG_CURRENT_USER, OS_REG_LOCAL_MACHINE}) {
      HOsRegKey key = OsRegOpenKey(root, FOLDER, OS_REG_ACCESS_READ);
      char16_t text[8] = u"";
      OsRegReadString(key, u"Chapter 3", 8, text);
      OsRegCloseKey(key);
      recorded |= text[0] == u'1';
    }
    return recorded;
  }
  static bool Holds(u32 fileId) { return FileIdExists(DownloadArchiveGetHandle(), fileId, 0); }
};

TEST_F(DiscInstall, TwoDiscsAreCopiedWithAPromptBetween) {
  SetDiscFolder(Wide(s_dir + "/cd/disc"));
  InsertDisc(1, 100, 300, 1, 2);
  s_player = Player::SWAP_TO_DISC_2;
  EXPECT_TRUE(DownloadDiscInstall());
  EXPECT_EQ(s_prompts, 1u) << "disc 1 was still in when disc 2 was asked for";
  EXPECT_TRUE(s_answersInOwnFolder) << "the dialog answers in the program's runtime folder";
  EXPECT_TRUE(Holds(0x5001));
  EXPECT_TRUE(Holds(0x5002));
  EXPECT_TRUE(ChapterRecorded());
}

TEST_F(DiscInstall, GivingUpRecordsNothing) {
  SetDiscFolder(Wide(s_dir + "/cd/disc"));  // no disc in the drive
  s_player = Player::GIVE_UP;
  EXPECT_FALSE(DownloadDiscInstall());
  EXPECT_EQ(s_prompts, 1u);
  EXPECT_FALSE(ChapterRecorded());
}

TEST_F(DiscInstall, NoDiscFolderNeedsNoDialog) {
  EXPECT_TRUE(DownloadDiscInstall());
  EXPECT_EQ(s_prompts, 0u);
}

TEST(DiscPercent, SectionsOfTheSeries) {
  struct Case {
    u64 copied, total, disc, start, series;
    u32 percent;
  } cases[] = {
      {0, 50, 200, 100, 300, 33},  // disc 2 of 100 + 200 starts at a third
      {50, 50, 200, 100, 300, 100},
      {25, 50, 100, 0, 300, 16},
      {10, 0, 100, 0, 300, 0},                       // nothing to copy
      {9, 10, 5000000000ull, 0, 5000000000ull, 90},  // past 32 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(DownloadDiscPercent(c.copied, c.total, c.disc, c.start, c.series), c.percent)
        << c.copied << " of " << c.total;
}

}  // namespace

}  // namespace dldisc_test
