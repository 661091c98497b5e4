// The whole file client (request layer, server table over real sockets,
// archive writer) downloading from the qvserver program over loopback.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "platform/sys/clock.h"
#include "net/cli/netcli_testutil.h"
#include "net/filecli/fcclient_testutil.h"
#include "net/filecli/fcdownload_testutil.h"
#include "net/filecli/fcsocket.h"
#include "net/filecli/fcwriter.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace FcClientTest;

TEST_F(FileClient, WholeContentSetIntoAnEmptyArchive) {
  // On the simulated clock a server's response time does not depend on how
  // busy the machine is: a slow answer would leave the choice of server to
  // the periodic tick.
  SysClockSimulate(1000);
  const std::vector<ContentFile> files = ContentWithTable(200);
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server(Settings("content.dat"));
  ASSERT_TRUE(server.Start());

  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  CSignallingWriter writer(archive);
  StartClient(&writer);

  const u32 sequence = FileCliRequestFiles(nullptr, 0, FILECLI_REQUEST_ALL_FILES);
  EXPECT_TRUE(writer.RunUntil([&] { return FileCliGetState(sequence) == FILECLI_STATE_DONE; },
                              [&] {
                                SysClockAdvance(FCSRV_TICK_MS);
                                m_table->Tick(ExeTimeGetMs());
                              }));
  FileCliProgress progress{};
  FileCliGetProgress(&progress);
  EXPECT_EQ(progress.indexTotal, 201u);  // the table and every file it lists
  EXPECT_EQ(progress.downloadIndex, 201u);

  StopClient();
  ExpectFetchedOnce(writer.Fetched());
  ExpectPresent(archive, files);
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  SysClockUseReal();
}

TEST_F(FileClient, ServerKilledMidTransferFetchesNoFinishedFileTwice) {
  SysClockSimulate(1000);
  const std::vector<ContentFile> files = ContentWithTable(150);
  WriteContentArchive(Path("content.dat"), files, {});
  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  CSignallingWriter writer(archive);
  u32 sequence = 0;
  std::unique_ptr<CQvServerProcess> server;
  for (const u32 killAfter : {40u, 100u, 0u}) {
    SCOPED_TRACE(killAfter);
    server = std::make_unique<CQvServerProcess>(Settings("content.dat"));
    ASSERT_TRUE(server->Start());
    if (!m_table) {
      StartClient(&writer);
      sequence = FileCliRequestFiles(nullptr, 0, FILECLI_REQUEST_ALL_FILES);
    } else {
      // The next server is tried once the lost one's retry time has passed.
      SysClockAdvance(11000);
      m_table->Tick(ExeTimeGetMs());
    }
    if (!killAfter)
      break;
    ASSERT_TRUE(writer.RunUntil([&] { return writer.Fetched().size() >= killAfter; }));
    server->Stop(SIGKILL);
    // The client hears of the loss on its socket thread.
    for (u32 spins = 0; m_table->CurrentIp() && spins < 100000000; ++spins)
      std::this_thread::yield();
    ASSERT_EQ(m_table->CurrentIp(), 0u);
  }
  // A lost server's retry may be decided a moment after the table's tick
  // above; the periodic tick then tries again.
  EXPECT_TRUE(writer.RunUntil([&] { return FileCliGetState(sequence) == FILECLI_STATE_DONE; },
                              [&] {
                                SysClockAdvance(11000);
                                m_table->Tick(ExeTimeGetMs());
                              }));
  StopClient();
  ExpectFetchedOnce(writer.Fetched());
  ExpectPresent(archive, files);
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
  SysClockUseReal();
}

}  // namespace
