// The posse roster: a row of eight places of agent dolls, the player's own
// character and the heroes the player owns in the own party first, then
// empty places, so that a window (deck builder, inventory, vendor) can
// choose whose skills or equipment it shows. One doll is selected (gold
// background and highlight). The selection is shared by every roster on
// screen through the game view context (posseSelectedAgent): the first
// roster starts it at the controlled character, the last one clears it.
// Event-pump thread only; the game view context must exist.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 POSSE_PLACES = 8;
// Dolls are child agent + POSSE_CHILD_DOLL_FIRST; empty places 0..7.
constexpr u32 POSSE_CHILD_DOLL_FIRST = 0x1000000;
constexpr u32 POSSE_CHILD_DOLL_TERM = 0x2000000;
constexpr float POSSE_DOLL_WIDTH_MAX = 45;

// Control messages.
constexpr u32 POSSE_MSG_GET_SELECTED = 70;  // param: u32* the selected agent
constexpr u32 POSSE_MSG_SELECT = 71;        // msg: agent id

constexpr u32 UI_MSG_POSSE_SELECTION_CHANGED = 0x100001b0;  // no payload

// Background colours of the places.
constexpr u32 POSSE_COLOR_NORMAL = 0xFF100060;
constexpr u32 POSSE_COLOR_SELECTED = 0xFFF0D050;
constexpr u32 POSSE_COLOR_EMPTY = 0xFF000000;

u32 GmPosseRosterProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The width of one doll for `count` places in an available width W: at
// most 45; 0 without places.
float GmPosseDollWidth(u32 count, float width);
