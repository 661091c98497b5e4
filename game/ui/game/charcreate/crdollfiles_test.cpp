// The doll's file-readiness cache over an archive in the in-memory disk,
// whose reads run only when the test lets them: a record per file asked,
// ready once its download is done and it is loaded (the load waited for,
// so the answer never hangs on the disc thread's timing), never opened
// again, a missing file retried until it arrives, and nothing left after
// the release.
#include "game/ui/game/charcreate/crdollfiles.h"

#include <gtest/gtest.h>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "game/download/download.h"
#include "net/filecli/fcapi_testutil.h"

namespace crdollfiles_test {

namespace {

constexpr u32 MODEL = 70001;
constexpr u32 LATE = 70002;  // arrives during the test

class CrDollFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DownloadEnable(false);
    m_archive = FileOpenArchive(u"/game/Doll.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
    Store(MODEL);
  }
  void TearDown() override {
    CrDollFileCacheRelease();
    m_io.RunAll();
    if (m_archive)
      HandleClose(m_archive);
    m_io.RunAll();
    DownloadEnable(true);
  }
  void Store(u32 fileId) {
    char16_t name[3];
    FileIdToName(fileId, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    const u8 bytes[4] = {1, 2, 3, 4};
    FileWrite(file, bytes, 4);
    HandleClose(file);
    m_io.RunAll();
  }

  ExeIoTest::CTestIo m_io;
  HArchive m_archive = nullptr;
};

TEST_F(CrDollFilesTest, AFileInTheArchiveIsReadyAtItsFirstAskAndAskedForOnce) {
  EXPECT_EQ(CrDollFileCacheCount(), 0u);
  // The first ask opens the file and waits for its read, however far the
  // disc has come: the doll decides the same in every run.
  EXPECT_TRUE(CrDollFileReady(MODEL, true));
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
  // Ready stays ready without touching the archive again.
  const size_t before = m_io.m_log.size();
  EXPECT_TRUE(CrDollFileReady(MODEL, true));
  EXPECT_EQ(m_io.m_log.size(), before);
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
}

// With downloads on, the file's own download decides: a copy already in the
// archive (an older version, or one another request is still fetching) is
// not ready until the download the doll asked for is done.
TEST_F(CrDollFilesTest, AFileWaitsForItsDownloadNotForTheArchive) {
  using namespace fctest;
  constexpr u32 BASE = 0x3000;  // file 0x10000 of the table
  FakeServers servers;
  FakeWriter writer;
  DownloadEnable(true);
  FileCliInitialize(&servers, &writer);
  writer.present.insert(DEP_FILE);
  writer.contents[DEP_FILE] = TableBytes(FlatTable(1));
  servers.state = FILECLI_STATE_CONNECTED;
  FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
  Store(BASE);

  EXPECT_FALSE(CrDollFileReady(BASE, true));
  m_io.RunAll();
  EXPECT_FALSE(CrDollFileReady(BASE, true)) << "in the archive and read, but not downloaded";
  EXPECT_EQ(servers.Requested(), (std::vector<u32>{0x10000})) << "asked for once";
  // The download ends: the file is ready at the next ask.
  ASSERT_TRUE(FileCliOnFileReceived(0x10000, 0, 1, std::vector<u8>(1)));
  writer.pending.erase(0x10000);
  writer.present.insert(0x10000);
  FileCliScheduleAndPrune(true);
  EXPECT_TRUE(CrDollFileReady(BASE, true));
  EXPECT_EQ(servers.Requested(), (std::vector<u32>{0x10000}));
  CrDollFileCacheRelease();
  DownloadShutdown();  // the file client and the download layer as a new run has them
  DownloadEnable(false);
}

TEST_F(CrDollFilesTest, AMissingFileIsTriedAgainUntilItArrives) {
  EXPECT_FALSE(CrDollFileReady(LATE, true));
  EXPECT_FALSE(CrDollFileReady(LATE, true));
  EXPECT_EQ(CrDollFileCacheCount(), 1u) << "one record however often it is asked";
  Store(LATE);  // as the download system would
  bool ready = false;
  for (u32 pass = 0; !ready && pass < 8; ++pass) {
    ready = CrDollFileReady(LATE, false);
    m_io.RunAll();
  }
  EXPECT_TRUE(ready);
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
}

TEST_F(CrDollFilesTest, TheReleaseEmptiesTheCacheAndClosesOpenFiles) {
  // One file left open (not closed when ready), one closed, one missing.
  ASSERT_TRUE(CrDollFileReady(MODEL, false));
  Store(LATE);
  EXPECT_TRUE(CrDollFileReady(LATE, true));
  EXPECT_FALSE(CrDollFileReady(70003, true));
  EXPECT_EQ(CrDollFileCacheCount(), 3u);
  CrDollFileCacheRelease();
  EXPECT_EQ(CrDollFileCacheCount(), 0u);
  m_io.RunAll();
  // A new life of the doll class asks again.
  CrDollFileReady(70003, true);
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
}

}  // namespace

}  // namespace crdollfiles_test
