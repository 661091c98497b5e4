// The hint box (uictlhint.h).
#include "game/ui/controls/uictlhint.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "game/ui/controls/uictlpriv.h"

namespace uictlhint_impl {

using namespace IUiCtl;

HFrameImageList s_closeStandardImgList = nullptr;
HFrameImageList s_closeAltImgList = nullptr;
HFrameImageList s_closeWarningImgList = nullptr;
constexpr float CLOSE_SIZE = 16, CLOSE_RIGHT = 2, CLOSE_TOP = 10;
constexpr float BORDER_SIDE = 10, BORDER_END = 12, BORDER_TOP_CLOSE = 26;

HFrameImageList MakeList(u32 art) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(art, name);
  return FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16}, Coord2u{32, 16}, name, 2);
}

HFrameImageList CloseList(u32 flags) {
  return (flags & UI_HINT_FLAG_WARNING) ? s_closeWarningImgList
         : (flags & UI_HINT_FLAG_ALT)   ? s_closeAltImgList
                                        : s_closeStandardImgList;
}

void PaintDone(const FrameMsgHeader* hdr, const FramePaintDoneMsg* done) {
  const float* f = done->frameRect;
  if (done->invalidLayers & (1u << 1))
    AddBorderArt(hdr->frameId, f, UiHintArt(hdr->flags), Coord2u{32, 32}, 0, 1, nullptr);
  if ((hdr->flags & UI_HINT_FLAG_CLOSE) && (done->invalidLayers & (1u << 2)))
    if (HFrameImageList list = CloseList(hdr->flags)) {
      const u32 cell = done->trackElement == FRAME_NC_CLOSE ? 1 : 0;
      const float rect[4] = {f[2] - CLOSE_RIGHT - CLOSE_SIZE, f[3] - CLOSE_TOP - CLOSE_SIZE,
                             f[2] - CLOSE_RIGHT, f[3] - CLOSE_TOP};
      FrameAddImageListContent(hdr->frameId, rect, list, cell, 2, nullptr);
    }
}

}  // namespace uictlhint_impl

u32 UiHintArt(u32 flags) {
  return (flags & UI_HINT_FLAG_WARNING) ? UI_HINT_ART_WARNING
         : (flags & UI_HINT_FLAG_ALT)   ? UI_HINT_ART_ALT
                                        : UI_HINT_ART;
}

void UiHintBorders(u32 flags, float out[4]) {
  using namespace uictlhint_impl;
  out[0] = BORDER_SIDE;
  out[1] = BORDER_END;
  out[2] = BORDER_SIDE;
  out[3] = (flags & UI_HINT_FLAG_CLOSE) ? BORDER_TOP_CLOSE : BORDER_END;
}

void UiHintCloseBox(float w, float h, float out[4]) {
  using namespace uictlhint_impl;
  out[0] = w - CLOSE_RIGHT - CLOSE_SIZE;
  out[1] = h - CLOSE_TOP - CLOSE_SIZE;
  out[2] = w - CLOSE_RIGHT;
  out[3] = h - CLOSE_TOP;
}

u32 UiCtlHintProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlhint_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ASSERTMSG(!s_closeStandardImgList, "!s_closeStandardImgList");
      if (!s_closeStandardImgList) {
        s_closeStandardImgList = MakeList(UI_HINT_ART_CLOSE);
        s_closeAltImgList = MakeList(UI_HINT_ART_CLOSE_ALT);
        s_closeWarningImgList = MakeList(UI_HINT_ART_CLOSE_ALT);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      for (HFrameImageList* list : {&s_closeStandardImgList, &s_closeAltImgList, &s_closeWarningImgList}) {
        HandleCloseSafe(*list);
        *list = nullptr;
      }
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (msg)
        PaintDone(hdr, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        UiHintBorders(hdr->flags, b);
      return 0;
    case FRAME_MSG_HIT_TEST: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* hit = static_cast<FrameHitTestMsg*>(msg);
      if ((hdr->flags & UI_HINT_FLAG_CLOSE) && hit && hit->element) {
        float box[4];
        UiHintCloseBox(hit->size[0], hit->size[1], box);
        const float x = hit->point[0], y = hit->point[1];
        if (x >= box[0] && x < box[2] && y >= box[1] && y < box[3])
          *hit->element = FRAME_NC_CLOSE;
      }
      return result;
    }
    case FRAME_MSG_NC_ZONE: {
      const auto* zone = static_cast<const FrameNcZoneMsg*>(msg);
      if (zone && (zone->changedMask & (1u << FRAME_NC_CLOSE)))
        FrameClearContentLayers(hdr->frameId, 1u << 2);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
