// The template list's reload over a folder of 1000 skill template files:
// the store forgets and rescans the folder, then the list rebuilds its
// entries (a frame, a name and a tooltip each) and sorts them. Beside it,
// the store's forget-and-rescan of the same folder alone: what reading the
// folder costs. Files a second, and the share of the reload the rescan is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/rtl/handle.h"
#include "base/rtl/propctx.h"
#include "bench/benchdevice.h"
#include "bench/benchreport.h"
#include "engine/frame/frame.h"
#include "game/account/cli/acctstoreint.h"
#include "game/ui/game/templates/templates.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 FILES = 1000;

// 1000 skill templates with names in no order, in a folder of the bench's
// own, removed at the end.
struct Folder {
  fs::path root = fs::temp_directory_path() / ("qv_templatelist_bench_" + std::to_string(::getpid()));
  Folder() {
    const fs::path skills = root / "Templates/Skills";
    fs::create_directories(skills);
    for (u32 i = 0; i < FILES; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "Build %04u.txt", (i * 7919u) % 10007u);
      std::ofstream(skills / name, std::ios::binary) << "OQAAAAAAAAAAAAAA";
    }
    IAccountTemplateSetUserFolder(root.u16string().c_str());
  }
  ~Folder() {
    AccountCliTemplateUnloadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
    IAccountTemplateSetUserFolder(nullptr);
    fs::remove_all(root);
  }
};

struct BenchContext {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  BenchContext() { PropContextSet(context); }
  ~BenchContext() {
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
};

void BM_ListReload(benchmark::State& state) {
  HGrDevice device = BenchCreateDevice(640, 480);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  {
    BenchContext context;
    Folder folder;
    FrameInitialize(640, 480);
    const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    const u32 list = FrameCreate(root, 0, 1, &TemplatesListProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {400, 400};
    FrameSetRect(list, pos, size);
    FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(ACCOUNT_TEMPLATE_TYPE_SKILL), nullptr);
    for (auto _ : state)
      FrameSendMessage(list, TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * FILES);
    FrameDestroy(root);
    FrameShutdown();
  }
  HandleClose(device);
  WinShutdown();
}

void BM_StoreRescan(benchmark::State& state) {
  BenchContext context;
  Folder folder;
  FrameInitialize(640, 480);
  for (auto _ : state) {
    AccountCliTemplateUnloadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FILES);
  FrameShutdown();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("templatelist/reload", BM_ListReload)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("templatelist/store_rescan", BM_StoreRescan)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "templatelist/reload";
  const std::string reference = "templatelist/store_rescan";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u template files: %.0f files a second through the list's reload; the store's "
                "rescan alone is %.3f of its time\n",
                FILES, FILES / reporter.times[ours] * 1e3, reporter.Ratio(reference, ours));
  return 0;
}
