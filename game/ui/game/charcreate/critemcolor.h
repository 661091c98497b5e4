// The body step's item colours (state 4, child 5 "ItemColor" of the
// creation frame): five slots, Head, Torso, Legs, Hands and Feet, each a
// tip box with the equipped item's icon and a palette of the dye choices,
// under a label. Picking a colour sets the context slot's dye (the context
// paces the requests); picking a head colour also turns the helm on. The
// slot under the mouse is bright, the others dim. Professions 6 and 9 and
// head items whose rarity byte is 6 or 9 take no head colour: the head
// slot shows no palette.
//
// The group's create parameter is the creation context; a slot's is its
// context slot number (0 to 4). Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Group children: slot frames 0 to 4 (the context slot number), their
// labels 5 to 9.
constexpr u32 CR_ITEM_COLOR_CHILD_LABEL = 5;  // + context slot
constexpr u32 CR_ITEM_COLOR_TEXT_LABEL = 385;  // + context slot: Head .. Feet
// Slot children.
constexpr u32 CR_ITEM_SLOT_CHILD_SHOW_HEAD = 0;  // "ShowHead", slot 0 only
constexpr u32 CR_ITEM_SLOT_CHILD_ICON = 1;       // "ItemIcon"
constexpr u32 CR_ITEM_SLOT_CHILD_COLORS = 2;     // "Colors"
// Slot control messages.
constexpr u32 CR_ITEM_SLOT_MSG_SET_DYE = 70;   // msg: dye (selects its swatch)
constexpr u32 CR_ITEM_SLOT_MSG_SET_ITEM = 71;  // msg: item id (0: none)
constexpr u32 CR_ITEM_SLOT_MSG_REDRAW = 72;    // the icon is drawn again
// The head takes no colour for the profession (msg: flag).
constexpr u32 CR_ITEM_SLOT_MSG_SET_NO_COLOR = 73;
// Slot notifications to the group.
constexpr u32 CR_ITEM_SLOT_NOTIFY_SHOW_HEAD = 6;  // value: 1 shown, 0 hidden
constexpr u32 CR_ITEM_SLOT_NOTIFY_COLOR = 7;      // value: the colour index
constexpr u32 CR_ITEM_COLOR_SOUND = 175330;
constexpr float CR_ITEM_COLOR_DIM = 0.1f;

u32 CrItemColorGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrItemColorSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The show-head check box on the game button (box 16 x 16, gap 2).
u32 CrShowHeadProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Professions whose head takes no colour.
bool CrItemColorProfessionHasNoHelmColor(u32 profession);
// Head items whose rarity byte is one of these take no colour.
bool CrItemColorRarityHasNoColor(u32 rarity);
// The group's form by profession.
const char16_t* CrItemColorGroupForm(u32 profession);
// A slot's form: the palette's form, the head's with its check box, or the
// head without a palette.
const char16_t* CrItemColorSlotForm(u32 slot, bool noColor);
// The highlight rule: the Torso with profession 6, else the Head, bright;
// the others dim.
float CrItemColorSlotOpacity(u32 slot, u32 profession);
