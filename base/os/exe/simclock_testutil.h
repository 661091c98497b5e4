// Test support for the OS layer: a fixture that runs the test on the
// simulated platform clock with the millisecond clock chosen afresh (so it
// starts close to its wrap) and fresh worker threads, and a way to wait for
// something that another thread does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/os/exe/io.h"
#include "base/os/exe/time.h"
#include "base/rtl/log.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

class SimClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SysClockSimulate(0x12345678);
    ExeTimeResetOffset();
  }
  void TearDown() override {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    SysClockUseReal();
  }
};

// A condition that other threads change under its lock.
class TestSignal {
 public:
  // Runs `change` under the lock and wakes the waiters.
  void Update(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(m_lock);
    change();
    m_changed.notify_all();
  }
  // Waits for `done` (real time, a generous limit that only a fault reaches).
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(20), done);
  }
  std::mutex& Lock() { return m_lock; }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

// Runs `call` on another thread while advancing the simulated clock by
// `stepMs` until it returns, for a call that waits out its time-outs; returns
// what it logged, one line per message.
inline std::u16string TestLogOfTimedCall(const std::function<void()>& call, u32 stepMs) {
  LogQueue* logQ = LogQueueCreate(0);
  std::atomic<bool> done{false};
  std::thread caller([&] {
    call();
    done = true;
  });
  while (!done) {
    SysClockAdvance(stepMs);
    std::this_thread::yield();
  }
  caller.join();
  std::u16string all;
  u32 severity;
  while (const char16_t* text = LogQueueGet(logQ, &severity))
    all += std::u16string(text) + u"\n";
  LogQueueDestroy(logQ);
  return all;
}
