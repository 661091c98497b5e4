// One running client per window title. The first instance takes the named
// lock "KV-Mutex-Window-<title>" and keeps it for its whole life; a later
// instance finds it taken, looks for the running instance's window, asks it
// to come forward and ends.
//
// A running instance is found through its program windows: each window it
// registers with OsInstanceAddWindow (the game window and the program's
// dialog windows) makes the process answer calls for that title. An answered
// call posts OS_MSG_COME_FORWARD to the first registered window; its
// procedure brings it forward when it is shown (OsInstanceComeForward). A
// hidden window still counts as found.
#pragma once

#include "base/rtl/types.h"
#include "platform/window/winmsg.h"

constexpr u32 OS_MSG_COME_FORWARD = 0x8010;
constexpr u32 OS_INSTANCE_PASSES = 240;
constexpr u32 OS_INSTANCE_PASS_MS = 250;

// False when this process may run (it now holds the lock); true when another
// instance runs. `*timedOut` is 1 when that instance's window was not found
// within 60 seconds, or the lock could not be used at all; else 0.
bool OsSingleInstanceCheck(const char* title, u32* timedOut);

void OsInstanceAddWindow(HWin window, const char* title);
void OsInstanceRemoveWindow(HWin window);
// The answer to OS_MSG_COME_FORWARD: brings a shown window to the front.
void OsInstanceComeForward(HWin window);

// Tests: lets go of the lock as the end of the process would.
void OsSingleInstanceRelease();
