#include "platform/sys/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/sys/crash.h"

extern char** environ;

namespace {

std::atomic<SysShellOpenHook> s_openHook{nullptr};

// Only web addresses go to the opener: anything else (local files, other
// schemes) could make it run a program.
bool IIsWebAddress(const char* address) {
  return !std::strncmp(address, "https://", 8) || !std::strncmp(address, "http://", 7);
}

}  // namespace

bool SysShellOpenUrl(const char* address) {
  if (!address || !IIsWebAddress(address))
    return false;
  if (SysShellOpenHook hook = s_openHook.load())
    return hook(address);
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(address), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0)
    return false;
  // The opener may run as long as the browser does; collect it on the side
  // so that the caller never waits for it.
  std::thread([pid] {
    SysPrepareThreadForCrash();
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

SysShellOpenHook SysSetShellOpenHook(SysShellOpenHook hook) {
  return s_openHook.exchange(hook);
}
