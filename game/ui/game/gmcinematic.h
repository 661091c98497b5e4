// The cut-scene overlay: a frame of the game view (its child 1) over the
// world while a cut-scene script runs, with the two black letterbox bars, a
// colour layer for fades, the skip button with the count of players who
// asked to skip, a subtitle line and a title label. It follows the
// cinematic client's UI messages and asks it to skip when the button is
// pressed. The bars' height is offered to other windows. Everything runs on
// the interactive thread.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 CINE_CHILD_SKIP = 0;
constexpr u32 CINE_CHILD_BAR_BOTTOM = 1;
constexpr u32 CINE_CHILD_BAR_TOP = 2;
constexpr u32 CINE_CHILD_COLOUR = 3;
constexpr u32 CINE_CHILD_TITLE = 4;
constexpr u32 CINE_CHILD_SKIP_COUNT = 5;
constexpr u32 CINE_CHILD_SUBTITLE = 6;
constexpr u32 CINE_TEXT_SKIP = 755;
constexpr u32 CINE_TEXT_SKIP_COUNT = 756;
constexpr u32 CINE_KEY_BARS = 66;

// The letterbox bar's height on a screen of w x h:
// 0.5 max(h / 8, min(h - w / 1.85, h / 2)).
float GmCinematicBarHeight(float w, float h);
// {0, bar, 0, bar} for the current screen.
void GmCinematicGetBarInsets(float out[4]);

u32 GmCinematicEffectsProc(const FrameMsgHeader* hdr, void* msg, void* param);
