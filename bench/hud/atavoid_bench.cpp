// The name plates' separation pass once per rendered frame: the agent
// texts' sorted list and backward walk with restarts (what AtAvoidUpdate
// runs over the placed plates) against a sort-and-sweep reference that
// keeps the placed plates ordered by their lower edge. Plates a second and
// the ratio; the two must give the same places.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchreport.h"
#include "game/ui/game/agenttext/atbase.h"

namespace {

// Plates of 60..140 x 18..40 over a 1024 x 768 view, most of them in a
// crowd around the middle as in a town or a fight.
std::vector<AtRect> Plates(u32 count) {
  std::mt19937 random(count);
  std::normal_distribution<float> crowd(0, 1);
  std::uniform_real_distribution<float> uniform(0, 1);
  std::vector<AtRect> rects;
  for (u32 i = 0; i < count; ++i) {
    const float w = 60 + 80 * uniform(random), h = 18 + 22 * uniform(random);
    const bool inCrowd = uniform(random) < 0.7f;
    const float cx = inCrowd ? 512 + 150 * crowd(random) : 1024 * uniform(random);
    const float cy = inCrowd ? 384 + 100 * crowd(random) : 768 * uniform(random);
    rects.push_back({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
  }
  return rects;
}

void Ours(const std::vector<AtRect>& plates, std::vector<AtAvoidNode>* nodes) {
  AtAvoidList list;
  for (size_t i = 0; i < plates.size(); ++i) {
    AtAvoidNode& n = (*nodes)[i];
    n.list = nullptr;
    n.prev = n.next = nullptr;
    n.rect = plates[i];
    n.pos[0] = plates[i].left;
    n.pos[1] = plates[i].lower;
    AtSortedInsert(&list, &n);
  }
  AtAvoidSeparate(&list, nullptr, nullptr);
}

// Sort by centre (stable: equal centres keep creation order), then for each
// plate sweep the placed ones in order of their lower edge: every one it
// overlaps lifts it to that one's upper edge. Lifting only goes up, so one
// sweep finds the lowest free place.
void Reference(const std::vector<AtRect>& plates, std::vector<AtRect>* out) {
  std::vector<u32> order(plates.size());
  for (u32 i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) {
    return AtRectCentreY(plates[a]) < AtRectCentreY(plates[b]);
  });
  *out = plates;
  std::vector<u32> placed;  // by lower edge
  placed.reserve(plates.size());
  for (u32 i : order) {
    AtRect& r = (*out)[i];
    for (u32 j : placed) {
      const AtRect& a = (*out)[j];
      if (a.lower >= r.upper)
        break;
      if (AtRectsOverlap(a, r)) {
        const float d = a.upper - r.lower;
        r.lower = a.upper;
        r.upper += d;
      }
    }
    const auto at = std::upper_bound(placed.begin(), placed.end(), r.lower,
                                     [&](float lower, u32 j) { return lower < (*out)[j].lower; });
    placed.insert(at, i);
  }
}

void BM_AtAvoidUpdate(benchmark::State& state) {
  const std::vector<AtRect> plates = Plates(u32(state.range(0)));
  std::vector<AtAvoidNode> nodes(plates.size());
  for (auto _ : state) {
    Ours(plates, &nodes);
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["plates/s"] =
      benchmark::Counter(double(plates.size()) * double(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AtAvoidUpdate)->Arg(100)->Arg(400);

void BM_SortAndSweep(benchmark::State& state) {
  const std::vector<AtRect> plates = Plates(u32(state.range(0)));
  std::vector<AtRect> out;
  for (auto _ : state) {
    Reference(plates, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["plates/s"] =
      benchmark::Counter(double(plates.size()) * double(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortAndSweep)->Arg(100)->Arg(400);

// Both passes must agree before their times mean anything.
bool SamePlaces(u32 count) {
  const std::vector<AtRect> plates = Plates(count);
  std::vector<AtAvoidNode> nodes(plates.size());
  Ours(plates, &nodes);
  std::vector<AtRect> reference;
  Reference(plates, &reference);
  for (size_t i = 0; i < plates.size(); ++i)
    if (std::fabs(nodes[i].rect.lower - reference[i].lower) > 0.01f) {
      std::printf("plate %zu of %u: %g here, %g in the reference\n", i, count,
                  double(nodes[i].rect.lower), double(reference[i].lower));
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (u32 count : {100u, 400u})
    if (!SamePlaces(count))
      return 1;
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* n : {"100", "400"}) {
    const std::string ours = std::string("BM_AtAvoidUpdate/") + n;
    const std::string theirs = std::string("BM_SortAndSweep/") + n;
    std::printf("%s plates: %.3f ms a pass here; sort-and-sweep / ours = %.2f\n", n,
                reporter.times[ours] / 1e6, reporter.Ratio(theirs, ours));
  }
  benchmark::Shutdown();
  return 0;
}
