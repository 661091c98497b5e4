// The PvP equipment window's lists (pvpitemlist.cpp): one list of PvP items
// for a category page and its equip slot, or one list of the upgrades of
// one kind that fit the chosen item; entries show an icon, a name and a
// description, the account's locked upgrades greyed and not selectable.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/pvpitem/pvpitemint.h"

// Create parameter: const PvpItemListCreate*.
struct PvpItemListCreate {
  u32 agent;
  u32 mask;     // PVP_MASK_ALL for an item list, else one upgrade kind
  u32 upgrade;  // 1: an upgrade list
};
// Entry create parameter.
struct PvpItemEntryCreate {
  u32 agent;
  u32 index;  // 0: the worn item (item list) or no upgrade (upgrade list)
  u32 worn;   // the worn item of the worn-item entry
  u32 slot;
};

constexpr u32 PVP_LIST_CHILD_HEADING = 0;
constexpr u32 PVP_LIST_CHILD_VIEW = 1;
constexpr u32 PVP_LIST_MSG_SELECTED = 70;     // param: s32* (-1 none)
constexpr u32 PVP_LIST_MSG_HAS_ENTRIES = 71;  // param: u32*
constexpr u32 PVP_LIST_MSG_SELECT = 72;       // msg: code, no notification
constexpr u32 PVP_LIST_MSG_FILTER = 73;       // msg: const PvpItemFilter*
constexpr u32 PVP_LIST_MSG_REFRESH = 74;
constexpr u32 PVP_LIST_NOTIFY_SELECTED = 6;  // value: the code
constexpr u32 PVP_LIST_CODE_NONE = 0xFFFFFFFF;

constexpr u32 PVP_ENTRY_CHILD_IMAGE = 0;
constexpr u32 PVP_ENTRY_CHILD_NAME = 1;
constexpr u32 PVP_ENTRY_CHILD_DESCRIPTION = 2;
constexpr u32 PVP_ENTRY_CHILD_SELECTION = 3;
constexpr u32 PVP_ENTRY_MSG_INDEX = 70;     // param: u32*
constexpr u32 PVP_ENTRY_MSG_SELECTED = 71;  // msg: flag
constexpr u32 PVP_ENTRY_MSG_REFRESH = 72;
constexpr u32 PVP_ENTRY_NOTIFY_PRESS = 6;  // value: the index
constexpr u32 PVP_ENTRY_NOTIFY_DOUBLE = 7;
constexpr u32 PVP_ENTRY_NOTIFY_READY = 8;  // both texts are set
// A rebuilt list scrolls its chosen entry into view this long after every
// filled entry has its texts.
constexpr float PVP_LIST_SCROLL_DELAY = 0.25f;
constexpr u32 PVP_ENTRY_SOUND = 175330;
constexpr u32 PVP_ENTRY_NAME_COLOR = 0xFFFFEAB8;
constexpr u32 PVP_ENTRY_TEXT_COLOR = 0xFFF0F0F0;
constexpr u32 PVP_ENTRY_UNMET_COLOR = 0xFFACACAC;
constexpr u32 PVP_ENTRY_LOCKED_NAME_COLOR = 0xFFB4B4B4;
constexpr u32 PVP_ENTRY_LOCKED_TEXT_COLOR = 0xFFA0A0A0;
// Data flags of a PvP item.
constexpr u32 PVP_ITEM_DATA_FLAGS = 0x10000010;

// Whether an item is a PvP item (both data flags set).
bool PvpItemIsPvpItem(u32 item);

u32 PvpItemListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PvpItemListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PvpUpgradeListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
