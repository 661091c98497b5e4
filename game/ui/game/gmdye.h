// The dye window: up to four dye items in four slots mixed into one colour
// word, shown on a preview of the own character wearing the item to dye;
// one warning line says why a mix cannot be applied, and Apply asks the
// item client to dye the item. A floating dialog of the game view ("Dye",
// form "GmView-Dye"); its create parameter is {dye item, target item}
// (either may be 0, the parameter may be absent).
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_DYE_SLOTS = 4;
constexpr u32 GM_DYE_ITEM_TYPE = 10;

// Children of the dialog.
constexpr u32 GM_DYE_CHILD_APPLY = 0;
constexpr u32 GM_DYE_CHILD_CANCEL = 1;
constexpr u32 GM_DYE_CHILD_SLOT_FIRST = 2;  // slots 1 to 4 are children 2 to 5
constexpr u32 GM_DYE_CHILD_PREVIEW = 6;
constexpr u32 GM_DYE_CHILD_WARNING = 8;

// Warning texts of a mix that cannot be applied (and the empty line).
constexpr u32 GM_DYE_TEXT_NONE = 1;
constexpr u32 GM_DYE_TEXT_NO_TARGET = 56451;
constexpr u32 GM_DYE_TEXT_NO_COLOUR = 56450;
constexpr u32 GM_DYE_TEXT_MIXED_KINDS = 56400;
constexpr u32 GM_DYE_TEXT_ONE_COLOUR = 56453;
constexpr u32 GM_DYE_TEXT_SAME_COLOURS = 56452;

// Control messages.
constexpr u32 GM_DYE_SLOT_MSG_EMPTY = 77;     // empties a slot without a notice
constexpr u32 GM_DYE_PREVIEW_MSG_MIX = 84;    // msg: the mix word
constexpr u32 GM_DYE_SLOT_MSG_GET_DYE = 100;  // param: u32*
// Notices to the dialog.
constexpr u32 GM_DYE_NOTIFY_SLOT = 6;     // value: the slot's new dye (0 emptied)
constexpr u32 GM_DYE_NOTIFY_TARGET = 8;   // value: the preview's new target

constexpr u32 GM_DYE_SOUND = 91632;
constexpr u32 GM_DYE_DRAG_ITEM = 5;
constexpr u32 GM_DYE_DRAG_SLOT = 2;

struct GmDyeCreate {
  u32 dye;
  u32 target;
};

// Sixteen 2-bit counters, counter c at bits 2c and 2c+1: every 4-bit digit
// of the word from the lowest to the highest nonzero one adds one to the
// counter of its value. Equal counts: the same colours as often, in any
// order.
// The colour names of a dye's colour word, lowest digit first, joined by
// the list separator (coded text; empty for no colour).
std::u16string GmDyeColourNames(u32 word);
u32 GmDyeColorCount(u32 word);
// The mix of the slots' colour words (0 for an empty slot or a dye
// without colours): each word's digits appended lowest first, cut to four
// digits.
u32 GmDyeMix(const u32 words[GM_DYE_SLOTS]);
// The warning text of a mix of the slots' colour words on a target (0 for
// none) that carries its own dye colours (targetDyed) of targetWord;
// GM_DYE_TEXT_NONE when the mix can be applied.
u32 GmDyeMixWarning(const u32 words[GM_DYE_SLOTS], u32 target, bool targetDyed, u32 targetWord);
// Whether an item is the controlled character's to dye: not 0, not a dye,
// not flagged 0x200, and held in the controlled character's inventory.
bool GmItemIsOwnedByPlayer(u32 item);

u32 GmDyeProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDyeSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDyePreviewProc(const FrameMsgHeader* hdr, void* msg, void* param);
