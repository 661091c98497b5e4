// The gold split dialog.
#include "game/ui/game/gmgoldsplit.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgoldedit.h"

// Named after the file: the library's files compile in batches.
namespace gmgoldsplit_impl {

constexpr u32 CLASS_STYLES = 0x30;
constexpr u32 TEXT_CANCEL = 24;

struct CGoldSplit {
  u32 frame = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  void Create(const GmGoldSplitParams* params) {
    ASSERTMSG(params, "msg.createParam");
    const GmGoldSplitParams p = params ? *params : GmGoldSplitParams{1, 1};
    FrameCreate(frame, 0, GM_GOLD_SPLIT_CHILD_PROMPT, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(p.promptText)), u"TxtPrompt");
    FrameCreate(frame, 0x20000, GM_GOLD_SPLIT_CHILD_MAX, &UiCtlBtnProc, nullptr, u"BtnMax");
    const u32 ok = FrameCreate(frame, 0x24000 | FRAME_STYLE_DISABLED, GM_GOLD_SPLIT_CHILD_OK,
                               &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(p.okText)),
                               u"BtnOk");
    FrameEnable(ok, false);
    FrameCreate(frame, 0x22000, GM_GOLD_SPLIT_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    const u32 styles = FrameTestStyles(frame, GM_GOLD_SPLIT_STYLE_DEPOSIT | GM_GOLD_SPLIT_STYLE_WITHDRAW);
    const u32 editStyles = (styles & GM_GOLD_SPLIT_STYLE_DEPOSIT)    ? GM_GOLD_EDIT_STYLE_DEPOSIT
                           : (styles & GM_GOLD_SPLIT_STYLE_WITHDRAW) ? GM_GOLD_EDIT_STYLE_WITHDRAW
                                                                     : GM_GOLD_EDIT_STYLE_CARRIED;
    const u32 edit = FrameCreate(frame, editStyles, GM_GOLD_SPLIT_CHILD_EDIT, &GmGoldEditProc,
                                 nullptr, u"GoldEdit");
    if (!FrameIsValid(frame))
      return;  // the maximum fell below the minimum at once
    FrameSendMessage(edit, GM_GOLD_EDIT_MSG_FOLLOW, FrameMsgValue(1), nullptr);
    FrameSetForm(frame, u"GmGoldSplit");
    FrameSetFocus(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_GOLD));
  }

  void SetMaxLabel(u32 maximum) {
    const std::u16string gold = ItemCliFormatGold(maximum, 1);
    const std::u16string label =
        TextEncodeParams(GM_GOLD_SPLIT_TEXT_MAX, TEXT_PARAM_CODED1, gold.c_str());
    CtlBtnSetCodedText(Child(GM_GOLD_SPLIT_CHILD_MAX), label.c_str());
  }

  // True when the dialog is gone.
  bool OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case GM_GOLD_SPLIT_CHILD_EDIT:
        if (n->notifyId == GM_GOLD_EDIT_NOTIFY_VALUE)
          FrameEnable(Child(GM_GOLD_SPLIT_CHILD_OK), n->value != 0);
        else if (n->notifyId == GM_GOLD_EDIT_NOTIFY_MAX)
          SetMaxLabel(n->value);
        else if (n->notifyId == GM_GOLD_EDIT_NOTIFY_BELOW_MIN) {
          FrameDestroy(frame);
          return true;
        }
        return false;
      case GM_GOLD_SPLIT_CHILD_MAX:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const u32 edit = Child(GM_GOLD_SPLIT_CHILD_EDIT);
          FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_TO_MAX, nullptr, nullptr);
          u32 value = 0;
          FrameSendMessage(edit, GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &value);
          FrameEnable(Child(GM_GOLD_SPLIT_CHILD_OK), value != 0);
        }
        return false;
      case GM_GOLD_SPLIT_CHILD_OK:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          u32 value = 0;
          FrameSendMessage(Child(GM_GOLD_SPLIT_CHILD_EDIT), GM_GOLD_EDIT_MSG_GET_VALUE, nullptr,
                           &value);
          const u32 dialog = frame;
          FrameNotify(dialog, GM_GOLD_SPLIT_NOTIFY_OK, value, reinterpret_cast<unsigned_ptr>(&value));
          if (FrameIsValid(dialog))
            FrameDestroy(dialog);
          return true;
        }
        return false;
      case GM_GOLD_SPLIT_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          FrameDestroy(frame);
          return true;
        }
        return false;
    }
    return false;
  }
};

}  // namespace gmgoldsplit_impl

u32 GmGoldSplitProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmgoldsplit_impl;
  CGoldSplit* self = UiCtlObjectOf<CGoldSplit>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        *info->baseProc = &CtlDefDlgProc;
        if (info->styles)
          *info->styles |= CLASS_STYLES;
      }
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CGoldSplit>(hdr, msg, param, [&](CGoldSplit& o) {
        o.frame = hdr->frameId;
        o.Create(msg ? static_cast<const GmGoldSplitParams*>(*static_cast<void**>(msg))
                           : nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && n->frameId != hdr->frameId && self->OnNotify(n))
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
