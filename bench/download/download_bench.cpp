// Downloads 100 MiB of files from one qvserver process over loopback with
// the file client's protocol (requests of 16 files, file headers and data
// packets, an acknowledgement per chunk), next to a plain socket copy of the
// same number of bytes. The files hold random bytes, as compressed game
// content does, so the server sends them stored. Prints MiB per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <thread>

#include "bench/benchreport.h"
#include "net/cli/netcli_testutil.h"
#include "net/filecli/fcdownload_testutil.h"

namespace {

constexpr u32 FILES = 100;
constexpr u32 FILE_BYTES = 1u << 20;

std::vector<FcTest::ContentFile> Content() {
  std::mt19937 random(7);
  std::vector<FcTest::ContentFile> files;
  for (u32 k = 0; k < FILES; ++k) {
    FcTest::Bytes data(FILE_BYTES);
    for (u8& b : data)
      b = static_cast<u8>(random());
    files.push_back({0x30000 + k, 0x30000 + k, std::move(data)});
  }
  return files;
}

void BM_FileDownload(benchmark::State& state) {
  char dir[] = "/tmp/dlbenchXXXXXX";
  if (!::mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string archive = std::string(dir) + "/content.dat";
  const std::vector<FcTest::ContentFile> files = Content();
  FcTest::WriteContentArchive(archive, files, {});
  CQvServerProcess server("FileArchive = " + archive + "\n");
  if (!server.Start()) {
    state.SkipWithError("qvserver did not start");
    return;
  }
  {
    FcTest::CDownload warm(nullptr, files);  // the server prepares its payloads once
    warm.Run(server.ServicesPort());
  }
  u64 bytes = 0;
  for (auto _ : state) {
    FcTest::CDownload download(nullptr, files);
    if (!download.Run(server.ServicesPort()))
      state.SkipWithError("download failed");
    bytes += download.m_bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  server.Stop();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FileDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes written by one thread into a loopback socket and read by
// another, in 64 KiB blocks.
void BM_PlainSocketCopy(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(listener, 4);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const u64 total = u64{FILES} * FILE_BYTES;
  std::vector<u8> block(65536, 0x5A);
  u64 bytes = 0;
  for (auto _ : state) {
    std::thread writer([&] {
      const int fd = ::accept(listener, nullptr, nullptr);
      for (u64 sent = 0; sent < total;) {
        const ssize_t n = ::send(fd, block.data(), std::min<u64>(block.size(), total - sent), 0);
        if (n <= 0)
          break;
        sent += static_cast<u64>(n);
      }
      ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    std::vector<u8> in(65536);
    for (;;) {
      const ssize_t n = ::recv(fd, in.data(), in.size(), 0);
      if (n <= 0)
        break;
      bytes += static_cast<u64>(n);
    }
    ::close(fd);
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  ::close(listener);
}
BENCHMARK(BM_PlainSocketCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
