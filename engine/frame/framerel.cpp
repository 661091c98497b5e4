// Frame relations: parent, children in child and depth order, lookups by
// child id and by name, popups with their activation order, and overlays.
#include <cstring>

#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

template <size_t OFFSET>
struct TwoWordKey {
  using Arg = const void*;
  static const void* Of(const Relation* element) {
    return reinterpret_cast<const char*>(element) + OFFSET;
  }
  static u32 Hash(const void* key) { return HashKey8Key(key); }
  static bool Equal(const void* element, const void* key) {
    return !std::memcmp(static_cast<const char*>(element) + OFFSET, key, 8);
  }
  static const void* Pointer(const void* key) { return key; }
};

using CodeKey = TwoWordKey<offsetof(Relation, codeKey)>;
using NameKey = TwoWordKey<offsetof(Relation, nameKey)>;

struct TopNode {
  FrameRecord* frame;
  TLink link;
};

struct Tables {
  THashTable<Relation, CodeKey> code{LINK_OFFSET(Relation, codeLink)};
  THashTable<Relation, NameKey> name{LINK_OFFSET(Relation, nameLink)};
  TList<TopNode> popups{LINK_OFFSET(TopNode, link)};    // activation order
  TList<TopNode> overlays{LINK_OFFSET(TopNode, link)};  // creation order
};

Tables& T() {
  static Tables s_tables;
  return s_tables;
}

FrameRecord* Owner(Relation* rel) {
  return rel ? rel->owner : nullptr;
}

bool IsMarker(const Relation* rel) {
  return !rel->parent;
}

// Steps through a list from `from` (null = the end the direction starts
// from), skipping markers.
Relation* Step(TList<Relation>& list, Relation* from, bool forward) {
  Relation* node =
      from ? (forward ? list.Next(from) : list.Prev(from)) : (forward ? list.Head() : list.Tail());
  while (node && IsMarker(node))
    node = forward ? list.Next(node) : list.Prev(node);
  return node;
}

void DepthInsert(Relation* parent, Relation* rel) {
  TList<Relation>& list = parent->depthList;
  Relation* node = list.Head();
  while (node && (IsMarker(node) || node->layer <= rel->layer))
    node = list.Next(node);
  if (node)
    list.Link(rel, LIST_LINK_BEFORE, node);
  else
    list.LinkTail(rel);
}

bool IsSpecialChild(FrameRecord* frame, u32 childId) {
  return frame->rel.parent && !frame->rel.parent->rel.parent && frame->rel.codeKey[1] == childId;
}

TopNode* FindTop(TList<TopNode>& list, FrameRecord* frame) {
  for (TopNode* node = list.Head(); node; node = list.Next(node)) {
    if (node->frame == frame)
      return node;
  }
  return nullptr;
}

void Activate(TopNode* target) {
  TList<TopNode>& order = T().popups;
  u32 targetId = target ? target->frame->id : 0;
  if (TopNode* last = order.Tail())
    Send(last->frame, FRAME_MSG_ACTIVATE, FrameMsgValue(0), nullptr);
  // The deactivated popup may have destroyed the one to activate.
  if (!target || !IsLive(targetId))
    return;
  FrameRecord* frame = target->frame;
  if (IsSpecialChild(frame, FRAME_CHILD_TOOLTIP)) {
    if (order.Tail() != target)
      order.LinkTail(target);
  } else if (IsSpecialChild(frame, FRAME_CHILD_DRAG)) {
    TopNode* last = order.Tail();
    TopNode* prev = last ? order.Prev(last) : nullptr;
    if (last && prev && target != prev)
      order.Link(prev, LIST_LINK_AFTER, last);
  } else {
    TopNode* below = nullptr;
    for (TopNode* node = order.Tail(); node; node = order.Prev(node)) {
      if (node == target || IsSpecialChild(node->frame, FRAME_CHILD_TOOLTIP) ||
          IsSpecialChild(node->frame, FRAME_CHILD_DRAG))
        continue;
      below = node;
      break;
    }
    if (below) {
      order.Link(target, LIST_LINK_AFTER, below);
    } else if (order.Head() != target) {
      // Only the tooltip and drag frames are open: they stay above it.
      order.LinkHead(target);
    }
  }
  CacheInvalidateOrder();
  Send(frame, FRAME_MSG_ACTIVATE, FrameMsgValue(1), nullptr);
}

}  // namespace

void RelationConstruct(FrameRecord* frame, FrameRecord* parent, u32 childId, const char16_t* name) {
  Relation& rel = frame->rel;
  rel.owner = frame;
  rel.parent = parent;
  u32 parentId = parent ? parent->id : 0;
  rel.codeKey[0] = parentId;
  rel.codeKey[1] = childId;
  rel.nameKey[0] = parentId;
  rel.nameKey[1] = name ? StrHashI(name) : 0;
  if (!parent) {
    ASSERTMSG(!T().code.Head(), "m_keyCode.m_parent || !s_codeTable.Head()");
  } else {
    parent->rel.childList.LinkTail(&rel);
    DepthInsert(&parent->rel, &rel);
  }
  T().code.Add(&rel);
  if (name && !T().name.Find(rel.nameKey))
    T().name.Add(&rel);
}

void RelationCreateHook(FrameRecord* frame) {
  u32 styles = frame->styles;
  if ((styles & FRAME_STYLE_POPUP) && (styles & FRAME_STYLE_OVERLAY))
    ASSERTMSG(false, "A frame cannot be both a popup and an overlay.");
  if (styles & FRAME_STYLE_POPUP) {
    TopNode* node = new TopNode{frame, TLink()};
    T().popups.LinkTail(node);
    Activate(node);
  }
  if (styles & FRAME_STYLE_OVERLAY)
    T().overlays.LinkTail(new TopNode{frame, TLink()});
}

void RelationDestroyHook(FrameRecord* frame) {
  if (frame->styles & FRAME_STYLE_POPUP) {
    TopNode* node = FindTop(T().popups, frame);
    ASSERTMSG(node, "thisNode");
    if (node) {
      if (T().popups.Tail() == node)
        Activate(T().popups.Prev(node));
      delete node;
    }
  }
  if (frame->styles & FRAME_STYLE_OVERLAY) {
    TopNode* node = FindTop(T().overlays, frame);
    ASSERTMSG(node, "thisNode");
    delete node;
  }
}

void RelationTeardown(FrameRecord* frame) {
  Relation& rel = frame->rel;
  ASSERTMSG(!rel.parent || rel.childLink.IsLinked(),
            "!m_keyCode.m_parent || m_keyCode.m_parent->m_childList.IsLinked(this)");
  ASSERTMSG(!rel.parent || rel.depthLink.IsLinked(),
            "!m_keyCode.m_parent || m_keyCode.m_parent->m_depthList.IsLinked(this)");
  ASSERTMSG(!FindTop(T().overlays, frame), "!s_overlayTable.Find(this)");
  ASSERTMSG(!FindTop(T().popups, frame), "!s_popupTable.Find(this)");
  rel.childLink.Unlink();
  rel.depthLink.Unlink();
  rel.codeLink.Unlink();
  rel.nameLink.Unlink();
  rel.childList.UnlinkAll();
  rel.depthList.UnlinkAll();
}

FrameRecord* Relative(FrameRecord* frame, u32 relation, FrameRecord* from) {
  Relation& rel = frame->rel;
  Relation* fromRel = from ? &from->rel : nullptr;
  switch (relation) {
    case FRAME_RELATION_DEPTH_FIRST:
      return Owner(Step(rel.depthList, nullptr, true));
    case FRAME_RELATION_FIRST_CHILD:
      return Owner(Step(rel.childList, nullptr, true));
    case FRAME_RELATION_DEPTH_NEXT:
      return Owner(Step(rel.depthList, fromRel, true));
    case FRAME_RELATION_LAST_CHILD:
      return Owner(Step(rel.childList, nullptr, false));
    case FRAME_RELATION_DEPTH_PREV:
      return Owner(Step(rel.depthList, fromRel, false));
    case FRAME_RELATION_NEXT_SIBLING:
      return Owner(Step(rel.childList, fromRel, true));
    case FRAME_RELATION_PREV_SIBLING:
      return Owner(Step(rel.childList, fromRel, false));
    case FRAME_RELATION_DEPTH_LAST:
      return Owner(Step(rel.depthList, nullptr, false));
    default:
      ASSERTMSG(false, "No valid case for switch variable 'relation'");
      return nullptr;
  }
}

FrameRecord* FindChild(FrameRecord* parent, u32 childId) {
  u32 key[2] = {parent->id, childId};
  return Owner(T().code.Find(key));
}

FrameRecord* FindChildByName(FrameRecord* parent, u32 nameHash) {
  u32 key[2] = {parent->id, nameHash};
  return Owner(T().name.Find(key));
}

void MarkerInit(Relation* marker) {
  marker->owner = nullptr;
  marker->parent = nullptr;
}

FrameRecord* MarkerStep(FrameRecord* parent, u32 relation, Relation* marker) {
  ASSERTMSG(marker, "marker");
  Relation& rel = parent->rel;
  bool depth = relation == 0 || relation == 2 || relation == 4 || relation == 7;
  TList<Relation>& list = depth ? rel.depthList : rel.childList;
  bool linked = depth ? marker->depthLink.IsLinked() : marker->childLink.IsLinked();
  bool forward = relation == 0 || relation == 1 || relation == 2 || relation == 5;
  // Codes 0, 1, 3 and 7 start from the list's end; the others from the marker.
  bool fromMarker = linked && (relation == 2 || relation == 4 || relation == 5 || relation == 6);
  Relation* next = Step(list, fromMarker ? marker : nullptr, forward);
  if (!next)
    return nullptr;
  list.Link(marker, forward ? LIST_LINK_AFTER : LIST_LINK_BEFORE, next);
  return next->owner;
}

void RelationReset() {
  while (TopNode* node = T().popups.Head()) {
    T().popups.Unlink(node);
    delete node;
  }
  while (TopNode* node = T().overlays.Head()) {
    T().overlays.Unlink(node);
    delete node;
  }
}

u32 PopupCount() {
  u32 count = 0;
  for (TopNode* node = T().popups.Head(); node; node = T().popups.Next(node))
    ++count;
  return count;
}

FrameRecord* GetRoot() {
  Relation* first = T().code.Head();
  ASSERTMSG(first, "s_codeTable.Head()");
  return Owner(first);
}

FrameRecord* RelativeLayer(u32 relation, FrameRecord* sibling, bool* layerChanged) {
  ASSERTMSG(sibling, "sibling");
  ASSERTMSG(layerChanged, "layerChanged");
  if (!sibling || !layerChanged || !sibling->rel.parent)
    return nullptr;
  FrameRecord* result = Relative(sibling->rel.parent, relation, sibling);
  *layerChanged = result && result->rel.layer != sibling->rel.layer;
  return result;
}

void CollectPopups(TArray<FrameRecord*>* array) {
  ASSERTMSG(array, "array");
  for (TopNode* node = T().popups.Head(); node; node = T().popups.Next(node))
    array->Push(node->frame);
}

void CollectOverlays(TArray<FrameRecord*>* array) {
  ASSERTMSG(array, "array");
  for (TopNode* node = T().overlays.Head(); node; node = T().overlays.Next(node))
    array->Push(node->frame);
}

}  // namespace IFrame

using namespace IFrame;

void FrameSetOrder(u32 frameId, u32 where, u32 siblingId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  FrameRecord* parent = frame->rel.parent;
  if (!parent) {
    ASSERTMSG(false, "parent");
    return;
  }
  FrameRecord* sibling = siblingId ? FromId(siblingId) : nullptr;
  if (sibling && sibling->rel.parent != parent) {
    ASSERTMSG(false, "!sibling || sibling->relation.GetParent() == parent");
    return;
  }
  if (sibling == frame)
    return;
  TList<Relation>& list = parent->rel.childList;
  Relation* anchor = sibling ? &sibling->rel : nullptr;
  if (where == 0)
    list.Link(&frame->rel, LIST_LINK_AFTER, anchor);
  else if (where == 1)
    list.Link(&frame->rel, LIST_LINK_BEFORE, anchor);
}

void FrameSetLayer(u32 frameId, s32 layer) {
  FrameRecord* frame = Checked(frameId);
  if (!frame || frame->rel.layer == layer)
    return;
  frame->rel.layer = layer;
  if (frame->rel.parent) {
    frame->rel.depthLink.Unlink();
    DepthInsert(&frame->rel.parent->rel, &frame->rel);
  }
  CacheInvalidateOrder();
}

void FrameActivate(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  while (frame->rel.parent && !(frame->styles & FRAME_STYLE_POPUP))
    frame = frame->rel.parent;
  TopNode* node = (frame->styles & FRAME_STYLE_POPUP) ? FindTop(T().popups, frame) : nullptr;
  Activate(node);
}
