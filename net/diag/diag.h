// The network diagnostics tool: six tests run on a thread of their own
// ("Diag"), their output gathered into one text log written as
// "NetworkDiag.log". Console tools run through posix_spawn with pipes and can
// be cancelled; the graphics report comes from the graphics device itself.
//
// The dialog of the tests is a small object that keeps what a window would
// show (row labels and statuses, the button) and is told of changes through
// DiagDialog's procedures; diagwin.h shows it in a window.
#pragma once

#include <functional>
#include <string>

#include "base/rtl/types.h"

constexpr u32 DIAG_TESTS = 6;

// Button states.
enum : u32 { DIAG_BUTTON_CANCEL = 0, DIAG_BUTTON_CANCELING = 1, DIAG_BUTTON_VIEW = 2 };

// The hosts and commands the tests use (settings of the deployment).
struct DiagSettings {
  std::string addressHost = "127.0.0.1";                            // row 2: echoes the address
  std::string probeHosts[4] = {"127.0.0.1", "", "", ""};            // row 3
  std::string routeHost = "127.0.0.1";                              // row 4
  std::string commands[2] = {"ip addr", "ss -tn"};                  // rows 0 and 1
  std::string routeCommand = "tracepath -n";                        // row 4
  u32 stepTimeoutMs = 10000;
};

// What the dialog shows; every change comes through `changed`.
struct DiagDialog {
  std::u16string labels[DIAG_TESTS];
  std::u16string statuses[DIAG_TESTS];
  u32 button = DIAG_BUTTON_CANCEL;
  std::u16string buttonText;
  bool buttonEnabled = true;
  std::function<void()> changed;  // called on the tests' thread
  std::function<void(u32 result)> ended;
};

const char16_t* DiagGetLogFileName();

// Starts the tests for the dialog; the log goes to logPath when they end.
void DiagStartTests(DiagDialog* dialog, const std::string& logPath, const DiagSettings& settings);
// The cancel button or the close box.
void DiagOnCancel(DiagDialog* dialog);
// Waits for the tests' thread after a cancel (the dialog's destruction).
void DiagStopTests();
// Blocks until the tests have ended (button "&View results" or cancelled).
void DiagWaitDone();
// A copy of what the dialog shows (labels, statuses, button), taken under
// the lock the tests' thread writes them under; no procedures.
DiagDialog DiagGetDialogText(const DiagDialog* dialog);

// Runs one command ("name arg arg", no shell) into the log, as the tests
// do; exposed for tests of the runner.
void DiagExec(const std::string& command, std::string* log);
