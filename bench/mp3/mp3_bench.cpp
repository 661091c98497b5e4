// Decodes the same 60 seconds of 44.1 kHz joint-stereo MP3 with this decoder
// and with libmpg123, and prints both speeds as multiples of real time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/sound/mp3/mp3reference.h"

namespace {

// Seconds of 44.1 kHz stereo audio in decoded samples.
double Seconds(const Mp3Pcm& pcm) {
  return double(pcm.samples.size()) / (2.0 * 44100.0);
}

// About 60 seconds: a 4-second fixture repeated. Each copy starts with a frame
// whose main data begin in itself, so the copies join into one stream.
const std::vector<u8>& Stream() {
  static const std::vector<u8> stream = [] {
    const std::vector<u8> piece =
        Mp3ReadFile(std::string(QV_MP3_TESTDATA_DIR) + "/music_j44_cbr128.mp3");
    std::vector<u8> out;
    for (int i = 0; i < 15; ++i)
      out.insert(out.end(), piece.begin(), piece.end());
    return out;
  }();
  return stream;
}

double s_seconds = 0.0;
double s_bestOurs = 0.0;
double s_bestReference = 0.0;

template <bool OURS>
void BM_Decode60s(benchmark::State& state) {
  const std::vector<u8>& data = Stream();
  Mp3Pcm pcm;
  pcm.samples.reserve(size_t(62 * 44100 * 2));
  double best = 1e30;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = OURS ? Mp3DecodeAll(data, &pcm) : Mp3ReferenceDecodeAll(data, &pcm);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!ok || pcm.samples.size() < size_t(59.0 * 44100 * 2)) {
      state.SkipWithError("decode failed");
      return;
    }
    best = took.count() < best ? took.count() : best;
    benchmark::DoNotOptimize(pcm.samples.data());
  }
  const double speed = Seconds(pcm) / best;
  state.counters["x_realtime"] = speed;
  (OURS ? s_bestOurs : s_bestReference) = speed;
}

BENCHMARK_TEMPLATE(BM_Decode60s, true)
    ->Name("mp3/ours")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Decode60s, false)
    ->Name("mp3/libmpg123")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Alternates the two decoders for a number of rounds and keeps the best run
// of each, so that load from elsewhere on the machine affects both alike.
void CompareAlternately(int rounds) {
  Mp3Pcm pcm;
  for (int round = 0; round < rounds; ++round) {
    for (int ours = 0; ours < 2; ++ours) {
      // Processor time of this thread: time the thread spent waiting for a
      // core does not count against either decoder.
      const double start = ThreadSeconds();
      ours ? Mp3DecodeAll(Stream(), &pcm) : Mp3ReferenceDecodeAll(Stream(), &pcm);
      const double took = ThreadSeconds() - start;
      double& best = ours ? s_bestOurs : s_bestReference;
      s_seconds = Seconds(pcm);
      const double speed = s_seconds / took;
      best = speed > best ? speed : best;
    }
  }
}

int main(int argc, char** argv) {
  Mp3Startup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareAlternately(20);
  if (s_bestOurs > 0.0 && s_bestReference > 0.0) {
    std::printf("\n%.1f s of 44.1 kHz stereo, best run of each:\n", s_seconds);
    std::printf("  ours       %8.1f x real time\n", s_bestOurs);
    std::printf("  libmpg123  %8.1f x real time\n", s_bestReference);
    std::printf("  ours / libmpg123 = %.2f\n", s_bestOurs / s_bestReference);
  }
  return 0;
}
