#include "tools/server/srvhash.h"

#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

SrvHashJob::~SrvHashJob() {
  sodium_memzero(password.data(), password.size() * sizeof(char16_t));
}

CSrvHashPool::~CSrvHashPool() {
  Stop();
  if (m_wakeFd >= 0)
    ::close(m_wakeFd);
}

bool CSrvHashPool::Start(unsigned threads) {
  m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0)
    return false;
  for (unsigned i = 0; i < threads; ++i)
    m_threads.emplace_back(&CSrvHashPool::Work, this);
  return true;
}

void CSrvHashPool::Submit(std::unique_ptr<SrvHashJob> job) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back(std::move(job));
  }
  m_wake.notify_one();
}

std::vector<std::unique_ptr<SrvHashJob>> CSrvHashPool::TakeDone() {
  std::uint64_t count = 0;
  (void)!::read(m_wakeFd, &count, sizeof(count));
  std::vector<std::unique_ptr<SrvHashJob>> done;
  std::lock_guard<std::mutex> hold(m_lock);
  done.swap(m_done);
  return done;
}

void CSrvHashPool::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
    m_waiting.clear();
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads)
    t.join();
  m_threads.clear();
}

void CSrvHashPool::Work() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_wake.wait(hold, [this] { return m_stop || !m_waiting.empty(); });
    if (m_stop)
      return;
    std::unique_ptr<SrvHashJob> job = std::move(m_waiting.front());
    m_waiting.pop_front();
    hold.unlock();
    SrvRunPasswordCheck(&job->check, job->password.c_str());
    sodium_memzero(job->password.data(), job->password.size() * sizeof(char16_t));
    hold.lock();
    m_done.push_back(std::move(job));
    const std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof(one));
  }
}
