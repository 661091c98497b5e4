// The weapon bar: the player's four weapon sets as square slots, each
// showing the set's weapon and off-hand icons and the key bound to it, the
// active set highlighted. A click, a bound key (the game view's control
// messages) or the cycle command selects a set; an item dropped on a slot is
// equipped into that set; a set is shown while its flag preference (13 + set)
// is set. The game view creates the bar as its HUD child 113 "WeaponBar".
//
// The bar keeps one change in flight: after asking the character client to
// switch, further selections are ignored until the item client answers with
// the new active set (UI_MSG_ITEM_WEAPON_SET_SELECTED) or a refusal
// (UI_MSG_ITEM_VALUE_NOTICE), which restores the old highlight. Event-pump
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 WEAPON_BAR_SETS = 4;
constexpr u32 WEAPON_BAR_PREF_FIRST = 13;   // flag preference of set 0
constexpr u32 WEAPON_BAR_KEY_FIRST = 129;   // key actions 129..132 select a set
constexpr u32 WEAPON_BAR_KEY_CYCLE = 134;
constexpr u32 WEAPON_SLOT_CHILD_FIRST = 0x10000000;  // + set
constexpr float WEAPON_SLOT_SIZE = 52;
constexpr float WEAPON_SLOT_INACTIVE = 0.75f;  // highlight factor of an inactive slot
constexpr u32 WEAPON_KEY_NONE = 117;           // no key bound
constexpr s32 WEAPON_SET_NONE = -1;

// Control messages of the bar.
constexpr u32 WEAPON_BAR_MSG_SELECT = 70;  // msg: set index
constexpr u32 WEAPON_BAR_MSG_CYCLE = 71;   // msg: non-zero forward

// Art of the slots (ours): the background (two 64 x 64 halves: the slot and
// its rim) and the key glyphs (5 x 5 cells).
constexpr u32 WEAPON_SLOT_ART = 330100;
constexpr u32 WEAPON_KEY_ART = 330101;

struct GmWeaponGrid {
  u32 columns;
  u32 rows;
  float size;
};
GmWeaponGrid GmWeaponBarComputeGrid(float width, float height);
// The bar's measured size for a grid.
void GmWeaponBarMeasureGrid(const GmWeaponGrid& grid, float out[2]);
// The lower-left corner of slot i in a bar of the given height.
void GmWeaponBarSlotPos(const GmWeaponGrid& grid, u32 slot, float height, float out[2]);
// The key-glyph cell of a key index (WEAPON_KEY_NONE and unknown: 24).
u32 GmWeaponKeyGlyphCell(u32 keyIndex);
// The next enabled set from `from` forward or backward, `from` itself when
// no other is enabled; `enabled` is a mask of sets.
u32 GmWeaponBarNextSet(u32 from, bool forward, u32 enabled);
// A slot's highlight after `elapsed` seconds: towards 1 (active) or 0.75.
float GmWeaponSlotStepHighlight(float k, bool active, float elapsed);
// Whether a point of a slot of the given scale and highlight hits it.
bool GmWeaponSlotHits(float scale, float k, float x, float y);

u32 GmWeaponBarProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmWeaponSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
void GmWeaponBarSelectSet(u32 bar, u32 set);
void GmWeaponBarCycleSet(u32 bar, bool forward);
// The bar's current and pending sets (WEAPON_SET_NONE: none pending).
u32 GmWeaponBarCurrentSet(u32 bar);
s32 GmWeaponBarPendingSet(u32 bar);
// A slot's state, for tests and the road: active flag and highlight.
bool GmWeaponSlotIsActive(u32 slot);
float GmWeaponSlotHighlight(u32 slot);
