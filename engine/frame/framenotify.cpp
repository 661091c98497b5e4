// Notifications from a frame to its parent, and UI messages broadcast to
// every frame registered for an id.
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

// The registrations of one broadcast id, in registration order. Entries
// live until the program ends.
struct UiEntry {
  u32 id;
  THashLink hashLink;
  TList<RegNode> list;
  explicit UiEntry(u32 msgId) : id(msgId) { list.SetLinkOffset(LINK_OFFSET(RegNode, idLink)); }
};

struct UiRegistry {
  THashTable<UiEntry, THashKeyVal> table;
  UiRegistry() : table(LINK_OFFSET(UiEntry, hashLink), 8) {}
  ~UiRegistry() {
    while (UiEntry* entry = table.Head()) {
      // Every frame must have been destroyed, so no registration remains.
      ASSERTMSG(!entry->list.Head(), "!m_list.Head()");
      table.Remove(entry);
      delete entry;
    }
  }
};

UiRegistry& Registry() {
  static UiRegistry s_registry;
  return s_registry;
}

RegNode* FindRegistration(FrameRecord* frame, u32 msgId) {
  for (RegNode* node = frame->regs.Head(); node; node = frame->regs.Next(node)) {
    if (node->id == msgId)
      return node;
  }
  return nullptr;
}

void Unregister(FrameRecord* frame, RegNode* node) {
  (void)frame;
  node->idLink.Unlink();
  node->frameLink.Unlink();
  delete node;
}

}  // namespace

u32 Notify(FrameRecord* frame, u32 notifyId, u32 value, unsigned_ptr param) {
  if (!frame->rel.parent)
    return 0;
  u32 id = frame->id;
  FrameNotifyRecord record = {id, frame->rel.codeKey[1], notifyId, value, param};
  u32 consumed = 0;
  Send(frame, FRAME_MSG_NOTIFY_SELF, &record, &consumed);
  if (!IsLive(id) || consumed)
    return 0;
  return Send(frame->rel.parent, FRAME_MSG_NOTIFY, &record, nullptr);
}

void Broadcast(u32 msgId, void* msg, void* param) {
  UiEntry* entry = Registry().table.Find(msgId);
  if (!entry)
    return;
  TList<RegNode> local(LINK_OFFSET(RegNode, idLink));
  local.MoveRange(&entry->list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
  while (RegNode* node = local.Head()) {
    entry->list.LinkTail(node);
    ASSERTMSG(node->id == entry->id, "node->id == GetValue()");
    ASSERT(msgId != FRAME_MSG_CREATE && msgId != FRAME_MSG_DESTROY);
    FrameRecord* frame = node->frame;
    for (u32 i = frame->classes.Count(); i-- > 0;) {
      ClassEntry& cls = frame->classes[i];
      if (cls.proc && (cls.flags & CLASS_FLAG_DISPATCHABLE)) {
        FrameMsgHeader hdr = {frame->id, msgId, &cls.param, frame->styles, cls.flags, i};
        cls.proc(&hdr, msg, param);
        break;
      }
    }
  }
}

void DropRegistrations(FrameRecord* frame) {
  while (RegNode* node = frame->regs.Head())
    Unregister(frame, node);
}

}  // namespace IFrame

using namespace IFrame;

u32 FrameNotify(u32 childId, u32 notifyId, u32 value, unsigned_ptr param) {
  if (!childId) {
    ASSERTMSG(false, "childId");
    return 0;
  }
  if (notifyId < FRAME_NOTIFY_EX) {
    ASSERTMSG(false, "notifyId >= FRAME_NOTIFY_EX");
    return 0;
  }
  FrameRecord* frame = FromId(childId);
  return frame ? Notify(frame, notifyId, value, param) : 0;
}

void FrameRegisterMessage(u32 frameId, u32 msgId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame || FindRegistration(frame, msgId))
    return;
  UiEntry* entry = Registry().table.Find(msgId);
  if (!entry) {
    entry = new UiEntry(msgId);
    Registry().table.Add(entry);
  }
  RegNode* node = new RegNode{frame, msgId, TLink(), TLink()};
  entry->list.LinkTail(node);
  frame->regs.LinkTail(node);
}

void FrameUnregisterMessage(u32 frameId, u32 msgId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  if (RegNode* node = FindRegistration(frame, msgId))
    Unregister(frame, node);
}

void FrameBroadcastMessage(u32 msgId, void* msg, void* param) {
  if (msgId < FRAME_MSG_EX) {
    ASSERTMSG(false, "msgId >= FRAME_MSG_EX");
    return;
  }
  Broadcast(msgId, msg, param);
}
