// The compass canvas's pre-render with eight pings and four strokes of 40
// knots (projection, the pings' models, the Catmull-Rom strip of every
// stroke and its upload), beside a reference pass over the same knots that
// projects them and writes one straight quad per segment. Pre-renders a
// second; the ratio says what the spline and the pings cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "bench/benchdevice.h"
#include "bench/benchreport.h"
#include "game/ui/game/compass/compasscanvas.h"

namespace {

constexpr u32 STROKES = 4, KNOTS = 40, PINGS = 8;
const float kRect[4] = {0, 20, 200, 220};
const float kCentre[2] = {0, 0};
const float kRotation[2] = {0.6f, 0.8f};

struct World {
  PropContext* context = nullptr;
  HGrDevice device = nullptr;
  World() {
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    TimeSetSimulated(TIME_FILETIME_2001, 1000);
    TimeUseSimulated();
    device = BenchCreateDevice(320, 240);
  }
  ~World() {
    if (device)
      HandleClose(device);
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
};
World* s_world = nullptr;
World& TheWorld() {
  if (!s_world)
    s_world = new World;
  return *s_world;
}

// Knot k of stroke s, in knot steps (96 world units).
void Knot(u32 s, u32 k, s32 out[2]) {
  const float a = float(s) * 1.5f + float(k) * 0.08f;
  out[0] = s32(std::lround(std::cos(a) * (10 + 1.0f * k)));
  out[1] = s32(std::lround(std::sin(a) * (10 + 1.0f * k)));
}

void Fill(CCompassCanvas* canvas) {
  for (u32 s = 0; s < STROKES; ++s) {
    s32 knots[KNOTS][2];
    for (u32 k = 0; k < KNOTS; ++k)
      Knot(s, k, knots[k]);
    canvas->OnRemoteStroke(2 + s, 1, KNOTS, knots);
  }
  for (u32 p = 0; p < PINGS; ++p)
    canvas->AddPing(float(p) * 500 - 2000, float(p) * 300 - 1000, COMPASS_RED);
}

void BM_PreRender(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.device) {
    state.SkipWithError("no device");
    return;
  }
  CCompassCanvas canvas(0, kRect, nullptr);
  Fill(&canvas);
  TimeAdvance(2000);  // every knot revealed
  for (auto _ : state) {
    canvas.PreRender(kCentre, kRotation);
    benchmark::DoNotOptimize(canvas.GetVertexCount());
    if (canvas.GetPingCount() != PINGS || canvas.GetStrokes().size() != STROKES) {
      state.SkipWithError("the canvas lost its pings or strokes");
      return;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The reference: the same knots projected and joined by straight quads.
void BM_StraightLines(benchmark::State& state) {
  std::vector<CompassVertex> vertices;
  std::vector<u16> indices;
  for (auto _ : state) {
    vertices.clear();
    indices.clear();
    for (u32 s = 0; s < STROKES; ++s) {
      for (u32 k = 0; k < KNOTS; ++k) {
        s32 knot[2];
        Knot(s, k, knot);
        const CompassPoint p =
            CompassProjectClamped(float(knot[0]) * COMPASS_KNOT_UNITS,
                                  float(knot[1]) * COMPASS_KNOT_UNITS, kCentre, kRotation,
                                  COMPASS_RIM_RADIUS, kRect);
        const u16 b = u16(vertices.size());
        vertices.push_back({p.x - 1.92f, p.y, 0, 0xFFFFFFFF, 0, 0.25f});
        vertices.push_back({p.x + 1.92f, p.y, 0, 0xFFFFFFFF, 0.5f, 0.25f});
        if (k)
          for (u16 d : {0, 2, 1, 1, 2, 3})
            indices.push_back(u16(b - 2 + d));
      }
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("compass/prerender_8_pings_4_strokes", BM_PreRender);
  benchmark::RegisterBenchmark("compass/straight_lines_reference", BM_StraightLines);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "compass/prerender_8_pings_4_strokes";
  const std::string reference = "compass/straight_lines_reference";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\ncompass pre-render (%u pings, %u strokes of %u knots): %.0f a second, %.3f of "
                "the straight-line reference's rate\n",
                PINGS, STROKES, KNOTS, 1e9 / reporter.times[ours], reporter.Ratio(reference, ours));
  delete s_world;
  return 0;
}
