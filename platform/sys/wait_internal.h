// Shared by the clock and the events: one lock and one condition guard every
// event and the simulated clock, so that moving the simulated clock wakes
// every timed wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct SysEvent;

namespace ISysWait {

std::mutex& Lock();
// Waits block on Changed(); SysClockAwaitWaiters on a condition of its own,
// so a thread that starts to block wakes only those who count the blocked
// threads, never the other blocked threads (which would wake each other
// without end, each going back to sleep with a new notice).
std::condition_variable& Changed();
// Under Lock(): wakes every wait and every count of the blocked threads
// (an event was set, the simulated clock moved).
void NotifyAll();
// How many times a blocked thread has woken (a count for tests: a thread
// that starts to block must wake no other).
std::uint64_t WakeCount();

// A point in time on whichever clock is in use when the wait begins.
struct Deadline {
  bool simulated;
  std::uint64_t simMs;  // on the simulated clock's 64-bit count
  std::chrono::steady_clock::time_point real;
};

// A thread blocked in a wait, for SysClockAwaitWaiters: it counts while
// none of its events is set and its time-out (on the simulated clock) has
// not passed, that is while nothing but a change from outside can end it.
struct Waiter {
  SysEvent* const* events;
  std::uint32_t count;
  bool timed;
  Deadline deadline;
};

// Called with Lock() held.
Deadline DeadlineAfter(std::uint32_t ms);
// Blocks until the next change: for ever (`waiter->timed` false) or until
// the deadline. False once the deadline has passed. Called with Lock() held
// through `lock`.
bool Block(std::unique_lock<std::mutex>& lock, Waiter* waiter);

// Defined by the events: whether an event is set (Lock() held).
bool EventIsSet(const SysEvent* event);

}  // namespace ISysWait
