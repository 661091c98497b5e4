// The clock, frame class "StClock": one text that shows the local time or
// the server time, refreshed once a second, or nothing, as the value
// preference ClockMode (40) says: 1 local time, 2 the game server's time
// (shown as it is, not moved into the local zone), anything else hidden.
// A change of the preference redraws the clock at once instead of at the
// next second. The game view places it as its child 15.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_CLOCK_PREF_MODE = 40;
constexpr u32 UI_CLOCK_MODE_HIDDEN = 0;
constexpr u32 UI_CLOCK_MODE_LOCAL = 1;
constexpr u32 UI_CLOCK_MODE_SERVER = 2;
constexpr u32 UI_CLOCK_CHILD_TEXT = 0;
constexpr float UI_CLOCK_PERIOD_SECONDS = 1.0f;

u32 StClockProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Where the clock reads its mode; null (the default) asks the preference
// store. Tests that run without a store answer it themselves.
using UiClockModeProc = u32 (*)();
void UiClockSetModeProc(UiClockModeProc proc);
