// The machine's clocks: a wrapping millisecond counter, a high-resolution
// counter and the wall clock.
//
// Tests may replace the first two with a simulated clock that moves only when
// told; every timed wait of the platform layer (events, sleeps, thread ends)
// then measures its time-out on that clock, so code under test that sleeps or
// waits with a limit is driven by the test instead of by real time.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock, wrapping at 2^32.
std::uint32_t SysClockMs();

// The high-resolution counter and its ticks per second.
std::uint64_t SysPerfCounter();
std::uint64_t SysPerfFrequency();

// The current UTC time in 100 ns units since 1601-01-01.
std::uint64_t SysFileTimeNow();

// Switches to the simulated clock: the millisecond counter reads `startMs`,
// the high-resolution counter 0 with a frequency of 1 000 000.
void SysClockSimulate(std::uint32_t startMs);
// Moves both simulated clocks forward and wakes every wait whose time-out
// has passed.
void SysClockAdvance(std::uint32_t ms);
// Moves only the simulated millisecond counter (a jump of the system timer),
// forward or back.
void SysClockShiftMs(std::int32_t ms);
// Blocks until at least `count` threads are blocked in platform waits that
// nothing but a change from outside can end (no event of theirs is set, and
// a time-out on the simulated clock has not passed), so a test knows that
// those threads have settled and what it does next reaches them.
void SysClockAwaitWaiters(std::uint32_t count);
// How many threads are so blocked now.
std::uint32_t SysClockSettledWaiters();
// Returns to the machine's clocks.
void SysClockUseReal();
bool SysClockIsSimulated();
