// Inside the chat: the whisper notice sound (a test counts it instead).
#pragma once

#include "base/rtl/types.h"

void IChatSetWhisperSoundProc(void (*proc)());
// A flag preference through the hooks (clear without them).
bool IChatGetFlag(u32 flagPref);
