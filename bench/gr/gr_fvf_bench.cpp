// Vertex format conversion in vertices per second: each pair the program
// uses through its registered fast path and through the general routine,
// which must write the same bytes more slowly. The pairs are the common
// ones: skinned geometry placed by group matrices, the tangent frame
// packed, texture sets dropped, and a plain copy for reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/gr/grfvf.h"

namespace {

constexpr u32 VERTICES = 4096;

struct Pair {
  GR_FVF dest;
  GR_FVF source;
  bool transform;
};

// Bytes of valid vertices: small floats, group words below 4.
std::vector<u8> MakeSource(GR_FVF fvf) {
  u32 size = GrFvfGetVertexSize(fvf);
  std::vector<u8> bytes(size_t(size) * VERTICES);
  for (u32 i = 0; i < VERTICES; ++i) {
    u8* v = bytes.data() + size_t(i) * size;
    for (u32 w = 0; w < size / 4; ++w) {
      float f = 0.001f * float(i % 1000) - 0.3f * float(w % 3);
      std::memcpy(v + 4 * w, &f, 4);
    }
    if (fvf & GR_FVF_GROUP) {
      u32 group = i % 4;
      std::memcpy(v + 12, &group, 4);
    }
  }
  return bytes;
}

const GrMatrix* Matrices() {
  static GrMatrix m[4];
  for (int i = 0; i < 4; ++i) {
    m[i] = {0.8f, -0.6f, 0, float(i), 0.6f, 0.8f, 0, 1, 0, 0, 1, 2, GR_MATRIX_ROTATE};
  }
  return m;
}

void Run(benchmark::State& state, const Pair& pair, bool general) {
  std::vector<u8> source = MakeSource(pair.source);
  std::vector<u8> dest(size_t(GrFvfGetVertexSize(pair.dest)) * VERTICES);
  const GrMatrix* matrices = Matrices();
  for (auto _ : state) {
    if (general) {
      ConvertFvfGeneral(dest.data(), pair.dest, source.data(), pair.source, VERTICES, matrices,
                        pair.transform);
    } else {
      ConvertFvf(dest.data(), 0, pair.dest, source.data(), pair.source, VERTICES, matrices,
                 pair.transform);
    }
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * VERTICES);
  state.counters["vertices_per_second"] =
      benchmark::Counter(double(state.iterations()) * VERTICES, benchmark::Counter::kIsRate);
}

const Pair kSkinned = {0x0105, 0x0107, true};    // group matrices on position and normal
const Pair kFrame = {0x0341, 0x0337, true};      // placed, then the tangent frame packed
const Pair kDropSets = {0x0005, 0x0F05, false};  // four texture sets dropped
const Pair kCopy = {0x0105, 0x0105, false};      // equal formats: a byte copy

void BM_FastSkinned(benchmark::State& s) { Run(s, kSkinned, false); }
void BM_GeneralSkinned(benchmark::State& s) { Run(s, kSkinned, true); }
void BM_FastTangentFrame(benchmark::State& s) { Run(s, kFrame, false); }
void BM_GeneralTangentFrame(benchmark::State& s) { Run(s, kFrame, true); }
void BM_FastDropTexSets(benchmark::State& s) { Run(s, kDropSets, false); }
void BM_GeneralDropTexSets(benchmark::State& s) { Run(s, kDropSets, true); }
void BM_Copy(benchmark::State& s) { Run(s, kCopy, false); }

BENCHMARK(BM_FastSkinned);
BENCHMARK(BM_GeneralSkinned);
BENCHMARK(BM_FastTangentFrame);
BENCHMARK(BM_GeneralTangentFrame);
BENCHMARK(BM_FastDropTexSets);
BENCHMARK(BM_GeneralDropTexSets);
BENCHMARK(BM_Copy);

}  // namespace

BENCHMARK_MAIN();
