// Intrusive binary heaps. Each element embeds a priority record that knows
// the queue it is in and its heap index, so any element can be removed or
// re-prioritised in logarithmic time without a search.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/types.h"

struct TPriorityQueueBase;

// The priority record embedded in an element. A record that dies removes its
// element from its queue.
struct TPriority {
  TPriority() = default;
  TPriority(const TPriority& other) : m_priority(other.m_priority) {}
  TPriority& operator=(const TPriority& other);
  ~TPriority();

  bool IsLinked() const { return m_queue != nullptr; }

  TPriorityQueueBase* m_queue = nullptr;
  u32 m_index = 0;
  u32 m_priority = 0;  // a wrap-safe time or an unsigned magnitude, by ordering
};

// The record of the time-then-sequence ordering.
struct TPrioritySeq : TPriority {
  u32 m_sequence = 0;
};

// Orderings: Before(a, b) is true when a comes strictly before b.
struct PriorityEarliest {  // wrap-safe: the signed difference decides
  using Record = TPriority;
  static bool Before(const TPriority* a, const TPriority* b) {
    return static_cast<s32>(a->m_priority - b->m_priority) < 0;
  }
};
struct PriorityEarliestSeq {  // then the lower sequence number
  using Record = TPrioritySeq;
  static bool Before(const TPriority* a, const TPriority* b) {
    s32 diff = static_cast<s32>(a->m_priority - b->m_priority);
    return diff < 0 || (diff == 0 && static_cast<const TPrioritySeq*>(a)->m_sequence <
                                         static_cast<const TPrioritySeq*>(b)->m_sequence);
  }
};
struct PriorityLargest {  // the largest unsigned priority first
  using Record = TPriority;
  static bool Before(const TPriority* a, const TPriority* b) {
    return a->m_priority > b->m_priority;
  }
};

using PriorityBeforeProc = bool (*)(const TPriority* a, const TPriority* b);

struct TPriorityQueueBase {
  explicit TPriorityQueueBase(PriorityBeforeProc before) : m_before(before) {}
  TPriorityQueueBase(const TPriorityQueueBase&) = delete;
  TPriorityQueueBase& operator=(const TPriorityQueueBase&) = delete;

  s32 m_linkOffset = LINK_OFFSET_UNINIT;
  TArray<void*> m_heap{64};
  PriorityBeforeProc m_before;
};

void PriQueueSetLinkOffset(TPriorityQueueBase* queue, s32 linkOffset);
void PriQueueAdd(TPriorityQueueBase* queue, void* element);
void* PriQueueTop(const TPriorityQueueBase* queue);
void PriQueueRemoveAt(TPriorityQueueBase* queue, u32 index);
// Removes the element when it is queued.
void PriQueueRemove(TPriorityQueueBase* queue, void* element);
// Stores a new priority; a queued element moves to its new place.
void PriQueueSetPriority(TPriority* record, u32 priority);
// Unqueues every element (last first) and frees the heap.
void PriQueueDestroy(TPriorityQueueBase* queue);
// Link helpers: store (queue, index) into the element at an index, give an
// element's record, clear the record of the element at an index.
void PriQueueSetLink(TPriorityQueueBase* queue, u32 index);
TPriority* PriQueueGetLink(const TPriorityQueueBase* queue, const void* element);
void PriQueueClearLink(TPriorityQueueBase* queue, u32 index);

template <class T, class Ordering = PriorityEarliest>
class TPriorityQueue : private TPriorityQueueBase {
 public:
  using Record = typename Ordering::Record;

  TPriorityQueue() : TPriorityQueueBase(&Ordering::Before) {}
  explicit TPriorityQueue(s32 linkOffset) : TPriorityQueueBase(&Ordering::Before) {
    PriQueueSetLinkOffset(this, linkOffset);
  }
  ~TPriorityQueue() { PriQueueDestroy(this); }

  void SetLinkOffset(s32 linkOffset) { PriQueueSetLinkOffset(this, linkOffset); }
  u32 Count() const { return m_heap.Count(); }
  T* Top() const { return static_cast<T*>(PriQueueTop(this)); }
  T* At(u32 index) { return static_cast<T*>(*m_heap.At(index)); }
  void Add(T* element) { PriQueueAdd(this, element); }
  void RemoveAt(u32 index) { PriQueueRemoveAt(this, index); }
  void Remove(T* element) { PriQueueRemove(this, element); }
  // Removes and returns the first element, or null when empty.
  T* Dequeue() {
    T* top = Top();
    if (top)
      PriQueueRemoveAt(this, 0);
    return top;
  }
  Record* GetLink(const T* element) const {
    return static_cast<Record*>(PriQueueGetLink(this, element));
  }
  void SetPriority(T* element, u32 priority) { PriQueueSetPriority(GetLink(element), priority); }
  void Destroy() { PriQueueDestroy(this); }
};
