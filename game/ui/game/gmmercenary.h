// The mercenary roster: eight places, each a mercenary hero
// (ConstCharGetMercenaryHero), shown as a row of icons and a large preview;
// an empty place offers to make the current character's look a mercenary
// with a chosen chatter, a filled one to dismiss it after the player typed
// its name. A floating dialog of the game view ("MercenaryRoster", form
// "GmView-MercenaryRoster").
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_MERC_PLACES = 8;
constexpr u32 GM_MERC_CHATTERS = 14;

// Children of the roster.
constexpr u32 GM_MERC_CHILD_APPLY = 0;  // dismiss
constexpr u32 GM_MERC_CHILD_CANCEL = 1;
constexpr u32 GM_MERC_CHILD_RANDOM = 2;  // make the current character a mercenary
constexpr u32 GM_MERC_CHILD_PREVIEW = 3;
constexpr u32 GM_MERC_CHILD_SPINNER = 4;
constexpr u32 GM_MERC_CHILD_CHATTER = 5;
constexpr u32 GM_MERC_CHILD_INFO = 6;
constexpr u32 GM_MERC_CHILD_PICKER = 7;
constexpr u32 GM_MERC_CHILD_DISMISS = 8;

// Children of the dismiss dialog.
constexpr u32 GM_MERC_DISMISS_TEXT = 0;
constexpr u32 GM_MERC_DISMISS_EDIT = 1;
constexpr u32 GM_MERC_DISMISS_CONFIRM = 2;
constexpr u32 GM_MERC_DISMISS_CANCEL = 3;

// The roster's state: msg u32[2] {selected place, chatter}.
constexpr u32 GM_MERC_MSG_GET_STATE = 100;

// The chatter stepped by -1 or +1 and wrapped into 0..13.
u32 GmMercenaryStepChatter(u32 chatter, s32 step);
// The chatter's text.
u32 GmMercenaryChatterText(u32 chatter);
// Whether a typed name, normalised (spacing and letter case as names are
// kept), is the mercenary's name exactly.
bool GmMercenaryNameMatches(const char16_t* typed, const char16_t* name);

u32 GmMercenaryRosterProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMercenaryDismissDialogProc(const FrameMsgHeader* hdr, void* msg, void* param);
