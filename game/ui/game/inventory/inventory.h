// The inventory windows: the item slot (InvSlotProc), the bag frame
// (InvBagProc) with the all-bags and auxiliary bag windows, and the
// inventory window (InvFrameProc) with its bags bar and trash. The windows
// never move items themselves: moves and equipping go to the game view as
// UI messages (UI_MSG_INV_MOVE_ITEM, UI_MSG_INV_EQUIP_ITEM, ...); bags,
// tools, dyes and destruction go to the item client directly. Main thread
// only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// ---- drag kinds and acceptance codes ----
constexpr u32 INV_DRAG_RECORD = 1;  // a book page {book item, page index - 1}
constexpr u32 INV_DRAG_GOLD_STORED = 4;
constexpr u32 INV_DRAG_ITEM = 5;
constexpr u32 INV_DRAG_BAG_ITEM = 6;
constexpr u32 INV_DRAG_CART_ITEM = 7;
constexpr u32 INV_DRAG_USE_UPGRADE = 11;
constexpr u32 INV_DRAG_USE_DYE = 12;
constexpr u32 INV_DRAG_USE_COMBINE = 13;
constexpr u32 INV_DRAG_USE_TOOL = 14;
constexpr u32 INV_DRAG_USE_TYPE21 = 15;

constexpr s32 INV_ACCEPT_NONE = 0;
constexpr s32 INV_ACCEPT_COMBINE = 2;
constexpr s32 INV_ACCEPT_MOVE = 3;
constexpr s32 INV_ACCEPT_TRASH = 4;
constexpr s32 INV_ACCEPT_TAKEN = 5;
constexpr s32 INV_ACCEPT_EQUIP = 6;
constexpr s32 INV_ACCEPT_DYE = 7;
constexpr s32 INV_ACCEPT_OWN_BAG = 8;  // the slot shows a bag that sits in a bag slot
constexpr s32 INV_ACCEPT_TOOL = 11;
constexpr s32 INV_ACCEPT_TOOL_UPGRADE = 12;
constexpr s32 INV_ACCEPT_COMBINE_TOOL = 13;

// ---- the item slot ----
constexpr u32 INV_SLOT_FLAG_EMPTY_BAGS = 0x1;
constexpr u32 INV_SLOT_FLAG_FULL_BAGS = 0x2;
constexpr u32 INV_SLOT_FLAG_MOVES = 0x4;
constexpr u32 INV_SLOT_FLAG_DISABLED = 0x8;
constexpr u32 INV_SLOT_FLAG_LOOK_A = 0x20;
constexpr u32 INV_SLOT_FLAG_LOOK_B = 0x40;
constexpr u32 INV_SLOT_FLAG_HAND = 0x80;
constexpr u32 INV_SLOT_FLAG_LOCKED = 0x100;
constexpr u32 INV_SLOT_FLAG_NO_WORN = 0x200;
constexpr u32 INV_SLOT_FLAG_HIGHLIGHT = 0x400;
constexpr u32 INV_SLOT_FLAG_LOOK_C = 0x800;
constexpr u32 INV_SLOT_FLAG_DRAGGING = 0x1000;

constexpr u32 INV_SLOT_BACKGROUND_NONE = 15;
constexpr u32 INV_SLOT_WIDTH = 39;
constexpr u32 INV_SLOT_HEIGHT = 48;

constexpr u32 INV_SLOT_MSG_TARGET = 77;      // msg: const InvSlotTarget*
constexpr u32 INV_SLOT_MSG_BACKGROUND = 78;  // msg: background kind
constexpr u32 INV_SLOT_MSG_ACCEPT_MASK = 79;  // msg: equip-slot bits
constexpr u32 INV_SLOT_MSG_FLAGS = 80;       // msg: slot flags
constexpr u32 INV_SLOT_MSG_HOTKEY = 81;      // msg: OS key index
constexpr u32 INV_SLOT_MSG_ITEM = 82;        // msg: item id
constexpr u32 INV_SLOT_MSG_MARK = 83;        // msg: 0/1

constexpr u32 INV_SLOT_NOTIFY_RECORD = 6;   // param: the kind-1 drag record
constexpr u32 INV_SLOT_NOTIFY_CLICK = 7;    // param: float[2] point in the parent
constexpr u32 INV_SLOT_NOTIFY_DOUBLE = 8;   // param: float[2] point in the parent
constexpr u32 INV_SLOT_NOTIFY_HOVER = 9;    // value: the slot's item
constexpr u32 INV_SLOT_NOTIFY_MOVE = 10;    // param: const InvMoveRecord*
constexpr u32 INV_SLOT_NOTIFY_EQUIP = 11;   // value: item
constexpr u32 INV_SLOT_NOTIFY_DRAG_END = 12;

struct InvSlotTarget {
  u32 kind;
  void* texture;  // HGrTexture or null; the slot keeps a duplicate
};
struct InvMoveRecord {
  u32 item;
  u32 split;
};

// What the drag-over rules need to know of one item (0 = none).
struct InvItemFacts {
  u32 item = 0;
  u32 type = 0;
  u32 flags = 0;       // the item's data flags
  u32 equipMask = 0;   // equip-slot bits
  bool canEquip = false;
  bool worn = false;
  bool inBagSlot = false;   // a bag that sits in a bag slot
  bool hasContents = false;  // a bag with items in it
  bool equipPack = false;   // the bag of bag slot 4
  bool owned = false;       // in an inventory of the controlled character
  u32 code603 = 0;
  u32 formula = 0;
  u32 toolKind = 0;
};
// The facts the item client gives (all zero for 0 or an unknown item).
InvItemFacts InvItemFactsOf(u32 item);

struct InvDragVerdict {
  s32 code;
  u32 candidate;  // the dragged item when a move is accepted, else 0
};
// The acceptance of a drag of `kind` carrying D over a slot holding T.
InvDragVerdict InvSlotJudge(u32 kind, u32 slotFlags, u32 acceptMask, const InvItemFacts& t,
                            const InvItemFacts& d, bool combinable);
// The cursor a drag source shows: its file, whether the refused art (89820)
// is added, whether the overlay texture travels with it.
struct InvSlotCursor {
  u32 file;
  bool refusedArt;
  bool overlay;
};
InvSlotCursor InvSlotCursorFor(u32 kind, s32 code);
// An upgrade kit applied: the sound and the mode of UI_MSG_INV_APPLY_ITEM.
u32 InvSlotKitSound(u32 code603, u32 flags);
u32 InvSlotKitMode(u32 flags);
// The art file of the slots' empty-slot backgrounds: one for each sex of
// the player's character.
u32 InvSlotBackgroundArt();
// The image flags of a slot's look.
u32 InvSlotImageFlags(u32 slotFlags, bool dropHighlight, bool mark, u32 background, bool empty);

u32 InvSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the bag frame ----
constexpr u32 INV_BAG_STYLE_NO_ART = 0x1000;
constexpr u32 INV_BAG_STYLE_WIDE = 0x2000;
constexpr u32 INV_BAG_STYLE_CONTINUOUS = 0x4000;
constexpr u32 INV_BAG_CHILD_FIRST_SLOT = 2;
constexpr u32 INV_BAG_MSG_DROP = 70;  // msg: const InvMoveRecord*
constexpr u32 INV_BAG_NOTIFY_DRAG_END = 6;
constexpr u32 INV_BAG_NOTIFY_REBUILT = 7;
constexpr u32 INV_BAG_EQUIPMENT_PACK = 4;
constexpr u32 INV_NO_BAG = 21;

struct InvBagGeometry {
  u32 columns;
  u32 offset;  // cells of the first row taken by the lower bags
  u32 rows;    // rows below the first full row
  float width;
  float height;
};
// Measure of a bag of `slots` slots with `slotsBelow` slots in the bags of
// lower bag slots (only read in continuous style), for `availWidth`.
InvBagGeometry InvBagMeasure(u32 styles, float availWidth, u32 slots, u32 slotsBelow);
// The lower left corner of slot i in a frame of `height`.
void InvBagSlotPos(u32 styles, const InvBagGeometry& g, float height, u32 index, float out[2]);

// What double-click use of an item does by its type.
enum EInvUse : u32 { INV_USE_NOTHING, INV_USE_REQUEST, INV_USE_TARGET };
struct InvUseAction {
  EInvUse action;
  u32 kind;     // targeting kind
  u32 texture;  // pointer texture file, 0 none
  u32 sound;    // 0 none
};
InvUseAction InvBagUseAction(u32 itemType, u32 toolKind);

u32 InvBagProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvAggregateProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvAuxiliaryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the inventory window ----
constexpr u32 INV_CHILD_BAGS = 6;
constexpr u32 INV_CHILD_EQUIPMENT = 7;
constexpr u32 INV_CHILD_SEPARATOR = 8;
constexpr u32 INV_CHILD_ROSTER = 9;
constexpr u32 INV_MSG_OPEN_PACK = 70;
constexpr u32 INV_MSG_RESTORE = 71;
constexpr u32 INV_MSG_OPEN = 72;    // msg: bag slot
constexpr u32 INV_MSG_TOGGLE = 73;  // msg: bag slot
constexpr u32 INV_NOTIFY_OPENED = 6;
constexpr u32 INV_NOTIFY_RAISE = 7;
constexpr u32 INV_NOTIFY_PACK_ONLY = 8;  // param: u32* answer
constexpr u32 INV_KEY_BAG_FIRST = 178;
constexpr u32 INV_KEY_BAG_LAST = 181;
constexpr u32 INV_BARS = 5;
constexpr u32 INV_TRASH_ART = 122676;
constexpr u32 INV_TRASH_TEXT = 793;

// What a drop on bar position p does.
enum EInvBarDrop : u32 {
  INV_BAR_MOVE_BAG,     // ItemCliUnequipBag(its slot, p)
  INV_BAR_BAG_INTO,     // ItemCliUnequipBagItem(item, p, 255)
  INV_BAR_EQUIP_BAG,    // ItemCliEquipBag(item, p)
  INV_BAR_UNEQUIP,      // GmItemUnequipToBag(owner, equip slot, p, 255)
  INV_BAR_MOVE,         // UI_MSG_INV_MOVE_ITEM {item, p, 255, split}
};
struct InvBarItem {
  bool bag;
  u32 bagSlot;      // INV_NO_BAG when not in a bag slot
  bool hasContents;
  u32 equipSlot;    // 9 when not worn
};
EInvBarDrop InvBagsDecideDrop(const InvBarItem& item, bool barOccupied);
// The OS key each bar slot shows from the key remap table (OS key index ->
// key command): the last index bound to key command 178 + bar for bars 0 to
// 3, 0 for none; the fifth bar has no key command and shows none.
void InvBagsHotkeys(const u32* remap, u32 count, u32 out[INV_BARS]);

u32 InvFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvBagsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvTrashProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Sounds the inventory plays; tests listen instead.
void InvPlaySound(u32 fileId);
void InvSetSoundProc(void (*proc)(u32 fileId));
