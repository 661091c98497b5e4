// The bullet (uictlbullet.h).
#include "game/ui/controls/uictlbullet.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"

namespace uictlbullet_impl {

constexpr u32 CELLS = 2;
constexpr u32 CELL_SIDE = 13;
constexpr u32 FORMAT = 17;
constexpr u32 TEX_OP = 7;
HFrameImageList s_bulletImageList = nullptr;

}  // namespace uictlbullet_impl

u32 UiCtlBulletProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbullet_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlImageListProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_bulletImageList && GrDeviceExists()) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(UI_BULLET_ART, art);
        s_bulletImageList =
            FrameImageListCreate(GrPixelFormat(FORMAT), TEX_OP, 0, Coord2u{CELL_SIDE, CELL_SIDE},
                                 Coord2u{32, 16}, art, CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_bulletImageList);
      s_bulletImageList = nullptr;
      return 0;
    case FRAME_MSG_CREATED: {
      const CtlImageListCell cell = {s_bulletImageList, 0};
      FrameSendMessage(hdr->frameId, CTLIMAGELIST_MSG_SET_LIST, const_cast<CtlImageListCell*>(&cell),
                       nullptr);
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 0;
        b[1] = 0;
        b[2] = UI_BULLET_BORDER_RIGHT;
        b[3] = 0;
      }
      return 0;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = UI_BULLET_SIZE;
        m->outDims[1] = UI_BULLET_SIZE;
      }
      return result;
    }
    case UI_BULLET_MSG_SET:
      FrameSendMessage(hdr->frameId, CTLIMAGELIST_MSG_SET_INDEX,
                       FrameMsgValue(FrameMsgValueOf(msg) ? 0 : 1), nullptr);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

s32 UiCtlBulletGetCell(u32 frame) {
  if (!FrameIsValid(frame) || !FrameHasClass(frame, &UiCtlBulletProc))
    return -1;
  u32 index = 0;
  FrameSendMessage(frame, CTLIMAGELIST_MSG_GET_INDEX, nullptr, &index);
  return s32(index);
}
