// The camera's terrain clearance over a generated hilly terrain (4 x 4
// chunks), in queries per second against the map's ground-height query at
// the same points as the reference, with the allocations counted (none of
// them may allocate once the profile list has its room): the terrain
// sphere (a radius-50 sphere lifted clear of the terrain triangles under
// it), the terrain pitch (the camera line raised over the terrain profile,
// both ways as the state step asks) and the whole state step with every
// clearance on.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/benchreport.h"
#include "engine/map/map.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamstate.h"

namespace {

std::atomic<u64> s_allocations{0};

}  // namespace

// Every allocation counted; the matching deletes free what malloc gave.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++s_allocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
// The no-throw form too (std::stable_sort's buffer uses it): left to the
// library, or to the address sanitizer's runtime, it would hand blocks of
// its own allocator to the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++s_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr u32 CHUNKS = 4;
constexpr u32 POINTS = 1024;

// Points over the terrain, some within 50 of the ground.
std::vector<std::array<float, 3>> Points() {
  std::vector<std::array<float, 3>> points;
  u32 seed = 12345;
  for (u32 i = 0; i < POINTS; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float x = 200.0f + float(seed % 11800);
    seed = seed * 1664525u + 1013904223u;
    const float y = 200.0f + float(seed % 11800);
    seed = seed * 1664525u + 1013904223u;
    points.push_back({x, y, -float(seed % 600)});
  }
  return points;
}

bool Load() {
  return CamTest::LoadTerrainMap(CHUNKS, CHUNKS, [](u32 x, u32 y) {
           return -300.0f * (std::sin(float(x) * 0.21f) + std::cos(float(y) * 0.17f) + 2.0f);
         }) != nullptr;
}

void BM_TerrainSphere(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("the map did not load");
    return;
  }
  const auto points = Points();
  u32 i = 0;
  const u64 before = s_allocations.load();
  for (auto _ : state) {
    float out[3];
    GmCamClearTerrainSphere(out, points[i++ % POINTS].data(), 50.0f);
    benchmark::DoNotOptimize(out);
  }
  const u64 allocations = s_allocations.load() - before;
  state.counters["queries"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations"] = double(allocations);
  MapDestroy();
}

// The directions the camera looks in, one per point.
std::vector<std::array<float, 2>> Directions() {
  std::vector<std::array<float, 2>> dirs;
  for (u32 i = 0; i < POINTS; ++i) {
    const float a = float(i) * 2.3999632f;  // the golden angle
    dirs.push_back({std::cos(a), std::sin(a)});
  }
  return dirs;
}

void BM_TerrainPitch(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("the map did not load");
    return;
  }
  const auto points = Points();
  const auto dirs = Directions();
  GmCamState cam;
  GmCamStateReset(&cam, 1.3089970f);
  // One round first: the profile lists take their room once.
  float pitch = 0.0f;
  for (u32 k = 0; k < POINTS; ++k)
    pitch += GmCamClearTerrainPitch(&cam, dirs[k].data(), 0.3f, 400.0f, points[k].data());
  benchmark::DoNotOptimize(pitch);
  u32 i = 0;
  const u64 before = s_allocations.load();
  for (auto _ : state) {
    const u32 k = i++ % POINTS;
    const float back[2] = {-dirs[k][0], -dirs[k][1]};
    pitch = GmCamClearTerrainPitch(&cam, dirs[k].data(), 0.3f, 400.0f, points[k].data());
    pitch += GmCamClearTerrainPitch(&cam, back, 0.3f, 400.0f, points[k].data());
    benchmark::DoNotOptimize(pitch);
  }
  state.counters["queries"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations"] = double(s_allocations.load() - before);
  MapDestroy();
}

// The state step of a follow camera at 400 with every terrain clearance
// on, its target walking from point to point.
void BM_StateStep(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("the map did not load");
    return;
  }
  const auto points = Points();
  const auto dirs = Directions();
  GmCamState cam;
  GmCamStateReset(&cam, 1.3089970f);
  cam.pitchManual = 0;
  const float facing[2] = {1.0f, 0.0f};
  for (u32 k = 0; k < POINTS; ++k) {  // one round first, as in the loop
    cam.yawTarget = std::atan2(dirs[k][1], dirs[k][0]);
    GmCamStateUpdate(&cam, 0.016f, 6.0f, points[k].data(), facing, 1.3089970f);
  }
  u32 i = 0;
  const u64 before = s_allocations.load();
  for (auto _ : state) {
    const u32 k = i++ % POINTS;
    cam.yawTarget = std::atan2(dirs[k][1], dirs[k][0]);
    GmCamStateUpdate(&cam, 0.016f, 6.0f, points[k].data(), facing, 1.3089970f);
    benchmark::DoNotOptimize(cam.eye.current);
  }
  state.counters["queries"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations"] = double(s_allocations.load() - before);
  MapDestroy();
}

void BM_GroundHeight(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("the map did not load");
    return;
  }
  const auto points = Points();
  u32 i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ % POINTS];
    benchmark::DoNotOptimize(MapQueryTerrainAltitude(p[0], p[1], 0.0f));
  }
  state.counters["queries"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  MapDestroy();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("gamecam/terrain_sphere", BM_TerrainSphere);
  benchmark::RegisterBenchmark("gamecam/terrain_pitch", BM_TerrainPitch);
  benchmark::RegisterBenchmark("gamecam/state_step", BM_StateStep);
  benchmark::RegisterBenchmark("gamecam/ground_height", BM_GroundHeight);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string reference = "gamecam/ground_height";
  const struct {
    const char* name;
    const char* what;
  } ours[] = {{"gamecam/terrain_sphere", "terrain sphere"},
              {"gamecam/terrain_pitch", "terrain pitch (both ways)"},
              {"gamecam/state_step", "state step with every clearance"}};
  std::printf("\n");
  for (const auto& o : ours)
    if (reporter.times.count(o.name) && reporter.times.count(reference))
      std::printf("the camera's %s runs at %.3f of the map's ground-height query\n", o.what,
                  reporter.Ratio(reference, o.name));
  return 0;
}
