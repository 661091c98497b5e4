// The name plates' pass once per rendered frame. First the separation: the
// agent texts' sorted list and backward walk with restarts (what
// AtAvoidUpdate runs over the placed plates) against a sort-and-sweep
// reference that keeps the placed plates ordered by their lower edge;
// plates a second and the ratio, the two giving the same places. Then the
// whole AtAvoidUpdate over plate frames on the frame system above real
// agent views (projection, measuring, placement, separation, moving the
// frames), whose time a pass is what a frame of the game spends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtrans.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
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

// The pass AtAvoidUpdate runs over the placed plates: sorted as inserted in
// creation order, then separated.
void Ours(const std::vector<AtRect>& plates, std::vector<AtAvoidNode>* nodes,
          std::vector<AtAvoidNode*>* pointers) {
  AtAvoidList list;
  pointers->clear();
  for (size_t i = 0; i < plates.size(); ++i) {
    AtAvoidNode& n = (*nodes)[i];
    n.list = nullptr;
    n.prev = n.next = nullptr;
    n.rect = plates[i];
    n.pos[0] = plates[i].left;
    n.pos[1] = plates[i].lower;
    pointers->push_back(&n);
  }
  AtSortedBuild(&list, pointers->data(), u32(pointers->size()));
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

void BM_AtAvoidSeparate(benchmark::State& state) {
  const std::vector<AtRect> plates = Plates(u32(state.range(0)));
  std::vector<AtAvoidNode> nodes(plates.size());
  std::vector<AtAvoidNode*> pointers;
  for (auto _ : state) {
    Ours(plates, &nodes, &pointers);
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["plates/s"] =
      benchmark::Counter(double(plates.size()) * double(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AtAvoidSeparate)->Arg(100)->Arg(400);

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

// ---- the whole pass over frames and agent views ----

class CBenchView : public IAgentView::CAgentData {
 public:
  explicit CBenchView(u32 agent) : CAgentData(agent, AV_KIND_GADGET) {
    m_extents[1][0] = 20;
    m_extents[1][1] = 80;
  }
  bool CollectDraw(bool, float, TArray<HHandle>*) override { return false; }
};

void NoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

u32 ViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

void BM_AtAvoidUpdateFrames(benchmark::State& state) {
  const u32 count = u32(state.range(0));
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  PrefInitialize();
  FrameInitialize(1024, 768);
  const u32 view = FrameCreate(0, 0, 1, &ViewProc, nullptr, nullptr);
  const float pos[2] = {0, 0}, size[2] = {1024, 768};
  FrameSetRect(view, pos, size);
  FrameLayoutPass();
  IAgentWorldReset();
  AgentRegisterDef(AGENT_KIND_GADGET, &NoEvents);
  AvInit();
  AvSetCamera({0, -1000, -300}, {0, 0, -50});
  // A crowd ahead of the camera, most of it close together.
  std::mt19937 random(count);
  std::normal_distribution<float> crowd(0, 1);
  for (u32 i = 0; i < count; ++i) {
    const AgentPoint point{150 * crowd(random), 600 + 300 * crowd(random), 0, 0};
    const float facing[2] = {1, 0};
    IAgentCreate(IAgentGetWorld(), i + 1, AGENT_KIND_GADGET, 0, point, facing, 200, 0);
    ManagerAddAgent(new CBenchView(i + 1));
  }
  AvUpdate(1.0f / 60);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, Coord3f{0, -1000, -300}, Coord3f{0, 0, -50},
                    Coord3f{0, 0, -1});
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, 1.0f, 48000.0f, 1024.0f / 768.0f,
                               GR_PERSPECTIVE_VERTICAL);
  AtInitialize();
  for (u32 i = 0; i < count; ++i) {
    UiMsgAgentNameplate record = {i + 1, 1, 1, u"", -3, 0, 0, 0, nullptr, 0, 0};
    FrameCreate(view, 0x100, 0x03000000 + i + 1, &AtNameProc, &record, nullptr);
  }
  for (auto _ : state)
    AtAvoidUpdate();
  state.counters["plates/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
  AtShutdown();
  FrameShutdown();
  AvShutdown();
  AgentRegisterDef(AGENT_KIND_GADGET, nullptr);
  IAgentWorldReset();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}
BENCHMARK(BM_AtAvoidUpdateFrames)->Arg(100)->Arg(400);

// Both passes must agree before their times mean anything.
bool SamePlaces(u32 count) {
  const std::vector<AtRect> plates = Plates(count);
  std::vector<AtAvoidNode> nodes(plates.size());
  std::vector<AtAvoidNode*> pointers;
  Ours(plates, &nodes, &pointers);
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
    const std::string ours = std::string("BM_AtAvoidSeparate/") + n;
    const std::string theirs = std::string("BM_SortAndSweep/") + n;
    std::printf("%s plates: separation %.3f ms (sort-and-sweep / ours = %.2f); the whole "
                "AtAvoidUpdate over frames %.3f ms a pass\n",
                n, reporter.times[ours] / 1e6, reporter.Ratio(theirs, ours),
                reporter.times[std::string("BM_AtAvoidUpdateFrames/") + n] / 1e6);
  }
  benchmark::Shutdown();
  return 0;
}
