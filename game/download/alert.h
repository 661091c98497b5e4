// The alert window: a stand-alone modal drawn dialog (600 x 200, no close
// box) for messages that must reach the player when the game's own
// interface cannot be trusted (graphics driver failures, a video card below
// the minimum, video settings that cannot be restored). It carries a link
// line that opens a web page of a given kind (UrlLaunch); following the
// link first minimises the game window when a graphics device exists. The
// window ignores device changes. Runs on the calling thread, which pumps
// the window until it closes.
#pragma once

#include "base/rtl/types.h"

// Shows the message (8-bit) with OK; returns when OK was pressed or the
// window is gone.
void AlertShowMessage(const char* text, u32 linkKind);
// Shows the question with Yes and No; true for Yes (false when the window
// closed otherwise).
bool AlertAsk(const char* text, const char* secondText, u32 linkKind);
