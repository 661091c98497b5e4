// A small pool of worker threads for the device's own use: a job of n tasks
// is spread over the workers and the calling thread, and Run returns when
// every task is done. The device stays single-threaded to its caller.
//
// A frame runs many short jobs one after another (the large draws'
// vertices and set-up, the scene's tiles, the present), with the caller's
// own work between them, so hand-overs must be cheap: tasks are handed out
// by an atomic counter, and a thread out of work watches for the next job
// (or, the caller, for the job's end) for `kWatch` before it sleeps. Waking
// a sleeper costs the waker time in the kernel and the sleeper time before
// it runs (on a virtual machine about a tenth of a millisecond for a job
// that woke seven), so a frame's jobs should find the threads awake. While
// it watches, a thread looks a few times (`kSpinLooks`) and then gives its
// core to any other thread that wants it, so that on a machine whose cores
// are all taken the watch takes little from those who work. A job wakes no
// more sleepers than it has tasks besides the caller's one.
//
// A job may also be started on the workers alone (Start), so that the
// caller goes on with work of its own while they run it; the caller joins
// it when it needs it done (Finish), and any later job finishes it first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CGpuWorkers {
 public:
  // How many times a watching thread looks, pausing in between, before it
  // yields its core.
  static constexpr int kSpinLooks = 64;
  // How long an idle thread watches before it sleeps: longer than the
  // caller's own work between two jobs of a frame.
  static constexpr std::chrono::microseconds kWatch{2000};

  // `threads` workers besides the calling thread.
  explicit CGpuWorkers(std::uint32_t threads);
  ~CGpuWorkers();
  CGpuWorkers(const CGpuWorkers&) = delete;
  CGpuWorkers& operator=(const CGpuWorkers&) = delete;

  std::uint32_t Threads() const { return std::uint32_t(m_threads.size()); }
  // Runs job(task, slot) for every task in [0, count). `slot` is 0 for the
  // calling thread and 1..Threads() for the workers, so that per-thread
  // scratch can be indexed by it. Tasks are handed out in increasing order.
  // A started job is finished first.
  void Run(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& job);

  // Starts job(task, slot) for every task in [0, count) on the workers alone
  // (slots 1..Threads()) and returns at once. The job is kept until it is
  // finished: by Finish, or by the next Run or Start.
  void Start(std::uint32_t count, std::function<void(std::uint32_t, std::uint32_t)> job);
  // Takes the started job's tasks that are left on the calling thread (slot
  // 0) and returns when every task is done; nothing when no job is started.
  void Finish();
  // Whether every task of the started job is done (true when none is).
  bool Done() const { return !m_startedOpen || (m_next.load() >= m_count && m_active.load() == 0); }

 private:
  // Hands out a new job of `count` tasks; the caller counts itself in when
  // `caller` is set.
  void Begin(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>* job,
             bool caller);
  // Waits, with the mutex held, until no thread is inside the job.
  void AwaitIdle(std::unique_lock<std::mutex>& lock);

  void Loop(std::uint32_t slot);
  // Takes tasks of the current job until none is left.
  void Work(std::uint32_t slot);
  // Called by a thread that has left the job; wakes the caller when it was last.
  void Leave();

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  // Set under the mutex before the generation moves on.
  const std::function<void(std::uint32_t, std::uint32_t)>* m_job = nullptr;
  std::uint32_t m_count = 0;
  // The job Start was given, kept until it is finished.
  std::function<void(std::uint32_t, std::uint32_t)> m_started;
  bool m_startedOpen = false;
  std::uint32_t m_sleepers = 0;  // workers waiting on m_wake (under the mutex)
  bool m_callerWaits = false;    // the caller waits on m_done (under the mutex)
  bool m_stop = false;
  // On its own cache line: idle threads watch it while the caller takes the
  // mutex and sets the job beside it.
  alignas(64) std::atomic<std::uint64_t> m_generation{0};
  // Each on its own cache line: every thread writes them.
  alignas(64) std::atomic<std::uint32_t> m_next{0};     // next task to hand out
  alignas(64) std::atomic<std::uint32_t> m_active{0};   // threads inside the current job
};
