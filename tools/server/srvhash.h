// Password checks off the server's loop: a few worker threads run the slow
// hashes (SrvRunPasswordCheck) and hand each finished job back through a
// queue whose eventfd the loop watches, so a slow hash never holds up
// other clients. The store is touched only by the loop, before and after.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/server/srvdb.h"

struct SrvHashJob {
  ~SrvHashJob();
  std::uint64_t connSerial = 0;  // the connection that asked, which may be gone when it ends
  SrvPasswordCheck check;
  std::u16string password;  // wiped when the job goes
};

class CSrvHashPool {
 public:
  CSrvHashPool() = default;
  ~CSrvHashPool();
  CSrvHashPool(const CSrvHashPool&) = delete;
  CSrvHashPool& operator=(const CSrvHashPool&) = delete;

  // Starts `threads` workers; false when the eventfd cannot be made.
  bool Start(unsigned threads);
  // Readable while finished jobs wait.
  int WakeFd() const { return m_wakeFd; }
  void Submit(std::unique_ptr<SrvHashJob> job);
  // The finished jobs, oldest first; clears the wake-up.
  std::vector<std::unique_ptr<SrvHashJob>> TakeDone();
  // Lets the running jobs end, drops the waiting ones and joins the workers.
  void Stop();

 private:
  void Work();

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::unique_ptr<SrvHashJob>> m_waiting;
  std::vector<std::unique_ptr<SrvHashJob>> m_done;
  std::vector<std::thread> m_threads;
  bool m_stop = false;
  int m_wakeFd = -1;
};
