#include "platform/sys/shell.h"

#include <atomic>
#include <cstring>

#include "platform/sys/spawn_internal.h"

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
  // The opener may run as long as the browser does.
  return ISpawnDetached(opener, argv, true);
}

SysShellOpenHook SysSetShellOpenHook(SysShellOpenHook hook) {
  return s_openHook.exchange(hook);
}
