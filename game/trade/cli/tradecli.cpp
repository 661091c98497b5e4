#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/trade/cli/tradeint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/trademsg.h"
#include "net/msg/msgconn.h"

namespace {

void* ICreateState() {
  return new TradeState;
}
void IDestroyState(void* state) {
  delete static_cast<TradeState*>(state);
}
const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_TRADE, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_TRADE, &IDestroyState);
  return true;
}();

TradeConnProc s_connProc = &NetCliGetGameConn;

enum Kind : u32 { NONE, CANCEL, SUBMIT, ADD, ACCEPT, REMOVE, RETRACT, GOLD };

template <typename T>
void Send(const T& msg) {
  MsgConn* conn = s_connProc();
  if (!conn) {
    LogPrintfAnsi(0, "Trade message %u not sent: no game connection", msg.id);
    return;
  }
  MsgConnSend(conn, sizeof(msg), &msg);
}

void Words(u32 id, std::initializer_list<u32> words) {
  u32 payload[4] = {};
  u32 n = 0;
  for (u32 w : words)
    payload[n++] = w;
  FrameBroadcastMessage(id, n ? payload : nullptr, nullptr);
}

void EndTrade(u32 uiId) {
  TradeState* s = ITradeState();
  for (const TradeItem& item : std::vector<TradeItem>(s->own))
    Words(UI_MSG_TRADE_ITEM_REMOVED, {item.item});
  Words(uiId, {});
  s->flags = 0;
  s->pending = 0;
  s->ownGold = s->partnerGold = 0;
  s->own.clear();
  s->partner.clear();
}

void Result(u32 result) {
  TradeState* s = ITradeState();
  if (!(s->flags & TRADE_FLAG_OPEN))
    return;
  if (result == 0) {
    switch (s->pending) {
      case ADD:
        if (s->own.size() < TRADE_OWN_ITEMS_MAX) {
          s->own.push_back({s->arg1, s->arg2});
          Words(UI_MSG_TRADE_ITEM_ADDED, {s->arg1, 0});
        }
        s->arg1 = s->arg2 = 0;
        break;
      case ACCEPT:
        s->flags &= ~(TRADE_FLAG_GOLD | TRADE_FLAG_SUBMITTED);
        s->arg1 = 0;
        break;
      case REMOVE: {
        auto it = std::find_if(s->own.begin(), s->own.end(), [&](const TradeItem& i) {
          return i.item == s->arg1 && i.quantity == s->arg2;
        });
        if (it != s->own.end()) {
          const u32 item = it->item;
          s->own.erase(it);
          Words(UI_MSG_TRADE_ITEM_REMOVED, {item});
        }
        s->arg1 = s->arg2 = 0;
        break;
      }
      case RETRACT:
        s->flags &= ~TRADE_FLAG_GOLD;
        s->arg1 = 0;
        break;
      case GOLD:
        s->ownGold = s->arg1;
        s->arg1 = 0;
        break;
      default: break;
    }
    s->pending = 0;
    return Words(UI_MSG_TRADE_DONE, {});
  }
  if (result == 1) {
    switch (s->pending) {
      case SUBMIT: s->flags &= ~TRADE_FLAG_SUBMITTED; break;
      case ADD:
      case REMOVE: s->arg1 = s->arg2 = 0; break;
      case GOLD:
        s->arg1 = 0;
        s->flags &= ~TRADE_FLAG_GOLD;
        break;
      default: break;
    }
    s->pending = 0;
    return Words(UI_MSG_TRADE_REFUSED, {});
  }
  if (result == 2)
    return EndTrade(UI_MSG_TRADE_ENDED_BY_RESULT);
  if (result == 3)
    return Words(UI_MSG_TRADE_RESULT_NOTICE, {});
  LogPrintfAnsi(2, "Trade message 1: result %u unknown, dropped", result);
}

void OnRow(u32 id, const void* raw) {
  TradeState* s = ITradeState();
  const auto w = GameMsgCopy<GameMsgTwoWords>(raw);
  switch (id) {
    case TRADEMSG_OPENED_BY_PARTNER:
      s->flags |= TRADE_FLAG_OPEN;
      Send(GameMsgWord{TRADEMSG_SEND_ANSWER, w.value1});
      return Words(UI_MSG_TRADE_OPENED, {1, w.value1});
    case TRADEMSG_OPENED:
      s->flags |= TRADE_FLAG_OPEN;
      return Words(UI_MSG_TRADE_OPENED, {0, w.value1});
    case TRADEMSG_RESULT: return Result(w.value1);
    case TRADEMSG_STATUS:
      if (w.value1 != 0)
        LogPrintfAnsi(2, "Trade message 2: status %u is not the offer count", w.value1);
      return Words(UI_MSG_TRADE_STATUS, {w.value2});
    case TRADEMSG_PARTNER_GOLD:
      s->partnerGold = w.value1;
      return Words(UI_MSG_TRADE_PARTNER_GOLD, {});
    case TRADEMSG_PARTNER_ITEM:
      if (s->partner.size() >= TRADE_PARTNER_ITEMS_MAX) {
        LogPrintfAnsi(2, "Trade message 4: the partner offers more than %u items, dropped",
                      TRADE_PARTNER_ITEMS_MAX);
        return;
      }
      s->partner.push_back({w.value1, w.value2});
      return;
    case TRADEMSG_PARTNER_NOTICE: return Words(UI_MSG_TRADE_PARTNER_NOTICE, {});
    case TRADEMSG_PARTNER_RESET:
    case TRADEMSG_PARTNER_WITHDRAWN:
      s->partnerGold = 0;
      s->partner.clear();
      if (id == TRADEMSG_PARTNER_RESET)
        s->flags &= ~TRADE_FLAG_SUBMITTED;
      return Words(UI_MSG_TRADE_PARTNER_RESET, {});
    case TRADEMSG_CLOSED: return EndTrade(UI_MSG_TRADE_CLOSED);
    default: LogPrintfAnsi(2, "Trade message %u unknown, dropped", id); return;
  }
}

MsgDispatchProc IDispatchFor(u32) {
  return &ITradeMsgDispatch;
}

bool Begin(u32 kind) {
  TradeState* s = ITradeState();
  if (s->pending)
    return false;
  s->pending = kind;
  return true;
}

}  // namespace

TradeState* ITradeState() {
  auto* state = static_cast<TradeState*>(PropGetSlot(PROP_SLOT_TRADE));
  if (!state) {
    state = static_cast<TradeState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_TRADE, state);
  }
  return state;
}

int ITradeMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, 4);
  // Handlers read wide shapes for short rows: they get the row over zeros.
  const std::vector<u8> row = GameMsgWiden(TradeMsgRows(), msg);
  OnRow(id, row.data());
  return 1;
}

void ITradeSetConnProc(TradeConnProc proc) {
  s_connProc = proc ? proc : &NetCliGetGameConn;
}

void TradeCliInitialize() {
  GameMsgRegister(TradeMsgRows(), &IDispatchFor);
}

void TradeCliReset() {
  TradeState* s = ITradeState();
  s->own.clear();
  s->partner.clear();
  s->ownGold = s->partnerGold = 0;
  s->flags = 0;
  s->pending = 0;
  s->arg1 = 0;
}

bool TradeCliCancel() {
  TradeState* s = ITradeState();
  if (!(s->flags & TRADE_FLAG_OPEN))
    return true;  // kept as designed: nothing to cancel counts as done
  if (!Begin(CANCEL))
    return false;
  Send(GameMsgEmpty{TRADEMSG_SEND_CANCEL});
  return true;
}

bool TradeCliSubmitOffer() {
  if (!Begin(SUBMIT))
    return false;
  ITradeState()->flags |= TRADE_FLAG_SUBMITTED;
  Send(GameMsgEmpty{TRADEMSG_SEND_SUBMIT});
  return true;
}

bool TradeCliAddItem(u32 item, u32 quantity) {
  if (!Begin(ADD))
    return false;
  TradeState* s = ITradeState();
  s->arg1 = item;
  s->arg2 = quantity;
  Send(GameMsgTwoWords{TRADEMSG_SEND_ADD_ITEM, item, quantity & 0xFF});
  return true;
}

bool TradeCliAccept() {
  TradeState* s = ITradeState();
  if (s->pending || !(s->flags & TRADE_FLAG_SUBMITTED))
    return false;
  s->pending = ACCEPT;
  Send(GameMsgEmpty{TRADEMSG_SEND_ACCEPT});
  return true;
}

bool TradeCliRemoveItem(u32 item) {
  TradeState* s = ITradeState();
  if (s->pending)
    return false;
  auto it = std::find_if(s->own.begin(), s->own.end(),
                         [&](const TradeItem& i) { return i.item == item; });
  if (it == s->own.end())
    return false;
  s->pending = REMOVE;
  s->arg1 = item;
  s->arg2 = it->quantity;
  Send(GameMsgTwoWords{TRADEMSG_SEND_REMOVE_ITEM, item, it->quantity & 0xFF});
  return true;
}

bool TradeCliRetractGold() {
  TradeState* s = ITradeState();
  if (s->pending || !(s->flags & TRADE_FLAG_GOLD))
    return false;
  s->pending = RETRACT;
  Send(GameMsgEmpty{TRADEMSG_SEND_RETRACT_GOLD});
  return true;
}

bool TradeCliOfferGold(u32 gold) {
  TradeState* s = ITradeState();
  if (s->pending || (s->flags & TRADE_FLAG_GOLD))
    return false;
  s->pending = GOLD;
  s->flags |= TRADE_FLAG_GOLD;
  s->arg1 = gold;
  Send(GameMsgWord{TRADEMSG_SEND_GOLD, gold});
  return true;
}

bool TradeCliIsOpen() {
  return ITradeState()->flags & TRADE_FLAG_OPEN;
}

bool TradeCliIsRequestPending() {
  return ITradeState()->pending != 0;
}

void TradeCliGetOwnOffer(u32* gold, u32* count, const TradeItem** items) {
  TradeState* s = ITradeState();
  *gold = s->ownGold;
  *count = u32(s->own.size());
  *items = s->own.data();
}

void TradeCliGetPartnerOffer(u32* gold, u32* count, const TradeItem** items) {
  TradeState* s = ITradeState();
  *gold = s->partnerGold;
  *count = u32(s->partner.size());
  *items = s->partner.data();
}

void TradeCliSetPartnerName(const char16_t* name) {
  TradeState* s = ITradeState();
  s->hasPartnerName = name != nullptr;
  s->partnerName = name ? name : u"";
}

bool TradeCliIsPartnerName(const char16_t* name) {
  TradeState* s = ITradeState();
  return s->hasPartnerName && name && s->partnerName == name;
}
