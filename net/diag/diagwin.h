// The diagnostics dialog: a small window of the program's own (the dialog
// toolkit of base/os/win32) with the six test rows, their statuses and one
// button, over the tests of diag.h. The tests' thread only posts a wake-up
// message; the window thread copies what the rows show and repaints.
//
// The button reads "&Cancel" while the tests run, "Canceling" (disabled)
// after a cancel and "&View results" when they are done. A cancelled run
// ends the dialog with 0 once the tests have written the log; the view
// button (or the close box then) ends it with 1. Closing the window while
// the tests run cancels them and ends with 0.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "net/diag/diag.h"
#include "platform/window/winmsg.h"

// The window's client size and the button, in pixels.
constexpr u32 DIAG_WINDOW_WIDTH = 288;
constexpr u32 DIAG_WINDOW_HEIGHT = 164;
constexpr s32 DIAG_BUTTON_LEFT = 102;
constexpr s32 DIAG_BUTTON_TOP = 130;
constexpr s32 DIAG_BUTTON_WIDTH = 84;
constexpr s32 DIAG_BUTTON_HEIGHT = 20;

class CDiagWindow;

// Opens the window (titled with the product's name) and starts the tests;
// null when no window can be made (the tests do not start then).
CDiagWindow* DiagWindowOpen(const std::string& logPath, const DiagSettings& settings);
// Takes one message of the windows (waiting for one when `wait`); false
// once the dialog has ended, with its result in *result.
bool DiagWindowStep(CDiagWindow* window, bool wait, u32* result);
HWin DiagWindowGetHandle(CDiagWindow* window);
// What the rows and the button show now (a copy taken under the tests' lock).
DiagDialog DiagWindowGetText(CDiagWindow* window);
// Stops the tests if they still run and destroys the window.
void DiagWindowClose(CDiagWindow* window);

// The whole modal run: hides `active` (0: none), shows the dialog until it
// ends, then shows `active` again (result 0) or minimises it and opens the
// log with the desktop's viewer (result 1). Without a window (no desktop)
// the tests run to their end and only the log is written. Returns the
// result.
u32 DiagRun(const std::string& logPath, const DiagSettings& settings, HWin active);
