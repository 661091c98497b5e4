// Countdowns shown in dialogs: one float of seconds counting up toward
// zero. A user starts it at minus the wanted seconds, adds the elapsed time
// each frame and stops when UiCountdownGetSeconds is no longer negative.
#pragma once

#include "base/rtl/types.h"

struct UiCountdown {
  float value = 0;
};

void UiCountdownSet(UiCountdown* countdown, s32 seconds);
// Adds the seconds; `changed` (may be null) tells whether the whole second
// shown moved.
void UiCountdownAdvance(UiCountdown* countdown, float seconds, bool* changed);
s32 UiCountdownGetSeconds(const UiCountdown* countdown);
// The countdown as minutes and seconds ("0:03"): coded text 1130 with both
// numbers as literal two-digit texts. The text lives in the text engine's
// scratch buffers.
const char16_t* UiCountdownFormat(const UiCountdown* countdown);
