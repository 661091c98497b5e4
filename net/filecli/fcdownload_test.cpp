// Downloads from the qvserver program's file service over loopback into a
// data archive on disk: generated content sets with base files and deltas,
// the server killed mid-transfer, and the archive checked with qvarc.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/os/exe/io.h"
#include "net/cli/netcli_testutil.h"
#include "net/filecli/fcarchive.h"
#include "net/filecli/fcdownload_testutil.h"
#include "tools/qvarc/qvarc.h"
#include "tools/testing/qvtest.h"

namespace {

using FcTest::Bytes;
using FcTest::CDownload;
using FcTest::ContentFile;
using FcTest::Generated;
using FcTest::WriteContentArchive;

// The content set: `count` files with base ids 0x20000 + 4k; version 1 has
// file id base + 1, version 2 (only for the first `updated` files) base + 2.
std::vector<ContentFile> ContentSet(u32 count, u32 updated, u32 version) {
  std::vector<ContentFile> files;
  for (u32 k = 0; k < count; ++k) {
    const u32 base = 0x20000 + 4 * k;
    const u32 bytes = 200 + (k * 7919) % 12000;
    const bool newer = version >= 2 && k < updated;
    files.push_back({base + (newer ? 2 : 1), base, Generated(k, bytes, newer ? 3 : 0)});
  }
  return files;
}

// Waits until this process runs on one thread. A child forked while another
// thread holds a lock (an I/O worker inside its event wait, say) would wait on
// that lock forever; the I/O layer's workers may still be on their way out
// for a moment after it has been shut down.
bool WaitForSingleThread() {
  for (int tries = 0; tries < 1000; ++tries) {
    if (std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()) == 1)
      return true;
    ::usleep(10000);
  }
  return false;
}

class FileDownload : public FcTest::CClientArchiveTest {
 protected:
  // Every file of the set is present with its data.
  void ExpectContent(const std::vector<ContentFile>& files) {
    HArchive archive = OpenClientArchive();
    ASSERT_NE(archive, nullptr);
    for (const ContentFile& f : files) {
      ASSERT_TRUE(FcArchiveIsPresent(archive, f.fileId, f.baseId)) << f.fileId;
      HFile in = FileOpenArchiveId(archive, f.baseId, 0, FILE_OPEN_READ, nullptr);
      ASSERT_NE(in, nullptr);
      u32 bytes = 0;
      const void* data = FileLockData(in, &bytes);
      EXPECT_EQ(Bytes(static_cast<const u8*>(data), static_cast<const u8*>(data) + bytes),
                f.data)
          << f.fileId;
      FileUnlockData(in, data);
      HandleClose(in);
      u32 lowest = 0, highest = 0;
      ASSERT_TRUE(FileGetLinkRange(archive, f.baseId, &lowest, &highest));
      EXPECT_EQ(highest, f.fileId) << "older versions are gone";
    }
    HandleClose(archive);
  }
};

TEST_F(FileDownload, ContentSetWithDeltasIntoAnEmptyArchive) {
  const std::vector<ContentFile> v1 = ContentSet(200, 0, 1);
  const std::vector<ContentFile> v2 = ContentSet(200, 60, 2);
  WriteContentArchive(Path("content1.dat"), v1, {});
  {
    CQvServerProcess server("FileArchive = " + Path("content1.dat") + "\n");
    ASSERT_TRUE(server.Start());
    HArchive archive = OpenClientArchive();
    ASSERT_NE(archive, nullptr);
    CDownload download(archive, v1);
    ASSERT_TRUE(download.Run(server.ServicesPort()));
    EXPECT_EQ(download.m_fetched.size(), 200u);
    EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  }
  ExpectContent(v1);

  // The next content set changes 60 files: they come as deltas against the
  // versions the client holds, and replace them.
  WriteContentArchive(Path("content2.dat"), v2,
                      std::vector<ContentFile>(v1.begin(), v1.begin() + 60));
  CQvServerProcess server("FileArchive = " + Path("content2.dat") + "\n");
  ASSERT_TRUE(server.Start());
  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  for (u32 k = 0; k < 60; ++k)
    EXPECT_EQ(FcArchiveDeltaBase(archive, v2[k].fileId, v2[k].baseId), v1[k].fileId);
  CDownload download(archive, v2);
  ASSERT_TRUE(download.Run(server.ServicesPort()));
  EXPECT_EQ(download.m_fetched.size(), 60u);
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  ExpectContent(v2);
}

TEST_F(FileDownload, ServerKilledMidTransferFetchesNoFinishedFileTwice) {
  const std::vector<ContentFile> files = ContentSet(120, 0, 1);
  WriteContentArchive(Path("content.dat"), files, {});
  const std::string settings = "FileArchive = " + Path("content.dat") + "\n";
  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  CDownload download(archive, files);
  for (const u32 killAfter : {30u, 75u}) {
    CQvServerProcess server(settings);
    ASSERT_TRUE(server.Start());
    u32 stored = 0;
    const size_t before = download.m_fetched.size();
    EXPECT_FALSE(download.Run(server.ServicesPort(), [&] {
      if (++stored == killAfter - before)
        server.Stop(SIGKILL);
    }));
  }
  CQvServerProcess server(settings);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(download.Run(server.ServicesPort()));
  EXPECT_EQ(download.m_fetched.size(), files.size());
  for (const auto& [id, times] : download.m_fetched)
    EXPECT_EQ(times, 1u) << "file " << id << " fetched again";
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  ExpectContent(files);
}

// The client is killed in the middle of downloads, with archive writes still
// queued: each time the archive opens whole, every file it shows as present
// is right, and the next run fetches only the files that were not present.
// The kill points add up to fewer than the 90 files, so every child is still
// downloading when it dies.
TEST_F(FileDownload, ClientKilledMidTransferLeavesASoundArchive) {
  const std::vector<ContentFile> files = ContentSet(90, 0, 1);
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server("FileArchive = " + Path("content.dat") + "\n");
  ASSERT_TRUE(server.Start());
  for (const u32 killAfter : {1u, 15u, 25u, 35u}) {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    ASSERT_TRUE(WaitForSingleThread()) << "fork only from a single-threaded test";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HArchive archive = OpenClientArchive();
      if (!archive)
        ::_exit(2);
      CDownload download(archive, files);
      u32 stored = 0;
      download.Run(server.ServicesPort(), [&] {
        if (++stored == killAfter)
          ::raise(SIGKILL);
      });
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killAfter;

    HArchive archive = OpenClientArchive();
    ASSERT_NE(archive, nullptr);
    std::vector<ContentFile> present;
    for (const ContentFile& f : files)
      if (FcArchiveIsPresent(archive, f.fileId, f.baseId))
        present.push_back(f);
    EXPECT_EQ(CloseAndVerify(archive), QVARC_OK) << killAfter;
    ExpectContent(present);
  }
  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  u32 missing = 0;
  for (const ContentFile& f : files)
    missing += !FcArchiveIsPresent(archive, f.fileId, f.baseId);
  CDownload download(archive, files);
  ASSERT_TRUE(download.Run(server.ServicesPort()));
  EXPECT_EQ(download.m_fetched.size(), missing) << "only what was missing is fetched";
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  ExpectContent(files);
}

}  // namespace
