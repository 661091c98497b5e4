// One rendered frame of the interface in frames per second: a form of 500
// frames, each with a background and a four-letter label (2,000 characters
// in all), ticked, laid out and drawn by the frame system onto a device over
// the recording back end (only the frame and core side is timed). Steady:
// nothing changed since the last frame, the render list is replayed. Full:
// every frame is placed and painted again, text layout included.
#include <benchmark/benchmark.h>

#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"

namespace {

constexpr u32 COLUMNS = 25;
constexpr u32 ROWS = 20;  // 500 frames
constexpr u32 LABEL_CHARS = 4;

const char16_t* const LABELS[4] = {u"Axe1", u"Bow2", u"Cap3", u"Dirk"};

u32 LabelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &FrameBaseProc;
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (done->invalidLayers & (1u << FRAME_LAYER_TEXT)) {
      FrameAddTextContent(hdr->frameId, LABELS[hdr->frameId % 4], LABEL_CHARS, done->clientRect,
                          FRAME_TEXT_CENTRE_X | FRAME_TEXT_CENTRE_Y, FRAME_TEXT_STYLE_DEFAULT, 0,
                          0, nullptr, nullptr, FRAME_LAYER_TEXT);
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

struct Form {
  Form() {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
    float screen[2];
    FrameGetScreenDims(screen);
    const float size[2] = {screen[0] / COLUMNS, screen[1] / ROWS};
    for (u32 i = 0; i < COLUMNS * ROWS; ++i) {
      u32 id = FrameCreate(0, 0, 0, &LabelProc, nullptr, nullptr);
      const float pos[2] = {size[0] * float(i % COLUMNS), size[1] * float(i / COLUMNS)};
      FrameSetRect(id, pos, size);
      ids.push_back(id);
    }
  }
  ~Form() {
    FrameShutdown();
    HandleClose(device);
  }
  void Frame() {
    FrameTick(16);
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
    recorder.Clear();
  }
  CGrRecorder recorder;
  HGrDevice device = nullptr;
  std::vector<u32> ids;
};

void BM_SteadyFrame(benchmark::State& state) {
  Form form;
  form.Frame();
  for (auto _ : state)
    form.Frame();
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

void BM_FullRebuildFrame(benchmark::State& state) {
  Form form;
  form.Frame();
  for (auto _ : state) {
    FrameResetAllPlacements();
    for (u32 id : form.ids)
      FrameClearContent(id);
    form.Frame();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRebuildFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
