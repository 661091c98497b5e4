// Decodes the same 60 seconds of 44.1 kHz joint-stereo MP3 with this decoder
// and with libmpg123, and prints both speeds as multiples of real time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/sound/mp3/mp3reference.h"

namespace {

// Both decoders write straight into one large output buffer, so that the
// timings hold no copying of the harness.
std::vector<u8> s_output(64 << 20);

size_t DecodeOurs(const std::vector<u8>& data) {
  auto mp = std::make_unique<Mp3Decoder>();
  if (!Mp3Open(mp.get(), data.data(), s32(data.size()), nullptr))
    return 0;
  u8* dst = s_output.data();
  u32 room = u32(s_output.size());
  while (Mp3Decode(mp.get(), &dst, &room) == MP3_DECODE_OK) {
  }
  return size_t(dst - s_output.data());
}

size_t DecodeReference(const std::vector<u8>& data) {
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(mh);
  size_t total = 0, done = 0;
  int ret = mpg123_decode(mh, data.data(), data.size(), s_output.data(), s_output.size(), &done);
  total += done;
  while (ret != MPG123_ERR && ret != MPG123_NEED_MORE && total < s_output.size()) {
    ret = mpg123_decode(mh, nullptr, 0, s_output.data() + total, s_output.size() - total, &done);
    total += done;
  }
  mpg123_delete(mh);
  return total;
}

// Seconds of 44.1 kHz stereo audio in decoded bytes.
double Seconds(size_t bytes) {
  return double(bytes) / (4.0 * 44100.0);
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
  double best = 1e30;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = OURS ? DecodeOurs(data) : DecodeReference(data);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (Seconds(bytes) < 59.0) {
      state.SkipWithError("decode failed");
      return;
    }
    best = took.count() < best ? took.count() : best;
    benchmark::DoNotOptimize(s_output.data());
  }
  state.counters["x_realtime"] = Seconds(bytes) / best;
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
  for (int round = 0; round < rounds; ++round) {
    for (int ours = 0; ours < 2; ++ours) {
      // Processor time of this thread: time the thread spent waiting for a
      // core does not count against either decoder.
      const double start = ThreadSeconds();
      const size_t bytes = ours ? DecodeOurs(Stream()) : DecodeReference(Stream());
      const double took = ThreadSeconds() - start;
      s_seconds = Seconds(bytes);
      double& best = ours ? s_bestOurs : s_bestReference;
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
