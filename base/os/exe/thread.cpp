#include "base/os/exe/thread.h"

#include <atomic>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace {

constexpr u32 WATCH_PERIOD_MS = 5000;
constexpr u32 SHUTDOWN_LIMIT_MS = 10000;

CritSect s_listLock;
TListDeclare<ThreadRecord, 0> s_threads;
// Set while no named thread runs, so that shutdown waits for it instead of
// polling.
SysEvent* s_noThreads = SysEventCreate(true, true);

std::atomic<u32> s_reportBits{0};
std::atomic<bool> s_watchStarted{false};
std::atomic<bool> s_watchStop{false};
SysEvent* s_watchEvent;
SysThread* s_watchThread;
std::atomic<ThreadChordHeldProc> s_chordHeld{nullptr};
// The crash reporter's all-threads report unless a caller chose another.
std::atomic<ThreadReportProc> s_report{ErrorReportAllThreads};

u32 IThreadEntry(void* param) {
  ThreadRecord* record = static_cast<ThreadRecord*>(param);
  {
    CritSectScope scope(&s_listLock);
    if (IoPerfAdd(IOPERF_THREADS_RUNNING, 1) == 1)
      SysEventReset(s_noThreads);
  }
  record->threadId = SysThreadCurrentId();
  char name[THREAD_NAME_CHARS * 3];
  StrToUtf8(name, record->name, sizeof(name));
  SysThreadSetCurrentName(name);
  const u32 exitCode = record->proc(record);
  CritSectScope scope(&s_listLock);
  s_threads.Unlink(record);
  delete record;
  if (IoPerfAdd(IOPERF_THREADS_RUNNING, -1) == 0)
    SysEventSet(s_noThreads);
  return exitCode;
}

u32 IWatch(void*) {
  for (;;) {
    SysEventWait(s_watchEvent, WATCH_PERIOD_MS);
    if (s_watchStop)
      return 0;
    CritSectScope scope(&s_listLock);
    const ThreadChordHeldProc chordHeld = s_chordHeld;
    const ThreadReportProc report = s_report;
    if ((s_reportBits & THREAD_REPORT_KEY_CHORD) && chordHeld && chordHeld())
      report(&s_threads);
  }
}

}  // namespace

HThread ThreadCreate(ThreadProc proc, void* param, const char16_t* name) {
  IoRegisterExit();
  ThreadRecord* record = new ThreadRecord;
  record->proc = proc;
  record->param = param;
  record->threadId = 0xFFFFFFFF;
  StrCopy(record->name, name, THREAD_NAME_CHARS);
  int error = 0;
  record->handle = SysThreadCreateSuspended(IThreadEntry, record, &error);
  if (!record->handle) {
    LogPrintfAnsi(2, "%s (%u)", __FILE__, static_cast<u32>(error));
    delete record;
    ErrorAssert("_beginthreadex", __FILE__, __LINE__);
    return nullptr;
  }
  {
    CritSectScope scope(&s_listLock);
    s_threads.LinkTail(record);
  }
  HThread handle = record->handle;  // the record is freed when the thread ends
  SysThreadResume(handle);
  return handle;
}

void ThreadWaitAndClose(HThread handle) {
  SysThreadWait(handle, SYS_INFINITE, nullptr);
  SysThreadClose(handle);
}

void ThreadDeadlockReportStart(u32 enable, u32 disable) {
  u32 bits = s_reportBits.load();
  while (!s_reportBits.compare_exchange_weak(bits, (bits | enable) & ~disable)) {
  }
  if (!enable || s_watchStarted.exchange(true))
    return;
  s_watchEvent = SysEventCreate(false, false);
  int error = 0;
  s_watchThread = SysThreadCreateSuspended(IWatch, nullptr, &error);
  if (!s_watchThread) {
    char text[64];
    StrPrintfAnsi(text, sizeof(text), "_beginthreadex %#x", static_cast<u32>(error));
    ErrorAssert(text, nullptr, 0);
  }
  SysThreadResume(s_watchThread);
}

u32 ThreadDeadlockReportBits() {
  return s_reportBits;
}

void ThreadSetReportProcs(ThreadChordHeldProc chordHeld, ThreadReportProc report) {
  s_chordHeld = chordHeld;
  s_report = report ? report : ErrorReportAllThreads;
}

void ThreadShutdown(u32 timeoutMs) {
  if (s_watchStarted && s_watchThread) {
    s_watchStop = true;
    SysEventSet(s_watchEvent);
    if (SysThreadWait(s_watchThread, timeoutMs, nullptr)) {
      SysThreadClose(s_watchThread);
      SysEventClose(s_watchEvent);
      s_watchThread = nullptr;
      s_watchEvent = nullptr;
      s_watchStarted = false;
    }
    s_watchStop = false;
  }
  SysEventWait(s_noThreads, timeoutMs < SHUTDOWN_LIMIT_MS ? timeoutMs : SHUTDOWN_LIMIT_MS);
  CritSectScope scope(&s_listLock);
  if (s_threads.Empty())
    return;
  LogPrintfAnsi(2, "Deadlock on shutdown");
  for (ThreadRecord* thread = s_threads.Head(); thread; thread = s_threads.Next(thread))
    LogPrintf(2, u"  thread %s (%u) still running", thread->name, thread->threadId);
  s_report.load()(&s_threads);
}

u32 ThreadRunningCount() {
  return IoPerfGetCounter(IOPERF_THREADS_RUNNING);
}
