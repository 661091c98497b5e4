// The archive's compressor and decompressor beside zlib (deflate level 6 and
// inflate) on text-like and mixed data, all on one thread. After the timings
// it prints how many times faster ours is than zlib (below 1: slower).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "bench/benchreport.h"

namespace {

using Bytes = std::vector<u8>;

Bytes TextData(size_t bytes) {
  static const char* words[] = {"vertex ", "texture ", "model ",  "archive ", "stream ",
                                "file ",   "map ",     "sound\n", "frame ",   "0.125 "};
  std::mt19937 rng(1);
  Bytes out;
  while (out.size() < bytes) {
    const std::string w = words[rng() % 10];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(bytes);
  return out;
}

Bytes MixedData(size_t bytes) {
  std::mt19937 rng(2);
  Bytes out = TextData(bytes / 2);
  while (out.size() < bytes)
    out.push_back(static_cast<u8>(rng() % 16 * 16));
  return out;
}

const Bytes& Source(int which) {
  static const Bytes text = TextData(1 << 20);
  static const Bytes mixed = MixedData(1 << 20);
  return which ? mixed : text;
}

void BM_CmpCompress(benchmark::State& state) {
  const Bytes& source = Source(static_cast<int>(state.range(0)));
  Bytes out(source.size());
  u32 outBytes = 0;
  for (auto _ : state) {
    CmpCompress(out.data(), &outBytes, source.data(), static_cast<u32>(source.size()), nullptr, 0,
                0);
    benchmark::DoNotOptimize(outBytes);
  }
  state.counters["ratio"] = double(outBytes) / double(source.size());
  state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_CmpCompress)->Arg(0)->Arg(1);

void BM_CmpDecompress(benchmark::State& state) {
  const Bytes& source = Source(static_cast<int>(state.range(0)));
  Bytes packed(source.size());
  u32 packedBytes = 0;
  CmpCompress(packed.data(), &packedBytes, source.data(), static_cast<u32>(source.size()), nullptr,
              0, 0);
  Bytes out(source.size());
  for (auto _ : state) {
    const bool ok = CmpDecompress(out.data(), static_cast<u32>(out.size()), packed.data(),
                                  packedBytes, nullptr, 0);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_CmpDecompress)->Arg(0)->Arg(1);

void BM_ZlibDeflate(benchmark::State& state) {
  const Bytes& source = Source(static_cast<int>(state.range(0)));
  Bytes out(compressBound(source.size()));
  uLongf outBytes = 0;
  for (auto _ : state) {
    outBytes = out.size();
    compress2(out.data(), &outBytes, source.data(), source.size(), 6);
    benchmark::DoNotOptimize(outBytes);
  }
  state.counters["ratio"] = double(outBytes) / double(source.size());
  state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_ZlibDeflate)->Arg(0)->Arg(1);

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& source = Source(static_cast<int>(state.range(0)));
  Bytes packed(compressBound(source.size()));
  uLongf packedBytes = packed.size();
  compress2(packed.data(), &packedBytes, source.data(), source.size(), 6);
  Bytes out(source.size());
  for (auto _ : state) {
    uLongf outBytes = out.size();
    uncompress(out.data(), &outBytes, packed.data(), packedBytes);
    benchmark::DoNotOptimize(outBytes);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nSpeed of ours relative to zlib, CPU time, one thread each (above 1: ours is "
      "faster)\n");
  const char* names[] = {"text", "mixed"};
  for (int which = 0; which < 2; ++which) {
    std::string arg = "/";  // appended apart: g++ 12 warns falsely of literal + string
    arg += std::to_string(which);
    std::printf("  %-5s  decompress vs inflate: %.2f   compress vs deflate -6: %.2f\n",
                names[which], reporter.Ratio("BM_ZlibInflate" + arg, "BM_CmpDecompress" + arg),
                reporter.Ratio("BM_ZlibDeflate" + arg, "BM_CmpCompress" + arg));
  }
  return 0;
}
