// Shy text (uictltextshy.h).
#include "game/ui/controls/uictltextshy.h"

#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"

namespace uictltextshy_impl {

struct Shy {
  u32 frame;
  u32 watched = UI_TEXT_SHY_NONE;
};

Shy* ShyOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Shy*>(*hdr->param) : nullptr;
}

// Whether `frame` lies in the watched sibling's subtree.
bool InWatched(const Shy& shy, u32 frame) {
  if (!frame || shy.watched == UI_TEXT_SHY_NONE)
    return false;
  const u32 watched = FrameGetChild(FrameGetParent(shy.frame), shy.watched);
  return watched && (frame == watched || FrameIsAncestor(watched, frame));
}

void FadeOut(u32 frame) {
  FrameFadeOpacity(frame, 1.0f, UI_TEXT_SHY_FADED, UI_TEXT_SHY_FADE_OUT_SECONDS, 0);
}
void FadeIn(u32 frame) {
  FrameFadeOpacity(frame, UI_TEXT_SHY_FADED, 1.0f, UI_TEXT_SHY_FADE_IN_SECONDS, 0);
}

}  // namespace uictltextshy_impl

u32 UiCtlTextShyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictltextshy_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE:
      if (hdr->param && !*hdr->param) {
        *hdr->param = reinterpret_cast<unsigned_ptr>(new Shy{hdr->frameId});
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_HOVER);
      }
      break;
    case FRAME_MSG_DESTROY:
      if (Shy* shy = ShyOf(hdr)) {
        *hdr->param = 0;
        delete shy;
      }
      break;
    case FRAME_MSG_HOVER:
      if (const auto* h = static_cast<const FrameHoverMsg*>(msg); h && ShyOf(hdr)) {
        const Shy& shy = *ShyOf(hdr);
        const bool now = InWatched(shy, h->newFrameId), before = InWatched(shy, h->oldFrameId);
        if (now && !before)
          FadeOut(hdr->frameId);
        else if (before && !now)
          FadeIn(hdr->frameId);
      }
      return 0;
    case UI_TEXT_SHY_MSG_WATCH:
      if (Shy* shy = ShyOf(hdr)) {
        const u32 mouse = FrameGetMouseFrame();
        const bool before = InWatched(*shy, mouse);
        shy->watched = FrameMsgValueOf(msg);
        const bool now = InWatched(*shy, mouse);
        if (now && !before)
          FadeOut(hdr->frameId);
        else if (before && !now)
          FadeIn(hdr->frameId);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
