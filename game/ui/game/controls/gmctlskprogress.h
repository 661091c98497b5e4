// The skill progress control: a skill icon with a timed bar beside it (wide
// controls) or below it, and short glow pulses on the icon and the bar; the
// display of a skill being used or warmed up.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_CTL_SK_PROGRESS_STYLE_NO_ICON = 0x1000;
constexpr u32 GM_CTL_SK_PROGRESS_MSG_PULSE = 70;
constexpr u32 GM_CTL_SK_PROGRESS_MSG_PULSE_FULL = 71;
constexpr u32 GM_CTL_SK_PROGRESS_MSG_DONE = 72;
constexpr u32 GM_CTL_SK_PROGRESS_MSG_GET_SKILL = 73;  // param: u32*
constexpr u32 GM_CTL_SK_PROGRESS_MSG_SET_SKILL = 74;
constexpr u32 GM_CTL_SK_PROGRESS_MSG_SET_TIME = 75;   // msg: const float* seconds
enum : u32 {
  GM_CTL_SK_PROGRESS_CHILD_ICON = 0,
  GM_CTL_SK_PROGRESS_CHILD_GLOW_ICON = 1,
  GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR = 2,
  GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR_LONG = 3,
  GM_CTL_SK_PROGRESS_CHILD_BAR = 4,
};
u32 GmCtlSkProgressProc(const FrameMsgHeader* hdr, void* msg, void* param);

// A glow pulse: a nine-part stretched art that fades in to its opacity and,
// unless the fade-out time is infinite, out again.
struct GmCtlSkProgressGlowCreate {
  const char16_t* artworkStaticFilename;
  u32 artWidth, artHeight;
  float insets[4];
  float fadeIn, opacity, fadeOut;
};
u32 GmCtlSkProgressGlowProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Where the icon and the bar go in a control of w x h: wide (w / h above
// 1.2) puts the bar right of the icon, else below it (or above the control
// while it stands in the lower half of the screen). Rectangles are
// {x, y, width, height}, y up.
struct GmCtlSkProgressLayout {
  bool wide;
  float icon[4];
  float bar[4];
};
GmCtlSkProgressLayout GmCtlSkProgressArrange(float w, float h, float barHeight, bool icon,
                                             bool lowerHalf);
