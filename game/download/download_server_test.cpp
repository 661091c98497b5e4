// The download layer over the whole file client, downloading from the
// qvserver program over loopback: requests by file id, completion
// procedures and the progress outputs.
#include <vector>

#include "game/download/download.h"
#include "net/filecli/fcclient_testutil.h"

namespace download_server_test {

namespace {

using namespace FcClientTest;

class DownloadServer : public FileClient {
 protected:
  static void Done() { ++s_done; }
  static inline u32 s_done = 0;
};

TEST_F(DownloadServer, RequestedFilesArriveAndTheProcedureRuns) {
  const std::vector<ContentFile> files = ContentWithTable(60);
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server(Settings("content.dat"));
  ASSERT_TRUE(server.Start());
  HArchive archive = OpenClientArchive();
  ASSERT_NE(archive, nullptr);
  CSignallingWriter writer(archive);
  StartClient(&writer);

  // Files 0 and 10 (which needs 11) by request; 20..29 in one batch.
  DownloadTrackStart(false, false);
  const u32 first[] = {0x20000, 0x20000 + 4 * 10};
  DownloadRequest(2, first, DOWNLOAD_FLAG_HIGH_PRIORITY);
  DownloadSetMode(1);
  for (u32 k = 20; k < 30; ++k) {
    const u32 id = 0x20000 + 4 * k;
    DownloadRequest(1, &id, DOWNLOAD_FLAG_CANCELABLE);
  }
  DownloadSetMode(0);
  s_done = 0;
  DownloadCallWhenDone(Done, false);
  EXPECT_TRUE(DownloadIsActive());

  u32 stamp = 0, percent = 0, phase = 0, bytes = 0, rate = 0;
  s32 remaining = 0;
  EXPECT_TRUE(writer.RunUntil([&] {
    DownloadGetProgressEx(&stamp, &percent, &phase, &bytes, &rate, &remaining);
    return s_done != 0 && phase == DOWNLOAD_PHASE_LOADING;
  }));
  EXPECT_EQ(s_done, 1u);
  EXPECT_FALSE(DownloadIsActive());
  EXPECT_EQ(percent, 100u);
  EXPECT_EQ(phase, DOWNLOAD_PHASE_LOADING);
  EXPECT_EQ(remaining, 0);
  EXPECT_GT(bytes, 0u);
  DownloadTrackEnd();

  // The socket thread stops before the file client.
  delete m_transport;
  delete m_table;
  m_transport = nullptr;
  m_table = nullptr;
  DownloadShutdown();
  ExpectFetchedOnce(writer.Fetched());
  for (u32 k : {0u, 10u, 11u, 20u, 29u})
    EXPECT_TRUE(FcArchiveIsPresent(archive, 0x20001 + 4 * k, 0x20000 + 4 * k)) << k;
  EXPECT_FALSE(FcArchiveIsPresent(archive, 0x20001 + 4 * 40, 0x20000 + 4 * 40));
  EXPECT_EQ(CloseAndVerify(archive), QVARC_OK);
}

}  // namespace

}  // namespace download_server_test
