// The account storage window (floating dialog `InvAccount`): fourteen
// storage panes (bag slots 7 to 20) and the material storage (bag slot 5)
// as tab pages, the stored gold with deposit and withdraw. Items move
// through the bag frames' drops and the tabs' drops; gold through the item
// client's gold request. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 INV_ACCOUNT_CHILD_PAGES = 0;
constexpr u32 INV_ACCOUNT_CHILD_GOLD = 1;
constexpr u32 INV_ACCOUNT_CHILD_DEPOSIT = 2;
constexpr u32 INV_ACCOUNT_CHILD_WITHDRAW = 3;
constexpr u32 INV_ACCOUNT_CHILD_DEPOSIT_DIALOG = 4;
constexpr u32 INV_ACCOUNT_CHILD_WITHDRAW_DIALOG = 5;
constexpr u32 INV_ACCOUNT_BAG_PAGES = 14;
constexpr u32 INV_ACCOUNT_MATERIAL_PAGE = 14;  // its page code
constexpr u32 INV_ACCOUNT_FIRST_BAG_SLOT = 7;
constexpr u32 INV_MATERIAL_BAG_SLOT = 5;
constexpr u32 INV_ELEMENTS = 41;  // 41: no element
constexpr u32 INV_ACCOUNT_TAB_NOTIFY_DROP = 9;    // param: const InvMoveRecord*
constexpr u32 INV_ACCOUNT_TAB_NOTIFY_EXTRA = 36;  // param: u32* the extra-pane flag

// The create parameter.
struct InvAccountCreate {
  u32 reserved;
  u32 materialPage;  // non-zero: the material page shows
  u32 extraPane;     // non-zero: the fourteenth pane is usable
};

// The usable panes: 13, or 14 with the extra pane.
u32 InvAccountPanes(bool extraPane);
// A tab's tooltip text and icon cell by page code.
u32 InvAccountTabText(u32 pageCode, bool extraPane);
u32 InvAccountTabIcon(u32 pageCode, bool extraPane);
// Whether the deposit and withdraw buttons are usable.
bool InvAccountCanDeposit(u32 carried, u32 stored);
bool InvAccountCanWithdraw(u32 carried, u32 stored);
// Whether a material page's tab takes an item of this element (41: none).
bool InvAccountTabAccepts(u32 pageCode, u32 element);

u32 InvAccountProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvAccountPagesProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvAccountTabProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvElementBagProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvElementSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
