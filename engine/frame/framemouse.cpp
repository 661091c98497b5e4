// Mouse routing: the frame under the mouse (hover), the frame whose
// non-client area is under it, the frames holding pressed buttons, one drag
// with its source and target, and one ephemeral frame that closes when the
// user clicks elsewhere. Positions arrive as window fractions, y upward.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

constexpr u32 MOUSE_BUTTONS = 3;  // buttons from 3 on arrive as keys
constexpr u32 BUTTON_KEY_BASE = 107;

// A mouse event record as the event layer delivers it.
struct MouseEvent {
  u32 button = BUTTON_NONE;
  u32 second = 0;  // bit 0: double click
  float x = INFINITY;
  float y = INFINITY;
  u32 held = 0;  // buttons held
  u32 modifiers = 0;
};

struct Hit {
  FrameRecord* frame = nullptr;
  u32 element = 0;
};

struct DragRecord {
  u32 button = 0;
  u32 flags = 0;
  u32 kind = 0;
  const void* data = nullptr;
  std::vector<u8> copy;
  s32 accept = -1;
};

struct MouseState {
  FrameRecord* hover = nullptr;
  FrameRecord* ncFocus = nullptr;
  FrameRecord* dragSource = nullptr;
  FrameRecord* dragTarget = nullptr;
  FrameRecord* ephemeral = nullptr;
  DragRecord drag;
  MouseEvent last;
  bool dirty = true;
  TList<PressNode> presses{LINK_OFFSET(PressNode, globalLink)};
};
MouseState s_mouse;

MouseEvent Parse(const void* record) {
  const auto* w = static_cast<const u32*>(record);
  MouseEvent ev;
  ev.button = w[0];
  ev.second = w[1];
  std::memcpy(&ev.x, &w[2], 4);
  std::memcpy(&ev.y, &w[3], 4);
  ev.held = w[4];
  ev.modifiers = w[5];
  return ev;
}

void ScreenPoint(float out[2], float x, float y) {
  float dims[2];
  ScreenDims(dims);
  out[0] = x * dims[0];
  out[1] = y * dims[1];
}

// The screen point in the frame's client units (or -1 .. 1 across its
// client rectangle for FRAME_STYLE_NORMALIZED_MOUSE).
void LocalPoint(float out[2], FrameRecord* frame, const MouseEvent& ev) {
  float screen[2];
  ScreenPoint(screen, ev.x, ev.y);
  const float* c = frame->rect.client;
  out[0] = screen[0] - c[0];
  out[1] = screen[1] - c[1];
  if (frame->styles & FRAME_STYLE_NORMALIZED_MOUSE) {
    float w = c[2] - c[0], h = c[3] - c[1];
    out[0] = w > 0 ? 2 * out[0] / w - 1 : 0;
    out[1] = h > 0 ? 2 * out[1] / h - 1 : 0;
  }
}

FrameMouseMsg MouseRecord(FrameRecord* frame, const MouseEvent& ev, u32 button, u32 over) {
  float local[2];
  LocalPoint(local, frame, ev);
  return FrameMouseMsg{button, ev.second & 1, local[0], local[1], over, frame->buttonState,
                       ev.modifiers};
}

u32 MaskOfButton(u32 button) {
  return 1u << button;
}

// The frame drawn last under the point whose mouse flags hold the mask;
// frames drawn below a modal frame are never hit.
Hit HitTest(u32 mask, const MouseEvent& ev) {
  Hit hit;
  if (std::isinf(ev.x) || std::isinf(ev.y))
    return hit;
  float point[2];
  ScreenPoint(point, ev.x, ev.y);
  // Hit-test handlers may change the tree: walk a copy of the ids.
  std::vector<u32> ids;
  for (FrameRecord* frame : DrawingList())
    ids.push_back(frame->id);
  for (size_t i = ids.size(); i-- > 0;) {
    if (!IsLive(ids[i]))
      continue;
    FrameRecord* frame = FromId(ids[i]);
    if ((frame->mouseMask & mask) == mask) {
      u32 element = FrameHitTest(ids[i], point);
      if (element && IsLive(ids[i]))
        return Hit{frame, element};
    }
    if (IsLive(ids[i]) && (frame->styles & FRAME_STYLE_MODAL))
      break;
  }
  return hit;
}

FrameRecord* Enabled(FrameRecord* frame) {
  return frame && EnabledTree(frame) ? frame : nullptr;
}

// Moves a focus-like pointer (hover, drag target) with its state bit and
// message.
void Switch(FrameRecord** pointer, FrameRecord* frame, u32 bit, u32 msgId) {
  FrameRecord* old = *pointer;
  if (old == frame)
    return;
  u32 newId = frame ? frame->id : 0;
  *pointer = nullptr;
  if (old) {
    SetState(old, 0, bit, 0);
    Send(old, msgId, FrameMsgValue(0), nullptr);
  }
  if (old && frame && *pointer)
    return;
  if (frame && !IsLive(newId))
    return;
  *pointer = frame;
  if (frame) {
    SetState(frame, bit, 0, 0);
    Send(frame, msgId, FrameMsgValue(1), nullptr);
  }
}

void SetHover(FrameRecord* frame) {
  if (frame == s_mouse.hover)
    return;
  FrameRecord* old = s_mouse.hover;
  u32 oldId = old ? old->id : 0;
  Switch(&s_mouse.hover, frame, FRAME_STATE_MOUSE_OVER, FRAME_MSG_MOUSE_OVER);
  FrameHoverMsg msg = {s_mouse.hover ? s_mouse.hover->id : 0, IsLive(oldId) ? oldId : 0};
  Broadcast(FRAME_MSG_HOVER, &msg, nullptr);
}

void SetNcFocus(FrameRecord* frame) {
  if (frame == s_mouse.ncFocus)
    return;
  if (FrameRecord* old = s_mouse.ncFocus) {
    s_mouse.ncFocus = nullptr;
    NcLeave(old);
  }
  s_mouse.ncFocus = frame;
}

FrameDragMsg DragMsg(FrameRecord* frame, const MouseEvent& ev, bool toTarget) {
  float local[2];
  LocalPoint(local, frame, ev);
  return FrameDragMsg{local[0],
                      local[1],
                      s_mouse.drag.kind,
                      s_mouse.drag.data,
                      s_mouse.drag.accept,
                      toTarget ? &s_mouse.drag.accept : nullptr,
                      ev.modifiers,
                      ev.second & 1};
}

void DragEnd() {
  if (FrameRecord* source = s_mouse.dragSource) {
    FrameDragMsg msg = DragMsg(source, s_mouse.last, false);
    Send(source, FRAME_MSG_DRAG_SOURCE, &msg, nullptr);
  }
  s_mouse.drag.copy.clear();
  s_mouse.drag.data = nullptr;
  s_mouse.dragSource = nullptr;
  FrameDestroyDragFrame();
  Switch(&s_mouse.dragTarget, nullptr, FRAME_STATE_MOUSE_FOCUS, FRAME_MSG_MOUSE_FOCUS);
  s_mouse.dirty = true;
}

void DragCancel() {
  s_mouse.drag.accept = 0;
  DragEnd();
}

// At a press or release during a drag: true when the event ended the drag
// (and is consumed).
bool DragEndTest(const MouseEvent& ev) {
  bool held = (ev.held & MaskOfButton(s_mouse.drag.button)) != 0;
  bool onPress = (s_mouse.drag.flags & FRAME_DRAG_END_ON_PRESS) != 0;
  if ((!onPress && held) || (onPress && !held))
    return false;
  s_mouse.drag.accept = 0;
  if (FrameRecord* target = s_mouse.dragTarget) {
    FrameDragMsg msg = DragMsg(target, ev, true);
    Send(target, FRAME_MSG_DRAG_TARGET_OVER, &msg, nullptr);
  }
  if (s_mouse.drag.accept && s_mouse.dragTarget) {
    FrameDragMsg msg = DragMsg(s_mouse.dragTarget, ev, true);
    Send(s_mouse.dragTarget, FRAME_MSG_DRAG_TARGET, &msg, nullptr);
  }
  DragEnd();
  return true;
}

// The frames holding a press of a held button, each once.
std::vector<u32> HoldersOf(u32 held) {
  std::vector<u32> ids;
  for (PressNode* node = s_mouse.presses.Head(); node; node = s_mouse.presses.Next(node)) {
    if (!(held & MaskOfButton(node->button)))
      continue;
    bool seen = false;
    for (u32 id : ids)
      seen = seen || id == node->frame->id;
    if (!seen)
      ids.push_back(node->frame->id);
  }
  return ids;
}

void ShowTooltipOf(const Hit& hit) {
  FrameSetActiveTooltipFrame(hit.frame ? hit.frame->id : 0);
}

void Evaluate(const MouseEvent& ev) {
  s_mouse.dirty = false;
  if (s_mouse.dragSource) {
    Hit hit = HitTest(FRAME_MOUSE_DROP, ev);
    ShowTooltipOf(hit);
    FrameRecord* target = Enabled(hit.frame);
    if (target != s_mouse.dragTarget)
      Switch(&s_mouse.dragTarget, target, FRAME_STATE_MOUSE_FOCUS, FRAME_MSG_MOUSE_FOCUS);
    s_mouse.drag.accept = 0;
    if (s_mouse.dragTarget) {
      FrameDragMsg msg = DragMsg(s_mouse.dragTarget, ev, true);
      Send(s_mouse.dragTarget, FRAME_MSG_DRAG_TARGET_OVER, &msg, nullptr);
    }
    if (s_mouse.dragSource) {
      FrameDragMsg msg = DragMsg(s_mouse.dragSource, ev, false);
      Send(s_mouse.dragSource, FRAME_MSG_DRAG_SOURCE_MOVE, &msg, nullptr);
    }
    return;
  }
  Hit hit = HitTest(FRAME_MOUSE_HOVER, ev);
  ShowTooltipOf(hit);
  u32 hitId = hit.frame && IsLive(hit.frame->id) ? hit.frame->id : 0;
  FrameRecord* frame = hitId ? Enabled(FromId(hitId)) : nullptr;
  if (ev.held) {
    for (u32 id : HoldersOf(ev.held)) {
      if (!IsLive(id))
        continue;
      FrameRecord* holder = FromId(id);
      FrameMouseMsg msg = MouseRecord(holder, ev, ev.button, holder == frame ? 1 : 0);
      Send(holder, FRAME_MSG_MOUSE_MOVE, &msg, nullptr);
    }
  } else {
    if (frame != s_mouse.ncFocus)
      SetNcFocus(frame);
    SetHover(hit.element == FRAME_NC_CLIENT ? frame : nullptr);
    if (FrameRecord* hover = s_mouse.hover) {
      FrameMouseMsg msg = MouseRecord(hover, ev, ev.button, 1);
      Send(hover, FRAME_MSG_MOUSE_MOVE, &msg, nullptr);
    }
  }
  if (FrameRecord* nc = s_mouse.ncFocus) {
    const float fractions[2] = {ev.x, ev.y};
    NcMove(nc, hitId && nc->id == hitId ? hit.element : 0, fractions, ev.second & 1);
  }
}

// Takes the frame's presses back: each is released with a click that is
// not over the frame. Stops when a handler destroys the frame.
void ReleasePresses(FrameRecord* frame) {
  u32 id = frame->id;
  while (PressNode* node = frame->presses.Head()) {
    u32 button = node->button;
    delete node;
    frame->buttonState &= ~MaskOfButton(button);
    FrameMouseMsg msg = MouseRecord(frame, s_mouse.last, button, 0);
    Send(frame, FRAME_MSG_CLICK, &msg, nullptr);
    if (!IsLive(id))
      return;
  }
}

// Everything of the mouse state that points at the frame lets it go.
void ReleaseFrame(FrameRecord* frame) {
  u32 id = frame->id;
  ReleasePresses(frame);
  if (!IsLive(id))
    return;
  if (s_mouse.dragSource == frame)
    DragCancel();
  if (s_mouse.dragTarget == frame)
    Switch(&s_mouse.dragTarget, nullptr, FRAME_STATE_MOUSE_FOCUS, FRAME_MSG_MOUSE_FOCUS);
  if (s_mouse.hover == frame)
    SetHover(nullptr);
  if (s_mouse.ncFocus == frame)
    SetNcFocus(nullptr);
  s_mouse.dirty = true;
}

FrameRecord* NearestEphemeralAncestor(FrameRecord* frame) {
  for (FrameRecord* walk = frame->rel.parent; walk; walk = walk->rel.parent) {
    if (walk->styles & FRAME_STYLE_EPHEMERAL)
      return walk;
  }
  return nullptr;
}

bool Contains(FrameRecord* ancestor, FrameRecord* frame) {
  for (FrameRecord* walk = frame; walk; walk = walk->rel.parent) {
    if (walk == ancestor)
      return true;
  }
  return false;
}

void ActivatePopupOf(FrameRecord* frame) {
  FrameRecord* top = frame;
  while (top->rel.parent && !(top->styles & FRAME_STYLE_POPUP))
    top = top->rel.parent;
  // The drag frame is never brought up by a click.
  if (!FrameIsDragFrame(top->id))
    FrameActivate(frame->id);
}

void ButtonDown(const MouseEvent& ev) {
  if (ev.button >= MOUSE_BUTTONS) {
    const u32 key[3] = {ev.button + BUTTON_KEY_BASE, 0, ev.modifiers};
    KeyDown(key);
    return;
  }
  if (s_mouse.dragSource && DragEndTest(ev))
    return;
  Hit hit = HitTest(MaskOfButton(ev.button), ev);
  u32 hitId = hit.frame ? hit.frame->id : 0;
  if (hit.element)
    ActivatePopupOf(hit.frame);
  if (FrameRecord* eph = s_mouse.ephemeral) {
    FrameRecord* at = IsLive(hitId) ? FromId(hitId) : nullptr;
    if (!at || (!Contains(eph, at) && at != eph->rel.parent))
      DestroyRecord(eph);
  }
  FrameRecord* frame = IsLive(hitId) ? FromId(hitId) : nullptr;
  if (ev.held == MaskOfButton(ev.button)) {
    FrameRecord* enabled = Enabled(frame);
    SetNcFocus(enabled);
    SetHover(hit.element == FRAME_NC_CLIENT ? enabled : nullptr);
  }
  if (FrameRecord* hover = s_mouse.hover) {
    u32 id = hover->id;
    auto* node = new PressNode{ev.button, hover, TLink(), TLink()};
    s_mouse.presses.LinkTail(node);
    hover->presses.LinkTail(node);
    hover->buttonState |= MaskOfButton(ev.button);
    FrameMouseMsg msg = MouseRecord(hover, ev, ev.button, 1);
    Send(hover, FRAME_MSG_MOUSE_DOWN, &msg, nullptr);
    if (IsLive(id))
      Notify(hover, FRAME_NOTIFY_MOUSE, 0, reinterpret_cast<unsigned_ptr>(&msg));
  }
  if (FrameRecord* nc = s_mouse.ncFocus) {
    const float fractions[2] = {ev.x, ev.y};
    u32 element = IsLive(hitId) && nc->id == hitId ? hit.element : 0;
    NcPress(nc, element, ev.held, fractions, ev.second & 1);
  }
}

void ButtonUp(const MouseEvent& ev) {
  s_mouse.drag.accept = 0;
  if (ev.button >= MOUSE_BUTTONS) {
    const u32 key[3] = {ev.button + BUTTON_KEY_BASE, 0, ev.modifiers};
    KeyUp(key);
    return;
  }
  if (s_mouse.dragSource && DragEndTest(ev))
    return;
  Hit hit = HitTest(MaskOfButton(ev.button), ev);
  u32 hitId = hit.frame ? hit.frame->id : 0;
  if (FrameRecord* nc = s_mouse.ncFocus)
    NcRelease(nc, IsLive(hitId) && nc->id == hitId ? hit.element : 0, ev.second & 1);
  for (;;) {
    PressNode* node = s_mouse.presses.Head();
    while (node && node->button != ev.button)
      node = s_mouse.presses.Next(node);
    if (!node)
      break;
    FrameRecord* frame = node->frame;
    delete node;
    frame->buttonState &= ~MaskOfButton(ev.button);
    FrameMouseMsg msg = MouseRecord(frame, ev, ev.button, frame->id == hitId ? 1 : 0);
    Send(frame, FRAME_MSG_CLICK, &msg, nullptr);
  }
}

void Move(const MouseEvent& ev) {
  const float fractions[2] = {ev.x, ev.y};
  DragMouseMove(fractions);
  CursorMouseMove(fractions);
  s_mouse.last = ev;
  Evaluate(ev);
}

void RelativeMove(const MouseEvent& ev) {
  ASSERTMSG(ev.held, "evt->buttonState");
  float screen[2];
  ScreenPoint(screen, ev.x, ev.y);
  for (u32 id : HoldersOf(ev.held)) {
    if (!IsLive(id))
      continue;
    FrameRecord* holder = FromId(id);
    FrameMouseMsg msg = {ev.button, ev.second & 1, screen[0], screen[1], 0,
                         holder->buttonState, ev.modifiers};
    Send(holder, FRAME_MSG_MOUSE_DRAG, &msg, nullptr);
  }
}

void Wheel(const MouseEvent& ev) {
  Hit hit = HitTest(FRAME_MOUSE_WHEEL, ev);
  FrameRecord* frame = hit.frame && IsLive(hit.frame->id) ? Enabled(hit.frame) : nullptr;
  if (!frame)
    return;
  FrameMouseMsg msg = MouseRecord(frame, ev, ev.button, 1);
  Send(frame, FRAME_MSG_WHEEL, &msg, nullptr);
}

}  // namespace

void MouseCreateHook(FrameRecord* frame) {
  s_mouse.dirty = true;
  if (!(frame->styles & FRAME_STYLE_EPHEMERAL))
    return;
  if (FrameRecord* eph = s_mouse.ephemeral) {
    if (!Contains(eph, frame))
      DestroyRecord(eph);
  }
  s_mouse.ephemeral = frame;
}

void MouseStateHook(FrameRecord* frame, u32 newState, u32 changed) {
  if (changed & FRAME_STATE_HIDDEN)
    s_mouse.dirty = true;
  if ((changed & FRAME_STATE_DISABLED) && (newState & FRAME_STATE_DISABLED))
    ReleaseFrame(frame);
}

void MouseDestroyHook(FrameRecord* frame) {
  if (s_mouse.ephemeral == frame)
    s_mouse.ephemeral = NearestEphemeralAncestor(frame);
  ReleaseFrame(frame);
}

void MouseTeardown(FrameRecord* frame) {
  s_mouse.dirty = true;
  ASSERTMSG(frame != s_mouse.dragSource && frame != s_mouse.dragTarget &&
                frame != s_mouse.ephemeral && frame != s_mouse.hover && frame != s_mouse.ncFocus,
            "no mouse state points at the frame");
  ASSERTMSG(frame->presses.Empty() && !frame->buttonState,
            "m_dispatchList.Empty() && !m_buttonState");
  while (PressNode* node = frame->presses.Head())
    delete node;
}

void MouseMarkDirty() {
  s_mouse.dirty = true;
}

void MouseEvaluateIfDirty() {
  if (s_mouse.dirty)
    Evaluate(s_mouse.last);
}

bool MouseEscape() {
  if (s_mouse.dragSource) {
    DragCancel();
    return true;
  }
  if (FrameRecord* eph = s_mouse.ephemeral) {
    DestroyRecord(eph);
    return true;
  }
  return false;
}

void MouseDispatch(u32 eventId, const void* record) {
  switch (eventId) {
    case EVENT_BUTTON_DOWN:
      ButtonDown(Parse(record));
      return;
    case EVENT_BUTTON_UP:
      ButtonUp(Parse(record));
      return;
    case EVENT_MOUSE_MOVE:
      Move(Parse(record));
      return;
    case EVENT_MOUSE_RELATIVE:
      RelativeMove(Parse(record));
      return;
    case EVENT_WHEEL:
      Wheel(Parse(record));
      return;
    case EVENT_MOUSE_LEAVE:
      SetHover(nullptr);
      return;
    default:
      return;
  }
}

void MouseReset() {
  while (PressNode* node = s_mouse.presses.Head())
    delete node;
  s_mouse.hover = s_mouse.ncFocus = s_mouse.dragSource = s_mouse.dragTarget = nullptr;
  s_mouse.ephemeral = nullptr;
  s_mouse.drag = DragRecord();
  s_mouse.last = {};
  s_mouse.dirty = true;
}

}  // namespace IFrame

using namespace IFrame;

void FrameSetMouseFlags(u32 frameId, u32 set, u32 clear) {
  if (FrameRecord* frame = Checked(frameId)) {
    frame->mouseMask = set | (frame->mouseMask & ~clear);
    s_mouse.dirty = true;
  }
}

u32 FrameGetMouseFrame() {
  return s_mouse.hover ? s_mouse.hover->id : 0;
}

void FrameDragBegin(u32 sourceFrameId, u32 button, u32 flags, u32 kind, const void* data,
                    u32 size) {
  ASSERTMSG(sourceFrameId, "sourceFrameId");
  FrameRecord* source = sourceFrameId ? FromId(sourceFrameId) : nullptr;
  ASSERTMSG(source, "sourceFrame");
  if (!source)
    return;
  if (s_mouse.dragSource)
    DragCancel();
  if (!IsLive(sourceFrameId))
    return;
  DragRecord& drag = s_mouse.drag;
  drag.button = button;
  drag.flags = flags;
  drag.kind = kind;
  if (size && data) {
    drag.copy.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    drag.data = drag.copy.data();
  } else {
    drag.copy.clear();
    drag.data = data;
  }
  drag.accept = -1;
  s_mouse.dragSource = source;
  if (source != s_mouse.hover)
    SetHover(source);
  Evaluate(s_mouse.last);
}

void FrameDragCancel() {
  if (s_mouse.dragSource)
    DragCancel();
}

bool FrameIsMouseButtonDown(u32 button) {
  return EventIsButtonDown(button);
}

void FramePostButtonState(u32 button) {
  EventPostButtonState(button);
}
