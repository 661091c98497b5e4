// Test and benchmark support for downloads: content archives for the
// qvserver file service, and the request side of a download reduced to one
// connection over a blocking loopback socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/os/exe/io.h"
#include "base/rtl/exe/archsync.h"
#include "net/filecli/fcarchive.h"
#include "net/filecli/fcconn.h"
#include "tools/qvarc/qvarc.h"

namespace FcTest {

using Bytes = std::vector<u8>;

// One file version of a content set: its id, its base id and its data.
struct ContentFile {
  u32 fileId;
  u32 baseId;
  Bytes data;
};

// Text-like data that compresses, different per seed; `edit` changes a few
// places, as a new version of a file does.
inline Bytes Generated(u32 seed, u32 bytes, u32 edit = 0) {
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

// Tests with the client's data archive "Qv.dat" in a folder of their own.
class CClientArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/fctestXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  HArchive OpenClientArchive() {
    const std::string path = Path("Qv.dat");
    const std::u16string wide(path.begin(), path.end());
    u32 error = 0;
    return FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
  }
  // Closes the archive, lets the I/O layer finish, and runs qvarc verify.
  int CloseAndVerify(HArchive archive) {
    HandleClose(archive);
    return VerifyClosedArchive();
  }
  // Lets the I/O layer finish and runs qvarc verify on "Qv.dat" (closed).
  int VerifyClosedArchive() {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    const std::string path = Path("Qv.dat");
    char* argv[] = {const_cast<char*>("qvarc"), const_cast<char*>("verify"),
                    const_cast<char*>(path.c_str())};
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int result = QvarcMain(3, argv, sink, sink);
    std::fclose(sink);
    return result;
  }
  std::string m_dir;
};

// Writes a content archive: every version the server may need (older ones
// as delta bases) and the base ids linked to the newest.
inline void WriteContentArchive(const std::string& path, const std::vector<ContentFile>& newest,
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

// Keeps up to 32 files in flight in requests of 16 over one connection and
// stores what arrives (or only counts it when the archive is null).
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
      if (!m_archive || !FcArchiveIsPresent(m_archive, f.fileId, f.baseId))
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

  // How often each file id arrived whole, and the bytes received.
  std::map<u32, u32> m_fetched;
  u64 m_bytes = 0;

 private:
  void RequestMore() {
    while (m_inFlight.size() + FC_REQUEST_MAX <= 32 && !m_missing.empty()) {
      FcRequestEntry entries[FC_REQUEST_MAX];
      u32 count = 0;
      while (count < FC_REQUEST_MAX && !m_missing.empty()) {
        const ContentFile* f = m_missing.back();
        m_missing.pop_back();
        const u32 deltaBase = m_archive ? FcArchiveDeltaBase(m_archive, f->fileId, f->baseId) : 0;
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
    m_bytes += data->size();
    const EFcStoreResult result =
        m_archive ? FcArchiveStore(m_archive, fileId, file->baseId, deltaBase, crc, size,
                                   data->data(), static_cast<u32>(data->size()))
                  : FC_STORE_WRITTEN;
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

}  // namespace FcTest
