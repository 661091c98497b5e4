// The network wait dialog.
#include "game/ui/dialog/dlgnetcancel.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"

namespace {

// Hidden, Cancel with the Escape key, closed only by the owner.
constexpr u32 STYLES = FRAME_STYLE_HIDDEN | DLG_MSG_STYLE_BTN_2_ESCAPE | DLG_MSG_STYLE_KEEP_OPEN;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_WAITING = 342;
constexpr u32 TIMER_SHOW = 0;

}  // namespace

u32 DlgNetCancelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->styles |= STYLES;
      *info->baseProc = &UiCtlDlgMsgProc;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      u32 result = FrameCallBaseProc(hdr, msg, param);
      const std::u16string cancel = TextEncode(TEXT_CANCEL);
      const std::u16string waiting = TextEncode(TEXT_WAITING);
      FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_BTN_2, const_cast<char16_t*>(cancel.c_str()),
                       nullptr);
      FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_TEXT, const_cast<char16_t*>(waiting.c_str()),
                       nullptr);
      FrameSetTimer(hdr->frameId, TIMER_SHOW, DLG_NET_CANCEL_DELAY);
      FrameAddClass(hdr->frameId, &UiCtlDlgProc, 0);
      return result;
    }
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      ASSERTMSG(timer && timer->timerId == TIMER_SHOW, "((FrameMsgTimer const *)msg)->code == 0");
      if (timer && timer->timerId == TIMER_SHOW) {
        FrameShow(hdr->frameId, true);
        FrameSetFocus(hdr->frameId);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
