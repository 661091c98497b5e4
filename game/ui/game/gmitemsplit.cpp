// The item split dialog.
#include "game/ui/game/gmitemsplit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmitemsplit_impl {

constexpr u32 CLASS_STYLES = 0x30;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 EDIT_CHARS = 7;
constexpr u32 READ_CHARS = 16;
constexpr u32 MAX_UNKNOWN = 0xFFFFFFFF;
constexpr u32 BUTTON_CLASS_FLAG = 1;

struct CItemSplit {
  u32 frame = 0;
  u32 item = 0;
  u32 count = 1;
  u32 maximum = MAX_UNKNOWN;
  u32 slot[2] = {0, 0};
  bool writing = false;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  void Create(const GmItemSplitParams* params) {
    ASSERTMSG(params, "msg.createParam");
    const GmItemSplitParams p = params ? *params : GmItemSplitParams{0, 1, 1};
    ASSERTMSG(p.item, "param->itemId");
    item = p.item;
    count = 1;
    maximum = MAX_UNKNOWN;
    FrameCreate(frame, 0, GM_ITEM_SPLIT_CHILD_PROMPT, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(p.promptText)), u"TxtPrompt");
    const u32 edit = FrameCreate(frame, CTL_EDIT_STYLE_NUMERIC, GM_ITEM_SPLIT_CHILD_EDIT,
                                 &UiCtlEditProc, nullptr, u"EditValue");
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(EDIT_CHARS + 1), nullptr);
    const u32 spin = FrameCreate(frame, CTL_SCROLL_STYLE_ARROWS_ONLY, GM_ITEM_SPLIT_CHILD_SPIN,
                                 &UiCtlScrollProc, nullptr, u"Spinner");
    const s32 range[2] = {0, 1};
    FrameSendMessage(spin, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    const u32 ok = FrameCreate(frame, 0x224000, GM_ITEM_SPLIT_CHILD_OK, &UiCtlBtnProc,
                               const_cast<char16_t*>(TextEncode(p.okText)), u"BtnOk");
    const u32 max = FrameCreate(frame, 0x220000, GM_ITEM_SPLIT_CHILD_MAX, &UiCtlBtnProc,
                                nullptr, u"BtnMax");
    const u32 cancel = FrameCreate(frame, 0x222000, GM_ITEM_SPLIT_CHILD_CANCEL, &UiCtlBtnProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    for (u32 button : {ok, max, cancel})
      FrameSetClassFlags(button, &UiCtlBtnProc, BUTTON_CLASS_FLAG, 0);
    FrameSetForm(frame, u"GmItemSplit");
    FrameRegisterMessage(frame, UI_MSG_ITEM_CHANGED);
    FrameRegisterMessage(frame, UI_MSG_ITEM_TAKEN);
    StackChanged();
    // The openers ask only for stacks; one that has shrunk to a single item
    // meanwhile came from the server and is logged, not asserted.
    if (maximum <= 1)
      LogPrintfAnsi(1, "Split of item %u: a stack of %u", item, maximum);
    SetCount(maximum ? 1 : 0);
    FrameSetFocus(edit);
  }

  void SetCount(u32 n) {
    count = n;
    char16_t text[16] = {};
    if (n) {
      char digits[16];
      const int chars = std::snprintf(digits, sizeof(digits), "%d", int(n));
      for (int i = 0; i < chars && i < 15; ++i)
        text[i] = char16_t(digits[i]);
    }
    writing = true;
    CtlEditSetText(Child(GM_ITEM_SPLIT_CHILD_EDIT), text);
    writing = false;
    FrameEnable(Child(GM_ITEM_SPLIT_CHILD_OK), n != 0);
  }

  void StackChanged() {
    const u32 size = ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0;
    if (size == maximum)
      return;
    maximum = size;
    const std::u16string label = TextEncodeParams(GM_ITEM_SPLIT_TEXT_MAX, TEXT_PARAM_NUM1, size);
    CtlBtnSetCodedText(Child(GM_ITEM_SPLIT_CHILD_MAX), label.c_str());
    if (size < count)
      SetCount(size);
  }

  void Edited() {
    char16_t text[READ_CHARS + 1] = {};
    CtlEditGetText(Child(GM_ITEM_SPLIT_CHILD_EDIT), READ_CHARS + 1, text);
    u64 n = 0;
    for (const char16_t* c = text; *c; ++c)
      if (*c >= u'0' && *c <= u'9')
        n = std::min<u64>(n * 10 + u64(*c - u'0'), u64(MAX_UNKNOWN));
    if (n <= maximum)
      count = u32(n);
    SetCount(count);
  }

  void Spin(s32 delta) {
    ASSERTMSG(delta == 1 || delta == -1, "MathAbs(delta) == 1");
    const s64 next = s64(count) + delta;
    if (next == 0 || next < 0 || next > s64(maximum))
      return;
    SetCount(u32(next));
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case GM_ITEM_SPLIT_CHILD_EDIT:
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED && !writing) {
          Edited();
          return true;
        }
        return false;
      case GM_ITEM_SPLIT_CHILD_SPIN:
        if (n->notifyId == CTL_SCROLL_NOTIFY_STEP_INC)
          Spin(-1);
        else if (n->notifyId == CTL_SCROLL_NOTIFY_STEP_DEC)
          Spin(1);
        else
          return false;
        return true;
      case GM_ITEM_SPLIT_CHILD_MAX:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        SetCount(maximum == MAX_UNKNOWN ? 0 : maximum);
        FrameSetFocus(Child(GM_ITEM_SPLIT_CHILD_EDIT));
        return true;
      case GM_ITEM_SPLIT_CHILD_OK: {
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        const GmItemSplitResult result = {item, count};
        const u32 dialog = frame;
        FrameNotify(dialog, GM_ITEM_SPLIT_NOTIFY_OK, count,
                    reinterpret_cast<unsigned_ptr>(&result));
        if (FrameIsValid(dialog))
          FrameDestroy(dialog);
        return true;
      }
      case GM_ITEM_SPLIT_CHILD_CANCEL:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        FrameDestroy(frame);
        return true;
    }
    return false;
  }
};

u32 Word(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, 4);
  return w;
}

}  // namespace gmitemsplit_impl

u32 GmItemSplitProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmitemsplit_impl;
  CItemSplit* self = UiCtlObjectOf<CItemSplit>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        *info->baseProc = &CtlDefDlgProc;
        if (info->styles)
          *info->styles |= CLASS_STYLES;
      }
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CItemSplit>(hdr, msg, param, [&](CItemSplit& o) {
        o.frame = hdr->frameId;
        o.Create(msg ? static_cast<const GmItemSplitParams*>(*static_cast<void**>(msg))
                           : nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_ITEM_SPLIT_MSG_GET_SLOT:
      ASSERTMSG(param, "inventorySlot");
      if (param) {
        static_cast<u32*>(param)[0] = self->slot[0];
        static_cast<u32*>(param)[1] = self->slot[1];
      }
      return 0;
    case GM_ITEM_SPLIT_MSG_SET_SLOT:
      if (msg) {
        self->slot[0] = static_cast<const u32*>(msg)[0];
        self->slot[1] = static_cast<const u32*>(msg)[1];
      }
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (Word(msg, 0) == self->item)
        self->StackChanged();
      return 0;
    case UI_MSG_ITEM_TAKEN:
      if (Word(msg, 1) == self->item)
        FrameDestroy(hdr->frameId);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->frameId != hdr->frameId && self->OnNotify(n))
        return 0;
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
