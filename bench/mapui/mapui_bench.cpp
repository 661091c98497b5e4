// The map UI's two costly steps. The frontier lines: the field and its
// chained contour for 40 control points of two sides over a 20 000-unit
// world, beside a plain marching-squares pass over the same raster (every
// point visits every control point with a true root, cells emit loose
// segments); both report cells per second, and the program prints how many
// times faster ours runs. The explored-area reveal: one update of the
// chunks' reveal meshes and the satellite's alpha around the player
// (blocks per second), beside the reference that rebuilds them over the
// whole map on every exploration message; the program prints how many
// times faster an update runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/benchreport.h"
#include "game/ui/game/map/gmmapfrontier.h"
#include "game/ui/game/map/gmmapreveal.h"

namespace {

constexpr u32 POINTS = 40;
constexpr float WORLD = 20000;

struct ControlPoint {
  u32 side;
  float x, y;
};

// Deterministic locations: two sides, one holding the west, one the east,
// with a ragged border between them.
const std::vector<ControlPoint>& Points() {
  static const std::vector<ControlPoint> points = [] {
    std::vector<ControlPoint> p;
    u32 state = 777;
    for (u32 i = 0; i < POINTS; ++i) {
      state = state * 1664525u + 1013904223u;
      const float x = float(state >> 8) / float(1u << 24) * WORLD;
      state = state * 1664525u + 1013904223u;
      const float y = -float(state >> 8) / float(1u << 24) * WORLD;
      p.push_back({x + 0.3f * y + 3000 < WORLD / 2 ? 0u : 1u, x, y});
    }
    return p;
  }();
  return points;
}

void Configure(CGmMapFrontier* f) {
  f->SetFalloff(20, 500, 1000, 0);
  f->SetCellSize(25);
  f->SetAlphaBand(0.17f, 0.18f);
  u32 mission = 0;
  for (const ControlPoint& p : Points())
    f->SetControlPoint(mission++, p.side, p.x, p.y);
}

void BM_FrontierOurs(benchmark::State& state) {
  CGmMapFrontier f;
  Configure(&f);
  float left, bottom;
  u32 columns, rows;
  f.RasterBounds(&left, &bottom, &columns, &rows);
  size_t points = 0;
  for (auto _ : state) {
    const std::vector<GmMapFrontierChain> chains = f.TraceChains(0);
    for (const GmMapFrontierChain& c : chains)
      points += c.points.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["cells"] =
      benchmark::Counter(double(columns) * rows, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: the same field without early rejection and marching
// squares that emit one segment per crossing pair.
float ReferenceField(float x, float y) {
  float own = 0, other = 0;
  for (const ControlPoint& p : Points()) {
    const float d = std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
    float e = 0;
    if (d < 500)
      e = 1 / (d / 20 + 1);
    else if (d < 1000)
      e = (1000 - d) / 500 / 26;
    (p.side == 0 ? own : other) += e;
  }
  return (1 - 1 / (own + 1)) - (1 - 1 / (other + 1));
}

void BM_FrontierReference(benchmark::State& state) {
  CGmMapFrontier f;
  Configure(&f);
  float left, bottom;
  u32 columns, rows;
  f.RasterBounds(&left, &bottom, &columns, &rows);
  std::vector<float> above(columns + 1), below(columns + 1);
  struct Segment {
    float x0, y0, x1, y1;
  };
  std::vector<Segment> segments;
  for (auto _ : state) {
    segments.clear();
    for (u32 j = 0; j <= columns; ++j)
      below[j] = ReferenceField(left + float(j) * 25, bottom);
    for (u32 i = 1; i <= rows; ++i) {
      const float y = bottom + float(i) * 25;
      for (u32 j = 0; j <= columns; ++j)
        above[j] = ReferenceField(left + float(j) * 25, y);
      for (u32 j = 0; j < columns; ++j) {
        const float v[4] = {below[j], below[j + 1], above[j + 1], above[j]};
        const float px[4] = {0, 25, 25, 0}, py[4] = {-25, -25, 0, 0};
        float cross[4][2];
        u32 n = 0;
        for (u32 e = 0; e < 4; ++e) {
          const float a = v[e], b = v[(e + 1) & 3];
          if ((a < 0) != (b < 0)) {
            const float t = a / (a - b);
            const float x = left + float(j) * 25 + px[e] + (px[(e + 1) & 3] - px[e]) * t;
            cross[n][0] = x;
            cross[n][1] = y + py[e] + (py[(e + 1) & 3] - py[e]) * t;
            ++n;
          }
        }
        for (u32 k = 0; k + 1 < n; k += 2)
          segments.push_back({cross[k][0], cross[k][1], cross[k + 1][0], cross[k + 1][1]});
      }
      std::swap(above, below);
    }
    benchmark::DoNotOptimize(segments.data());
  }
  state.counters["cells"] =
      benchmark::Counter(double(columns) * rows, benchmark::Counter::kIsIterationInvariantRate);
}

// One reveal as the map view runs it on an exploration message: the reveal
// meshes of the chunks around the player and the satellite alpha around
// him (± 5000 world units), over a 256 x 256 block world half explored.
constexpr u32 REVEAL_BLOCKS = 256;

std::vector<u32> RevealWords() {
  std::vector<u32> words(REVEAL_BLOCKS / 32 * REVEAL_BLOCKS);
  u32 seed = 99;
  for (u32& w : words) {
    seed = seed * 1664525u + 1013904223u;
    w = seed;
  }
  return words;
}

// The reveal over a map rectangle: its chunks' meshes and its satellite
// alpha (2 x 2 textures of 512 pixels, 8 map pixels a satellite pixel);
// the blocks it went through.
double Reveal(const GmMapExploreGrid& grid, const float rect[4],
              std::vector<GmMapRevealVertex>* vertices, std::vector<u16>* indices,
              std::vector<u8>* blocks) {
  double count = 0;
  s32 c0, c1, r0, r1;
  GmMapRevealChunkRange(rect, &c0, &c1, &r0, &r1);
  for (s32 r = std::max(r0, 0); r < r1; ++r)
    for (s32 c = std::max(c0, 0); c < c1; ++c) {
      GmMapBuildRevealVertices(float(c) * 512, float(r) * 512, grid, c * 16, r * 16, vertices,
                               indices);
      count += GMMAP_CHUNK_BLOCKS * GMMAP_CHUNK_BLOCKS;
    }
  s32 satellite[4];
  GmMapRevealSatelliteRect(rect, 8, satellite);
  for (const GmMapAlphaUpload& up : GmMapPlanAlphaUploads(satellite, 2, 2, 512)) {
    blocks->resize(size_t(up.width / 4) * (up.height / 4) * 16);
    GmMapFillRevealAlpha(grid, up.x, up.y, up.width, up.height, blocks->data());
    count += double(up.width / 4) * (up.height / 4);
  }
  return count;
}

// The reference: every exploration message rebuilds the reveal over the
// whole map (256 x 256 blocks: 16 x 16 chunks and the whole satellite).
void BM_RevealWholeMap(benchmark::State& state) {
  const std::vector<u32> words = RevealWords();
  GmMapExploreGrid grid;
  grid.across = REVEAL_BLOCKS, grid.down = REVEAL_BLOCKS, grid.bits = words.data();
  const float side = float(REVEAL_BLOCKS * GMMAP_BLOCK_PIXELS);
  const float rect[4] = {0, 0, side - 1, side - 1};
  std::vector<GmMapRevealVertex> vertices;
  std::vector<u16> indices;
  std::vector<u8> blocks;
  double perUpdate = 0;
  for (auto _ : state) {
    perUpdate = Reveal(grid, rect, &vertices, &indices, &blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["blocks"] =
      benchmark::Counter(perUpdate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RevealUpdate(benchmark::State& state) {
  const std::vector<u32> words = RevealWords();
  GmMapExploreGrid grid;
  grid.across = REVEAL_BLOCKS, grid.down = REVEAL_BLOCKS, grid.bits = words.data();
  const float player[2] = {4000, 3000}, reach = 52.083332f;
  const float rect[4] = {player[0] - reach, player[1] - reach, player[0] + reach,
                         player[1] + reach};
  std::vector<GmMapRevealVertex> vertices;
  std::vector<u16> indices;
  std::vector<u8> blocks;
  double perUpdate = 0;
  for (auto _ : state) {
    perUpdate = Reveal(grid, rect, &vertices, &indices, &blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["blocks"] =
      benchmark::Counter(perUpdate, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("frontier/ours", BM_FrontierOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("frontier/marching_squares", BM_FrontierReference)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reveal/update", BM_RevealUpdate)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("reveal/whole_map", BM_RevealWholeMap)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("frontier field and contour: ours %.2fx the plain marching squares\n",
              reporter.Ratio("frontier/marching_squares", "frontier/ours"));
  std::printf("reveal update: ours %.2fx rebuilding the whole map\n",
              reporter.Ratio("reveal/whole_map", "reveal/update"));
  benchmark::Shutdown();
  return 0;
}
