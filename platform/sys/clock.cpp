#include "platform/sys/clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <vector>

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

// The wait state is never destroyed: a thread that is still blocked when the
// process exits (one that did not stop within the exit's time limits) must not
// find its lock and condition gone while the globals are torn down.
struct IWaitState {
  std::mutex lock;
  std::condition_variable changed;
  // SysClockAwaitWaiters waits here: notified whenever a thread blocks.
  std::condition_variable settled;
  std::uint64_t wakes = 0;  // under the lock
  // Under the lock: the threads blocked in waits.
  std::vector<ISysWait::Waiter*> blocked;
};

IWaitState& IState() {
  static IWaitState* state = new IWaitState;
  return *state;
}

bool IIsSettled(const ISysWait::Waiter* waiter) {
  for (std::uint32_t i = 0; i < waiter->count; ++i) {
    if (ISysWait::EventIsSet(waiter->events[i]))
      return false;
  }
  if (!waiter->timed)
    return true;
  const ISysWait::Deadline& deadline = waiter->deadline;
  return !deadline.simulated || (s_simulated.load() && s_simMs.load() < deadline.simMs);
}

std::uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

// Called with ISysWait::Lock() held.
std::uint32_t ISettledCount() {
  std::vector<ISysWait::Waiter*>& blocked = IState().blocked;
  return static_cast<std::uint32_t>(std::count_if(blocked.begin(), blocked.end(), IIsSettled));
}

}  // namespace

namespace ISysWait {

std::mutex& Lock() {
  return IState().lock;
}

std::condition_variable& Changed() {
  return IState().changed;
}

void NotifyAll() {
  IState().changed.notify_all();
  IState().settled.notify_all();
}

std::uint64_t WakeCount() {
  std::lock_guard<std::mutex> lock(Lock());
  return IState().wakes;
}

Deadline DeadlineAfter(std::uint32_t ms) {
  Deadline deadline{};
  deadline.simulated = s_simulated.load();
  deadline.simMs = s_simMs.load() + ms;
  deadline.real = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return deadline;
}

bool Block(std::unique_lock<std::mutex>& lock, Waiter* waiter) {
  const Deadline& deadline = waiter->deadline;
  if (waiter->timed && deadline.simulated) {
    // A wait begun on the simulated clock also ends when the test returns to
    // the real clock, so no thread is left waiting for time that never comes.
    if (!s_simulated.load() || s_simMs.load() >= deadline.simMs)
      return false;
  }
  std::vector<Waiter*>& blocked = IState().blocked;
  blocked.push_back(waiter);
  IState().settled.notify_all();  // for SysClockAwaitWaiters only
  bool inTime = true;
  if (!waiter->timed || deadline.simulated)
    Changed().wait(lock);
  else
    inTime = Changed().wait_until(lock, deadline.real) != std::cv_status::timeout;
  ++IState().wakes;
  blocked.erase(std::find(blocked.begin(), blocked.end(), waiter));
  return inTime;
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
  ISysWait::NotifyAll();
}

void SysClockAdvance(std::uint32_t ms) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simMs += ms;
  s_simCounter += std::uint64_t{ms} * (SIM_FREQUENCY / 1000);
  ISysWait::NotifyAll();
}

void SysClockShiftMs(std::int32_t ms) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simShift += static_cast<std::uint32_t>(ms);
}

void SysClockAwaitWaiters(std::uint32_t count) {
  std::unique_lock<std::mutex> lock(ISysWait::Lock());
  IState().settled.wait(lock, [count] { return ISettledCount() >= count; });
}

std::uint32_t SysClockSettledWaiters() {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  return ISettledCount();
}

void SysClockUseReal() {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  s_simulated = false;
  ISysWait::NotifyAll();
}

bool SysClockIsSimulated() {
  return s_simulated.load();
}
