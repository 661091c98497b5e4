// Reading TGA and BMP files with our readers and with stb_image, side by
// side in one run; prints how many times faster ours is (below 1: slower).
// The files are written by our own writers from a synthetic 1024 x 1024
// picture (smooth gradients with some noise, so that run-length coded TGA
// files have both runs and literal packets).
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/os/exe/memory.h"
#include "bench/benchreport.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"

namespace {

constexpr u32 SIDE = 1024;

struct BenchFile {
  const char* name;
  std::vector<u8> data;
};

// A picture with flat stretches (run-length friendly) and noisy rows.
std::vector<u8> Picture(GrPixelFormat format) {
  const u32 bytes = ImgFmtGetBitCount(format) / 8;
  std::vector<u8> px(size_t(SIDE) * SIDE * bytes);
  u32 noise = 12345;
  for (u32 y = 0; y < SIDE; ++y)
    for (u32 x = 0; x < SIDE; ++x) {
      noise = noise * 1664525 + 1013904223;
      u32 v = (y / 64) % 2 ? (x / 16) * 4 : ((x + y) / 4 + (noise >> 29));
      for (u32 b = 0; b < bytes; ++b)
        px[(size_t(y) * SIDE + x) * bytes + b] = u8(v + 40 * b);
    }
  return px;
}

// Our BMP writer starts the pixels on a 4-byte boundary; stb_image wants
// them right after the headers, so the gap is closed for both readers.
void CloseBmpGap(std::vector<u8>* file) {
  auto load32 = [&](u32 at) {
    return u32((*file)[at]) | u32((*file)[at + 1]) << 8 | u32((*file)[at + 2]) << 16 |
           u32((*file)[at + 3]) << 24;
  };
  auto store32 = [&](u32 at, u32 v) {
    for (u32 i = 0; i < 4; ++i)
      (*file)[at + i] = u8(v >> (8 * i));
  };
  const u32 headerEnd = 14 + 40 + (load32(30) == 3 ? 12 : 0), offset = load32(10);
  file->erase(file->begin() + headerEnd, file->begin() + offset);
  store32(10, headerEnd);
  store32(2, u32(file->size()));
}

std::vector<BenchFile>& Files() {
  static std::vector<BenchFile> s_files = [] {
    std::vector<BenchFile> files;
    const struct {
      const char* name;
      GrPixelFormat format;
    } kinds[] = {{"bmp24", GR_FORMAT_RGB_888},
                 {"bmp32", GR_FORMAT_XRGB_8888},
                 {"tga24", GR_FORMAT_RGB_888},
                 {"tga32", GR_FORMAT_ARGB_8888}};
    for (const auto& k : kinds) {
      std::vector<u8> px = Picture(k.format);
      u8* levels[1] = {px.data()};
      ImgFileData data;
      std::string ext = std::string(k.name).substr(0, 3);
      ImgFileWrite(data, ("bench." + ext).c_str(), levels, nullptr, k.format, {SIDE, SIDE}, 1);
      std::vector<u8> bytes(data.Ptr(), data.Ptr() + data.Count());
      if (ext == "bmp")
        CloseBmpGap(&bytes);
      files.push_back({k.name, std::move(bytes)});
    }
    return files;
  }();
  return s_files;
}

void BM_Ours(benchmark::State& state, size_t index) {
  const BenchFile& file = Files()[index];
  for (auto _ : state) {
    u8** bits = nullptr;
    GrPixelFormat format;
    Coord2u dims;
    u32 levels;
    if (!ImgFileRead(file.data.data(), u32(file.data.size()), &bits, nullptr, &format, &dims,
                     &levels))
      state.SkipWithError("not read");
    benchmark::DoNotOptimize(bits);
    MemFree(bits);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.data.size()));
}

void BM_Stb(benchmark::State& state, size_t index) {
  const BenchFile& file = Files()[index];
  for (auto _ : state) {
    int w = 0, h = 0, comp = 0;
    stbi_uc* px = stbi_load_from_memory(file.data.data(), int(file.data.size()), &w, &h, &comp, 0);
    if (!px)
      state.SkipWithError("not read");
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (size_t i = 0; i < Files().size(); ++i) {
    std::string n = Files()[i].name;
    benchmark::RegisterBenchmark(("read/" + n + "/ours").c_str(), BM_Ours, i)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read/" + n + "/stb").c_str(), BM_Stb, i)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRead speed of ours relative to stb_image, CPU time (above 1: ours is faster)\n");
  for (const BenchFile& file : Files()) {
    std::string n = file.name;
    std::printf("  %-6s (%7zu bytes): %.2f\n", file.name, file.data.size(),
                reporter.Ratio("read/" + n + "/stb", "read/" + n + "/ours"));
  }
  return 0;
}
