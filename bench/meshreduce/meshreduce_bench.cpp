// Mesh reduction throughput: a 100,352-triangle rolling terrain (a grid of
// 224 x 224 squares with one texture set) reduced to half its triangles,
// reported as input triangles per second; the adjacency build is measured
// on its own and inside the reduction, as the model bloat runs them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/services/meshreduce/meshreduce.h"

namespace {

constexpr u32 kSide = 224;
constexpr u32 kStride = 5;  // position and one (u, v) pair, in floats

struct Mesh {
  std::vector<float> vertices;
  std::vector<u16> indices;
  u32 VertexCount() const { return u32(vertices.size() / kStride); }
  u32 TriangleCount() const { return u32(indices.size() / 3); }
};

const Mesh& Terrain() {
  static const Mesh mesh = [] {
    Mesh m;
    for (u32 y = 0; y <= kSide; ++y)
      for (u32 x = 0; x <= kSide; ++x) {
        float h = 3.0f * std::sin(x * 0.07f) * std::cos(y * 0.05f) + 0.5f * std::sin(x * 0.9f);
        m.vertices.insert(m.vertices.end(),
                          {float(x), float(y), h, float(x) / kSide, float(y) / kSide});
      }
    auto at = [](u32 x, u32 y) { return static_cast<u16>(y * (kSide + 1) + x); };
    for (u32 y = 0; y < kSide; ++y)
      for (u32 x = 0; x < kSide; ++x)
        m.indices.insert(m.indices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x, y + 1),
                                           at(x + 1, y), at(x + 1, y + 1)});
    return m;
  }();
  return mesh;
}

void BM_Adjacency(benchmark::State& state) {
  const Mesh& m = Terrain();
  for (auto _ : state) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(4 * kStride, m.VertexCount(), m.vertices.data(),
                             u32(m.indices.size()), m.indices.data(), 0.1f, &adjacency);
    benchmark::DoNotOptimize(adjacency.exactNeighbors.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.TriangleCount());
}
BENCHMARK(BM_Adjacency)->Unit(benchmark::kMillisecond);

void BM_ReduceToHalf(benchmark::State& state) {
  const Mesh& m = Terrain();
  const GR_FVF fvf = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
  for (auto _ : state) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(4 * kStride, m.VertexCount(), m.vertices.data(),
                             u32(m.indices.size()), m.indices.data(), 0.1f, &adjacency);
    std::vector<u16> out;
    MeshReduceToCount(fvf, m.VertexCount(), m.vertices.data(), u32(m.indices.size()),
                      m.indices.data(), 0, nullptr, adjacency, m.TriangleCount() / 2, 100.0f,
                      100.0f, &out);
    benchmark::DoNotOptimize(out.data());
    state.counters["triangles_out"] = double(out.size() / 3);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.TriangleCount());
}
BENCHMARK(BM_ReduceToHalf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
