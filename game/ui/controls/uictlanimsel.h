// The animated selection ring: a frame that draws two rectangular rings of
// the card border art over its own rectangle, the art running around the
// ring. Selected things (the colour picker's swatches, cards) show it as a
// hidden child they show when chosen. It takes no input of its own; its
// owner turns the mouse flags off. Interface thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// A thin ring (4 / 77 of the side instead of 10 / 77) that runs slower.
constexpr u32 UI_ANIM_SELECTION_STYLE_THIN = 0x1000;
constexpr u32 UI_ANIM_SELECTION_ART = 164397;
constexpr u32 UI_ANIM_SELECTION_LAYER = 9;

u32 UiCtlAnimSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The ring's width as a fraction of the frame's sides and the speed of
// the art along it (turns a second), by the frame's styles.
float UiCtlAnimSelectionWidth(u32 styles);
float UiCtlAnimSelectionSpeed(u32 styles);
// The texture offset after `elapsed` seconds: the fractional part of
// offset + speed x elapsed, always in 0..1.
float UiCtlAnimSelectionAdvance(float offset, float speed, float elapsed);
