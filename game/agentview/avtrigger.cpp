#include "game/agentview/avtrigger.h"

#include <new>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/blockpool.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

double s_avClock = 0;

struct Pools {
  CBlockPool triggers;
  CBlockPool actions;
  CBlockPool effects;
  Pools() {
    BlockPoolInit(&triggers);
    BlockPoolInit(&actions);
    BlockPoolInit(&effects);
  }
};

Pools& P() {
  static Pools pools;
  return pools;
}

// The queue: a binary heap with the earliest time on top.
std::vector<CTrigger*>& Heap() {
  static std::vector<CTrigger*> heap;
  return heap;
}

void Place(CTrigger* t, u32 index) {
  Heap()[index] = t;
  t->m_heapIndex = static_cast<s32>(index);
}

void MoveUp(CTrigger* t, u32 index) {
  std::vector<CTrigger*>& heap = Heap();
  while (index > 0) {
    const u32 parent = (index - 1) / 2;
    if (!(heap[parent]->m_fireTime > t->m_fireTime))
      break;
    Place(heap[parent], index);
    index = parent;
  }
  Place(t, index);
}

void MoveDown(CTrigger* t, u32 index) {
  std::vector<CTrigger*>& heap = Heap();
  const u32 count = static_cast<u32>(heap.size());
  for (;;) {
    u32 child = 2 * index + 1;
    if (child >= count)
      break;
    if (child + 1 < count && heap[child]->m_fireTime > heap[child + 1]->m_fireTime)
      ++child;
    if (heap[child]->m_fireTime > t->m_fireTime)
      break;
    Place(heap[child], index);
    index = child;
  }
  Place(t, index);
}

void QueueAdd(CTrigger* t) {
  ASSERT(t->m_heapIndex < 0);
  Heap().push_back(t);
  MoveUp(t, static_cast<u32>(Heap().size() - 1));
}

void QueueRemove(CTrigger* t) {
  std::vector<CTrigger*>& heap = Heap();
  if (t->m_heapIndex < 0)
    return;
  const u32 index = static_cast<u32>(t->m_heapIndex);
  t->m_heapIndex = -1;
  CTrigger* last = heap.back();
  heap.pop_back();
  if (last == t)
    return;
  if (index != 0 && heap[(index - 1) / 2]->m_fireTime > last->m_fireTime) {
    MoveUp(last, index);
    // The parent that moved into the position goes down from there.
    CTrigger* holder = heap[index];
    if (holder != last)
      MoveDown(holder, index);
  } else {
    Place(last, index);
    MoveDown(last, index);
  }
}

CTrigger* NewTrigger(u32 type, float delay, u32 a, u32 b) {
  void* block = BlockPoolAlloc(&P().triggers, sizeof(CTrigger), "IAgentView::CTrigger");
  auto* t = new (block) CTrigger();
  t->m_type = type;
  t->m_fireTime = static_cast<float>(s_avClock + delay);
  t->m_paramA = a;
  t->m_paramB = b;
  return t;
}

void FreeTrigger(CTrigger* t) {
  t->m_ownerLink.Unlink();
  t->m_attached.UnlinkAll();
  t->~CTrigger();
  BlockPoolFree(&P().triggers, t);
}

void Deliver(CTrigger* t) {
  t->m_fired = 1;
  t->m_delivering = true;
  if (t->m_agent) {
    if (IAgentView::CAgentData* view = ManagerFindAgent(t->m_agent))
      view->OnAgentEvent(t);
  } else if (t->m_callback) {
    t->m_callback(t);
  }
  t->m_delivering = false;
  QueueRemove(t);
  FreeTrigger(t);
}

}  // namespace

double AvGetClock() { return s_avClock; }

CTrigger* AvTriggerCreate(u32 type, float delay, u32 a, u32 b, u32 agent) {
  CTrigger* t = NewTrigger(type, delay, a, b);
  t->m_agent = agent;
  QueueAdd(t);
  return t;
}

CTrigger* AvTriggerCreateCallback(u32 type, float delay, u32 a, u32 b,
                                  IAgentView::TriggerCallback callback) {
  CTrigger* t = NewTrigger(type, delay, a, b);
  t->m_callback = callback;
  QueueAdd(t);
  return t;
}

void AvTriggerFire(CTrigger* t) {
  if (t->m_delivering)
    return;
  Deliver(t);
}

void AvTriggerCancel(CTrigger* t) {
  QueueRemove(t);
  t->m_ownerLink.Unlink();
  if (t->m_delivering) {
    t->m_cancelled = true;  // freed once the delivery returns
    return;
  }
  FreeTrigger(t);
}

u32 AvTriggerQueued() { return static_cast<u32>(Heap().size()); }

void IAvTriggerAdvance(double seconds) {
  s_avClock += seconds;
  while (!Heap().empty()) {
    CTrigger* top = Heap().front();
    if (top->m_fireTime > s_avClock)
      break;
    Deliver(top);
  }
}

void IAvTriggerReset() { s_avClock = 0; }

void IAvTriggerShutdown() {
  std::vector<CTrigger*>& heap = Heap();
  while (!heap.empty()) {
    CTrigger* t = heap.back();
    heap.pop_back();
    t->m_heapIndex = -1;
    FreeTrigger(t);
  }
  std::vector<CTrigger*>().swap(heap);
  BlockPoolDestroy(&P().triggers);
  BlockPoolInit(&P().triggers);
}

ActionChar* AvActionCharAlloc() {
  return new (BlockPoolAlloc(&P().actions, sizeof(ActionChar), "IAgentView::ActionChar"))
      ActionChar();
}

void AvActionCharFree(ActionChar* record) {
  for (TLink* link : {&record->queueLink, &record->sequenceLink, &record->triggerLink})
    link->Unlink();
  while (EffectChar* effect = record->effects.Head()) {
    effect->action = nullptr;
    record->effects.Unlink(effect);
  }
  record->~ActionChar();
  BlockPoolFree(&P().actions, record);
}

EffectChar* AvEffectCharAlloc() {
  return new (BlockPoolAlloc(&P().effects, sizeof(EffectChar), "IAgentView::EffectChar"))
      EffectChar();
}

void AvEffectCharFree(EffectChar* record) {
  record->queueLink.Unlink();
  record->effectLink.Unlink();
  record->~EffectChar();
  BlockPoolFree(&P().effects, record);
}

void IAvCharPoolsShutdown() {
  BlockPoolDestroy(&P().actions);
  BlockPoolInit(&P().actions);
  BlockPoolDestroy(&P().effects);
  BlockPoolInit(&P().effects);
}
