// CRC-32 throughput: ours against zlib's crc32 on the same 64 MiB buffer,
// followed by the ratio of the two.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/crc.h"

namespace {

constexpr size_t BUFFER_BYTES = 64u << 20;

const std::vector<u8>& Buffer() {
  static const std::vector<u8> buffer = [] {
    std::vector<u8> bytes(BUFFER_BYTES);
    std::mt19937 random(7);
    for (u8& b : bytes)
      b = static_cast<u8>(random());
    return bytes;
  }();
  return buffer;
}

void BM_Crc32Ours(benchmark::State& state) {
  const std::vector<u8>& buffer = Buffer();
  for (auto _ : state)
    benchmark::DoNotOptimize(Crc32(0, buffer.data(), buffer.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Crc32Ours)->Unit(benchmark::kMillisecond);

void BM_Crc32Zlib(benchmark::State& state) {
  const std::vector<u8>& buffer = Buffer();
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMillisecond);

// Prints the usual table, remembering each benchmark's throughput.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end())
        m_throughput[run.benchmark_name()] = bytes->second.value;
    }
  }
  std::map<std::string, double> m_throughput;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<u8>& buffer = Buffer();
  if (Crc32(0, buffer.data(), buffer.size()) !=
      crc32(0, buffer.data(), static_cast<uInt>(buffer.size()))) {
    std::fprintf(stderr, "CRC-32 results differ from zlib's\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = reporter.m_throughput["BM_Crc32Ours"];
  double zlib = reporter.m_throughput["BM_Crc32Zlib"];
  std::printf("ours: %.0f MiB/s\nzlib: %.0f MiB/s\nratio ours/zlib: %.2f\n", ours / (1 << 20),
              zlib / (1 << 20), zlib > 0 ? ours / zlib : 0.0);
  benchmark::Shutdown();
  return 0;
}
