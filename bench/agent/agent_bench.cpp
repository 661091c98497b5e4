// Agent movement: 2,000 agents on path moves across a map of walls with
// gaps, updated once per 16 ms frame, reported as agents per second; beside
// it the same agents moved along straight lines by a plain loop, the least
// a frame can cost. The ratio says what the path model costs per agent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/map/map.h"
#include "engine/map/maptest_util.h"
#include "net/gamemsg/agentmsg.h"

namespace {

constexpr u32 AGENTS = 2000;
constexpr u32 FRAME_MS = 16;
constexpr u32 FILE_ID = 0x10;
constexpr float SPEED = 200.0f;

struct Lcg {
  u32 state = 2024;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
  }
};

// The small map (-3072..6144 x -3072..3072) with five north-south walls,
// each with a gap, so routes across it turn several times.
bool LoadMap() {
  using namespace MapTest;
  SmallMap m;
  m.collision.clear();
  for (s32 i = 0; i < 5; ++i) {
    const s32 x = -1500 + i * 1500;
    const s32 gap = i % 2 ? 1500 : -1500;
    m.collision.push_back({{x, -3072, 0}, {x, gap - 200, 0}});
    m.collision.push_back({{x, gap + 200, 0}, {x, 3072, 0}});
  }
  const MapBytes bloated = BloatImage(StrippedImageWithPaths(m, FILE_ID), FILE_ID);
  MapContext* map = bloated.empty() ? nullptr : LoadImage(bloated, FILE_ID);
  if (!map)
    return false;
  PropContextSetSlot(PROP_SLOT_MAP, map);
  return true;
}

void NoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

void Dispatch(const void* msg) {
  IAgentMsgDispatch(msg, nullptr);
}

// Sends agent `id` to the far side of the map from where it stands.
void SendAcross(u32 id, Lcg* rng) {
  float pos[2];
  AgentGetPosition(pos, id);
  const float x = pos[0] < 1500.0f ? rng->Next(4000.0f, 5800.0f) : rng->Next(-2900.0f, -2000.0f);
  const AgentMsgMoveTo move{
      AGENT_MOVE_TO, id, {x, rng->Next(-2800.0f, 2800.0f), 0}, SPEED, AgentGetTime()};
  Dispatch(&move);
}

void BM_PathMoves(benchmark::State& state) {
  if (!LoadMap()) {
    state.SkipWithError("the map did not load");
    return;
  }
  IAgentWorldReset();
  AgentRegisterDef(AGENT_KIND_CHARACTER, &NoEvents);
  Lcg rng;
  for (u32 id = 1; id <= AGENTS; ++id) {
    const float x = id % 2 ? rng.Next(-2900.0f, -2000.0f) : rng.Next(4000.0f, 5800.0f);
    const AgentMsgAdd add{AGENT_ADD, id, AGENT_KIND_CHARACTER, 1,
                          {x, rng.Next(-2800.0f, 2800.0f), 0}, {1, 0}, SPEED, 0};
    Dispatch(&add);
    SendAcross(id, &rng);
  }
  u32 frame = 0;
  for (auto _ : state) {
    AgentUpdate(FRAME_MS);
    if (++frame % 256 == 0) {
      // Agents that arrived set off again, outside the measured time.
      state.PauseTiming();
      for (u32 id = 1; id <= AGENTS; ++id) {
        float v[2];
        AgentGetVelocity(id, v);
        if (v[0] == 0.0f && v[1] == 0.0f)
          SendAcross(id, &rng);
      }
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * AGENTS);
  IAgentWorldReset();
  MapDestroy();
}

// The same agents on straight lines: position += velocity x time.
void BM_StraightLines(benchmark::State& state) {
  struct Mover {
    float x, y, vx, vy;
  };
  std::vector<Mover> movers(AGENTS);
  Lcg rng;
  for (Mover& m : movers)
    m = {rng.Next(-2900.0f, 5800.0f), rng.Next(-2800.0f, 2800.0f), SPEED, 0.0f};
  const float dt = FRAME_MS / 1000.0f;
  for (auto _ : state) {
    for (Mover& m : movers) {
      m.x += m.vx * dt;
      m.y += m.vy * dt;
    }
    benchmark::DoNotOptimize(movers.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * AGENTS);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("agents/path_moves", BM_PathMoves);
  benchmark::RegisterBenchmark("agents/straight_lines", BM_StraightLines);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "agents/path_moves";
  const std::string reference = "agents/straight_lines";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf(
        "\n%u agents per frame: path moves %.1f million agents/s, straight lines %.1f million "
        "agents/s; the path update runs at %.3f of the straight-line rate\n",
        AGENTS, AGENTS / reporter.times[ours] * 1e3, AGENTS / reporter.times[reference] * 1e3,
        reporter.Ratio(reference, ours));
  return 0;
}
