// The loading screen (child 0 of the UI state frame): a full-screen
// picture of the destination (a rendered view of the map when the device
// can read its back buffer back, else the region's picture), the mission's
// name, a progress bar with a line of download progress and a line of
// remaining work, the game server's address once it is known, and the band
// art along the top and bottom. Control message 70 fades it out over 1.5 s;
// the frame is destroyed when the fade ends. One loading screen at a time.
//
// Event-pump thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// The create record: the destination mission, non-zero to draw the
// background from a rendered view of the map, and the download tracking
// flag (with it set the remaining count is reported as unknown).
struct LdLoadStart {
  u32 mission;
  u32 preview;
  u32 track;
};

// Children.
constexpr u32 LD_CHILD_HEADER = 0;
constexpr u32 LD_CHILD_SERVER = 1;
constexpr u32 LD_CHILD_PROGRESS = 2;
constexpr u32 LD_CHILD_MISSION = 3;
constexpr u32 LD_CHILD_PROGRESS_TEXT = 4;
constexpr u32 LD_CHILD_REMAINING_TEXT = 5;
constexpr u32 LD_CHILD_BACKGROUND = 6;
constexpr u32 LD_CHILD_FOOTER = 8;

// Control message: close (fade out, then destroy).
constexpr u32 LD_MSG_CLOSE = 70;

// The mission whose region picture is shown even when a preview is asked.
constexpr u32 LD_MISSION_NO_PREVIEW = 855;
// Art: the region pictures (region 1..26, anything else the default) and the
// header band.
constexpr u32 LD_REGIONS = 27;
extern const u32 LD_REGION_ART[LD_REGIONS];
constexpr u32 LD_ART_HEADER = 205453;
// Texts of the progress lines.
constexpr u32 LD_TEXT_UNKNOWN_REMAINING = 1;
constexpr u32 LD_TEXT_LITERAL = 8;
constexpr u32 LD_TEXT_CONNECTING = 680;
constexpr u32 LD_TEXT_KILOBYTES = 681;
constexpr u32 LD_TEXT_MEGABYTES = 682;
constexpr u32 LD_TEXT_DECOMPRESSING = 683;
constexpr u32 LD_TEXT_LOADING = 684;
constexpr u32 LD_TEXT_FAILED = 685;
constexpr u32 LD_TEXT_REMAINING = 686;
// Progress texts change at most once in this many milliseconds.
constexpr u32 LD_REFRESH_MS = 100;

u32 LdFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The frame of the loading screen, 0 while none exists.
u32 LdFrameGet();
// The region picture of a mission (the default for an unknown mission or a
// region outside 1..26).
u32 LdFrameRegionArt(u32 mission);

// One line of text: its id and its number parameters.
struct LdTextLine {
  u32 textId;
  u32 count;  // parameters used
  u32 params[3];
};
// The progress line for a download state, byte count and rate (bytes per
// second): false for a state that has no line (the line stays as it was).
bool LdFrameProgressLine(u32 state, u32 bytes, u32 rate, LdTextLine* out);
// The remaining-work line: text 1 for an unknown count (-1 or any other
// negative count), else text 686 with the count.
LdTextLine LdFrameRemainingLine(s32 remaining);
// The coded text of a line.
std::u16string LdFrameEncode(const LdTextLine& line);

// The download module's services the screen uses. Tests give their own
// (null restores the download module's).
struct LdDownloadOps {
  void (*cancelAll)();
  void (*requestManifests)();
  void (*trackSet)(bool hold, bool loadingScreen);
  void (*trackEnd)();
  void (*getProgress)(u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining);
};
void LdFrameSetDownloadOps(const LdDownloadOps* ops);
