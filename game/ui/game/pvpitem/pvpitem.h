// The PvP equipment window (pvpitemcreate.cpp): the game view's floating
// dialog "PvpItemCreate" with which a PvP-only character makes equipment
// for itself or a hero from the account's unlocked PvP items and upgrades.
// For any other character it stays empty.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/pvpitem/pvpitemint.h"

// Window children.
constexpr u32 PVP_CHILD_ROSTER = 0;
constexpr u32 PVP_CHILD_CREATE = 1;
constexpr u32 PVP_CHILD_EQUIP = 2;
constexpr u32 PVP_CHILD_TABS = 3;
constexpr u32 PVP_CHILD_NO_EQUIP = 4;
constexpr u32 PVP_CHILD_ASK_PVP = 6;
constexpr u32 PVP_CHILD_ASK_REPLACE = 7;

// Category pages: create parameter const PvpItemPageCreate*.
struct PvpItemPageCreate {
  u32 agent;
  u32 category;
};
// A page's choice: the PvP item, the upgrades of the three kinds (0 none
// or hidden) and the dye's colour id (0 without the picker).
struct PvpItemChoice {
  u32 item;
  u32 upgrades[3];
  u32 color;
};
constexpr u32 PVP_PAGE_CHILD_COLORS = 0;
constexpr u32 PVP_PAGE_CHILD_HEADING = 2;
constexpr u32 PVP_PAGE_CHILD_UPGRADE_C = 3;  // kind 0x4000000
constexpr u32 PVP_PAGE_CHILD_ITEMS = 4;
constexpr u32 PVP_PAGE_CHILD_UPGRADE_A = 5;  // kind 0x10000
constexpr u32 PVP_PAGE_CHILD_UPGRADE_B = 6;  // kind 0x100000
constexpr u32 PVP_PAGE_MSG_REFRESH = 70;
constexpr u32 PVP_PAGE_MSG_CHOICE = 71;     // param: PvpItemChoice*
constexpr u32 PVP_PAGE_MSG_AGENT = 72;      // msg: agent
constexpr u32 PVP_PAGE_MSG_COLOR = 73;      // msg: colour index
constexpr u32 PVP_PAGE_NOTIFY_COLOR = 6;    // value: colour index
constexpr u32 PVP_PAGE_NOTIFY_CHANGED = 7;  // the item or an upgrade changed

u32 PvpItemCreateProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PvpItemPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
