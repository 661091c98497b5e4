// The doll's file-readiness cache over an archive in the in-memory disk,
// whose reads run only when the test lets them: a record per file asked,
// ready once loaded and never opened again, a missing file retried until it
// arrives, and nothing left after the release.
#include "game/ui/game/charcreate/crdollfiles.h"

#include <gtest/gtest.h>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "game/download/download.h"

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

TEST_F(CrDollFilesTest, AFileIsReadyOnceLoadedAndAskedForOnce) {
  EXPECT_EQ(CrDollFileCacheCount(), 0u);
  // Asking opens the file; it is ready once its read has run.
  bool ready = CrDollFileReady(MODEL, true);
  for (u32 pass = 0; !ready && pass < 8; ++pass) {
    m_io.RunAll();
    ready = CrDollFileReady(MODEL, true);
  }
  EXPECT_TRUE(ready);
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
  // Ready stays ready without touching the archive again.
  const size_t before = m_io.m_log.size();
  EXPECT_TRUE(CrDollFileReady(MODEL, true));
  EXPECT_EQ(m_io.m_log.size(), before);
  EXPECT_EQ(CrDollFileCacheCount(), 1u);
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
  // One file left open (not closed when ready), one still loading, one
  // missing.
  bool ready = false;
  for (u32 pass = 0; !ready && pass < 8; ++pass) {
    ready = CrDollFileReady(MODEL, false);
    m_io.RunAll();
  }
  ASSERT_TRUE(ready);
  Store(LATE);
  CrDollFileReady(LATE, true);
  CrDollFileReady(70003, true);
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
