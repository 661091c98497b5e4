#include "base/os/exe/io.h"

#include <cstdlib>

#include <atomic>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/thread.h"
#include "base/os/exe/time.h"
#include "base/os/exe/timer.h"
#include "base/os/net/addr.h"
#include "base/os/net/socket.h"
#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace {

constexpr u32 WORKERS = 2;

struct IWaiter {
  TLink link;
  SysEvent* event;
};

struct ITask {
  TLink link;
  CIoTaskOwner* owner;
  void* request;
  u32 id;
  TListDeclare<IWaiter, 0> waiters;
};

CritSect s_startLock;
CritSect s_taskLock;
CritSect s_idleLock;

// Under the task lock.
TListDeclare<ITask, 0> s_pending;
TListDeclare<ITask, 0> s_running;
u32 s_nextTaskId = 1;
bool s_destroying;

// Under the idle lock.
TArray<ExeIdleProc> s_idleProcs;

// Both live as long as the process: a worker that did not stop at one
// shutdown still waits on them while the layer starts again.
SysEvent* const s_destroyEvent = SysEventCreate(true, false);  // manual: the workers must end
SysEvent* const s_signalEvent = SysEventCreate(false, false);  // auto: a task, or wake one worker
// From IoInitialize until an IoDestroy that stopped every worker.
std::atomic<bool> s_started{false};
// Manual reset: the program may end. It lives as long as the process, so
// that a shutdown signalled before the layer ever started is not lost.
SysEvent* s_shutdownEvent = SysEventCreate(true, false);
// Manual reset, set while no task is pending or running.
SysEvent* s_drainedEvent = SysEventCreate(true, true);
HThread s_workers[WORKERS];

std::atomic<s32> s_idleRunners{-1};
// Counts the wakes meant for the idle procedures. A worker that fails to take
// the idle role consumes such a wake without running them; the holder, which
// gives the role back, sees the count moved and runs them again.
std::atomic<u32> s_idleWakes{0};
std::atomic<bool> s_exitRegistered{false};
std::atomic<u32> s_perf[NUM_IOPERF_COUNTERS];

// Non-zero while a worker executes requests and their notifications.
thread_local u32 s_tlsFailWaitCall;

void IExit() {
  // Nothing advances a simulated clock once the process exits: the time
  // limits below are counted in real time, so that a thread that does not
  // stop cannot hold the exit for ever.
  SysClockUseReal();
  IoDestroy(IO_EXIT_TIMEOUT_MS);
  ExeTimerShutdown(IO_EXIT_TIMEOUT_MS);
  AddrShutdown(IO_EXIT_TIMEOUT_MS);
  ThreadShutdown(IO_EXIT_TIMEOUT_MS);
}

// Runs the first pending task; false when there is none.
bool IRunOneTask() {
  CritSectEnter(&s_taskLock);
  ITask* task = s_pending.Head();
  if (!task) {
    CritSectLeave(&s_taskLock);
    return false;
  }
  s_running.LinkTail(task);
  // The signal is an auto-reset event: requests queued together may have
  // set it once for all of them. Pass it on, so another worker takes the
  // next request while this one is busy with its own.
  if (!s_pending.Empty())
    SysEventSet(s_signalEvent);
  task->owner->ProcessRequest(task->request, &s_taskLock, task->id);
  task->owner->FreeRequest(task->request);
  CritSectEnter(&s_taskLock);
  // Unlink each waiter before waking it: its record lives on its stack.
  while (IWaiter* waiter = task->waiters.Head()) {
    task->waiters.Unlink(waiter);
    SysEventSet(waiter->event);
  }
  task->owner->Release();
  s_running.Unlink(task);
  if (s_pending.Empty() && s_running.Empty())
    SysEventSet(s_drainedEvent);
  CritSectLeave(&s_taskLock);
  delete task;
  return true;
}

u32 IWorker(ThreadRecord* thread) {
  const u32 number = static_cast<u32>(reinterpret_cast<unsigned_ptr>(thread->param)) + 1;
  s_tlsFailWaitCall = 1;
  CHiResClock clock;
  bool holdsIdle = false;
  for (;;) {
    u32 wait = IO_WAIT_FOREVER;
    if (!holdsIdle) {
      if (++s_idleRunners == 0)
        holdsIdle = true;
      else
        --s_idleRunners;
    }
    if (holdsIdle) {
      const u32 wakes = s_idleWakes.load();
      wait = ExeIdleProcsRun(clock.Now(), number);
      if (wait) {
        --s_idleRunners;
        holdsIdle = false;
        if (s_idleWakes.load() != wakes)
          wait = 0;
      }
    }
    // While its idle procedures ask to run at once, the idle worker leaves
    // the requests to the other one.
    if (!holdsIdle && IRunOneTask())
      wait = 0;
    SysEvent* events[] = {s_destroyEvent, s_signalEvent};
    if (SysEventWaitAny(events, wait ? 2 : 1, wait) == 0)
      break;
  }
  if (holdsIdle)
    --s_idleRunners;
  return 0;
}

// Wakes one worker to run the idle procedures.
void IWakeIdle() {
  ++s_idleWakes;
  SysEventSet(s_signalEvent);
}

ITask* IFindTask(u32 taskId) {
  TList<ITask>* lists[] = {&s_pending, &s_running};
  for (TList<ITask>* list : lists) {
    for (ITask* task = list->Head(); task; task = list->Next(task)) {
      if (task->id == taskId)
        return task;
    }
  }
  return nullptr;
}

}  // namespace

void CIoTaskOwner::AddRef() {
  __atomic_add_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL);
}

void CIoTaskOwner::Release() {
  if (__atomic_sub_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL) == 0)
    delete this;
}

void IoRegisterExit() {
  if (!s_exitRegistered.exchange(true))
    atexit(IExit);
}

void IoInitialize() {
  IoRegisterExit();
  CritSectScope scope(&s_startLock);
  {
    CritSectScope tasks(&s_taskLock);
    s_destroying = false;
  }
  ASSERTMSG(s_destroyEvent, "s_destroyEvent");
  ASSERTMSG(s_signalEvent, "s_signalEvent");
  SysEventReset(s_destroyEvent);
  s_started = true;
  SysEventReset(s_shutdownEvent);
  for (u32 i = 0; i < WORKERS; ++i) {
    if (!s_workers[i])
      s_workers[i] = ThreadCreate(IWorker, reinterpret_cast<void*>(unsigned_ptr{i}), u"W9xWorker");
  }
}

void IoDestroy(u32 timeoutMs) {
  CritSectScope scope(&s_startLock);
  if (!s_started)
    return;
  if (!SysEventWait(s_drainedEvent, timeoutMs)) {
    CritSectScope tasks(&s_taskLock);
    for (ITask* task = s_running.Head(); task; task = s_running.Next(task))
      LogPrintfAnsi(2, "I/O exit: request %u still running", task->id);
    for (ITask* task = s_pending.Head(); task; task = s_pending.Next(task))
      LogPrintfAnsi(2, "I/O exit: request %u never ran", task->id);
  }
  {
    CritSectScope tasks(&s_taskLock);
    s_destroying = true;
  }
  SysEventSet(s_destroyEvent);
  bool allStopped = true;
  for (u32 i = WORKERS; i-- > 0;) {
    if (!s_workers[i])
      continue;
    if (SysThreadWait(s_workers[i], timeoutMs, nullptr)) {
      SysThreadClose(s_workers[i]);
      s_workers[i] = nullptr;
    } else {
      LogPrintfAnsi(2, "I/O exit: worker %u did not stop", i + 1);
      allStopped = false;
    }
  }
  SocketShutdown(timeoutMs);
  if (allStopped)
    s_started = false;
}

void IoSignalShutdown() {
  SysEventSet(s_shutdownEvent);
}

void IoWaitForShutdown() {
  if (s_started)
    IWakeIdle();
  SysEventWait(s_shutdownEvent, SYS_INFINITE);
}

void IoSleep(u32 ms) {
  SysSleep(ms);
}

u32 TaskQueue(CIoTaskOwner* owner, void* request) {
  ITask* task = new ITask;
  task->owner = owner;
  task->request = request;
  u32 id;
  {
    CritSectScope scope(&s_taskLock);
    ASSERT(!s_destroying);
    ASSERTMSG(s_started, "the I/O layer is started");
    owner->AddRef();
    id = task->id = s_nextTaskId;
    s_nextTaskId = s_nextTaskId == 0xFFFFFFFF ? 1 : s_nextTaskId + 1;
    s_pending.LinkTail(task);
    SysEventReset(s_drainedEvent);
  }
  SysEventSet(s_signalEvent);
  return id;
}

bool IoFileWait(CIoTaskOwner*, u32 taskId, u32 ms) {
  CritSectEnter(&s_taskLock);
  ITask* task = IFindTask(taskId);
  if (!task) {
    CritSectLeave(&s_taskLock);
    return true;
  }
  if (!ms) {
    CritSectLeave(&s_taskLock);
    return false;
  }
  IWaiter waiter;
  waiter.event = SysEventCreate(false, false);
  task->waiters.LinkTail(&waiter);
  CritSectLeave(&s_taskLock);
  bool finished = SysEventWait(waiter.event, ms);
  if (!finished) {
    CritSectScope scope(&s_taskLock);
    waiter.link.Unlink();
  }
  SysEventClose(waiter.event);
  return finished;
}

void IoReleaseOwner(CIoTaskOwner* owner) {
  CritSectScope scope(&s_taskLock);
  owner->Release();
}

void ExeIdleProcAdd(ExeIdleProc proc) {
  IoInitialize();
  {
    CritSectScope scope(&s_idleLock);
    s_idleProcs.Push(proc);
  }
  // Workers that went to sleep without a need to run (no procedure asked for
  // time) would otherwise not run the new procedure until other work came.
  IWakeIdle();
}

void ExeIdleProcRemove(ExeIdleProc proc) {
  CritSectScope scope(&s_idleLock);
  for (u32 i = 0; i < s_idleProcs.Count(); ++i) {
    if (s_idleProcs[i] == proc) {
      s_idleProcs.RemoveAtUnordered(i);
      return;
    }
  }
}

u32 ExeIdleProcCount() {
  CritSectScope scope(&s_idleLock);
  return s_idleProcs.Count();
}

u32 ExeIdleProcsRun(u32 nowMs, u32 workerNumber) {
  PropContextSet(nullptr);
  // Procedures may add or remove idle procedures while they run: run a copy.
  thread_local TArray<ExeIdleProc> procs;
  {
    CritSectScope scope(&s_idleLock);
    procs = s_idleProcs;
  }
  s_tlsFailWaitCall = 0;
  u32 wait = IO_WAIT_FOREVER;
  for (u32 i = 0; i < procs.Count(); ++i) {
    const u32 next = procs[i](nowMs, workerNumber);
    if (next < wait)
      wait = next;
  }
  s_tlsFailWaitCall = 1;
  PropContextSet(nullptr);
  return wait;
}

void AssertCanWait() {
  ASSERTMSG(!s_tlsFailWaitCall, "AssertCanWait");
}

u32 IoPerfGetCounter(u32 id) {
  ASSERT(id < NUM_IOPERF_COUNTERS);
  return s_perf[id];
}

u32 IoPerfAdd(u32 id, s32 delta) {
  ASSERT(id < NUM_IOPERF_COUNTERS);
  return s_perf[id] += static_cast<u32>(delta);
}
