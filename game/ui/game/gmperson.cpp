// The announcement window (gmperson.h).
#include "game/ui/game/gmperson.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace gmperson_impl {
constexpr u32 ANNOUNCEMENT_VIEW_STYLES = 0x20080;
}  // namespace gmperson_impl

u32 GmAnnouncementProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->baseProc)
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* coded = msg ? *static_cast<const char16_t* const*>(msg) : nullptr;
      ASSERTMSG(coded, "createParam");
      if (!coded)
        return result;
      CtlViewChild page = {0, &CtlTextMlProc, nullptr};
      const u32 view = FrameCreate(hdr->frameId, gmperson_impl::ANNOUNCEMENT_VIEW_STYLES,
                                   GM_ANNOUNCEMENT_CHILD_VIEW, &UiCtlViewProc, &page, nullptr);
      if (const u32 text = view ? CtlViewGetPage(view) : 0)
        FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded),
                         nullptr);
      return result;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 view = FrameGetChild(hdr->frameId, GM_ANNOUNCEMENT_CHILD_VIEW)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(view, pos, size);
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
