// The space: a process-wide cache of heap blocks for code that repeatedly
// needs large, short-lived scratch buffers of varying size. Released blocks
// of up to 64 KiB are kept, and the largest kept block is handed out again
// (grown when needed) at the next request; larger blocks go straight back to
// the heap.
#pragma once

#include "base/os/critsect.h"
#include "base/rtl/hashtable.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/types.h"

// The largest block size that is kept after release.
constexpr u32 SPACE_KEEP_MAX = 65536;

// One block the space owns, in use or kept.
struct SpaceRecord {
  void* block;         // first, so that the block address is the record's key
  TPriority priority;  // queued while kept; the priority is the size in bytes
  THashLink hashLink;
};

class CSpace {
 public:
  CSpace();
  ~CSpace() {
    Destroy();
    CritSectDestroy(&m_lock);
  }
  CSpace(const CSpace&) = delete;
  CSpace& operator=(const CSpace&) = delete;

  // A block of at least bytes (a kept block may be larger), zero-filled over
  // bytes when asked.
  void* Alloc(u32 bytes, bool zeroFill);
  void Free(void* block);

  // Frees every block; each must have been released.
  void Destroy();

  // For diagnostics: the records owned and the blocks kept.
  u32 RecordCount();
  u32 KeptCount();

 private:
  SpaceRecord* NewRecord(u32 bytes);

  CritSect m_lock;
  TPriorityQueue<SpaceRecord, PriorityLargest> m_kept;
  THashTable<SpaceRecord, THashKey8> m_all;
};

// The process-wide space, built by SpaceInit before the program main.
void SpaceInit();
void* SpaceAlloc(u32 bytes, bool zeroFill);
void SpaceFree(void* block);
