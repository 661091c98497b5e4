// Downloads from the qvserver program's file service over loopback into a
// data archive on disk: generated content sets with base files and deltas,
// the server killed mid-transfer, and the archive checked with qvarc.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The client killed mid-transfer runs as a child process: the test program
// started again with this variable set to "PORT KILL_AFTER FOLDER" runs only
// FileDownloadChild.DownloadsUntilKilled, which downloads into FOLDER/Qv.dat
// from the server at PORT and kills itself after KILL_AFTER stored files. A
// fresh program, not a fork: a copy of this threaded process could inherit a
// lock another thread holds.
constexpr char CHILD_VARIABLE[] = "QV_FILECLI_KILLED_CHILD";
constexpr char CHILD_TEST[] = "FileDownloadChild.DownloadsUntilKilled";
constexpr u32 KILLED_SET_COUNT = 90;

// The child's process id, or -1 when it could not be started.
pid_t SpawnKilledChild(const std::string& folder, std::uint16_t port, u32 killAfter) {
  const std::string filter = std::string("--gtest_filter=") + CHILD_TEST;
  const std::string setting = std::string(CHILD_VARIABLE) + "=" + std::to_string(port) + " " +
                              std::to_string(killAfter) + " " + folder;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, CHILD_VARIABLE, sizeof(CHILD_VARIABLE) - 1) != 0)
      env.push_back(*e);
  env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, const_cast<char*>(filter.c_str()), nullptr};
  pid_t pid = -1;
  return ::posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) == 0 ? pid : -1;
}

// How long a child may take before it counts as hung: far beyond the
// second or so its downloads take, well within the test's time limit.
constexpr int CHILD_BOUND_MS = 60000;

// Waits up to `boundMs` of real time for the child to end, watching its
// process descriptor (readable once it has ended). A child still running
// then is killed and reaped, and false comes back with *why set: a hung
// child fails its test at once and leaves no process behind.
bool WaitChildBounded(pid_t child, int boundMs, int* status, std::string* why) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  bool ended = false;
  if (pidfd < 0) {
    *why = "cannot watch child " + std::to_string(child) + ": " + std::strerror(errno);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd pfd = {pidfd, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (ready < 0 && errno == EINTR)
        continue;
      ended = ready == 1;
      break;
    }
    ::close(pidfd);
    if (!ended)
      *why = "child " + std::to_string(child) + " did not end within " +
             std::to_string(boundMs) + " ms: killed";
  }
  if (!ended)
    ::kill(child, SIGKILL);
  while (::waitpid(child, status, 0) < 0 && errno == EINTR) {
  }
  return ended;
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
  const std::vector<ContentFile> files = ContentSet(KILLED_SET_COUNT, 0, 1);
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server("FileArchive = " + Path("content.dat") + "\n");
  ASSERT_TRUE(server.Start());
  for (const u32 killAfter : {1u, 15u, 25u, 35u}) {
    const pid_t child = SpawnKilledChild(m_dir, server.ServicesPort(), killAfter);
    ASSERT_GT(child, 0);
    int status = 0;
    std::string why;
    ASSERT_TRUE(WaitChildBounded(child, CHILD_BOUND_MS, &status, &why))
        << why << " (to kill itself after " << killAfter << " files)";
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

// A child that hangs (its server takes the connection and never answers)
// is killed at the bound and reaped: the wait fails with a message instead
// of blocking until the test's time limit.
TEST_F(FileDownload, HungChildIsKilledAtTheBound) {
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(addr);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &length), 0);

  const pid_t child = SpawnKilledChild(m_dir, ntohs(addr.sin_port), 1);
  ASSERT_GT(child, 0);
  int status = 0;
  std::string why;
  EXPECT_FALSE(WaitChildBounded(child, 300, &status, &why));
  EXPECT_NE(why.find("did not end within 300 ms"), std::string::npos) << why;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(::kill(child, 0), -1) << "the child is left behind";
  EXPECT_EQ(errno, ESRCH);
  ::close(silent);
}

// The child of ClientKilledMidTransferLeavesASoundArchive; skipped when the
// test program runs on its own.
TEST(FileDownloadChild, DownloadsUntilKilled) {
  const char* setting = std::getenv(CHILD_VARIABLE);
  if (!setting)
    GTEST_SKIP() << "runs only as the child process of ClientKilledMidTransferLeavesASoundArchive";
  unsigned port = 0, killAfter = 0;
  int folderAt = 0;
  if (std::sscanf(setting, "%u %u %n", &port, &killAfter, &folderAt) != 2 || !setting[folderAt])
    ::_exit(4);
  const std::string path = std::string(setting + folderAt) + "/Qv.dat";
  const std::u16string wide(path.begin(), path.end());
  u32 error = 0;
  HArchive archive =
      FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
  if (!archive)
    ::_exit(2);
  const std::vector<ContentFile> files = ContentSet(KILLED_SET_COUNT, 0, 1);
  CDownload download(archive, files);
  u32 stored = 0;
  download.Run(static_cast<std::uint16_t>(port), [&] {
    if (++stored == killAfter)
      ::raise(SIGKILL);
  });
  ::_exit(3);
}

}  // namespace
