// The agent view's frame: AvUpdate and AvCollectRender over 1,000 views,
// against the same loop over the same views without the spatial partition
// (each view updated and collected straight from a list). Prints the
// ratio: how much the partition's insertions and the culling query cost or
// save per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"

namespace {

constexpr u32 VIEWS = 1000;
constexpr float FRAME = 1.0f / 60;

class CBenchView : public IAgentView::CAgentData {
 public:
  CBenchView(u32 agent) : CAgentData(agent, AV_KIND_GADGET) {
    m_extents[1][0] = 40;
    m_extents[1][1] = 100;
  }
  bool CollectDraw(bool culled, float, TArray<HHandle>*) override {
    if (!culled)
      UpdateDetail();
    return false;
  }
};

void NoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

// 1,000 agents on a grid of 20,000 x 20,000 units, every other one walking.
std::vector<CBenchView*> Populate() {
  IAgentWorldReset();
  AgentRegisterDef(AGENT_KIND_GADGET, &NoEvents);
  AvInit();
  AvSetCamera({0, 0, -1500}, {1, 0, 0});
  std::vector<CBenchView*> views;
  for (u32 i = 0; i < VIEWS; ++i) {
    const AgentPoint point{float(i % 40) * 500 - 10000, float(i / 40) * 800 - 10000, 0, 0};
    const float facing[2] = {1, 0};
    AgentRecord* record =
        IAgentCreate(IAgentGetWorld(), i + 1, AGENT_KIND_GADGET, 0, point, facing, 200, 0);
    if (record && i % 2) {
      const float dir[2] = {std::cos(float(i)), std::sin(float(i))};
      IAgentMotionDir(&record->motion, dir, 0);
    }
    auto* view = new CBenchView(i + 1);
    ManagerAddAgent(view);
    views.push_back(view);
  }
  return views;
}

void BM_AgentViewFrame(benchmark::State& state) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  Populate();
  TArray<HHandle> list;
  for (auto _ : state) {
    list.Clear();
    int first = 0, count = 0;
    AvUpdate(FRAME);
    AvCollectRender(FRAME, &list, &first, &count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * VIEWS);
  AvShutdown();
  IAgentWorldReset();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

void BM_NoPartition(benchmark::State& state) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  std::vector<CBenchView*> views = Populate();
  TArray<HHandle> list;
  for (auto _ : state) {
    list.Clear();
    AgentUpdate(static_cast<u32>(std::lround(FRAME * 1000)));
    for (CBenchView* view : views)
      view->Update(FRAME);
    for (CBenchView* view : views)
      view->CollectDraw(false, FRAME, &list);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * VIEWS);
  AvShutdown();
  IAgentWorldReset();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("agentview/frame", BM_AgentViewFrame);
  benchmark::RegisterBenchmark("agentview/no_partition", BM_NoPartition);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "agentview/frame";
  const std::string reference = "agentview/no_partition";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u views: the agent view's frame runs at %.3f of the loop without the "
                "partition\n",
                VIEWS, reporter.Ratio(reference, ours));
  return 0;
}
