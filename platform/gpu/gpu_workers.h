// A small pool of worker threads for the device's own use: a job of n tasks
// is spread over the workers and the calling thread, and Run returns when
// every task is done. The device stays single-threaded to its caller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CGpuWorkers {
 public:
  // `threads` workers besides the calling thread.
  explicit CGpuWorkers(std::uint32_t threads);
  ~CGpuWorkers();
  CGpuWorkers(const CGpuWorkers&) = delete;
  CGpuWorkers& operator=(const CGpuWorkers&) = delete;

  std::uint32_t Threads() const { return std::uint32_t(m_threads.size()); }
  // Runs job(task, slot) for every task in [0, count). `slot` is 0 for the
  // calling thread and 1..Threads() for the workers, so that per-thread
  // scratch can be indexed by it.
  void Run(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& job);

 private:
  void Loop(std::uint32_t slot);
  void Work(std::uint32_t slot, const std::function<void(std::uint32_t, std::uint32_t)>& job);

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  const std::function<void(std::uint32_t, std::uint32_t)>* m_job = nullptr;
  std::uint32_t m_count = 0;
  std::uint32_t m_next = 0;     // next task to hand out
  std::uint32_t m_pending = 0;  // tasks not finished
  std::uint32_t m_active = 0;   // workers inside the current job
  std::uint64_t m_generation = 0;
  bool m_stop = false;
};
