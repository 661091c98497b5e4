// The request layer and the archive writer together over a data archive on
// disk, with an in-process server that answers requests from a content set:
// dependency order, CRC checks with whole-file re-requests, saved payloads
// that survive a restart, damaged saved payloads, the background thread
// stopped while it stores, and a disk that stops taking writes.
#include "net/filecli/fcwriter.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/exe/io.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "net/filecli/fcarchive.h"
#include "net/filecli/fcdownload_testutil.h"
#include "tools/testing/qvtest.h"

namespace {

using FcTest::Bytes;
using FcTest::Generated;

constexpr u32 PROGRAM_FILE = 0x9001;
constexpr u32 DEP_FILE = 0x9002;

struct Version {
  u32 fileId;
  u32 baseId;
  Bytes data;
};

// A file's payload as the server sends it.
Bytes Compress(const Bytes& data) {
  Bytes compressed(data.size());
  u32 bytes = 0;
  CmpCompress(compressed.data(), &bytes, data.data(), static_cast<u32>(data.size()), nullptr, 0,
              0);
  compressed.resize(bytes);
  return compressed;
}

// Answers requests from a content set. A file listed in `damage` is sent
// with a wrong CRC that many times.
class CContentServer : public IFileCliServers {
 public:
  std::map<u32, Version> files;  // by file id
  std::map<u32, u32> damage;
  std::vector<FcRequestEntry> queue;
  std::vector<u32> sent;
  u32 disconnects = 0;

  void RequestFiles(const FcRequestEntry* entries, u32 count) override {
    queue.insert(queue.end(), entries, entries + count);
  }
  void SendCancel() override {}
  void SetBusy(bool) override {}
  void SetMode(bool) override {}
  EFileCliState GetState() override { return FILECLI_STATE_CONNECTED; }
  void GetProgress(u32* received, u32* bytes, u64* total) override {
    *received = *bytes = 0;
    *total = 0;
  }
  void DisconnectCurrent() override { ++disconnects; }
  u32 GetPort() override { return 0; }

  // Sends the oldest outstanding request's file; false when none is left.
  bool SendOne() {
    if (queue.empty())
      return false;
    const FcRequestEntry entry = queue.front();
    queue.erase(queue.begin());
    const Version& v = files.at(entry.fileId);
    Bytes compressed = Compress(v.data);
    u32 crc = Crc32FileVersion(v.data.data(), v.data.size(), v.fileId);
    if (damage[v.fileId]) {
      --damage[v.fileId];
      crc ^= 1;
    }
    sent.push_back(v.fileId);
    FileCliOnFileReceived(v.fileId, crc, static_cast<u32>(v.data.size()), std::move(compressed));
    return true;
  }
};

class FcWriterTest : public FcTest::CClientArchiveTest {
 protected:
  void SetUp() override {
    CClientArchiveTest::SetUp();
    // 30 files; file k needs file k + 1 (the last needs none).
    Bytes table(4);
    for (u32 k = 0; k < 30; ++k) {
      const u32 baseId = 0x3000 + k, fileId = 0x10000 + k;
      m_server.files[fileId] = {fileId, baseId, Generated(k, 300 + 97 * k)};
      u8 words[16];
      BytePut32(words, fileId);
      BytePut32(words + 4, baseId);
      BytePut32(words + 8, k + 1 < 30 ? baseId + 1 : 0);
      BytePut32(words + 12, 0);
      table.insert(table.end(), words, words + (k + 1 < 30 ? 16 : 12));
    }
    m_server.files[DEP_FILE] = {DEP_FILE, FILECLI_BASE_ID_DEPENDENCIES, table};
  }
  void TearDown() override {
    Stop();
    CClientArchiveTest::TearDown();
  }

  void Start(u32 minimumPriority = 0, const char16_t* path = nullptr) {
    m_archive = path ? FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr)
                     : OpenClientArchive();
    ASSERT_NE(m_archive, nullptr);
    m_writer = new CFcArchiveWriter(m_archive);
    m_writer->SetMode(minimumPriority, false);
    FileCliInitialize(&m_server, m_writer);
    FileCliOnServer(PROGRAM_FILE, DEP_FILE, 1);
  }
  // Ends the run as at exit: payloads in memory are saved.
  void Stop() {
    if (!m_writer)
      return;
    FileCliShutdown();
    delete m_writer;
    m_writer = nullptr;
    HandleClose(m_archive);
    m_archive = nullptr;
    IoDestroy(IO_EXIT_TIMEOUT_MS);  // the archive is closed for good
  }
  // Lets server and writer run until both are idle.
  void Run() {
    for (bool busy = true; busy;) {
      busy = m_server.SendOne();
      while (m_writer->RunOne())
        busy = true;
    }
  }
  std::vector<u32> AllBaseIds() const {
    std::vector<u32> ids;
    for (u32 k = 0; k < 30; ++k)
      ids.push_back(0x3000 + k);
    return ids;
  }
  void ExpectAllPresent() {
    for (const auto& [fileId, v] : m_server.files) {
      ASSERT_TRUE(FcArchiveIsPresent(m_archive, fileId, v.baseId)) << fileId;
      std::vector<u8> data;
      ASSERT_TRUE(m_writer->ReadFile(v.baseId, &data));
      EXPECT_EQ(data, v.data) << fileId;
    }
  }

  CContentServer m_server;
  HArchive m_archive = nullptr;
  CFcArchiveWriter* m_writer = nullptr;
};

TEST_F(FcWriterTest, DownloadsEveryFileAfterItsDependencies) {
  Start();
  const std::vector<u32> ids = AllBaseIds();
  const u32 sequence = FileCliRequestFiles(ids.data(), 1, 0);  // the first needs all others
  Run();
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
  ExpectAllPresent();
  // Dependencies go first: the table, then file 29 down to file 0.
  ASSERT_EQ(m_server.sent.size(), 31u);
  EXPECT_EQ(m_server.sent[0], DEP_FILE);
  EXPECT_EQ(m_server.sent[1], 0x10000u + 29);
  EXPECT_EQ(m_server.sent.back(), 0x10000u);
  EXPECT_EQ(m_writer->RecordCount(), 0u);
}

// The relay's background thread stores files as they arrive, still in
// dependency order, without the owner's pass.
TEST_F(FcWriterTest, BackgroundThreadStoresFilesAsTheyArrive) {
  m_archive = OpenClientArchive();
  ASSERT_NE(m_archive, nullptr);
  auto* relay = new CFcBackgroundWriter<CFcArchiveWriterRelay>(m_archive);
  FileCliInitialize(&m_server, relay);
  FileCliOnServer(PROGRAM_FILE, DEP_FILE, 1);
  relay->StartBackground();
  const std::vector<u32> ids = AllBaseIds();
  const u32 sequence = FileCliRequestFiles(ids.data(), 1, 0);
  do
    relay->WaitBackgroundIdle();
  while (m_server.SendOne());
  relay->WaitBackgroundIdle();
  EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
  for (const auto& [fileId, v] : m_server.files) {
    EXPECT_TRUE(FcArchiveIsPresent(m_archive, fileId, v.baseId)) << fileId;
  }
  EXPECT_EQ(m_server.sent.size(), 31u);
  relay->StopBackground();
  FileCliShutdown();
  delete relay;
  HandleClose(m_archive);
  m_archive = nullptr;
  IoDestroy(IO_EXIT_TIMEOUT_MS);
}

// A relay whose background thread, once armed, waits inside its first call
// back from the file client (the pruning after the file it stored) until it
// is asked to stop.
class CGatedRelay : public CFcArchiveWriterRelay {
 public:
  using CFcArchiveWriterRelay::CFcArchiveWriterRelay;
  bool Query(u32 priority, u32 fileId, u32 baseId, u32* deltaBase, bool* pending) override {
    if (std::this_thread::get_id() != m_testThread && m_armed.exchange(false)) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entered = true;
      }
      m_changed.notify_all();
      while (!StopRequested())
        std::this_thread::yield();
    }
    return CFcArchiveWriterRelay::Query(priority, fileId, baseId, deltaBase, pending);
  }
  void Arm() { m_armed = true; }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_entered; });
  }

 private:
  const std::thread::id m_testThread = std::this_thread::get_id();
  std::atomic<bool> m_armed{false};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
};

// Stopping the background thread, or dropping the writer while it runs
// (its destructor stops the thread before the derived writer goes), waits
// for the file being stored only: the files still queued are saved and the
// next run stores them without fetching any again.
TEST_F(FcWriterTest, StoppingTheThreadLeavesTheQueueForTheNextRun) {
  using Writer = CFcBackgroundWriter<CGatedRelay>;
  struct Case {
    const char* what;
    void (*stop)(Writer*);
  } cases[] = {
      {"stopped, then dropped", [](Writer* w) {
         w->StopBackground();
         delete w;
       }},
      {"dropped while running", [](Writer* w) { delete w; }},
  };
  const std::vector<u32> ids = AllBaseIds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Qv.dat"));
    m_server.sent.clear();
    m_archive = OpenClientArchive();
    ASSERT_NE(m_archive, nullptr);
    auto* writer = new Writer(m_archive);
    FileCliInitialize(&m_server, writer);
    FileCliOnServer(PROGRAM_FILE, DEP_FILE, 1);
    FileCliRequestFiles(ids.data(), 1, 0);
    // The table is stored by the owner's pass; the 30 files then arrive
    // before the thread starts.
    ASSERT_TRUE(m_server.SendOne());
    writer->RunAll();
    while (m_server.SendOne()) {
    }
    ASSERT_EQ(m_server.sent.size(), 31u);
    writer->Arm();
    writer->StartBackground();
    writer->WaitEntered();
    c.stop(writer);
    FileCliShutdown();
    u32 present = 0;
    for (u32 k = 0; k < 30; ++k)
      present += FcArchiveIsPresent(m_archive, 0x10000 + k, 0x3000 + k);
    EXPECT_EQ(present, 1u) << "the file being stored, and no other";
    EXPECT_TRUE(FcArchiveIsPresent(m_archive, 0x10000 + 29, 0x3000 + 29)) << "the first in order";
    EXPECT_TRUE(FileIdExists(m_archive, 0x10000, FC_SAVED_STREAM)) << "a queued file was saved";
    HandleClose(m_archive);
    m_archive = nullptr;
    IoDestroy(IO_EXIT_TIMEOUT_MS);

    Start();
    FileCliRequestFiles(ids.data(), 1, 0);
    Run();
    ExpectAllPresent();
    EXPECT_EQ(m_server.sent.size(), 31u) << "no file fetched again";
    Stop();
  }
}

// Away from the client thread a map (whose expansion needs the client
// thread) is checked but neither written nor dropped: the writer keeps it
// for the client thread's pass.
TEST_F(FcWriterTest, MapsWaitForTheClientThread) {
  const Bytes map = {'f', 'f', 'v', 'k', 3, 1, 2, 3};
  const Bytes plain = Generated(7, 500);
  struct Case {
    const char* what;
    const Bytes* data;
    bool clientThread;
    EFcStoreResult result;
  } cases[] = {
      {"map away from the client thread", &map, false, FC_STORE_NEEDS_CLIENT},
      {"plain file away from the client thread", &plain, false, FC_STORE_WRITTEN},
      {"map on the client thread is expanded (and refused)", &map, true, FC_STORE_CORRUPT},
  };
  m_archive = OpenClientArchive();
  ASSERT_NE(m_archive, nullptr);
  u32 fileId = 0x7000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++fileId;
    const u32 crc = Crc32FileVersion(c.data->data(), c.data->size(), fileId);
    const Bytes payload = Compress(*c.data);
    EXPECT_EQ(FcArchiveStore(m_archive, fileId, fileId, 0, crc, u32(c.data->size()),
                             payload.data(), u32(payload.size()), c.clientThread),
              c.result);
    EXPECT_EQ(FcArchiveIsPresent(m_archive, fileId, fileId), c.result == FC_STORE_WRITTEN);
  }

  // The map kept for the client thread is saved at the end of each run
  // with the CRC and size that it arrived with, also when the run took it
  // from the payload saved by the run before.
  ++fileId;
  const u32 mapCrc = Crc32FileVersion(map.data(), map.size(), fileId);
  struct Run {
    const char* what;
    bool received;
  } runs[] = {{"received in this run", true}, {"saved by the run before", false}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    {
      CFcArchiveWriter writer(m_archive);
      u32 deltaBase = 0;
      bool pending = false;
      ASSERT_FALSE(writer.Query(2, fileId, fileId, &deltaBase, &pending));
      EXPECT_EQ(pending, !r.received);
      if (r.received)
        writer.OnFileReceived(fileId, 0, mapCrc, u32(map.size()), Compress(map));
      EXPECT_FALSE(writer.RunOne(false));
      EXPECT_EQ(writer.RecordCount(), 1u) << "kept for the client thread";
      EXPECT_FALSE(FcArchiveIsPresent(m_archive, fileId, fileId));
    }
    HFile saved = FileOpenArchiveId(m_archive, fileId, FC_SAVED_STREAM, FILE_OPEN_READ, nullptr);
    ASSERT_NE(saved, nullptr);
    u32 bytes = 0;
    const u8* data = static_cast<const u8*>(FileLockData(saved, &bytes));
    ASSERT_NE(data, nullptr);
    ASSERT_GE(bytes, 12u);
    EXPECT_EQ(ByteGet32(data + bytes - 12), mapCrc);
    EXPECT_EQ(ByteGet32(data + bytes - 8), map.size());
    FileUnlockData(saved, data);
    HandleClose(saved);
  }
  HandleClose(m_archive);
  m_archive = nullptr;
  IoDestroy(IO_EXIT_TIMEOUT_MS);
}

TEST_F(FcWriterTest, BadCrcIsFetchedWholeAndNeverStored) {
  struct Case {
    const char* what;
    u32 damagedTimes;
    u32 disconnects;
  };
  const Case cases[] = {
      {"bad once", 1, 0},
      {"bad twice: the server is dropped", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Qv.dat"));
    m_server.sent.clear();
    m_server.disconnects = 0;
    m_server.damage[0x10000 + 5] = c.damagedTimes;
    Start();
    const std::vector<u32> ids = AllBaseIds();
    const u32 sequence = FileCliRequestFiles(ids.data(), 1, 0);
    Run();
    EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
    ExpectAllPresent();
    EXPECT_EQ(m_server.disconnects, c.disconnects);
    EXPECT_EQ(std::count(m_server.sent.begin(), m_server.sent.end(), 0x10000u + 5),
              1 + c.damagedTimes);
    Stop();
  }
}

TEST_F(FcWriterTest, SavedPayloadsSurviveARestart) {
  // Below the minimum priority every payload is saved as it arrives.
  Start(2);
  const std::vector<u32> ids = AllBaseIds();
  FileCliRequestFiles(ids.data(), static_cast<u32>(ids.size()), 0);
  Run();
  const u32 sentBefore = static_cast<u32>(m_server.sent.size());
  EXPECT_GE(sentBefore, 2u);
  Stop();

  // The next run stores them without fetching any again.
  Start();
  FileCliRequestFiles(ids.data(), static_cast<u32>(ids.size()), 0);
  Run();
  ExpectAllPresent();
  std::vector<u32> sorted = m_server.sent;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
      << "a file was fetched twice";
}

TEST_F(FcWriterTest, DamagedSavedPayloadIsFetchedAgain) {
  struct Case {
    const char* what;
    Bytes stream;
  };
  // 4 payload bytes, then CRC, uncompressed and compressed size.
  Bytes tooLong(16);
  BytePut32(tooLong.data() + 8, 100);
  BytePut32(tooLong.data() + 12, 100);
  const Case cases[] = {
      {"12 bytes", Bytes(12)},
      {"sizes beyond the payload", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Qv.dat"));
    m_server.sent.clear();
    Start();
    HFile out = FileOpenArchiveId(m_archive, 0x10000 + 29, FC_SAVED_STREAM, FILE_OPEN_WRITE,
                                  nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(FileWrite(out, c.stream.data(), static_cast<u32>(c.stream.size())));
    HandleClose(out);
    const u32 baseId = 0x3000 + 29;
    const u32 sequence = FileCliRequestFiles(&baseId, 1, 0);
    Run();
    EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_DONE);
    EXPECT_TRUE(FcArchiveIsPresent(m_archive, 0x10000 + 29, baseId));
    EXPECT_EQ(std::count(m_server.sent.begin(), m_server.sent.end(), 0x10000u + 29), 1);
    Stop();
  }
}

// The archive's I/O fails every write (or every flush) once ten files have
// been sent, as a full or failing disk does. That is no fault of the
// server's: the download stops at once (no file fetched again, no server
// dropped), every task reports the write failure, and the files stored
// before it stay, so the next run fetches only the rest.
TEST_F(FcWriterTest, FullDiskStopsTheDownloadAndKeepsWhatIsStored) {
  using Task = ExeIoTest::CTestIo::Task;
  struct Case {
    const char* what;
    std::function<bool(const Task&)> fail;
  };
  const Case cases[] = {
      {"writes fail", [](const Task& t) { return t.code == ExeIoTest::CTestIo::WRITE; }},
      {"flushes fail", [](const Task& t) { return t.code == ExeIoTest::CTestIo::FLUSH; }},
  };
  constexpr char16_t ARCHIVE[] = u"/fulldisk/Qv.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExeIoTest::CTestIo io;
    m_server.sent.clear();
    m_server.queue.clear();
    m_server.disconnects = 0;
    Start(0, ARCHIVE);
    const std::vector<u32> ids = AllBaseIds();
    const u32 sequence = FileCliRequestFiles(ids.data(), 1, 0);
    // Bounded: a writer that takes the disk's failure for a bad file
    // fetches the file again for ever.
    bool busy = true;
    for (u32 pass = 0; busy && pass < 200; ++pass) {
      if (m_server.sent.size() == 10)
        io.m_fail = c.fail;
      busy = m_server.SendOne();
      while (m_writer->RunOne())
        busy = true;
      io.RunAll();
    }
    EXPECT_FALSE(busy) << "the download did not stop";
    EXPECT_EQ(FileCliGetState(sequence), FILECLI_STATE_WRITE_FAILURE);
    FileCliProgress progress{};
    EXPECT_EQ(FileCliGetProgress(&progress), FILECLI_STATE_WRITE_FAILURE);
    EXPECT_EQ(m_server.disconnects, 0u) << "the disk's fault is not the server's";
    std::vector<u32> sorted = m_server.sent;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "a file was fetched again";
    FileCliUpdate();
    EXPECT_FALSE(m_server.SendOne()) << "nothing more is requested";
    Stop();
    io.m_fail = nullptr;
    io.RunAll();

    // The disk takes writes again: the next run keeps what was stored and
    // fetches only the rest.
    m_server.sent.clear();
    Start(0, ARCHIVE);
    std::vector<u32> kept;
    for (const auto& [fileId, v] : m_server.files)
      if (FcArchiveIsPresent(m_archive, fileId, v.baseId))
        kept.push_back(fileId);
    EXPECT_GE(kept.size(), 5u) << "the files stored before the failure are lost";
    const u32 again = FileCliRequestFiles(ids.data(), 1, 0);
    for (bool busy = true; busy;) {
      busy = m_server.SendOne();
      while (m_writer->RunOne())
        busy = true;
      io.RunAll();
    }
    EXPECT_EQ(FileCliGetState(again), FILECLI_STATE_DONE);
    ExpectAllPresent();
    for (const u32 fileId : kept)
      EXPECT_EQ(std::count(m_server.sent.begin(), m_server.sent.end(), fileId), 0) << fileId;
    Stop();
    io.RunAll();
  }
}

}  // namespace
