// The expand button (uictlbtnexpand.h).
#include "game/ui/controls/uictlbtnexpand.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"
#include "game/ui/controls/uictlskin.h"

namespace uictlbtnexpand_impl {

constexpr u32 CELLS = 4;
constexpr u32 CELL_SIDE = 16;
HFrameImageList s_imageList = nullptr;

}  // namespace uictlbtnexpand_impl

u32 UiCtlBtnExpandCell(bool checked, bool hovered) {
  return 3 - (hovered ? 0 : 1) - (checked ? 0 : 2);
}

u32 UiCtlBtnExpandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbtnexpand_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->styles)
          *info->styles |= UI_BTN_EXPAND_STYLES;
        *info->baseProc = &UiCtlBtnProc;
      }
      return 0;
    case FRAME_MSG_CLASS_INIT:
      ASSERTMSG(!s_imageList, "!s_imageList");
      if (!s_imageList && GrDeviceExists()) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(UI_BTN_EXPAND_ART, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{CELL_SIDE, CELL_SIDE},
                                           Coord2u{32, 32}, art, CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      // Without a device there was never a list to free.
      ASSERTMSG(s_imageList || !GrDeviceExists(), "s_imageList");
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint)
        break;
      // Part 0 is the whole look; the check box's own box is not drawn.
      if (paint->word1 == 0 && s_imageList) {
        const u32 cell =
            UiCtlBtnExpandCell(CtlGetMsg72(hdr->frameId) != 0, FrameIsMouseOver(hdr->frameId));
        FrameAddImageListContent(hdr->frameId, paint->rect, s_imageList, cell, paint->layer,
                                 nullptr);
      }
      if (paint->word1 == 0 || paint->word1 == 1)
        return 0;
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        b[0] = b[1] = b[2] = b[3] = 0;
      return 0;
    case CTLBTN_MSG_GET_BOX:
      // No box beside a label: the cell is the button.
      if (auto* box = static_cast<CtlBtnBox*>(param))
        *box = {0, 0, 0};
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
