// The request layer against a scripted server table and archive writer:
// resolution through the dependency table, batching, pruning, cancel,
// re-requests of bad files and lost servers.
#include "net/filecli/fcapi.h"

#include <map>
#include <set>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "net/filecli/fcapi_testutil.h"
#include "net/filecli/fcdep.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace fctest;

class FileCliTest : public ::testing::Test {
 protected:
  void SetUp() override { FileCliInitialize(&m_servers, &m_writer); }
  void TearDown() override { FileCliShutdown(); }

  // The writer finishes a received file: it is now in the archive.
  void Finish(u32 fileId) {
    m_writer.pending.erase(fileId);
    m_writer.present.insert(fileId);
    FileCliScheduleAndPrune(true);
  }

  void Deliver(u32 fileId, bool finish = true) {
    ASSERT_TRUE(FileCliOnFileReceived(fileId, 0, 1, std::vector<u8>(1)));
    if (finish)
      Finish(fileId);
  }

  // Connects with a dependency table already in the archive.
  void ConnectWithTable(const std::vector<u32>& words) {
    m_writer.present.insert(DEP_FILE);
    m_writer.contents[DEP_FILE] = TableBytes(words);
    m_servers.state = FILECLI_STATE_CONNECTED;
    FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
  }

  u32 Request(std::vector<u32> baseIds, u32 flags = 0) {
    return FileCliRequestFiles(baseIds.data(), static_cast<u32>(baseIds.size()), flags);
  }

  FileCliProgress Progress() {
    FileCliProgress progress{};
    FileCliGetProgress(&progress);
    return progress;
  }

  FakeServers m_servers;
  FakeWriter m_writer;
};

TEST_F(FileCliTest, RequestWaitsForServerAndTable) {
  const u32 sequence = Request({0x3000});
  EXPECT_EQ(sequence, 1u);
  EXPECT_EQ(Progress().notFinal, 1u);
  for (EFileCliState state :
       {FILECLI_STATE_RESOLVING, FILECLI_STATE_CONNECTING, FILECLI_STATE_CONNECT_FAILURE}) {
    m_servers.state = state;
    EXPECT_EQ(FileCliGetState(sequence), state);
  }
  EXPECT_TRUE(m_servers.batches.empty());

  // The server names a table the archive lacks: it is fetched first.
  m_servers.state = FILECLI_STATE_CONNECTED;
  FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
  EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{DEP_FILE}));
  EXPECT_EQ(Progress().notFinal, 1u);

  // Written, the table resolves the waiting task: dependencies first.
  Deliver(DEP_FILE, false);
  const std::vector<u8> table = TableBytes({0, 0x10000, 0x3000, 0x3001, 0, 0x10001, 0x3001, 0});
  m_writer.contents[DEP_FILE] = table;
  EXPECT_EQ(FileCliOnSpecialFile(FILECLI_BASE_ID_DEPENDENCIES, static_cast<u32>(table.size()),
                                 table.data()),
            0u);
  Finish(DEP_FILE);
  EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{DEP_FILE, 0x10001, 0x10000}));
  EXPECT_EQ(Progress().notFinal, 0u);

  Deliver(0x10001);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_CONNECTED);
  Deliver(0x10000);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
  const FileCliProgress progress = Progress();
  EXPECT_EQ(progress.indexTotal, 3u);
  EXPECT_EQ(progress.downloadIndex, 3u);
  EXPECT_EQ(progress.bloatIndex, 3u);
  FileCliProgress last{};
  EXPECT_EQ(FileCliGetProgress(&last), FILECLI_STATE_DONE);
}

TEST_F(FileCliTest, FilesAlreadyHeldNeedNoTransfer) {
  ConnectWithTable(FlatTable(3));
  m_writer.present.insert(0x10000);
  m_writer.pending.insert(0x10001);  // saved by an earlier run, not yet written
  const u32 sequence = Request({0x3000, 0x3001});
  EXPECT_TRUE(m_servers.batches.empty());
  FileCliProgress progress = Progress();
  EXPECT_EQ(progress.indexTotal, 1u);
  EXPECT_EQ(progress.skipped, 1u);
  EXPECT_EQ(progress.downloadIndex, 1u);
  Finish(0x10001);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
  EXPECT_TRUE(m_servers.batches.empty());

  // A task finished as it is made still returns its own sequence.
  EXPECT_EQ(Request({0x3000}), sequence + 1);
  EXPECT_EQ(Request({0x3001}), sequence + 2);
}

TEST_F(FileCliTest, BatchesKeepAtMost32InFlight) {
  ConnectWithTable(FlatTable(60));
  std::vector<u32> all;
  for (u32 k = 0; k < 60; ++k)
    all.push_back(0x3000 + k);
  Request(all);
  ASSERT_EQ(m_servers.batches.size(), 2u);
  EXPECT_EQ(m_servers.batches[0].size(), 16u);
  EXPECT_EQ(m_servers.batches[1].size(), 16u);
  EXPECT_TRUE(m_servers.busy);
  // 20 in flight: 12 free slots start no batch.
  for (u32 k = 0; k < 12; ++k)
    Deliver(0x10000 + k);
  EXPECT_EQ(m_servers.batches.size(), 2u);
  // 16 free slots do.
  for (u32 k = 12; k < 16; ++k)
    Deliver(0x10000 + k);
  ASSERT_EQ(m_servers.batches.size(), 3u);
  EXPECT_EQ(m_servers.batches[2].size(), 16u);
  EXPECT_EQ(m_servers.batches[2][0].fileId, 0x10000u + 32);
}

TEST_F(FileCliTest, HigherPriorityGoesFirst) {
  ConnectWithTable(FlatTable(40));
  m_servers.state = FILECLI_STATE_CONNECTED;
  FileCliOnServer(0, 0, 0);  // not connected while the tasks are made
  std::vector<u32> low;
  for (u32 k = 0; k < 30; ++k)
    low.push_back(0x3000 + k);
  Request(low, 0);
  Request({0x3000 + 35, 0x3000 + 36}, 2);
  FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
  const std::vector<u32> requested = m_servers.Requested();
  ASSERT_GE(requested.size(), 2u);
  EXPECT_EQ(requested[0], 0x10000u + 35);
  EXPECT_EQ(requested[1], 0x10000u + 36);
}

TEST_F(FileCliTest, CancelReleasesUpToThePlaceholder) {
  ConnectWithTable(FlatTable(4));
  const u32 sequence = Request({0x3000, 0x3001, 0x3002});
  ASSERT_EQ(m_servers.Requested().size(), 3u);
  FileCliCancel(sequence + 100);  // not ours: nothing
  EXPECT_EQ(m_servers.cancels, 0u);
  FileCliCancel(sequence);
  EXPECT_EQ(m_servers.cancels, 1u);
  EXPECT_EQ(FileCliGetState(0), FILECLI_STATE_DONE);
  EXPECT_TRUE(m_servers.busy);  // still in flight until the reply
  FileCliOnCancelReply(0x7777);  // names no file in flight: everything goes
  EXPECT_FALSE(m_servers.busy);
  EXPECT_FALSE(FileCliOnFileReceived(0x10000, 0, 1, std::vector<u8>(1)));
}

TEST_F(FileCliTest, CancelReplyKeepsFilesSentBeforeIt) {
  ConnectWithTable(FlatTable(4));
  const u32 sequence = Request({0x3000, 0x3001, 0x3002});
  FileCliCancel(sequence);
  // The server had sent 0x10000 last: 0x10001 and 0x10002 are dropped, and
  // the first one still arrives.
  FileCliOnCancelReply(0x10000);
  EXPECT_TRUE(m_servers.busy);
  EXPECT_TRUE(FileCliOnFileReceived(0x10000, 0, 1, std::vector<u8>(1)));
  EXPECT_FALSE(m_servers.busy);
  EXPECT_FALSE(FileCliOnFileReceived(0x10001, 0, 1, std::vector<u8>(1)));
}

TEST_F(FileCliTest, BadFileIsFetchedWholeThenServerDropped) {
  ConnectWithTable(FlatTable(2));
  m_writer.deltaBases[0x10000] = 0xFFFF;
  const u32 sequence = Request({0x3000});
  ASSERT_EQ(m_servers.batches.size(), 1u);
  EXPECT_EQ(m_servers.batches[0][0].baseId, 0xFFFFu);  // asked as a delta
  Deliver(0x10000, false);
  m_writer.pending.erase(0x10000);
  FileCliOnFileCorrupt(0x10000, 0x3000);
  ASSERT_EQ(m_servers.batches.size(), 2u);
  EXPECT_EQ(m_servers.batches[1][0].fileId, 0x10000u);
  EXPECT_EQ(m_servers.batches[1][0].baseId, 0u);  // whole this time
  EXPECT_EQ(m_servers.disconnects, 0u);
  Deliver(0x10000, false);
  m_writer.pending.erase(0x10000);
  FileCliOnFileCorrupt(0x10000, 0x3000);
  EXPECT_EQ(m_servers.disconnects, 1u);
  Deliver(0x10000);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
}

TEST_F(FileCliTest, LostServerRequestsEverythingAgain) {
  ConnectWithTable(FlatTable(3));
  Request({0x3000, 0x3001, 0x3002});
  Deliver(0x10000);
  FileCliOnServer(0, 0, 0);
  EXPECT_FALSE(m_servers.busy);
  m_servers.batches.clear();
  FileCliOnServer(PROGRAM_FILE + 1, DEP_FILE + 1, 8);  // the next server
  EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{0x10001, 0x10002}));
  u32 program = 0;
  EXPECT_EQ(FileCliGetProgramFileId(&program), FILECLI_STATE_DONE);
  EXPECT_EQ(program, PROGRAM_FILE);  // the first server's values stay
}

TEST_F(FileCliTest, BadTableIsDeletedNotFatal) {
  struct Case {
    const char* what;
    std::vector<u32> words;
  };
  const Case cases[] = {
      {"framing", {1, 0x10000, 0x3000, 0}},
      {"cycle", {0, 0x10000, 0x3000, 0x3001, 0, 0x10001, 0x3001, 0x3000, 0}},
      {"unknown dependency", {0, 0x10000, 0x3000, 0x3999, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileCliShutdown();
    m_servers = FakeServers();
    m_writer = FakeWriter();
    FileCliInitialize(&m_servers, &m_writer);
    ConnectWithTable(c.words);
    Request({0x3000});
    EXPECT_EQ(m_writer.deleted, (std::vector<u32>{DEP_FILE}));
    EXPECT_EQ(m_servers.disconnects, 1u);
    EXPECT_EQ(Progress().notFinal, 1u);
    // The next server's info loads the table again: it is fetched anew.
    FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
    EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{DEP_FILE}));
  }
}

TEST_F(FileCliTest, AllFilesAndProgramFile) {
  ConnectWithTable(FlatTable(3));
  Request({}, FILECLI_REQUEST_ALL_FILES);
  EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{0x10000, 0x10001, 0x10002}));
  const u32 sequence = FileCliRequestProgramFile();
  EXPECT_EQ(m_servers.Requested().back(), PROGRAM_FILE);
  Deliver(PROGRAM_FILE);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
}

TEST_F(FileCliTest, SequencesBelongToTheCallersContext) {
  ConnectWithTable(FlatTable(3));
  PropContext* before = PropContextGet();
  PropContext* context = PropContextCreate(PROP_FLAG_EMPTY);
  PropContextSet(context);
  EXPECT_EQ(Request({0x3000}), 1u);
  EXPECT_EQ(Request({0x3001}), 2u);
  PropContextSet(before);
  EXPECT_EQ(Request({0x3002}), 1u);
  EXPECT_EQ(FileCliGetState(2), FILECLI_STATE_DONE);  // another caller's task
  PropContextDestroy(context);  // its tasks go with it
  m_servers.batches.clear();
  FileCliOnServer(0, 0, 0);
  FileCliOnServer(PROGRAM_FILE, DEP_FILE, 7);
  EXPECT_EQ(m_servers.Requested(), (std::vector<u32>{0x10002}));
}

}  // namespace

namespace {

// Before the client starts and after it stops there are no file servers:
// the download screens still ask for progress and state, and get nothing
// received and no crash.
TEST(FileCliStoppedTest, ProgressAndStateWithoutServers) {
  FileCliProgress progress{};
  progress.fileReceived = progress.fileBytes = 99;
  FileCliGetProgress(&progress);
  EXPECT_EQ(progress.fileReceived, 0u);
  EXPECT_EQ(progress.fileBytes, 0u);
  EXPECT_EQ(FileCliGetState(0), FILECLI_STATE_DONE);
  u32 fileId = 1;
  EXPECT_EQ(FileCliGetProgramFileId(&fileId), FILECLI_STATE_CONNECTING);
  EXPECT_EQ(fileId, 0u);
  // A request made and cancelled while nothing runs is kept, then dropped.
  const u32 base = 8193;
  const u32 sequence = FileCliRequestFiles(&base, 1, 0);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_CONNECTING);
  FileCliCancel(sequence);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
  FileCliShutdown();
}

// A context that asks for files while the client does not run (a screen
// made before the start, or a test without servers) takes its tasks and
// its caller state with it when it ends.
TEST(FileCliStoppedTest, AContextEndingBeforeTheStartTakesItsTasks) {
  PropContext* before = PropContextGet();
  PropContext* context = PropContextCreate(PROP_FLAG_EMPTY);
  PropContextSet(context);
  const u32 base = 8193;
  const u32 sequence = FileCliRequestFiles(&base, 1, 0);
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_CONNECTING);
  PropContextSet(before);
  EXPECT_EQ(FileCliGetState(0), FILECLI_STATE_CONNECTING) << "the context's task waits";
  PropContextDestroy(context);
  EXPECT_EQ(FileCliGetState(0), FILECLI_STATE_DONE) << "no task outlives its context";
  FileCliShutdown();
}

}  // namespace
