// The OS layer's time base: a wrapping 32-bit millisecond clock that starts
// close to a wrap, the wall clock, and a smooth per-thread clock.
//
// The millisecond clock's first value lies at most 65536 ms before it crosses
// 0x80000000 or wraps to 0, so every user meets the wrap within about the
// first minute. Compare its values only by signed differences.
#pragma once

#include "base/rtl/types.h"

u32 ExeTimeGetMs();
// The current UTC time in 100 ns units since 1601-01-01.
u64 ExeTimeGetFileTime();

// The offset chosen for a raw timer value `t`: t + offset is the clock's
// first value.
u32 ExeTimeOffsetFor(u32 t);
// Chooses the offset again from the current raw timer (start-up, and tests
// that switch to a simulated clock).
void ExeTimeResetOffset();

// A millisecond clock that follows ExeTimeGetMs with the smoothness of the
// high-resolution counter, and never runs backwards. Owned by one thread.
class CHiResClock {
 public:
  CHiResClock();
  u32 Now();

 private:
  u64 m_frequency;
  u64 m_anchorCounter;
  u32 m_anchorMs;
  u32 m_last;
};
