// Opening and sharing the data archive: references, the default archive,
// and the retries before a refused archive is given up.
#include "game/download/dlarchive.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "base/os/input/osinput.h"
#include "base/rtl/file.h"
#include "game/download/dndlg.h"
#include "platform/window/window.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

class DownloadArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/dlarchiveXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    const std::u16string folder(m_dir.begin(), m_dir.end());
    DownloadArchiveSetFolderForTest(folder.c_str());
  }
  void TearDown() override {
    while (DownloadArchiveGetRefCount())
      DownloadArchiveRelease();
    DownloadArchiveSetFolderForTest(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  std::string m_dir;
};

TEST_F(DownloadArchiveTest, SharedByReferencesAndClosedByTheLast) {
  EXPECT_TRUE(DownloadArchiveOpen(false));  // a reference only: nothing opened
  EXPECT_EQ(DownloadArchiveGetInterface(), nullptr);
  DownloadArchiveRelease();

  ASSERT_TRUE(DownloadArchiveOpen(true));
  EXPECT_TRUE(std::filesystem::is_regular_file(m_dir + "/Qv.dat"));
  CExeArchive* archive = DownloadArchiveGetInterface();
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(DownloadArchiveOpen(true));  // already open: the same archive
  EXPECT_EQ(DownloadArchiveGetInterface(), archive);
  EXPECT_EQ(DownloadArchiveGetRefCount(), 2u);

  // The opened archive is the default one: a file id reaches it.
  HFile file = FileOpenId(0x1234, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(FileWrite(file, "data", 4));
  HandleClose(file);

  DownloadArchiveRelease();
  EXPECT_EQ(DownloadArchiveGetInterface(), archive);
  DownloadArchiveRelease();
  EXPECT_EQ(DownloadArchiveGetInterface(), nullptr);
  EXPECT_EQ(FileOpenId(0x1234, FILE_OPEN_READ, nullptr), nullptr);  // no default archive left

  // Opened again, the file written before is there.
  ASSERT_TRUE(DownloadArchiveOpen(true));
  file = FileOpenId(0x1234, FILE_OPEN_READ, nullptr);
  ASSERT_NE(file, nullptr);
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "data");
  FileUnlockData(file, data);
  HandleClose(file);
}

// An archive that cannot be opened is tried ten times, half a second apart,
// and then refused with the text the player is shown.
TEST_F(DownloadArchiveTest, RefusedArchiveIsRetriedThenReported) {
  ASSERT_EQ(::mkdir((m_dir + "/Qv.dat").c_str(), 0700), 0);  // a folder: never opens
  QvLogCapture log;
  ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
  // The player reads the error dialog and presses Enter (its only button
  // has the focus).
  static u32 s_shown = 0;
  s_shown = 0;
  DnDlgSetPumpHookForTest([](CDnDlg* dlg) {
    ++s_shown;
    dlg->Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, KEY_ENTER, 0, nullptr});
    dlg->Input(OsMsg{OS_MSG_KEY_UP, 0, 0, KEY_ENTER, 0, nullptr});
  });
  SysClockSimulate(1000);
  std::atomic<bool> done{false};
  bool opened = true;
  std::thread start([&] {
    opened = DownloadArchiveOpen(true);
    done = true;
  });
  // The clock moves on until the attempts are over; every pause between
  // them must have passed on it.
  while (!done) {
    SysClockAdvance(100);
    std::this_thread::yield();
  }
  start.join();
  EXPECT_GE(SysClockMs(), 1000u + 9 * 500);
  SysClockUseReal();
  DnDlgSetPumpHookForTest(nullptr);
  WinShutdown();
  EXPECT_EQ(s_shown, 1u) << "the error dialog closes with its OK";
  EXPECT_FALSE(opened);
  EXPECT_EQ(DownloadArchiveGetInterface(), nullptr);
  bool reported = false;
  for (const std::string& line : log.Take())
    reported |= line.find("Unable To Open Archive File") == 0 &&
                line.find("its archive file " + m_dir + "/Qv.dat.") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
