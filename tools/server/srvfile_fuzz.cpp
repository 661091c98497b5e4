// Fuzz target of qvserver's file service: what a client sends after its
// hello (requests, acknowledgements, keep-alives, cancels, chunk sizes),
// answered from a small content archive with a plain file, a file with an
// older version to send deltas against, and one linked under a second id.
// The first byte splits the input in two deliveries; after each the
// service sends what its window allows, and what it sends is checked to be
// whole packets.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/exe/archsync.h"
#include "net/filecli/fcwire.h"
#include "tools/server/srvfile.h"

namespace {

std::vector<std::uint8_t> Text(std::uint32_t seed, std::uint32_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  std::uint32_t x = seed;
  for (std::uint32_t i = 0; i < bytes; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>("abcdef \n"[(x >> 16) % 8]);
  }
  return out;
}

const CSrvFileStore* Store() {
  static CSrvFileStore* s_store = [] {
    char dir[] = "/tmp/qvsrvfuzzXXXXXX";
    auto* store = new CSrvFileStore;
    if (!::mkdtemp(dir))
      return store;
    const std::string path = std::string(dir) + "/content.dat";
    {
      CArchiveFileDevice device;
      if (device.Open(path.c_str(), true, SYS_CREATE_NEW) != 0)
        return store;
      CArchiveSync sync;
      ArchiveOpenStatus status;
      if (!sync.Open(&device, true, nullptr, &status))
        return store;
      std::vector<std::uint8_t> older = Text(1, 40000), newer = older;
      for (std::size_t i = 0; i < newer.size(); i += 501)
        newer[i] = 'Z';
      const std::vector<std::uint8_t> small = Text(2, 300);
      sync.WriteData(100, 0, older.data(), static_cast<std::uint32_t>(older.size()), false);
      sync.WriteData(101, 0, newer.data(), static_cast<std::uint32_t>(newer.size()), false);
      sync.WriteData(200, 0, small.data(), static_cast<std::uint32_t>(small.size()), false);
      sync.Pump();
      ArchiveLink(sync.Archive(), 4200, 200);
      sync.Close();
    }
    std::string error;
    store->Load(path, &error);
    std::filesystem::remove_all(dir);
    return store;
  }();
  return s_store;
}

// The service's output is a run of whole packets of server types.
void CheckPackets(const std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.size() - at < FC_HEADER_BYTES)
      std::abort();
    const std::uint32_t length = FcGetLength(out.data() + at);
    if (length < FC_HEADER_BYTES || length > FC_PACKET_MAX || out.size() - at < length)
      std::abort();
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x40000)
    return 0;
  CSrvFileConn conn(Store(), {});
  std::vector<std::uint8_t> out;
  conn.Start(&out);
  const std::size_t split = data[0] % size;
  const std::uint8_t* body = data + 1;
  const std::size_t bytes = size - 1;
  const std::size_t first = split < bytes ? split : bytes;
  std::vector<std::uint8_t> in;
  for (const auto& [from, count] : {std::pair{body, first}, std::pair{body + first, bytes - first}}) {
    in.insert(in.end(), from, from + count);
    const char* reason = nullptr;
    if (!conn.OnBytes(&in, &out, &reason))
      break;
    // The loop's pump, bounded by what one connection may have unsent.
    conn.Pump(&out, 1u << 20);
    CheckPackets(out);
    out.clear();
  }
  return 0;
}
