// Performance counters and graphs. Eighteen cumulative counters (never reset)
// count what the core and the back end do; every end of frame records a
// snapshot of them with the millisecond clock, and the list of snapshots
// reaches back at least one second, which answers the five query periods.
// Performance graphs (HGrPerfGraph, DDI id type 6) hold a title, coloured
// series, a value range and toggles; each sample set reaches the back end as
// command 30 with the next flush of the default device.
//
// Counters and graphs belong to the render thread; nothing here locks.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 GR_COUNTERS = 18;
constexpr u32 GR_PERIODS = 5;

constexpr u32 GR_COUNTER_RENDER_CALLS = 0;
constexpr u32 GR_COUNTER_MODELS_BINNED = 1;
constexpr u32 GR_COUNTER_DRAW_CALLS = 2;
constexpr u32 GR_COUNTER_FONT_FRAMES = 3;
constexpr u32 GR_COUNTER_FRAMES = 4;
constexpr u32 GR_COUNTER_LIGHT_FRAMES = 5;
constexpr u32 GR_COUNTER_MATERIALS = 6;
constexpr u32 GR_COUNTER_MATERIAL_PASSES = 7;
constexpr u32 GR_COUNTER_RENDER_MODELS = 8;
constexpr u32 GR_COUNTER_CULL_GRID = 9;
constexpr u32 GR_COUNTER_SUBMODELS_OF_MODELS = 10;
constexpr u32 GR_COUNTER_SUBMODELS_BINNED = 11;
constexpr u32 GR_COUNTER_TRIANGLES_BINNED = 12;
constexpr u32 GR_COUNTER_VERTICES_BINNED = 13;
constexpr u32 GR_COUNTER_VERTICES_HARDWARE_TRANSFORM = 14;
constexpr u32 GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM = 15;
constexpr u32 GR_COUNTER_VIDMEM_RESOURCES = 16;
constexpr u32 GR_COUNTER_VIDMEM_TOTAL = 17;

// Periods of GrPerfGetCounter.
constexpr u32 GR_PERIOD_FRAME_AVERAGE = 0;
constexpr u32 GR_PERIOD_CURRENT_FRAME = 1;
constexpr u32 GR_PERIOD_LAST_FRAME = 2;
constexpr u32 GR_PERIOD_LIST_TOTAL = 3;
constexpr u32 GR_PERIOD_SINCE_START = 4;

using HGrPerfGraph = HHandle;

// The back end's entry (callback slot 20): asserts unless the counter is one
// the back end owns (2, 6, 7, 14..17); an index out of range is not added.
void GrPerfCounterAdd(u32 counter, u32 value);
// The core's own additions.
void IGrPerfCounterAdd(u32 counter, u32 value);
u32 GrPerfGetCounter(u32 counter, u32 period);
// Counts a frame and records it (the device's end of frame).
void GrPerfFrameAdvance();

struct GrPerfRange {
  float min;
  float max;
};

class CGrPerfGraph;
HGrPerfGraph GrPerfGraphCreate(const char16_t* title, u32 seriesCount,
                               const char16_t* const* seriesNames, const u32* seriesColors,
                               const GrPerfRange& range, u32 toggleCount,
                               const char16_t* const* toggleNames);
void GrPerfGraphAddSample(HGrPerfGraph graph, const float* samples);
// A graph without a handle, holding one reference for its owner (the
// device's frame-time graph); IGrPerfGraphRelease drops it.
CGrPerfGraph* IGrPerfGraphCreate(const char16_t* title, u32 seriesCount,
                                 const char16_t* const* seriesNames, const u32* seriesColors,
                                 const GrPerfRange& range, u32 toggleCount,
                                 const char16_t* const* toggleNames);
void IGrPerfGraphAddSample(CGrPerfGraph* graph, const float* samples);
void IGrPerfGraphRelease(CGrPerfGraph* graph);
u32 IGrPerfGraphGetId(const CGrPerfGraph* graph);

// Back-end callbacks (slots 21, 22). A graph id that is no longer valid
// answers no series and no toggles.
void DdiPerfGraphGetData(u32 graphId, const char16_t** title, u32* seriesCount,
                         const char16_t* const** seriesNames, const u32** seriesColors,
                         const float** range, u32* toggleCount,
                         const char16_t* const** toggleNames, u32* toggleState);
void DdiPerfGraphSetToggles(u32 graphId, u32 state);

// A conversion without a direct blitter: forms the note for the trace sink,
// which discards it.
void GrPerfNoteSlowBlit(u32 word0, u32 word1, const char* caller, u32 destFormat,
                        u32 sourceFormat, u32 bltFlags);
