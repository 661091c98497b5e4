// The item image: one item shown as an icon in a slot, with its frame,
// marks, a hotkey digit and its stack count. Items of the item client, PvP
// items and unlocks of the constant tables.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_CTL_ITEM_TYPES = 3;
constexpr u32 GM_CTL_ITEM_NO_TYPE = 3;
constexpr u32 ITEM_STACK_SIZE_MAX = 250;
constexpr s32 GM_CTL_ITEM_NO_OVERRIDE = -1;

// Flags (create parameter word 0, control message 73).
constexpr u32 GM_CTL_ITEM_FLAG_NO_BACKGROUND = 0x3;
constexpr u32 GM_CTL_ITEM_FLAG_CELL_3 = 0x4;
constexpr u32 GM_CTL_ITEM_FLAG_DIM = 0x8;
constexpr u32 GM_CTL_ITEM_FLAG_STACK = 0x20;
constexpr u32 GM_CTL_ITEM_FLAG_MARK_A = 0x40;
constexpr u32 GM_CTL_ITEM_FLAG_MARK_B = 0x80;
constexpr u32 GM_CTL_ITEM_FLAG_TIP_LOW = 0x100;
constexpr u32 GM_CTL_ITEM_FLAG_FIXED_ICON = 0x200;
constexpr u32 GM_CTL_ITEM_FLAG_NO_TOOLTIP = 0x408;
constexpr u32 GM_CTL_ITEM_FLAG_FRAME_1 = 0x800;
constexpr u32 GM_CTL_ITEM_FLAG_BACKGROUND_2 = 0x1000;

// Control messages.
constexpr u32 GM_CTL_ITEM_MSG_GET_ITEM = 70;         // param: u32*
constexpr u32 GM_CTL_ITEM_MSG_GET_STACK = 71;        // param: u32*
constexpr u32 GM_CTL_ITEM_MSG_SET_STACK = 72;        // msg: count, or -1
constexpr u32 GM_CTL_ITEM_MSG_SET_FLAGS = 73;        // msg: flags
constexpr u32 GM_CTL_ITEM_MSG_SET_HOTKEY = 74;       // msg: hotkey value
constexpr u32 GM_CTL_ITEM_MSG_SET_ITEM = 75;         // msg: const GmCtlItemImageItem*
constexpr u32 GM_CTL_ITEM_MSG_SET_SIZE = 76;         // msg: const float[2]

// The create parameter (optional).
struct GmCtlItemImageCreate {
  u32 flags;
  u32 extra;
  u32 itemId;
  u32 type;
};
struct GmCtlItemImageItem {
  u32 extra;
  u32 itemId;
  u32 type;
};

// The create record of the wait child.
struct GmCtlItemImageWait {
  u32 itemId;
  u32 type;
};

u32 GmCtlItemImageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The wait child (child 0): the loading picture, polling every 0.1 s until
// the item's model file is in the archive; then it fades out over 0.75 s
// and notifies the control with 6, which redraws.
u32 GmCtlItemImageWaitProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Whether the model file of the item (or of its composite) is in the
// archive.
bool GmCtlItemImageIsLoaded(u32 itemId, u32 type);
// Registers the tooltip of the item the control shows (none with the
// no-tooltip flags; cleared without an item): an item, an item with a
// quantity (a stack count override, -1 for none) or a PvP item.
void GmItemImageSetTooltip(u32 frameId, u32 stateFlags, u32 item, s32 variant, u32 type);

// Cell n of an art of artDims pixels holding cells of cellDims pixels:
// its texture rectangle {u0, v0, u1, v1}, and the same inset by half a
// texel on every side.
void GmCtlItemImageCellUv(const u32 artDims[2], const u32 cellDims[2], u32 imageIndex,
                          float out[4]);
void GmCtlItemImageCellRect(const u32 artDims[2], const u32 cellDims[2], u32 imageIndex,
                            float out[4]);
// The digits a stack count shows, left to right: none for 0 or 1.
std::vector<u32> GmCtlItemImageStackDigits(u32 count);
// The digit cell of a hotkey value; false when the value shows none.
bool GmCtlItemImageHotkeyCell(u32 hotkey, u32* cell);
// The flags whose kind bits colour an item's slot: the item data's for an
// item, the PvP table's for a PvP item, none for an unlock.
u32 GmCtlItemImageSlotFlags(u32 itemId, u32 type);
// The background colour an item's flags give with the highlight
// preference on (white when none applies).
u32 GmCtlItemImageFlagColour(u32 itemFlags);
