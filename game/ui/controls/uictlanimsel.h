// The animated selection ring: a control that draws a glowing rectangular
// ring round its own rectangle, the glow running along it. Windows place it
// over the thing they mark (a chosen thumbnail, a colour swatch) and fade it
// in and out. It takes no part in layout and owns only its texture and
// materials. Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Style: the thin ring (width 4/77 of the frame instead of 10/77), running
// slower.
constexpr u32 UI_ANIM_SELECTION_STYLE_THIN = 0x1000;
constexpr u32 UI_ANIM_SELECTION_ART = 164397;
constexpr u32 UI_ANIM_SELECTION_LAYER = 9;

u32 UiCtlAnimSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The glow's place along the ring (0 to 1); -1 for a frame without the
// control.
float UiCtlAnimSelectionGetOffset(u32 frameId);
