// The placement container (uiplacementcontainer.h).
#include "game/ui/uiplacementcontainer.h"

#include "base/os/errdump/ederror.h"
#include "game/ui/uiapi.h"

namespace uiplacement_impl {

constexpr u32 NO_MOUSE = 0xFFFFFFFF;

void Layout(u32 frame, u32 anchor, const FrameLayoutMsg* l) {
  const float container[2] = {l->width, l->height};
  for (u32 child = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, child)) {
    float size[2] = {0, 0};
    FrameMeasure(size, child, container);
    float pos[2];
    UiPlacementChildPos(anchor, container, size, pos);
    FrameSetRect(child, pos, size);
  }
}

}  // namespace uiplacement_impl

u32 UiPlacementContainerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uiplacement_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (hdr->param)
        *hdr->param = 0;
      FrameSetMouseFlags(hdr->frameId, 0, NO_MOUSE);
      break;
    case FRAME_MSG_PLACED:
      if (const auto* placed = static_cast<const FramePlacedMsg*>(msg); placed && hdr->param) {
        const u32 anchor =
            UiPlacementGetAnchor(placed->pos, placed->size, placed->parentDims, false);
        if (anchor != *hdr->param) {
          *hdr->param = anchor;
          FrameInvalidateLayout(hdr->frameId);
        }
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (msg)
        Layout(hdr->frameId, hdr->param ? u32(*hdr->param) : 0,
               static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = m->availHeight;
      }
      return result;
    }
    case UI_PLACEMENT_MSG_CREATE_CHILD: {
      const auto* c = static_cast<const UiPlacementChild*>(msg);
      ASSERTMSG(c, "msg");
      const u32 child = c ? FrameCreate(hdr->frameId, c->styles | UI_PLACEMENT_CHILD_STYLES,
                                        c->childId, c->proc, c->createParam, nullptr)
                          : 0;
      if (param)
        *static_cast<u32*>(param) = child;
      return 0;
    }
    case UI_PLACEMENT_MSG_DESTROY_CHILD: {
      const u32 child = FrameGetChild(hdr->frameId, FrameMsgValueOf(msg));
      ASSERTMSG(child, "itemFrame");
      if (child)
        FrameDestroy(child);
      return 0;
    }
    case UI_PLACEMENT_MSG_GET_CHILD: {
      const u32 child = FrameGetChild(hdr->frameId, FrameMsgValueOf(msg));
      ASSERTMSG(child, "itemFrame");
      if (param)
        *static_cast<u32*>(param) = child;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void UiPlacementChildPos(u32 anchor, const float container[2], const float child[2],
                         float outPos[2]) {
  outPos[0] = (anchor & UI_PLACEMENT_LEFT)    ? 0
              : (anchor & UI_PLACEMENT_RIGHT) ? container[0] - child[0]
                                              : (container[0] - child[0]) / 2;
  outPos[1] = (anchor & UI_PLACEMENT_BOTTOM) ? 0
              : (anchor & UI_PLACEMENT_TOP)  ? container[1] - child[1]
                                             : (container[1] - child[1]) / 2;
}
