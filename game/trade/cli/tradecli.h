// The trade client: one trade between the player and another player
// (whether one is open, the own and the partner's offers of items and
// gold, the partner's name) and the one request that may be outstanding.
// Each request sends one row of the trade table and stays pending until
// the server's result (received 1) applies or undoes it.
//
// State lives in property-context slot 22 (PROP_SLOT_TRADE); one thread.
// The partner's offer is kept to TRADE_PARTNER_ITEMS_MAX items.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 TRADE_PARTNER_ITEMS_MAX = 32;
constexpr u32 TRADE_OWN_ITEMS_MAX = 256;

struct TradeItem {
  u32 item;
  u32 quantity;
};

void TradeCliInitialize();  // registers the trade rows (after NetCliInitialize)
void TradeCliReset();

bool TradeCliCancel();
bool TradeCliSubmitOffer();
bool TradeCliAddItem(u32 item, u32 quantity);
bool TradeCliAccept();
bool TradeCliRemoveItem(u32 item);
bool TradeCliRetractGold();
bool TradeCliOfferGold(u32 gold);

bool TradeCliIsOpen();
bool TradeCliIsRequestPending();
void TradeCliGetOwnOffer(u32* gold, u32* count, const TradeItem** items);
void TradeCliGetPartnerOffer(u32* gold, u32* count, const TradeItem** items);
void TradeCliSetPartnerName(const char16_t* name);
bool TradeCliIsPartnerName(const char16_t* name);
