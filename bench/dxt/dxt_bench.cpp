// DXT1 and DXT5 encoding and decoding of the same 1024 x 1024 images by our
// image library (one thread) and by libsquish, which spreads its work over
// OpenMP threads: once held to one thread, once on every core. After the
// timings it prints, per operation, how many times faster ours is (below 1:
// slower) at equal thread counts by CPU time, and against libsquish on every
// core by wall time; then the RMSE of every encoder's output against the
// source image.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchreport.h"
#include "engine/gr/img/imgblt.h"

namespace {

constexpr u32 SIDE = 1024;

// Deterministic test content: smooth colour fields with detail and edges,
// and an alpha channel with ramps, holes and hard edges.
struct TestImages {
  std::vector<u32> argb;  // our layout: bytes B, G, R, A
  std::vector<u8> rgba;   // libsquish's layout: bytes R, G, B, A

  TestImages() : argb(SIDE * SIDE), rgba(SIDE * SIDE * 4) {
    u32 state = 12345;
    for (u32 y = 0; y < SIDE; ++y)
      for (u32 x = 0; x < SIDE; ++x) {
        state = state * 1664525u + 1013904223u;
        double fx = x / double(SIDE), fy = y / double(SIDE);
        double r = 128 + 100 * std::sin(fx * 9.0 + fy * 3.0);
        double g = 128 + 90 * std::cos(fy * 11.0 - fx * 2.0);
        double b = (x / 64 + y / 64) % 2 ? 200 - 120 * fx : 40 + 150 * fy;
        double noise = double(state >> 28) - 8.0;
        double a =
            ((x / 128) % 3 == 0) ? 255 : ((x / 128) % 3 == 1 ? 255 * fy : ((x ^ y) & 64 ? 0 : 255));
        auto clamp = [](double v) { return u32(std::fmin(255.0, std::fmax(0.0, v))); };
        u32 R = clamp(r + noise), G = clamp(g + noise), B = clamp(b + noise), A = clamp(a);
        argb[y * SIDE + x] = A << 24 | R << 16 | G << 8 | B;
        u8* p = &rgba[4 * (y * SIDE + x)];
        p[0] = u8(R), p[1] = u8(G), p[2] = u8(B), p[3] = u8(A);
      }
  }
};

const TestImages& Images() {
  static TestImages images;
  return images;
}

u32 BlockBytes(GrPixelFormat f) {
  return f == GR_FORMAT_DXT1 ? 8 : 16;
}

void OurEncode(GrPixelFormat f, const std::vector<u32>& argb, std::vector<u8>& blocks) {
  const ImgBlitter* b = ImgBltFind(f, GR_FORMAT_ARGB_8888, 0);
  Coord2u size = {SIDE, SIDE};
  b->Convert(blocks.data(), nullptr, nullptr, SIDE / 4 * BlockBytes(f),
             reinterpret_cast<const u8*>(argb.data()), nullptr, SIDE * 4, &size);
}

void OurDecode(GrPixelFormat f, const std::vector<u8>& blocks, std::vector<u32>& argb) {
  const ImgBlitter* b = ImgBltFind(GR_FORMAT_ARGB_8888, f, 0);
  Coord2u size = {SIDE, SIDE};
  b->Convert(reinterpret_cast<u8*>(argb.data()), nullptr, nullptr, SIDE * 4, blocks.data(), nullptr,
             SIDE / 4 * BlockBytes(f), &size);
}

int SquishFlags(GrPixelFormat f, int fit) {
  return (f == GR_FORMAT_DXT1 ? squish::kDxt1 : squish::kDxt5) | fit;
}

void BM_OurEncode(benchmark::State& state, GrPixelFormat f) {
  std::vector<u8> blocks(SIDE * SIDE / 16 * BlockBytes(f));
  for (auto _ : state) {
    OurEncode(f, Images().argb, blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
}

// libsquish's threads: 1, or 0 for every core.
void SquishThreads(int threads) {
  omp_set_num_threads(threads ? threads : omp_get_num_procs());
}

void BM_SquishEncode(benchmark::State& state, GrPixelFormat f, int fit, int threads) {
  SquishThreads(threads);
  std::vector<u8> blocks(SIDE * SIDE / 16 * BlockBytes(f));
  for (auto _ : state) {
    squish::CompressImage(Images().rgba.data(), SIDE, SIDE, blocks.data(), SquishFlags(f, fit));
    benchmark::DoNotOptimize(blocks.data());
  }
}

void BM_OurDecode(benchmark::State& state, GrPixelFormat f) {
  std::vector<u8> blocks(SIDE * SIDE / 16 * BlockBytes(f));
  OurEncode(f, Images().argb, blocks);
  std::vector<u32> out(SIDE * SIDE);
  for (auto _ : state) {
    OurDecode(f, blocks, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_SquishDecode(benchmark::State& state, GrPixelFormat f, int threads) {
  SquishThreads(threads);
  std::vector<u8> blocks(SIDE * SIDE / 16 * BlockBytes(f));
  OurEncode(f, Images().argb, blocks);
  std::vector<u8> out(SIDE * SIDE * 4);
  for (auto _ : state) {
    squish::DecompressImage(out.data(), SIDE, SIDE, blocks.data(), SquishFlags(f, 0));
    benchmark::DoNotOptimize(out.data());
  }
}

// RMSE over the colour channels (and alpha for DXT5) of decoded blocks; both
// encoders' blocks go through the same decoder. DXT1 colour is compared only
// where the source is opaque enough to show.
double Rmse(GrPixelFormat f, const std::vector<u8>& blocks) {
  std::vector<u32> out(SIDE * SIDE);
  OurDecode(f, blocks, out);
  double sum = 0;
  u64 count = 0;
  for (u32 i = 0; i < SIDE * SIDE; ++i) {
    u32 s = Images().argb[i], d = out[i];
    bool withAlpha = f == GR_FORMAT_DXT5;
    if (!withAlpha && (s >> 24) < 128)
      continue;
    for (u32 shift = 0; shift < (withAlpha ? 32u : 24u); shift += 8) {
      double e = double((s >> shift) & 0xFF) - double((d >> shift) & 0xFF);
      sum += e * e;
      ++count;
    }
  }
  return std::sqrt(sum / double(count));
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    GrPixelFormat format;
  } formats[] = {{"DXT1", GR_FORMAT_DXT1}, {"DXT5", GR_FORMAT_DXT5}};
  // libsquish on one thread ("_1t") and on every core ("_all"); the latter
  // is timed by the wall clock, as its work runs on OpenMP's threads.
  const struct {
    const char* suffix;
    int threads;
  } squishThreads[] = {{"_1t", 1}, {"_all", 0}};
  for (const auto& f : formats) {
    std::string n = f.name;
    benchmark::RegisterBenchmark(("encode/" + n + "/ours").c_str(), BM_OurEncode, f.format)
        ->Unit(benchmark::kMillisecond);
    for (const auto& t : squishThreads) {
      auto* cluster = benchmark::RegisterBenchmark(
                          ("encode/" + n + "/squish_cluster" + t.suffix).c_str(), BM_SquishEncode,
                          f.format, int(squish::kColourClusterFit), t.threads)
                          ->Unit(benchmark::kMillisecond);
      auto* range = benchmark::RegisterBenchmark(
                        ("encode/" + n + "/squish_range" + t.suffix).c_str(), BM_SquishEncode,
                        f.format, int(squish::kColourRangeFit), t.threads)
                        ->Unit(benchmark::kMillisecond);
      if (!t.threads) {
        cluster->UseRealTime();
        range->UseRealTime();
      }
    }
    benchmark::RegisterBenchmark(("decode/" + n + "/ours").c_str(), BM_OurDecode, f.format)
        ->Unit(benchmark::kMillisecond);
    for (const auto& t : squishThreads) {
      auto* decode = benchmark::RegisterBenchmark(("decode/" + n + "/squish" + t.suffix).c_str(),
                                                  BM_SquishDecode, f.format, t.threads)
                         ->Unit(benchmark::kMillisecond);
      if (!t.threads)
        decode->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // One line per format: ours against libsquish's benchmarks of `suffix`.
  auto printRatios = [&](const std::string& suffix, bool wallTime) {
    for (const auto& f : formats) {
      const std::string n = f.name;
      auto ratio = [&](const std::string& theirs, const std::string& ours) {
        return wallTime ? reporter.RealRatio(theirs + suffix, ours)
                        : reporter.Ratio(theirs + suffix, ours);
      };
      std::printf("  %s encode vs cluster fit: %.2f   vs range fit: %.2f   decode: %.2f\n", f.name,
                  ratio("encode/" + n + "/squish_cluster", "encode/" + n + "/ours"),
                  ratio("encode/" + n + "/squish_range", "encode/" + n + "/ours"),
                  ratio("decode/" + n + "/squish", "decode/" + n + "/ours"));
    }
  };
  std::printf(
      "\nSpeed of ours (1 thread) relative to libsquish (1 thread), CPU time (above 1: "
      "ours is faster)\n");
  printRatios("_1t", false);
  std::printf("\nSpeed of ours (1 thread) relative to libsquish (%d threads), wall time\n",
              omp_get_num_procs());
  printRatios("_all/real_time", true);

  std::printf("\nRMSE against the source (%u x %u)\n", SIDE, SIDE);
  for (const auto& f : formats) {
    std::vector<u8> blocks(SIDE * SIDE / 16 * BlockBytes(f.format));
    OurEncode(f.format, Images().argb, blocks);
    double ours = Rmse(f.format, blocks);
    squish::CompressImage(Images().rgba.data(), SIDE, SIDE, blocks.data(),
                          SquishFlags(f.format, squish::kColourClusterFit));
    double cluster = Rmse(f.format, blocks);
    squish::CompressImage(Images().rgba.data(), SIDE, SIDE, blocks.data(),
                          SquishFlags(f.format, squish::kColourRangeFit));
    double range = Rmse(f.format, blocks);
    std::printf("  %s  ours %.3f   libsquish cluster fit %.3f   libsquish range fit %.3f\n", f.name,
                ours, cluster, range);
  }
  return 0;
}
