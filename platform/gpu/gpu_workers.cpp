#include "platform/gpu/gpu_workers.h"

CGpuWorkers::CGpuWorkers(std::uint32_t threads) {
  for (std::uint32_t i = 0; i < threads; ++i)
    m_threads.emplace_back(&CGpuWorkers::Loop, this, i + 1);
}

CGpuWorkers::~CGpuWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads)
    t.join();
}

void CGpuWorkers::Work(std::uint32_t slot,
                       const std::function<void(std::uint32_t, std::uint32_t)>& job) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_next < m_count) {
    const std::uint32_t task = m_next++;
    lock.unlock();
    job(task, slot);
    lock.lock();
    if (--m_pending == 0)
      m_done.notify_all();
  }
}

void CGpuWorkers::Loop(std::uint32_t slot) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop)
      return;
    seen = m_generation;
    // A worker that wakes after the last task was handed out has nothing to do.
    if (m_next >= m_count)
      continue;
    const auto* job = m_job;
    ++m_active;
    lock.unlock();
    Work(slot, *job);
    lock.lock();
    if (--m_active == 0)
      m_done.notify_all();
  }
}

void CGpuWorkers::Run(std::uint32_t count,
                      const std::function<void(std::uint32_t, std::uint32_t)>& job) {
  if (count == 0)
    return;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Workers still leaving the previous job must be out before it is replaced.
    m_done.wait(lock, [&] { return m_active == 0; });
    m_job = &job;
    m_count = count;
    m_next = 0;
    m_pending = count;
    ++m_generation;
  }
  m_wake.notify_all();
  Work(0, job);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [&] { return m_pending == 0 && m_active == 0; });
  m_job = nullptr;
}
