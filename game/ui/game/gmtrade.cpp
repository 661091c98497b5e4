// The trade window.
#include "game/ui/game/gmtrade.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/item/cli/itemcli.h"
#include "game/trade/cli/tradecli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltextshy.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmtradecart.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmtrade_impl {

constexpr u32 COMM_NOTICE = 10;
constexpr u32 STYLE_BUTTON = 0x20300;
constexpr u32 STYLE_TEXT = 0x20300;
constexpr u32 STYLE_TIP_TEXT = 0x24300;
constexpr u32 STYLE_PROMPT = 0x40300;
constexpr u32 STYLE_CART_PARTNER = 0x1300;
constexpr u32 STYLE_CART_PLAYER = 0x300;
constexpr u32 STYLE_GOLD_PARTNER = 0x80300;
constexpr u32 STYLE_GOLD_EDIT = 0x4300;
constexpr u32 COLOR_WARNING = 0xFFFC423B;
constexpr u32 WARNING_TEXT_FLAGS = 8;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float GOLD_ROW_HEIGHT = 14;
constexpr u32 NAME_FLAGS_PLAIN = 1;
constexpr u32 NAME_FLAGS_STACK = 1027;
constexpr u32 NOTIFY_CLOSED = 6;
constexpr u32 NOTIFY_RESIZED = 7;
constexpr u32 NOTIFY_CLICK = 6;
constexpr u32 NOTIFY_CONFIRM_YES = DLG_MSG_NOTIFY_BTN_6;

// The trade UI messages the window registers, by the names the trade
// client gives them.
constexpr u32 TRADE_MESSAGES[] = {
    UI_MSG_TRADE_ENDED_BY_RESULT, UI_MSG_TRADE_PARTNER_GOLD, UI_MSG_TRADE_CLOSED,
    UI_MSG_TRADE_PARTNER_NOTICE,  UI_MSG_TRADE_PARTNER_RESET, UI_MSG_TRADE_RESULT_NOTICE,
    UI_MSG_TRADE_STATUS,          UI_MSG_TRADE_REFUSED,       UI_MSG_TRADE_DONE,
};

void (*s_soundProc)(u32) = nullptr;

class CTradeFrame;
// The live windows, for the getters.
std::vector<CTradeFrame*> s_live;

void PlaySound(u32 fileId) {
  if (s_soundProc)
    return s_soundProc(fileId);
  char16_t name[8];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

u32 Word(const void* msg, u32 index) {
  if (!msg)
    return 0;
  u32 w;
  std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, 4);
  return w;
}

float Measure(u32 child, float availWidth, float* width) {
  float out[2] = {};
  const float avail[2] = {availWidth, 100000};
  if (child)
    FrameMeasure(out, child, avail);
  if (width)
    *width = out[0];
  return out[1];
}

const char* TransactionName(u32 t) {
  static const char* const NAMES[] = {"none",   "cancel", "accept", "reopen",
                                      "add",    "remove", "offer",  "retract"};
  return t < 8 ? NAMES[t] : "?";
}

class CTradeFrame : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  u32 m_partnerFlags = 0;
  u32 m_partnerOfferCount = 0;
  u32 m_partner = 0;
  std::vector<u32> m_revokeQueue;
  u32 m_tradeState = GM_TRADE_STATE_NONE;
  u32 m_tradeTransaction = GM_TRADE_TRANSACT_NONE;

  void OnCloseQuery(void* veto) override {
    if (veto)
      *static_cast<u32*>(veto) = 1;
    if (TradeCliIsRequestPending())
      return;
    Call(GM_TRADE_TRANSACT_CANCEL, TradeCliCancel());
  }

  void OnDestroy() override { s_live.erase(std::remove(s_live.begin(), s_live.end(), this), s_live.end()); }

  void OnCreate(void* createParam) override {
    const auto* create =
        createParam ? static_cast<const GmTradeCreate*>(*static_cast<void**>(createParam)) : nullptr;
    if (!create) {
      LogPrintfAnsi(1, "Trade window: created without its record");
      return;
    }
    m_partner = create->partner;
    s_live.push_back(this);
    for (u32 id : TRADE_MESSAGES)
      FrameRegisterMessage(m_frame, id);
    if (create->prompt) {
      m_tradeState = GM_TRADE_STATE_NONE;
      const std::u16string prompt = NameText(GM_TRADE_TEXT_PROMPT);
      FrameCreate(m_frame, STYLE_PROMPT, GM_TRADE_CHILD_TXT_PROMPT, &CtlTextProc,
                  const_cast<char16_t*>(prompt.c_str()), u"TxtPrompt");
      Button(GM_TRADE_CHILD_BTN_VIEW, GM_TRADE_TEXT_VIEW, u"BtnView");
      Button(GM_TRADE_CHILD_BTN_DECLINE, GM_TRADE_TEXT_DECLINE, u"BtnDecline");
    } else {
      m_tradeState = GM_TRADE_STATE_COMPOSING;
      TradeCliSetPartnerName(CharCliPlayerGetSecondName(m_partner));
      CreateOfferControls();
    }
    FrameSetTitle(m_frame, NameText(GM_TRADE_TEXT_TITLE).c_str());
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case GM_TRADE_CHILD_BTN_MODIFY:
        if (n->notifyId == NOTIFY_CLICK)
          OnModify();
        return;
      case GM_TRADE_CHILD_BTN_CANCEL:
      case GM_TRADE_CHILD_BTN_DECLINE:
        if (n->notifyId == NOTIFY_CLICK)
          FrameClose(m_frame);
        return;
      case GM_TRADE_CHILD_BTN_ACCEPT:
        if (n->notifyId == NOTIFY_CLICK && !TradeCliIsRequestPending())
          ConfirmAccept();
        return;
      case GM_TRADE_CHILD_CART_PLAYER:
        if (n->notifyId == GM_TRADE_CART_NOTIFY_ADDED)
          OnItemPut(n);
        else if (n->notifyId == GM_TRADE_CART_NOTIFY_REMOVED && n->value &&
                 m_tradeState != GM_TRADE_STATE_FROZEN) {
          m_revokeQueue.push_back(n->value);
          ProcessRevokeQueue();
        }
        return;
      case GM_TRADE_CHILD_GOLD_EDIT_PLAYER:
        if (n->notifyId == GM_GOLD_EDIT_NOTIFY_VALUE) {
          if (m_tradeState == GM_TRADE_STATE_COMPOSING || m_tradeState == GM_TRADE_STATE_FROZEN ||
              !m_revokeQueue.empty())
            return;
          u32 gold = 0, count = 0;
          const TradeItem* items = nullptr;
          TradeCliGetOwnOffer(&gold, &count, &items);
          if (n->value < gold) {
            m_revokeQueue.push_back(0);
            ProcessRevokeQueue();
          }
        }
        return;
      case GM_TRADE_CHILD_CONFIRM:
        if (n->notifyId == NOTIFY_CONFIRM_YES)
          Accept();
        return;
      case GM_TRADE_CHILD_BTN_VIEW:
        if (n->notifyId == NOTIFY_CLICK && m_tradeState == GM_TRADE_STATE_NONE)
          OpenOffer();
        return;
    }
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (m)
      Layout(m->width, m->height);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (m && m->outDims)
      Measure(m->availWidth, m->outDims);
  }

  // ---- UI messages ----

  void OnUiMessage(u32 id, const void* msg) {
    const bool set = m_tradeState != GM_TRADE_STATE_NONE;
    switch (id) {
      case UI_MSG_TRADE_ENDED_BY_RESULT:
        return Close(set);
      case UI_MSG_TRADE_PARTNER_GOLD:
        m_partnerFlags |= GM_TRADE_PARTNER_SUBMITTED;
        if (set) {
          FrameEnable(Child(GM_TRADE_CHILD_BTN_ACCEPT), m_tradeState == GM_TRADE_STATE_OFFERED);
          RefreshPartnerOffer();
        }
        return;
      case UI_MSG_TRADE_CLOSED: {
        PostCompletedLines();
        TradeCliSetPartnerName(nullptr);
        const u32 frame = m_frame;
        FrameNotify(frame, NOTIFY_CLOSED, 0, 0);
        if (FrameIsValid(frame))
          FrameDestroy(frame);
        PlaySound(GM_TRADE_SOUND_COMPLETED);
        return;
      }
      case UI_MSG_TRADE_PARTNER_NOTICE:
        CommCliPostText(COMM_NOTICE, NameText(GM_TRADE_TEXT_PARTNER_NOTICE).c_str());
        return;
      case UI_MSG_TRADE_PARTNER_RESET:
        m_partnerFlags = (m_partnerFlags & ~GM_TRADE_PARTNER_SUBMITTED) | GM_TRADE_PARTNER_MODIFIED;
        // An open confirmation was about the offer that just changed: its
        // OK must not accept an offer the player never saw.
        if (const u32 confirm = Child(GM_TRADE_CHILD_CONFIRM))
          FrameDestroy(confirm);
        if (set) {
          if (m_tradeState == GM_TRADE_STATE_ACCEPTED)
            m_tradeState = GM_TRADE_STATE_OFFERED;
          RefreshPartnerOffer();
          UpdateAcceptButton();
        }
        return;
      case UI_MSG_TRADE_RESULT_NOTICE:
        m_tradeState = GM_TRADE_STATE_FROZEN;
        if (const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER))
          FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_LOCKED, FrameMsgValue(1), nullptr);
        if (const u32 edit = Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER))
          FrameSendMessage(edit, GM_GOLD_EDIT_MSG_FOLLOW, FrameMsgValue(0), nullptr);
        // Withdrawals still queued can no longer be sent: dropped, so the
        // window does not wait on them with its controls disabled.
        m_revokeQueue.clear();
        if (m_tradeTransaction == GM_TRADE_TRANSACT_NONE)
          RestoreControls();
        return;
      case UI_MSG_TRADE_STATUS:
        m_partnerOfferCount = Word(msg, 0);
        if (set && !(m_partnerFlags & GM_TRADE_PARTNER_SUBMITTED))
          UpdatePartnerStatus();
        return;
      case UI_MSG_TRADE_REFUSED:
        return EndTransaction(false);
      case UI_MSG_TRADE_DONE:
        return EndTransaction(true);
    }
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  // A text with the partner's name (and a number) as parameters.
  std::u16string NameText(u32 textId) const {
    const char16_t* name = CharCliPlayerGetName(m_partner);
    const std::u16string coded = name ? name : TextEncode(GM_TRADE_TEXT_EMPTY);
    return TextEncodeParams(textId, TEXT_PARAM_CODED1, coded.c_str());
  }
  std::u16string NameCountText(u32 textId, u32 count) const {
    const char16_t* name = CharCliPlayerGetName(m_partner);
    const std::u16string coded = name ? name : TextEncode(GM_TRADE_TEXT_EMPTY);
    return TextEncodeParams(textId, TEXT_PARAM_CODED1, coded.c_str(), TEXT_PARAM_NUM1, count);
  }

  u32 Button(u32 id, u32 textId, const char16_t* name) {
    return FrameCreate(m_frame, STYLE_BUTTON, id, &UiCtlBtnProc,
                       const_cast<char16_t*>(TextEncode(textId)), name);
  }
  u32 Text(u32 id, u32 styles, const std::u16string& coded, const char16_t* name,
           FrameProc proc = &CtlTextProc) {
    return FrameCreate(m_frame, styles, id, proc, const_cast<char16_t*>(coded.c_str()), name);
  }

  void CreateOfferControls() {
    Button(GM_TRADE_CHILD_BTN_MODIFY, GM_TRADE_TEXT_SUBMIT, u"BtnModify");
    Button(GM_TRADE_CHILD_BTN_CANCEL, GM_TRADE_TEXT_CANCEL, u"BtnCancel");
    Button(GM_TRADE_CHILD_BTN_ACCEPT, GM_TRADE_TEXT_ACCEPT, u"BtnAccept");
    Text(GM_TRADE_CHILD_TXT_PARTNER_OFFER, STYLE_TEXT, NameText(GM_TRADE_TEXT_PARTNER_OFFER),
         u"TxtPartnerOffer");
    FrameCreate(m_frame, STYLE_GOLD_PARTNER, GM_TRADE_CHILD_GOLD_PARTNER, &GmGoldProc, nullptr,
                u"GoldPartner");
    if (const u32 modifying = Text(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING, STYLE_TIP_TEXT,
                                   NameCountText(GM_TRADE_TEXT_COMPOSING, 0),
                                   u"TxtPartnerModifying"))
      FrameAddClass(modifying, &UiCtlTipProc, 0);
    if (const u32 warn = Text(GM_TRADE_CHILD_TXT_WARN_MODIFIED, STYLE_TIP_TEXT,
                              TextEncode(GM_TRADE_TEXT_WARN_MODIFIED), u"TxtWarnModified",
                              &UiCtlTextShyProc)) {
      FrameAddClass(warn, &UiCtlTipProc, 0);
      u32 color = COLOR_WARNING;
      FrameSendMessage(warn, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      FrameSendMessage(warn, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(WARNING_TEXT_FLAGS), nullptr);
      FrameSetLayer(warn, 1);
      FrameSendMessage(warn, UI_TEXT_SHY_MSG_WATCH, FrameMsgValue(GM_TRADE_CHILD_CART_PARTNER),
                       nullptr);
    }
    Text(GM_TRADE_CHILD_TXT_PLAYER_OFFER, STYLE_TEXT, TextEncode(GM_TRADE_TEXT_PLAYER_OFFER),
         u"TxtPlayerOffer");
    if (const u32 edit = FrameCreate(m_frame, STYLE_GOLD_EDIT, GM_TRADE_CHILD_GOLD_EDIT_PLAYER,
                                     &GmGoldEditProc, nullptr, u"GoldEditPlayer"))
      FrameSendMessage(edit, GM_GOLD_EDIT_MSG_FOLLOW, FrameMsgValue(1), nullptr);
    FrameCreate(m_frame, STYLE_CART_PARTNER, GM_TRADE_CHILD_CART_PARTNER, &GmTradeCartProc, nullptr,
                u"CartPartner");
    FrameCreate(m_frame, STYLE_CART_PLAYER, GM_TRADE_CHILD_CART_PLAYER, &GmTradeCartProc, nullptr,
                u"CartPlayer");
    UpdateAcceptButton();
    RefreshPartnerOffer();
    if (!(m_partnerFlags & GM_TRADE_PARTNER_SUBMITTED))
      UpdatePartnerStatus();
  }

  void OpenOffer() {
    m_tradeState = GM_TRADE_STATE_COMPOSING;
    for (u32 id : {GM_TRADE_CHILD_TXT_PROMPT, GM_TRADE_CHILD_BTN_DECLINE, GM_TRADE_CHILD_BTN_VIEW})
      if (const u32 child = Child(id))
        FrameDestroy(child);
    CreateOfferControls();
    TradeCliSetPartnerName(CharCliPlayerGetSecondName(m_partner));
    FrameNotify(m_frame, NOTIFY_RESIZED, 0, 0);
  }

  void RefreshPartnerOffer() {
    if (m_tradeState == GM_TRADE_STATE_NONE)
      return;
    const bool submitted = m_partnerFlags & GM_TRADE_PARTNER_SUBMITTED;
    FrameShow(Child(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING), !submitted);
    for (u32 id : {GM_TRADE_CHILD_TXT_PARTNER_OFFER, GM_TRADE_CHILD_GOLD_PARTNER,
                   GM_TRADE_CHILD_CART_PARTNER})
      FrameShow(Child(id), submitted);
    FrameShow(Child(GM_TRADE_CHILD_TXT_WARN_MODIFIED),
              submitted && (m_partnerFlags & GM_TRADE_PARTNER_MODIFIED));
    u32 gold = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    FrameSendMessage(Child(GM_TRADE_CHILD_GOLD_PARTNER), GM_GOLD_MSG_SET_AMOUNT,
                     FrameMsgValue(gold), nullptr);
    const u32 cart = Child(GM_TRADE_CHILD_CART_PARTNER);
    FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_ALL, nullptr, nullptr);
    for (u32 i = 0; i < count; ++i) {
      u32 words[2] = {items[i].item, items[i].quantity};
      FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, words, nullptr);
    }
  }

  void UpdatePartnerStatus() {
    const u32 textId = (m_partnerFlags & GM_TRADE_PARTNER_MODIFIED) ? GM_TRADE_TEXT_PARTNER_CHANGED
                                                                    : GM_TRADE_TEXT_COMPOSING;
    if (const u32 text = Child(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING))
      CtlTextSetCodedText(text, NameCountText(textId, m_partnerOfferCount).c_str());
  }

  void UpdateAcceptButton() {
    FrameEnable(Child(GM_TRADE_CHILD_BTN_ACCEPT),
                m_tradeState == GM_TRADE_STATE_OFFERED &&
                    (m_partnerFlags & GM_TRADE_PARTNER_SUBMITTED));
  }

  void ConfirmAccept() {
    u32 gold = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    std::u16string valuable, custom;
    for (u32 i = 0; i < count; ++i) {
      const u32 item = items[i].item;
      const ItemCliData* data = ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
      std::u16string* list = nullptr;
      if (data && (data->flags & GM_TRADE_ITEM_FLAG_VALUABLE))
        list = &valuable;
      else if (data && ItemCliHasCustomName(item))
        list = &custom;
      if (!list)
        continue;
      const char16_t* name = ItemCliIsDetailed(item) ? ItemCliGetName(item, NAME_FLAGS_PLAIN, 0)
                                                     : nullptr;
      *list = TextAppendCoded(list->c_str(), name ? name : TextEncode(GM_TRADE_TEXT_EMPTY));
      if (i + 1 < count)
        *list = TextAppend(list->c_str(), GM_TRADE_TEXT_LINE);
    }
    if (valuable.empty() && custom.empty())
      return Accept();
    std::u16string text;
    if (!custom.empty()) {
      text = TextEncode(GM_TRADE_TEXT_CUSTOM_NAMES);
      text = TextAppendCoded(text.c_str(), custom.c_str());
      text = TextAppend(text.c_str(), GM_TRADE_TEXT_LINE);
      text = TextAppend(text.c_str(), GM_TRADE_TEXT_LINE);
    }
    if (!valuable.empty()) {
      text = TextAppend(text.c_str(), GM_TRADE_TEXT_VALUABLE);
      text = TextAppendCoded(text.c_str(), valuable.c_str());
      text = TextAppend(text.c_str(), GM_TRADE_TEXT_LINE);
      text = TextAppend(text.c_str(), GM_TRADE_TEXT_LINE);
    }
    text = TextAppend(text.c_str(), GM_TRADE_TEXT_CONFIRM);
    if (const u32 old = Child(GM_TRADE_CHILD_CONFIRM))
      FrameDestroy(old);
    UiCtlDlgAsk(m_frame, GM_TRADE_STYLE_CONFIRM, GM_TRADE_CHILD_CONFIRM, text.c_str(),
                GM_TRADE_TEXT_YES, GM_TRADE_TEXT_NO);
  }

  void Accept() { Call(GM_TRADE_TRANSACT_ACCEPT, TradeCliSubmitOffer()); }

  void OnModify() {
    if (TradeCliIsRequestPending())
      return;
    switch (m_tradeState) {
      case GM_TRADE_STATE_COMPOSING: {
        u32 amount = 0;
        FrameSendMessage(Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER), GM_GOLD_EDIT_MSG_GET_VALUE,
                         nullptr, &amount);
        Call(GM_TRADE_TRANSACT_OFFER, TradeCliOfferGold(amount));
        return;
      }
      case GM_TRADE_STATE_OFFERED:
        Call(GM_TRADE_TRANSACT_RETRACT, TradeCliRetractGold());
        return;
      case GM_TRADE_STATE_ACCEPTED:
        Call(GM_TRADE_TRANSACT_REOPEN, TradeCliAccept());
        return;
    }
  }

  void OnItemPut(const FrameNotifyRecord* n) {
    const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    if (TradeCliIsRequestPending()) {
      FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_LAST, nullptr, nullptr);
      return;
    }
    const u32* words = reinterpret_cast<const u32*>(n->param);
    const u32 item = words ? words[0] : n->value;
    const u32 quantity = words ? words[1] : 0;
    if (!Call(GM_TRADE_TRANSACT_ADD_ITEM, TradeCliAddItem(item, quantity)))
      FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_LAST, nullptr, nullptr);
  }

  // Begins the transaction when the trade client took the request; a
  // refusal is logged and counts as the request failing.
  bool Call(u32 transaction, bool accepted) {
    if (accepted) {
      BeginTransaction(transaction);
      return true;
    }
    LogPrintfAnsi(1, "Trade window: the trade client refused the %s request (state %u)",
                  TransactionName(transaction), m_tradeState);
    return false;
  }

  void BeginTransaction(u32 transaction) {
    ASSERTMSG(m_tradeTransaction == GM_TRADE_TRANSACT_NONE,
              "m_tradeTransaction == TRADE_TRANSACT_NONE");
    m_tradeTransaction = transaction;
    if (const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER))
      FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_DISABLED, FrameMsgValue(1), nullptr);
    for (u32 id : {GM_TRADE_CHILD_GOLD_EDIT_PLAYER, GM_TRADE_CHILD_BTN_ACCEPT,
                   GM_TRADE_CHILD_BTN_CANCEL, GM_TRADE_CHILD_BTN_MODIFY, GM_TRADE_CHILD_BTN_VIEW,
                   GM_TRADE_CHILD_BTN_DECLINE})
      if (const u32 child = Child(id))
        FrameEnable(child, false);
  }

  void EndTransaction(bool success) {
    if (m_tradeTransaction == GM_TRADE_TRANSACT_NONE)
      return;
    const u32 before = m_tradeState;
    const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    switch (m_tradeTransaction) {
      case GM_TRADE_TRANSACT_CANCEL:
        if (success)
          m_tradeState = GM_TRADE_STATE_CLOSING;
        break;
      case GM_TRADE_TRANSACT_ACCEPT:
        if (success)
          m_tradeState = GM_TRADE_STATE_ACCEPTED;
        break;
      case GM_TRADE_TRANSACT_REOPEN:
      case GM_TRADE_TRANSACT_RETRACT:
        if (success)
          m_tradeState = GM_TRADE_STATE_COMPOSING;
        break;
      case GM_TRADE_TRANSACT_ADD_ITEM:
        FrameSendMessage(cart, success ? GM_TRADE_CART_MSG_CLEAR_MARK : GM_TRADE_CART_MSG_REMOVE_LAST,
                         nullptr, nullptr);
        break;
      case GM_TRADE_TRANSACT_REMOVE_ITEM:
        if (!m_revokeQueue.empty())
          m_revokeQueue.erase(m_revokeQueue.begin());
        break;
      case GM_TRADE_TRANSACT_OFFER:
        if (success)
          m_tradeState = GM_TRADE_STATE_OFFERED;
        break;
    }
    m_tradeTransaction = GM_TRADE_TRANSACT_NONE;
    if (m_tradeState == GM_TRADE_STATE_CLOSING)
      return Close(before != GM_TRADE_STATE_NONE);
    ProcessRevokeQueue();
    if (!m_revokeQueue.empty() || m_tradeTransaction != GM_TRADE_TRANSACT_NONE)
      return;  // a withdrawal step is under way; the controls stay disabled
    RestoreControls();
  }

  void RestoreControls() {
    if (const u32 modify = Child(GM_TRADE_CHILD_BTN_MODIFY)) {
      const u32 label = m_tradeState == GM_TRADE_STATE_COMPOSING ? GM_TRADE_TEXT_SUBMIT
                        : (m_tradeState == GM_TRADE_STATE_OFFERED ||
                           m_tradeState == GM_TRADE_STATE_ACCEPTED)
                            ? GM_TRADE_TEXT_MODIFY
                            : GM_TRADE_TEXT_EMPTY;
      FrameSendMessage(modify, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(label)),
                       nullptr);
    }
    const bool composing = m_tradeState == GM_TRADE_STATE_COMPOSING;
    if (const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER))
      FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_DISABLED, FrameMsgValue(composing ? 0 : 1),
                       nullptr);
    if (const u32 edit = Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER))
      FrameEnable(edit, composing);
    for (u32 id : {GM_TRADE_CHILD_BTN_CANCEL, GM_TRADE_CHILD_BTN_MODIFY, GM_TRADE_CHILD_BTN_VIEW,
                   GM_TRADE_CHILD_BTN_DECLINE})
      if (const u32 child = Child(id))
        FrameEnable(child, true);
    UpdateAcceptButton();
  }

  // Withdrawing from a submitted offer takes up to three requests in turn.
  void ProcessRevokeQueue() {
    // Bounded: each refused removal drops its entry.
    while (!m_revokeQueue.empty() && !TradeCliIsRequestPending() &&
           m_tradeTransaction == GM_TRADE_TRANSACT_NONE) {
      switch (m_tradeState) {
        case GM_TRADE_STATE_COMPOSING: {
          while (!m_revokeQueue.empty() && m_revokeQueue.front() == 0)
            m_revokeQueue.erase(m_revokeQueue.begin());
          if (m_revokeQueue.empty())
            return;
          if (Call(GM_TRADE_TRANSACT_REMOVE_ITEM, TradeCliRemoveItem(m_revokeQueue.front())))
            return;
          m_revokeQueue.erase(m_revokeQueue.begin());
          continue;
        }
        case GM_TRADE_STATE_OFFERED:
          if (!Call(GM_TRADE_TRANSACT_RETRACT, TradeCliRetractGold()))
            m_revokeQueue.clear();
          return;
        case GM_TRADE_STATE_ACCEPTED:
          if (!Call(GM_TRADE_TRANSACT_REOPEN, TradeCliAccept()))
            m_revokeQueue.clear();
          return;
        default:
          return;
      }
    }
  }

  void Close(bool wasSet) {
    const u32 frame = m_frame;
    if (wasSet) {
      TradeCliSetPartnerName(nullptr);
      FrameNotify(frame, NOTIFY_CLOSED, 0, 0);
    }
    CommCliPostText(COMM_NOTICE, TextEncode(GM_TRADE_TEXT_CANCELLED));
    if (FrameIsValid(frame))
      FrameDestroy(frame);
    PlaySound(GM_TRADE_SOUND_CANCELLED);
  }

  void PostCompletedLines() {
    struct Side {
      void (*get)(u32*, u32*, const TradeItem**);
      u32 textId;
    };
    const Side sides[2] = {{&TradeCliGetPartnerOffer, GM_TRADE_TEXT_RECEIVED},
                           {&TradeCliGetOwnOffer, GM_TRADE_TEXT_GAVE}};
    for (const Side& side : sides) {
      u32 gold = 0, count = 0;
      const TradeItem* items = nullptr;
      side.get(&gold, &count, &items);
      if (!gold && !count)
        continue;
      std::u16string list;
      for (u32 i = 0; i < count; ++i) {
        if (i)
          list = TextAppend(list.c_str(), GM_TRADE_TEXT_LIST_SEPARATOR);
        const u32 item = items[i].item;
        const ItemCliData* data = ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
        const bool stack = data && (data->flags & GM_TRADE_ITEM_FLAG_STACKED_NAME);
        const char16_t* name = data && ItemCliIsDetailed(item) ? ItemCliGetName(item, stack ? NAME_FLAGS_STACK : NAME_FLAGS_PLAIN,
                                                     stack ? items[i].quantity : 0)
                                    : nullptr;
        list = TextAppendCoded(list.c_str(), name ? name : TextEncode(GM_TRADE_TEXT_EMPTY));
      }
      if (gold) {
        if (count)
          list = TextAppend(list.c_str(), GM_TRADE_TEXT_LIST_SEPARATOR);
        const std::u16string formatted = ItemCliFormatGold(gold, 0);
        list = TextAppendCoded(list.c_str(), formatted.c_str());
      }
      const char16_t* name = CharCliPlayerGetName(m_partner);
      const std::u16string partner = name ? name : TextEncode(GM_TRADE_TEXT_EMPTY);
      CommCliPostText(COMM_NOTICE, TextEncodeParams(side.textId, TEXT_PARAM_CODED1, partner.c_str(),
                                                    TEXT_PARAM_CODED1 + 1, list.c_str()));
    }
  }

  // ---- layout ----

  bool Shown(u32 id) const {
    const u32 child = Child(id);
    return child && FrameIsShown(child);
  }

  static void PlaceChild(u32 child, u32 flags, float margins[4], float width, float height) {
    FrameMarginsParams p = {};
    if (width > 0) {
      p.inputMask |= FrameMarginsParams::INPUT_WIDTH;
      p.width = width;
    }
    if (height > 0) {
      p.inputMask |= FrameMarginsParams::INPUT_HEIGHT;
      p.height = height;
    }
    FrameMarginsPlaceChild(child, flags, margins, &p);
  }

  // The right-aligned button row at the top of the margins; its height.
  float ButtonRow(std::initializer_list<u32> ids, float margins[4]) {
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    float height = 0;
    for (u32 id : ids) {
      const u32 child = Child(id);
      if (!child || !FrameIsShown(child))
        continue;
      float w = 0;
      const float h = gmtrade_impl::Measure(child, 100000, &w);
      PlaceChild(child, FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_X, row,
                 std::max(w, BUTTON_MIN_WIDTH), h);
      height = std::max(height, h);
    }
    return height;
  }

  void Layout(float width, float height) {
    float margins[4] = {0, 0, width, height};
    const float g = FrameGetLineHeight(m_frame) / 2;
    if (m_tradeState == GM_TRADE_STATE_NONE) {
      if (const u32 prompt = Child(GM_TRADE_CHILD_TXT_PROMPT))
        FrameMarginsPlaceChild(prompt,
                               FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y,
                               margins, nullptr);
      FrameMarginsApply(g, FRAME_MARGINS_TOP, margins);
      ButtonRow({GM_TRADE_CHILD_BTN_DECLINE, GM_TRADE_CHILD_BTN_VIEW}, margins);
      return;
    }
    const float full = margins[2] - margins[0];
    // 1. The partner's label and gold.
    if (Shown(GM_TRADE_CHILD_TXT_PARTNER_OFFER) || Shown(GM_TRADE_CHILD_GOLD_PARTNER)) {
      float row[4] = {margins[0], margins[1], margins[2], margins[3]};
      float rowHeight = 0;
      if (Shown(GM_TRADE_CHILD_TXT_PARTNER_OFFER)) {
        const u32 label = Child(GM_TRADE_CHILD_TXT_PARTNER_OFFER);
        float w = 0;
        const float h = std::max(gmtrade_impl::Measure(label, full, &w), GOLD_ROW_HEIGHT);
        PlaceChild(label, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP, row, w, h);
        rowHeight = h;
      }
      if (Shown(GM_TRADE_CHILD_GOLD_PARTNER)) {
        const u32 gold = Child(GM_TRADE_CHILD_GOLD_PARTNER);
        float w = 0;
        gmtrade_impl::Measure(gold, full, &w);
        PlaceChild(gold, FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP, row, w, GOLD_ROW_HEIGHT);
        rowHeight = std::max(rowHeight, GOLD_ROW_HEIGHT);
      }
      FrameMarginsApply(rowHeight, FRAME_MARGINS_TOP, margins);
      FrameMarginsApply(g, FRAME_MARGINS_TOP, margins);
    }
    // 2. The partner's status while composing.
    if (Shown(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING))
      FrameMarginsPlaceChild(Child(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING),
                             FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y,
                             margins, nullptr);
    // 3. The partner's cart, the warning over it.
    if (Shown(GM_TRADE_CHILD_CART_PARTNER)) {
      const u32 cart = Child(GM_TRADE_CHILD_CART_PARTNER);
      float w = 0;
      const float h = gmtrade_impl::Measure(cart, full, &w);
      float area[4] = {margins[0], margins[1], margins[2], margins[3]};
      PlaceChild(cart, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP, area, w, h);
      if (Shown(GM_TRADE_CHILD_TXT_WARN_MODIFIED)) {
        float over[4] = {margins[0], margins[1], margins[2], margins[3]};
        PlaceChild(Child(GM_TRADE_CHILD_TXT_WARN_MODIFIED), FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP,
                   over, w, h);
      }
      FrameMarginsApply(h, FRAME_MARGINS_TOP, margins);
    }
    // 4. Gap.
    FrameMarginsApply(g, FRAME_MARGINS_TOP, margins);
    // 5. The own label and gold entry.
    {
      const u32 label = Child(GM_TRADE_CHILD_TXT_PLAYER_OFFER);
      const u32 edit = Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER);
      float lw = 0, ew = 0;
      const float h = std::max(gmtrade_impl::Measure(label, full, &lw),
                               gmtrade_impl::Measure(edit, full, &ew));
      float row[4] = {margins[0], margins[1], margins[2], margins[3]};
      if (label)
        PlaceChild(label, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP, row, lw, h);
      if (edit)
        PlaceChild(edit, FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP, row, ew, h);
      FrameMarginsApply(h, FRAME_MARGINS_TOP, margins);
      FrameMarginsApply(g, FRAME_MARGINS_TOP, margins);
    }
    // 6. The own cart.
    if (const u32 cart = Child(GM_TRADE_CHILD_CART_PLAYER)) {
      float w = 0;
      const float h = gmtrade_impl::Measure(cart, full, &w);
      float area[4] = {margins[0], margins[1], margins[2], margins[3]};
      PlaceChild(cart, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP, area, w, h);
      FrameMarginsApply(h, FRAME_MARGINS_TOP, margins);
    }
    // 7. The buttons.
    ButtonRow({GM_TRADE_CHILD_BTN_CANCEL, GM_TRADE_CHILD_BTN_MODIFY, GM_TRADE_CHILD_BTN_ACCEPT},
              margins);
  }

  void Measure(float availWidth, float out[2]) {
    float width = 0, height = 0;
    const float g = FrameGetLineHeight(m_frame) / 2;
    auto buttons = [&](std::initializer_list<u32> ids) {
      float w = 0, h = 0;
      for (u32 id : ids) {
        if (!Shown(id))
          continue;
        float bw = 0;
        h = std::max(h, gmtrade_impl::Measure(Child(id), 100000, &bw));
        w += std::max(bw, BUTTON_MIN_WIDTH);
      }
      width = std::max(width, w);
      height += h;
    };
    if (m_tradeState == GM_TRADE_STATE_NONE) {
      float w = 0;
      height += gmtrade_impl::Measure(Child(GM_TRADE_CHILD_TXT_PROMPT), availWidth, &w) + g;
      width = std::max(width, w);
      buttons({GM_TRADE_CHILD_BTN_DECLINE, GM_TRADE_CHILD_BTN_VIEW});
    } else {
      if (Shown(GM_TRADE_CHILD_TXT_PARTNER_OFFER) || Shown(GM_TRADE_CHILD_GOLD_PARTNER)) {
        float lw = 0, gw = 0;
        const float h = Shown(GM_TRADE_CHILD_TXT_PARTNER_OFFER)
                            ? std::max(gmtrade_impl::Measure(Child(GM_TRADE_CHILD_TXT_PARTNER_OFFER),
                                                             availWidth, &lw),
                                       GOLD_ROW_HEIGHT)
                            : GOLD_ROW_HEIGHT;
        if (Shown(GM_TRADE_CHILD_GOLD_PARTNER))
          gmtrade_impl::Measure(Child(GM_TRADE_CHILD_GOLD_PARTNER), availWidth, &gw);
        width = std::max(width, lw + gw);
        height += h + g;
      }
      for (u32 id : {GM_TRADE_CHILD_TXT_PARTNER_MODIFYING, GM_TRADE_CHILD_CART_PARTNER}) {
        if (!Shown(id))
          continue;
        float w = 0;
        height += gmtrade_impl::Measure(Child(id), availWidth, &w);
        width = std::max(width, w);
      }
      height += g;
      float lw = 0, ew = 0;
      height += std::max(gmtrade_impl::Measure(Child(GM_TRADE_CHILD_TXT_PLAYER_OFFER), availWidth, &lw),
                         gmtrade_impl::Measure(Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER), availWidth, &ew)) +
                g;
      width = std::max(width, lw + ew);
      float cw = 0;
      height += gmtrade_impl::Measure(Child(GM_TRADE_CHILD_CART_PLAYER), availWidth, &cw);
      width = std::max(width, cw);
      buttons({GM_TRADE_CHILD_BTN_CANCEL, GM_TRADE_CHILD_BTN_MODIFY, GM_TRADE_CHILD_BTN_ACCEPT});
    }
    out[0] = width;
    out[1] = height;
  }
};

bool CTradeFrame::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return true;
    case GM_TRADE_MSG_VIEW: {
      CTradeFrame* self = UiCtlInstanceGetAs<CTradeFrame>(hdr);
      if (self)
        if (const u32 view = self->Child(GM_TRADE_CHILD_BTN_VIEW))
          FrameSendMessage(view, CTLBTN_MSG_CLICK, nullptr, nullptr);
      return true;
    }
    case GM_TRADE_MSG_IS_OFFER_OPEN:
    case GM_TRADE_MSG_GET_PARTNER: {
      CTradeFrame* self = UiCtlInstanceGetAs<CTradeFrame>(hdr);
      const u32 value = !self                                  ? 0
                        : hdr->msgId == GM_TRADE_MSG_GET_PARTNER ? self->m_partner
                                                                 : self->m_tradeState != GM_TRADE_STATE_NONE;
      if (u32* out = static_cast<u32*>(param ? param : msg))
        *out = value;
      *result = value;
      return true;
    }
  }
  for (u32 id : TRADE_MESSAGES) {
    if (hdr->msgId != id)
      continue;
    if (CTradeFrame* self = UiCtlInstanceGetAs<CTradeFrame>(hdr))
      self->OnUiMessage(id, msg);
    return true;
  }
  return false;
}

CTradeFrame* Find(u32 frame) {
  for (CTradeFrame* object : s_live)
    if (object->m_frame == frame)
      return object;
  return nullptr;
}

}  // namespace gmtrade_impl

u32 GmTradeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<gmtrade_impl::CTradeFrame>(hdr, msg, param);
}

u32 GmTradeGetState(u32 frame) {
  const auto* o = gmtrade_impl::Find(frame);
  return o ? o->m_tradeState : 0;
}
u32 GmTradeGetTransaction(u32 frame) {
  const auto* o = gmtrade_impl::Find(frame);
  return o ? o->m_tradeTransaction : 0;
}
u32 GmTradeGetPartnerFlags(u32 frame) {
  const auto* o = gmtrade_impl::Find(frame);
  return o ? o->m_partnerFlags : 0;
}
u32 GmTradeGetRevokeQueueSize(u32 frame) {
  const auto* o = gmtrade_impl::Find(frame);
  return o ? u32(o->m_revokeQueue.size()) : 0;
}
void GmTradeSetSoundProc(void (*proc)(u32 fileId)) {
  gmtrade_impl::s_soundProc = proc;
}
