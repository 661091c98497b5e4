// The frame tree: ids, creation, destruction, close, the state word and the
// tree queries.
#include "engine/frame/frame.h"

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

// An id whose frame died during the current tick.
FrameRecord* const DEAD = reinterpret_cast<FrameRecord*>(~unsigned_ptr(0));

struct IdTable {
  TArray<FrameRecord*> refArray;
  TArray<u32> freeIds;
  TArray<u32> destroyedIds;
  IdTable() { refArray.Push(nullptr); }
};

IdTable s_ids;
FrameRecord* s_root = nullptr;
bool s_initialized = false;

struct TickState {
  float raw = 0;
  float smoothed = 0;
  float average = 0;
  float carry = 0;
};
TickState s_tick;

u32 IdNew(FrameRecord* frame) {
  if (s_ids.freeIds.Count()) {
    u32 id = s_ids.freeIds.Top();
    s_ids.freeIds.Trim(s_ids.freeIds.Count() - 1);
    s_ids.refArray[id] = frame;
    return id;
  }
  return s_ids.refArray.PushCount(frame);
}

void IdRetire(u32 id) {
  s_ids.refArray[id] = DEAD;
  s_ids.destroyedIds.Push(id);
}

void ReleaseDestroyedIds() {
  for (u32 id : s_ids.destroyedIds) {
    ASSERTMSG(id < s_ids.refArray.Count(), "index < m_refArray.Count()");
    ASSERTMSG(s_ids.refArray[id], "m_refArray[index]");
    s_ids.refArray[id] = nullptr;
    s_ids.freeIds.Push(id);
  }
  s_ids.destroyedIds.Clear();
}

}  // namespace

Relation::Relation() {
  childList.SetLinkOffset(LINK_OFFSET(Relation, childLink));
  depthList.SetLinkOffset(LINK_OFFSET(Relation, depthLink));
}

FrameRecord::FrameRecord() {
  regs.SetLinkOffset(LINK_OFFSET(RegNode, frameLink));
  keyDispatch.SetLinkOffset(LINK_OFFSET(KeyNode, frameLink));
  keyRegister.SetLinkOffset(LINK_OFFSET(KeyNode, frameLink));
  presses.SetLinkOffset(LINK_OFFSET(PressNode, frameLink));
  timers.SetLinkOffset(LINK_OFFSET(TimerNode, link));
}

bool IsLive(u32 frameId) {
  if (frameId >= s_ids.refArray.Count())
    return false;
  FrameRecord* frame = s_ids.refArray[frameId];
  return frame && frame != DEAD;
}

FrameRecord* FromId(u32 frameId) {
  if (!IsLive(frameId)) {
    ASSERTMSG(false, "Validate(id)");
    return nullptr;
  }
  return s_ids.refArray[frameId];
}

FrameRecord* Checked(u32 frameId) {
  if (!frameId) {
    ASSERTMSG(false, "frameId");
    return nullptr;
  }
  return FromId(frameId);
}

FrameRecord* FromIdOrRoot(u32 frameId) {
  return frameId ? FromId(frameId) : s_root;
}

FrameRecord* Root() {
  return s_root;
}

bool NotVisible(const FrameRecord* frame) {
  for (; frame; frame = frame->rel.parent) {
    if (Test(frame, FRAME_STATE_NOT_VISIBLE))
      return true;
  }
  return false;
}

// Every change of the state word goes through here: the drawing order, the
// keyboard and the mouse parts each react to the bits they care about.
void SetState(FrameRecord* frame, u32 set, u32 clear, u32 toggle) {
  u32 old = frame->state;
  frame->state = ((old | set) & ~clear) ^ toggle;
  u32 changed = old ^ frame->state;
  if (!changed)
    return;
  u32 id = frame->id;
  CacheStateHook(frame, frame->state, changed);
  ContentStateHook(frame, frame->state, changed);
  KeyStateHook(frame, frame->state, changed);
  if (IsLive(id))
    MouseStateHook(frame, frame->state, changed);
}

bool EnabledTree(FrameRecord* frame) {
  for (; frame; frame = frame->rel.parent) {
    if (Test(frame, FRAME_STATE_DISABLED))
      return false;
    if (frame->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
      return true;
  }
  return true;
}

float TickRawElapsed() {
  return s_tick.raw;
}

FrameRecord* CreateRecord(FrameRecord* parent, u32 styles, u32 childId, FrameProc frameProc,
                          void* createParam, const char16_t* name, u32* outId) {
  FrameRecord* frame = new FrameRecord;
  frame->id = IdNew(frame);
  if (outId)
    *outId = frame->id;
  ClassRegistryFrameBorn();
  CacheConstruct(frame);
  CursorConstruct(frame);
  ContentConstruct(frame);
  RectConstruct(frame);
  RelationConstruct(frame, parent, childId, name);
  frame->styles = styles;
  frame->textStyle = parent ? parent->textStyle : 0;
  BuildClasses(frame, frameProc, createParam, parent ? parent->id : 0);
  SetState(frame, FRAME_STATE_CREATED, 0, 0);
  ContentCreatedHook(frame);
  u32 id = frame->id;
  Notify(frame, FRAME_NOTIFY_CREATED, 0, 0);
  if (!IsLive(id))
    return nullptr;
  Send(frame, FRAME_MSG_CREATED, nullptr, nullptr);
  return IsLive(id) ? frame : nullptr;
}

// Creation hooks of the parts that follow the class stack's construction;
// called by BuildClasses before the classes receive FRAME_MSG_CREATE.
void CreateHooks(FrameRecord* frame) {
  KeyCreateHook(frame);
  MouseCreateHook(frame);
  RectCreateHook(frame);
  RelationCreateHook(frame);
  u32 set = 0;
  if (frame->styles & FRAME_STYLE_HIDDEN)
    set |= FRAME_STATE_HIDDEN;
  if (frame->styles & FRAME_STYLE_DISABLED)
    set |= FRAME_STATE_DISABLED;
  SetState(frame, set, 0, 0);
}

bool DestroyChildRecords(FrameRecord* frame) {
  u32 id = frame->id;
  while (FrameRecord* child = Relative(frame, FRAME_RELATION_LAST_CHILD, nullptr)) {
    u32 childId = child->id;
    DestroyRecord(child);
    if (!IsLive(id))
      return false;
    // A child that could not be destroyed would be taken again forever.
    if (IsLive(childId) && s_ids.refArray[childId] == child)
      return false;
  }
  return true;
}

void DestroyRecord(FrameRecord* frame) {
  if (!Test(frame, FRAME_STATE_CREATED)) {
    ASSERTMSG(false, "frame->state.Test(FRAME_STATE_CREATED)");
    return;
  }
  u32 id = frame->id;
  bool wasDestroying = Test(frame, FRAME_STATE_DESTROYING);
  SetState(frame, FRAME_STATE_DESTROYING, 0, 0);
  if (!wasDestroying)
    Notify(frame, FRAME_NOTIFY_DESTROYING, 0, 0);
  if (!IsLive(id))
    return;
  if (!DestroyChildRecords(frame))
    return;

  RelationDestroyHook(frame);
  DestroyClasses(frame);
  KeyDestroyHook(frame);
  if (!IsLive(id))
    return;
  MouseDestroyHook(frame);
  if (!IsLive(id))
    return;
  TooltipTeardown(frame);
  TimerTeardown(frame);
  RelationTeardown(frame);
  RectTeardown(frame);
  NcDestroyHook(frame);
  ContentTeardown(frame);
  CursorTeardown(frame);
  TextLoadTeardown(frame);
  IdRetire(id);
  DropRegistrations(frame);
  ClassRegistryFrameDied();
  MouseTeardown(frame);
  LayoutTeardown(frame);
  KeyTeardown(frame);
  frame->freeLink.Unlink();
  CacheTeardown(frame);
  if (frame == s_root)
    s_root = nullptr;
  delete frame;
}

}  // namespace IFrame

using namespace IFrame;

// ---------------------------------------------------------------------------
// System

void FrameInitialize(u32 windowWidth, u32 windowHeight) {
  if (s_initialized) {
    ASSERTMSG(false, "!s_initialized");
    return;
  }
  if (windowWidth && windowHeight)
    FrameSetScreenPixels(windowWidth, windowHeight);
  else
    FrameSetScreenPixels(1024, 768);
  s_root = CreateRecord(nullptr, 0, 0, nullptr, nullptr, nullptr);
  s_initialized = true;
}

void FrameShutdown() {
  if (!s_initialized)
    return;
  if (s_root)
    DestroyRecord(s_root);
  s_root = nullptr;
  // The whole tree is gone: the id table starts afresh, so the next root
  // has id 1 again.
  s_ids.refArray.SetCount(1);
  s_ids.freeIds.Clear();
  s_ids.destroyedIds.Clear();
  s_tick = TickState();
  RelationReset();
  RectReset();
  TimerReset();
  DragReset();
  FormReset();
  KeyReset();
  MouseReset();
  NcReset();
  SysReset();
  CacheReset();
  ContentReset();
  CursorReset();
  TextReset();
  FrameFlushModels();
  s_initialized = false;
}

void FrameTick(u32 elapsedMs) {
  float raw = static_cast<float>(elapsedMs) / 1000.0f;
  float smoothed;
  if (raw < 0.25f) {
    s_tick.average = s_tick.average + (raw - s_tick.average) * 0.125f;
    smoothed = s_tick.average + s_tick.carry * 0.125f;
    s_tick.carry = s_tick.carry + raw - smoothed;
  } else {
    smoothed = raw + s_tick.carry;
    s_tick.carry = 0;
  }
  s_tick.raw = raw;
  s_tick.smoothed = smoothed;
  if (!(smoothed > 0))
    return;
  ReleaseDestroyedIds();
  FrameTickMsg msg = {smoothed, raw};
  Broadcast(FRAME_MSG_TICK, &msg, nullptr);
}

float FrameGetSmoothedElapsed() {
  return s_tick.smoothed;
}

// ---------------------------------------------------------------------------
// Tree

u32 FrameCreate(u32 parentId, u32 styles, u32 childId, FrameProc frameProc, void* createParam,
                const char16_t* name) {
  FrameRecord* parent = FromIdOrRoot(parentId);
  if (!parent)
    return 0;
  // A frame destroyed by a handler during its creation still answers its
  // (now dead) id, as any other destroyed frame would.
  u32 id = 0;
  CreateRecord(parent, styles, childId, frameProc, createParam, name, &id);
  return id;
}

void FrameDestroy(u32 frameId) {
  if (!frameId) {
    ASSERTMSG(false, "frameId");
    return;
  }
  if (!IsLive(frameId))
    return;
  DestroyRecord(s_ids.refArray[frameId]);
}

void FrameDestroyChildren(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId))
    DestroyChildRecords(frame);
}

static bool CloseRecord(FrameRecord* frame) {
  u32 id = frame->id;
  u32 veto = 0;
  Send(frame, FRAME_MSG_CLOSE_QUERY, nullptr, &veto);
  if (!IsLive(id))
    return true;
  if (veto)
    return false;
  Notify(frame, FRAME_NOTIFY_CLOSE, 0, reinterpret_cast<unsigned_ptr>(&veto));
  if (!IsLive(id))
    return true;
  if (veto)
    return false;
  DestroyRecord(frame);
  return true;
}

void FrameClose(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId))
    CloseRecord(frame);
}

bool FrameIsValid(u32 frameId) {
  return IsLive(frameId);
}

void FrameAssertValid(u32 frameId) {
  Checked(frameId);
}

u32 FrameGetParent(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame && frame->rel.parent ? frame->rel.parent->id : 0;
}

u32 FrameGetChildId(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame ? frame->rel.codeKey[1] : 0;
}

u32 FrameGetChild(u32 parentId, u32 childId) {
  FrameRecord* parent = FromIdOrRoot(parentId);
  if (!parent)
    return 0;
  FrameRecord* child = FindChild(parent, childId);
  return child ? child->id : 0;
}

u32 FrameGetRelative(u32 frameId, u32 relation, u32 fromFrameId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  FrameRecord* from = fromFrameId ? FromId(fromFrameId) : nullptr;
  FrameRecord* result = Relative(frame, relation, from);
  return result ? result->id : 0;
}

bool FrameIsAncestor(u32 frameId, u32 otherId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame || !otherId)
    return false;
  for (FrameRecord* walk = FromId(otherId); walk; walk = walk->rel.parent) {
    if (walk == frame)
      return true;
  }
  return false;
}

static u32 ToggleShownState(u32 frameId, bool on, u32 bit, u32 msgId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  bool current = !Test(frame, bit);
  if (current == on)
    return current ? 1 : 0;
  SetState(frame, 0, 0, bit);
  return Send(frame, msgId, FrameMsgValue(on ? 1 : 0), nullptr);
}

u32 FrameShow(u32 frameId, bool show) {
  return ToggleShownState(frameId, show, FRAME_STATE_HIDDEN, FRAME_MSG_SHOW);
}

u32 FrameEnable(u32 frameId, bool enable) {
  return ToggleShownState(frameId, enable, FRAME_STATE_DISABLED, FRAME_MSG_ENABLE);
}

static bool TestState(u32 frameId, u32 bits) {
  FrameRecord* frame = Checked(frameId);
  return frame && Test(frame, bits);
}

static bool StateClear(u32 frameId, u32 bit) {
  FrameRecord* frame = Checked(frameId);
  return frame && !Test(frame, bit);
}

bool FrameIsShown(u32 frameId) {
  return StateClear(frameId, FRAME_STATE_HIDDEN);
}

bool FrameIsVisible(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame && !NotVisible(frame);
}

bool FrameIsEnabled(u32 frameId) {
  return StateClear(frameId, FRAME_STATE_DISABLED);
}

bool FrameIsEnabledTree(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame && EnabledTree(frame);
}

bool FrameIsDestroying(u32 frameId) {
  return TestState(frameId, FRAME_STATE_DESTROYING);
}

bool FrameHasFocus(u32 frameId) {
  return TestState(frameId, FRAME_STATE_FOCUS);
}

bool FrameIsMouseOver(u32 frameId) {
  return TestState(frameId, FRAME_STATE_MOUSE_OVER);
}

u32 FrameTestStyles(u32 frameId, u32 mask) {
  FrameRecord* frame = Checked(frameId);
  return frame ? frame->styles & mask : 0;
}

void FrameSetStateBit1024(u32 frameId, bool on) {
  if (FrameRecord* frame = Checked(frameId))
    SetState(frame, on ? FRAME_STATE_OWN_OPACITY : 0, on ? 0 : FRAME_STATE_OWN_OPACITY, 0);
}

void FrameSetStateBit4000(u32 frameId, const void* pointer) {
  if (FrameRecord* frame = Checked(frameId)) {
    SetState(frame, pointer ? FRAME_STATE_HIDE_WITHOUT_INPUT : 0,
             pointer ? 0 : FRAME_STATE_HIDE_WITHOUT_INPUT, 0);
  }
}

void FrameSetStateBit1000(u32 frameId, bool on) {
  if (FrameRecord* frame = Checked(frameId)) {
    SetState(frame, on ? 0 : FRAME_STATE_NO_CACHE_RENDER, on ? FRAME_STATE_NO_CACHE_RENDER : 0, 0);
  }
}

void FrameSetData(u32 frameId, unsigned_ptr data) {
  if (FrameRecord* frame = Checked(frameId))
    frame->data = data;
}

unsigned_ptr FrameGetData(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame ? frame->data : 0;
}

u32 FrameGetState(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame ? frame->state : 0;
}

bool FrameStateVisibilityChanged(u32 newState, u32 changed) {
  u32 oldState = newState ^ changed;
  return ((newState & FRAME_STATE_NOT_VISIBLE) != 0) != ((oldState & FRAME_STATE_NOT_VISIBLE) != 0);
}
