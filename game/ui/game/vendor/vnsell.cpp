// The merchant sell page: the player's own items for the merchant's gold.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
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

namespace vnsell_impl {

constexpr u32 HELP_STYLES = 0x40000;
constexpr u32 HELP_TEXT = 1046;
constexpr u32 DETAIL_STYLES = 0x1001;
constexpr u32 SELL_STYLES = 0x20002;
constexpr u32 SELL_TEXT = 1045;
constexpr u32 EXIT_STYLES = 0x20000;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 QUANTITY_TEXT_STYLES = 0x20000;
constexpr u32 QUANTITY_TEXT = 1044;
constexpr u32 QUANTITY_LAYOUT = 16;
constexpr u32 CONFIRM_STYLES = 0x254000;
constexpr u32 CONFIRM_TEXT = 36303;
constexpr u32 CONFIRM_ACCEPTED = 11;
constexpr u32 NOT_WORN = 9;
constexpr u32 KEEPSAKE_FLAGS = 0x20010;
constexpr u32 FLAG_ISSUED = 0x1;

u32 UnitPrice(u32 item) {
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  return data ? VnSellUnitPrice(data->value) : 0;
}

// The gold shown for a quantity; 0 when it does not fit.
u32 ShownGold(u32 item, u32 quantity) {
  u32 gold = 0;
  return VnSellGold(UnitPrice(item), quantity, &gold) ? gold : 0;
}

class CVnSellItem : public CVnItem {
 public:
  // A row's name has one line above the stack's quantity: a name wider than
  // the row would wrap on to the quantity.
  bool OneLineName() const override { return !IsDetail(); }

  void Refresh(bool newItem) override {
    CVnItem::Refresh(newItem);
    if (!m_item || !ItemCliValidate(m_item))
      return;
    const u32 stack = ItemCliGetQuantity(m_item);
    u32 quantity = stack;
    if (IsDetail()) {
      if (const u32 edit = Child(VN_SELL_ENTRY_CHILD_QUANTITY)) {
        FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, FrameMsgValue(stack), nullptr);
        if (newItem)
          FrameSendMessage(edit, VN_QUANTITY_MSG_SET, FrameMsgValue(stack), nullptr);
        FrameShow(edit, stack > 1);
        quantity = CtlGetMsg70(edit);
      }
    } else if (const u32 text = Child(VN_SELL_ENTRY_CHILD_TXT_QUANTITY)) {
      FrameShow(text, stack > 1);
      if (stack > 1)
        CtlTextSetCodedText(text, TextEncodeParams(QUANTITY_TEXT, TEXT_PARAM_NUM1, stack));
    }
    SetGold(quantity);
  }

  void SetGold(u32 quantity) {
    if (const u32 gold = Child(VN_SELL_ENTRY_CHILD_GOLD))
      FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(ShownGold(m_item, quantity)),
                       nullptr);
  }
};

class CVnSell : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_SELL, "service.service == CHAR_TRANSACTION_SELL");
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_FAILED);
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_DONE);
    FrameCreate(m_frame, HELP_STYLES, VN_SELL_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    if (const u32 detail = FrameCreate(m_frame, DETAIL_STYLES, VN_SELL_CHILD_DETAIL, &VnSellItemProc,
                                       nullptr, u"ItemDetail"))
      FrameShow(detail, false);
    if (const u32 sell = FrameCreate(m_frame, SELL_STYLES, VN_SELL_CHILD_BTN_SELL, &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(SELL_TEXT)), u"BtnSell"))
      FrameEnable(sell, false);
    FrameCreate(m_frame, EXIT_STYLES, VN_SELL_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    const VnPlayerInventoryCreate inventory = {0, nullptr, 0, &VnSellItemProc};
    FrameCreate(m_frame, 0, VN_SELL_CHILD_INVENTORY, &VnPlayerInventoryProc,
                const_cast<VnPlayerInventoryCreate*>(&inventory), u"PlayerInventory");
    FrameSetForm(m_frame, u"VnSell");
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_SELL_CHILD_INVENTORY:
        if (n->notifyId == VN_INVENTORY_NOTIFY_SELECTED)
          OnSelected(n->param ? *reinterpret_cast<const u32*>(n->param) : 0);
        else if (n->notifyId == VN_INVENTORY_NOTIFY_DOUBLE && n->value == m_selected)
          if (const u32 sell = Child(VN_SELL_CHILD_BTN_SELL))
            CtlSendMsg70Void(sell);
        break;
      case VN_SELL_CHILD_BTN_SELL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          OnSell();
        break;
      case VN_SELL_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case VN_SELL_CHILD_DETAIL:
        if (n->notifyId == VN_QUANTITY_NOTIFY_CHANGED)
          UpdateSellButton();
        break;
      case VN_SELL_CHILD_CONFIRM:
        if (n->notifyId == CONFIRM_ACCEPTED)
          Send();
        break;
    }
  }

  void OnResult(u32 id, const void* msg) {
    if (!msg)
      return;
    const u32 service = *static_cast<const u32*>(msg);
    if (service != VN_SERVICE_SELL || !(m_flags & FLAG_ISSUED))
      return;
    m_flags &= ~FLAG_ISSUED;
    if (id == UI_MSG_VENDOR_TRANSACTION_DONE) {
      VnPlaySound(VN_SOUND_SELL);
      return;
    }
    const auto* failed = static_cast<const UiMsgAgentWord*>(msg);
    if (const u32 old = Child(VN_SELL_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(service, failed->value));
    UiMessageDialogCreate(m_frame, VN_SELL_CHILD_FAILURE, text.c_str(), false, false);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  // The gold of the detail's quantity; false when the sale cannot be offered.
  bool Sale(u32* quantity, u32* gold) const {
    const u32 detail = Child(VN_SELL_CHILD_DETAIL);
    *quantity = 1;
    if (detail)
      FrameSendMessage(detail, VN_SELL_ENTRY_MSG_QUANTITY, nullptr, quantity);
    return VnSellGold(UnitPrice(m_selected), *quantity, gold) && *gold != 0;
  }

  void UpdateSellButton() {
    u32 quantity = 0, gold = 0;
    const bool ok = m_selected && Sale(&quantity, &gold);
    if (m_selected && !ok && UnitPrice(m_selected))
      LogPrintfAnsi(2, "Vendor: %u of item %u fetch more gold than a sale holds", quantity,
                    m_selected);
    if (const u32 sell = Child(VN_SELL_CHILD_BTN_SELL))
      FrameEnable(sell, ok);
  }

  void OnSelected(u32 item) {
    if (const u32 confirm = Child(VN_SELL_CHILD_CONFIRM))
      FrameDestroy(confirm);
    const u32 detail = Child(VN_SELL_CHILD_DETAIL);
    m_selected = item;
    if (item) {
      if (detail) {
        FrameShow(detail, true);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
      }
    } else if (detail) {
      CtlSendMsg72Void(detail);
      FrameShow(detail, false);
    }
    UpdateSellButton();
  }

  void OnSell() {
    ASSERTMSG(m_selected, "m_selectedItemId");
    if (!m_selected || !ItemCliValidate(m_selected))
      return;
    const ItemCliData* data = ItemCliGetData(m_selected);
    const bool keepsake = ItemCliHasCustomName(m_selected) ||
                          ItemCliGetEquippedSlot(m_selected) != NOT_WORN ||
                          ItemCliGetInteraction(m_selected) != 0 ||
                          (data && (data->flags & KEEPSAKE_FLAGS));
    if (!keepsake)
      return Send();
    if (const u32 old = Child(VN_SELL_CHILD_CONFIRM))
      FrameDestroy(old);
    const char16_t* name = ItemCliGetName(m_selected, 255, 0);
    const std::u16string coded = name ? name : TextEncode(1);
    const std::u16string text = TextEncodeParams(CONFIRM_TEXT, TEXT_PARAM_CODED1, coded.c_str());
    UiCtlDlgAskYesNo(m_frame, CONFIRM_STYLES, VN_SELL_CHILD_CONFIRM, text.c_str());
  }

  void Send() {
    u32 quantity = 0, gold = 0;
    if (!m_selected || !Sale(&quantity, &gold))
      return;
    const u32 item = m_selected;
    CharCliTransactItems(VN_SERVICE_SELL, 0, 1, &item, &quantity, gold, 0, nullptr, nullptr);
    m_flags |= FLAG_ISSUED;
  }

  u32 m_flags = 0;
  u32 m_selected = 0;
};

bool CVnSell::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr->msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
    return false;
  if (CVnSell* self = UiCtlInstanceGetAs<CVnSell>(hdr))
    self->OnResult(hdr->msgId, msg);
  return true;
}

}  // namespace vnsell_impl

u32 VnSellUnitPrice(u32 value) {
  return VnRoundGold(float(value));
}

bool VnSellGold(u32 unitPrice, u32 quantity, u32* gold) {
  const u64 total = u64(unitPrice) * u64(quantity);
  if (total > 0xFFFFFFFFull)
    return false;
  *gold = u32(total);
  return true;
}

u32 VnSellProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vnsell_impl::CVnSell>(hdr, msg, param);
}

u32 VnSellItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnsell_impl;
  const auto factory = []() -> CVnItem* { return new v::CVnSellItem(); };
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      FrameCreate(hdr->frameId, 0, VN_SELL_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr, u"Gold");
      if (detail) {
        FrameCreate(hdr->frameId, 0, VN_SELL_ENTRY_CHILD_QUANTITY, &VnQuantityProc, nullptr,
                    u"QuantityEdit");
      } else if (const u32 text = FrameCreate(hdr->frameId, v::QUANTITY_TEXT_STYLES,
                                              VN_SELL_ENTRY_CHILD_TXT_QUANTITY, &CtlTextProc,
                                              nullptr, u"TxtQuantity")) {
        FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(v::QUANTITY_LAYOUT), nullptr);
      }
      const u32 frame = hdr->frameId;
      const u32 result = VnItemHandle(hdr, msg, param, factory);
      if (FrameIsValid(frame))
        FrameSetForm(frame, detail ? u"VnSell-Item-Detail" : u"VnSell-Item");
      return result;
    }
    case VN_SELL_ENTRY_MSG_QUANTITY: {
      auto* e = VnItemGet(hdr->frameId);
      const u32 edit = e ? e->Child(VN_SELL_ENTRY_CHILD_QUANTITY) : 0;
      ASSERTMSG(edit, "quantityEdit");
      const u32 quantity = edit ? CtlGetMsg70(edit) : 1;
      if (param)
        *static_cast<u32*>(param) = quantity;
      return quantity;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      auto* e = static_cast<v::CVnSellItem*>(VnItemGet(hdr->frameId));
      if (e && n && n->childId == VN_SELL_ENTRY_CHILD_QUANTITY &&
          FrameGetParent(n->frameId) == hdr->frameId && n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
        e->SetGold(n->value);
        // The page's Sell follows the quantity: a sale that no longer fits
        // is not offered.
        FrameNotify(hdr->frameId, VN_QUANTITY_NOTIFY_CHANGED, n->value, 0);
        return 0;
      }
      break;
    }
  }
  return VnItemHandle(hdr, msg, param, factory);
}
