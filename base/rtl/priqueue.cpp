#include "base/rtl/priqueue.h"

namespace {

TPriority* RecordAt(const TPriorityQueueBase* queue, void* element) {
  return reinterpret_cast<TPriority*>(static_cast<u8*>(element) + queue->m_linkOffset);
}

void* ElementOf(const TPriorityQueueBase* queue, TPriority* record) {
  return reinterpret_cast<u8*>(record) - queue->m_linkOffset;
}

void CheckOffsetSet(const TPriorityQueueBase* queue) {
  ASSERTMSG(queue->m_linkOffset != LINK_OFFSET_UNINIT, "m_linkOffset != LINK_OFFSET_UNINIT");
}

void Store(TPriorityQueueBase* queue, void* element, u32 index) {
  queue->m_heap.Ptr()[index] = element;
  TPriority* record = RecordAt(queue, element);
  record->m_queue = queue;
  record->m_index = index;
}

// Moves the hole at `index` up until `record` fits, then stores it there.
void SiftUp(TPriorityQueueBase* queue, void* element, u32 index) {
  TPriority* record = RecordAt(queue, element);
  void** heap = queue->m_heap.Ptr();
  while (index > 0) {
    u32 parent = (index - 1) / 2;
    if (!queue->m_before(record, RecordAt(queue, heap[parent])))
      break;
    Store(queue, heap[parent], index);
    index = parent;
  }
  Store(queue, element, index);
}

}  // namespace

TPriority& TPriority::operator=(const TPriority& other) {
  if (this != &other)
    PriQueueSetPriority(this, other.m_priority);
  return *this;
}

TPriority::~TPriority() {
  if (m_queue)
    PriQueueRemoveAt(m_queue, m_index);
}

void PriQueueSetLinkOffset(TPriorityQueueBase* queue, s32 linkOffset) {
  ASSERTMSG(queue->m_linkOffset == LINK_OFFSET_UNINIT, "m_linkOffset == LINK_OFFSET_UNINIT");
  queue->m_linkOffset = linkOffset;
}

void PriQueueAdd(TPriorityQueueBase* queue, void* element) {
  CheckOffsetSet(queue);
  TPriority* priority = RecordAt(queue, element);
  ASSERT(!priority->IsLinked());
  u32 index = queue->m_heap.PushCount(element);
  SiftUp(queue, element, index);
}

void* PriQueueTop(const TPriorityQueueBase* queue) {
  CheckOffsetSet(queue);
  return queue->m_heap.Count() ? queue->m_heap.Ptr()[0] : nullptr;
}

void PriQueueRemoveAt(TPriorityQueueBase* queue, u32 index) {
  CheckOffsetSet(queue);
  TArray<void*>& heap = queue->m_heap;
  ASSERTMSG(heap.Count(), "this->m_count");
  PriQueueClearLink(queue, index);
  void* last = heap.Top();
  heap.Trim(heap.Count() - 1);
  u32 count = heap.Count();
  if (index == count)
    return;

  TPriority* record = RecordAt(queue, last);
  void** slots = heap.Ptr();
  if (index > 0 && queue->m_before(record, RecordAt(queue, slots[(index - 1) / 2]))) {
    SiftUp(queue, last, index);
    return;
  }
  for (u32 child = 2 * index + 1; child < count; child = 2 * index + 1) {
    if (child + 1 < count &&
        queue->m_before(RecordAt(queue, slots[child + 1]), RecordAt(queue, slots[child])))
      ++child;
    if (queue->m_before(record, RecordAt(queue, slots[child])))
      break;
    Store(queue, slots[child], index);
    index = child;
  }
  Store(queue, last, index);
}

void PriQueueRemove(TPriorityQueueBase* queue, void* element) {
  TPriority* record = RecordAt(queue, element);
  if (record->m_queue == queue)
    PriQueueRemoveAt(queue, record->m_index);
}

void PriQueueSetPriority(TPriority* record, u32 priority) {
  if (record->m_priority == priority)
    return;
  TPriorityQueueBase* queue = record->m_queue;
  if (!queue) {
    record->m_priority = priority;
    return;
  }
  void* element = ElementOf(queue, record);
  PriQueueRemoveAt(queue, record->m_index);
  record->m_priority = priority;
  PriQueueAdd(queue, element);
}

void PriQueueDestroy(TPriorityQueueBase* queue) {
  for (u32 i = queue->m_heap.Count(); i-- > 0;)
    PriQueueClearLink(queue, i);
  queue->m_heap.Free();
}

void PriQueueSetLink(TPriorityQueueBase* queue, u32 index) {
  Store(queue, *queue->m_heap.At(index), index);
}

TPriority* PriQueueGetLink(const TPriorityQueueBase* queue, const void* element) {
  CheckOffsetSet(queue);
  return RecordAt(queue, const_cast<void*>(element));
}

void PriQueueClearLink(TPriorityQueueBase* queue, u32 index) {
  TPriority* record = RecordAt(queue, *queue->m_heap.At(index));
  record->m_queue = nullptr;
  record->m_index = 0;
}
