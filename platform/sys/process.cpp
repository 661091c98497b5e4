#include "platform/sys/process.h"

#include "platform/sys/crash.h"
#include "platform/sys/spawn_internal.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

std::atomic<SysSpawnHook> s_spawnHook{nullptr};

}  // namespace

std::vector<std::string> SysGetArguments() {
  std::vector<std::string> arguments;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(file, argument, '\0'))
    arguments.push_back(argument);
  return arguments;
}

bool SysSpawn(const std::string& path, const std::vector<std::string>& arguments) {
  if (SysSpawnHook hook = s_spawnHook.load())
    return hook(path, arguments);
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The started program outlives this call, often this process too.
  return ISpawnDetached(path.c_str(), argv.data(), false);
}

bool ISpawnDetached(const char* file, char* const argv[], bool searchPath) {
  pid_t pid = 0;
  const int result = searchPath ? posix_spawnp(&pid, file, nullptr, nullptr, argv, environ)
                                : posix_spawn(&pid, file, nullptr, nullptr, argv, environ);
  if (result != 0)
    return false;
  std::thread([pid] {
    SysPrepareThreadForCrash();
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

SysSpawnHook SysSetSpawnHook(SysSpawnHook hook) {
  return s_spawnHook.exchange(hook);
}
