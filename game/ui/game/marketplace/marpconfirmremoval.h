// The marketplace removal confirmation (MarpConfirmRemovalProc): asks the
// player to confirm an action that would take an item off the marketplace
// (selling, trading, customizing, dyeing, dropping, moving or using an item
// offered there). It names the item, gives the text of the removal reason
// and reports OK (6) or Cancel and closing (7) to the window that opened
// it, each with the target item as value.
//
// Every opener first asks MarpIsItemListed. The marketplace listing is not
// part of this client, so the query answers no for every item and the
// openers go straight to their action; the dialog and the openers' branches
// are ready for a query that can answer yes.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 MARKETPLACE_CONFIRM_REMOVAL_REASONS = 10;

constexpr u32 MARP_CHILD_OK = 0;
constexpr u32 MARP_CHILD_CANCEL = 1;
constexpr u32 MARP_CHILD_MESSAGE = 2;

constexpr u32 MARP_MSG_GET_TARGET = 70;        // param: u32*
constexpr u32 MARP_MSG_GET_AGENT = 71;         // param: u32* (must have been stored)
constexpr u32 MARP_MSG_GET_SLOT = 72;          // param: u32[2] (must have been stored)
constexpr u32 MARP_MSG_SET_AGENT = 73;         // msg: agent id
constexpr u32 MARP_MSG_SET_SLOT = 74;          // msg: const u32[2] {bag, slot}

constexpr u32 MARP_NOTIFY_OK = 6;
constexpr u32 MARP_NOTIFY_CANCEL = 7;

// Create parameter.
struct MarpConfirmRemovalParams {
  u32 targetItem;   // must not be 0
  u32 displayItem;  // whose name is shown; 0 = the target item
  u32 reason;       // 0..9
};

u32 MarpConfirmRemovalProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The text id of a removal reason; 0 for reason 1, which has none.
u32 MarpConfirmRemovalText(u32 reason);
// Whether the item is offered on the marketplace: always false here.
bool MarpIsItemListed(u32 item);
