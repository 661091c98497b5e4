// Downloads from the qvserver program's file service over loopback into a
// data archive on disk: generated content sets with base files and deltas,
// the server killed mid-transfer, and the archive checked with qvarc.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/os/exe/io.h"
#include "base/rtl/exe/archsync.h"
#include "net/cli/netcli_testutil.h"
#include "net/filecli/fcarchive.h"
#include "net/filecli/fcconn.h"
#include "tools/qvarc/qvarc.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

// One file version of a content set: its id, its base id and its data.
struct ContentFile {
  u32 fileId;
  u32 baseId;
  Bytes data;
};

// Text-like data that compresses, different per seed; `edit` changes a few
// places, as a new version of a file does.
Bytes Generated(u32 seed, u32 bytes, u32 edit = 0) {
  Bytes out(bytes);
  u32 x = seed * 2654435761u + 1;
  for (u32 i = 0; i < bytes; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<u8>("abcdefgh ijklmn\n"[(x >> 16) % 16]);
  }
  for (u32 i = 0; edit && i < bytes; i += 997)
    out[i] = static_cast<u8>(edit + i);
  return out;
}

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

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Writes a content archive: every version the server may need (older ones
// as delta bases) and the base ids linked to the newest.
void WriteContentArchive(const std::string& path, const std::vector<ContentFile>& newest,
                         const std::vector<ContentFile>& older) {
  std::filesystem::remove(path);
  CArchiveFileDevice device;
  ASSERT_EQ(device.Open(path.c_str(), true, SYS_CREATE_NEW), 0);
  CArchiveSync sync;
  ArchiveOpenStatus status;
  ASSERT_TRUE(sync.Open(&device, true, nullptr, &status));
  for (const ContentFile& f : older)
    sync.WriteData(f.fileId, 0, f.data.data(), static_cast<u32>(f.data.size()), false);
  for (const ContentFile& f : newest) {
    sync.WriteData(f.fileId, 0, f.data.data(), static_cast<u32>(f.data.size()), false);
    sync.Pump();
    ASSERT_TRUE(ArchiveLink(sync.Archive(), f.baseId, f.fileId));
  }
  sync.Close();
}

// The request side of a download, reduced to what these tests need: keeps
// up to 32 files in flight in requests of 16 over one connection, and
// stores what arrives.
class CDownload {
 public:
  CDownload(HArchive archive, const std::vector<ContentFile>& wanted)
      : m_archive(archive), m_wanted(wanted) {}

  // Downloads until every wanted file is present; false when the connection
  // is lost first. `afterFile` runs after each stored file.
  bool Run(std::uint16_t port, const std::function<void()>& afterFile = {}) {
    m_afterFile = afterFile;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::close(fd);
      return false;
    }
    m_fd = fd;
    u8 hello[FC_HELLO_BYTES];
    FcHelloBuild(hello);
    ::send(fd, hello, sizeof(hello), MSG_NOSIGNAL);
    FcConnCallbacks cb;
    cb.user = this;
    cb.send = [](void* user, const void* data, u32 bytes) {
      return ::send(static_cast<CDownload*>(user)->m_fd, data, bytes, MSG_NOSIGNAL) ==
             static_cast<ssize_t>(bytes);
    };
    cb.onFile = [](void* user, u32 fileId, u32 crc, u32 size, std::vector<u8>* data) {
      return static_cast<CDownload*>(user)->OnFile(fileId, crc, size, data);
    };
    CFcConnection conn(cb);
    m_conn = &conn;
    conn.OnConnected(0);
    m_inFlight.clear();
    m_missing.clear();
    for (const ContentFile& f : m_wanted)
      if (!FcArchiveIsPresent(m_archive, f.fileId, f.baseId))
        m_missing.push_back(&f);
    Bytes buffer;
    bool ok = true;
    while (ok && (!m_missing.empty() || !m_inFlight.empty())) {
      if (conn.IsReady() && !conn.IsCurrent())
        conn.SetCurrent(true, 0);
      if (conn.IsCurrent())
        RequestMore();
      u8 block[65536];
      const ssize_t n = ::recv(fd, block, sizeof(block), 0);
      if (n <= 0) {
        ok = false;
        break;
      }
      buffer.insert(buffer.end(), block, block + n);
      u32 consumed = 0;
      ok = conn.OnData(buffer.data(), static_cast<u32>(buffer.size()), &consumed, 0);
      buffer.erase(buffer.begin(), buffer.begin() + consumed);
    }
    ::close(fd);
    m_conn = nullptr;
    return ok;
  }

  // How often each file id arrived whole.
  std::map<u32, u32> m_fetched;

 private:
  void RequestMore() {
    while (m_inFlight.size() + FC_REQUEST_MAX <= 32 && !m_missing.empty()) {
      FcRequestEntry entries[FC_REQUEST_MAX];
      u32 count = 0;
      while (count < FC_REQUEST_MAX && !m_missing.empty()) {
        const ContentFile* f = m_missing.back();
        m_missing.pop_back();
        const u32 deltaBase = FcArchiveDeltaBase(m_archive, f->fileId, f->baseId);
        entries[count++] = {f->fileId, deltaBase};
        m_inFlight[f->fileId] = {f, deltaBase};
      }
      m_conn->SetBusy(true, 0);
      m_conn->RequestFiles(entries, count, 0);
    }
  }

  bool OnFile(u32 fileId, u32 crc, u32 size, std::vector<u8>* data) {
    auto it = m_inFlight.find(fileId);
    if (it == m_inFlight.end())
      return false;
    const auto [file, deltaBase] = it->second;
    m_inFlight.erase(it);
    ++m_fetched[fileId];
    const EFcStoreResult result = FcArchiveStore(m_archive, fileId, file->baseId, deltaBase, crc,
                                                 size, data->data(),
                                                 static_cast<u32>(data->size()));
    if (result != FC_STORE_WRITTEN)
      m_missing.push_back(file);
    if (m_inFlight.empty() && m_missing.empty())
      m_conn->SetBusy(false, 0);
    if (m_afterFile)
      m_afterFile();
    return true;
  }

  HArchive m_archive;
  const std::vector<ContentFile>& m_wanted;
  std::function<void()> m_afterFile;
  int m_fd = -1;
  CFcConnection* m_conn = nullptr;
  std::vector<const ContentFile*> m_missing;
  std::map<u32, std::pair<const ContentFile*, u32>> m_inFlight;
};

class FileDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/fcdownloadXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  HArchive OpenClientArchive() {
    u32 error = 0;
    return FileOpenArchive(Wide(Path("Qv.dat")).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                           nullptr);
  }
  // Closes the archive, lets the I/O layer finish, and runs qvarc verify.
  int CloseAndVerify(HArchive archive) {
    HandleClose(archive);
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    const std::string path = Path("Qv.dat");
    char* argv[] = {const_cast<char*>("qvarc"), const_cast<char*>("verify"),
                    const_cast<char*>(path.c_str())};
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int result = QvarcMain(3, argv, sink, sink);
    std::fclose(sink);
    return result;
  }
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
  std::string m_dir;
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
  WriteContentArchive(Path("content2.dat"), v2, std::vector<ContentFile>(v1.begin(), v1.begin() + 60));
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
        server.Kill();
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

}  // namespace
