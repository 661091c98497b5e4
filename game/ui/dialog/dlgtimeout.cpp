// The timeout dialog.
#include "game/ui/dialog/dlgtimeout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uicountdown.h"

namespace dlgtimeout_impl {

constexpr u32 TIMEOUT_STYLES = DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_BTN_6;
constexpr u32 TEXT_COUNTDOWN = 1416;

struct CTimeout {
  std::u16string text;
  UiCountdown countdown;
};

CTimeout* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CTimeout*>(*hdr->param) : nullptr;
}

}  // namespace dlgtimeout_impl

u32 DlgTimeoutProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgtimeout_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->styles |= TIMEOUT_STYLES;
      *info->baseProc = &UiCtlDlgMsgProc;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* self = new CTimeout;
      const auto* coded = msg ? static_cast<const char16_t*>(*static_cast<void**>(msg)) : nullptr;
      if (coded)
        self->text = coded;
      UiCountdownSet(&self->countdown, -s32(DLG_TIMEOUT_SECONDS));
      *hdr->param = reinterpret_cast<unsigned_ptr>(self);
      FrameSetTimer(hdr->frameId, DLG_TIMEOUT_SECONDS, 0);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      delete Of(hdr);
      *hdr->param = 0;
      break;
    }
    case FRAME_MSG_TIMER: {
      CTimeout* self = Of(hdr);
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (!self || !timer || timer->timerId == 0 || timer->timerId > DLG_TIMEOUT_SECONDS)
        break;
      const u32 left = timer->timerId;
      const u32 passed = std::min(u32(std::lround(std::max(timer->elapsed, 0.0f))), left);
      UiCountdownSet(&self->countdown, -s32(left - passed));
      const u32 shown = u32(-UiCountdownGetSeconds(&self->countdown));
      FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_TEXT,
                       const_cast<char16_t*>(TextEncodeParams(TEXT_COUNTDOWN, TEXT_PARAM_CODED1,
                                                              self->text.c_str(),
                                                              TEXT_PARAM_NUM1, shown)),
                       nullptr);
      if (shown == 0) {
        const u32 frame = hdr->frameId;
        FrameNotify(frame, DLG_MSG_NOTIFY_BTN_4, 0, 0);
        if (FrameIsValid(frame))
          FrameDestroy(frame);
        return 0;
      }
      FrameSetTimer(hdr->frameId, shown, 1.0f);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 DlgTimeoutCreate(u32 parent, u32 childId, const char16_t* message, const char16_t* button4,
                     const char16_t* button6) {
  const u32 dialog = FrameCreate(parent, FRAME_STYLE_POPUP, childId, &DlgTimeoutProc,
                                 const_cast<char16_t*>(message), nullptr);
  if (!dialog)
    return 0;
  FrameSendMessage(dialog, DLG_MSG_MSG_SET_BTN_4, const_cast<char16_t*>(button4), nullptr);
  FrameSendMessage(dialog, DLG_MSG_MSG_SET_BTN_6, const_cast<char16_t*>(button6), nullptr);
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  return dialog;
}
