// The program's view of the operating system's process and thread calls.
// Nothing here includes anything of the program above the platform layer.
#pragma once

#include <cstdint>

// Ends the process at once with the given exit code: no exit-time
// destructors run, since the caller may be reporting a broken state.
[[noreturn]] void SysExitProcess(std::uint32_t exitCode);

// Ends the calling thread at once with the given exit code.
[[noreturn]] void SysExitThread(std::uint32_t exitCode);

// Memory figures of the machine, in bytes.
struct SysMemoryInfo {
  std::uint64_t totalPhysical;
  std::uint64_t availPhysical;
  std::uint64_t totalSwap;
  std::uint64_t availSwap;
  std::uint64_t totalVirtual;  // address space the process may use
  std::uint64_t availVirtual;
};
void SysGetMemoryInfo(SysMemoryInfo* info);
