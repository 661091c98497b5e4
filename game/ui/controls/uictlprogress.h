// The game's four progress bar skins, stacked on the engine's progress bar
// (CtlProgressProc): the action bar with its art fills, pulses and
// cross-fades, the colour bar with fading colours and a marker, the thin
// bar that flashes, and the statistic bar whose art follows a skin and a
// colour id. Each keeps its object in its class data word.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Action bar: 80 / 81 start pulse 0 / 1, 82 chooses skin 0-4 (4 = plain).
constexpr u32 UI_CTL_PROGRESS_ACTION_MSG_PULSE_0 = 80;
constexpr u32 UI_CTL_PROGRESS_ACTION_MSG_PULSE_1 = 81;
constexpr u32 UI_CTL_PROGRESS_ACTION_MSG_SKIN = 82;
constexpr u32 UI_CTL_PROGRESS_ACTION_SKINS = 4;
// Colour bar: border colour, fill colour (ARGB, not 0) and marker value.
constexpr u32 UI_CTL_PROGRESS_COLOR_MSG_BORDER = 80;
constexpr u32 UI_CTL_PROGRESS_COLOR_MSG_FILL = 81;
constexpr u32 UI_CTL_PROGRESS_COLOR_MSG_MARKER = 82;
// Thin bar: flash, bar colour.
constexpr u32 UI_CTL_PROGRESS_THIN_MSG_FLASH = 80;
constexpr u32 UI_CTL_PROGRESS_THIN_MSG_COLOR = 81;
// Statistic bar: state bits 0 and 1, the values of layers 5 and 8, the
// statistic skin 0-9 (9 = none) and the colour id 0-8 (8 = default).
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_STATE_0 = 80;
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_VALUE_5 = 81;
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_VALUE_8 = 82;
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_STATE_1 = 83;
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_SKIN = 84;
constexpr u32 UI_CTL_PROGRESS_STAT_MSG_COLOR = 85;
constexpr u32 UI_CTL_PROGRESS_STAT_SKINS = 9;
constexpr u32 UI_CTL_PROGRESS_COLOR_IDS = 8;
// A statistic bar with this style has no borders.
constexpr u32 UI_CTL_PROGRESS_STAT_STYLE_BORDERLESS = 0x10000;
// Fill sources of the statistic bar; FILL_SOURCE_INDICES means none.
constexpr u32 UI_CTL_PROGRESS_FILL_SOURCE_INDICES = 18;
constexpr u32 UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST = 10;
constexpr u32 UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_TERM = 18;

u32 UiCtlProgressActionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlProgressColorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlProgressThinProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlProgressStatProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Smooth fall: 3u^2 - 2u^3 with u = 1 - a / b clamped to 0..1; 1 when b <= 0.
float UiCtlProgressSmoothFall(float a, float b);
// A colour partway through a 0.5-second fade with `remaining` seconds
// left: the new colour at 0, the old one at 0.5.
u32 UiCtlProgressBlend(u32 oldColour, u32 newColour, float remaining);
// The right edge of a fill of value / maximum over [left, left + width]
// whose caps differ by capSpan: rounded down to a whole unit; left itself
// for a maximum of 0.
float UiCtlProgressFillRight(float left, float width, u32 value, u32 maximum, float capSpan);
// The statistic fill source of a skin and colour id.
u32 UiCtlProgressStatFillSource(u32 skin, u32 colorId);

// Rate arrows: `arrows` (sign: direction, magnitude: count) of height
// arrowHeight around the middle of the bounding rectangle, leaving room for
// a text of textWidth. Writes the rectangles of the arrows that lie wholly
// inside (at most maxOut) and returns their count; each arrow's cell (0
// lower, 1 higher) is the direction's.
u32 UiCtlProgressRateArrowRects(const float bounds[4], s32 arrows, float arrowHeight,
                                float textWidth, float (*out)[4], u32 maxOut);
// Adds those arrows (art 31522) to a content layer of the frame.
void UiCtlProgressAddRateArrows(u32 frameId, u32 layer, const float bounds[4], s32 arrows,
                                float arrowHeight, float textWidth);
