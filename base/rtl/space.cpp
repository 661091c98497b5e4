#include "base/rtl/space.h"

#include <cstring>
#include <new>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

static_assert(sizeof(void*) == 8, "records are keyed by 8-byte block addresses");

CSpace::CSpace()
    : m_kept(static_cast<s32>(offsetof(SpaceRecord, priority))),
      m_all(static_cast<s32>(offsetof(SpaceRecord, hashLink))) {
  CritSectInit(&m_lock);
}

void CSpace::Destroy() {
  CritSectScope scope(&m_lock);
  for (SpaceRecord* record = m_all.Head(); record; record = m_all.Next(record)) {
    ASSERTMSG(record->priority.IsLinked(), "spaceReleased");
  }
  while (SpaceRecord* record = m_all.Head()) {
    MemFree(record->block);
    record->~SpaceRecord();  // leaves the queue and the table
    MemFree(record);
  }
}

SpaceRecord* CSpace::NewRecord(u32 bytes) {
  SpaceRecord* record = new (ALLOC(sizeof(SpaceRecord), 0)) SpaceRecord;
  record->block = MemAlloc(bytes, 0, "base\\services\\space", __LINE__);
  record->priority.m_priority = bytes;
  m_all.Add(record);
  return record;
}

void* CSpace::Alloc(u32 bytes, bool zeroFill) {
  CritSectScope scope(&m_lock);
  ASSERT(bytes > 0);
  SpaceRecord* record = nullptr;
  if (m_kept.Count() && bytes <= SPACE_KEEP_MAX) {
    record = m_kept.Dequeue();
    if (record->priority.m_priority < bytes) {
      // The largest kept block is too small: grow it, in place when the
      // allocator can, and file it under its new address.
      m_all.Remove(record);
      void* grown = MemRealloc(record->block, bytes, MEM_FLAG_GROW_IN_PLACE,
                               "base\\services\\space", __LINE__);
      if (!grown) {
        ASSERTMSG(record->block != nullptr, "Ptr() != NULL");
        MemFree(record->block);
        grown = MemAlloc(bytes, 0, "base\\services\\space", __LINE__);
      }
      record->block = grown;
      record->priority.m_priority = bytes;
      m_all.Add(record);
    }
  } else {
    record = NewRecord(bytes);
  }
  if (zeroFill) {
    std::memset(record->block, 0, bytes);
  }
  return record->block;
}

void CSpace::Free(void* block) {
  CritSectScope scope(&m_lock);
  SpaceRecord* record = m_all.Find(&block);
  ASSERTMSG(record, "space");
  if (record->priority.m_priority <= SPACE_KEEP_MAX) {
    m_kept.Add(record);
    return;
  }
  MemFree(record->block);
  record->~SpaceRecord();
  MemFree(record);
}

u32 CSpace::RecordCount() {
  CritSectScope scope(&m_lock);
  u32 count = 0;
  for (SpaceRecord* record = m_all.Head(); record; record = m_all.Next(record)) {
    ++count;
  }
  return count;
}

u32 CSpace::KeptCount() {
  CritSectScope scope(&m_lock);
  return m_kept.Count();
}

namespace ISpace {

CSpace* s_space;

// Built before the program main and released at exit; a block still in use
// then is reported.
struct Init {
  Init() { SpaceInit(); }
  ~Init() {
    delete s_space;
    s_space = nullptr;
  }
} s_init;

}  // namespace ISpace

void SpaceInit() {
  if (!ISpace::s_space) {
    ISpace::s_space = new CSpace;
  }
}

void* SpaceAlloc(u32 bytes, bool zeroFill) {
  SpaceInit();
  return ISpace::s_space->Alloc(bytes, zeroFill);
}

void SpaceFree(void* block) {
  ISpace::s_space->Free(block);
}
