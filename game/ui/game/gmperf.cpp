// The diagnostics line and its sound graph (gmperf.h).
#include "game/ui/game/gmperf.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/gr/grperf.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "net/msg/msgperf.h"

// Named after the file: the library's files compile in batches.
namespace gmperf_impl {

constexpr u32 TEXT_PERF_LINE = 1115;
constexpr u32 PERF_TEXT_COLOUR = 0xFFFFFFFF;
constexpr u32 PERF_TEXT_FLAGS = 16;
constexpr float PERF_SECONDS = 1.0f;
constexpr float MEGABYTE = 1.0f / 1048576.0f;

std::vector<u32> s_perfLines;
HGrPerfGraph s_soundGraph = nullptr;

void PerfTimer(const EventHeader&, const void*) {
  GmPerfRefreshLines();
  EventSetTimer(PERF_SECONDS, &PerfTimer, 0);
}

void StartGraph() {
  static const char16_t* const names[GM_PERF_SERIES] = {u"Sounds", u"Streams", u"Scripts",
                                                        u"Memory", u"Cache Misses"};
  static const u32 colours[GM_PERF_SERIES] = {0xFF00FF00, 0xFFFFFF40, 0xFF8080FF, 0xFFFF0000,
                                              0xFFFF00FF};
  s_soundGraph = GrPerfGraphCreate(u"Sounds", GM_PERF_SERIES, names, colours, GrPerfRange{0, 100},
                                   0, nullptr);
  if (EventContextGetActive())
    EventSetTimer(PERF_SECONDS, &PerfTimer, 0);
}

void StopGraph() {
  if (EventContextGetActive())
    EventKillTimer(&PerfTimer, 0);
  if (s_soundGraph)
    HandleClose(s_soundGraph);
  s_soundGraph = nullptr;
}

void Sample() {
  if (!s_soundGraph)
    return;
  u32 stats[GM_PERF_SERIES];
  for (u32 i = 0; i < GM_PERF_SERIES; ++i)
    stats[i] = SndGetStat(i);
  float samples[GM_PERF_SERIES];
  GmPerfSoundSamples(stats, samples);
  GrPerfGraphAddSample(s_soundGraph, samples);
}

}  // namespace gmperf_impl

void GmPerfSoundSamples(const u32 stats[GM_PERF_SERIES], float out[GM_PERF_SERIES]) {
  for (u32 i = 0; i < GM_PERF_SERIES; ++i)
    out[i] = float(stats[i]);
  out[3] *= gmperf_impl::MEGABYTE;
}

bool GmPerfHasGraph() {
  return gmperf_impl::s_soundGraph != nullptr;
}

void GmPerfRefreshLines() {
  using namespace gmperf_impl;
  const u32 triangles = GrPerfGetCounter(GR_COUNTER_TRIANGLES_BINNED, GR_PERIOD_LAST_FRAME);
  const u32 frames = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LIST_TOTAL);
  const u32 rate = std::max(MsgPerfGetRate(1), MsgPerfGetRate(0));
  const std::u16string coded = TextEncodeParams(TEXT_PERF_LINE, TEXT_PARAM_NUM1, triangles,
                                                TEXT_PARAM_NUM1 + 1, frames,
                                                TEXT_PARAM_NUM1 + 2, rate);
  for (u32 line : s_perfLines)
    if (const u32 text = FrameGetChild(line, GM_PERF_CHILD_TEXT))
      CtlTextSetCodedText(text, coded.c_str());
}

u32 GmPerfProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmperf_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (const u32 text = FrameCreate(frame, 0, GM_PERF_CHILD_TEXT, &CtlTextProc, nullptr,
                                       nullptr)) {
        u32 colour = PERF_TEXT_COLOUR;
        FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
        FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(PERF_TEXT_FLAGS), nullptr);
        FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
      }
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
      if (s_perfLines.empty())
        StartGraph();
      s_perfLines.push_back(frame);
      FrameRegisterMessage(frame, FRAME_MSG_PRE_RENDER);
      return 0;
    case FRAME_MSG_DESTROY:
      s_perfLines.erase(std::remove(s_perfLines.begin(), s_perfLines.end(), frame),
                        s_perfLines.end());
      if (s_perfLines.empty())
        StopGraph();
      return 0;
    case FRAME_MSG_PRE_RENDER:
      // One sample a frame, from the first line only.
      if (!s_perfLines.empty() && s_perfLines.front() == frame)
        Sample();
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 text = FrameGetChild(frame, GM_PERF_CHILD_TEXT)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(text, pos, size);
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
