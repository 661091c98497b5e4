// The state image (uictlstateimage.h).
#include "game/ui/controls/uictlstateimage.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"

namespace uictlstateimage_impl {

constexpr u32 CELLS = 3;
constexpr float CELL_WIDTH = 32, CELL_HEIGHT = 16;
constexpr u32 LAYER = 5;  // over the button's image (4), under its label
constexpr u32 LAYER_MASK = 1u << LAYER;
HFrameImageList s_imageList = nullptr;

}  // namespace uictlstateimage_impl

u32 UiCtlStateImageCell(u32 frame) {
  if (!FrameIsEnabled(frame))
    return UI_STATE_IMAGE_DISABLED;
  u32 pushed = 0;
  FrameSendMessage(frame, CTLBTN_MSG_GET_PUSHED, nullptr, &pushed);
  return FrameIsMouseOver(frame) || pushed ? UI_STATE_IMAGE_ACTIVE : UI_STATE_IMAGE_NORMAL;
}

u32 UiCtlStateImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstateimage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_imageList && GrDeviceExists()) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(UI_STATE_IMAGE_ART, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{32, 16},
                                           Coord2u{128, 16}, art, CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && s_imageList && (done->invalidLayers & LAYER_MASK) && FrameIsValid(hdr->frameId)) {
        // The cell at its size, centred; a smaller frame shrinks it.
        const float w = std::min(CELL_WIDTH, done->width), h = std::min(CELL_HEIGHT, done->height);
        const float x = (done->width - w) / 2, y = (done->height - h) / 2;
        const float rect[4] = {x, y, x + w, y + h};
        FrameAddImageListContent(hdr->frameId, rect, s_imageList,
                                 UiCtlStateImageCell(hdr->frameId), LAYER, nullptr);
      }
      return result;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_CLICK: {
      // The state may change with each: drawn again with the next paint.
      const u32 frame = hdr->frameId;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (FrameIsValid(frame))
        FrameClearContentLayers(frame, LAYER_MASK);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
