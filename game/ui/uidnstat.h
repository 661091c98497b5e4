// The status indicator, frame class "DnStat": a 16 x 16 light showing the
// quality of the connection to the login server (one of three coloured
// cells, none before the first round trip is known), an image shown while
// content downloads in the background, and a tooltip with the frame rate,
// the round trips, the game server's address and the amount downloaded.
// The pre-game screen places it as its child 3, the game view as child 77.
//
// The download image shows from the tick that sees downloads begin, stays
// while they run and for 3 seconds after the amount last changed; when it
// hides, the indicator's download tracking ends, so the next download
// counts from zero. While the indicator is disabled (a map loads; the
// loading screen tracks the download itself) the image never shows.
#pragma once

#include <functional>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

constexpr u32 DNSTAT_ART_QUALITY = 277147;  // three 16 x 16 cells in 64 x 16
constexpr u32 DNSTAT_ART_DOWNLOAD = 8976;   // the download image, 16 x 16
constexpr u32 DNSTAT_SIZE = 16;
constexpr u32 DNSTAT_CHILD_DOWNLOAD = 0;
// Quality cells: good, fair, poor, and none drawn.
constexpr u32 DNSTAT_CELL_GOOD = 0;
constexpr u32 DNSTAT_CELL_FAIR = 1;
constexpr u32 DNSTAT_CELL_POOR = 2;
constexpr u32 DNSTAT_CELL_NONE = 3;
constexpr float DNSTAT_FAIR_MS = 250;
constexpr float DNSTAT_POOR_MS = 750;
constexpr float DNSTAT_LINGER_SECONDS = 3.0f;  // the image stays after the last change
constexpr float DNSTAT_PERIOD_SECONDS = 1.0f;  // the latency and tooltip refresh
// Texts of the tooltip: frames a second; round trips (last, average); the
// game server's address; kilobytes; megabytes of 1,024,000 bytes with one
// decimal. String 2 is a line break, string 8 holds one coded text.
constexpr u32 DNSTAT_TEXT_FPS = 47357;
constexpr u32 DNSTAT_TEXT_LATENCY = 47339;
constexpr u32 DNSTAT_TEXT_ADDRESS = 47338;
constexpr u32 DNSTAT_TEXT_KB = 47336;
constexpr u32 DNSTAT_TEXT_MB = 47337;
constexpr u32 DNSTAT_TEXT_BREAK = 2;
constexpr u32 DNSTAT_TEXT_WRAP = 8;

u32 DnStatProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Allows the download image (true at start). Disabling while this module's
// tracking runs ends it at once; a shown image hides on the next tick.
void DnStatEnable(bool enable);
bool DnStatIsEnabled();
// Whether an indicator holds download tracking now.
bool DnStatIsTracking();

// A round-trip sample of the login connection for the indicator `frame`
// (its timer takes one from the network client each second): the quality
// cell and the tooltip follow it.
void DnStatSetRoundTrips(u32 frame, u32 lastMs, u32 averageMs);
// The indicator's quality cell (DNSTAT_CELL_*), DNSTAT_CELL_NONE for a frame
// that is no indicator.
u32 DnStatGetCell(u32 frame);

// The cell of a sample: none when both round trips are 0, else by the last
// round trip: below 250 ms good, below 750 ms fair, else poor.
u32 DnStatQualityCell(u32 lastMs, u32 averageMs);
// The tooltip's coded text: the frame rate line, then (each after two line
// breaks) the round trips when either is non-zero, the game server's
// address when `address` is non-empty, and the amount downloaded when
// non-zero.
void DnStatBuildTip(TextBuffer* out, u32 framesPerSecond, u32 lastMs, u32 averageMs,
                    const char16_t* address, u32 downloaded);

// One tick of the download image, the indicator's `shown` and `amount`
// and the module's `tracking` flag changed in place. `downloading` tells
// whether downloads are outstanding; `readAmount` reads the amount
// downloaded since tracking started (only once tracking runs, after the
// start); `startTracking`, `endTracking` and `show` do the work.
struct DnStatDownload {
  float quietSeconds;  // since the amount last changed; +infinity at creation
  u32 amount;
  bool shown;
};
struct DnStatTickWork {
  std::function<void()> startTracking;
  std::function<u32()> readAmount;
  std::function<void(bool)> show;
  std::function<void()> endTracking;
};
// True when the amount changed (the tooltip is rebuilt).
bool DnStatTick(DnStatDownload* download, bool* tracking, float seconds, bool enabled,
                bool downloading, const DnStatTickWork& work);
