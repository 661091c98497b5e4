#include "base/os/errdump/ederror.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/os/errdump/errreport.h"
#include "base/os/exe/memory.h"
#include "base/os/exe/thread.h"
#include "base/rtl/list.h"
#include "platform/sys/crash.h"
#include "platform/sys/sys.h"

namespace {

constexpr const char* ERROR_SOURCE_PATH = "base/os/errdump/ederror";
constexpr unsigned ERROR_EXCEPTION_LINE = 1085;

std::atomic<ErrorAssertHook> s_assertHook{nullptr};

// Reports the calling thread: registers, the code, the trace and the stack.
void IReportCurrentThread(ErrorReport* report, const SysCpuContext& context, bool registerRows) {
  void* frames[100];
  const unsigned count = SysStackWalk(frames, 100);
  ErrorReportThread(report, "", SysCurrentThreadId(), context, registerRows, frames, count);
}

}  // namespace

ErrorAssertHook ErrorSetAssertHook(ErrorAssertHook hook) {
  return s_assertHook.exchange(hook);
}

void ErrorAssert(const char* expression, const char* sourcePath, unsigned line) {
  SysCpuContext context;
  SysCaptureContext(&context);
  if (!sourcePath)
    sourcePath = ERROR_SOURCE_PATH;
  if (!expression)
    expression = "";
  if (ErrorAssertHook hook = s_assertHook.load())
    hook(expression, sourcePath, line);

  // Also on the terminal, for whoever started the program from one.
  std::fprintf(stderr, "Assertion failed: %s\n  at %s(%u)\n", expression, sourcePath, line);
  std::fflush(stderr);

  if (ErrorReport* report = ErrorReportCreate()) {
    ErrorReportSectionTitle(report, "Crash");
    ErrorReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression, sourcePath,
                      static_cast<int>(line));
    ErrorReportApp(report);
    IReportCurrentThread(report, context, true);
    ErrorReportLogs(report);
    ErrorReportExtraSections(report);
    ErrorReportFinish(report, nullptr, "Assertion", sourcePath, line);
    ErrorReportRelease(report);
  }
  MemSetHeapFlag();
  SysExitProcess(1);
}

int ErrorBreakpointFilter(SysCrashInfo* info) {
  if (info->code != SYS_EXCEPTION_BREAKPOINT)
    return 1;
  // A breakpoint followed by a return or another breakpoint is a break
  // routine or the filler between routines; anything else was left in
  // ordinary code and execution goes on behind it.
  u8 bytes[2];
  if (!SysReadMemory(info->context.rip, bytes, 2))
    return 1;
  if (bytes[0] == 0xCC && (bytes[1] == 0xC3 || bytes[1] == 0xCC))
    return 1;
  info->context.rip += 1;
  return -1;
}

int ErrorExceptionFilter(SysCrashInfo* info) {
  if (info->code == SYS_EXCEPTION_BREAKPOINT) {
    info->context.rip += 1;
    return -1;
  }
  const bool overflow = info->code == SYS_EXCEPTION_STACK_OVERFLOW;
  if (ErrorReport* report = ErrorReportCreate()) {
    ErrorReportSectionTitle(report, "Crash");
    ErrorReportPrintf(report, "%s: %08x %s\r\n", "Exception", info->code, "");
    if (info->code == SYS_EXCEPTION_ACCESS_VIOLATION) {
      ErrorReportPrintf(report, "Memory at address %08lx could not be %s\r\n",
                        static_cast<unsigned long>(info->params[1]),
                        info->params[0] ? "written" : "read");
    }
    ErrorReportApp(report);
    IReportCurrentThread(report, info->context, !overflow);
    ErrorReportLogs(report);
    ErrorReportExtraSections(report);
    ErrorReportFinish(report, info, "Exception", ERROR_SOURCE_PATH, ERROR_EXCEPTION_LINE);
    ErrorReportRelease(report);
  }
  MemSetHeapFlag();
  return 1;
}

void ErrorInstallTopLevelFilter() {
  SysSetCrashHandler(ErrorExceptionFilter);
}

void ErrorReportAllThreads(TList<ThreadRecord>* threads) {
  ErrorReport* report = ErrorReportCreate();
  if (!report)
    return;
  ErrorReportSectionTitle(report, "Crash");
  ErrorReportPrintf(report, "Check Deadlock\r\n");
  ErrorReportApp(report);
  // Each thread answers with its registers and call chain in turn.
  for (ThreadRecord* thread = threads->Head(); thread; thread = threads->Next(thread)) {
    if (thread->threadId == 0xFFFFFFFF || thread->threadId == SysCurrentThreadId())
      continue;
    SysCpuContext context;
    void* frames[100];
    unsigned count = 0;
    if (!SysCaptureThread(thread->threadId, &context, frames, 100, &count, 1000))
      continue;
    char name[THREAD_NAME_CHARS * 3];
    unsigned n = 0;
    for (const char16_t* p = thread->name; *p && n + 1 < sizeof(name); ++p)
      name[n++] = *p < 0x80 ? static_cast<char>(*p) : '?';
    name[n] = 0;
    ErrorReportThread(report, name, thread->threadId, context, true, frames, count);
  }
  ErrorReportWriteLog(report);
  ErrorReportRelease(report);
}
