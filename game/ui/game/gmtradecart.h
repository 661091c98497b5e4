// The trade cart (GmTradeCartProc): a row of seven item slots and a
// one-line summary that the trade window shows twice, the player's offer
// and the partner's (read-only, style 0x1000). The player fills the own
// cart by dragging items out of the inventory bags (kinds 5 and 6), empties
// slots by double-clicking them or dragging the item out (kind 7); the cart
// reports every change to its owner. Items fill slots 0 .. used - 1
// without gaps; a slot that empties closes up. Items the item client takes
// away or changes leave the cart by themselves.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_TRADE_CART_SLOTS = 7;
constexpr u32 GM_TRADE_CART_STYLE_DISABLED = 0x1000;

constexpr u32 GM_TRADE_CART_CHILD_SUMMARY = 0;
constexpr u32 GM_TRADE_CART_CHILD_LIST = 1;
constexpr u32 GM_TRADE_CART_CHILD_SPLIT = 2;    // the item split dialog
constexpr u32 GM_TRADE_CART_CHILD_CONFIRM = 9;  // the marketplace confirmation

constexpr u32 GM_TRADE_CART_MSG_ADD = 70;          // msg: const u32[2] {item, quantity or 0}
constexpr u32 GM_TRADE_CART_MSG_CLEAR_MARK = 71;
constexpr u32 GM_TRADE_CART_MSG_REMOVE_ALL = 72;
constexpr u32 GM_TRADE_CART_MSG_REMOVE_LAST = 73;  // without notification
constexpr u32 GM_TRADE_CART_MSG_SET_DISABLED = 74; // msg: flag
constexpr u32 GM_TRADE_CART_MSG_SET_LOCKED = 75;   // msg: flag

// To the owner: value = the item, param = const u32[2] {item, quantity}.
constexpr u32 GM_TRADE_CART_NOTIFY_ADDED = 6;    // the player added an item
constexpr u32 GM_TRADE_CART_NOTIFY_REMOVED = 7;  // an item left a slot

// Drag kinds.
constexpr u32 GM_DRAG_ITEM = 5;
constexpr u32 GM_DRAG_BAG_ITEM = 6;
constexpr u32 GM_DRAG_CART_ITEM = 7;
// The drop result a target gives an item it took (a tab, a window, a cart).
constexpr s32 GM_DRAG_ACCEPT_TAKEN = 5;
constexpr s32 GM_DRAG_ACCEPT_MOVE = 3;

// Text ids of the summary and the split dialog.
constexpr u32 GM_TRADE_CART_TEXT_ONE = 75295;
constexpr u32 GM_TRADE_CART_TEXT_SPLIT_OK = 1097;
constexpr u32 GM_TRADE_CART_TEXT_SPLIT_PROMPT = 1098;

u32 GmTradeCartProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTradeCartSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What the cart holds, for its owner and tests: the number of filled slots
// and each slot's item and count (0 when empty).
u32 GmTradeCartGetUsed(u32 cart);
u32 GmTradeCartGetItem(u32 cart, u32 slot, u32* count);
bool GmTradeCartHasPlayerMark(u32 cart);
// Whether the cart takes an item dragged onto it (kind 5 or 6).
bool GmTradeCartAccepts(u32 cart, u32 kind, u32 item);
