// Inside the trade client: its state and where its requests go.
#pragma once

#include <string>
#include <vector>

#include "game/trade/cli/tradecli.h"

struct MsgConn;

constexpr u32 TRADE_FLAG_OPEN = 0x1;
constexpr u32 TRADE_FLAG_GOLD = 0x2;
constexpr u32 TRADE_FLAG_SUBMITTED = 0x4;

struct TradeState {
  u32 flags = 0;
  u32 pending = 0;
  u32 arg1 = 0, arg2 = 0;
  u32 ownGold = 0;
  std::vector<TradeItem> own;
  u32 partnerGold = 0;
  std::vector<TradeItem> partner;
  bool hasPartnerName = false;
  std::u16string partnerName;
};

TradeState* ITradeState();
int ITradeMsgDispatch(const void* msg, void*);
using TradeConnProc = MsgConn* (*)();
void ITradeSetConnProc(TradeConnProc proc);
