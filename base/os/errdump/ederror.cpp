#include "base/os/errdump/ederror.h"

#include <atomic>
#include <cstdio>

#include "platform/sys/sys.h"

namespace {

constexpr const char* ERROR_SOURCE_PATH = "base/os/errdump/ederror";

std::atomic<ErrorAssertHook> s_assertHook{nullptr};

}  // namespace

ErrorAssertHook ErrorSetAssertHook(ErrorAssertHook hook) {
  return s_assertHook.exchange(hook);
}

void ErrorAssert(const char* expression, const char* sourcePath, unsigned line) {
  if (!sourcePath)
    sourcePath = ERROR_SOURCE_PATH;
  if (!expression)
    expression = "";
  if (ErrorAssertHook hook = s_assertHook.load())
    hook(expression, sourcePath, line);

  std::fprintf(stderr, "Assertion failed: %s\n  at %s(%u)\n", expression, sourcePath, line);
  std::fflush(stderr);
  SysExitProcess(1);
}
