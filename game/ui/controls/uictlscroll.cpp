// The game's scroll bars and the scroll views that use them.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "game/ui/controls/uictlskin.h"

namespace {

// Arrow cells: [0] normal bars, [1] bars with style 0x2000. Made with the
// first bar, released at the class's end.
HFrameImageList s_arrows[2] = {nullptr, nullptr};

constexpr u32 STYLE_ALT = 0x2000;
constexpr u32 ART_ARROWS[2] = {134723, 134724};
constexpr u32 SCROLL_ART_TRACK[2] = {134725, 134726};
constexpr u32 SCROLL_ART_THUMB[2] = {134727, 134728};

void Paint(const FrameMsgHeader* hdr, const FramePaintRecord* paint) {
  const u32 alt = (hdr->styles & STYLE_ALT) ? 1 : 0;
  char16_t art[3];
  switch (paint->word1) {
    case 1:
    case 2: {
      // The art's cells: down, up, down pressed, up pressed. The increase
      // arrow (word 1) stands at the bottom and points down, the decrease
      // arrow at the top and points up.
      const u32 pressed = CtlGetMsg71(hdr->frameId);
      u32 cell = paint->word1 == 1 ? (pressed == 1 ? 2 : 0) : (pressed == 2 ? 3 : 1);
      if (s_arrows[alt])
        FrameAddImageListContent(hdr->frameId, paint->rect, s_arrows[alt], cell, paint->layer,
                                 reinterpret_cast<HGrModel*>(paint->outModel));
      break;
    }
    case 3: {
      FileIdToName(SCROLL_ART_TRACK[alt], art);
      const float pos[2] = {0, 0};
      const float size[2] = {16, 16};
      FrameAddArtContent(hdr->frameId, paint->rect, art, Coord2u{16, 16}, pos, size, 0, 0,
                         paint->layer,
                         reinterpret_cast<HGrModel*>(paint->outModel));
      break;
    }
    case 4:
      FileIdToName(SCROLL_ART_THUMB[alt], art);
      FrameAddArtBorder(hdr->frameId, paint->rect, art, Coord2u{16, 16}, 0, 0, paint->layer,
                        reinterpret_cast<HGrModel*>(paint->outModel));
      break;
  }
}

}  // namespace

u32 UiCtlScrollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlScrollProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      for (u32 i = 0; i < 2; ++i) {
        if (s_arrows[i])
          continue;
        char16_t art[3];
        FileIdToName(ART_ARROWS[i], art);
        s_arrows[i] = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16},
                                           Coord2u{64, 16}, art, 4);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      for (HFrameImageList& list : s_arrows) {
        HandleCloseSafe(list);
        list = nullptr;
      }
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && paint->word1 >= 1 && paint->word1 <= 4) {
        Paint(hdr, paint);
        return 0;
      }
      break;
    }
    case CTL_SCROLL_MSG_METRICS:
      if (param) {
        auto* metrics = static_cast<CtlScrollMetrics*>(param);
        metrics->thickness = 16;
        metrics->arrowLength = 16;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlViewProc;
    return 0;
  }
  if (hdr->msgId == CTL_VIEW_MSG_BAR_CLASS && param)
    *static_cast<FrameProc*>(param) = &UiCtlScrollProc;
  return FrameCallBaseProc(hdr, msg, param);
}
