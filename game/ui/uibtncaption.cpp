// Fixed-caption buttons.
#include "game/ui/uibtncaption.h"

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"

void UiBtnFixedCaption(FrameClassInfo* info, u32 styles, FrameProc base, u32 textId) {
  // The frame system asks every class of a new frame first and creates
  // them afterwards: the caption lives until the next frame is built.
  static std::u16string s_caption;
  *info->styles |= styles;
  *info->baseProc = base;
  s_caption = TextEncode(textId);
  *info->baseParam = const_cast<char16_t*>(s_caption.c_str());
}

u32 UiBtnCancelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO && msg)
    UiBtnFixedCaption(static_cast<FrameClassInfo*>(msg), CTLBTN_STYLE_ESCAPE | UI_BTN_STYLE_SKIN,
                      &UiCtlBtnProc, UI_BTN_TEXT_CANCEL);
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiBtnNextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO && msg)
    UiBtnFixedCaption(static_cast<FrameClassInfo*>(msg), CTLBTN_STYLE_DEFAULT | UI_BTN_STYLE_SKIN,
                      &UiCtlBtnProc, UI_BTN_TEXT_NEXT);
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiBtnPrevProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO && msg)
    UiBtnFixedCaption(static_cast<FrameClassInfo*>(msg), CTLBTN_STYLE_ESCAPE | UI_BTN_STYLE_SKIN,
                      &UiCtlBtnProc, UI_BTN_TEXT_PREV);
  return FrameCallBaseProc(hdr, msg, param);
}
