// The trader buy page: the trader's stock, whose prices only the trader
// knows. The player asks for a quote of the chosen item and may accept it
// while it is held.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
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

namespace vntradebuy_impl {

constexpr u32 BTN_STYLES = 0x20000;
constexpr u32 BUY_TEXT = 964;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 QUOTE_TEXT = 1050;
constexpr u32 GOLD_STYLES = 0xC000;
constexpr u32 TXT_GOLD_STYLES = 0x28000;
constexpr u32 TXT_GOLD_TEXT = 1043;
constexpr u32 TXT_GOLD_COLOR = 0xFFFFEAB8;
constexpr u32 HELP_TEXT = 1051;
constexpr u32 HELP_TEXT_KIND_14 = 99907;
constexpr u32 HELP_QUOTE_TEXT = 1052;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 LIST_PAGE_STYLES = 0x18000;
constexpr u32 DETAIL_STYLES = 0x1000;
constexpr u32 PROF_STYLES_FIRST = 0xC0100;
constexpr u32 PROF_STYLES = 0x40100;
constexpr u32 PANEL_CLASS_FLAG = 2;
constexpr u32 ENTRY_GOLD_DETAIL_STYLES = 0x20000;
constexpr u32 ENTRY_TEXT_STYLES = 0x8000;
constexpr u32 ENTRY_LABEL_TEXT = 1053;
constexpr u32 ENTRY_LABEL_COLOR = 0xFFA0A0A0;
constexpr u32 ENTRY_UNKNOWN_TEXT = 1054;
constexpr u32 NO_PROFESSION = 11;

// The professions of buttons 3 to 13, in child order.
constexpr u32 BUTTON_PROFESSIONS[VN_TRADE_BUY_PROF_BUTTONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 0};

class CVnTradeBuy : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_TRADE_BUY,
              "service.service == CHAR_TRANSACTION_TRADE_BUY");
    if (record && record->service == VN_SERVICE_TRADE_BUY) {
      m_kind = record->a;
      m_bundle = record->b ? record->b : 1;
    }
    m_professionFilter = m_kind == VN_TRADER_KIND_COMPONENTS;
    if (m_professionFilter)
      for (u32 i = VN_TRADE_BUY_PROF_BUTTONS; i-- > 0;) {
        const u32 id = VN_TRADE_BUY_CHILD_PROF_FIRST + i;
        std::u16string name = u"profBtn";
        for (char c : std::to_string(i))
          name += char16_t(c);
        if (const u32 b = FrameCreate(m_frame, i + 1 == VN_TRADE_BUY_PROF_BUTTONS ? PROF_STYLES_FIRST
                                                                                  : PROF_STYLES,
                                      id, &VnProfessionButtonProc, nullptr, name.c_str()))
          FrameSendMessage(b, VN_VALUE_BUTTON_MSG_SET, FrameMsgValue(BUTTON_PROFESSIONS[i]), nullptr);
      }
    if (const u32 bg = FrameCreate(m_frame, 0, VN_TRADE_CHILD_BACKGROUND, &UiCtlPanelProc, nullptr,
                                   u"QuoteBackground")) {
      FrameSetClassFlags(bg, &UiCtlPanelProc, PANEL_CLASS_FLAG, 0);
      FrameSetLayer(bg, -1);
    }
    Button(VN_TRADE_BUY_CHILD_BTN_BUY, BUY_TEXT, u"BtnBuy");
    Button(VN_TRADE_BUY_CHILD_BTN_EXIT, EXIT_TEXT, u"BtnExit");
    Button(VN_TRADE_BUY_CHILD_BTN_QUOTE, QUOTE_TEXT, u"BtnRequestQuote");
    FrameCreate(m_frame, GOLD_STYLES, VN_TRADE_BUY_CHILD_GOLD, &GmGoldProc, nullptr, u"GoldInv");
    FrameCreate(m_frame, DETAIL_STYLES, VN_TRADE_BUY_CHILD_DETAIL, &VnTradeBuyItemProc, nullptr,
                u"ItemDetail");
    if (const u32 view = FrameCreate(m_frame, LIST_STYLES, VN_TRADE_BUY_CHILD_LIST, &UiCtlViewProc,
                                     nullptr, u"ListItems")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, LIST_PAGE_STYLES, &CtlFrameListSelectProc, nullptr);
    }
    if (const u32 t = FrameCreate(m_frame, TXT_GOLD_STYLES, VN_TRADE_BUY_CHILD_TXT_GOLD,
                                  &CtlTextProc, const_cast<char16_t*>(TextEncode(TXT_GOLD_TEXT)),
                                  u"TxtGoldLabel")) {
      u32 color = TXT_GOLD_COLOR;
      FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    }
    FrameCreate(m_frame, 0, VN_TRADE_BUY_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(m_kind == 14 ? HELP_TEXT_KIND_14 : HELP_TEXT)),
                u"TxtHelp");
    FrameCreate(m_frame, 0, VN_TRADE_BUY_CHILD_HELP_QUOTE, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_QUOTE_TEXT)), u"TxtHelpQuote");
    FrameSetForm(m_frame, u"VnTradeBuy");
    Reset();
    for (u32 id : {UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_STOCK,
                   UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_VENDOR_QUOTE, UI_MSG_ITEM_GOLD_CARRIED})
      FrameRegisterMessage(m_frame, id);
  }

  void OnDestroy() override {
    if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
      CharCliCancelQuote(VN_SERVICE_TRADE_BUY);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    if (n->childId >= VN_TRADE_BUY_CHILD_PROF_FIRST &&
        n->childId < VN_TRADE_BUY_CHILD_PROF_FIRST + VN_TRADE_BUY_PROF_BUTTONS) {
      if (n->notifyId == CTLBTN_NOTIFY_CHECKED) {
        u32 profession = NO_PROFESSION;
        FrameSendMessage(n->frameId, VN_VALUE_BUTTON_MSG_GET, nullptr, &profession);
        Filter(profession);
      }
      return;
    }
    switch (n->childId) {
      case VN_TRADE_BUY_CHILD_BTN_QUOTE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          RequestQuote();
        break;
      case VN_TRADE_BUY_CHILD_BTN_BUY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Buy();
        break;
      case VN_TRADE_BUY_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case VN_TRADE_BUY_CHILD_LIST:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
          Enable(VN_TRADE_BUY_CHILD_BTN_QUOTE, m_state == VN_TRADE_STATE_IDLE);
        } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
          if (m_state != VN_TRADE_STATE_TRANSACTING)
            Reset();
        }
        break;
    }
  }

  void OnUiMessage(u32 id, const void* msg) {
    switch (id) {
      case UI_MSG_VENDOR_STOCK:
        if (const auto* s = static_cast<const UiMsgVendorStock*>(msg);
            s && s->service == VN_SERVICE_TRADE_BUY)
          OnStock(*s);
        return;
      case UI_MSG_VENDOR_QUOTE:
        if (const auto* q = static_cast<const UiMsgAgentWord*>(msg);
            q && m_state == VN_TRADE_STATE_REQUESTING && q->agent == m_quoteItem)
          OnQuote(q->value);
        return;
      case UI_MSG_ITEM_GOLD_CARRIED:
        if (m_state == VN_TRADE_STATE_HAVE_QUOTE)
          Enable(VN_TRADE_BUY_CHILD_BTN_BUY, ItemCliGetGold() >= m_quotePrice);
        return;
      case UI_MSG_VENDOR_TRANSACTION_DONE: {
        const auto* d = static_cast<const UiMsgValue*>(msg);
        if (!d || d->value != VN_SERVICE_TRADE_BUY || m_state != VN_TRADE_STATE_TRANSACTING)
          return;
        if (const u32 entry = Entry(m_quoteItem))
          FrameSendMessage(entry, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(m_quotePrice), nullptr);
        Reset();
        VnPlaySound(VN_SOUND_BUY);
        return;
      }
      case UI_MSG_VENDOR_TRANSACTION_FAILED: {
        const auto* f = static_cast<const UiMsgAgentWord*>(msg);
        if (!f || f->agent != VN_SERVICE_TRADE_BUY ||
            (m_state != VN_TRADE_STATE_REQUESTING && m_state != VN_TRADE_STATE_TRANSACTING))
          return;
        if (const u32 old = Child(VN_TRADE_BUY_CHILD_FAILURE))
          FrameDestroy(old);
        if (f->value == VN_REASON_ITEM_GONE && List())
          FrameSendMessage(List(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(m_quoteItem), nullptr);
        const std::u16string text = TextEncode(VnTransactionErrorText(f->agent, f->value));
        UiMessageDialogCreate(m_frame, VN_TRADE_BUY_CHILD_FAILURE, text.c_str(), false, false);
        Reset();
        return;
      }
    }
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 List() const {
    const u32 view = Child(VN_TRADE_BUY_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }
  u32 Entry(u32 item) const { return List() ? CtlFrameListGetItemFrameId(List(), item) : 0; }
  bool HasSelection() const {
    u32 code = 0;
    return List() && CtlFrameListGetSelection(List(), &code);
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

  void Reset() {
    if (m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING)
      CharCliCancelQuote(VN_SERVICE_TRADE_BUY);
    if (m_state != VN_TRADE_STATE_IDLE) {
      m_state = VN_TRADE_STATE_IDLE;
      m_quoteItem = 0;
      m_quotePrice = 0;
    }
    if (const u32 detail = Child(VN_TRADE_BUY_CHILD_DETAIL)) {
      CtlSendMsg72Void(detail);
      FrameShow(detail, false);
    }
    Show(VN_TRADE_BUY_CHILD_HELP_QUOTE, true);
    Show(VN_TRADE_BUY_CHILD_BTN_QUOTE, true);
    Enable(VN_TRADE_BUY_CHILD_BTN_BUY, false);
    Enable(VN_TRADE_BUY_CHILD_BTN_QUOTE, HasSelection());
  }

  void OnStock(const UiMsgVendorStock& s) {
    Reset();
    const u32 list = List();
    if (!list)
      return;
    CtlSendMsg70Void(list);
    for (u32 i = 0; i < s.count && s.items && s.prices; ++i) {
      u32 item = s.items[i];
      if (!item || !ItemCliValidate(item)) {
        LogPrintfAnsi(2, "Vendor: the trader's item %u is unknown, not listed", item);
        continue;
      }
      const u32 entry = CtlFrameListAddItem(list, 0, item, &VnTradeBuyItemProc, &item);
      if (!entry)
        continue;
      CtlSendMsg76(entry, reinterpret_cast<void*>(unsigned_ptr(m_bundle)));
      FrameSendMessage(entry, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(s.prices[i]), nullptr);
    }
    if (!m_professionFilter)
      return;
    // A player of no known profession has none.
    u32 primary = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
    if (primary >= NO_PROFESSION)
      primary = 0;
    for (u32 i = VN_TRADE_BUY_PROF_BUTTONS; i-- > 0;) {
      if (BUTTON_PROFESSIONS[i] != primary)
        continue;
      if (const u32 b = Child(VN_TRADE_BUY_CHILD_PROF_FIRST + i))
        FrameSendMessage(b, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
      Filter(primary);
      return;
    }
  }

  void Filter(u32 profession) {
    const u32 list = List();
    if (!list)
      return;
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      CtlFrameListShowItem(list, code, VnTraderProfessionShown(ItemCliGetProfession(code), profession));
      const u32 previous = code;
      frame = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, previous, &frame, &code);
    }
  }

  void RequestQuote() {
    u32 item = 0;
    const bool selected = List() && CtlFrameListGetSelection(List(), &item);
    ASSERTMSG(m_state == VN_TRADE_STATE_IDLE && selected, "STATE_IDLE == m_state");
    if (m_state != VN_TRADE_STATE_IDLE || !selected)
      return;
    CharCliRequestQuote(VN_SERVICE_TRADE_BUY, 0, 0, 0, nullptr, 0, 1, &item);
    Enable(VN_TRADE_BUY_CHILD_BTN_QUOTE, false);
    m_state = VN_TRADE_STATE_REQUESTING;
    m_quoteItem = item;
  }

  void OnQuote(u32 price) {
    m_state = VN_TRADE_STATE_HAVE_QUOTE;
    m_quotePrice = price;
    const u32 entry = Entry(m_quoteItem);
    u32 item = 0;
    if (entry)
      CtlSendMsg73Out(entry, &item);
    ASSERTMSG(item, "quoteItem");
    if (const u32 detail = Child(VN_TRADE_BUY_CHILD_DETAIL)) {
      FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
      CtlSendMsg76(detail, reinterpret_cast<void*>(unsigned_ptr(m_bundle)));
      FrameSendMessage(detail, VN_TRADE_ENTRY_MSG_PRICE, FrameMsgValue(price), nullptr);
      FrameShow(detail, true);
    }
    Show(VN_TRADE_BUY_CHILD_BTN_QUOTE, false);
    Show(VN_TRADE_BUY_CHILD_HELP_QUOTE, false);
    Enable(VN_TRADE_BUY_CHILD_BTN_BUY, ItemCliGetGold() >= m_quotePrice);
  }

  void Buy() {
    ASSERTMSG(m_state == VN_TRADE_STATE_HAVE_QUOTE && m_quoteItem, "STATE_HAVE_QUOTE == m_state");
    if (m_state != VN_TRADE_STATE_HAVE_QUOTE || !m_quoteItem)
      return;
    CharCliTransactItems(VN_SERVICE_TRADE_BUY, m_quotePrice, 0, nullptr, nullptr, 0, 1,
                         &m_quoteItem, nullptr);
    m_state = VN_TRADE_STATE_TRANSACTING;
    Enable(VN_TRADE_BUY_CHILD_BTN_BUY, false);
  }

  u32 m_kind = 0;
  u32 m_bundle = 1;
  bool m_professionFilter = false;
  u32 m_state = VN_TRADE_STATE_NONE;
  u32 m_quoteItem = 0;
  u32 m_quotePrice = 0;
};

bool CVnTradeBuy::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case VN_PAGE_MSG_TAB_CHANGED:
      if (CVnTradeBuy* self = UiCtlInstanceGetAs<CVnTradeBuy>(hdr))
        self->Reset();
      return true;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
    case UI_MSG_VENDOR_STOCK:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
    case UI_MSG_VENDOR_QUOTE:
    case UI_MSG_ITEM_GOLD_CARRIED:
      if (CVnTradeBuy* self = UiCtlInstanceGetAs<CVnTradeBuy>(hdr))
        self->OnUiMessage(hdr->msgId, msg);
      return true;
  }
  return false;
}

// The trader's entries: the price of one bundle once the trader names it.
class CVnTradeBuyItem : public CVnItem {
 public:
  void SetPrice(u32 price) {
    if (const u32 gold = Child(VN_TRADE_ENTRY_CHILD_GOLD)) {
      FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(price), nullptr);
      if (!IsDetail())
        FrameShow(gold, price != 0);
    }
    if (const u32 unknown = Child(VN_TRADE_ENTRY_CHILD_UNKNOWN))
      FrameShow(unknown, price == 0);
  }
};

}  // namespace vntradebuy_impl

bool VnTraderProfessionShown(u32 itemProfession, u32 profession) {
  if (profession == 0)
    return itemProfession == 0 || itemProfession == vntradebuy_impl::NO_PROFESSION;
  return itemProfession == profession;
}

u32 VnTradeBuyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vntradebuy_impl::CVnTradeBuy>(hdr, msg, param);
}

u32 VnTradeBuyItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vntradebuy_impl;
  auto factory = []() -> CVnItem* { return new v::CVnTradeBuyItem(); };
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 frame = hdr->frameId;
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      if (const u32 gold = FrameCreate(frame, detail ? v::ENTRY_GOLD_DETAIL_STYLES : 0,
                                       VN_TRADE_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr, u"Gold"))
        FrameShow(gold, detail);
      if (!detail) {
        if (const u32 t = FrameCreate(frame, v::ENTRY_TEXT_STYLES, VN_TRADE_ENTRY_CHILD_LABEL,
                                      &CtlTextProc,
                                      const_cast<char16_t*>(TextEncode(v::ENTRY_LABEL_TEXT)),
                                      u"TxtGoldLabel")) {
          u32 color = v::ENTRY_LABEL_COLOR;
          FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
        }
        FrameCreate(frame, v::ENTRY_TEXT_STYLES, VN_TRADE_ENTRY_CHILD_UNKNOWN, &CtlTextProc,
                    const_cast<char16_t*>(TextEncode(v::ENTRY_UNKNOWN_TEXT)), u"TxtGoldUnknown");
      }
      const u32 result = VnItemHandle(hdr, msg, param, factory);
      if (FrameIsValid(frame))
        FrameSetForm(frame, detail ? u"VnTradeBuy-Item-Detail" : u"VnTradeBuy-Item");
      return result;
    }
    case VN_TRADE_ENTRY_MSG_PRICE:
      if (auto* e = static_cast<v::CVnTradeBuyItem*>(VnItemGet(hdr->frameId)))
        e->SetPrice(FrameMsgValueOf(msg));
      return 0;
  }
  return VnItemHandle(hdr, msg, param, factory);
}
