// Gold amounts on screen. One platinum is 1000 gold: an amount is one
// unsigned 32-bit number of gold, shown as amount / 1000 platinum and
// amount % 1000 gold. The player carries at most 100000 gold and stores at
// most 1000000; the item client owns both amounts and broadcasts
// UI_MSG_ITEM_GOLD_CARRIED / _STORED {inventory, new amount} when they
// change. The controls never send gold requests; their owners do.
//
// The gold display (GmGoldProc) is a read-only row of platinum and gold
// amounts with coin icons (GmGoldIconProc). By its styles it tracks the
// carried or stored gold, colours an amount the player cannot afford and
// lets the player drag carried (kind 3) or stored (kind 4) gold away; the
// end of such a drag reaches the display's parent as notification 6 with
// the frame system's drag record.
//
// The coins are one image list over art 122674 (two 32 x 32 cells: 0
// platinum, 1 gold), shared by every gold control while any exists.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameimagelist.h"

constexpr u32 GM_GOLD_PER_PLATINUM = 1000;
constexpr u32 GM_GOLD_CARRIED_MAX = 100000;
constexpr u32 GM_GOLD_STORED_MAX = 1000000;

// Art, cells and texts.
constexpr u32 GM_GOLD_ART_COINS = 122674;
constexpr u32 GM_GOLD_CELL_PLATINUM = 0;
constexpr u32 GM_GOLD_CELL_GOLD = 1;
constexpr u32 GM_GOLD_TEXT_GOLD_TIP = 765;
constexpr u32 GM_GOLD_TEXT_PLATINUM_TIP = 766;
constexpr u32 GM_GOLD_TEXT_LABEL = 31685;
constexpr u32 GM_GOLD_TEXT_NUMBER = 4;
constexpr u32 GM_GOLD_COLOR_NORMAL = 0xFFFFEAB8;
constexpr u32 GM_GOLD_COLOR_UNAFFORDABLE = 0xFFFC423B;
// Cursors (art files).
constexpr u32 GM_GOLD_CURSOR_GRAB = 134684;
constexpr u32 GM_GOLD_CURSOR_ACCEPT = 9075;
constexpr u32 GM_GOLD_CURSOR_REFUSE = 8957;
constexpr u32 GM_GOLD_CURSOR_REFUSE_FRAME = 89820;
// Drag kinds.
constexpr u32 GM_DRAG_GOLD_CARRIED = 3;
constexpr u32 GM_DRAG_GOLD_STORED = 4;

// Display styles.
constexpr u32 GM_GOLD_STYLE_LEFT = 0x1000;             // laid out from the left edge
constexpr u32 GM_GOLD_STYLE_ALWAYS_PLATINUM = 0x2000;  // platinum shown even when 0
constexpr u32 GM_GOLD_STYLE_NO_DRAG = 0x4000;
constexpr u32 GM_GOLD_STYLE_CARRIED = 0x8000;          // shows and follows the carried gold
constexpr u32 GM_GOLD_STYLE_STORED = 0x10000;          // shows and follows the stored gold
constexpr u32 GM_GOLD_STYLE_AFFORD = 0x20000;          // red above the carried gold
constexpr u32 GM_GOLD_STYLE_AFFORD_ACCOUNT = 0x40000;  // red above carried plus stored
constexpr u32 GM_GOLD_STYLE_LABEL = 0x80000;           // the whole amount as gold, with a label
// Icon styles: the icon drags carried or stored gold.
constexpr u32 GM_GOLD_ICON_DRAG_CARRIED = 0x1000;
constexpr u32 GM_GOLD_ICON_DRAG_STORED = 0x2000;

// Display children.
constexpr u32 GM_GOLD_CHILD_GOLD_ICON = 0;
constexpr u32 GM_GOLD_CHILD_PLATINUM_ICON = 1;
constexpr u32 GM_GOLD_CHILD_GOLD_TEXT = 2;
constexpr u32 GM_GOLD_CHILD_PLATINUM_TEXT = 3;
constexpr u32 GM_GOLD_CHILD_LABEL = 4;

constexpr u32 GM_GOLD_MSG_SET_AMOUNT = 70;   // msg: the amount
constexpr u32 GM_GOLD_MSG_GET_AMOUNT = 71;   // param: u32*
constexpr u32 GM_GOLD_NOTIFY_DRAG_END = 6;   // param: the FrameDragMsg of the drag's end

// The gold carried and stored; 0 until the player's inventory has come.
u32 GmGoldCarried();
u32 GmGoldStored();
// Most gold that may move into storage: 0 once 1000000 are stored, else
// the smaller of the carried gold and 1000000 - stored.
u32 GmGoldGetDepositMax();
// Most gold that may move out of storage: 0 once 100000 are carried, else
// the smaller of the stored gold and 100000 - carried.
u32 GmGoldGetWithdrawMax();

u32 GmGoldProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Create parameter: the coin cell (GM_GOLD_CELL_*).
u32 GmGoldIconProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The coin image list while a reference is held (null when its art is
// missing); every AddRef is matched by one Release.
HFrameImageList GmGoldCoinsAddRef();
void GmGoldCoinsRelease();
// The tooltip text of a coin cell, set on a frame.
void GmGoldSetCoinTooltip(u32 frame, u32 cell);
