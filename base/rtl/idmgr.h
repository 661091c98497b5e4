// Id managers: small integer ids mapped to objects in an array, with freed
// ids reused, the most recently freed first. Owners that share one across
// threads guard it with their own lock.
#pragma once

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/types.h"

template <class T>
struct TIdMgr {
  TArray<T*> m_refArray;  // indexed by id
  TArray<u32> m_freeIds;  // a stack
};

// Stores the object under a free id (the most recently freed one, else the
// next new id) and returns the id.
template <class T>
u32 IdMgrNew(TIdMgr<T>* mgr, T* object) {
  ASSERT(object);
  if (mgr->m_freeIds.Count()) {
    u32 id = mgr->m_freeIds.Top();
    mgr->m_freeIds.Trim(mgr->m_freeIds.Count() - 1);
    mgr->m_refArray[id] = object;
    return id;
  }
  return mgr->m_refArray.PushCount(object);
}

// Clears the id's entry and keeps the id for reuse.
template <class T>
void IdMgrFree(TIdMgr<T>* mgr, u32 index) {
  ASSERTMSG(index < mgr->m_refArray.Count(), "index < m_refArray.Count()");
  ASSERTMSG(mgr->m_refArray[index], "m_refArray[index]");
  mgr->m_refArray[index] = nullptr;
  mgr->m_freeIds.Push(index);
}

// The object of a live id; id 0 may also be empty (null).
template <class T>
T* IdMgrGet(const TIdMgr<T>* mgr, u32 index) {
  ASSERTMSG(index < mgr->m_refArray.Count(), "index < m_refArray.Count()");
  ASSERTMSG(!index || mgr->m_refArray[index], "!index || m_refArray[index]");
  return mgr->m_refArray[index];
}
