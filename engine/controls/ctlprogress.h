// The progress bar: fills in proportion to a current value out of a
// maximum, optionally shows a text on it (its own coded text, the
// percentage or "current / maximum"), and can run toward an end by itself
// at a number of increments per second on the frame tick. A bar taller than
// wide fills upward. It draws through message 78 to itself, so a skin may
// draw the same record with art; the rotation helpers serve skins that draw
// vertical bars with horizontal art. Products and percentages are worked
// out in 64 bits; a percentage of a maximum of 0 reads "0%".
#pragma once

#include "engine/controls/ctl.h"
#include "engine/gr/grmodel.h"

constexpr u32 CTL_PROGRESS_STYLE_PERCENT = 0x2000;
constexpr u32 CTL_PROGRESS_STYLE_VALUES = 0x4000;
constexpr u32 CTL_PROGRESS_AUTO_TEXT_STYLE_MASK = 0x6000;

constexpr u32 CTL_PROGRESS_MSG_GET_CURRENT = 70;  // param: u32*
constexpr u32 CTL_PROGRESS_MSG_GET_MAX = 71;      // param: u32*
constexpr u32 CTL_PROGRESS_MSG_SET_CURRENT = 72;  // msg: value
constexpr u32 CTL_PROGRESS_MSG_SET_RATE = 73;     // msg: const float* increments per second
constexpr u32 CTL_PROGRESS_MSG_SET_MAX = 74;      // msg: value
constexpr u32 CTL_PROGRESS_MSG_SET_PERCENT = 75;  // msg: percent
constexpr u32 CTL_PROGRESS_MSG_SET_TEXT = 76;     // msg: coded text or null
constexpr u32 CTL_PROGRESS_MSG_DRAW_TEXT = 77;    // msg: FrameTextLayoutRecord
constexpr u32 CTL_PROGRESS_MSG_DRAW = 78;         // msg: const CtlProgressPaint*
constexpr u32 CTL_PROGRESS_MSG_REDRAW = 79;       // msg: part mask

constexpr u32 CTL_PROGRESS_NOTIFY_STOPPED = 6;
constexpr u32 CTL_PROGRESS_PAINT_BAR = 1;

struct CtlProgressPaint {
  u32 layerMask;
  float contentRect[4];
  float frameRect[4];
  u32 current;
  u32 maximum;
  const char16_t* text;  // null when empty
};

u32 CtlProgressProc(const FrameMsgHeader* hdr, void* msg, void* param);
bool CtlProgressRectIsVertical(const float rect[4]);
void CtlProgressRotateRect(float rect[4]);
void CtlProgressDrawQuads(u32 count, const HGrModel* models);
