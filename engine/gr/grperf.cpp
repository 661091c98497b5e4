#include "engine/gr/grperf.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtrace.h"
#include "engine/gr/img/imgfmt.h"

constexpr u32 GR_PERF_MAX_TOGGLES = 32;
constexpr u32 PERF_FRAME_LIST_MS = 1000;

class CGrPerfGraph : public CDdiIdObject {
 public:
  CGrPerfGraph() : CDdiIdObject(DDI_ID_PERF_GRAPH) {}

  std::u16string m_title;
  std::vector<std::u16string> m_seriesNameCopies;
  std::vector<const char16_t*> m_seriesNames;
  std::vector<u32> m_seriesColors;
  float m_range[2] = {};
  std::vector<std::u16string> m_toggleNameCopies;
  std::vector<const char16_t*> m_toggleNames;
  u32 m_toggleState = 0;
  std::vector<float> m_samples;
};

namespace IGrPerf {

struct FrameRecord {
  u32 counter[GR_COUNTERS];
  u32 ms;
};

struct State {
  State() { frames.push_back(FrameRecord{{}, TimeGetMs()}); }
  u32 counter[GR_COUNTERS] = {};
  std::deque<FrameRecord> frames;  // oldest first
};

State& S() {
  static State s;
  return s;
}

constexpr u32 PERF_GRAPH_KEY = HandleKey("grpg");

}  // namespace IGrPerf

using namespace IGrPerf;

void IGrPerfCounterAdd(u32 counter, u32 value) {
  ASSERTMSG(counter < GR_COUNTERS, "counter < GR_COUNTERS");
  if (counter < GR_COUNTERS) {
    S().counter[counter] += value;
  }
}

void GrPerfCounterAdd(u32 counter, u32 value) {
  ASSERTMSG((counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) ||
                (counter == GR_COUNTER_MATERIAL_PASSES) ||
                (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) ||
                (counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) ||
                (counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == GR_COUNTER_VIDMEM_TOTAL),
            "(counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) || "
            "(counter == GR_COUNTER_MATERIAL_PASSES) || "
            "(counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || "
            "(counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || "
            "(counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == GR_COUNTER_VIDMEM_TOTAL)");
  // The value still counts when the assertion is answered, but an index
  // past the counters is never written.
  if (counter < GR_COUNTERS) {
    S().counter[counter] += value;
  }
}

u32 GrPerfGetCounter(u32 counter, u32 period) {
  ASSERTMSG(counter < GR_COUNTERS, "counter < GR_COUNTERS");
  ASSERTMSG(period < GR_PERIODS, "period < GR_PERIODS");
  if (counter >= GR_COUNTERS || period >= GR_PERIODS) {
    return 0;
  }
  State& s = S();
  const FrameRecord& newest = s.frames.back();
  const FrameRecord& oldest = s.frames.front();
  switch (period) {
    case GR_PERIOD_FRAME_AVERAGE: {
      u32 d = newest.counter[counter] - oldest.counter[counter];
      u32 f = newest.counter[GR_COUNTER_FRAMES] - oldest.counter[GR_COUNTER_FRAMES];
      ASSERTMSG(f, "frames");
      // Before the first end of frame there is no frame to divide by.
      return f ? (d + f / 2) / f : 0;
    }
    case GR_PERIOD_CURRENT_FRAME:
      return s.counter[counter] - newest.counter[counter];
    case GR_PERIOD_LAST_FRAME:
      if (s.frames.size() < 2) {
        return 0;
      }
      return newest.counter[counter] - s.frames[s.frames.size() - 2].counter[counter];
    case GR_PERIOD_LIST_TOTAL:
      return newest.counter[counter] - oldest.counter[counter];
    default:
      return newest.counter[counter];
  }
}

void GrPerfFrameAdvance() {
  State& s = S();
  s.counter[GR_COUNTER_FRAMES] += 1;
  ASSERTMSG(s.counter[GR_COUNTER_FRAMES] == s.frames.back().counter[GR_COUNTER_FRAMES] + 1,
            "counter[GR_COUNTER_FRAMES] == m_frameList.Tail()->counter[GR_COUNTER_FRAMES] + 1");
  FrameRecord record;
  std::copy(s.counter, s.counter + GR_COUNTERS, record.counter);
  record.ms = TimeGetMs();
  s.frames.push_back(record);
  // Keep the last record whose successor is less than a second older than
  // the new record, and everything after it.
  while (s.frames.size() >= 2 && s32(record.ms - s.frames[1].ms) >= s32(PERF_FRAME_LIST_MS)) {
    s.frames.pop_front();
  }
}

CGrPerfGraph* IGrPerfGraphCreate(const char16_t* title, u32 seriesCount,
                                 const char16_t* const* seriesNames, const u32* seriesColors,
                                 const GrPerfRange& range, u32 toggleCount,
                                 const char16_t* const* toggleNames) {
  ASSERT(title);
  ASSERT(seriesCount);
  ASSERTMSG(seriesNames, "seriesName");
  ASSERTMSG(seriesColors, "seriesColor");
  ASSERT(toggleCount <= 32);
  if (!title || !seriesCount || !seriesNames || !seriesColors ||
      toggleCount > GR_PERF_MAX_TOGGLES) {
    return nullptr;
  }
  auto* graph = new CGrPerfGraph;
  graph->m_title = title;
  for (u32 i = 0; i < seriesCount; ++i) {
    graph->m_seriesNameCopies.emplace_back(seriesNames[i]);
  }
  for (const std::u16string& name : graph->m_seriesNameCopies) {
    graph->m_seriesNames.push_back(name.c_str());
  }
  graph->m_seriesColors.assign(seriesColors, seriesColors + seriesCount);
  graph->m_range[0] = range.min;
  graph->m_range[1] = range.max;
  for (u32 i = 0; i < toggleCount; ++i) {
    graph->m_toggleNameCopies.emplace_back(toggleNames[i]);
  }
  for (const std::u16string& name : graph->m_toggleNameCopies) {
    graph->m_toggleNames.push_back(name.c_str());
  }
  graph->m_samples.assign(seriesCount, 0.0f);
  graph->m_refCount.fetch_add(1);
  return graph;
}

void IGrPerfGraphRelease(CGrPerfGraph* graph) {
  if (graph->m_refCount.fetch_sub(1) == 1) {
    delete graph;
  }
}

u32 IGrPerfGraphGetId(const CGrPerfGraph* graph) {
  return graph->m_id;
}

void IGrPerfGraphAddSample(CGrPerfGraph* graph, const float* samples) {
  std::copy(samples, samples + graph->m_samples.size(), graph->m_samples.begin());
  auto* cmd = static_cast<DdiCmdPerfGraphSample*>(
      IGrDeviceAllocCommand(u32(IGrDeviceGetDefaultId()), 2, sizeof(DdiCmdPerfGraphSample)));
  cmd->hdr.type = DDI_CMD_PERF_GRAPH_SAMPLE;
  cmd->graphId = graph->m_id;
  cmd->samples = graph->m_samples.data();
}

HGrPerfGraph GrPerfGraphCreate(const char16_t* title, u32 seriesCount,
                               const char16_t* const* seriesNames, const u32* seriesColors,
                               const GrPerfRange& range, u32 toggleCount,
                               const char16_t* const* toggleNames) {
  CGrPerfGraph* graph = IGrPerfGraphCreate(title, seriesCount, seriesNames, seriesColors, range,
                                           toggleCount, toggleNames);
  if (!graph) {
    return nullptr;
  }
  HGrPerfGraph handle = HandleCreate(graph, "HGrPerfGraph", PERF_GRAPH_KEY);
  graph->m_refCount.fetch_sub(1);  // the handle holds the only reference
  return handle;
}

void GrPerfGraphAddSample(HGrPerfGraph graph, const float* samples) {
  auto* ptr = GrIdFromHandle<CGrPerfGraph>(graph, PERF_GRAPH_KEY, DDI_ID_PERF_GRAPH);
  IGrPerfGraphAddSample(ptr, samples);
}

void DdiPerfGraphGetData(u32 graphId, const char16_t** title, u32* seriesCount,
                         const char16_t* const** seriesNames, const u32** seriesColors,
                         const float** range, u32* toggleCount,
                         const char16_t* const** toggleNames, u32* toggleState) {
  if (!GrIdIsValid(DDI_ID_PERF_GRAPH, graphId)) {
    *seriesCount = 0;
    *toggleCount = 0;
    return;
  }
  auto* graph = GrIdGet<CGrPerfGraph>(DDI_ID_PERF_GRAPH, graphId);
  *title = graph->m_title.c_str();
  *seriesCount = u32(graph->m_seriesNames.size());
  *seriesNames = graph->m_seriesNames.data();
  *seriesColors = graph->m_seriesColors.data();
  *range = graph->m_range;
  *toggleCount = u32(graph->m_toggleNames.size());
  *toggleNames = graph->m_toggleNames.data();
  *toggleState = graph->m_toggleState;
}

void DdiPerfGraphSetToggles(u32 graphId, u32 state) {
  GrIdGet<CGrPerfGraph>(DDI_ID_PERF_GRAPH, graphId)->m_toggleState = state;
}

void GrPerfNoteSlowBlit(u32 word0, u32 word1, const char* caller, u32 destFormat,
                        u32 sourceFormat, u32 bltFlags) {
  char source[32];
  char dest[32];
  StrToUtf8(source, ImgFmtGetName(GrPixelFormat(sourceFormat)), sizeof(source));
  StrToUtf8(dest, ImgFmtGetName(GrPixelFormat(destFormat)), sizeof(dest));
  IGrTrace("%s: No direct blitter for conversion from %s to %s%s%s%s", caller, source, dest,
           (bltFlags & 1) ? " (blending)" : "", (bltFlags & 4) ? " (preserve rgb)" : "",
           (bltFlags & 2) ? " (preserve alpha)" : "");
}
