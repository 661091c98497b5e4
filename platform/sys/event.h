// Events that threads wait for: manual-reset events stay set until reset;
// auto-reset events release one waiter and reset themselves. A thread may
// wait for several events at once, with a time-out.
#pragma once

#include <cstdint>

struct SysEvent;

constexpr std::uint32_t SYS_INFINITE = 0xFFFFFFFF;
constexpr std::uint32_t SYS_WAIT_TIMEOUT = 0xFFFFFFFF;

SysEvent* SysEventCreate(bool manualReset, bool initiallySet);
void SysEventClose(SysEvent* event);
void SysEventSet(SysEvent* event);
void SysEventReset(SysEvent* event);

// Waits up to `ms` milliseconds (SYS_INFINITE: no limit, 0: only tests) for
// one of `count` events. Returns the index of the first set event, in array
// order (an auto-reset event is reset by being returned), or SYS_WAIT_TIMEOUT.
std::uint32_t SysEventWaitAny(SysEvent* const* events, std::uint32_t count, std::uint32_t ms);
// The same for one event: true when it was set.
bool SysEventWait(SysEvent* event, std::uint32_t ms);

// Suspends the calling thread for `ms` milliseconds of the platform clock.
void SysSleep(std::uint32_t ms);
