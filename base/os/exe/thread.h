// Named threads. Every long-lived thread is started through ThreadCreate,
// which names it and keeps it in a process-wide list while it runs: at exit
// the OS layer waits a bounded time for the listed threads, and a crash or
// deadlock report can describe every one of them.
#pragma once

#include "base/rtl/list.h"
#include "base/rtl/types.h"

struct SysThread;
using HThread = SysThread*;

constexpr u32 THREAD_NAME_CHARS = 16;  // with the terminator

struct ThreadRecord;
using ThreadProc = u32 (*)(ThreadRecord* thread);

struct ThreadRecord {
  TLink link;
  ThreadProc proc;
  HThread handle;
  void* param;
  u32 threadId;  // 0xFFFFFFFF until the thread runs
  char16_t name[THREAD_NAME_CHARS];
};

// Starts `proc` on a new thread listed under `name` (cut to 15 characters).
// Returns null (after an assertion report) when no thread can be started.
HThread ThreadCreate(ThreadProc proc, void* param, const char16_t* name);
// Waits for a thread to end and closes its handle.
void ThreadWaitAndClose(HThread handle);

// Deadlock watch: report bits |= enable, then &= ~disable; the watch thread
// starts once, the first time `enable` is non-zero.
constexpr u32 THREAD_REPORT_KEY_CHORD = 1;
void ThreadDeadlockReportStart(u32 enable, u32 disable);
u32 ThreadDeadlockReportBits();

// What the watch needs from the input and crash layers: whether the chord
// D, L, Alt, Shift and Control is held (null: never; the input layer sets
// it), and the report of the listed threads, written with the thread list
// locked (null: the crash reporter's ErrorReportAllThreads, the default).
// Shutdown writes the same report for threads that do not end.
using ThreadChordHeldProc = bool (*)();
using ThreadReportProc = void (*)(TList<ThreadRecord>* threads);
void ThreadSetReportProcs(ThreadChordHeldProc chordHeld, ThreadReportProc report);

// Process exit: stops the watch, waits up to `timeoutMs` (at most 10 s) for
// the named threads, and reports those still running.
void ThreadShutdown(u32 timeoutMs);

// The number of named threads now running.
u32 ThreadRunningCount();
