// The interface's context of the logged-in account: its identity and the
// minutes the play session started and the play-time reminder last spoke.
// The game view context (gmcontext.h) lives and is cleared with it.
#pragma once

#include "base/rtl/types.h"

struct UiContext {
  u8 account[16];        // all zero until an account is set
  u32 sessionStart;      // minutes since 2001-01-01
  u32 lastReminder;      // minutes of the last play-time reminder
};

void UiContextCreate();
void UiContextDestroy();
// Nothing when the identity is the stored one; else clears the game view
// context, stores the identity and restarts both time stamps.
void UiContextSetAccount(const u8 account[16]);
UiContext* UiContextGet();
