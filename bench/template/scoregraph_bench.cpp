// The score history graph's line geometry: both teams' lines of an hour's
// samples (1800) rebuilt across a graph 1024 units wide, as the graph does
// when new samples arrive, in rebuilds a second; against a plain polyline
// of the same points without thickness or joins (two vertices a point,
// two triangles a segment). The ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/benchreport.h"
#include "game/ui/game/score/score.h"

namespace {

constexpr u32 TEAMS = 2;
constexpr u32 SAMPLES = 1800;
constexpr float WIDTH = 1024;
constexpr float HEIGHT = 256;

std::vector<u8> Series(u32 team) {
  std::vector<u8> samples(SAMPLES);
  for (u32 i = 0; i < SAMPLES; ++i)
    samples[i] = u8(128 + 120 * std::sin(0.01f * float(i) * float(team + 1)));
  return samples;
}

void BM_ScoreLine(benchmark::State& state) {
  const std::vector<u8> series[TEAMS] = {Series(0), Series(1)};
  ScoreLineGeometry line;
  for (auto _ : state) {
    for (const std::vector<u8>& s : series) {
      ScoreHistoryBuildLine(s.data(), SAMPLES, 0, WIDTH, HEIGHT, &line);
      benchmark::DoNotOptimize(line.vertices.data());
    }
  }
}

// The same points as a bare strip: no normals, no joins.
void BM_PlainPolyline(benchmark::State& state) {
  const std::vector<u8> series[TEAMS] = {Series(0), Series(1)};
  std::vector<float> vertices;
  std::vector<u16> indices;
  const u32 points = std::min<u32>(u32(WIDTH), SAMPLES);
  for (auto _ : state) {
    for (const std::vector<u8>& s : series) {
      vertices.clear();
      indices.clear();
      for (u32 i = 0; i < points; ++i) {
        const float x = float(i) * SCORE_HISTORY_STEP;
        const float y = SCORE_HISTORY_BASE + (HEIGHT - SCORE_HISTORY_BASE) * float(s[i]) / 255.0f;
        const float v[10] = {x, y + 1.5f, 0, 0, 0, x, y - 1.5f, 0, 0, 0};
        vertices.insert(vertices.end(), v, v + 10);
        if (i) {
          const u16 b = u16(2 * (i - 1));
          const u16 tri[6] = {b, u16(b + 1), u16(b + 2), u16(b + 1), u16(b + 3), u16(b + 2)};
          indices.insert(indices.end(), tri, tri + 6);
        }
      }
      benchmark::DoNotOptimize(vertices.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("scoregraph/line", BM_ScoreLine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("scoregraph/plain_polyline", BM_PlainPolyline)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times.count("scoregraph/line"))
    std::printf(
        "\n%u teams of %u samples across %.0f units: %.0f rebuilds a second, %.3f of a "
        "plain polyline's rate\n",
        TEAMS, SAMPLES, double(WIDTH), 1e6 / reporter.times["scoregraph/line"],
        reporter.Ratio("scoregraph/plain_polyline", "scoregraph/line"));
  return 0;
}
