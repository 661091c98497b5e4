// The hint box: a framed box for hints and notices, in the usual, warning
// or alternative look, with an optional close box in its top-right corner
// (hit code FRAME_NC_CLOSE). Its class flags (FrameAddClass) choose both.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_HINT_FLAG_CLOSE = 0x1;
constexpr u32 UI_HINT_FLAG_WARNING = 0x2;
constexpr u32 UI_HINT_FLAG_ALT = 0x4;
constexpr u32 UI_HINT_ART = 151817;
constexpr u32 UI_HINT_ART_WARNING = 151819;
constexpr u32 UI_HINT_ART_ALT = 344369;
constexpr u32 UI_HINT_ART_CLOSE = 151818;      // two 16 x 16 cells in 32 x 16
constexpr u32 UI_HINT_ART_CLOSE_ALT = 151820;  // the warning and alternative looks'

u32 UiCtlHintProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The border art of a look, the borders {left, bottom, right, top} and the
// close box of a w x h box, in its own coordinates.
u32 UiHintArt(u32 flags);
void UiHintBorders(u32 flags, float out[4]);
void UiHintCloseBox(float w, float h, float out[4]);
