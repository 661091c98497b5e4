// The equipment panel of the inventory window: the nine equipment slots of
// the player's character or of a hero around its doll, the carried gold,
// the guild cape, the four visibility controls and the equipment-set
// settings dialog. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 INV_EQUIP_SLOTS = 9;
constexpr u32 INV_EQUIPMENT_CHILD_BACKGROUND = 0;
constexpr u32 INV_EQUIPMENT_CHILD_SETS = 1;
constexpr u32 INV_EQUIPMENT_CHILD_DOLL = 2;
constexpr u32 INV_EQUIPMENT_CHILD_SLOT_FIRST = 3;  // equip slot s is child 3 + s
constexpr u32 INV_EQUIPMENT_CHILD_GOLD = 13;
constexpr u32 INV_EQUIPMENT_CHILD_PVP = 14;
constexpr u32 INV_EQUIPMENT_CHILD_CAPE = 15;
constexpr u32 INV_EQUIPMENT_CHILD_SAVE_LOAD = 16;
constexpr u32 INV_EQUIPMENT_CHILD_VIS_FIRST = 17;  // visibility control i is child 17 + i
constexpr u32 INV_EQUIPMENT_MSG_SET_AGENT = 70;    // msg: agent id
constexpr u32 INV_EQUIPMENT_NOTIFY_SETS = 6;
constexpr u32 INV_EQUIPMENT_NOTIFY_PVP = 7;
constexpr u32 INV_CAPE_FEATURE_LEVEL = 20;

// The art file of the panel's backdrop: the player's own character's, or a
// hero's.
u32 InvEquipmentBackgroundArt(bool controlled);
// The empty-slot background of an equip slot.
u32 InvEquipmentEmptyBackground(u32 equipSlot);
// The slot flags of equip slot s showing `item` with its visible word, for
// the character or a hero.
u32 InvEquipmentSlotFlags(u32 equipSlot, u32 item, u32 visible, bool hero);
// The cape's look for the guild's feature level: background kind, tooltip
// text and whether the cape's visibility control shows.
struct InvCapeLook {
  u32 background;
  u32 tip;
  bool visibility;
};
InvCapeLook InvEquipmentCapeLook(u32 featureLevel);

// Visibility controls: index 0 cape, 1 helm, 2 costume 1, 3 costume 2.
constexpr u32 INV_VISIBILITY_CONTROLS = 4;
constexpr u32 INV_VISIBILITY_NO_MODE = 7;
u32 InvVisibilityMask(u32 index);
// The first option whose bits match the flags under the index's mask; 7
// when none does.
u32 InvVisibilityCurrentMode(u32 index, u32 flags);
u32 InvVisibilityModeText(u32 mode);
// The bits and mask CharCliSetVisibilityFlag gets for a mode; false when
// the index has no option of that mode.
bool InvVisibilityApply(u32 index, u32 mode, u32* bits, u32* mask);

u32 InvEquipmentProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvVisibilityStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvEquipSetProc(const FrameMsgHeader* hdr, void* msg, void* param);
