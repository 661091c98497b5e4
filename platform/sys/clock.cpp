#include "platform/sys/clock.h"

#include <time.h>

#include <atomic>

#include "platform/sys/wait_internal.h"

namespace {

constexpr std::uint64_t SIM_FREQUENCY = 1000000;
// 1970-01-01 on the 100 ns scale that starts at 1601-01-01.
constexpr std::uint64_t UNIX_EPOCH_FILE_TIME = 116444736000000000ull;

// Simulated state, written under ISysWait::Lock(); read without it.
std::atomic<bool> s_simulated{false};
std::atomic<std::uint64_t> s_simMs{0};       // runs on without wrapping
std::atomic<std::uint32_t> s_simShift{0};    // jumps of the millisecond counter
std::atomic<std::uint64_t> s_simCounter{0};  // microseconds
std::uint32_t s_simWaiters = 0;              // timed waits on the simulated clock

std::uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

namespace ISysWait {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& Changed() {
  static std::condition_variable changed;
  return changed;
}

Deadline DeadlineAfter(std::uint32_t ms) {
  Deadline deadline{};
  deadline.simulated = s_simulated.load();
  deadline.simMs = s_simMs.load() + ms;
  deadline.real = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return deadline;
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline) {
  if (deadline.simulated) {
    // A wait begun on the simulated clock also ends when the test returns to
    // the real clock, so no thread is left waiting for time that never comes.
    if (!s_simulated.load() || s_simMs.load() >= deadline.simMs)
      return false;
    ++s_simWaiters;
    Changed().notify_all();
    Changed().wait(lock);
    --s_simWaiters;
    return true;
  }
  return Changed().wait_until(lock, deadline.real) != std::cv_status::timeout;
}

}  // namespace ISysWait

std::uint32_t SysClockMs() {
  if (s_simulated.load())
    return static_cast<std::uint32_t>(s_simMs.load()) + s_simShift.load();
  return static_cast<std::uint32_t>(MonotonicNs() / 1000000);
}

std::uint64_t SysPerfCounter() {
  if (s_simulated.load())
    return s_simCounter.load();
  return MonotonicNs();
}

std::uint64_t SysPerfFrequency() {
  return s_simulated.load() ? SIM_FREQUENCY : 1000000000ull;
}

std::uint64_t SysFileTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UNIX_EPOCH_FILE_TIME + static_cast<std::uint64_t>(ts.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

void SysClockSimulate(std::uint32_t startMs) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simMs = startMs;
  s_simShift = 0;
  s_simCounter = 0;
  s_simulated = true;
  ISysWait::Changed().notify_all();
}

void SysClockAdvance(std::uint32_t ms) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simMs += ms;
  s_simCounter += std::uint64_t{ms} * (SIM_FREQUENCY / 1000);
  ISysWait::Changed().notify_all();
}

void SysClockShiftMs(std::int32_t ms) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simShift += static_cast<std::uint32_t>(ms);
}

void SysClockAwaitWaiters(std::uint32_t count) {
  std::unique_lock<std::mutex> lock(ISysWait::Lock());
  ISysWait::Changed().wait(lock, [count] { return s_simWaiters >= count; });
}

void SysClockUseReal() {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simulated = false;
  ISysWait::Changed().notify_all();
}

bool SysClockIsSimulated() {
  return s_simulated.load();
}
