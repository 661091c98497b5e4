// The skill image over the frame system on the recording back end (only
// the frame and control side is timed): a frame of 100 animated skill
// icons, each with its recharge sweep turning and its adrenaline fill
// cycling, in icons drawn per second; against the same 100 frames each
// drawing its icon as one art quad rebuilt every frame (the least an
// animated icon costs). The ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/const/constqct.h"
#include "tools/constwrite/constwrite.h"
#include "game/ui/game/controls/gmctlskimage.h"

namespace {

constexpr u32 ICONS = 100;
constexpr u32 COLUMNS = 10;
constexpr float SIZE = 48;

struct Stage {
  Stage() {
    previous = PropContextGet();
    context = PropContextCreate(0);
    PropContextSet(context);
    context->notInteractive = 0;
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
    std::string table = "row\tid\ttype\tflags\tprofession\ticon\n";
    for (u32 i = 1; i <= 16; ++i)
      table += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(i % 9) +
               "\t" + std::to_string((i % 5) ? 0 : 4) + "\t" + std::to_string(i % 11) + "\t" +
               std::to_string(12420 + i % 4) + "\n";
    // The skill table through the table writer, as the content build does.
    const ConstTableSchema* schema = ConstTableFindSchema("skill");
    ConstWriteTable written;
    std::string error;
    if (schema && ConstWriteParse(*schema, table, "skill", &written, &error)) {
      const std::vector<u8> bytes = ConstWriteBytes(written);
      ConstTableLoad(schema->id, bytes.data(), u32(bytes.size()));
    }
  }
  ~Stage() {
    FrameShutdown();
    ConstTablesReset();
    HandleClose(device);
    io.RunAll();
    PropContextSet(previous);
    PropContextDestroy(context);
    io.RunAll();
  }
  void Frame() {
    FrameTick(16);
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
    recorder.Clear();
  }
  static void Place(u32 f, u32 i) {
    const float pos[2] = {float(i % COLUMNS) * SIZE, float(i / COLUMNS) * SIZE};
    const float size[2] = {SIZE, SIZE};
    FrameSetRect(f, pos, size);
  }
  ExeIoTest::CTestIo io;
  PropContext* previous = nullptr;
  PropContext* context = nullptr;
  HHandle device = nullptr;
  CGrRecorder recorder;
};

void BM_AnimatedSkillIcons(benchmark::State& state) {
  Stage stage;
  SkillImageIconCacheAddRef();
  const u32 holder = FrameCreate(0, 0, 1, &FrameBaseProc, nullptr, nullptr);
  const float pos[2] = {0, 0}, size[2] = {SIZE * COLUMNS, SIZE * ICONS / COLUMNS};
  FrameSetRect(holder, pos, size);
  for (u32 i = 0; i < ICONS; ++i) {
    const u32 image = FrameCreate(holder, GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME, i,
                                  &GmCtlSkImageProc, nullptr, nullptr);
    Stage::Place(image, i);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(1 + i % 16), nullptr);
    // A long recharge (it keeps turning) and a fill a quarter to full.
    float sweep[2] = {1e6f, 1e6f + float(i)};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, sweep, nullptr);
    const u32 adrenaline[2] = {25 + i % 75, 100};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, const_cast<u32*>(adrenaline),
                     nullptr);
  }
  stage.Frame();
  for (auto _ : state)
    stage.Frame();
  state.counters["icons/s"] =
      benchmark::Counter(double(state.iterations()) * ICONS, benchmark::Counter::kIsRate);
  FrameDestroy(holder);
  SkillImageIconCacheRelease();
}
BENCHMARK(BM_AnimatedSkillIcons)->Unit(benchmark::kMicrosecond);

// The reference: a frame per icon that adds its icon as one art quad and
// has it rebuilt every frame.
u32 PlainIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &FrameBaseProc;
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (done->invalidLayers & 1u) {
      char16_t art[3];
      FileIdToName(12420 + hdr->frameId % 4, art);
      const float at[2] = {0, 0}, cell[2] = {32, 32};
      FrameAddArtContent(hdr->frameId, done->clientRect, art, Coord2u{32, 32}, at, cell, 7, 0, 0,
                         nullptr);
    }
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_TICK) {
    FrameClearContentLayers(hdr->frameId, 1);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void BM_PlainIconQuads(benchmark::State& state) {
  Stage stage;
  const u32 holder = FrameCreate(0, 0, 1, &FrameBaseProc, nullptr, nullptr);
  const float pos[2] = {0, 0}, size[2] = {SIZE * COLUMNS, SIZE * ICONS / COLUMNS};
  FrameSetRect(holder, pos, size);
  for (u32 i = 0; i < ICONS; ++i) {
    const u32 icon = FrameCreate(holder, 0, i, &PlainIconProc, nullptr, nullptr);
    Stage::Place(icon, i);
    FrameRegisterMessage(icon, FRAME_MSG_TICK);
  }
  stage.Frame();
  for (auto _ : state)
    stage.Frame();
  state.counters["icons/s"] =
      benchmark::Counter(double(state.iterations()) * ICONS, benchmark::Counter::kIsRate);
  FrameDestroy(holder);
}
BENCHMARK(BM_PlainIconQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ratio = reporter.Ratio("BM_PlainIconQuads", "BM_AnimatedSkillIcons");
  if (ratio > 0)
    std::printf("animated skill icons vs plain icon quads: %.2fx the plain quads' speed\n", ratio);
  benchmark::Shutdown();
  return 0;
}
