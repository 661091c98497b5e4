// The trader sell page: the player's items the trader takes, in bundles,
// at the prices the trader names. Prices of the listed items are asked in
// batches; a sale needs a quote of its own.
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vntradesell_impl {

constexpr u32 BTN_STYLES = 0x20000;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 QUOTE_TEXT = 1057;
constexpr u32 SELL_TEXT = 1045;
constexpr u32 HELP_TEXT = 1058;
constexpr u32 HELP_QUOTE_TEXT = 1059;
constexpr u32 DETAIL_STYLES = 0x1000;
constexpr u32 PANEL_CLASS_FLAG = 2;
constexpr u32 PENDING_RESERVED = 32;
constexpr u32 ENTRY_LABEL_TEXT = 1062;
constexpr u32 ENTRY_LABEL_COLOR = 0xFFA0A0A0;
constexpr u32 ENTRY_UNKNOWN_TEXT = 1063;
constexpr u32 ENTRY_QUANTITY_STYLES = 0x20000;
constexpr u32 ENTRY_QUANTITY_LAYOUT = 16;
constexpr u32 QUANTITY_TEXT = 1044;
constexpr u32 COLOR_COVERED = 0xFFFFEAB8;
constexpr u32 COLOR_SHORT = 0xFFFC423B;
constexpr u32 TIP_FLAGS = 255;
constexpr u32 FLAG_STACKABLE = 0x80000;

// Item types and flags the trader kinds test.
constexpr u32 TYPE_DYE = 10, TYPE_MATERIAL = 11, TYPE_SCROLL = 14, TYPE_TROPHY = 31;
constexpr u32 FLAG_100 = 0x100, FLAG_COMMON = 0x20, FLAG_20000 = 0x20000, FLAG_800000 = 0x800000;

u32 Stack(u32 item) {
  return item && ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0;
}

class CVnTradeSell : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_TRADE_SELL,
              "service.service == CHAR_TRANSACTION_TRADE_SELL");
    if (record && record->service == VN_SERVICE_TRADE_SELL) {
      m_kind = record->a;
      m_bundle = record->b ? record->b : 1;
    }
    m_pending.reserve(PENDING_RESERVED);
    m_creating = true;
    if (const u32 bg = FrameCreate(m_frame, 0, VN_TRADE_CHILD_BACKGROUND, &UiCtlPanelProc, nullptr,
                                   u"QuoteBackground")) {
      FrameSetClassFlags(bg, &UiCtlPanelProc, PANEL_CLASS_FLAG, 0);
      FrameSetLayer(bg, -1);
    }
    Button(VN_TRADE_SELL_CHILD_BTN_EXIT, EXIT_TEXT, u"BtnExit");
    Button(VN_TRADE_SELL_CHILD_BTN_QUOTE, QUOTE_TEXT, u"BtnRequestQuote");
    Button(VN_TRADE_SELL_CHILD_BTN_SELL, SELL_TEXT, u"BtnSell");
    FrameCreate(m_frame, DETAIL_STYLES, VN_TRADE_SELL_CHILD_DETAIL, &VnTradeSellItemProc, nullptr,
                u"ItemDetail");
    const VnPlayerInventoryCreate inventory = {0, &VnTraderFilter, m_kind, &VnTradeSellItemProc};
    FrameCreate(m_frame, 0, VN_TRADE_SELL_CHILD_INVENTORY, &VnPlayerInventoryProc,
                const_cast<VnPlayerInventoryCreate*>(&inventory), u"PlayerInventory");
    FrameCreate(m_frame, 0, VN_TRADE_SELL_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    FrameCreate(m_frame, 0, VN_TRADE_SELL_CHILD_HELP_QUOTE, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_QUOTE_TEXT)), u"TxtHelpQuote");
    FrameSetForm(m_frame, u"VnTradeSell");
    m_creating = false;
    SendPending();
    Reset();
    for (u32 id : {UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_STOCK,
                   UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_VENDOR_QUOTE, UI_MSG_ITEM_TAKEN,
                   UI_MSG_ITEM_CHANGED})
      FrameRegisterMessage(m_frame, id);
  }

  void OnDestroy() override {
    if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
      CharCliCancelQuote(VN_SERVICE_TRADE_SELL);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_TRADE_SELL_CHILD_INVENTORY:
        if (n->notifyId == VN_INVENTORY_NOTIFY_ADDED)
          OnAdded(n->value);
        else if (n->notifyId == VN_INVENTORY_NOTIFY_SELECTED)
          OnSelected(n->param ? *reinterpret_cast<const u32*>(n->param) : 0);
        break;
      case VN_TRADE_SELL_CHILD_BTN_QUOTE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          RequestQuote();
        break;
      case VN_TRADE_SELL_CHILD_BTN_SELL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Sell();
        break;
      case VN_TRADE_SELL_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
    }
  }

  void OnUiMessage(u32 id, const void* msg) {
    switch (id) {
      case UI_MSG_VENDOR_STOCK: {
        const auto* s = static_cast<const UiMsgVendorStock*>(msg);
        if (!s || s->service != VN_SERVICE_TRADE_SELL || !s->items || !s->prices)
          return;
        for (u32 i = 0; i < s->count; ++i)
          if (const u32 entry = Entry(s->items[i]))
            FrameSendMessage(entry, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(s->prices[i]), nullptr);
        return;
      }
      case UI_MSG_VENDOR_QUOTE:
        if (const auto* q = static_cast<const UiMsgAgentWord*>(msg);
            q && m_state == VN_TRADE_STATE_REQUESTING && q->agent == m_quoteItem)
          OnQuote(q->value);
        return;
      case UI_MSG_VENDOR_TRANSACTION_DONE: {
        const auto* d = static_cast<const UiMsgValue*>(msg);
        if (!d || d->value != VN_SERVICE_TRADE_SELL)
          return;
        m_saleGone = false;
        if (m_state != VN_TRADE_STATE_TRANSACTING)
          return;
        if (const u32 entry = Entry(m_quoteItem))
          FrameSendMessage(entry, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(m_quotePrice), nullptr);
        Reset();
        VnPlaySound(VN_SOUND_BUY);
        return;
      }
      case UI_MSG_VENDOR_TRANSACTION_FAILED: {
        const auto* f = static_cast<const UiMsgAgentWord*>(msg);
        if (!f || f->agent != VN_SERVICE_TRADE_SELL)
          return;
        // A sale whose stack left before its answer was taken as done; a
        // refusal that follows is still the player's to see.
        const bool gone = m_saleGone;
        m_saleGone = false;
        if (!gone && m_state != VN_TRADE_STATE_REQUESTING && m_state != VN_TRADE_STATE_TRANSACTING)
          return;
        if (const u32 old = Child(VN_TRADE_SELL_CHILD_FAILURE))
          FrameDestroy(old);
        const std::u16string text = TextEncode(VnTransactionErrorText(f->agent, f->value));
        UiMessageDialogCreate(m_frame, VN_TRADE_SELL_CHILD_FAILURE, text.c_str(), false, false);
        Reset();
        return;
      }
      case UI_MSG_ITEM_TAKEN: {
        const auto* w = static_cast<const u32*>(msg);
        if (!w)
          return;
        const u32 item = w[1];
        DropPending(item);
        if (item != m_quoteItem)
          return;
        if (m_state == VN_TRADE_STATE_TRANSACTING)
          SaleDone();
        else if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
          Reset();
        return;
      }
      case UI_MSG_ITEM_CHANGED: {
        const auto* w = static_cast<const u32*>(msg);
        if (!w)
          return;
        const u32 item = w[0];
        if (m_state == VN_TRADE_STATE_IDLE) {
          if (item == m_selected)
            Enable(VN_TRADE_SELL_CHILD_BTN_QUOTE, Stack(item) >= m_bundle);
          return;
        }
        if (item != m_quoteItem || Stack(item) >= m_bundle)
          return;
        if (m_state == VN_TRADE_STATE_TRANSACTING)
          SaleDone();
        else if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
          Reset();
        return;
      }
    }
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 Inventory() const { return Child(VN_TRADE_SELL_CHILD_INVENTORY); }
  u32 Entry(u32 item) const {
    u32 entry = 0;
    if (item && Inventory())
      FrameSendMessage(Inventory(), VN_INVENTORY_MSG_ENTRY, FrameMsgValue(item), &entry);
    return entry;
  }
  void Enable(u32 id, bool on) const {
    if (const u32 c = Child(id))
      FrameEnable(c, on);
  }
  void Show(u32 id, bool on) const {
    if (const u32 c = Child(id))
      FrameShow(c, on);
  }
  void Button(u32 id, u32 text, const char16_t* name) {
    FrameCreate(m_frame, BTN_STYLES, id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(text)),
                name);
  }

  // The stack left or fell below a bundle while the sale was out: the
  // trader took it.
  void SaleDone() {
    m_saleGone = true;
    Reset();
    VnPlaySound(VN_SOUND_BUY);
  }

  void Reset() {
    if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
      CharCliCancelQuote(VN_SERVICE_TRADE_SELL);
    if (m_state != VN_TRADE_STATE_IDLE) {
      m_state = VN_TRADE_STATE_IDLE;
      m_quoteItem = 0;
      m_quotePrice = 0;
    }
    if (const u32 detail = Child(VN_TRADE_SELL_CHILD_DETAIL)) {
      CtlSendMsg72Void(detail);
      FrameShow(detail, false);
    }
    Show(VN_TRADE_SELL_CHILD_HELP_QUOTE, true);
    Show(VN_TRADE_SELL_CHILD_BTN_QUOTE, true);
    Enable(VN_TRADE_SELL_CHILD_BTN_SELL, false);
    Enable(VN_TRADE_SELL_CHILD_BTN_QUOTE, m_selected && Stack(m_selected) >= m_bundle);
  }

  void OnAdded(u32 item) {
    const u32 entry = Entry(item);
    if (!entry)
      return;
    CtlSendMsg76(entry, reinterpret_cast<void*>(unsigned_ptr(m_bundle)));
    FrameSendMessage(entry, VN_TRADE_SELL_ENTRY_MSG_BUNDLE, FrameMsgValue(m_bundle), nullptr);
    u32 shown = 0;
    FrameSendMessage(Inventory(), VN_INVENTORY_MSG_IS_SHOWN, FrameMsgValue(item),
                     &shown);
    if (!shown)
      return;
    m_pending.push_back(item);
    if (!m_creating)
      SendPending();
  }

  void SendPending() {
    u32 batch[VN_TRADER_PRICE_BATCH];
    while (const u32 n = VnTraderTakeBatch(&m_pending, batch))
      CharCliRequestQuote(VN_SERVICE_TRADE_SELL, 1, 0, n, batch, 0, 0, nullptr);
  }

  void DropPending(u32 item) {
    for (size_t i = 0; i < m_pending.size(); ++i)
      if (m_pending[i] == item) {
        m_pending[i] = m_pending.back();
        m_pending.pop_back();
        return;
      }
  }

  void OnSelected(u32 item) {
    m_selected = item;
    if (m_state != VN_TRADE_STATE_TRANSACTING && m_state != VN_TRADE_STATE_NONE)
      Reset();
  }

  void RequestQuote() {
    ASSERTMSG(m_state == VN_TRADE_STATE_IDLE && m_selected, "STATE_IDLE == m_state");
    if (m_state != VN_TRADE_STATE_IDLE || !m_selected)
      return;
    CharCliRequestQuote(VN_SERVICE_TRADE_SELL, 0, 0, 1, &m_selected, 0, 0, nullptr);
    Enable(VN_TRADE_SELL_CHILD_BTN_QUOTE, false);
    m_state = VN_TRADE_STATE_REQUESTING;
    m_quoteItem = m_selected;
  }

  void OnQuote(u32 price) {
    m_state = VN_TRADE_STATE_HAVE_QUOTE;
    m_quotePrice = price;
    const u32 entry = Entry(m_quoteItem);
    ASSERTMSG(entry, "quoteItem");
    u32 item = 0;
    if (entry)
      CtlSendMsg73Out(entry, &item);
    if (const u32 detail = Child(VN_TRADE_SELL_CHILD_DETAIL); detail && item) {
      FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
      CtlSendMsg76(detail, reinterpret_cast<void*>(unsigned_ptr(m_bundle)));
      FrameSendMessage(detail, VN_TRADE_SELL_ENTRY_MSG_BUNDLE, FrameMsgValue(m_bundle), nullptr);
      FrameSendMessage(detail, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(price), nullptr);
      FrameShow(detail, true);
    }
    Show(VN_TRADE_SELL_CHILD_BTN_QUOTE, false);
    Show(VN_TRADE_SELL_CHILD_HELP_QUOTE, false);
    Enable(VN_TRADE_SELL_CHILD_BTN_SELL, true);
  }

  void Sell() {
    ASSERTMSG(m_state == VN_TRADE_STATE_HAVE_QUOTE && m_quoteItem, "STATE_HAVE_QUOTE == m_state");
    if (m_state != VN_TRADE_STATE_HAVE_QUOTE || !m_quoteItem)
      return;
    CharCliTransactItems(VN_SERVICE_TRADE_SELL, 0, 1, &m_quoteItem, nullptr, m_quotePrice, 0,
                         nullptr, nullptr);
    m_state = VN_TRADE_STATE_TRANSACTING;
    Enable(VN_TRADE_SELL_CHILD_BTN_SELL, false);
  }

  u32 m_kind = 0;
  u32 m_bundle = 1;
  u32 m_state = VN_TRADE_STATE_NONE;
  u32 m_quoteItem = 0;
  u32 m_quotePrice = 0;
  u32 m_selected = 0;
  bool m_creating = false;
  bool m_saleGone = false;
  std::vector<u32> m_pending;
};

bool CVnTradeSell::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case VN_PAGE_MSG_TAB_CHANGED:
      if (CVnTradeSell* self = UiCtlInstanceGetAs<CVnTradeSell>(hdr))
        self->Reset();
      return true;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
    case UI_MSG_VENDOR_STOCK:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
    case UI_MSG_VENDOR_QUOTE:
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_CHANGED:
      if (CVnTradeSell* self = UiCtlInstanceGetAs<CVnTradeSell>(hdr))
        self->OnUiMessage(hdr->msgId, msg);
      return true;
  }
  return false;
}

// The player's items as the trader sees them: in bundles, at the trader's
// price.
class CVnTradeSellItem : public CVnItem {
 public:
  void Refresh(bool newItem) override {
    CVnItem::Refresh(newItem);
    if (!m_item || !ItemCliValidate(m_item))
      return;
    if (newItem) {
      const ItemCliData* data = ItemCliGetData(m_item);
      FrameSetForm(m_frame, IsDetail()                               ? u"VnTradeSell-Item-Detail"
                            : data && (data->flags & FLAG_STACKABLE) ? u"VnTradeSell-Item"
                                                                     : u"VnTradeSell-Item-NonStackable");
    }
    if (IsDetail())
      return;
    const u32 text = Child(VN_TRADE_SELL_ENTRY_CHILD_QUANTITY);
    if (!text)
      return;
    const u32 stack = ItemCliGetQuantity(m_item);
    const u32 bundles = stack / m_bundle;
    const bool shown = m_bundle > 1 || bundles > 1;
    FrameShow(text, shown);
    if (!shown)
      return;
    CtlTextSetCodedText(text, TextEncodeParams(QUANTITY_TEXT, TEXT_PARAM_NUM1, bundles));
    u32 color = stack >= m_bundle ? COLOR_COVERED : COLOR_SHORT;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  }

  void SetTooltip() override {
    if (m_bundle < 2)
      return CVnItem::SetTooltip();
    const GmTipItemStackCreate tip = {m_item, m_bundle, TIP_FLAGS};
    FrameSetTooltip(m_frame, 0, &GmTipItemStackProc, const_cast<GmTipItemStackCreate*>(&tip),
                    sizeof tip);
  }

  void SetPrice(u32 price) {
    if (const u32 gold = Child(VN_TRADE_ENTRY_CHILD_GOLD)) {
      FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(price), nullptr);
      if (!IsDetail())
        FrameShow(gold, price != 0);
    }
    if (const u32 unknown = Child(VN_TRADE_ENTRY_CHILD_UNKNOWN))
      FrameShow(unknown, price == 0);
  }

  u32 m_bundle = 1;
};

}  // namespace vntradesell_impl

u32 VnTraderFilter(u32 item, u32 kind) {
  namespace v = vntradesell_impl;
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  if (!data)
    return 1;
  const u32 type = data->type, flags = data->flags;
  bool shown = false;
  switch (kind) {
    case VN_TRADER_KIND_DYES: {
      u32 components = 0;
      const s32 code = s32(ItemCliGetCode590(item, &components));
      shown = type == v::TYPE_DYE && !(flags & v::FLAG_100) && (code < 0 || (code > 1 && code != 14));
      break;
    }
    case VN_TRADER_KIND_MATERIALS:
      shown = type == v::TYPE_MATERIAL && !(flags & v::FLAG_100) && (flags & v::FLAG_COMMON);
      break;
    case 14:
      shown = type == v::TYPE_SCROLL;
      break;
    case 31:
      shown = type == v::TYPE_TROPHY;
      break;
    case VN_TRADER_KIND_COMPONENTS:
      shown = type == ITEM_TYPE_COMPONENT && ItemCliGetCode603(item) == 0 &&
              !(flags & v::FLAG_800000);
      break;
    case VN_TRADER_KIND_RARE_MATERIALS:
      shown = type == v::TYPE_MATERIAL && !(flags & (v::FLAG_100 | v::FLAG_COMMON | v::FLAG_20000));
      break;
  }
  return shown ? 0 : 1;
}

u32 VnTraderTakeBatch(std::vector<u32>* pending, u32 out[VN_TRADER_PRICE_BATCH]) {
  const size_t n = pending->size() < VN_TRADER_PRICE_BATCH ? pending->size() : VN_TRADER_PRICE_BATCH;
  const size_t first = pending->size() - n;
  for (size_t i = 0; i < n; ++i)
    out[i] = (*pending)[first + i];
  pending->resize(first);
  return u32(n);
}

u32 VnTradeSellProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vntradesell_impl::CVnTradeSell>(hdr, msg, param);
}

u32 VnTradeSellItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vntradesell_impl;
  auto factory = []() -> CVnItem* { return new v::CVnTradeSellItem(); };
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 frame = hdr->frameId;
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      if (const u32 gold =
              FrameCreate(frame, 0, VN_TRADE_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr, u"Gold"))
        FrameShow(gold, detail);
      if (!detail) {
        if (const u32 t = FrameCreate(frame, 0, VN_TRADE_ENTRY_CHILD_LABEL, &CtlTextProc,
                                      const_cast<char16_t*>(TextEncode(v::ENTRY_LABEL_TEXT)),
                                      u"TxtGoldLabel")) {
          u32 color = v::ENTRY_LABEL_COLOR;
          FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
        }
        FrameCreate(frame, 0, VN_TRADE_ENTRY_CHILD_UNKNOWN, &CtlTextProc,
                    const_cast<char16_t*>(TextEncode(v::ENTRY_UNKNOWN_TEXT)), u"TxtGoldUnknown");
        if (const u32 q = FrameCreate(frame, v::ENTRY_QUANTITY_STYLES,
                                      VN_TRADE_SELL_ENTRY_CHILD_QUANTITY, &CtlTextProc, nullptr,
                                      u"TxtQuantity"))
          FrameSendMessage(q, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(v::ENTRY_QUANTITY_LAYOUT),
                           nullptr);
      }
      return VnItemHandle(hdr, msg, param, factory);
    }
    case VN_TRADE_ENTRY_MSG_PRICE:
      if (auto* e = static_cast<v::CVnTradeSellItem*>(VnItemGet(hdr->frameId)))
        e->SetPrice(FrameMsgValueOf(msg));
      return 0;
    case VN_TRADE_SELL_ENTRY_MSG_BUNDLE:
      if (auto* e = static_cast<v::CVnTradeSellItem*>(VnItemGet(hdr->frameId))) {
        const u32 bundle = FrameMsgValueOf(msg);
        e->m_bundle = bundle ? bundle : 1;
        if (e->m_item) {
          if (!e->IsDetail())
            e->SetTooltip();
          e->Refresh(false);
        }
      }
      return 0;
  }
  return VnItemHandle(hdr, msg, param, factory);
}
