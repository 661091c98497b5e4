// The game service relaying movement: 200 scripted players on one map walk
// for 10 simulated seconds (a move order every 2 s, a tracked report every
// 250 ms, a stop at the end), each message checked and relayed to the
// other 199, reported as messages relayed per second; beside it the same
// run with relaying turned off, where every message is still checked and
// kept. The ratio says what relaying costs the loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/benchreport.h"
#include "game/const/constqct.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/missionmsg.h"
#include "tools/server/srvdb.h"
#include "tools/server/srvfile.h"
#include "tools/server/srvgame.h"
#include "tools/server/srvgame_testutil.h"

namespace {

constexpr u32 PLAYERS = 200;
constexpr u32 RUN_MS = 10000;
constexpr u32 TRACK_MS = 250;
constexpr u32 ORDER_MS = 2000;
constexpr float SPEED = 280.0f;  // within the service's bound

std::uint64_t s_clock = 1000;

class CCountingLink : public ISrvGameLink {
 public:
  void Send(std::uint32_t, const void*) override { ++sent; }
  void Close(const char*) override {}
  const char* Name() const override { return "bench"; }
  std::uint64_t sent = 0;
};

// An archive with the mission table and the scene of mission 1, and a store
// with one game account of PLAYERS characters.
struct World {
  World() {
    char dir[] = "/tmp/serverbenchXXXXXX";
    if (!::mkdtemp(dir))
      return;
    path = dir;
    const std::map<u32, std::vector<u8>> files = {
        {ConstTableFileId(CONST_TABLE_MISSION),
         SrvTestTable("mission", "row\tgameX1\tgameY1\n1\t20000\t20000\n")},
        {SRV_SCENE_BASE_ID + 1,
         SrvTestBytes("scene 1\nbounds 0 0 20000 20000\nspawn 10000 10000 0\n")},
    };
    std::string error;
    std::uint8_t key[SRVDB_KEY_BYTES] = {3};
    ok = SrvTestWriteArchive(path + "/qv.dat", files) && store.Load(path + "/qv.dat", &error) &&
         db.Open(path + "/qvserver.db", key, &error) &&
         db.AddAccount(u"bench@example.org", u"words", 0, 1, 1, 8192, &error);
    SrvAccount account;
    ok = ok && db.FindAccount(u"bench@example.org", &account);
    if (!ok)
      return;
    gameAccount = db.FindGameAccount(account.id, db.GameAccounts(account.id).at(0));
    for (u32 i = 0; i < PLAYERS; ++i) {
      SrvCharacter ch;
      std::memcpy(ch.id, &i, 4);
      ch.id[15] = 1;
      const std::string name = "Walker " + std::to_string(i);
      ch.name.assign(name.begin(), name.end());
      ch.summary = SrvTestSummary(1);
      db.AddCharacter(gameAccount, ch);
      characters.push_back(ch);
    }
  }
  ~World() {
    db.Close();
    if (!path.empty())
      std::filesystem::remove_all(path);
  }
  std::string path;
  bool ok = false;
  CSrvDb db;
  CSrvFileStore store;
  std::int64_t gameAccount = 0;
  std::vector<SrvCharacter> characters;
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_Walk(benchmark::State& state, bool relay) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("the world could not be made");
    return;
  }
  std::uint64_t relayed = 0, handled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CSrvGame game(&w.db, &w.store, [] { return s_clock; });
    game.LoadTables();
    game.SetRelayMovement(relay);
    std::vector<std::unique_ptr<CCountingLink>> links;
    std::vector<u32> agents;
    std::vector<std::array<float, 4>> walk;  // x, y, direction x, y
    for (u32 i = 0; i < PLAYERS; ++i) {
      links.push_back(std::make_unique<CCountingLink>());
      SrvGameHello hello;
      hello.gameType = 1;
      hello.mission = 1;
      hello.gameAccountId = w.gameAccount;
      std::memcpy(hello.characterId, w.characters[i].id, 16);
      game.Admit(links.back().get(), hello);
      game.Start(links.back().get());
      const MissionMsgMapReady ready{MISSIONMSG_SEND_MAP_READY, 1, QV_GAME_PROTO};
      game.OnMessage(links.back().get(), &ready);
      agents.push_back(u32(i + 1));
      const float angle = float(i) * 6.2831853f / PLAYERS;
      walk.push_back({10000.0f, 10000.0f, std::cos(angle), std::sin(angle)});
    }
    std::uint64_t before = 0;
    for (const auto& l : links)
      before += l->sent;
    state.ResumeTiming();
    for (u32 t = TRACK_MS; t <= RUN_MS; t += TRACK_MS) {
      s_clock += TRACK_MS;
      game.Tick();
      for (u32 i = 0; i < PLAYERS; ++i) {
        auto& p = walk[i];
        if ((t - TRACK_MS) % ORDER_MS == 0) {
          const CharMsgPointWord order{CHARMSG_SEND_MOVE_TO_POINT,
                                       {p[0] + p[2] * 2000.0f, p[1] + p[3] * 2000.0f, 0}, 0};
          game.OnMessage(links[i].get(), &order);
          ++handled;
        }
        p[0] += p[2] * SPEED * TRACK_MS / 1000.0f;
        p[1] += p[3] * SPEED * TRACK_MS / 1000.0f;
        const AgentMsgTrack track{AGENT_TRACK, agents[i], {p[0], p[1], 0}, {p[2], p[3]},
                                  u32(s_clock), t < RUN_MS ? 1u : 0u, 0};
        game.OnMessage(links[i].get(), &track);
        ++handled;
      }
    }
    state.PauseTiming();
    std::uint64_t after = 0;
    for (const auto& l : links)
      after += l->sent;
    relayed += after - before;
    for (const auto& l : links)
      game.Leave(l.get());
    state.ResumeTiming();
  }
  state.counters["relayed"] = benchmark::Counter(double(relayed), benchmark::Counter::kIsRate);
  state.counters["handled"] = benchmark::Counter(double(handled), benchmark::Counter::kIsRate);
  ConstTablesReset();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("server/walk_relayed", BM_Walk, true);
  benchmark::RegisterBenchmark("server/walk_unrelayed", BM_Walk, false);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "server/walk_relayed";
  const std::string reference = "server/walk_unrelayed";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf(
        "\n%u players walking %u simulated seconds: with relaying %.2f ms a run, without %.2f ms;"
        " the relaying run is %.3f of the speed of the run without\n",
        PLAYERS, RUN_MS / 1000, reporter.times[ours] / 1e6, reporter.times[reference] / 1e6,
        reporter.Ratio(reference, ours));
  return 0;
}
