// The HUD customisation page of the options window (in game only). While
// it exists every customisable window of the game view carries a placement
// handle, and the page lists the windows with a check box each to show or
// hide them. Reset puts every listed window back to its default placement,
// Revert to the placement (and visibility) it had when the page opened.
// Placements and visibility are window preferences; the handles write them.
//
// The page asks the game view for its windows with UI_MSG_CUSTOMIZE_QUERY
// (the answer record in the broadcast's param); its end broadcasts
// UI_MSG_CUSTOMIZE_END, which removes every handle.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 DLG_CUSTOMIZE_CHILD_RESET = 0;
constexpr u32 DLG_CUSTOMIZE_CHILD_REVERT = 1;
constexpr u32 DLG_CUSTOMIZE_CHILD_NOTE_1 = 2;
constexpr u32 DLG_CUSTOMIZE_CHILD_NOTE_2 = 3;
constexpr u32 DLG_CUSTOMIZE_CHILD_HEADER = 4;
constexpr u32 DLG_CUSTOMIZE_CHILD_WINDOWS = 5;
// Flag bit of a window that gets a handle but no check box.
constexpr u32 DLG_CUSTOMIZE_FLAG_NO_CHECK_BOX = 0x1;

// The page (a direct page of the options window).
u32 DlgCustomizeProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The window list inside the page's scroll view: one check box per window,
// its child id the window's preference id.
u32 DlgCustomizeListProc(const FrameMsgHeader* hdr, void* msg, void* param);
