// The slider: an integer value in a range, chosen by dragging a thumb along
// a track, by pressing on the track (the thumb walks toward the press one
// value at a time on frame timer 0: at once, after 0.25 s, then every
// 1 / (max - min) s) or with the arrow keys. The value is kept as a fraction
// of the range; the thumb shows at the nearest integer value. It asks itself
// for its metrics (message 73) and paints through requests to itself. A
// slider with an empty range keeps the fraction 0 and ignores keys and track
// presses.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_SLIDER_STYLE_VERTICAL = 0x2000;

constexpr u32 CTL_SLIDER_MSG_SET_RANGE = 70;  // msg: const s32[2] {min, max}
constexpr u32 CTL_SLIDER_MSG_SET_VALUE = 71;  // msg: value
constexpr u32 CTL_SLIDER_MSG_GET_VALUE = 72;  // param: s32*
constexpr u32 CTL_SLIDER_MSG_METRICS = 73;    // param: CtlSliderMetrics*

constexpr u32 CTL_SLIDER_NOTIFY_PRESS = 6;
constexpr u32 CTL_SLIDER_NOTIFY_VALUE = 7;    // value: the new integer value
constexpr u32 CTL_SLIDER_NOTIFY_RELEASE = 8;  // value: the integer value

constexpr u32 CTL_SLIDER_PAINT_TRACK = 1;
constexpr u32 CTL_SLIDER_PAINT_THUMB = 2;
constexpr u32 CTL_SLIDER_COLOR_TRACK = 0xFFC8C8C8;
constexpr u32 CTL_SLIDER_COLOR_THUMB = 0xFF808080;
constexpr u32 CTL_SLIDER_COLOR_THUMB_DISABLED = 0xFFC8C8C8;

struct CtlSliderMetrics {
  float trackThickness;
  float thumbHeight;
  float thumbWidth;
};

u32 CtlSliderProc(const FrameMsgHeader* hdr, void* msg, void* param);
