// The frame queue (uiframequeue.h).
#include "game/ui/uiframequeue.h"

#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"

namespace uiframequeue_impl {

struct Queue {
  u32 frame;
  u32 order;  // ~priority: ascending order puts higher priorities first
};

std::vector<Queue> s_queues;
u32 s_active = 0;
u32 s_next = 0;

bool IsQueued(u32 notice) {
  return u32(FrameGetData(notice)) != UI_FRAME_QUEUE_NONE;
}

void Broadcast(u32 shown) {
  unsigned_ptr word = shown;
  FrameBroadcastMessage(UI_MSG_FRAME_QUEUE_NOTICE, FrameMsgValue(word), nullptr);
}

u32 TakeSequence() {
  const u32 sequence = s_next;
  s_next = UiFrameQueueNextSequence(s_next);
  return sequence;
}

u32 FirstQueued(u32 queue) {
  for (u32 child = FrameGetRelative(queue, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, child))
    if (IsQueued(child) && !FrameIsDestroying(child))
      return child;
  return 0;
}

void ActivateNext() {
  u32 best = 0, bestOrder = 0;
  for (const Queue& q : s_queues) {
    if (best && q.order != bestOrder)
      break;
    const u32 candidate = FrameIsDestroying(q.frame) ? 0 : FirstQueued(q.frame);
    if (!candidate)
      continue;
    if (!best || UiFrameQueueIsOlder(u32(FrameGetData(candidate)), u32(FrameGetData(best)))) {
      best = candidate;
      bestOrder = q.order;
    }
  }
  if (!best)
    return;
  s_active = best;
  FrameShow(best, true);
  FrameSendMessage(best, UI_FRAME_QUEUE_NOTICE_MSG_SHOWN, nullptr, nullptr);
  Broadcast(1);
  if (const u32 queue = FrameGetParent(best); queue && FrameIsValid(queue)) {
    FrameUpdateLayout(queue);
    FrameInvalidateLayout(queue);
  }
}

void MoveToEnd(u32 notice) {
  FrameSetOrder(notice, 1, 0);
}

// Takes the notice out of line, hidden or not; the next one shows when it
// was the active one.
void Dequeue(u32 notice, bool hide) {
  FrameSetData(notice, UI_FRAME_QUEUE_NONE);
  MoveToEnd(notice);
  if (hide) {
    FrameShow(notice, false);
    Broadcast(0);
  }
  if (notice == s_active) {
    s_active = 0;
    ActivateNext();
  }
}

bool HasOtherChild(u32 queue, u32 notice) {
  for (u32 child = FrameGetRelative(queue, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, child))
    if (child != notice)
      return true;
  return false;
}

void OnNotify(const FrameMsgHeader* hdr, const FrameNotifyRecord* n) {
  const u32 notice = n->frameId;
  if (!FrameIsValid(notice) || FrameGetParent(notice) != hdr->frameId)
    return;
  auto* out = reinterpret_cast<u32*>(n->param);
  switch (n->notifyId) {
    case UI_FRAME_QUEUE_NOTIFY_CLOSED: {
      const u32 queue = hdr->frameId;
      const bool transient = (hdr->styles & UI_FRAME_QUEUE_STYLE_TRANSIENT) != 0;
      Dequeue(notice, true);
      if (transient && FrameIsValid(queue) && !FrameIsDestroying(queue) &&
          !HasOtherChild(queue, notice))
        FrameDestroy(queue);
      break;
    }
    case UI_FRAME_QUEUE_NOTIFY_DONE:
      Dequeue(notice, true);
      break;
    case UI_FRAME_QUEUE_NOTIFY_LEAVE:
      Dequeue(notice, false);
      break;
    case UI_FRAME_QUEUE_NOTIFY_HIDE:
      FrameShow(notice, false);
      Broadcast(0);
      break;
    case UI_FRAME_QUEUE_NOTIFY_REQUEUE:
      if (notice == s_active || IsQueued(notice))
        break;
      FrameSetData(notice, TakeSequence());
      MoveToEnd(notice);
      if (!s_active)
        ActivateNext();
      break;
    case UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE:
      ASSERTMSG(out, "isActive");
      if (out)
        *out = notice == s_active ? 1 : 0;
      break;
    case UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED: {
      ASSERTMSG(out, "isSiblingEnqueued");
      if (!out)
        break;
      *out = 0;
      const u32 queue = hdr->frameId;
      for (u32 s = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, notice); s;
           s = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, s))
        if (IsQueued(s)) {
          *out = 1;
          break;
        }
      break;
    }
  }
}

void Add(const FrameMsgHeader* hdr, const UiPlacementChild* c, u32* out) {
  ASSERTMSG(c, "msg");
  const u32 queue = hdr->frameId;
  u32 notice = 0;
  if (c) {
    UiPlacementChild hidden = *c;
    FrameSendMessage(queue, UI_PLACEMENT_MSG_CREATE_CHILD, &hidden, &notice);
  }
  if (notice && FrameIsValid(notice)) {
    FrameShow(notice, false);
    if (IsQueued(notice))
      FrameSetData(notice, TakeSequence());
    if (s_active && FrameGetParent(s_active) == queue)
      FrameSendMessage(s_active, UI_FRAME_QUEUE_NOTICE_MSG_WAITING, nullptr, nullptr);
    else if (!s_active)
      ActivateNext();
  }
  if (out)
    *out = notice;
}

void Close(u32 queue, u32 childId) {
  const u32 notice = FrameGetChild(queue, childId);
  if (!notice)
    return;
  if (!FrameIsShown(notice)) {
    FrameDestroy(notice);
    return;
  }
  if (!IsQueued(notice))
    return;
  u32 mayHide = 1;
  FrameSendMessage(notice, UI_FRAME_QUEUE_NOTICE_MSG_MAY_HIDE, nullptr, &mayHide);
  if (FrameIsValid(notice))
    Dequeue(notice, mayHide != 0);
}

}  // namespace uiframequeue_impl

u32 UiFrameQueueProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uiframequeue_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiPlacementContainerProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* p = msg ? *static_cast<const UiFrameQueueParams* const*>(msg) : nullptr;
      ASSERTMSG(p, "msg.createParam");
      if (s_queues.empty())
        s_next = 0;
      const Queue q = {hdr->frameId, ~(p ? p->priority : 0)};
      auto at = std::find_if(s_queues.begin(), s_queues.end(),
                             [&](const Queue& e) { return e.order >= q.order; });
      s_queues.insert(at, q);
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      auto at = std::find_if(s_queues.begin(), s_queues.end(),
                             [&](const Queue& e) { return e.frame == hdr->frameId; });
      ASSERTMSG(at != s_queues.end(), "ptr != term");
      if (at != s_queues.end())
        s_queues.erase(at);
      break;
    }
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(hdr, static_cast<const FrameNotifyRecord*>(msg));
      break;
    case UI_FRAME_QUEUE_MSG_CLEAR:
      FrameDestroyChildren(hdr->frameId);
      return 0;
    case UI_FRAME_QUEUE_MSG_CLOSE:
      Close(hdr->frameId, FrameMsgValueOf(msg));
      return 0;
    case UI_FRAME_QUEUE_MSG_ADD:
      Add(hdr, static_cast<const UiPlacementChild*>(msg), static_cast<u32*>(param));
      return 0;
    case UI_FRAME_QUEUE_MSG_GET: {
      const u32 child = FrameGetChild(hdr->frameId, FrameMsgValueOf(msg));
      ASSERTMSG(child, "childFrame");
      if (param)
        *static_cast<u32*>(param) = child;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiFrameQueueGetActive() {
  return uiframequeue_impl::s_active;
}

bool UiFrameQueueIsOlder(u32 a, u32 b) {
  return s32(a - b) < 0;
}

u32 UiFrameQueueNextSequence(u32 sequence) {
  const u32 next = sequence + 1;
  return next == UI_FRAME_QUEUE_NONE ? 0 : next;
}

void UiFrameQueueSetNextSequence(u32 sequence) {
  uiframequeue_impl::s_next = sequence;
}
