// The text tooltip: a window gives a frame a fixed markup text as its
// tooltip with FrameSetTooltip(frame, styles, &UiTipTextProc, coded text,
// its byte size); the frame system keeps a copy of the text and builds the
// tooltip from it when the pointer rests on the frame. The tooltip is the
// game UI's tip box (UiCtlTipProc) holding one markup text.
#pragma once

#include "engine/frame/frame.h"

// Tooltip frame styles that narrow the text: 200 units wide at most with
// the first, 600 with the second, else 400.
constexpr u32 UI_TIP_STYLE_NARROW = 0x1000;
constexpr u32 UI_TIP_STYLE_WIDE = 0x2000;
constexpr float UI_TIP_WIDTH_NARROW = 200;
constexpr float UI_TIP_WIDTH_WIDE = 600;
constexpr float UI_TIP_WIDTH = 400;

u32 UiTipTextProc(const FrameMsgHeader* hdr, void* msg, void* param);
