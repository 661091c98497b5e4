// Footprints: 10,000 laid along a winding walk over the generated hilly map
// (engine/map/proof/mapfull_build.h), each cut along the terrain's tiles
// and written into its cell's ring, against the same quads written uncut
// into dynamic sets of the same size (their corners on the ground). Prints
// the ratio: what cutting the prints onto the terrain costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "bench/benchdevice.h"
#include "bench/benchmapframe.h"
#include "bench/benchmapscene.h"
#include "bench/benchreport.h"
#include "engine/gr/grgeom.h"
#include "engine/map/map.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/model/mdlapi.h"
#include "game/agentview/avfootprint.h"

namespace {

constexpr u32 FOOTPRINTS = 10000;
constexpr u32 FOOTPRINT_TEXTURE = 87548, FOOTPRINT_TEXTURE_BUMP = 191423;

// The device, the archive with the map and the footprint atlases, the map.
struct Scene : BenchMapScene {
  void Store(u32 fileId, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(fileId, name);
    if (HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr)) {
      FileWrite(file, bytes.data(), u32(bytes.size()));
      HandleClose(file);
    }
    io.RunAll();
  }
  bool Build() {
    device = BenchCreateDevice(64, 64);
    if (!device)
      return false;
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    if (!Open())
      return false;
    Store(FOOTPRINT_TEXTURE, MapFull::Picture(64, [](u32, u32) { return 0xFF808080u; }));
    Store(FOOTPRINT_TEXTURE_BUMP, MapFull::Picture(64, [](u32, u32) { return 0xFF8080FFu; }));
    if (!BenchCreateFullMap(io))
      return false;
    IAvFootprintInit();
    return true;
  }
  ~Scene() { IAvFootprintShutdown(); }
};

// The walk: steps 20 units apart along a loop round the map's middle that
// wanders in and out, so that the prints fall on every slope and in many
// cells.
struct Step {
  float x, y, dx, dy;
};
std::vector<Step> Walk() {
  std::vector<Step> steps;
  const float cx = MapFull::SIDE / 2, cy = MapFull::SIDE / 2;
  float a = 0;
  for (u32 i = 0; i < FOOTPRINTS; ++i) {
    const float r = 3000.0f + 1500.0f * std::sin(a * 7.0f);
    const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    steps.push_back({x, y, -std::sin(a), std::cos(a)});
    a += 20.0f / r;
  }
  return steps;
}

void BM_Footprints(benchmark::State& state) {
  Scene scene;
  if (!scene.Build()) {
    state.SkipWithError("no map");
    return;
  }
  const std::vector<Step> steps = Walk();
  for (auto _ : state) {
    for (u32 i = 0; i < FOOTPRINTS; ++i) {
      const Step& s = steps[i];
      AvFootprintAdd({s.x, s.y, 0, 0}, AvMapGroundPoint(s.x, s.y, 0), s.dx, s.dy, 1.0f, i % 2);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FOOTPRINTS);
  state.counters["cells"] = double(AvFootprintCellCount());
  if (!AvFootprintCellCount())
    state.SkipWithError("no footprint was laid");
}

// The reference: each print's quad (14 by 7 units along the walk) with its
// corners on the ground, written uncut into dynamic sets of 512 vertices.
void BM_UncutQuads(benchmark::State& state) {
  Scene scene;
  if (!scene.Build()) {
    state.SkipWithError("no map");
    return;
  }
  const std::vector<Step> steps = Walk();
  constexpr u32 PER_SET = AV_FOOTPRINT_CELL_VERTICES / 4;
  std::vector<HGrDynaset> sets;
  for (u32 i = 0; i < (FOOTPRINTS + PER_SET - 1) / PER_SET; ++i)
    sets.push_back(GrDynasetCreate(AV_FOOTPRINT_FVF, 0));
  std::vector<u16> indices;
  for (u32 q = 0; q < PER_SET; ++q)
    for (u32 k : {0u, 1u, 2u, 0u, 2u, 3u})
      indices.push_back(u16(4 * q + k));
  struct Vertex {
    float x, y, z, u, v;
  };
  std::vector<Vertex> quads(AV_FOOTPRINT_CELL_VERTICES);
  for (auto _ : state) {
    for (u32 first = 0, set = 0; first < FOOTPRINTS; first += PER_SET, ++set) {
      const u32 count = std::min(PER_SET, FOOTPRINTS - first);
      Coord3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
      for (u32 q = 0; q < count; ++q) {
        const Step& s = steps[first + q];
        const float fx = 7.0f * s.dx, fy = 7.0f * s.dy, sx = -3.5f * s.dy, sy = 3.5f * s.dx;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (u32 c = 0; c < 4; ++c) {
          Vertex& v = quads[4 * q + c];
          v.x = s.x + corners[c][0] * sx + corners[c][1] * fx;
          v.y = s.y + corners[c][0] * sy + corners[c][1] * fy;
          const Coord3f ground = AvMapGroundPoint(v.x, v.y, 0);
          v.z = ground.z - 1;
          v.u = 0.5f + 0.125f * (corners[c][0] + 1);
          v.v = 0.25f * (corners[c][1] + 1);
          lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
          hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
      }
      void* dst = GrDynasetLockVertices(sets[set], 4 * count);
      std::memcpy(dst, quads.data(), 4 * count * sizeof(Vertex));
      GrDynasetUnlockVertices(sets[set], lo, hi);
      GrDynasetSetIndices(sets[set], 6 * count, indices.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FOOTPRINTS);
  for (HGrDynaset d : sets)
    HandleClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("footprints/laid", BM_Footprints)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("footprints/uncut_quads", BM_UncutQuads)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "footprints/laid";
  const std::string reference = "footprints/uncut_quads";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u footprints: laid on the terrain at %.3f of the speed of the same quads "
                "written uncut\n",
                FOOTPRINTS, reporter.Ratio(reference, ours));
  return 0;
}
