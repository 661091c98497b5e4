// The OS I/O layer: the two worker threads that carry the program, the idle
// procedures they run, the queue of file requests they execute, and the
// shutdown handshake of the main thread.
//
// At most one worker at a time holds the idle role and runs the idle
// procedures; it keeps the role while they ask to run again at once (and then
// serves no requests), and otherwise hands it back, serves queued requests
// and waits for the time they asked for.
#pragma once

#include "base/os/critsect.h"
#include "base/rtl/types.h"

constexpr u32 IO_WAIT_FOREVER = 0xFFFFFFFF;

// How long process exit waits for each part of the layer to stop.
constexpr u32 IO_EXIT_TIMEOUT_MS = 10000;

// An idle procedure gets the worker's clock and its number (1 or 2) and
// returns the milliseconds that may pass before it must run again: 0 at
// once, IO_WAIT_FOREVER no need.
using ExeIdleProc = u32 (*)(u32 nowMs, u32 workerNumber);

void IoSignalShutdown();
// Wakes one worker, then waits for IoSignalShutdown. Only the main thread
// calls it.
void IoWaitForShutdown();
void IoSleep(u32 ms);

void ExeIdleProcAdd(ExeIdleProc proc);
void ExeIdleProcRemove(ExeIdleProc proc);
u32 ExeIdleProcsRun(u32 nowMs, u32 workerNumber);
u32 ExeIdleProcCount();

// Fails an assertion when the calling thread must not block: a worker while
// it executes requests and their notifications.
void AssertCanWait();

// I/O performance counters.
constexpr u32 IOPERF_THREADS_RUNNING = 1;
constexpr u32 NUM_IOPERF_COUNTERS = 17;
u32 IoPerfGetCounter(u32 id);
// Adds to a counter and returns its new value.
u32 IoPerfAdd(u32 id, s32 delta);

// Work queued for the workers. The owner (an open file) is counted: every
// queued task holds a reference, and the last release destroys it.
class CIoTaskOwner {
 public:
  CIoTaskOwner() : m_refCount(1) {}
  virtual ~CIoTaskOwner() = default;
  // Carries the request out. Called with the task lock held: takes the
  // owner's own lock first and only then leaves the task lock, so that the
  // requests of one owner run in queue order even on two workers.
  virtual void ProcessRequest(void* request, CritSect* taskLock, u32 taskId) = 0;
  virtual void FreeRequest(void* request) = 0;

  void AddRef();
  void Release();

 private:
  u32 m_refCount;
};

// Starts the layer when needed; returns the task id (never 0).
u32 TaskQueue(CIoTaskOwner* owner, void* request);
// True when the task has finished (or is unknown), false when `ms` passed
// first; 0 only tests.
bool IoFileWait(CIoTaskOwner* owner, u32 taskId, u32 ms);
// Releases an owner's reference under the task lock.
void IoReleaseOwner(CIoTaskOwner* owner);

// Starts the workers (and registers the layer's exit at the first start).
void IoInitialize();
// Registers the layer's exit (once): every thread of the layer (workers,
// timer thread, named threads) is stopped before the process's globals go.
void IoRegisterExit();
// Stops the workers: waits up to `timeoutMs` for the queue to drain, logging
// the requests still waiting, then up to `timeoutMs` for each worker.
void IoDestroy(u32 timeoutMs);
