// A simulated clock for the event system, for programs that pump events
// without real time passing (fuzz targets): time moves only when the pump
// sleeps or spins, or when the program adds to `us`. Shutdown, idle hooks
// and the log are ignored. Tests that count those use the clock of
// eventtest_util.h instead.
#pragma once

#include "engine/event/eventenv.h"

struct EventSimClock {
  static inline u64 us = 0;

  static u32 RealMs() { return 0x7FFF0000 + static_cast<u32>(us / 1000); }
  static u64 Perf() { return us; }
  static u64 Frequency() { return 1000000; }
  static void Sleep(u32 ms) { us += ms ? ms * 1000ull : 50; }
  static void SpinUntil(u64 target) {
    if (static_cast<s64>(target - us) > 0)
      us = target;
  }
  static u64 FileTime() { return 0x01DB000000000000ull + us * 10; }
  static void Shutdown() {}
  static void Idle(EventIdleProc) {}
  static void Log(u32, const char*) {}

  static const EventEnv* Env() {
    static const EventEnv env = {&RealMs,   &Perf,     &Frequency, &Sleep, &SpinUntil,
                                 &FileTime, &Shutdown, &Idle,      &Idle,  &Log};
    return &env;
  }
};
