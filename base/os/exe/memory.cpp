#include "base/os/exe/memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "platform/sys/sys.h"

namespace {

std::atomic<u32> s_outOfMemory{0};
std::atomic<bool> s_heapFlag{false};

void CheckSize(size_t bytes, const char* file, unsigned line) {
  if (bytes >= MAX_ALLOC)
    ErrorAssert("bytes < MAX_ALLOC", file, line);
}

}  // namespace

void* MemAlloc(size_t bytes, u32 flags, const char* file, unsigned line) {
  CheckSize(bytes, file, line);
  // A zero-byte request still yields a distinct block, as the run-time heap does.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block)
    MemOutOfMemory(file, line);
  if (flags & MEM_FLAG_ZERO)
    std::memset(block, 0, bytes);
  return block;
}

void* MemDup(const void* source, size_t bytes, u32 flags, const char* file, unsigned line) {
  void* block = MemAlloc(bytes, flags, file, line);
  if (bytes)
    std::memcpy(block, source, bytes);
  return block;
}

void MemFree(void* pointer) {
  std::free(pointer);
}

void* MemRealloc(void* pointer, size_t bytes, u32 flags, const char* file, unsigned line) {
  CheckSize(bytes, file, line);
  if (!pointer)
    return MemAlloc(bytes, flags, file, line);
  if (flags & MEM_FLAG_GROW_IN_PLACE) {
    // The run-time heap can only grow a block in place within the room it
    // already gave it.
    return malloc_usable_size(pointer) >= bytes ? pointer : nullptr;
  }
  void* block = std::realloc(pointer, bytes ? bytes : 1);
  if (!block)
    MemOutOfMemory(file, line);
  return block;
}

size_t MemSize(const void* pointer) {
  return pointer ? malloc_usable_size(const_cast<void*>(pointer)) : 0;
}

void MemOutOfMemory(const char* file, unsigned line) {
  if (s_outOfMemory.exchange(1))
    SysExitThread(1);
  ErrorAssert("Out of memory", file, line);
}

void MemSetHeapFlag() {
  // The run-time heap tracks no blocks, so there is no report to suppress
  // beyond remembering that it was asked for.
  s_heapFlag = true;
}

void OsGetMemoryStatus(OsMemoryStatus* status) {
  SysMemoryInfo info;
  SysGetMemoryInfo(&info);
  auto mib = [](u64 bytes) { return static_cast<u32>(bytes >> 20); };
  status->totalPhysical = mib(info.totalPhysical);
  status->availPhysical = mib(info.availPhysical);
  status->totalPageFile = mib(info.totalSwap + info.totalPhysical);
  status->availPageFile = mib(info.availSwap + info.availPhysical);
  status->totalVirtual = mib(info.totalVirtual);
  status->availVirtual = mib(info.availVirtual);
  status->memoryLoad = info.totalPhysical
                           ? static_cast<u32>(100 - (info.availPhysical * 100) / info.totalPhysical)
                           : 0;
}
