// Shared by the modules that start programs.
#pragma once

// Starts `file` with `argv` (null-terminated) in this process's folder and
// environment, without a shell, and collects it on the side when it ends,
// so the caller never waits for it. `searchPath` looks the file up in PATH.
bool ISpawnDetached(const char* file, char* const argv[], bool searchPath);
