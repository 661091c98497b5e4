// The skill list regrouping every skill of the table: a list of small
// icons holding skills 1 to 3432 (every id of the table's 3433 but the
// empty 0), each of the eight sort methods chosen in turn as another window
// would change the preference. Each regroup collects the entries, clears
// the groups, asks the grouping method for every skill and adds it to its
// group again (frames, skill images and all). Beside it, std::sort of the
// same (sort code, group code, skill) keys: what ordering alone costs.
// Entries a second, and how many times the sort's rate the list reaches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/propctx.h"
#include "bench/benchdevice.h"
#include "bench/benchreport.h"
#include "engine/frame/frame.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/const/schema/consttables.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/uimsg/uimsg.h"
#include "platform/window/window.h"
#include "tools/constwrite/constwrite.h"

namespace {

constexpr u32 ENTRIES = SKILLS - 1;

// The property context and the preference store the list reads.
struct BenchContext {
  PropContext* context = nullptr;
  BenchContext() {
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
  }
  ~BenchContext() {
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
};
constexpr const char* METHODS[SKILL_LIST_SORT_METHODS] = {
    "attribute", "chapter", "cost", "elite", "profession", "recharge", "type", "activation"};

// A table of every skill with attributes, titles, chapters, costs, types
// and timings spread as a real one spreads them.
bool LoadSkills() {
  std::string source =
      "row\tid\tchapter\tflags\ttype\tprofession\tattribute\ttitle\tcombo\tweaponRequirements\t"
      "energy\tadrenaline\tactivation\trecharge\tname\n";
  for (u32 s = 0; s < SKILLS; ++s) {
    const u32 attribute = s % 7 == 0 ? 51 : s % 45;
    const u32 title = attribute == 51 && s % 3 == 0 ? s % 40 : 48;
    const bool adrenaline = s % 5 == 0;
    char row[256];
    std::snprintf(row, sizeof(row), "%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%g\t%u\t%u\n",
                  s, s, s % 6, s % 11 == 0 ? 4u : 0u, 3 + s % 26, s % 11, attribute, title, s % 4,
                  s % 9, adrenaline ? 0 : 1 + s % 18, adrenaline ? 25 * (1 + s % 8) : 0,
                  0.25 * (s % 9), s % 13 == 0 ? 0x7FFFFFFFu : s % 60, 10000 + s);
    source += row;
  }
  std::string energy = "row\tcost\n";
  for (u32 i = 0; i < 19; ++i)
    energy += std::to_string(i) + "\t" + std::to_string(i * 5) + "\n";
  for (auto [name, text] : {std::pair{"skill", &source}, std::pair{"skillenergy", &energy}}) {
    const ConstTableSchema* schema = ConstTableFindSchema(name);
    ConstWriteTable table;
    std::string error;
    if (!schema || !ConstWriteParse(*schema, *text, name, &table, &error))
      return false;
    const std::vector<u8> bytes = ConstWriteBytes(table);
    if (!ConstTableLoad(schema->id, bytes.data(), u32(bytes.size())))
      return false;
  }
  return true;
}

void ChooseMethod(u32 method) {
  UiMsgPref msg = {GM_SKLIST_PREF_SORT_METHOD, method};
  FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, &msg, nullptr);
}

void BM_Regroup(benchmark::State& state, u32 method) {
  HGrDevice device = BenchCreateDevice(640, 480);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  {
    BenchContext context;
    if (!LoadSkills()) {
      state.SkipWithError("the skill table could not be made");
    } else {
      SkillListContextConstruct();
      FrameInitialize(640, 480);
      const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
      const u32 list =
          FrameCreate(root, GM_SKLIST_STYLE_NO_CARD, 1, &GmCtlSkListProc, nullptr, nullptr);
      const float pos[2] = {0, 0}, size[2] = {400, 400};
      FrameSetRect(list, pos, size);
      UiMsgPref view = {GM_SKLIST_PREF_VIEW_MODE, GM_SKLIST_VIEW_SMALL};
      FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, &view, nullptr);
      const u32 other = (method + 1) % SKILL_LIST_SORT_METHODS;
      ChooseMethod(other);
      for (u32 s = 1; s < SKILLS; ++s) {
        GmSkListEntry entry = {s, 0};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
      }
      for (auto _ : state) {
        ChooseMethod(method);
        state.PauseTiming();
        ChooseMethod(other);
        state.ResumeTiming();
      }
      state.SetItemsProcessed(int64_t(state.iterations()) * ENTRIES);
      FrameDestroy(root);
      FrameShutdown();
    }
    ConstTablesReset();
  }
  HandleClose(device);
  WinShutdown();
}

void BM_SortKeys(benchmark::State& state, u32 method) {
  BenchContext context;
  if (!LoadSkills()) {
    state.SkipWithError("the skill table could not be made");
    return;
  }
  const GmSkListGroupingFunc grouping = GmSkListGetGroupingFunc(method);
  std::vector<std::tuple<u32, u32, u32>> keys;
  for (u32 s = 1; s < SKILLS; ++s) {
    u32 sort = 0;
    const u32 code = grouping(s, 0, &sort, nullptr);
    keys.emplace_back(sort, code, s);
  }
  std::vector<std::tuple<u32, u32, u32>> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = keys;
    std::reverse(work.begin(), work.end());
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ENTRIES);
  ConstTablesReset();
}

}  // namespace

int main(int argc, char** argv) {
  for (u32 m = 0; m < SKILL_LIST_SORT_METHODS; ++m) {
    benchmark::RegisterBenchmark((std::string("sklist/regroup/") + METHODS[m]).c_str(),
                                 [m](benchmark::State& s) { BM_Regroup(s, m); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("sklist/std_sort/") + METHODS[m]).c_str(),
                                 [m](benchmark::State& s) { BM_SortKeys(s, m); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%u skills regrouped:\n", ENTRIES);
  for (u32 m = 0; m < SKILL_LIST_SORT_METHODS; ++m) {
    const std::string ours = std::string("sklist/regroup/") + METHODS[m];
    const std::string reference = std::string("sklist/std_sort/") + METHODS[m];
    if (reporter.times.count(ours) && reporter.times.count(reference))
      std::printf("  by %-10s %10.0f entries a second, %.5f of std::sort's rate\n", METHODS[m],
                  ENTRIES / reporter.times[ours] * 1e6, reporter.Ratio(reference, ours));
  }
  return 0;
}
