// Shared by the clock and the events: one lock and one condition guard every
// event and the simulated clock, so that moving the simulated clock wakes
// every timed wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ISysWait {

std::mutex& Lock();
std::condition_variable& Changed();

// A point in time on whichever clock is in use when the wait begins.
struct Deadline {
  bool simulated;
  std::uint64_t simMs;  // on the simulated clock's 64-bit count
  std::chrono::steady_clock::time_point real;
};

// Called with Lock() held.
Deadline DeadlineAfter(std::uint32_t ms);
// Waits for a change or the deadline; false once the deadline has passed.
// Called with Lock() held through `lock`.
bool WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline);

}  // namespace ISysWait
