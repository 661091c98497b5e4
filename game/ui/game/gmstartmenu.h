// The start menu: the HUD button that pops up the menu of the main windows,
// the menu's rows, and the shortcut icons a row dragged out of the menu
// leaves on the screen (their placement kept in a window preference).
//
// The game view creates the start button (its "StartMenuBar") and the
// shortcut icons (children 114 + item), and decides with the item functions
// what to offer; a chosen item goes back to it (GmViewRunStartMenuItem).
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/gmviewstate.h"

// START_MENU_ITEMS (gmviewstate.h) is the item count and "no item".
constexpr u32 GM_START_MENU_SEPARATOR = START_MENU_ITEMS;  // in the menu order
constexpr u32 GM_START_MENU_ORDER_ROWS = 20;

// Start button notifications to its parent: 9 a row was dragged out and
// dropped (value the item, param a GmStartMenuDrop*), 10 an item was chosen
// (value the item).
constexpr u32 GM_START_MENU_NOTIFY_DROPPED = 9;
constexpr u32 GM_START_MENU_NOTIFY_CHOSEN = 10;
// Shortcut icon notifications: 6 clicked, 9 a drag of kind 9 ended on it,
// 10 hover (value the flag), 11 moved (param a GmStartMenuDrop*).
constexpr u32 GM_START_ICON_NOTIFY_CLICKED = 6;
constexpr u32 GM_START_ICON_NOTIFY_DRAG_ENDED = 9;
constexpr u32 GM_START_ICON_NOTIFY_HOVER = 10;
constexpr u32 GM_START_ICON_NOTIFY_MOVED = 11;

// Start button: control message 81 toggles the menu.
constexpr u32 GM_START_MENU_MSG_TOGGLE = 81;
// Menu: 70 {point} chooses the row under it, 71 {point} highlights it.
constexpr u32 GM_START_MENU_MSG_CHOOSE_AT = 70;
constexpr u32 GM_START_MENU_MSG_HIGHLIGHT_AT = 71;
// Icon: 82 (flag) sets the hover state.
constexpr u32 GM_START_ICON_MSG_SET_HOVER = 82;

// Drag kinds: a menu row, a shortcut icon.
constexpr u32 GM_START_MENU_DRAG_ROW = 9;
constexpr u32 GM_START_MENU_DRAG_ICON = 10;

// The menu's children: rows by item, separators -16, -15, -14.
constexpr u32 GM_START_MENU_CHILD_MENU = 0;
constexpr u32 GM_START_MENU_CHILD_SEPARATOR = 0xFFFFFFF0;  // -16, then -15, -14

// Availability flags of an item.
constexpr u32 GM_START_FLAG_PLAYER_FLAG2 = 0x1;       // shown
constexpr u32 GM_START_FLAG_FLAG2_OR_GM = 0x2;        // shown
constexpr u32 GM_START_FLAG_UNUSABLE_MAP_TYPE4 = 0x4;  // usable
constexpr u32 GM_START_FLAG_NOT_CHAPTER5 = 0x8;       // usable
constexpr u32 GM_START_FLAG_GAME_MAP = 0x10;          // shown
constexpr u32 GM_START_FLAG_NOT_OBSERVING = 0x40;     // usable
constexpr u32 GM_START_FLAG_PLAYER_ONLY = 0x80;       // shown
constexpr u32 GM_START_FLAG_OBSERVER_ONLY = 0x100;    // shown
constexpr u32 GM_START_FLAG_OUTPOST = 0x200;          // shown
constexpr u32 GM_START_FLAG_OUTPOST_ONLY = 0x400;     // usable
constexpr u32 GM_START_FLAG_MAP_FLAG_40000 = 0x800;   // usable
constexpr u32 GM_START_FLAG_NOT_MAP_FLAG_80000 = 0x1000;  // usable
constexpr u32 GM_START_FLAG_SCORES = 0x2000;          // usable

struct GmStartMenuItemRow {
  u32 keyAction;
  u32 label;
  u32 flags;
  u32 icon;        // image-list row; its four cells start at icon x 4
  u32 windowPref;  // the shortcut icon's placement
};

// A drop: the item and the point in the receiver's coordinates.
struct GmStartMenuDrop {
  u32 item;
  float point[2];
};

const GmStartMenuItemRow* GmStartMenuItemTable();  // START_MENU_ITEMS rows
const u32* GmStartMenuOrder();                     // GM_START_MENU_ORDER_ROWS entries

bool GmStartMenuIsItemShown(u32 item);
bool GmStartMenuIsItemUsable(u32 item);
bool GmStartMenuIsItemAvailable(u32 item);
// The coded label.
const char16_t* GmStartMenuGetItemText(u32 item);
// The key action and the first OS key bound to it (117 when none).
void GmStartMenuGetItemKey(u32 item, u32* keyAction, u32* osKey);
// The item whose key action matches, counting matches in *matchIndex so
// that a key action shared by two items yields them in turn; START_MENU_ITEMS
// when none is left.
u32 GmStartMenuFindItemByKey(u32 keyAction, u32* matchIndex);
// The item's window preference lacks flag 2: its shortcut icon is placed.
bool GmStartMenuIsItemWindowShown(u32 item);
// (Re)creates the shortcut icon at its stored placement.
u32 GmStartMenuCreateItem(u32 item, u32 parent, u32 childId);
// (Re)creates the icon at a drop position (its lower-left corner in the
// parent's coordinates), anchored to the nearest edges or centred, and
// stores the placement.
u32 GmStartMenuCreateItemButton(u32 item, u32 parent, u32 childId, const float position[2]);
// The anchors a 24 x 24 icon at `position` gets in a parent of `dims`:
// FRAME_PLACE_LEFT or _RIGHT (or neither: centred), _BOTTOM or _TOP.
u32 GmStartMenuChooseAnchors(const float position[2], const float dims[2]);
void GmStartMenuRemoveIcon(u32 item, u32 parent, u32 childId);
void GmStartMenuToggle(u32 startButton);

u32 GmStartMenuButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStartMenuProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStartMenuRowProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStartMenuIconProc(const FrameMsgHeader* hdr, void* msg, void* param);
