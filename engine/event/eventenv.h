// What the event system takes from its surroundings: clocks, sleeping, the
// idle-procedure registry, the shutdown signal and the log. Tests install
// their own so that the pump runs on a simulated clock and never sleeps.
#pragma once

#include "base/rtl/types.h"
#include "engine/event/event.h"

struct EventEnv {
  u32 (*realMs)();                    // the OS millisecond clock
  u64 (*perfCounter)();               // the high-resolution counter
  u64 (*perfFrequency)();             // its ticks per second
  void (*sleep)(u32 ms);              // gives up the thread (0: only yields)
  void (*spinUntil)(u64 perfTarget);  // busy-waits until the counter reaches the target
  u64 (*fileTime)();                  // UTC, 100 ns units since 1601
  void (*signalShutdown)();
  void (*idleProcAdd)(EventIdleProc proc);
  void (*idleProcRemove)(EventIdleProc proc);
  // Severity 0 to 3; the text is one line without its end.
  void (*log)(u32 severity, const char* text);
};

// The OS layer's: its clocks, worker sleeps, idle procedures, shutdown
// signal and log.
const EventEnv& EventDefaultEnv();
// Installs an environment (null: the default). Not while contexts live.
void EventSetEnv(const EventEnv* env);
const EventEnv& EventGetEnv();

u64 EventPerfToUs(u64 ticks);
void EventLog(u32 severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
