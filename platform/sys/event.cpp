#include "platform/sys/event.h"

#include <thread>

#include "platform/sys/wait_internal.h"

struct SysEvent {
  bool manualReset;
  bool set;
};

bool ISysWait::EventIsSet(const SysEvent* event) {
  return event->set;
}

SysEvent* SysEventCreate(bool manualReset, bool initiallySet) {
  return new SysEvent{manualReset, initiallySet};
}

void SysEventClose(SysEvent* event) {
  delete event;
}

void SysEventSet(SysEvent* event) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  event->set = true;
  ISysWait::NotifyAll();
}

void SysEventReset(SysEvent* event) {
  std::lock_guard<std::mutex> lock(ISysWait::Lock());
  event->set = false;
}

std::uint32_t SysEventWaitAny(SysEvent* const* events, std::uint32_t count, std::uint32_t ms) {
  std::unique_lock<std::mutex> lock(ISysWait::Lock());
  ISysWait::Waiter waiter{events, count, ms != SYS_INFINITE, ISysWait::DeadlineAfter(ms)};
  for (;;) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (events[i]->set) {
        if (!events[i]->manualReset)
          events[i]->set = false;
        return i;
      }
    }
    if (ms == 0)
      return SYS_WAIT_TIMEOUT;
    if (!ISysWait::Block(lock, &waiter))
      ms = 0;  // one last look at the events, then time out
  }
}

bool SysEventWait(SysEvent* event, std::uint32_t ms) {
  return SysEventWaitAny(&event, 1, ms) == 0;
}

void SysSleep(std::uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lock(ISysWait::Lock());
  ISysWait::Waiter waiter{nullptr, 0, ms != SYS_INFINITE, ISysWait::DeadlineAfter(ms)};
  while (ISysWait::Block(lock, &waiter)) {
  }
}
