// Character views: 500 monsters of one class (a small pyramid body) walking
// on a grid, their views updated and collected each frame on the recording
// back end, against as many plain views doing only the base class's work on
// the same agents. Prints the ratio: what a character view costs over a
// plain one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/model/mdlapi.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avmanager.h"
#include "game/char/charcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace {

constexpr u32 VIEWS = 500;
constexpr float FRAME = 1.0f / 60;
constexpr u32 BODY_FILE = 7400;
constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 4;

class CPlainView : public IAgentView::CAgentData {
 public:
  explicit CPlainView(u32 agent) : CAgentData(agent, AV_KIND_GADGET) {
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

// The recording device, the archive with the body, the agents walking on a
// grid of 10,000 x 10,000 units round the camera, the agent view started.
struct Scene {
  CGrRecorder recorder;
  ExeIoTest::CTestIo io;
  HGrDevice device = nullptr;
  HArchive archive = nullptr;
  PropContext* context = nullptr;

  void Store(u32 fileId, u32 stream, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, stream, name);
    if (HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr)) {
      FileWrite(file, bytes.data(), u32(bytes.size()));
      HandleClose(file);
    }
    io.RunAll();
  }
  bool Build(bool characters) {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    FrameInitialize(1024, 768);
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    archive = FileOpenArchive(u"/game/Av.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!device || !archive)
      return false;
    FileSetDefaultArchive(archive);
    io.m_disk[MapFull::SKIN_NAME] = MapFull::Files()[MapFull::SKIN_NAME];
    Store(BODY_FILE, 2, MapFull::PyramidFile(4, 20, 72));
    Store(BODY_FILE, 0, {1});
    IAgentWorldReset();
    AgentRegisterDef(AGENT_KIND_CHARACTER, &NoEvents);
    AgentRegisterDef(AGENT_KIND_GADGET, &NoEvents);
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = MONSTER;
    def.modelFile = BODY_FILE;
    def.level = 10;
    ICharMsgDispatch(&def, nullptr);
    AvInit();
    AvSetCamera({0, 0, -1500}, {1, 0, 0});
    for (u32 i = 0; i < VIEWS; ++i) {
      const u32 agent = i + 1;
      const AgentPoint point{float(i % 25) * 400 - 5000, float(i / 25) * 500 - 5000, 0, 0};
      const float facing[2] = {1, 0};
      AgentRecord* record = IAgentCreate(IAgentGetWorld(), agent,
                                         characters ? AGENT_KIND_CHARACTER : AGENT_KIND_GADGET,
                                         characters ? MONSTER : 0, point, facing, 200, 0);
      if (record && i % 2) {
        const float dir[2] = {std::cos(float(i)), std::sin(float(i))};
        IAgentMotionDir(&record->motion, dir, 0);
      }
      if (characters) {
        CharMsgCharAgent m{};
        m.id = CHARMSG_CHAR_AGENT;
        m.agent = agent;
        m.classId = MONSTER;
        m.allegiance = 3;
        ICharMsgDispatch(&m, nullptr);
        AvCharCreateEx(agent, MONSTER, 0);
      } else {
        ManagerAddAgent(new CPlainView(agent));
      }
    }
    io.RunAll();
    return true;
  }
  ~Scene() {
    AvShutdown();
    IAgentWorldReset();
    FrameShutdown();
    ModelDestroyAll();
    io.RunAll();
    if (archive)
      HandleClose(archive);
    io.RunAll();
    if (device)
      HandleClose(device);
    if (context) {
      PropContextSet(nullptr);
      PropContextDestroy(context);
    }
    IPref::ResetForTests();
    ParamReset();
  }
};

void Run(benchmark::State& state, bool characters) {
  Scene scene;
  if (!scene.Build(characters)) {
    state.SkipWithError("no device or archive");
    return;
  }
  if (characters && !IAgentView::AvCharFindView(1)) {
    state.SkipWithError("no character view");
    return;
  }
  TArray<HHandle> list;
  int count = 0;
  for (auto _ : state) {
    list.Clear();
    int first = 0;
    ModelUpdateAll(FRAME);
    AvUpdate(FRAME);
    AvCollectRender(FRAME, &list, &first, &count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * VIEWS);
  state.counters["collected"] = double(count);
}

void BM_CharacterViews(benchmark::State& state) { Run(state, true); }
void BM_PlainViews(benchmark::State& state) { Run(state, false); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("charviews/characters", BM_CharacterViews);
  benchmark::RegisterBenchmark("charviews/plain", BM_PlainViews);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "charviews/characters";
  const std::string reference = "charviews/plain";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u views: a frame of character views runs at %.3f of the speed of plain "
                "views\n",
                VIEWS, reporter.Ratio(reference, ours));
  return 0;
}
