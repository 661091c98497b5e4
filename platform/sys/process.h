// Starting programs and reading this process's own arguments.
#pragma once

#include <string>
#include <vector>

// This process's arguments as it was started, argv[0] first (UTF-8).
std::vector<std::string> SysGetArguments();

// Starts the program at `path` with `arguments` (argv[0] first) as a new
// process, without a shell, in the current folder and environment, and
// returns without waiting for it (it is collected when it ends). False when
// it cannot be started.
bool SysSpawn(const std::string& path, const std::vector<std::string>& arguments);

// Tests replace the start so that nothing runs; null restores it.
using SysSpawnHook = bool (*)(const std::string& path, const std::vector<std::string>& arguments);
SysSpawnHook SysSetSpawnHook(SysSpawnHook hook);
