// The scroll bar: a position in an integer range with a page size, shown as
// two arrows, a track and a thumb. It never moves its position for the user:
// every press, drag, key and repeat becomes a notification to its owner,
// which answers by setting the position (message 78); only a smooth scroll
// (message 75) moves it, over 0.25 s of frame ticks. It asks itself for its
// metrics (message 70) and draws every part as a paint request to itself,
// so a skin stacked above it changes its look. Repeats run on frame timer 0.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_SCROLL_STYLE_HORIZONTAL = 0x2000;
constexpr u32 CTL_SCROLL_STYLE_REVERSED = 0x4000;
constexpr u32 CTL_SCROLL_STYLE_ARROWS_ONLY = 0x8000;

// Control messages.
constexpr u32 CTL_SCROLL_MSG_METRICS = 70;      // param: CtlScrollMetrics* (a skin answers)
constexpr u32 CTL_SCROLL_MSG_GET_ELEMENT = 71;  // param: u32*
constexpr u32 CTL_SCROLL_MSG_GET_SIZE = 72;     // param: u32*
constexpr u32 CTL_SCROLL_MSG_GET_POS = 73;      // param: s32*
constexpr u32 CTL_SCROLL_MSG_GET_RANGE = 74;    // param: s32[2]
constexpr u32 CTL_SCROLL_MSG_SMOOTH = 75;       // msg: signed amount
constexpr u32 CTL_SCROLL_MSG_SHOW_RANGE = 76;   // msg: const s32[2]
constexpr u32 CTL_SCROLL_MSG_SET_SIZE = 77;     // msg: page size
constexpr u32 CTL_SCROLL_MSG_SET_POS = 78;      // msg: position
constexpr u32 CTL_SCROLL_MSG_SET_RANGE = 79;    // msg: const s32[2] {min, max}

// Notifications.
constexpr u32 CTL_SCROLL_NOTIFY_STEP_INC = 6;
constexpr u32 CTL_SCROLL_NOTIFY_STEP_DEC = 7;
constexpr u32 CTL_SCROLL_NOTIFY_PAGE_INC = 8;
constexpr u32 CTL_SCROLL_NOTIFY_PAGE_DEC = 9;
constexpr u32 CTL_SCROLL_NOTIFY_POS = 10;  // value: the new position

// Elements under a press.
constexpr u32 CTL_SCROLL_NONE = 0;
constexpr u32 CTL_SCROLL_ARROW_INC = 1;
constexpr u32 CTL_SCROLL_ARROW_DEC = 2;
constexpr u32 CTL_SCROLL_PAGE_INC = 3;
constexpr u32 CTL_SCROLL_PAGE_DEC = 4;
constexpr u32 CTL_SCROLL_THUMB = 5;

// Paint kinds (first word of the paint requests) and their default colours.
constexpr u32 CTL_SCROLL_PAINT_ARROW_INC = 1;
constexpr u32 CTL_SCROLL_PAINT_ARROW_DEC = 2;
constexpr u32 CTL_SCROLL_PAINT_TRACK = 3;
constexpr u32 CTL_SCROLL_PAINT_THUMB = 4;
constexpr u32 CTL_SCROLL_COLOR_ARROW = 0xFF606060;
constexpr u32 CTL_SCROLL_COLOR_TRACK = 0xFFC8C8C8;
constexpr u32 CTL_SCROLL_COLOR_THUMB = 0xFF808080;

struct CtlScrollMetrics {
  float thickness;
  float arrowLength;
};

u32 CtlScrollProc(const FrameMsgHeader* hdr, void* msg, void* param);
bool CtlScrollIsNeeded(u32 frameId);
void CtlScrollGetRange(s32 out[2], u32 frameId);
