// The guild roster's member list on the recording frame system: 500
// members (officers, members, invited; online and offline for minutes,
// hours and days) added to a new list, which puts each in the category of
// its rank in the roster's order, in members a second; against
// std::stable_sort of the same members' keys (online, unit and count
// offline, name). The ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "bench/benchreport.h"
#include "engine/frame/frame.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/guild/guild.h"
#include "net/gamemsg/guildmsg.h"

namespace {

constexpr u32 MEMBERS = 500;

struct BenchContext {
  PropContext* context = nullptr;
  BenchContext() {
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    GuildContextCreate();
  }
  ~BenchContext() {
    GuildContextDestroy();
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
};

// The guild client's rows of 500 members.
void FillGuildClient() {
  for (u32 i = 0; i < MEMBERS; ++i) {
    GuildMsgMember m{};
    m.id = GUILDMSG_MEMBER_ADD;
    const std::u16string name = u"Member " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                std::u16string(1, char16_t(u'a' + (i * 7) % 26)) +
                                std::u16string(1, char16_t(u'a' + i / 26 % 26));
    std::copy(name.begin(), name.end(), m.name);
    std::copy(name.begin(), name.end(), m.displayName);
    m.rank = i % 10 == 0 ? 4 : i % 17 == 0 ? 1 : 3;
    m.c = i % 3 == 0 ? 1 : 0;
    m.a = m.c ? 0 : (i * 37) % 20000;  // minutes offline, up to two weeks
    IGuildMsgDispatch(&m, nullptr);
  }
}

std::vector<const GuildMember*> Members() {
  std::vector<const GuildMember*> out;
  u32 cursor = 0;
  while (const char16_t* name = GuildCliEnumMembers(&cursor))
    out.push_back(reinterpret_cast<const GuildMember*>(name));
  return out;
}

void BM_Roster(benchmark::State& state) {
  BenchContext context;
  FrameInitialize(1024, 768);
  FillGuildClient();
  const std::vector<const GuildMember*> members = Members();
  if (members.size() != MEMBERS) {
    state.SkipWithError("the guild client holds another count of members");
    FrameShutdown();
    return;
  }
  for (auto _ : state) {
    const u32 list = FrameCreate(0, 0, 1, &GuildMemberListProc, nullptr, nullptr);
    for (const GuildMember* m : members)
      FrameSendMessage(list, GUILD_LIST_MSG_ADD_BULK, const_cast<GuildMember*>(m), nullptr);
    FrameSendMessage(list, GUILD_LIST_MSG_UPDATE_TITLES, nullptr, nullptr);
    state.PauseTiming();
    FrameDestroy(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MEMBERS);
  FrameShutdown();
}

void BM_StableSortKeys(benchmark::State& state) {
  BenchContext context;
  FillGuildClient();
  const u32 now = TimeGetMs();
  using Key = std::tuple<u32, u32, bool, u32, u32, std::u16string>;
  std::vector<Key> keys;
  for (const GuildMember* m : Members()) {
    u64 seconds = 0;
    const bool known = GuildMemberOfflineSeconds(*m, now, &seconds);
    TimeUnit unit = TIME_UNIT_SECOND;
    u32 count = 0;
    if (known)
      TimeSplitSeconds(u32(std::min<u64>(seconds, 0xFFFFFFFFu)), &unit, &count);
    keys.emplace_back(GuildCategorySortKey(m->rank), m->c ? 0 : 1, !known, u32(unit), count,
                      std::u16string(m->displayName));
  }
  std::vector<Key> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = keys;
    state.ResumeTiming();
    std::stable_sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MEMBERS);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("guild/roster_fill_sort", BM_Roster)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("guild/std_stable_sort", BM_StableSortKeys)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "guild/roster_fill_sort", reference = "guild/std_stable_sort";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u members filled and sorted: %.0f members a second, %.5f of std::stable_sort's "
                "rate\n",
                MEMBERS, MEMBERS / reporter.times[ours] * 1e6, reporter.Ratio(reference, ours));
  return 0;
}
