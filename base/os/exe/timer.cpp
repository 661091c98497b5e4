#include "base/os/exe/timer.h"

#include <atomic>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/thread.h"
#include "base/os/exe/time.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/propctx.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

struct ExeTimer {
  TPriority priority;  // due time (ms) in the heap
  TLink deleteLink;
  ExeTimerProc proc;
  unsigned_ptr userData;
  PropContext* context;
  bool warned;
};

namespace {

CritSect s_timerLock;
// Under the timer lock.
TPriorityQueue<ExeTimer> s_timerProcs{0};
TList<ExeTimer> s_deleted{LINK_OFFSET(ExeTimer, deleteLink)};
HThread s_thread;
SysEvent* s_wakeEvent;
bool s_running;

std::atomic<ExeTimerProc> s_runningProc{nullptr};
// Manual reset, set while no procedure runs.
SysEvent* s_idleEvent = SysEventCreate(true, true);

s32 ICheckDelay(ExeTimer* timer, s32 delay) {
  if (delay >= 0)
    return delay;
  if (!timer->warned) {
    LogPrintfAnsi(2, "ExeTimer: negative sleep from %p", reinterpret_cast<void*>(timer->proc));
    timer->warned = true;
  }
  return EXE_TIMER_FALLBACK_DELAY;
}

void IFreeDeleted() {
  while (ExeTimer* timer = s_deleted.Head()) {
    s_deleted.Unlink(timer);
    s_timerProcs.Remove(timer);
    delete timer;
  }
}

u32 ITimerThread(ThreadRecord*) {
  CritSectEnter(&s_timerLock);
  while (s_running) {
    u32 now = ExeTimeGetMs();
    u32 wait = IO_WAIT_FOREVER;
    for (;;) {
      IFreeDeleted();
      ExeTimer* timer = s_timerProcs.Top();
      if (!timer)
        break;
      const s32 due = static_cast<s32>(timer->priority.m_priority - now);
      if (due > 0) {
        wait = static_cast<u32>(due);
        break;
      }
      s_timerProcs.Remove(timer);
      SysEventReset(s_idleEvent);
      s_runningProc = timer->proc;
      CritSectLeave(&s_timerLock);
      PropContextSet(timer->context);
      s32 delay = timer->proc(timer->userData);
      PropContextSet(nullptr);
      s_runningProc = nullptr;
      SysEventSet(s_idleEvent);
      CritSectEnter(&s_timerLock);
      now = ExeTimeGetMs();
      if (delay == EXE_TIMER_STOP)
        continue;
      const u32 due2 = now + static_cast<u32>(ICheckDelay(timer, delay));
      if (timer->priority.IsLinked()) {
        // The procedure re-armed its own timer: the earlier time wins.
        if (static_cast<s32>(due2 - timer->priority.m_priority) < 0)
          s_timerProcs.SetPriority(timer, due2);
      } else {
        timer->priority.m_priority = due2;
        s_timerProcs.Add(timer);
      }
    }
    SysEvent* wake = s_wakeEvent;
    CritSectLeave(&s_timerLock);
    SysEventWait(wake, wait);
    CritSectEnter(&s_timerLock);
  }
  CritSectLeave(&s_timerLock);
  return 0;
}

}  // namespace

void ExeTimerCreate(ExeTimer** out, ExeTimerProc proc, s32 firstDelay, unsigned_ptr userData,
                    PropContext* context) {
  ExeTimer* timer = new ExeTimer;
  timer->proc = proc;
  timer->userData = userData;
  timer->context = context;
  timer->warned = false;
  timer->priority.m_priority = ExeTimeGetMs() + static_cast<u32>(firstDelay);
  *out = timer;
  IoRegisterExit();
  bool earliest = false;
  {
    CritSectScope scope(&s_timerLock);
    if (!s_running) {
      s_running = true;
      if (!s_wakeEvent)
        s_wakeEvent = SysEventCreate(false, false);
      if (!s_thread)
        s_thread = ThreadCreate(ITimerThread, nullptr, u"ExeTimer");
    }
    if (firstDelay != EXE_TIMER_STOP) {
      s_timerProcs.Add(timer);
      earliest = s_timerProcs.Top() == timer;
    }
  }
  if (earliest)
    SysEventSet(s_wakeEvent);
}

void ExeTimerSet(ExeTimer* timer, s32 delay, u32 flags) {
  bool earliest = false;
  {
    CritSectScope scope(&s_timerLock);
    if (delay == EXE_TIMER_STOP) {
      if (!(flags & EXE_TIMER_SET_EARLIER))
        s_timerProcs.Remove(timer);
      return;
    }
    const u32 due = ExeTimeGetMs() + static_cast<u32>(ICheckDelay(timer, delay));
    if (!timer->priority.IsLinked()) {
      timer->priority.m_priority = due;
      s_timerProcs.Add(timer);
    } else if (!(flags & EXE_TIMER_SET_EARLIER) ||
               static_cast<s32>(due - timer->priority.m_priority) <= 0) {
      s_timerProcs.SetPriority(timer, due);
    }
    earliest = s_timerProcs.Top() == timer;
  }
  if (earliest)
    SysEventSet(s_wakeEvent);
}

void ExeTimerDelete(ExeTimer* timer, u32 flags) {
  ASSERT(!timer->deleteLink.IsLinked());
  ExeTimerProc proc = timer->proc;
  {
    CritSectScope scope(&s_timerLock);
    s_deleted.LinkTail(timer);
  }
  if (flags & EXE_TIMER_DELETE_WAIT) {
    AssertCanWait();
    // By procedure: another timer with the same procedure also makes it wait.
    while (s_runningProc == proc)
      SysEventWait(s_idleEvent, IO_WAIT_FOREVER);
  }
}

void ExeTimerShutdown(u32 timeoutMs) {
  HThread thread;
  {
    CritSectScope scope(&s_timerLock);
    s_running = false;
    thread = s_thread;
  }
  if (thread) {
    SysEventSet(s_wakeEvent);
    if (SysThreadWait(thread, timeoutMs, nullptr)) {
      SysThreadClose(thread);
      CritSectScope scope(&s_timerLock);
      s_thread = nullptr;
      SysEventClose(s_wakeEvent);
      s_wakeEvent = nullptr;
    } else {
      LogPrintfAnsi(2, "ExeTimer: the timer thread did not stop");
    }
  }
  CritSectScope scope(&s_timerLock);
  IFreeDeleted();
  ASSERT(!s_timerProcs.Top());
  ASSERTMSG(!ExeIdleProcCount(), "!s_idleProcs.Count()");
}
