#include "platform/sys/sys.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

void SysExitProcess(std::uint32_t exitCode) {
  _exit(static_cast<int>(exitCode));
}

void SysExitThread(std::uint32_t exitCode) {
  pthread_exit(reinterpret_cast<void*>(static_cast<std::uintptr_t>(exitCode)));
}

void SysGetMemoryInfo(SysMemoryInfo* info) {
  struct sysinfo si {};
  sysinfo(&si);
  const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  info->totalPhysical = si.totalram * unit;
  info->availPhysical = (si.freeram + si.bufferram) * unit;
  info->totalSwap = si.totalswap * unit;
  info->availSwap = si.freeswap * unit;
  // The address space is bounded by the process limit when one is set, and
  // by the 47-bit user half of the address space otherwise.
  std::uint64_t space = std::uint64_t{1} << 47;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    space = limit.rlim_cur;
  info->totalVirtual = space;
  info->availVirtual = space;
}
