// Path queries: 10,000 path searches between walkable points of a
// 12288 x 12288 map (128 x 128 terrain cells at two path cells each) strewn
// with 400 prop footprints and 1,000 trees, reported as queries per second;
// the same pairs over a navigation mesh of the same ground and footprints
// (Detour through the mesh adapter) run beside it.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"
#include "tools/mapwrite/pathwrite.h"

namespace {

constexpr float SIDE = 12288.0f;
constexpr u32 QUERIES = 10000;

// A small deterministic generator, so every run measures the same map.
struct Lcg {
  u32 state = 12345;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
  }
};

struct Boxes {
  std::vector<std::array<float, 4>> boxes;
  std::vector<PathCircle> trees;
};

const Boxes& Layout() {
  static const Boxes layout = [] {
    Boxes b;
    Lcg rng;
    for (u32 i = 0; i < 400; ++i) {
      const float x = rng.Next(200.0f, SIDE - 600.0f), y = rng.Next(200.0f, SIDE - 600.0f);
      b.boxes.push_back({x, y, x + rng.Next(100.0f, 400.0f), y + rng.Next(100.0f, 400.0f)});
    }
    for (u32 i = 0; i < 1000; ++i)
      b.trees.push_back({rng.Next(0.0f, SIDE), rng.Next(0.0f, SIDE), rng.Next(20.0f, 60.0f)});
    return b;
  }();
  return layout;
}

MapPath* BuildPathMap() {
  PathBloatInput in;
  in.rect[0] = in.rect[1] = 0.0f;
  in.rect[2] = in.rect[3] = SIDE;
  in.heightDims[0] = in.heightDims[1] = 128;
  in.heights.assign(128 * 128, 0.0f);
  in.groupTable = {0};
  for (const auto& b : Layout().boxes) {
    const float xs[4] = {b[0], b[2], b[2], b[0]}, ys[4] = {b[1], b[1], b[3], b[3]};
    for (u32 k = 0; k < 4; ++k)
      in.collisionPoints.push_back({xs[k], ys[k], 0.0f, 0, k == 3 ? PATH_POINT_CLOSE : 0u, 0, 0});
  }
  in.placements = Layout().trees;
  const MapBytes src = MapWritePathSource({});
  TArray<u8> out;
  if (!PathBloat(u32(src.size()), src.data(), in, nullptr, &out))
    return nullptr;
  const u32 words[4] = {};
  return PathLoad(words, out.Count(), out.Ptr(), nullptr);
}

std::vector<std::pair<MapPathPoint, MapPathPoint>> Pairs(const MapPath* path) {
  std::vector<std::pair<MapPathPoint, MapPathPoint>> pairs;
  Lcg rng;
  rng.state = 777;
  while (pairs.size() < QUERIES) {
    const MapPathPoint a{rng.Next(0.0f, SIDE), rng.Next(0.0f, SIDE), 0, 0};
    const MapPathPoint b{rng.Next(0.0f, SIDE), rng.Next(0.0f, SIDE), 0, 0};
    if (PathIsPointPathable(path, a) && PathIsPointPathable(path, b))
      pairs.push_back({a, b});
  }
  return pairs;
}

void BM_PathFind(benchmark::State& state) {
  MapPath* path = BuildPathMap();
  if (!path) {
    state.SkipWithError("path map not built");
    return;
  }
  const auto pairs = Pairs(path);
  MapPathPoint points[64];
  u64 found = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) {
      u32 count = 0;
      PathFind(path, a, b, 0.0f, 64, &count, points);
      found += count != 0;
      benchmark::DoNotOptimize(points[0]);
    }
  }
  state.counters["queries/s"] =
      benchmark::Counter(double(state.iterations()) * QUERIES, benchmark::Counter::kIsRate);
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["trapezoids"] = PathGetTrapCount(path);
  PathDestroy(path);
}
BENCHMARK(BM_PathFind)->Unit(benchmark::kMillisecond);

void BM_MeshFindPath(benchmark::State& state) {
  std::vector<MapWriteNavTriangle> tris;
  // The ground as a grid of 512-unit squares, with the footprints raised
  // 400 units as blocks the agent cannot climb.
  const float step = 512.0f;
  for (float y = 0.0f; y < SIDE; y += step)
    for (float x = 0.0f; x < SIDE; x += step) {
      tris.push_back({{{x, y, 0.0f}, {x + step, y, 0.0f}, {x + step, y + step, 0.0f}}});
      tris.push_back({{{x, y, 0.0f}, {x + step, y + step, 0.0f}, {x, y + step, 0.0f}}});
    }
  for (const auto& b : Layout().boxes) {
    tris.push_back({{{b[0], b[1], -400.0f}, {b[2], b[1], -400.0f}, {b[2], b[3], -400.0f}}});
    tris.push_back({{{b[0], b[1], -400.0f}, {b[2], b[3], -400.0f}, {b[0], b[3], -400.0f}}});
  }
  MapWriteNavSettings settings;
  settings.cellSize = 32.0f;
  const MapBytes chunk = MapWriteNavMesh(tris, settings);
  MapPathEngine* pe = PeLoad(u32(chunk.size()), chunk.data());
  MapPath* path = BuildPathMap();
  if (!pe || !path) {
    state.SkipWithError("mesh not built");
    PeDestroy(pe);
    PathDestroy(path);
    return;
  }
  const auto pairs = Pairs(path);
  PathDestroy(path);
  MapPathPoint points[64];
  u64 found = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) {
      u32 count = 0;
      PeFindPath(pe, a, b, 0, 0.0f, 64, &count, points);
      found += count != 0;
      benchmark::DoNotOptimize(points[0]);
    }
  }
  state.counters["queries/s"] =
      benchmark::Counter(double(state.iterations()) * QUERIES, benchmark::Counter::kIsRate);
  state.counters["found"] = double(found) / double(state.iterations());
  PeDestroy(pe);
}
BENCHMARK(BM_MeshFindPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
