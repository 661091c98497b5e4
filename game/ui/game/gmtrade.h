// The trade window (GmTradeProc): the game view's floating dialog
// "DlgTrade" for one trade with another player. Created with
// {prompt flag, partner player id}: with the prompt it first asks the
// player to view or decline the partner's request; otherwise it opens on
// the offer view (the partner's offer read-only above, the own offer below,
// Modify, Cancel and Accept).
//
// The window never builds a network message: every change is one request
// of the trade client (its transaction), made only while none is pending;
// the controls stay disabled until the client's done or refused message
// comes back. Items taken out of a submitted offer, and a lowered gold
// amount, first withdraw the submission (the revoke queue runs up to three
// requests in turn). A request the trade client refuses at once is logged
// and counts as failed; nothing the server sends reaches an assertion.
// The window closes only when the trade ends: the server cancels or
// completes it, or the player's cancel request succeeds.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children.
constexpr u32 GM_TRADE_CHILD_BTN_MODIFY = 0;
constexpr u32 GM_TRADE_CHILD_BTN_CANCEL = 1;
constexpr u32 GM_TRADE_CHILD_BTN_ACCEPT = 2;
constexpr u32 GM_TRADE_CHILD_TXT_PARTNER_OFFER = 3;
constexpr u32 GM_TRADE_CHILD_TXT_PARTNER_MODIFYING = 4;
constexpr u32 GM_TRADE_CHILD_TXT_WARN_MODIFIED = 5;
constexpr u32 GM_TRADE_CHILD_TXT_PLAYER_OFFER = 6;
constexpr u32 GM_TRADE_CHILD_CART_PARTNER = 7;
constexpr u32 GM_TRADE_CHILD_CART_PLAYER = 8;
constexpr u32 GM_TRADE_CHILD_GOLD_PARTNER = 9;
constexpr u32 GM_TRADE_CHILD_GOLD_EDIT_PLAYER = 10;
constexpr u32 GM_TRADE_CHILD_CONFIRM = 11;
constexpr u32 GM_TRADE_CHILD_TXT_PROMPT = 12;
constexpr u32 GM_TRADE_CHILD_BTN_DECLINE = 13;
constexpr u32 GM_TRADE_CHILD_BTN_VIEW = 14;

// Control messages. The queries write their word to param, or to msg when
// param is null (as the game view asks), and also return it.
constexpr u32 GM_TRADE_MSG_VIEW = 70;            // clicks View when the prompt shows
constexpr u32 GM_TRADE_MSG_IS_OFFER_OPEN = 71;   // u32*: 1 once the offer view is open
constexpr u32 GM_TRADE_MSG_GET_PARTNER = 72;     // u32*: the partner player id

// Trade states.
constexpr u32 GM_TRADE_STATE_NONE = 0;       // the prompt shows
constexpr u32 GM_TRADE_STATE_COMPOSING = 1;
constexpr u32 GM_TRADE_STATE_OFFERED = 2;    // the own offer and its gold submitted
constexpr u32 GM_TRADE_STATE_ACCEPTED = 3;
constexpr u32 GM_TRADE_STATE_FROZEN = 4;     // the own offer can no longer be reduced
constexpr u32 GM_TRADE_STATE_CLOSING = 5;

// Transactions: the trade-client request the window waits for.
constexpr u32 GM_TRADE_TRANSACT_NONE = 0;
constexpr u32 GM_TRADE_TRANSACT_CANCEL = 1;      // TradeCliCancel
constexpr u32 GM_TRADE_TRANSACT_ACCEPT = 2;      // TradeCliSubmitOffer
constexpr u32 GM_TRADE_TRANSACT_REOPEN = 3;      // TradeCliAccept (withdraws the acceptance)
constexpr u32 GM_TRADE_TRANSACT_ADD_ITEM = 4;    // TradeCliAddItem
constexpr u32 GM_TRADE_TRANSACT_REMOVE_ITEM = 5; // TradeCliRemoveItem
constexpr u32 GM_TRADE_TRANSACT_OFFER = 6;       // TradeCliOfferGold
constexpr u32 GM_TRADE_TRANSACT_RETRACT = 7;     // TradeCliRetractGold

// Partner flags.
constexpr u32 GM_TRADE_PARTNER_MODIFIED = 0x1;   // changed after submitting
constexpr u32 GM_TRADE_PARTNER_SUBMITTED = 0x2;

// Texts.
constexpr u32 GM_TRADE_TEXT_TITLE = 1099;
constexpr u32 GM_TRADE_TEXT_RECEIVED = 1100;
constexpr u32 GM_TRADE_TEXT_GAVE = 1101;
constexpr u32 GM_TRADE_TEXT_MODIFY = 1102;
constexpr u32 GM_TRADE_TEXT_PARTNER_NOTICE = 1103;
constexpr u32 GM_TRADE_TEXT_PARTNER_OFFER = 1104;
constexpr u32 GM_TRADE_TEXT_PARTNER_CHANGED = 1105;
constexpr u32 GM_TRADE_TEXT_PLAYER_OFFER = 1106;
constexpr u32 GM_TRADE_TEXT_SUBMIT = 1107;
constexpr u32 GM_TRADE_TEXT_PROMPT = 1108;
constexpr u32 GM_TRADE_TEXT_VIEW = 1109;
constexpr u32 GM_TRADE_TEXT_CUSTOM_NAMES = 1110;
constexpr u32 GM_TRADE_TEXT_CANCELLED = 1113;
constexpr u32 GM_TRADE_TEXT_CANCEL = 24;
constexpr u32 GM_TRADE_TEXT_YES = 25;
constexpr u32 GM_TRADE_TEXT_NO = 26;
constexpr u32 GM_TRADE_TEXT_ACCEPT = 35;
constexpr u32 GM_TRADE_TEXT_LINE = 2;
constexpr u32 GM_TRADE_TEXT_WARN_MODIFIED = 40466;
constexpr u32 GM_TRADE_TEXT_COMPOSING = 73528;
constexpr u32 GM_TRADE_TEXT_VALUABLE = 77619;
constexpr u32 GM_TRADE_TEXT_CONFIRM = 77620;
// Texts 19 and 9 belong to the start-up screens: the Decline label and the
// list separator of the completed-trade lines have ids of their own.
constexpr u32 GM_TRADE_TEXT_DECLINE = 73531;
constexpr u32 GM_TRADE_TEXT_LIST_SEPARATOR = 73532;
constexpr u32 GM_TRADE_TEXT_EMPTY = 100298;

// Sounds (archive files).
constexpr u32 GM_TRADE_SOUND_COMPLETED = 134909;
constexpr u32 GM_TRADE_SOUND_CANCELLED = 134907;

// Item flags the accept confirmation asks about.
constexpr u32 GM_TRADE_ITEM_FLAG_VALUABLE = 0x40000000;
constexpr u32 GM_TRADE_ITEM_FLAG_STACKED_NAME = 0x80000;

constexpr u32 GM_TRADE_STYLE_CONFIRM = 0x294030;

struct GmTradeCreate {
  u32 prompt;   // 1: the partner asked; show View and Decline first
  u32 partner;  // the partner's player id
};

u32 GmTradeProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What the window holds, for tests and the game view (0 for a frame that
// is no trade window).
u32 GmTradeGetState(u32 frame);
u32 GmTradeGetTransaction(u32 frame);
u32 GmTradeGetPartnerFlags(u32 frame);
u32 GmTradeGetRevokeQueueSize(u32 frame);
// Tests hear the sounds the window plays; null plays them.
void GmTradeSetSoundProc(void (*proc)(u32 fileId));
