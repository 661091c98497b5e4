// The diagnostics line of the game view ("Perf", made only with
// command-line flag 21): every second the frame and network figures as
// text 1115, and one performance graph "Sounds" that all line frames share,
// sampled every frame from the sound statistics.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_PERF_SERIES = 5;
constexpr u32 GM_PERF_CHILD_TEXT = 0;

u32 GmPerfProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The five samples of the sound graph from the sound statistics 0 to 4
// (statistic 3, bytes, in megabytes).
void GmPerfSoundSamples(const u32 stats[GM_PERF_SERIES], float out[GM_PERF_SERIES]);
// Whether the shared graph exists (for tests).
bool GmPerfHasGraph();
// Refreshes every line's text at once, as the second's timer does.
void GmPerfRefreshLines();
