// The download layer over the real request layer with a scripted server
// table and archive writer: flag mapping, batching in the download modes,
// suspension, completion procedures, tracking and the progress outputs; and
// the progress estimate on its own with progress records written by hand.
#include "game/download/download.h"

#include <algorithm>
#include <vector>

#include "game/download/dlprogress.h"
#include "net/filecli/fcapi_testutil.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace download_test {

namespace {

using namespace fctest;

constexpr u32 FILE_COUNT = 8;
constexpr u32 BASE = 0x3000;  // base ids BASE + k stand for files 0x10000 + k

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SysClockSimulate(1000);
    FileCliInitialize(&m_servers, &m_writer);
    m_writer.present.insert(DEP_FILE);
    m_writer.contents[DEP_FILE] = TableBytes(FlatTable(FILE_COUNT));
    m_servers.state = FILECLI_STATE_CONNECTED;
    FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
    s_calls.clear();
  }
  void TearDown() override {
    DownloadShutdown();
    SysClockUseReal();
  }

  // The server sends the file and the writer stores it.
  void Deliver(u32 k) {
    const u32 fileId = 0x10000 + k;
    ASSERT_TRUE(FileCliOnFileReceived(fileId, 0, 1, std::vector<u8>(1)));
    m_writer.pending.erase(fileId);
    m_writer.present.insert(fileId);
    FileCliScheduleAndPrune(true);
  }

  // The sequence the request layer gives its next task: one more than the
  // tasks made so far.
  static u32 NextSequence() {
    const u32 id = BASE;
    const u32 sequence = FileCliRequestFiles(&id, 1, 1);
    return sequence;
  }

  static void Request(std::vector<u32> ks, u32 flags) {
    for (u32& k : ks)
      k += BASE;
    DownloadRequest(u32(ks.size()), ks.data(), flags);
  }

  static std::vector<u32> Files(std::vector<u32> ks) {
    for (u32& k : ks)
      k += 0x10000;
    return ks;
  }

  static void RecordA() { s_calls.push_back('A'); }
  static void RecordB() { s_calls.push_back('B'); }
  static void RequestFromProcedure() {
    s_calls.push_back('R');
    DownloadCallWhenDone(RecordB, false);
  }

  static inline std::vector<char> s_calls;
  FakeServers m_servers;
  FakeWriter m_writer;
};

TEST(DownloadFlags, MapToFileClientPriorityAndFlags) {
  struct Case {
    u32 flags;
    u32 expected;
  };
  const Case cases[] = {
      {0, 1},
      {DOWNLOAD_FLAG_LOW_PRIORITY | DOWNLOAD_FLAG_CANCELABLE, 0},
      {DOWNLOAD_FLAG_HIGH_PRIORITY, 2},
      {DOWNLOAD_FLAG_HIGH_PRIORITY | DOWNLOAD_FLAG_LOW_PRIORITY, 2},
      {DOWNLOAD_FLAG_NO_DEPENDENCIES | DOWNLOAD_FLAG_HIGH_PRIORITY, 0x22},
      {DOWNLOAD_FLAG_ALL_FILES, 0x41},
      {DOWNLOAD_FLAG_ALL_FILES | DOWNLOAD_FLAG_NO_DEPENDENCIES | DOWNLOAD_FLAG_LOW_PRIORITY, 0x60},
      {DOWNLOAD_FLAG_CANCELABLE_EXTRA | DOWNLOAD_FLAG_END_HOLD, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DownloadFileCliFlags(c.flags), c.expected) << std::hex << c.flags;
}

TEST_F(DownloadTest, UnbatchedRequestGoesOutAtOnce) {
  Request({0, 1}, DOWNLOAD_FLAG_HIGH_PRIORITY);
  EXPECT_EQ(m_servers.Requested(), Files({0, 1}));
  EXPECT_TRUE(DownloadIsActive());
  EXPECT_EQ(NextSequence(), 2u);
}

TEST_F(DownloadTest, DownloadModeMergesEqualFlagsIntoOneRequest) {
  DownloadSetMode(1);
  Request({0}, DOWNLOAD_FLAG_CANCELABLE);
  Request({1}, DOWNLOAD_FLAG_CANCELABLE);
  EXPECT_TRUE(m_servers.Requested().empty());
  EXPECT_FALSE(DownloadIsActive());

  // Other flags flush the two first, as one task; the third waits.
  Request({2}, DOWNLOAD_FLAG_HIGH_PRIORITY);
  EXPECT_EQ(m_servers.Requested(), Files({0, 1}));
  DownloadSetMode(0);
  EXPECT_EQ(m_servers.Requested(), Files({0, 1, 2}));
  EXPECT_EQ(NextSequence(), 3u);
}

TEST_F(DownloadTest, ModesSetTheFileClientModeAndRefuseUnknownOnes) {
  for (u32 mode = 0; mode <= 4; ++mode)
    DownloadSetMode(mode);
  EXPECT_ASSERT(DownloadSetMode(5), "No valid case for switch variable 'mode'");
}

TEST_F(DownloadTest, SuspensionHoldsTrackedRequestsUntilResumed) {
  DownloadSetSuspended(true);
  Request({0}, DOWNLOAD_FLAG_CANCELABLE);
  EXPECT_TRUE(m_servers.Requested().empty());
  Request({1}, DOWNLOAD_FLAG_HIGH_PRIORITY);
  EXPECT_EQ(m_servers.Requested(), Files({1}));

  DownloadSetSuspended(false);
  EXPECT_EQ(m_servers.Requested(), Files({1, 0}));
  EXPECT_EQ(NextSequence(), 3u);
}

TEST_F(DownloadTest, SuspensionWithdrawsUnfinishedAndForgetsFinishedRequests) {
  Request({0}, DOWNLOAD_FLAG_CANCELABLE);
  Request({1}, DOWNLOAD_FLAG_CANCELABLE);
  Deliver(0);
  DownloadSetSuspended(true);
  EXPECT_EQ(FileCliGetState(2), FILECLI_STATE_DONE);  // cancelled

  // Only the unfinished request is issued again, as task 3.
  DownloadSetSuspended(false);
  EXPECT_EQ(FileCliGetState(3), FILECLI_STATE_CONNECTED);
  EXPECT_EQ(NextSequence(), 4u);
}

TEST_F(DownloadTest, CancelAllCancelsTrackedRequestsOnly) {
  Request({0}, DOWNLOAD_FLAG_CANCELABLE);
  Request({1}, DOWNLOAD_FLAG_CANCELABLE_EXTRA);
  Request({2}, DOWNLOAD_FLAG_HIGH_PRIORITY);
  DownloadCancelAll();
  EXPECT_EQ(FileCliGetState(1), FILECLI_STATE_DONE);
  EXPECT_EQ(FileCliGetState(2), FILECLI_STATE_DONE);
  EXPECT_EQ(FileCliGetState(3), FILECLI_STATE_CONNECTED);
}

TEST_F(DownloadTest, ProceduresRunOnceWhenTheFilesAreIn) {
  DownloadCallWhenDone(RecordA, false);
  EXPECT_EQ(s_calls, std::vector<char>{'A'});  // nothing outstanding: at once

  s_calls.clear();
  Request({0, 1}, 0);
  DownloadCallWhenDone(RecordA, false);
  DownloadCallWhenDone(RecordA, false);
  DownloadCallWhenDone(RequestFromProcedure, false);
  DownloadCallWhenDone(RecordB, true);
  u32 bytes = 0;
  Deliver(0);
  DownloadGetProgress(&bytes);
  EXPECT_TRUE(s_calls.empty());

  Deliver(1);
  DownloadGetProgress(&bytes);
  // Each procedure once; one queued from a procedure runs at once; the idle
  // list runs after the downloaded list when the client has no work left.
  ASSERT_EQ(s_calls.size(), 4u);
  EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), 'A'), 1);
  EXPECT_EQ(s_calls.back(), 'B');
  EXPECT_FALSE(DownloadIsActive());
}

TEST_F(DownloadTest, RemovedProcedureDoesNotRun) {
  Request({0}, 0);
  DownloadCallWhenDone(RecordA, false);
  DownloadCallWhenDone(RecordA, true);
  DownloadRemoveCallback(RecordA);
  Deliver(0);
  u32 bytes = 0;
  DownloadGetProgress(&bytes);
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(DownloadTest, DisabledDropsRequestsAndReportsDone) {
  DownloadEnable(false);
  DownloadTrackStart(true, false);
  Request({0}, DOWNLOAD_FLAG_END_HOLD);
  EXPECT_TRUE(m_servers.Requested().empty());

  u32 stamp, percent, phase, bytes, rate;
  s32 remaining;
  DownloadGetProgressEx(&stamp, &percent, &phase, &bytes, &rate, &remaining);
  EXPECT_EQ(percent, 100u);  // the hold ended with the dropped request
  EXPECT_EQ(stamp, 100u);
  EXPECT_EQ(phase, DOWNLOAD_PHASE_LOADING);
  EXPECT_EQ(remaining, -1);
  DownloadEnable(true);
}

TEST_F(DownloadTest, HoldKeepsProgressUntilARequestEndsIt) {
  DownloadTrackSet(true, true);
  EXPECT_TRUE(ITrackIsLoadingScreenActive());
  EXPECT_EQ(DownloadArchiveGetFlush(), 0u);
  Request({0, 1}, 0);
  Deliver(0);

  u32 stamp, percent, phase, bytes, rate;
  s32 remaining;
  DownloadGetProgressEx(&stamp, &percent, &phase, &bytes, &rate, &remaining);
  EXPECT_EQ(percent, 0u);
  EXPECT_EQ(remaining, -1);
  EXPECT_EQ(phase, DOWNLOAD_PHASE_DOWNLOADING);

  Request({2}, DOWNLOAD_FLAG_END_HOLD);
  DownloadGetProgressEx(&stamp, &percent, &phase, &bytes, &rate, &remaining);
  EXPECT_EQ(remaining, 2);

  Deliver(1);
  Deliver(2);
  SysClockAdvance(1000);
  DownloadGetProgressEx(&stamp, &percent, &phase, &bytes, &rate, &remaining);
  EXPECT_EQ(percent, 100u);
  EXPECT_EQ(phase, DOWNLOAD_PHASE_LOADING);
  EXPECT_EQ(remaining, 0);

  DownloadTrackEnd();
  EXPECT_FALSE(ITrackIsLoadingScreenActive());
  EXPECT_EQ(DownloadArchiveGetFlush(), 1u);
}

TEST_F(DownloadTest, ContractBreachesAreAssertions) {
  const u32 id = BASE;
  EXPECT_ASSERT(DownloadSubmit(0, &id, 0), "count && DownloadIsEnabled()");
  EXPECT_ASSERT(DownloadSubmit(1, &id, DOWNLOAD_FLAG_LOW_PRIORITY),
                "!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || (flags & (DOWNLOAD_FLAG_CANCELABLE | "
                "DOWNLOAD_FLAG_CANCELABLE_EXTRA))");
  DownloadTrackStart(false, true);
  EXPECT_ASSERT(DownloadSubmit(1, &id, DOWNLOAD_FLAG_LOW_PRIORITY | DOWNLOAD_FLAG_CANCELABLE),
                "!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || !ITrackIsLoadingScreenActive()");
  FileCliProgress p{};
  u32 stamp, phase, bytes, rate;
  s32 remaining;
  EXPECT_ASSERT(DownloadTrackGetProgress(6, p, &stamp, nullptr, nullptr, &phase, &bytes, &rate,
                                         &remaining),
                "No valid case for switch variable 'state'");
  DownloadTrackEnd();
}

// The estimate with records written by hand.
FileCliProgress Record(u32 downloadIndex, u32 bloatIndex, u32 total, u32 bytes) {
  FileCliProgress p{};
  p.downloadIndex = downloadIndex;
  p.bloatIndex = bloatIndex;
  p.indexTotal = total;
  p.bytesReceived = bytes;
  return p;
}

TEST(DownloadProgress, ExpansionCapsTheBar) {
  CDownloadProgress progress;
  progress.Start(Record(0, 0, 2, 0), 0);
  // One of two files downloaded (all of its bytes), none expanded:
  // x = 0, y = 2, cap = (4096 + 1) / 2.
  const u32 value = progress.Estimate(Record(1, 0, 2, 1u << 30), false, 100);
  EXPECT_EQ(value, 2048u);
}

TEST(DownloadProgress, FewFilesLeanTowardTheDefaultSize) {
  // Ten files of 1000 bytes: the blended average is
  // ((1000 - 15360) * 10 + 491520) >> 5 = 10872, far above 1000, so the bar
  // stays lower than the bytes alone would move it.
  struct Case {
    u32 files;
    u32 bytesPerFile;
  };
  for (const Case c : {Case{10, 1000}, Case{40, 1000}}) {
    CDownloadProgress progress;
    progress.Start(Record(0, 0, 100, 0), 0);
    const u32 value = progress.Estimate(
        Record(c.files, c.files, 100, c.files * c.bytesPerFile), false, 1000000);
    u32 average = c.bytesPerFile;
    if (c.files < 32)
      average = ((average - 15360) * c.files + 491520) >> 5;
    const u32 expected = (100 - c.files) * average + 0x20000;
    const u32 total = c.files * c.bytesPerFile + expected;
    const double share = double(c.files * c.bytesPerFile) / total;
    EXPECT_NEAR(value / 4095.0, share, 0.01) << c.files;
  }
}

TEST(DownloadProgress, HoldAndUnfinishedTotalsKeepTheValue) {
  CDownloadProgress progress;
  progress.Start(Record(0, 0, 4, 0), 0);
  const u32 before = progress.Estimate(Record(2, 2, 4, 30000), false, 1000);
  EXPECT_GT(before, 0u);
  EXPECT_EQ(progress.Estimate(Record(3, 3, 4, 45000), true, 2000), before);
  FileCliProgress notFinal = Record(3, 3, 4, 45000);
  notFinal.notFinal = 1;
  EXPECT_EQ(progress.Estimate(notFinal, false, 2000), before);
  EXPECT_EQ(progress.Estimate(Record(4, 4, 4, 60000), false, 3000), 4096u);
  // Once full, it stays full.
  EXPECT_EQ(progress.Estimate(Record(4, 3, 5, 60000), false, 4000), 4096u);
}

TEST(DownloadProgress, RateFollowsTheSampleWindow) {
  CDownloadProgress progress;
  progress.Start(Record(0, 0, 1, 0), 0);
  EXPECT_EQ(progress.Rate(0, 0), 0u);
  EXPECT_EQ(progress.Rate(1000, 1000), 0u);  // one sample: no span yet
  EXPECT_EQ(progress.Rate(3000, 2000), 2000u);
  EXPECT_EQ(progress.Rate(5000, 3000), 2000u);
  // A stall beyond twice the average gap slows the rate.
  EXPECT_EQ(progress.Rate(5000, 5000), 2000u);
  EXPECT_EQ(progress.Rate(5000, 6000), 1333u);
  // Large byte counts do not overflow.
  EXPECT_EQ(progress.Rate(5000 + 100000000, 7000), 16667333u);
}

}  // namespace

}  // namespace download_test
