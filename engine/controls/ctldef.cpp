// The default control and dialog procedures and the focus walk.
#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"

namespace ICtl {
namespace {

bool IsDialog(u32 frameId) {
  return frameId && FrameHasClass(frameId, &CtlDefDlgProc);
}

bool HasDialogAncestor(u32 frameId) {
  for (u32 walk = FrameGetParent(frameId); walk; walk = FrameGetParent(walk)) {
    if (IsDialog(walk))
      return true;
  }
  return false;
}

// Gives the focus to the frame when it is a candidate; true when it took it.
bool TryFocus(u32 frameId) {
  if (!FrameHasClass(frameId, &CtlDefProc) || !FrameIsVisible(frameId) ||
      !FrameIsEnabledTree(frameId) || !FrameTestStyles(frameId, CTL_STYLE_TAB_STOP))
    return false;
  FrameSetFocus(frameId);
  return FrameGetFocus() == frameId;
}

enum class Search { kGoOn, kFocused, kReachedStart };

// Searches the children of `frameId` in walk order, each child's subtree
// before the child itself.
Search SearchChildren(u32 frameId, bool forward, u32 startId) {
  u32 child = FrameGetRelative(frameId, forward ? FRAME_RELATION_FIRST_CHILD
                                                : FRAME_RELATION_LAST_CHILD, 0);
  while (child) {
    if (child == startId)
      return Search::kReachedStart;
    // The next one is taken first: a focus change may destroy frames.
    u32 next = CtlGetSibling(child, forward);
    Search found = SearchChildren(child, forward, startId);
    if (found != Search::kGoOn)
      return found;
    if (TryFocus(child))
      return Search::kFocused;
    child = FrameIsValid(next) ? next : 0;
  }
  return Search::kGoOn;
}

}  // namespace
}  // namespace ICtl

using namespace ICtl;

u32 CtlFocusWalk(u32 startId, bool forward, bool skipOwnSubtree) {
  if (!FrameIsValid(startId))
    return 0;
  if (!skipOwnSubtree) {
    Search found = SearchChildren(startId, forward, 0);
    if (found == Search::kFocused)
      return FrameGetFocus();
    if (TryFocus(startId))
      return startId;
  }
  const u32 wrapRelation = forward ? FRAME_RELATION_FIRST_CHILD : FRAME_RELATION_LAST_CHILD;
  u32 current = startId;
  while (u32 parent = FrameGetParent(current)) {
    u32 sibling = CtlGetSibling(current, forward);
    if (!sibling) {
      if (!IsDialog(parent)) {
        current = parent;
        continue;
      }
      sibling = FrameGetRelative(parent, wrapRelation, 0);
    }
    if (!sibling || sibling == startId)
      return 0;
    Search found = SearchChildren(sibling, forward, startId);
    if (found == Search::kFocused)
      return FrameGetFocus();
    if (found == Search::kReachedStart)
      return 0;
    if (TryFocus(sibling))
      return sibling;
    if (!FrameIsValid(sibling))
      return 0;
    current = sibling;
  }
  return 0;
}

u32 CtlDefProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT:
      if (static_cast<const FramePaintRecord*>(msg)->word1 == 0)
        return 0;
      break;
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &FrameBaseProc;
      return 0;
    case FRAME_MSG_CREATE:
      ASSERTMSG(FrameHasClass(hdr->frameId, &CtlDefProc), "FrameHasClass(frameId, CtlDefProc)");
      break;
    case FRAME_MSG_KEY_DOWN: {
      const auto* key = static_cast<const FrameKeyMsg*>(msg);
      if (key->key == CTL_KEY_TAB && HasDialogAncestor(hdr->frameId)) {
        if (key->modifiers == 0)
          CtlFocusWalk(hdr->frameId, true, true);
        else if (key->modifiers == CTL_MODIFIER_SHIFT)
          CtlFocusWalk(hdr->frameId, false, true);
      }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN:
      if (static_cast<const FrameMouseMsg*>(msg)->button == 0 &&
          (hdr->styles & CTL_STYLE_TAB_STOP))
        FrameSetFocus(hdr->frameId);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

namespace {

// Gives the enabled state to the subtree, leaving popups and their subtrees
// alone.
void EnableChildren(u32 frameId, bool enable) {
  for (u32 child = FrameGetRelative(frameId, FRAME_RELATION_FIRST_CHILD, 0); child;) {
    u32 next = CtlGetSibling(child, true);
    if (!FrameTestStyles(child, FRAME_STYLE_POPUP)) {
      FrameEnable(child, enable);
      if (FrameIsValid(child))
        EnableChildren(child, enable);
    }
    child = FrameIsValid(next) ? next : 0;
  }
}

// Moves the focus into the dialog when it lies outside.
void EnterDialog(u32 dialogId) {
  if (FrameIsAncestor(dialogId, FrameGetFocus()))
    return;
  if (u32 first = FrameGetRelative(dialogId, FRAME_RELATION_FIRST_CHILD, 0))
    CtlFocusWalk(first, true, false);
}

}  // namespace

u32 CtlDefDlgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_ACTIVATE:
      if (FrameMsgValueOf(msg) == 1)
        EnterDialog(hdr->frameId);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      EnterDialog(hdr->frameId);
      break;
    case FRAME_MSG_CREATE:
      ASSERTMSG(FrameHasClass(hdr->frameId, &CtlDefDlgProc),
                "FrameHasClass(frameId, CtlDefDlgProc)");
      break;
    case FRAME_MSG_ENABLE:
      EnableChildren(hdr->frameId, FrameMsgValueOf(msg) != 0);
      break;
    case FRAME_MSG_FOCUS:
      if (FrameMsgValueOf(msg) == 1) {
        if (u32 first = FrameGetRelative(hdr->frameId, FRAME_RELATION_FIRST_CHILD, 0))
          CtlFocusWalk(first, true, false);
        if (FrameGetFocus() == hdr->frameId)
          FrameSetFocus(0);
      }
      break;
  }
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}
