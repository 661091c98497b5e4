// The vendor window and its service pages. Talking to a service character
// makes the character client announce each service it offers
// (UI_MSG_VENDOR_TRANSACTION with a VnTransaction); the game view opens the
// window (VnFrameProc) and hands it every announcement as control message
// 70, and the window adds one tab page per service. The pages call the
// character client and hear back UI_MSG_VENDOR_TRANSACTION_DONE / _FAILED.
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/types.h"
#include "base/rtl/array.h"
#include "engine/frame/frame.h"

struct VnTransaction;
struct ConstFormulaData;

// Services (the character client's transaction numbers).
constexpr u32 VN_SERVICE_ACCOUNT_DISPLAY_NAME = 0;
constexpr u32 VN_SERVICE_BUY = 1;
constexpr u32 VN_SERVICE_COLLECT = 2;
constexpr u32 VN_SERVICE_CRAFT = 3;
constexpr u32 VN_SERVICE_CUSTOMIZE = 4;
constexpr u32 VN_SERVICE_GUILD_ADD_SERVICE = 5;
constexpr u32 VN_SERVICE_GUILD_ADJUST_FACTION = 6;
constexpr u32 VN_SERVICE_NONE = 7;
constexpr u32 VN_SERVICE_GUILD_REGISTER = 8;
constexpr u32 VN_SERVICE_GUILD_TABARD = 9;
constexpr u32 VN_SERVICE_LEARN_SKILL = 10;
constexpr u32 VN_SERVICE_SELL = 11;
constexpr u32 VN_SERVICE_TRADE_BUY = 12;
constexpr u32 VN_SERVICE_TRADE_SELL = 13;
constexpr u32 VN_SERVICES = 17;

// Window children and control messages.
constexpr u32 VN_FRAME_CHILD_PAGES = 0;
constexpr u32 VN_FRAME_MSG_ADD_SERVICE = 70;  // msg: const VnTransaction*
constexpr u32 VN_PAGE_MSG_TAB_CHANGED = 70;   // sent to every page on a tab change
constexpr u32 VN_PAGE_NOTIFY_CLOSE = 6;       // a page closes the whole window

// Success sounds (archive files).
constexpr u32 VN_SOUND_BUY = 144759;
constexpr u32 VN_SOUND_CRAFT = 144760;
constexpr u32 VN_SOUND_SELL = 144761;
constexpr u32 VN_SOUND_CUSTOMIZE = 144762;

// The title text of a service's tab; 100298 (no text) outside the table.
u32 VnServiceTitle(u32 service);
// The page procedure of a service, or null when it has none here.
FrameProc VnServicePage(u32 service);
// The text id that explains a failed request.
u32 VnTransactionErrorText(u32 service, u32 reason);

u32 VnFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Pages hand their success sounds here; tests listen instead of playing.
void VnPlaySound(u32 fileId);
void VnSetSoundProc(void (*proc)(u32 fileId));

// ---- the quantity edit ----
struct VnQuantityCreate {
  u32 step;
  u32 maximum;
  u32 value;
};
constexpr u32 VN_QUANTITY_CHILD_EDIT = 0;
constexpr u32 VN_QUANTITY_CHILD_SPINNER = 1;
constexpr u32 VN_QUANTITY_CHILD_LABEL = 2;
constexpr u32 VN_QUANTITY_MSG_GET = 70;       // param: u32*
constexpr u32 VN_QUANTITY_MSG_SET_STEP = 71;  // msg: step
constexpr u32 VN_QUANTITY_MSG_SET_MAX = 72;   // msg: maximum
constexpr u32 VN_QUANTITY_MSG_SET = 73;       // msg: value
constexpr u32 VN_QUANTITY_NOTIFY_CHANGED = 6;  // value: the new value

// Above the maximum: the maximum; below the step: the step; else rounded
// down to a multiple of the step.
u32 VnQuantityClamp(u32 value, u32 step, u32 maximum);
// The arrows' candidates before the clamp.
u32 VnQuantityStepDown(u32 value, u32 step);
u32 VnQuantityStepUp(u32 value, u32 step, u32 maximum);
u32 VnQuantityProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- item entries ----
constexpr u32 VN_ITEM_STYLE_DETAIL = 0x1000;
constexpr u32 VN_ITEM_STYLE_FORM = 0x2000;
constexpr u32 VN_ITEM_CHILD_IMAGE = 0;
constexpr u32 VN_ITEM_CHILD_SELECTION = 1;
constexpr u32 VN_ITEM_CHILD_DESC = 2;
constexpr u32 VN_ITEM_CHILD_NAME = 3;
constexpr u32 VN_ITEM_MSG_DESELECT = 70;
constexpr u32 VN_ITEM_MSG_SELECT = 71;
constexpr u32 VN_ITEM_MSG_FORGET = 72;
constexpr u32 VN_ITEM_MSG_GET_ITEM = 73;  // param: u32*
constexpr u32 VN_ITEM_MSG_READ_ITEM = 74; // msg: u32*
constexpr u32 VN_ITEM_MSG_SET_ITEM = 75;  // msg: const u32* {item}
constexpr u32 VN_ITEM_MSG_SET_QUANTITY = 76;
constexpr u32 VN_ITEM_NOTIFY_PRESS = 7;
constexpr u32 VN_ITEM_NOTIFY_DOUBLE = 8;
// The name flags of an entry: 79 with a display quantity, else 77.
u32 VnItemNameFlags(u32 displayQuantity);
u32 VnItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The flag preference that shows a bag slot (93 for none).
u32 GmBagTypeToPrefFlag(u32 bagSlot);

// A class pushed on a game button (FrameAddClass) that draws an arrow as
// its face, pushed or not: class parameter 1 a large step left, 0 a step
// left, 2 a step right, 4 a large step right, 8 zoom.
u32 VnArrowButtonArtProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- shared control-message senders ----
u32 CtlSendMsg72Void(u32 frame);
u32 CtlGetMsg74(u32 frame);
u32 CtlSendMsg73Out(u32 frame, u32* out);
u32 CtlSendMsg75(u32 frame, unsigned_ptr value);
u32 CtlSendMsg76(u32 frame, void* pointer);
u32 CtlGetMsg70(u32 frame);
u32 CtlSendMsg72(u32 frame, unsigned_ptr value);
u32 CtlSendMsg73(u32 frame, unsigned_ptr value);

// ---- the element cache: the player's material stacks by element ----
constexpr u32 VN_ELEMENTS = 41;
constexpr u32 VN_ELEMENT_END = 0xFFFFFFFF;  // cursor after the last node
// The cache of one crafter page. The item-client calls look the item up;
// the Entry calls take what they know.
void VnElementCacheCreate();
void VnElementCacheDestroy();
bool VnElementCacheExists();
u32 VnElementCacheGetTotal(u32 element);
bool VnElementCacheAddItem(u32 item);
bool VnElementCacheUpdateItem(u32 item);
bool VnElementCacheRemoveItem(u32 item);
bool VnElementCacheAddEntry(u32 item, u32 element, u32 quantity);
bool VnElementCacheUpdateEntry(u32 item, u32 quantity);
bool VnElementCacheRemoveEntry(u32 item);
// Cursor 0 starts at the element's smallest stack; returns 0 after the last.
u32 VnElementCacheNext(u32 element, u32* cursor);

// ---- the merchant pages ----
constexpr u32 VN_BUY_CHILD_BTN_BUY = 0;
constexpr u32 VN_BUY_CHILD_BTN_EXIT = 1;
constexpr u32 VN_BUY_CHILD_LIST = 2;
constexpr u32 VN_BUY_CHILD_GOLD = 3;
constexpr u32 VN_BUY_CHILD_DETAIL = 4;
constexpr u32 VN_BUY_CHILD_HELP = 5;
constexpr u32 VN_BUY_CHILD_TXT_GOLD = 6;
constexpr u32 VN_BUY_CHILD_FAILURE = 7;
constexpr u32 VN_BUY_ENTRY_CHILD_GOLD = 4;
constexpr u32 VN_BUY_ENTRY_CHILD_QUANTITY = 5;
constexpr u32 VN_BUY_ENTRY_MSG_QUANTITY = 77;  // param: u32*
constexpr u32 VN_BUY_ENTRY_NOTIFY_AFFORDABLE = 9;
constexpr u32 VN_BUY_ENTRY_NOTIFY_MULTIPLIER = 10;
// Single precision, as the merchant prices: round(2 x value x multiplier);
// 0 for a multiplier that is not a finite number in [0, 1e6].
u32 VnBuyUnitPrice(u32 value, float multiplier);
bool VnBuyMultiplierValid(float multiplier);
// The most a player may buy: gold / unit (at least 1; unlimited for a free
// item), capped at 250 for stackable items (flag 0x80000), else 10.
u32 VnBuyMaxQuantity(u32 unitPrice, u32 gold, u32 itemFlags);
u32 VnBuyProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnBuyItemProc(const FrameMsgHeader* hdr, void* msg, void* param);

constexpr u32 VN_SELL_CHILD_BTN_EXIT = 0;
constexpr u32 VN_SELL_CHILD_BTN_SELL = 1;
constexpr u32 VN_SELL_CHILD_DETAIL = 2;
constexpr u32 VN_SELL_CHILD_INVENTORY = 3;
constexpr u32 VN_SELL_CHILD_HELP = 4;
constexpr u32 VN_SELL_CHILD_FAILURE = 5;
constexpr u32 VN_SELL_CHILD_CONFIRM = 6;
constexpr u32 VN_SELL_ENTRY_CHILD_GOLD = 4;
constexpr u32 VN_SELL_ENTRY_CHILD_TXT_QUANTITY = 5;
constexpr u32 VN_SELL_ENTRY_CHILD_QUANTITY = 6;
constexpr u32 VN_SELL_ENTRY_MSG_QUANTITY = 77;  // param: u32*
// Rounds a non-negative single-precision amount below 2^32 to gold: the
// engine's rounding where it is defined, the nearest integer above it.
u32 VnRoundGold(float amount);
// The gold one item of the value fetches.
u32 VnSellUnitPrice(u32 value);
// The gold of a sale, false when it does not fit 32 bits.
bool VnSellGold(u32 unitPrice, u32 quantity, u32* gold);
u32 VnSellProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnSellItemProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the bag chooser ----
constexpr u32 VN_BAG_WORN = 21;  // the equipped items' button and group
constexpr u32 VN_BAG_SELECT_STYLE_WORN = 0x1000;  // the worn items start chosen
constexpr u32 VN_BAG_SELECT_MSG_IS_SELECTED = 70;  // msg: bag type; param: u32*
constexpr u32 VN_BAG_SELECT_NOTIFY_SHOWN = 6;      // value: the bag type
constexpr u32 VN_BAG_SELECT_NOTIFY_HIDDEN = 7;
constexpr u32 VN_BAG_BUTTON_MSG_METRICS = 80;      // param: float[2]
constexpr u32 VN_BAG_BUTTON_MSG_SET_TYPE = 81;     // msg: bag type
constexpr u32 VN_BAG_BUTTON_NO_CELL = 20;          // past the art's 20 cells: nothing drawn
// The art cell of a bag button: the bag type's first cell plus its state
// (greyed or pushed unchecked 1, checked 2, pushed checked 3);
// VN_BAG_BUTTON_NO_CELL for a type without an icon.
u32 VnBagButtonCell(u32 bagType, bool enabled, bool pushed, bool checked);
u32 VnBagSelectProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnBagButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the player's inventory list ----
// Non-zero hides the item.
using VnInventoryFilter = u32 (*)(u32 item, u32 filterData);
struct VnPlayerInventoryCreate {
  u32 bagSelectStyles;
  VnInventoryFilter filter;
  u32 filterData;
  FrameProc entryProc;
};
constexpr u32 VN_INVENTORY_CHILD_BAG_SELECT = 0;
constexpr u32 VN_INVENTORY_CHILD_GOLD = 1;
constexpr u32 VN_INVENTORY_CHILD_LIST = 2;
constexpr u32 VN_INVENTORY_CHILD_TXT_GOLD = 3;
constexpr u32 VN_INVENTORY_MSG_ENTRY = 70;     // msg: item; param: u32* entry frame
constexpr u32 VN_INVENTORY_MSG_IS_SHOWN = 71;  // msg: item; param: u32*
constexpr u32 VN_INVENTORY_NOTIFY_DOUBLE = 6;  // value: item
constexpr u32 VN_INVENTORY_NOTIFY_ADDED = 7;   // value: item
constexpr u32 VN_INVENTORY_NOTIFY_SELECTED = 8;  // param: const u32* item, or 0
u32 VnPlayerInventoryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the profession and item-type buttons of the unlock pages ----
constexpr u32 VN_PROFESSIONS = 11;           // 11: none
constexpr u32 VN_ITEM_TYPES = 46;            // 46: none
constexpr u32 VN_ITEM_TYPE_NO_CELL = 24;     // past the art's 24 cells: no icon
constexpr u32 VN_VALUE_BUTTON_MSG_GET = 81;  // param: u32*
constexpr u32 VN_VALUE_BUTTON_MSG_SET = 82;  // msg: the value
// The first background cell of a profession's icon (professions above 11
// have none: 20, logged); of an item type's (VN_ITEM_TYPE_NO_CELL when the
// type has no icon).
u32 VnProfessionCell(u32 profession);
u32 VnItemTypeCell(u32 itemType);
u32 VnProfessionButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockItemTypeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the trader pages ----
// The trader's kinds: which of the player's items the trader takes (and
// 257 also filters the stock by profession).
constexpr u32 VN_TRADER_KIND_DYES = 10;
constexpr u32 VN_TRADER_KIND_MATERIALS = 11;
constexpr u32 VN_TRADER_KIND_COMPONENTS = 257;
constexpr u32 VN_TRADER_KIND_RARE_MATERIALS = 258;
constexpr u32 VN_TRADER_PRICE_BATCH = 16;  // price requests of one message
constexpr u32 VN_REASON_ITEM_GONE = 10;     // the quoted item is no longer offered
// The quote's states.
constexpr u32 VN_TRADE_STATE_NONE = 0;
constexpr u32 VN_TRADE_STATE_IDLE = 1;
constexpr u32 VN_TRADE_STATE_REQUESTING = 2;
constexpr u32 VN_TRADE_STATE_HAVE_QUOTE = 3;
constexpr u32 VN_TRADE_STATE_TRANSACTING = 4;
constexpr u32 VN_TRADE_CHILD_BACKGROUND = 0;
constexpr u32 VN_TRADE_BUY_CHILD_BTN_BUY = 1;
constexpr u32 VN_TRADE_BUY_CHILD_BTN_EXIT = 2;
constexpr u32 VN_TRADE_BUY_CHILD_PROF_FIRST = 3;  // 3..13, kind 257 only
constexpr u32 VN_TRADE_BUY_PROF_BUTTONS = 11;
constexpr u32 VN_TRADE_BUY_CHILD_BTN_QUOTE = 14;
constexpr u32 VN_TRADE_BUY_CHILD_FAILURE = 15;
constexpr u32 VN_TRADE_BUY_CHILD_GOLD = 16;
constexpr u32 VN_TRADE_BUY_CHILD_DETAIL = 17;
constexpr u32 VN_TRADE_BUY_CHILD_LIST = 18;
constexpr u32 VN_TRADE_BUY_CHILD_TXT_GOLD = 19;
constexpr u32 VN_TRADE_BUY_CHILD_HELP = 20;
constexpr u32 VN_TRADE_BUY_CHILD_HELP_QUOTE = 21;
constexpr u32 VN_TRADE_SELL_CHILD_BTN_EXIT = 1;
constexpr u32 VN_TRADE_SELL_CHILD_BTN_QUOTE = 2;
constexpr u32 VN_TRADE_SELL_CHILD_BTN_SELL = 3;
constexpr u32 VN_TRADE_SELL_CHILD_FAILURE = 4;
constexpr u32 VN_TRADE_SELL_CHILD_DETAIL = 5;
constexpr u32 VN_TRADE_SELL_CHILD_INVENTORY = 6;
constexpr u32 VN_TRADE_SELL_CHILD_HELP = 7;
constexpr u32 VN_TRADE_SELL_CHILD_HELP_QUOTE = 8;
constexpr u32 VN_TRADE_ENTRY_CHILD_GOLD = 4;
constexpr u32 VN_TRADE_ENTRY_CHILD_LABEL = 5;
constexpr u32 VN_TRADE_ENTRY_CHILD_UNKNOWN = 6;
constexpr u32 VN_TRADE_SELL_ENTRY_CHILD_QUANTITY = 7;
constexpr u32 VN_TRADE_ENTRY_MSG_PRICE = 77;        // msg: the price (0: not known)
constexpr u32 VN_TRADE_SELL_ENTRY_MSG_BUNDLE = 78;  // msg: the bundle size
// Whether a stock item of a profession byte stays listed under a
// profession button (0: items of no profession).
bool VnTraderProfessionShown(u32 itemProfession, u32 profession);
// The sell page's inventory filter: non-zero hides an item the trader of
// that kind does not take.
u32 VnTraderFilter(u32 item, u32 kind);
// Moves the last up to 16 pending ids into out; returns how many.
u32 VnTraderTakeBatch(std::vector<u32>* pending, u32 out[VN_TRADER_PRICE_BATCH]);
u32 VnTradeBuyProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnTradeBuyItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnTradeSellProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnTradeSellItemProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the skill trainer page ----
constexpr u32 VN_LEARN_CHILD_BTN_ACCEPT = 0;
constexpr u32 VN_LEARN_CHILD_BTN_CANCEL = 1;
constexpr u32 VN_LEARN_CHILD_FAILURE = 2;
constexpr u32 VN_LEARN_CHILD_LIST = 3;
constexpr u32 VN_LEARN_CHILD_COST = 4;
// The gold of the next skill: the skill price table at stat 14 - stat 13
// (a negative difference reads past the table: its last price).
u32 VnLearnSkillPrice(u32 priceStat, u32 skillPoints);
// The cost line: the skill points and the gold, each marked as a warning
// when the player lacks it.
std::u16string VnFormatCost(u32 skillPoints, bool pointsCovered, u32 gold, bool goldCovered);
u32 VnLearnSkillProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the crafter page ----
constexpr u32 VN_CRAFT_CHILD_BTN_CRAFT = 0;
constexpr u32 VN_CRAFT_CHILD_BTN_EXIT = 1;
constexpr u32 VN_CRAFT_CHILD_LIST = 2;
constexpr u32 VN_CRAFT_CHILD_GOLD = 3;
constexpr u32 VN_CRAFT_CHILD_DETAIL = 4;
constexpr u32 VN_CRAFT_CHILD_HELP = 5;
constexpr u32 VN_CRAFT_CHILD_TXT_GOLD = 6;
constexpr u32 VN_CRAFT_CHILD_FAILURE = 7;
constexpr u32 VN_CRAFT_ENTRY_CHILD_FORMULA = 4;
constexpr u32 VN_CRAFT_ENTRY_CHILD_GOLD = 5;
constexpr u32 VN_CRAFT_ENTRY_CHILD_QUANTITY = 6;
constexpr u32 VN_CRAFT_ENTRY_CHILD_SKILL_POINTS = 7;
constexpr u32 VN_CRAFT_ENTRY_MSG_QUANTITY = 77;  // param: u32*
constexpr u32 VN_CRAFT_ENTRY_MSG_ELEMENT = 78;   // msg: the element whose count changed
constexpr u32 VN_CRAFT_ENTRY_NOTIFY_CRAFTABLE = 9;
constexpr u32 VN_CRAFT_MSG_SET = 70;  // the cost controls' record
constexpr u32 VN_CRAFT_STACKS_MAX = 16;  // stacks one craft may hand over
// How many the player can make: by the gold, the skill points and each
// element's total in the cache over factor x cost (a cost of 0 is left
// out); one for an item of flag 0x2, at most 250 stackable, else 10.
u32 VnCraftLimit(const ConstFormulaData& formula, u32 factor, u32 gold, u32 skillPoints,
                 u32 itemFlags);
// The stacks a craft hands over, each element's smallest first until its
// cost is met; false when more than 16 are needed.
bool VnCraftGatherStacks(const ConstFormulaData& formula, u32 factor, u32 quantity,
                         std::vector<u32>* stacks);
// The picture cell of an element's cost: the element's own, but 38 and 40
// show each other's; VN_ELEMENTS (no picture) past the elements.
u32 VnCraftElementCell(u32 element);
u32 VnCraftProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnCraftItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnCraftFormulaProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnCraftElementProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnCraftSkillPointProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the collector page ----
constexpr u32 VN_COLLECT_CHILD_COUNT = 0;
constexpr u32 VN_COLLECT_CHILD_MISSING = 1;
constexpr u32 VN_COLLECT_CHILD_WORDS = 2;
constexpr u32 VN_COLLECT_CHILD_IMAGE = 3;
constexpr u32 VN_COLLECT_CHILD_LIST = 4;
constexpr u32 VN_COLLECT_CHILD_DETAIL = 5;
constexpr u32 VN_COLLECT_CHILD_BTN_COLLECT = 6;
constexpr u32 VN_COLLECT_CHILD_BTN_EXIT = 7;
constexpr u32 VN_COLLECT_CHILD_FAILURE = 8;
// What is still missing of the count after the stacks in order, never
// below 0.
u32 VnCollectRemaining(u32 needed, const std::vector<u32>& quantities);
// The trophies a collection hands over: from {item, quantity} stacks,
// smallest first, each whole or the part still needed. Returns what is
// still missing.
u32 VnCollectTake(u32 needed, std::vector<std::pair<u32, u32>> stacks, std::vector<u32>* items,
                  std::vector<u32>* amounts);
u32 VnCollectProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the customize page ----
constexpr u32 VN_CUSTOMIZE_CHILD_BTN_EXIT = 0;
constexpr u32 VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE = 1;
constexpr u32 VN_CUSTOMIZE_CHILD_DETAIL = 2;
constexpr u32 VN_CUSTOMIZE_CHILD_INVENTORY = 3;
constexpr u32 VN_CUSTOMIZE_CHILD_HELP = 4;
constexpr u32 VN_CUSTOMIZE_CHILD_FAILURE = 5;
constexpr u32 VN_CUSTOMIZE_ENTRY_CHILD_GOLD = 4;
constexpr u32 VN_CUSTOMIZE_ENTRY_CHILD_CUSTOMIZED = 5;
constexpr u32 VN_CUSTOMIZE_ENTRY_MSG_PRICE = 77;
constexpr u32 VN_CUSTOMIZE_ENTRY_NOTIFY_ELIGIBLE = 9;
constexpr u32 VN_CUSTOMIZE_ITEM_FLAG = 0x2000000;  // items that may be customized
// Non-zero hides an item: one without flag 0x2000000, or one neither
// customized (a custom name) nor eligible for it.
u32 VnCustomizeFilter(u32 item, u32 unused);
u32 VnCustomizeProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnCustomizeItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
// ---- the guild registration page (service 8) ----
// Children: the notice (a player in a guild), the name panel with the guild
// name and tag, the price, Accept and Cancel, and a failure's dialog.
constexpr u32 VN_GUILD_REGISTER_CHILD_ACCEPT = 0;
constexpr u32 VN_GUILD_REGISTER_CHILD_CANCEL = 1;
constexpr u32 VN_GUILD_REGISTER_CHILD_NAMES = 2;
constexpr u32 VN_GUILD_REGISTER_CHILD_NOTICE = 3;
constexpr u32 VN_GUILD_REGISTER_CHILD_GOLD = 4;
constexpr u32 VN_GUILD_REGISTER_CHILD_FAILURE = 5;
// The name panel's page: its children and messages (msg: the most
// characters to read; param: the buffer, or u32* for the validity).
constexpr u32 VN_GUILD_REGISTER_NAME = 0;
constexpr u32 VN_GUILD_REGISTER_TAG = 1;
constexpr u32 VN_GUILD_REGISTER_NAME_LABEL = 2;
constexpr u32 VN_GUILD_REGISTER_TAG_LABEL = 3;
constexpr u32 VN_GUILD_REGISTER_MSG_GET_NAME = 70;
constexpr u32 VN_GUILD_REGISTER_MSG_GET_TAG = 71;
constexpr u32 VN_GUILD_REGISTER_MSG_VALID = 72;
constexpr u32 VN_GUILD_REGISTER_NAME_CHARS = 32;  // as sent
constexpr u32 VN_GUILD_REGISTER_TAG_CHARS = 5;
u32 VnGuildRegisterProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildRegisterNameProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the guild tabard page (service 9) and its pickers ----
// The tabard: background, pattern and emblem colours (packed guild
// colours), pattern, shape, emblem, and a word kept from the guild's own.
constexpr u32 VN_TABARD_WORDS = 7;
constexpr u32 VN_TABARD_CHILD_HELP = 0;
constexpr u32 VN_TABARD_CHILD_DOLL = 1;
constexpr u32 VN_TABARD_CHILD_COLOR = 2;
constexpr u32 VN_TABARD_CHILD_EMBLEM = 3;
constexpr u32 VN_TABARD_CHILD_PATTERN = 4;
constexpr u32 VN_TABARD_CHILD_ZOOM = 5;
constexpr u32 VN_TABARD_CHILD_ACCEPT = 6;
constexpr u32 VN_TABARD_CHILD_RANDOM = 7;
constexpr u32 VN_TABARD_CHILD_CANCEL = 8;
constexpr u32 VN_TABARD_CHILD_GOLD = 9;
constexpr u32 VN_TABARD_CHILD_FAILURE = 10;  // a refused purchase's dialog
constexpr u32 VN_TABARD_MSG_GET = 80;        // param: u32[7], the tabard being designed
// The pickers' protocol: 70 roll, 71 write the part (param: u32[7]), 72
// take the part (msg: const u32[7]); notify 6: the player changed it.
constexpr u32 VN_TABARD_PICKER_MSG_ROLL = 70;
constexpr u32 VN_TABARD_PICKER_MSG_WRITE = 71;
constexpr u32 VN_TABARD_PICKER_MSG_TAKE = 72;
constexpr u32 VN_TABARD_COLOR_CHILD_BACKGROUND = 0;
constexpr u32 VN_TABARD_COLOR_CHILD_EMBLEM = 1;
constexpr u32 VN_TABARD_COLOR_CHILD_PATTERN = 2;
constexpr u32 VN_TABARD_COLOR_CHILD_BRIGHTNESS = 3;
constexpr u32 VN_TABARD_COLOR_CHILD_PICK = 4;
// msg: the pair (0 background, 1 emblem, 2 pattern); param: u32[3]
// {colour, brightness, the pair being edited}.
constexpr u32 VN_TABARD_COLOR_MSG_GET_PAIR = 80;
constexpr u32 VN_TABARD_PATTERN_CHILD_TEXT = 1;
constexpr u32 VN_TABARD_PATTERN_CHILD_LEFT_LARGE = 2;
constexpr u32 VN_TABARD_PATTERN_CHILD_LEFT = 3;
constexpr u32 VN_TABARD_PATTERN_CHILD_RIGHT = 4;
constexpr u32 VN_TABARD_PATTERN_CHILD_RIGHT_LARGE = 5;
constexpr u32 VN_TABARD_EMBLEM_CHILD_VIEW = 0;
u32 VnGuildTabardProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildTabardColorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildTabardPatternProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildTabardEmblemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildTabardEmblemEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnTabardPatternCount();
u32 VnTabardShapeCount();
// A step of the pattern picker's button (pattern and shape wrap around).
void VnTabardPatternStep(u32 button, u32* pattern, u32* shape);
// The emblem strip's rows: the first half of the entries on top.
void VnTabardEmblemRowsLayout(const TArray<u32>& items, const FrameLayoutMsg* layout);
void VnTabardEmblemRowsMeasure(const TArray<u32>& items, const FrameMeasureMsg* measure);

// ---- the guild services page (service 5) ----
// The offered services are word a of the announcement (bit s: service s),
// the guild's own word b.
constexpr u32 VN_GUILD_SERVICES = 15;  // also: none
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_HELP = 0;
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_BUY = 1;
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_CANCEL = 2;
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_LIST = 3;
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_DETAIL = 4;
constexpr u32 VN_GUILD_ADD_SERVICE_CHILD_FAILURE = 5;
constexpr u32 VN_GUILD_SERVICE_CHILD_ICON = 0;  // hidden for a service without one
constexpr u32 VN_GUILD_SERVICE_CHILD_OWNED = 1;
constexpr u32 VN_GUILD_SERVICE_CHILD_NAME = 2;
constexpr u32 VN_GUILD_SERVICE_CHILD_DESCRIPTION = 3;
constexpr u32 VN_GUILD_SERVICE_CHILD_PRICE = 4;
constexpr u32 VN_GUILD_SERVICE_CHILD_SELECT = 5;
u32 VnGuildAddServiceProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildServiceProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildServiceName(u32 service);
u32 VnGuildServiceDescription(u32 service);
u32 VnGuildServicePrice(u32 service);
// The buy button for a selected service (VN_GUILD_SERVICES: none): enabled,
// or the tooltip that says why not (owned: 984; too little gold: 983 with
// the shortfall; none while nothing is selected or a purchase is out).
struct VnGuildBuyState {
  bool enabled;
  std::u16string tooltip;
};
VnGuildBuyState VnGuildServiceBuyState(u32 service, bool owned, bool pending, u32 gold);

// ---- the guild faction adjustment page (service 6) ----
// The faction is word a of the announcement (0 or 1).
constexpr u32 VN_FACTION_CHILD_STATUS = 0;
constexpr u32 VN_FACTION_CHILD_HEADING = 1;
constexpr u32 VN_FACTION_CHILD_ACCEPT = 2;
constexpr u32 VN_FACTION_CHILD_CANCEL = 3;
constexpr u32 VN_FACTION_CHILD_CONFIRM = 4;
constexpr u32 VN_FACTION_CHILD_FAILURE = 5;
constexpr u32 VN_FACTION_CONFIRM_CHILD_INSTRUCTION = 0;
constexpr u32 VN_FACTION_CONFIRM_CHILD_TEXT = 1;
constexpr u32 VN_FACTION_CONFIRM_CHILD_EDIT = 2;
constexpr u32 VN_FACTION_NAME_CHARS = 20;
struct VnFactionState {
  bool basic;       // in a guild of the faction, the allegiance allowing it
  bool full;        // and more than 4999 points
  u32 statusText;   // the status text's id
};
// The player's standing for a faction with `points` of it.
VnFactionState VnGuildFactionState(u32 faction, u32 points);
u32 VnGuildAdjustFactionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnGuildFactionConfirmProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the account display-name page ----
constexpr u32 VN_NAME_CHILD_HELP = 0;
constexpr u32 VN_NAME_CHILD_LIST = 1;
constexpr u32 VN_NAME_CHILD_BTN_EXIT = 2;
constexpr u32 VN_NAME_CHILD_BTN_SET = 3;
constexpr u32 VN_NAME_CHILD_CONFIRM = 4;
constexpr u32 VN_NAME_CHILD_FAILURE = 5;
constexpr u32 VN_NAME_ENTRY_CHILD_SELECTION = 0;
constexpr u32 VN_NAME_ENTRY_CHILD_NAME = 1;
constexpr u32 VN_NAME_ENTRY_CHILD_CURRENT = 2;  // the current display name's marker
constexpr u32 VN_NAME_ENTRY_MSG_DESELECT = 70;
constexpr u32 VN_NAME_ENTRY_MSG_SELECT = 71;
constexpr u32 VN_NAME_ENTRY_MSG_IS_CURRENT = 73;  // param: u32*
constexpr u32 VN_NAME_CONFIRM_CHILD_TEXT = 0;
constexpr u32 VN_NAME_CONFIRM_CHILD_EDIT = 1;
constexpr u32 VN_NAME_CONFIRM_CHILD_OK = 2;
constexpr u32 VN_NAME_CONFIRM_CHILD_CANCEL = 3;
constexpr u32 VN_NAME_CONFIRM_NOTIFY_OK = 6;
constexpr u32 VN_NAME_CONFIRM_NOTIFY_CANCEL = 7;
struct VnAcctNameEntryCreate {
  bool current;
  const char16_t* name;
};
u32 VnAcctNameSetProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnAcctNameEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Create parameter: the chosen name.
u32 VnAcctNameConfirmProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- reward points and the account features summary ----
// Unlock kinds: two kinds of item upgrade, a skill, an elite skill, none.
constexpr u32 VN_UNLOCK_KIND_ITEM_A = 0;
constexpr u32 VN_UNLOCK_KIND_ITEM_B = 1;
constexpr u32 VN_UNLOCK_KIND_SKILL = 2;
constexpr u32 VN_UNLOCK_KIND_ELITE = 3;
constexpr u32 VN_UNLOCK_KIND_NONE = 4;
constexpr u32 VN_UNLOCK_TYPES = 5;  // account unlock types; 5: none
constexpr u32 VN_REWARD_POINTS_STYLE_COLOUR = 0x1000;     // coloured by affordability
constexpr u32 VN_REWARD_POINTS_STYLE_AVAILABLE = 0x2000;  // the points the character has
constexpr u32 VN_REWARD_POINTS_MSG_CAN_PAY = 70;   // param: u32*
constexpr u32 VN_REWARD_POINTS_MSG_SET_COST = 71;  // msg: points
constexpr u32 VN_REWARD_POINTS_MSG_SET_KIND = 72;  // msg: unlock kind
constexpr u32 VN_FEATURES_STYLE_INCLUDE_ALL = 0x1000;
constexpr u32 VN_FEATURES_MSG_DEPLETED = 70;  // param: u32* (1: no credits at all)
constexpr u32 VN_FEATURES_MSG_SET_KIND = 71;  // msg: the kind whose credit is highlighted
// The account unlock type that pays a kind, by the unused credits of each
// type: 0 -> 0 or else 1, 1 -> 2 or else 1, 2 -> 3, 3 -> 4, 4 -> 5 (none).
u32 VnUnlockTypeOfKind(u32 kind, const u32 counts[VN_UNLOCK_TYPES]);
// One type's line of the summary (text 1065), highlighted in quest colour.
std::u16string VnFeatureLine(u32 type, u32 count, bool highlighted);
// The summary's text: the types with credits from 4 down, nested in texts
// 1067 (two), 1069 and 1068 (three or more), all within text 1066.
std::u16string VnFeaturesSummaryText(const u32 counts[VN_UNLOCK_TYPES], u32 highlightKind);
u32 VnRewardPointsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnAccountFeaturesSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the unlock hero page (service 14) ----
constexpr u32 VN_SERVICE_UNLOCK_HERO = 14;
constexpr u32 VN_SERVICE_UNLOCK_ITEM = 15;
constexpr u32 VN_SERVICE_UNLOCK_SKILL = 16;
constexpr u32 VN_HERO_OFFER_WORDS = 30;
constexpr u32 VN_HERO_DEF_WORDS = 6;  // hero, profession, offer words 6 and 5, price, flags
constexpr u32 VN_HERO_FLAG_UNLOCKED = 0x2;
constexpr u32 VN_HERO_CHILD_HELP = 0;
constexpr u32 VN_HERO_CHILD_POINTS = 1;
constexpr u32 VN_HERO_CHILD_PRICE = 2;
constexpr u32 VN_HERO_CHILD_LIST = 3;
constexpr u32 VN_HERO_CHILD_UNLOCK = 4;
constexpr u32 VN_HERO_CHILD_CANCEL = 5;
constexpr u32 VN_HERO_CHILD_FAILURE = 6;
constexpr u32 VN_HERO_LIST_CHILD_DETAIL = 0;
constexpr u32 VN_HERO_LIST_CHILD_PANEL = 1;
constexpr u32 VN_HERO_LIST_MSG_ADD = 70;       // msg: const u32[30] offer record
constexpr u32 VN_HERO_LIST_MSG_GET_DEF = 71;   // msg: hero id; param: u32[6]
constexpr u32 VN_HERO_LIST_MSG_UNLOCKED = 72;  // msg: hero id
constexpr u32 VN_HERO_LIST_NOTIFY_DOUBLE = 6;
constexpr u32 VN_HERO_LIST_NOTIFY_SELECTED = 7;  // value: hero id, 0 for none
constexpr u32 VN_HERO_DETAIL_CHILD_MODEL = 0;
constexpr u32 VN_HERO_DETAIL_CHILD_NAME = 1;
constexpr u32 VN_HERO_DETAIL_CHILD_PROFESSION = 2;
constexpr u32 VN_HERO_DETAIL_CHILD_DESCRIPTION = 3;
constexpr u32 VN_HERO_DETAIL_MSG_HIDE = 70;
constexpr u32 VN_HERO_DETAIL_MSG_SET = 71;  // msg: const u32[6] definition
constexpr u32 VN_HERO_ENTRY_CHILD_NAME = 0;
constexpr u32 VN_HERO_ENTRY_CHILD_PRICE = 2;
constexpr u32 VN_HERO_ENTRY_CHILD_SELECTION = 3;
constexpr u32 VN_HERO_ENTRY_MSG_GET_DEF = 72;  // param: u32[6]
constexpr u32 VN_HERO_ENTRY_MSG_UNLOCKED = 73;
u32 VnUnlockHeroProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockHeroListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockHeroDetailProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockHeroEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the unlock item and skill pages (services 15 and 16) ----
constexpr u32 VN_UNLOCK_CHILD_SUMMARY = 0;
constexpr u32 VN_UNLOCK_CHILD_UNLOCK = 1;
constexpr u32 VN_UNLOCK_CHILD_CANCEL = 2;
constexpr u32 VN_UNLOCK_CHILD_FAILURE = 3;
constexpr u32 VN_UNLOCK_ITEM_CHILD_DETAIL = 4;
constexpr u32 VN_UNLOCK_ITEM_CHILD_LIST = 5;
constexpr u32 VN_UNLOCK_ITEM_CHILD_POINTS = 6;
constexpr u32 VN_UNLOCK_ITEM_CHILD_COST = 7;
constexpr u32 VN_UNLOCK_ITEM_CHILD_HELP = 8;
constexpr u32 VN_UNLOCK_ITEM_CHILD_TYPE_FIRST = 9;  // 9..20
constexpr u32 VN_UNLOCK_ITEM_TYPE_BUTTONS = 12;
constexpr u32 VN_UNLOCK_SKILL_CHILD_LIST = 4;
constexpr u32 VN_UNLOCK_SKILL_CHILD_POINTS = 5;
constexpr u32 VN_UNLOCK_SKILL_CHILD_COST = 6;
constexpr u32 VN_UNLOCK_SKILL_CHILD_HELP = 7;
constexpr u32 VN_UNLOCK_SKILL_CHILD_PROF_FIRST = 8;  // 8..17
constexpr u32 VN_UNLOCK_SKILL_PROF_BUTTONS = 10;
constexpr u32 VN_UNLOCK_ITEM_ROOM = 60;    // the item list's least height
constexpr u32 VN_UNLOCK_SKILL_ROOM = 250;  // the skill list's least height
constexpr u32 VN_UNLOCK_GROUP_CHILD_HEADER = 0;
constexpr u32 VN_UNLOCK_GROUP_CHILD_LIST = 1;
constexpr u32 VN_UNLOCK_GROUP_NO_HEADER = 11;  // the create parameter of group 0 for typed items
constexpr u32 VN_UNLOCK_GROUP_MSG_CLEAR_SELECTION = 70;
constexpr u32 VN_UNLOCK_GROUP_MSG_ADD = 72;       // msg: const u32* {item}
constexpr u32 VN_UNLOCK_GROUP_MSG_SELECTED = 74;  // param: u32* item id (0: none)
constexpr u32 VN_UNLOCK_GROUP_NOTIFY_PRESS = 7;
constexpr u32 VN_UNLOCK_GROUP_NOTIFY_DOUBLE = 8;
constexpr u32 VN_UNLOCK_GROUP_NOTIFY_CLEARED = 9;
constexpr u32 VN_UNLOCK_GROUP_NOTIFY_ITEM = 10;  // value: the item id
constexpr u32 VN_UNLOCK_ENTRY_CHILD_TAG = 4;
// The unlock kind of an upgrade item (its item type, its target type, and
// whether it has an unlock cost); false for a target type of no kind.
bool VnUnlockItemKind(u32 itemType, u32 targetType, u32* kind);
// A skill's kind and cost in reward points: elite 3000 and kind 3, else
// 1000 and kind 2.
u32 VnUnlockSkillKind(u32 skill, u32* cost);
// The id a skill the server names is listed under (its counterpart when it
// has one and lacks the variant flag), and the id an unlock asks for.
u32 VnUnlockSkillListed(u32 skill);
u32 VnUnlockSkillRequested(u32 skill);
u32 VnUnlockItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockSkillProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockItemGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 VnUnlockItemEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
