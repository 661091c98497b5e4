// The effect model's plane groups in planes per second: the faces of the
// volume a group of n planes tangent to a ball bounds (every plane's square
// clipped by the others), for groups of 30, 300 and 1,000 planes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/model/mdleffectmodel.h"

namespace {

std::vector<std::array<float, 4>> BallPlanes(u32 count) {
  std::vector<std::array<float, 4>> planes;
  for (u32 k = 0; k < count; ++k) {
    const float z = 1 - 2 * (float(k) + 0.5f) / float(count);
    const float rho = std::sqrt(1 - z * z), phi = 2.39996323f * float(k);
    planes.push_back({rho * std::cos(phi), rho * std::sin(phi), z, -50.0f});
  }
  return planes;
}

void PlaneGroupFaces(benchmark::State& state) {
  const std::vector<std::array<float, 4>> planes = BallPlanes(u32(state.range(0)));
  std::vector<Coord3f> corners;
  std::vector<u16> indices;
  for (auto _ : state) {
    ModelPlaneGroupPolygons(planes.data(), u32(planes.size()), u"/bench/ball.mdl", &corners,
                            &indices);
    benchmark::DoNotOptimize(corners.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlaneGroupFaces)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
