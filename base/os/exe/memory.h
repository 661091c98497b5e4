// The program's one allocator. Every allocation names the caller's source
// file and line so that running out of memory is reported where it happened.
#pragma once

#include "base/rtl/types.h"

// A request must be below MAX_ALLOC: at most 0x7FFFFFFE bytes.
constexpr u32 MAX_ALLOC = 0x7FFFFFFF;

// Allocation flags.
constexpr u32 MEM_FLAG_GROW_IN_PLACE = 1;  // MemRealloc only: never move the block
constexpr u32 MEM_FLAG_ZERO = 2;           // zero-fill a new block

void* MemAlloc(size_t bytes, u32 flags, const char* file, unsigned line);
void* MemDup(const void* source, size_t bytes, u32 flags, const char* file, unsigned line);
void MemFree(void* pointer);
// Flag MEM_FLAG_GROW_IN_PLACE: returns the same pointer when the block
// already holds `bytes`, else null with the block left as it was.
void* MemRealloc(void* pointer, size_t bytes, u32 flags, const char* file, unsigned line);
size_t MemSize(const void* pointer);

// The out-of-memory path: the first thread to get here reports "Out of
// memory" and the process ends; every later one is ended at once.
[[noreturn]] void MemOutOfMemory(const char* file, unsigned line);

// Suppresses the end-of-process heap report (abnormal ends of the process).
void MemSetHeapFlag();

// Memory status, in MiB, and the memory load in percent.
struct OsMemoryStatus {
  u32 totalPhysical;
  u32 availPhysical;
  u32 totalPageFile;
  u32 availPageFile;
  u32 totalVirtual;
  u32 availVirtual;
  u32 memoryLoad;
};
void OsGetMemoryStatus(OsMemoryStatus* status);

// Allocation helpers that pass the caller's position.
#define ALLOC(bytes, flags) MemAlloc((bytes), (flags), __FILE__, __LINE__)
#define ALLOCZERO(bytes) MemAlloc((bytes), MEM_FLAG_ZERO, __FILE__, __LINE__)
#define REALLOC(ptr, bytes, flags) MemRealloc((ptr), (bytes), (flags), __FILE__, __LINE__)
#define FREE(ptr) MemFree(ptr)
