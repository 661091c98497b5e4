// The customize page: one of the player's items marked as the player's own
// for the service character's price. Items already customized are listed
// greyed and cannot be customized again.
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vncustomize_impl {

constexpr u32 HELP_STYLES = 0x40000;
constexpr u32 HELP_TEXT = 978;
constexpr u32 DETAIL_STYLES = 0x1001;
constexpr u32 CUSTOMIZE_STYLES = 0x20002;
constexpr u32 CUSTOMIZE_TEXT = 977;
constexpr u32 EXIT_STYLES = 0x20000;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 INVENTORY_BAG_STYLES = 0x1000;
constexpr u32 ENTRY_GOLD_STYLES = 0x20000;
constexpr u32 ENTRY_CUSTOMIZED_STYLES = 0x28000;
constexpr u32 ENTRY_CUSTOMIZED_TEXT = 979;
constexpr u32 ENTRY_CUSTOMIZED_STYLE = 2;
constexpr u32 COLOR_CUSTOMIZED = 0xFFA0A0A0;
constexpr u32 COLOR_PLAIN = 0xFFF0F0F0;
constexpr u32 FLAG_ISSUED = 0x1;

class CVnCustomizeItem : public CVnItem {
 public:
  void Refresh(bool newItem) override {
    CVnItem::Refresh(newItem);
    const bool custom = m_item && ItemCliValidate(m_item) && ItemCliHasCustomName(m_item);
    if (const u32 name = Child(VN_ITEM_CHILD_NAME)) {
      u32 colour = custom ? COLOR_CUSTOMIZED : COLOR_PLAIN;
      FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
    }
    if (const u32 text = Child(VN_CUSTOMIZE_ENTRY_CHILD_CUSTOMIZED))
      FrameShow(text, custom);
    UpdateEligible();
  }

  void UpdateEligible() {
    const bool eligible = m_item && ItemCliValidate(m_item) && ItemCliGetGold() >= m_price &&
                          ItemCliIsSalvageable(m_item);
    if (eligible == m_eligible)
      return;
    m_eligible = eligible;
    if (IsDetail())
      FrameNotify(m_frame, VN_CUSTOMIZE_ENTRY_NOTIFY_ELIGIBLE, eligible ? 1 : 0, 0);
  }

  bool m_eligible = false;
  u32 m_price = 0;
};

class CVnCustomize : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_CUSTOMIZE,
              "service.service == CHAR_TRANSACTION_CUSTOMIZE");
    if (record && record->service == VN_SERVICE_CUSTOMIZE)
      m_price = record->price;
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_FAILED);
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_DONE);
    FrameCreate(m_frame, HELP_STYLES, VN_CUSTOMIZE_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    if (const u32 d = FrameCreate(m_frame, DETAIL_STYLES, VN_CUSTOMIZE_CHILD_DETAIL,
                                  &VnCustomizeItemProc, nullptr, u"ItemDetail"))
      FrameShow(d, false);
    if (const u32 b = FrameCreate(m_frame, CUSTOMIZE_STYLES, VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE,
                                  &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(CUSTOMIZE_TEXT)),
                                  u"BtnCustomize"))
      FrameEnable(b, false);
    FrameCreate(m_frame, EXIT_STYLES, VN_CUSTOMIZE_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    const VnPlayerInventoryCreate inventory = {INVENTORY_BAG_STYLES, &VnCustomizeFilter, 0,
                                               &VnCustomizeItemProc};
    FrameCreate(m_frame, 0, VN_CUSTOMIZE_CHILD_INVENTORY, &VnPlayerInventoryProc,
                const_cast<VnPlayerInventoryCreate*>(&inventory), u"PlayerInventory");
    FrameSetForm(m_frame, u"VnCustomize");
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_CUSTOMIZE_CHILD_INVENTORY:
        if (n->notifyId == VN_INVENTORY_NOTIFY_SELECTED)
          OnSelected(n->param ? *reinterpret_cast<const u32*>(n->param) : 0);
        else if (n->notifyId == VN_INVENTORY_NOTIFY_DOUBLE && n->value && n->value == m_selected)
          if (const u32 b = Child(VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE))
            CtlSendMsg70Void(b);
        break;
      case VN_CUSTOMIZE_CHILD_DETAIL:
        if (n->notifyId == VN_CUSTOMIZE_ENTRY_NOTIFY_ELIGIBLE)
          if (const u32 b = Child(VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE))
            FrameEnable(b, n->value != 0);
        break;
      case VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Customize();
        break;
      case VN_CUSTOMIZE_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
    }
  }

  void OnResult(u32 id, const void* msg) {
    const auto* w = static_cast<const u32*>(msg);
    if (!w || w[0] != VN_SERVICE_CUSTOMIZE || !(m_flags & FLAG_ISSUED))
      return;
    m_flags &= ~FLAG_ISSUED;
    if (id == UI_MSG_VENDOR_TRANSACTION_DONE)
      return VnPlaySound(VN_SOUND_CUSTOMIZE);
    if (const u32 old = Child(VN_CUSTOMIZE_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(w[0], w[1]));
    UiMessageDialogCreate(m_frame, VN_CUSTOMIZE_CHILD_FAILURE, text.c_str(), false, false);
  }

  void OnSelected(u32 item) {
    const u32 detail = Child(VN_CUSTOMIZE_CHILD_DETAIL);
    if (item) {
      m_selected = item;
      if (detail) {
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
        FrameSendMessage(detail, VN_CUSTOMIZE_ENTRY_MSG_PRICE, FrameMsgValue(m_price), nullptr);
        FrameShow(detail, true);
        // The entry tells only changes; a new item that is as eligible as
        // the last one still sets the button.
        auto* e = static_cast<CVnCustomizeItem*>(VnItemGet(detail));
        if (e)
          e->UpdateEligible();
        if (const u32 b = Child(VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE))
          FrameEnable(b, e && e->m_eligible);
      }
      return;
    }
    if (detail) {
      CtlSendMsg72Void(detail);
      FrameShow(detail, false);
    }
    m_selected = 0;
    if (const u32 b = Child(VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE))
      FrameEnable(b, false);
  }

  void Customize() {
    ASSERTMSG(m_selected, "m_selectedItemId");
    if (!m_selected)
      return;
    CharCliTransactItems(VN_SERVICE_CUSTOMIZE, m_price, 1, &m_selected, nullptr, 0, 0, nullptr,
                         nullptr);
    if (const u32 b = Child(VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE))
      FrameEnable(b, false);
    m_flags |= FLAG_ISSUED;
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  u32 m_price = 0;
  u32 m_flags = 0;
  u32 m_selected = 0;
};

bool CVnCustomize::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr->msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
    return false;
  if (CVnCustomize* self = UiCtlInstanceGetAs<CVnCustomize>(hdr))
    self->OnResult(hdr->msgId, msg);
  return true;
}

}  // namespace vncustomize_impl

u32 VnCustomizeFilter(u32 item, u32) {
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  if (!data || !(data->flags & VN_CUSTOMIZE_ITEM_FLAG))
    return 1;
  return ItemCliHasCustomName(item) || ItemCliIsSalvageable(item) ? 0 : 1;
}

u32 VnCustomizeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vncustomize_impl::CVnCustomize>(hdr, msg, param);
}

u32 VnCustomizeItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vncustomize_impl;
  auto factory = []() -> CVnItem* { return new v::CVnCustomizeItem(); };
  auto* e = static_cast<v::CVnCustomizeItem*>(VnItemGet(hdr->frameId));
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 frame = hdr->frameId;
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
      if (detail) {
        FrameCreate(frame, v::ENTRY_GOLD_STYLES, VN_CUSTOMIZE_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr,
                    u"Gold");
      } else if (const u32 t = FrameCreate(frame, v::ENTRY_CUSTOMIZED_STYLES,
                                           VN_CUSTOMIZE_ENTRY_CHILD_CUSTOMIZED, &CtlTextProc,
                                           const_cast<char16_t*>(TextEncode(v::ENTRY_CUSTOMIZED_TEXT)),
                                           u"TxtCustomized")) {
        FrameSetTextStyle(t, v::ENTRY_CUSTOMIZED_STYLE);
        FrameShow(t, false);
      }
      const u32 result = VnItemHandle(hdr, msg, param, factory);
      if (FrameIsValid(frame))
        FrameSetForm(frame, detail ? u"VnCustomize-Item-Detail" : u"VnCustomize-Item");
      return result;
    }
    case VN_CUSTOMIZE_ENTRY_MSG_PRICE:
      if (e) {
        e->m_price = FrameMsgValueOf(msg);
        if (const u32 gold = e->Child(VN_CUSTOMIZE_ENTRY_CHILD_GOLD))
          FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(e->m_price), nullptr);
      }
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
      if (e)
        e->UpdateEligible();
      return 0;
  }
  return VnItemHandle(hdr, msg, param, factory);
}
