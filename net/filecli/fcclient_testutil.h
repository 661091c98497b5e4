// Tests of the whole file client over real sockets against the qvserver
// program: a generated content set with its dependency table, an archive
// writer that tells the test when files arrive, and a fixture that starts
// the client with every host name standing for the loopback address.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "net/cli/netcli_testutil.h"
#include "net/filecli/fcdownload_testutil.h"
#include "net/filecli/fcsocket.h"
#include "net/filecli/fcwriter.h"
#include "tools/testing/qvtest.h"

namespace FcClientTest {

using FcTest::Bytes;
using FcTest::ContentFile;
using FcTest::Generated;
using FcTest::WriteContentArchive;


using FcTest::Bytes;
using FcTest::ContentFile;
using FcTest::Generated;
using FcTest::WriteContentArchive;

constexpr u32 PROGRAM_FILE = 0x9001;
constexpr u32 DEP_FILE = 0x9002;

// `count` files; every tenth needs the file after it. The dependency table
// and a program file come with them.
inline std::vector<ContentFile> ContentWithTable(u32 count) {
  std::vector<ContentFile> files;
  Bytes table(4);
  for (u32 k = 0; k < count; ++k) {
    const u32 baseId = 0x20000 + 4 * k, fileId = baseId + 1;
    files.push_back({fileId, baseId, Generated(k, 200 + (k * 7919) % 9000)});
    std::vector<u32> words{fileId, baseId};
    if (k % 10 == 0 && k + 1 < count)
      words.push_back(baseId + 4);
    words.push_back(0);
    for (u32 w : words) {
      u8 b[4];
      BytePut32(b, w);
      table.insert(table.end(), b, b + 4);
    }
  }
  files.push_back({DEP_FILE, FILECLI_BASE_ID_DEPENDENCIES, table});
  files.push_back({PROGRAM_FILE, FILECLI_BASE_ID_PROGRAM, Generated(9999, 5000)});
  return files;
}

// The archive writer, telling the test when a file arrived.
class CSignallingWriter : public CFcArchiveWriterRelay {
 public:
  explicit CSignallingWriter(HArchive archive) : CFcArchiveWriterRelay(archive) {}
  void OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 size,
                      std::vector<u8>&& data) override {
    m_inner.OnFileReceived(fileId, deltaBase, crc, size, std::move(data));
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_received;
    m_fetched.push_back(fileId);
    m_changed.notify_all();
  }

  // Stores what arrived until `done` holds; false when nothing arrives for
  // a long time (the test fails instead of hanging). When nothing arrives
  // for a second, `idle` runs: it stands in for the client's periodic timer,
  // which a test on the simulated clock has to drive itself. Sixty idle
  // rounds of one tick each outlast the table's ten-second retry of a server
  // whose first connection failed (as on a loaded machine).
  template <typename Done>
  bool RunUntil(Done done, const std::function<void()>& idle = {}) {
    u32 idleSeconds = 0;
    for (;;) {
      u32 seen = 0;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        seen = m_received;
      }
      RunAll();
      if (done())
        return true;
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_changed.wait_for(lock, std::chrono::seconds(idle ? 1 : 30),
                             [&] { return m_received != seen; })) {
        idleSeconds = 0;
        continue;
      }
      if (!idle || ++idleSeconds == 60)
        return false;
      lock.unlock();
      idle();
    }
  }
  std::vector<u32> Fetched() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fetched;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  u32 m_received = 0;
  std::vector<u32> m_fetched;
};

class FileClient : public FcTest::CClientArchiveTest {
 protected:
  std::string Settings(const char* content) const {
    return "FileArchive = " + Path(content) + "\nFileProgramId = " +
           std::to_string(PROGRAM_FILE) + "\nFileDependencyId = " + std::to_string(DEP_FILE) +
           "\n";
  }
  // The file client over real sockets; every host name is the loopback
  // address, whose port 6112 the server process maps to itself.
  void StartClient(IFileCliWriter* writer) {
    m_transport = new CFcSocketTransport(0, u"127.0.0.1");
    m_table = new CFcServerTable(m_transport, FCSRV_PORT_DEFAULT, ExeTimeGetMs());
    FileCliInitialize(m_table, writer);
  }
  void StopClient() {
    delete m_transport;
    delete m_table;
    FileCliShutdown();
  }
  CFcSocketTransport* m_transport = nullptr;
  CFcServerTable* m_table = nullptr;
};

inline void ExpectFetchedOnce(std::vector<u32> fetched) {
  std::sort(fetched.begin(), fetched.end());
  const auto twice = std::adjacent_find(fetched.begin(), fetched.end());
  EXPECT_EQ(twice, fetched.end()) << "file " << *twice << " fetched twice";
}

// Every file of the set but the program file, which only the self-update
// asks for.
inline void ExpectPresent(HArchive archive, const std::vector<ContentFile>& files) {
  for (const ContentFile& f : files) {
    if (f.baseId != FILECLI_BASE_ID_PROGRAM) {
      EXPECT_TRUE(FcArchiveIsPresent(archive, f.fileId, f.baseId)) << f.fileId;
    }
  }
}

}  // namespace FcClientTest
