#include "platform/sys/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/sys/crash.h"
#include "platform/sys/event.h"

struct SysThread {
  SysThreadProc proc;
  void* param;
  SysEvent* resumed;
  SysEvent* ended;
  std::atomic<std::uint32_t> id{0};
  std::uint32_t exitCode = 0;
  // One reference for the running thread, one for the handle.
  std::atomic<int> refs{2};
};

namespace {

void IRelease(SysThread* thread) {
  if (--thread->refs == 0) {
    SysEventClose(thread->resumed);
    SysEventClose(thread->ended);
    delete thread;
  }
}

void* IThreadEntry(void* arg) {
  SysThread* thread = static_cast<SysThread*>(arg);
  // A stack overflow on this thread is reported like any crash.
  SysPrepareThreadForCrash();
  SysEventWait(thread->resumed, SYS_INFINITE);
  thread->id = SysThreadCurrentId();
  thread->exitCode = thread->proc(thread->param);
  SysEventSet(thread->ended);
  IRelease(thread);
  return nullptr;
}

}  // namespace

SysThread* SysThreadCreateSuspended(SysThreadProc proc, void* param, int* error) {
  SysThread* thread = new SysThread;
  thread->proc = proc;
  thread->param = param;
  thread->resumed = SysEventCreate(true, false);
  thread->ended = SysEventCreate(true, false);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t handle;
  const int result = pthread_create(&handle, &attr, IThreadEntry, thread);
  pthread_attr_destroy(&attr);
  if (result != 0) {
    if (error)
      *error = result;
    thread->refs = 1;
    IRelease(thread);
    return nullptr;
  }
  return thread;
}

void SysThreadResume(SysThread* thread) {
  SysEventSet(thread->resumed);
}

bool SysThreadWait(SysThread* thread, std::uint32_t ms, std::uint32_t* exitCode) {
  if (!SysEventWait(thread->ended, ms))
    return false;
  if (exitCode)
    *exitCode = thread->exitCode;
  return true;
}

void SysThreadClose(SysThread* thread) {
  IRelease(thread);
}

std::uint32_t SysThreadGetId(SysThread* thread) {
  return thread->id;
}

std::uint32_t SysThreadCurrentId() {
  return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

void SysThreadSetCurrentName(const char* name) {
  char cut[16] = {};
  for (unsigned i = 0; i < 15 && name[i]; ++i)
    cut[i] = name[i];
  pthread_setname_np(pthread_self(), cut);
}

std::uint32_t SysTlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0)
    return SYS_TLS_INVALID;
  return static_cast<std::uint32_t>(key);
}

void SysTlsFree(std::uint32_t slot) {
  pthread_key_delete(static_cast<pthread_key_t>(slot));
}

void* SysTlsGet(std::uint32_t slot) {
  return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

void SysTlsSet(std::uint32_t slot, void* value) {
  pthread_setspecific(static_cast<pthread_key_t>(slot), value);
}
