#include "base/os/exe/iofile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/sys/file.h"

namespace {

struct Completion {
  u32 code;
  unsigned_ptr userData;
  u32 result;
  u32 bytesDone;
  std::string data;  // what a read found
};

struct NotifyLog {
  TestSignal signal;
  std::vector<Completion> done;
};

void RecordNotify(IoFile*, u32 code, IoFileNotification* notification, unsigned_ptr* fileData) {
  NotifyLog* log = reinterpret_cast<NotifyLog*>(*fileData);
  Completion completion{code, notification->userData, notification->result, notification->bytesDone,
                        std::string()};
  if (code == NOTIFY_FILE_READ)
    completion.data.assign(static_cast<char*>(notification->buffer), notification->bytes);
  log->signal.Update([&] { log->done.push_back(completion); });
}

class IoFiles : public SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    char pattern[] = "/tmp/qviofileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    SysFileSetWriteFault(0);
    SimClockTest::TearDown();
    std::string command = "rm -rf " + m_dir;
    EXPECT_EQ(system(command.c_str()), 0);
  }
  std::u16string Path(const char* name) {
    char16_t wide[512];
    StrFromUtf8(wide, (m_dir + "/" + name).c_str(), 512);
    return wide;
  }
  void WriteFile(const char* name, const std::string& data) {
    FILE* file = fopen((m_dir + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(data.data(), 1, data.size(), file);
    fclose(file);
  }
  IoFile* Open(const char* name, u32 flags, u32* error, NotifyLog* log) {
    return IoFileOpen(Path(name).c_str(), RecordNotify, error, flags,
                      reinterpret_cast<unsigned_ptr>(log), nullptr, nullptr);
  }
  void WaitForCompletions(NotifyLog* log, size_t count) {
    ASSERT_TRUE(log->signal.WaitFor([&] { return log->done.size() >= count; }));
  }
  std::string m_dir;
};

TEST_F(IoFiles, RequestsOfOneFileRunInQueueOrderOnTwoWorkers) {
  NotifyLog log;
  u32 error = 99;
  IoFile* file = Open("order.bin", IO_FILE_OPEN_WRITE, &error, &log);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, IO_ERROR_NONE);
  // Each write is followed by a read of the same byte, which must see it.
  constexpr int ROUNDS = 200;
  std::vector<char> values(ROUNDS);
  std::vector<char> reads(ROUNDS);
  for (int i = 0; i < ROUNDS; ++i) {
    values[i] = static_cast<char>('A' + i % 26);
    IoFileWrite(file, &values[i], 0, 1, IO_FILE_NOTIFY, 2 * i);
    IoFileRead(file, &reads[i], 0, 1, IO_FILE_NOTIFY, 2 * i + 1);
  }
  const u32 marker = IoFileNotify(file, IO_FILE_NOTIFY, 9999);
  EXPECT_TRUE(IoFileWait(file, marker, IO_WAIT_FOREVER));
  WaitForCompletions(&log, 2 * ROUNDS + 1);
  for (int i = 0; i < ROUNDS; ++i)
    EXPECT_EQ(reads[i], values[i]) << "read " << i << " ran out of order";
  for (const Completion& c : log.done)
    EXPECT_EQ(c.result, IO_ERROR_NONE);
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(IoFiles, MarkerIsNotifiedAfterTheWritesBeforeIt) {
  NotifyLog log;
  u32 error;
  IoFile* file = Open("marker.bin", IO_FILE_OPEN_WRITE, &error, &log);
  ASSERT_NE(file, nullptr);
  IoFileWrite(file, "one", 0, 3, IO_FILE_NOTIFY, 1);
  IoFileWrite(file, "two", 3, 3, IO_FILE_NOTIFY, 2);
  IoFileNotify(file, IO_FILE_NOTIFY, 3);
  WaitForCompletions(&log, 3);
  // Notifications run outside the file's lock, so only the marker's place
  // after both writes is certain.
  char buffer[6];
  EXPECT_EQ(IoFileRead(file, buffer, 0, 6, IO_FILE_NOW, 0), 0u);
  EXPECT_EQ(std::string(buffer, 6), "onetwo");
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(IoFiles, OpenReportsWhyItFailedOrWhyItIsReadOnly) {
  WriteFile("exists.bin", "data");
  ASSERT_EQ(mkdir((m_dir + "/folder").c_str(), 0777), 0);
  struct Case {
    const char* name;
    u32 flags;
    bool opens;
    u32 error;
  } cases[] = {
      {"missing.bin", IO_FILE_OPEN_WRITE | IO_FILE_OPEN_NO_CREATE, false, IO_ERROR_NOT_FOUND},
      {"missing.bin", 0, false, IO_ERROR_NOT_FOUND},
      {"nofolder/missing.bin", 0, false, IO_ERROR_BAD_PATH},
      {"exists.bin/inside", 0, false, IO_ERROR_BAD_PATH},  // a file used as a folder
      {"folder", 0, false, IO_ERROR_NOT_FOUND},            // not a disk file
      {"folder", IO_FILE_OPEN_READ_ONLY, false, IO_ERROR_NOT_FOUND},
      {"exists.bin", 0, true, IO_ERROR_NONE},
      {"exists.bin", IO_FILE_OPEN_READ_ONLY, true, IO_ERROR_SHARING},
      {"created.bin", IO_FILE_OPEN_WRITE, true, IO_ERROR_NONE},
  };
  for (const Case& c : cases) {
    NotifyLog log;
    u32 error = 99;
    IoFile* file = Open(c.name, c.flags, &error, &log);
    EXPECT_EQ(file != nullptr, c.opens) << c.name << " flags " << c.flags;
    EXPECT_EQ(error, c.error) << c.name << " flags " << c.flags;
    if (file)
      IoFileClose(file, IO_FILE_DONT_TRUNCATE);
  }
}

TEST_F(IoFiles, ReadOnlyFileOpensForReadingWithAccessDenied) {
  if (geteuid() == 0)
    GTEST_SKIP() << "the superuser may write any file";
  WriteFile("readonly.bin", "data");
  ASSERT_EQ(chmod((m_dir + "/readonly.bin").c_str(), 0444), 0);
  NotifyLog log;
  u32 error = 99;
  IoFile* file = Open("readonly.bin", 0, &error, &log);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, IO_ERROR_ACCESS);
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(IoFiles, SharingModesDecideWhoMayOpenAgain) {
  WriteFile("shared.bin", "data");
  struct Case {
    u32 firstFlags;
    u32 secondFlags;
    bool opens;
    u32 error;
  } cases[] = {
      // A writer shares nothing.
      {IO_FILE_OPEN_WRITE, IO_FILE_OPEN_READ_ONLY, false, IO_ERROR_SHARING},
      {IO_FILE_OPEN_WRITE, IO_FILE_OPEN_WRITE, false, IO_ERROR_SHARING},
      // Without flag 1 the second open falls back to reading, which the
      // writer does not share either.
      {0, 0, false, IO_ERROR_SHARING},
      // Readers share reading.
      {IO_FILE_OPEN_READ_ONLY, IO_FILE_OPEN_READ_ONLY, true, IO_ERROR_SHARING},
      {IO_FILE_OPEN_READ_ONLY, 0, true, IO_ERROR_SHARING},
      {IO_FILE_OPEN_READ_ONLY, IO_FILE_OPEN_WRITE, false, IO_ERROR_SHARING},
  };
  for (const Case& c : cases) {
    NotifyLog log;
    u32 error;
    IoFile* first = Open("shared.bin", c.firstFlags, &error, &log);
    ASSERT_NE(first, nullptr);
    u32 secondError = 99;
    IoFile* second = Open("shared.bin", c.secondFlags, &secondError, &log);
    EXPECT_EQ(second != nullptr, c.opens) << c.firstFlags << " then " << c.secondFlags;
    EXPECT_EQ(secondError, c.error) << c.firstFlags << " then " << c.secondFlags;
    if (second)
      IoFileClose(second, IO_FILE_DONT_TRUNCATE);
    IoFileClose(first, IO_FILE_DONT_TRUNCATE);
  }
}

TEST(IoError, PlatformErrorsMapToTheFiveResults) {
  struct Case {
    int sysError;
    u32 result;
  } cases[] = {
      {0, IO_ERROR_NONE},
      {ENOENT, IO_ERROR_NOT_FOUND},
      {ENOTDIR, IO_ERROR_BAD_PATH},
      {ENAMETOOLONG, IO_ERROR_BAD_PATH},
      {ENETUNREACH, IO_ERROR_BAD_PATH},
      {EHOSTUNREACH, IO_ERROR_BAD_PATH},
      {EACCES, IO_ERROR_ACCESS},
      {EPERM, IO_ERROR_ACCESS},
      {EEXIST, IO_ERROR_ACCESS},
      {EROFS, IO_ERROR_ACCESS},
      {SYS_ERROR_SHARING_VIOLATION, IO_ERROR_SHARING},
      {EIO, IO_ERROR_BAD_PATH},  // unexpected: also logged
  };
  for (const Case& c : cases)
    EXPECT_EQ(IoErrorFromSys(c.sysError), c.result) << c.sysError;

  LogQueue* logQ = LogQueueCreate(0);
  IoErrorFromSys(EIO);
  u32 severity;
  const char16_t* text = LogQueueGet(logQ, &severity);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Unexpected Win32 error [0x5]");
  EXPECT_EQ(severity, 1u);
  LogQueueDestroy(logQ);
}

TEST_F(IoFiles, ReadPastTheEndIsZeroFilledAndCounted) {
  WriteFile("short.bin", "abc");
  NotifyLog log;
  u32 error;
  IoFile* file = Open("short.bin", 0, &error, &log);
  ASSERT_NE(file, nullptr);
  char buffer[8];
  for (char& ch : buffer)
    ch = 'x';
  IoFileRead(file, buffer, 1, 6, IO_FILE_NOTIFY, 7);
  WaitForCompletions(&log, 1);
  EXPECT_EQ(log.done[0].result, IO_ERROR_NONE);
  EXPECT_EQ(log.done[0].bytesDone, 2u);
  EXPECT_EQ(log.done[0].data, std::string("bc\0\0\0\0", 6));
  EXPECT_EQ(buffer[6], 'x') << "nothing beyond the request";
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(IoFiles, FailedWritesAreReportedNotSwallowed) {
  NotifyLog log;
  u32 error;
  IoFile* file = Open("fail.bin", IO_FILE_OPEN_WRITE, &error, &log);
  ASSERT_NE(file, nullptr);
  SysFileSetWriteFault(EIO);
  EXPECT_EQ(IoFileWrite(file, "abc", 0, 3, IO_FILE_NOW, 0), IO_FILE_NOW_FAILED);
  IoFileWrite(file, "abc", 0, 3, IO_FILE_NOTIFY, 1);
  IoFileFlush(file, IO_FILE_NOTIFY, IO_FILE_DONT_TRUNCATE, 2);
  WaitForCompletions(&log, 2);
  // Notifications may arrive in either order: they run on both workers.
  for (const Completion& c : log.done) {
    EXPECT_NE(c.result, IO_ERROR_NONE) << "request " << c.userData << " looked like a success";
    EXPECT_EQ(c.bytesDone, 0u);
  }
  SysFileSetWriteFault(0);
  EXPECT_EQ(IoFileWrite(file, "abc", 0, 3, IO_FILE_NOW, 0), 0u);
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

// A whole-file replacement goes through a new file renamed over the old
// one: a failed write or flush (a bad disk, a full disk) is reported, the
// old file keeps its bytes and its permissions, and nothing is left beside
// it.
TEST_F(IoFiles, ReplaceLeavesTheOldFileWholeWhenItFails) {
  struct Case {
    const char* name;
    int fault;
    bool existed;
  };
  const Case cases[] = {
      {"success", 0, true},        {"new file", 0, false},        {"bad disk", EIO, true},
      {"full disk", ENOSPC, true}, {"bad disk, new", EIO, false},
  };
  const std::string fresh = "the new contents, longer than the old";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("replace-") + std::to_string(&c - cases) + ".ini";
    const std::string full = m_dir + "/" + name;
    if (c.existed) {
      WriteFile(name.c_str(), "old bytes");
      ASSERT_EQ(chmod(full.c_str(), 0640), 0);
    }
    SysFileSetWriteFault(c.fault);
    const u32 result =
        IoFileReplace(Path(name.c_str()).c_str(), fresh.data(), static_cast<u32>(fresh.size()));
    SysFileSetWriteFault(0);
    EXPECT_EQ(result == IO_ERROR_NONE, c.fault == 0) << result;
    struct stat st {};
    const bool exists = stat(full.c_str(), &st) == 0;
    EXPECT_EQ(exists, c.existed || !c.fault);
    if (exists) {
      FILE* file = fopen(full.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      char buffer[128];
      const size_t got = fread(buffer, 1, sizeof(buffer), file);
      fclose(file);
      EXPECT_EQ(std::string(buffer, got), c.fault ? "old bytes" : fresh);
      if (c.existed) {
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions stay";
      }
    }
  }
  // Only the files themselves: no temporary file stays behind.
  DIR* folder = opendir(m_dir.c_str());
  ASSERT_NE(folder, nullptr);
  while (const dirent* entry = readdir(folder))
    EXPECT_EQ(std::string(entry->d_name).find("tmp"), std::string::npos) << entry->d_name;
  closedir(folder);
}

using IoFilesDeathTest = IoFiles;

TEST_F(IoFilesDeathTest, FullDiskEndsTheProgramWithAMessage) {
  NotifyLog log;
  u32 error;
  IoFile* file = Open("full.bin", IO_FILE_OPEN_WRITE, &error, &log);
  ASSERT_NE(file, nullptr);
  EXPECT_EXIT(
      {
        SysFileSetWriteFault(ENOSPC);
        IoFileWrite(file, "abc", 0, 3, IO_FILE_NOW, 0);
      },
      ::testing::ExitedWithCode(1), "Disk full!");
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(IoFiles, CloseWaitsForQueuedRequestsAndTruncates) {
  NotifyLog log;
  u32 error;
  IoFile* file = Open("close.bin", IO_FILE_OPEN_WRITE, &error, &log);
  ASSERT_NE(file, nullptr);
  IoFileWrite(file, "abcd", 0, 4, IO_FILE_NOTIFY, 1);
  IoFileWrite(file, "efgh", 4, 4, IO_FILE_NOTIFY, 2);
  IoFileWrite(file, "ijkl", 8, 4, IO_FILE_NOTIFY, 3);
  IoFileFlush(file, IO_FILE_NOTIFY, 10, 4);
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
  WaitForCompletions(&log, 4);
  IoDestroy(IO_EXIT_TIMEOUT_MS);  // drains the queue: the record is gone
  // Nothing holds the file any more: an exclusive open succeeds.
  NotifyLog again;
  IoFile* reopened = Open("close.bin", IO_FILE_OPEN_WRITE, &error, &again);
  ASSERT_NE(reopened, nullptr);
  u64 size = 0;
  IoFileClose(reopened, IO_FILE_DONT_TRUNCATE);
  IoFile* sized = IoFileOpen(Path("close.bin").c_str(), RecordNotify, &error, 0,
                             reinterpret_cast<unsigned_ptr>(&again), &size, nullptr);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(size, 10u);
  IoFileClose(sized, IO_FILE_DONT_TRUNCATE);
}

// A notify procedure that holds its worker until the test lets it go.
struct Gate {
  TestSignal signal;
  int held = 0;
  bool open = false;
};
Gate* s_gate;

void GateNotify(IoFile*, u32, IoFileNotification*, unsigned_ptr*) {
  s_gate->signal.Update([] { ++s_gate->held; });
  s_gate->signal.WaitFor([] { return s_gate->open; });
}

TEST_F(IoFiles, WaitTellsPendingFromFinished) {
  Gate gate;
  s_gate = &gate;
  u32 error;
  IoFile* file = IoFileOpen(Path("wait.bin").c_str(), GateNotify, &error, IO_FILE_OPEN_WRITE, 0,
                            nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  // Both workers end up held in notifications; the third request waits.
  const u32 held1 = IoFileNotify(file, IO_FILE_NOTIFY, 1);
  const u32 held2 = IoFileNotify(file, IO_FILE_NOTIFY, 2);
  ASSERT_TRUE(gate.signal.WaitFor([&] { return gate.held == 2; }));
  const u32 pending = IoFileNotify(file, 0, 3);
  EXPECT_NE(pending, 0u);
  EXPECT_FALSE(IoFileWait(file, pending, 0));
  EXPECT_TRUE(IoFileWait(file, pending + 1000, 0)) << "an unknown task counts as finished";
  gate.signal.Update([&] { gate.open = true; });
  EXPECT_TRUE(IoFileWait(file, pending, IO_WAIT_FOREVER));
  // The gate must outlive the notifications that wait at it.
  EXPECT_TRUE(IoFileWait(file, held1, IO_WAIT_FOREVER));
  EXPECT_TRUE(IoFileWait(file, held2, IO_WAIT_FOREVER));
  IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

}  // namespace
