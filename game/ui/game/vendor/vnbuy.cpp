// The merchant buy page: the merchant's stock at the client's prices.
#include <cmath>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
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

namespace vnbuy_impl {

constexpr u32 HELP_STYLES = 0x40000;
constexpr u32 HELP_TEXT = 965;
constexpr u32 GOLD_STYLES = 0xC000;
constexpr u32 TXT_GOLD_STYLES = 0x28000;
constexpr u32 TXT_GOLD_TEXT = 1043;
constexpr u32 TXT_GOLD_COLOR = 0xFFFFEAB8;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 LIST_PAGE_STYLES = 0x18000;
constexpr u32 DETAIL_STYLES = 0x1001;
constexpr u32 BUY_STYLES = 0x20002;
constexpr u32 BUY_TEXT = 964;
constexpr u32 EXIT_STYLES = 0x20000;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 ENTRY_GOLD_STYLES = 0x20000;
constexpr u32 FLAG_ISSUED = 0x1;
constexpr u32 FLAG_STACKABLE = 0x80000;
constexpr u32 MAX_STACKABLE = 250;
constexpr u32 MAX_SINGLE = 10;
constexpr float MULTIPLIER_MAX = 1e6f;

float Multiplier(u32 word) {
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}

u32 ItemValue(u32 item) {
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  return data ? data->value : 0;
}
u32 ItemFlags(u32 item) {
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  return data ? data->flags : 0;
}

class CVnBuyItem : public CVnItem {
 public:
  void Refresh(bool newItem) override {
    CVnItem::Refresh(newItem);
    const u32 quantity = IsDetail() ? UpdateLimits(newItem) : 1;
    UpdatePrice(newItem, quantity);
  }

  u32 UnitPrice() const {
    float multiplier = 1.0f;
    FrameNotify(m_frame, VN_BUY_ENTRY_NOTIFY_MULTIPLIER, 0, reinterpret_cast<unsigned_ptr>(&multiplier));
    return VnBuyUnitPrice(ItemValue(m_item), multiplier);
  }

  u32 UpdateLimits(bool reset) {
    const u32 maximum = VnBuyMaxQuantity(UnitPrice(), ItemCliGetGold(), ItemFlags(m_item));
    const u32 edit = Child(VN_BUY_ENTRY_CHILD_QUANTITY);
    if (!edit)
      return 1;
    FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, FrameMsgValue(maximum), nullptr);
    FrameShow(edit, maximum > 1);
    if (reset) {
      FrameSendMessage(edit, VN_QUANTITY_MSG_SET, FrameMsgValue(1), nullptr);
      return 1;
    }
    return CtlGetMsg70(edit);
  }

  void UpdatePrice(bool force, u32 quantity) {
    const u32 total = UnitPrice() * quantity;
    if (IsDetail()) {
      const bool affordable = ItemCliGetGold() >= total;
      if (force || affordable != m_affordable) {
        m_affordable = affordable;
        FrameNotify(m_frame, VN_BUY_ENTRY_NOTIFY_AFFORDABLE, affordable ? 1 : 0, 0);
      }
    }
    if (const u32 gold = Child(VN_BUY_ENTRY_CHILD_GOLD))
      FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(total), nullptr);
  }

  bool m_affordable = false;
};

class CVnBuy : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_BUY, "service.service == CHAR_TRANSACTION_BUY");
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_FAILED);
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_DONE);
    if (record && record->service == VN_SERVICE_BUY)
      m_multiplier = Multiplier(record->a);
    if (!VnBuyMultiplierValid(m_multiplier))
      LogPrintfAnsi(2, "Vendor: price multiplier %g, nothing can be bought", double(m_multiplier));
    FrameCreate(m_frame, HELP_STYLES, VN_BUY_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    FrameCreate(m_frame, GOLD_STYLES, VN_BUY_CHILD_GOLD, &GmGoldProc, nullptr, u"GoldInv");
    if (const u32 t = FrameCreate(m_frame, TXT_GOLD_STYLES, VN_BUY_CHILD_TXT_GOLD, &CtlTextProc,
                                  const_cast<char16_t*>(TextEncode(TXT_GOLD_TEXT)), u"TxtGold")) {
      u32 color = TXT_GOLD_COLOR;
      FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    }
    if (const u32 view = FrameCreate(m_frame, LIST_STYLES, VN_BUY_CHILD_LIST, &UiCtlViewProc,
                                     nullptr, u"ListItems")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, LIST_PAGE_STYLES, &CtlFrameListSelectProc, nullptr);
    }
    if (const u32 detail = FrameCreate(m_frame, DETAIL_STYLES, VN_BUY_CHILD_DETAIL, &VnBuyItemProc,
                                       nullptr, u"Detail"))
      FrameShow(detail, false);
    if (const u32 buy = FrameCreate(m_frame, BUY_STYLES, VN_BUY_CHILD_BTN_BUY, &UiCtlBtnProc,
                                    const_cast<char16_t*>(TextEncode(BUY_TEXT)), u"BtnBuy"))
      FrameEnable(buy, false);
    FrameCreate(m_frame, EXIT_STYLES, VN_BUY_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    const u32 list = List();
    if (record && record->service == VN_SERVICE_BUY && list)
      for (u32 i = 0; i < record->count && record->words; ++i) {
        u32 item = record->words[i];
        if (!item)
          continue;
        CtlFrameListAddItem(list, 0, item, &VnBuyItemProc, &item);
      }
    FrameSetForm(m_frame, u"VnBuy");
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_BUY_CHILD_BTN_BUY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Buy();
        break;
      case VN_BUY_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case VN_BUY_CHILD_LIST:
        OnListNotify(n);
        break;
      case VN_BUY_CHILD_DETAIL:
        if (n->notifyId == VN_BUY_ENTRY_NOTIFY_AFFORDABLE) {
          if (const u32 buy = Child(VN_BUY_CHILD_BTN_BUY))
            FrameEnable(buy, n->value != 0);
        } else if (n->notifyId == VN_BUY_ENTRY_NOTIFY_MULTIPLIER && n->param) {
          *reinterpret_cast<float*>(n->param) = m_multiplier;
        }
        break;
    }
  }

  void OnResult(u32 id, const void* msg) {
    if (!msg)
      return;
    const u32 service = *static_cast<const u32*>(msg);
    if (service != VN_SERVICE_BUY || !(m_flags & FLAG_ISSUED))
      return;
    m_flags &= ~FLAG_ISSUED;
    if (id == UI_MSG_VENDOR_TRANSACTION_DONE) {
      VnPlaySound(VN_SOUND_BUY);
      return;
    }
    const auto* failed = static_cast<const UiMsgAgentWord*>(msg);
    if (const u32 old = Child(VN_BUY_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(service, failed->value));
    UiMessageDialogCreate(m_frame, VN_BUY_CHILD_FAILURE, text.c_str(), false, false);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 List() const {
    const u32 view = Child(VN_BUY_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }

  void Buy() {
    const u32 detail = Child(VN_BUY_CHILD_DETAIL);
    auto* entry = static_cast<CVnBuyItem*>(VnItemGet(detail));
    const u32 item = detail ? CtlGetMsg74(detail) : 0;
    ASSERTMSG(item, "item");
    if (!item || !entry)
      return;
    u32 quantity = 1;
    FrameSendMessage(detail, VN_BUY_ENTRY_MSG_QUANTITY, nullptr, &quantity);
    const u32 total = entry->UnitPrice() * quantity;
    CharCliTransactItems(VN_SERVICE_BUY, total, 0, nullptr, nullptr, 0, 1, &item, &quantity);
    m_flags |= FLAG_ISSUED;
  }

  void OnListNotify(const FrameNotifyRecord* n) {
    const u32 detail = Child(VN_BUY_CHILD_DETAIL);
    const u32 buy = Child(VN_BUY_CHILD_BTN_BUY);
    switch (n->notifyId) {
      case CTL_FRAMELIST_NOTIFY_ITEM: {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (!item)
          return;
        if (item->notifyId == VN_ITEM_NOTIFY_DOUBLE && buy)
          CtlSendMsg70Void(buy);
        else if (item->notifyId == VN_BUY_ENTRY_NOTIFY_MULTIPLIER && item->param)
          *reinterpret_cast<float*>(item->param) = m_multiplier;
        return;
      }
      case CTL_FRAMELIST_NOTIFY_DESELECTED:
        if (detail) {
          CtlSendMsg72Void(detail);
          FrameShow(detail, false);
        }
        if (buy)
          FrameEnable(buy, false);
        return;
      case CTL_FRAMELIST_NOTIFY_SELECTED: {
        u32 frame = 0;
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(n->value), &frame);
        u32 item = 0;
        if (frame)
          CtlSendMsg73Out(frame, &item);
        if (detail) {
          FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
          FrameShow(detail, true);
        }
        return;
      }
    }
  }

  u32 m_flags = 0;
  float m_multiplier = 1.0f;
};

bool CVnBuy::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr->msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
    return false;
  if (CVnBuy* self = UiCtlInstanceGetAs<CVnBuy>(hdr))
    self->OnResult(hdr->msgId, msg);
  return true;
}

}  // namespace vnbuy_impl

bool VnBuyMultiplierValid(float multiplier) {
  return std::isfinite(multiplier) && multiplier >= 0 && multiplier <= vnbuy_impl::MULTIPLIER_MAX;
}

u32 VnBuyUnitPrice(u32 value, float multiplier) {
  if (!VnBuyMultiplierValid(multiplier))
    return 0;
  const float price = 2.0f * float(value) * multiplier;
  if (!(price < 4294967040.0f))
    return 0;
  return VnRoundGold(price);
}

u32 VnRoundGold(float amount) {
  if (!(amount >= 0.0f) || !(amount < 4294967040.0f))
    return 0;
  if (amount <= float(0x003FFFFF))
    return MathRoundToUnsigned(amount);
  // Past 2^22 a float holds whole numbers only.
  return u32(amount);
}

u32 VnBuyMaxQuantity(u32 unitPrice, u32 gold, u32 itemFlags) {
  u32 maximum = unitPrice ? gold / unitPrice : 0xFFFFFFFF;
  if (maximum < 1)
    maximum = 1;
  const u32 cap = (itemFlags & vnbuy_impl::FLAG_STACKABLE) ? vnbuy_impl::MAX_STACKABLE
                                                           : vnbuy_impl::MAX_SINGLE;
  return maximum < cap ? maximum : cap;
}

u32 VnBuyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vnbuy_impl::CVnBuy>(hdr, msg, param);
}

u32 VnBuyItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnbuy_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      FrameRegisterMessage(hdr->frameId, UI_MSG_ITEM_GOLD_CARRIED);
      FrameCreate(hdr->frameId, v::ENTRY_GOLD_STYLES, VN_BUY_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr,
                  u"Gold");
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      if (detail)
        FrameCreate(hdr->frameId, 1, VN_BUY_ENTRY_CHILD_QUANTITY, &VnQuantityProc, nullptr,
                    u"QuantityEdit");
      const u32 frame = hdr->frameId;
      const u32 result = VnItemHandle(hdr, msg, param, []() -> CVnItem* { return new v::CVnBuyItem(); });
      if (FrameIsValid(frame))
        FrameSetForm(frame, detail ? u"VnBuy-Item-Detail" : u"VnBuy-Item");
      return result;
    }
    case VN_BUY_ENTRY_MSG_QUANTITY: {
      auto* e = static_cast<v::CVnBuyItem*>(VnItemGet(hdr->frameId));
      const u32 edit = e ? e->Child(VN_BUY_ENTRY_CHILD_QUANTITY) : 0;
      ASSERTMSG(e && e->m_item && param && edit, "quantityEdit");
      const u32 quantity = edit ? CtlGetMsg70(edit) : 1;
      if (param)
        *static_cast<u32*>(param) = quantity;
      return quantity;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      auto* e = static_cast<v::CVnBuyItem*>(VnItemGet(hdr->frameId));
      if (e && n && n->childId == VN_BUY_ENTRY_CHILD_QUANTITY &&
          FrameGetParent(n->frameId) == hdr->frameId &&
          n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
        e->UpdatePrice(false, n->value);
        return 0;
      }
      break;
    }
    case UI_MSG_ITEM_GOLD_CARRIED: {
      auto* e = static_cast<v::CVnBuyItem*>(VnItemGet(hdr->frameId));
      if (e && e->m_item && e->IsDetail())
        e->UpdatePrice(false, e->UpdateLimits(false));
      return 0;
    }
  }
  return VnItemHandle(hdr, msg, param, []() -> CVnItem* { return new v::CVnBuyItem(); });
}
