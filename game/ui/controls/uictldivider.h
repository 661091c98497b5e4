// The divider: a line between groups of a window, horizontal or (style
// 0x4000) vertical, light or (0x2000) heavy, in the usual or (0x1000) the
// alternative art. It takes no mouse input.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_DIVIDER_STYLE_ALT = 0x1000;
constexpr u32 UI_DIVIDER_STYLE_HEAVY = 0x2000;
constexpr u32 UI_DIVIDER_STYLE_VERTICAL = 0x4000;
constexpr u32 UI_DIVIDER_ART = 143760;      // 32 x 4, along the line
constexpr u32 UI_DIVIDER_ART_ALT = 329728;  // 32 x 4
constexpr u32 UI_DIVIDER_ART_HEAVY = 294789;  // 32 x 8, nine parts with edges {5, 0, 5, 0}

u32 UiCtlDividerProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Borders {left, bottom, right, top} and the thickness across the line, in
// frame units for a pixel of `unit` units.
void UiDividerBorders(u32 styles, float unit, float out[4]);
float UiDividerThickness(u32 styles, float unit);
