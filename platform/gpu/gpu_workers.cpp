#include "platform/gpu/gpu_workers.h"

#include <algorithm>

namespace {

// Watches `ready` for up to CGpuWorkers::kWatch before the caller goes to
// sleep; returns its last answer. Between rounds of looks the thread yields
// its core, which costs nothing when no other thread wants it.
template <class Ready>
bool IWatch(Ready ready) {
  auto look = [&] {
    for (int i = 0; i < CGpuWorkers::kSpinLooks; ++i) {
      if (ready())
        return true;
      __builtin_ia32_pause();
    }
    return false;
  };
  if (look())
    return true;
  const auto end = std::chrono::steady_clock::now() + CGpuWorkers::kWatch;
  do {
    std::this_thread::yield();
    if (look())
      return true;
  } while (std::chrono::steady_clock::now() < end);
  return ready();
}

}  // namespace

CGpuWorkers::CGpuWorkers(std::uint32_t threads) {
  for (std::uint32_t i = 0; i < threads; ++i)
    m_threads.emplace_back(&CGpuWorkers::Loop, this, i + 1);
}

CGpuWorkers::~CGpuWorkers() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    // Watching workers look at the generation: moving it makes them take the lock.
    m_generation.fetch_add(1);
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads)
    t.join();
}

void CGpuWorkers::Work(std::uint32_t slot) {
  // The job and count stay put while this thread counts in m_active.
  const auto& job = *m_job;
  const std::uint32_t count = m_count;
  for (;;) {
    const std::uint32_t task = m_next.fetch_add(1);
    if (task >= count)
      return;
    job(task, slot);
  }
}

void CGpuWorkers::Leave() {
  if (m_active.fetch_sub(1) != 1)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_callerWaits)
    m_done.notify_all();
}

void CGpuWorkers::Loop(std::uint32_t slot) {
  std::uint64_t seen = 0;
  for (;;) {
    IWatch([&] { return m_generation.load() != seen; });
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_generation.load() == seen) {
      ++m_sleepers;
      m_wake.wait(lock, [&] { return m_generation.load() != seen; });
      --m_sleepers;
    }
    if (m_stop)
      return;
    seen = m_generation.load();
    // A worker that comes after the last task was handed out has nothing to
    // do. One that counts itself in holds the job in place (Run waits for it).
    if (m_next.load() >= m_count)
      continue;
    m_active.fetch_add(1);
    lock.unlock();
    Work(slot);
    Leave();
  }
}

void CGpuWorkers::AwaitIdle(std::unique_lock<std::mutex>& lock) {
  if (m_active.load() == 0)
    return;
  lock.unlock();
  if (!IWatch([&] { return m_active.load() == 0; })) {
    lock.lock();
    m_callerWaits = true;
    m_done.wait(lock, [&] { return m_active.load() == 0; });
    m_callerWaits = false;
    return;
  }
  lock.lock();
}

void CGpuWorkers::Begin(std::uint32_t count,
                        const std::function<void(std::uint32_t, std::uint32_t)>* job,
                        bool caller) {
  std::uint32_t wake = 0;  // sleepers to wake
  bool all = false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A worker that counted itself in at the very end of the previous job
    // must be out before the job is replaced.
    while (m_active.load() != 0)
      AwaitIdle(lock);
    m_job = job;
    m_count = count;
    m_next.store(0);
    m_active.store(caller ? 1 : 0);
    m_generation.fetch_add(1);
    // No more sleepers than the job has tasks for besides the caller's
    // (jobs of a few vertex chunks are common); all of them in one call
    // where all are wanted.
    wake = std::min(m_sleepers, caller ? count - 1 : count);
    all = wake == m_sleepers;
  }
  if (all && wake) {
    m_wake.notify_all();
  } else {
    for (std::uint32_t i = 0; i < wake; ++i)
      m_wake.notify_one();
  }
}

void CGpuWorkers::Run(std::uint32_t count,
                      const std::function<void(std::uint32_t, std::uint32_t)>& job) {
  Finish();
  if (count == 0)
    return;
  Begin(count, &job, true);
  Work(0);
  Leave();
  // Every task is handed out; the job is done when every thread that took
  // one has left.
  std::unique_lock<std::mutex> lock(m_mutex);
  AwaitIdle(lock);
}

void CGpuWorkers::Start(std::uint32_t count,
                        std::function<void(std::uint32_t, std::uint32_t)> job) {
  Finish();
  if (count == 0)
    return;
  m_started = std::move(job);
  m_startedOpen = true;
  Begin(count, &m_started, false);
}

void CGpuWorkers::Finish() {
  if (!m_startedOpen)
    return;
  // The job and its count are this thread's own to change, so it may join
  // at any time: after the last task it takes none and leaves at once.
  m_active.fetch_add(1);
  Work(0);
  Leave();
  std::unique_lock<std::mutex> lock(m_mutex);
  AwaitIdle(lock);
  m_startedOpen = false;
}
