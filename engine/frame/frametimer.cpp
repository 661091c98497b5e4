// Frame timers and tooltips.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/rtl/blockpool.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

struct TimerState {
  TList<FrameRecord> frames{LINK_OFFSET(FrameRecord, timerLink)};
  CBlockPool pool;
  TimerState() { BlockPoolInit(&pool); }
  ~TimerState() { BlockPoolDestroy(&pool); }
};

TimerState& TimerS() {
  static TimerState s_state;
  return s_state;
}

// The frame whose tooltip is shown.
FrameRecord* s_active = nullptr;

void FreeNode(TimerNode* node) {
  node->~TimerNode();
  BlockPoolFree(&TimerS().pool, node);
}

FrameRecord* TooltipFrame() {
  FrameRecord* root = Root();
  return root ? FindChild(root, FRAME_CHILD_TOOLTIP) : nullptr;
}

void DestroyTooltipFrame() {
  if (FrameRecord* tip = TooltipFrame())
    DestroyRecord(tip);
}

void BuildTooltipFrame(FrameRecord* owner) {
  Tooltip* record = owner->tooltip;
  if (!record || !record->frameProc)
    return;
  ASSERTMSG(owner == s_active, "this == s_active");
  u32 ownerId = owner->id;
  FrameRecord* created =
      CreateRecord(Root(), record->styles | FRAME_STYLE_POPUP, FRAME_CHILD_TOOLTIP,
                   record->frameProc, record->createParam, nullptr);
  if (!created)
    return;
  created->mouseMask = 0;
  if (!IsLive(ownerId) || owner != s_active) {
    ASSERTMSG(false, "this == s_active");
    return;
  }
  FrameRecord* tip = TooltipFrame();
  if (!tip)
    return;
  float size[2];
  const float unbounded[2] = {0, 0};
  Measure(size, tip, unbounded);
  if (!IsLive(ownerId) || !(tip = TooltipFrame()))
    return;
  record = owner->tooltip;
  const float* r = owner->rect.frame;
  u32 point = record->ownerPointFlags;
  u32 align = record->tipAlignFlags;
  float x = (point & 0x2) ? r[0] : (point & 0x4) ? r[2] : (r[0] + r[2]) / 2;
  float y = (point & 0x1) ? r[1] : (point & 0x8) ? r[3] : (r[1] + r[3]) / 2;
  if (!(align & 0x2))
    x -= (align & 0x4) ? size[0] : size[0] / 2;
  if (!(align & 0x1))
    y -= (align & 0x8) ? size[1] : size[1] / 2;
  float pos[2] = {x + record->offset[0], y + record->offset[1]};
  SetAnchored(tip, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

void RebuildIfShowing(FrameRecord* frame) {
  if (frame != s_active)
    return;
  DestroyTooltipFrame();
  if (IsLive(frame->id) && frame == s_active)
    BuildTooltipFrame(frame);
}

Tooltip* EnsureRecord(FrameRecord* frame, u32 room) {
  Tooltip* old = frame->tooltip;
  if (old && old->room >= room)
    return old;
  Tooltip* record = static_cast<Tooltip*>(std::calloc(1, sizeof(Tooltip) + room));
  record->room = room;
  if (old) {
    record->ownerPointFlags = old->ownerPointFlags;
    record->tipAlignFlags = old->tipAlignFlags;
    record->offset[0] = old->offset[0];
    record->offset[1] = old->offset[1];
    record->styles = old->styles;
    record->frameProc = old->frameProc;
    record->createBytes = old->createBytes;
    record->createParam = old->createBytes ? record->copy : old->createParam;
    if (old->createBytes)
      std::memcpy(record->copy, old->copy, old->createBytes);
    std::free(old);
  } else {
    record->ownerPointFlags = 12;
    record->tipAlignFlags = 3;
  }
  frame->tooltip = record;
  return record;
}

// Puts the frame in the list of frames with timers exactly while it has
// timers of its own.
void SyncTimerLink(FrameRecord* frame) {
  if (frame->timers.Empty())
    frame->timerLink.Unlink();
  else if (!frame->timerLink.IsLinked())
    TimerS().frames.LinkTail(frame);
}

}  // namespace

void TimerTeardown(FrameRecord* frame) {
  while (TimerNode* node = frame->timers.Head()) {
    frame->timers.Unlink(node);
    FreeNode(node);
  }
  frame->timerLink.Unlink();
}

void TooltipTeardown(FrameRecord* frame) {
  if (frame == s_active) {
    s_active = nullptr;
    DestroyTooltipFrame();
  }
  std::free(frame->tooltip);
  frame->tooltip = nullptr;
}

void TimerReset() {
  TimerS().frames.UnlinkAll();
  s_active = nullptr;
}

}  // namespace IFrame

using namespace IFrame;

void FrameSetTimer(u32 frameId, u32 timerId, float seconds) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(seconds >= 0, "seconds >= 0");
  ASSERTMSG(std::isfinite(seconds), "isfinite(seconds)");
  if (!frame || !(seconds >= 0) || !std::isfinite(seconds))
    return;
  void* block = BlockPoolAlloc(&TimerS().pool, sizeof(TimerNode), "engine\\frame\\timer");
  TimerNode* node = new (block) TimerNode{timerId, seconds, 0, TLink()};
  frame->timers.LinkTail(node);
  TimerS().frames.LinkTail(frame);
}

void FrameKillTimer(u32 frameId, u32 timerId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  for (TimerNode* node = frame->timers.Head(); node;) {
    TimerNode* next = frame->timers.Next(node);
    if (node->timerId == timerId) {
      frame->timers.Unlink(node);
      FreeNode(node);
    }
    node = next;
  }
  if (frame->timers.Empty())
    frame->timerLink.Unlink();
}

void FrameRunTimers(float elapsed) {
  TList<FrameRecord> localFrames(LINK_OFFSET(FrameRecord, timerLink));
  localFrames.MoveRange(&TimerS().frames, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
  while (FrameRecord* frame = localFrames.Head()) {
    TimerS().frames.LinkTail(frame);
    u32 id = frame->id;
    TList<TimerNode> localNodes(LINK_OFFSET(TimerNode, link));
    localNodes.MoveRange(&frame->timers, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    bool died = false;
    while (TimerNode* node = localNodes.Head()) {
      frame->timers.LinkTail(node);
      node->elapsed += elapsed;
      if (node->duration > node->elapsed)
        continue;
      FrameTimerMsg msg = {node->timerId, node->elapsed};
      frame->timers.Unlink(node);
      FreeNode(node);
      // The frame leaves the list only when no timer of it is left, counting
      // those this pass has not come to yet.
      if (frame->timers.Empty() && localNodes.Empty())
        frame->timerLink.Unlink();
      Send(frame, FRAME_MSG_TIMER, &msg, nullptr);
      if (!IsLive(id)) {
        died = true;
        break;
      }
    }
    if (died) {
      while (TimerNode* node = localNodes.Head()) {
        localNodes.Unlink(node);
        FreeNode(node);
      }
      continue;
    }
    SyncTimerLink(frame);
  }
}

void FrameSetTooltip(u32 frameId, u32 styles, FrameProc frameProc, void* createParam,
                     u32 createBytes) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(frameProc, "frameProc");
  ASSERTMSG(!createBytes || createParam, "!createBytes || createParam");
  if (!frame || !frameProc || (createBytes && !createParam))
    return;
  Tooltip* record = EnsureRecord(frame, createBytes);
  record->styles = styles;
  record->frameProc = frameProc;
  record->createBytes = createBytes;
  if (createBytes) {
    std::memcpy(record->copy, createParam, createBytes);
    record->createParam = record->copy;
  } else {
    record->createParam = createParam;
  }
  RebuildIfShowing(frame);
}

void FrameSetTooltipRect(u32 frameId, u32 ownerPointFlags, u32 tipAlignFlags,
                         const float offset[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  Tooltip* record = EnsureRecord(frame, 0);
  record->ownerPointFlags = ownerPointFlags;
  record->tipAlignFlags = tipAlignFlags;
  record->offset[0] = offset ? offset[0] : 0;
  record->offset[1] = offset ? offset[1] : 0;
  RebuildIfShowing(frame);
}

void FrameClearTooltip(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame || !frame->tooltip)
    return;
  Tooltip* record = frame->tooltip;
  record->styles = 0;
  record->frameProc = nullptr;
  record->createParam = nullptr;
  record->createBytes = 0;
  if (frame == s_active)
    DestroyTooltipFrame();
}

bool FrameHasTooltip(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame && frame->tooltip && frame->tooltip->frameProc;
}

void FrameSetActiveTooltipFrame(u32 frameId) {
  FrameRecord* owner = frameId ? FromId(frameId) : nullptr;
  if (owner == s_active)
    return;
  FrameRecord* tip = TooltipFrame();
  if (tip && owner) {
    for (FrameRecord* walk = owner; walk; walk = walk->rel.parent) {
      if (walk == tip)
        return;
    }
  }
  DestroyTooltipFrame();
  s_active = owner;
  if (!owner)
    return;
  if (!IsLive(frameId)) {
    ASSERTMSG(false, "CMsg::Validate(id)");
    s_active = nullptr;
    return;
  }
  BuildTooltipFrame(owner);
}

u32 FrameGetActiveTooltipOwner() {
  return s_active ? s_active->id : 0;
}
