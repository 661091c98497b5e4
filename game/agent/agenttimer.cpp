// The timer queue: a binary min-heap by due time (a signed difference, so
// the clock may wrap), ties in scheduling order; every timer knows its slot,
// so removal is O(log n).
#include "base/os/errdump/ederror.h"
#include "game/agent/agentint.h"

namespace {

constexpr u32 NO_SLOT = ~0u;

}  // namespace

bool IAgentTimerQueue::Before(const CAgentTimer* a, const CAgentTimer* b) const {
  const s32 diff = static_cast<s32>(a->m_due - b->m_due);
  return diff != 0 ? diff < 0 : a->m_order < b->m_order;
}

void IAgentTimerQueue::Place(u32 slot, CAgentTimer* timer) {
  heap[slot] = timer;
  timer->m_slot = slot;
}

void IAgentTimerQueue::Up(u32 slot) {
  CAgentTimer* timer = heap[slot];
  while (slot) {
    const u32 parent = (slot - 1) / 2;
    if (!Before(timer, heap[parent]))
      break;
    Place(slot, heap[parent]);
    slot = parent;
  }
  Place(slot, timer);
}

void IAgentTimerQueue::Down(u32 slot) {
  CAgentTimer* timer = heap[slot];
  const u32 count = static_cast<u32>(heap.size());
  for (;;) {
    u32 child = slot * 2 + 1;
    if (child >= count)
      break;
    if (child + 1 < count && Before(heap[child + 1], heap[child]))
      ++child;
    if (!Before(heap[child], timer))
      break;
    Place(slot, heap[child]);
    slot = child;
  }
  Place(slot, timer);
}

void IAgentTimerQueue::Insert(CAgentTimer* timer, u32 due) {
  if (timer->m_queue)
    timer->m_queue->Remove(timer);
  timer->m_queue = this;
  timer->m_due = due;
  timer->m_order = nextOrder++;
  heap.push_back(timer);
  Up(static_cast<u32>(heap.size() - 1));
}

void IAgentTimerQueue::Remove(CAgentTimer* timer) {
  ASSERT(timer->m_queue == this && timer->m_slot < heap.size() && heap[timer->m_slot] == timer);
  const u32 slot = timer->m_slot;
  CAgentTimer* last = heap.back();
  heap.pop_back();
  timer->m_queue = nullptr;
  timer->m_slot = NO_SLOT;
  if (last == timer)
    return;
  Place(slot, last);
  Up(slot);
  Down(last->m_slot);
}

bool IAgentTimerQueue::HasDue(u32 now) const {
  return !heap.empty() && static_cast<s32>(heap[0]->m_due - now) <= 0;
}

CAgentTimer* IAgentTimerQueue::PopDue(u32 now) {
  if (!HasDue(now))
    return nullptr;
  CAgentTimer* timer = heap[0];
  Remove(timer);
  return timer;
}

void IAgentTimerQueue::Clear() {
  for (CAgentTimer* timer : heap) {
    timer->m_queue = nullptr;
    timer->m_slot = NO_SLOT;
  }
  heap.clear();
}

void IAgentTimerQueue::Leave(CAgentTimer* timer) {
  if (timer->m_queue)
    timer->m_queue->Remove(timer);
}

CAgentTimer::~CAgentTimer() {
  IAgentTimerQueue::Leave(this);
}

void AgentTimerSchedule(CAgentTimer* timer, u32 due) {
  ASSERTMSG(timer, "timer");
  IAgentGetWorld()->timers.Insert(timer, due);
}

void AgentTimerRemove(CAgentTimer* timer) {
  ASSERTMSG(timer, "timer");
  IAgentTimerQueue::Leave(timer);
}
