// The options window "Options": a floating dialog with a title line (the
// build number) and five tab pages: General, Graphics and Sound (hosted in
// scroll views), Key bindings and Customize (direct). Every page applies and
// stores its changes at once; the window itself only remembers the page
// last shown (for the life of the program) and its own place (window
// preference 69 in game, 70 before it).
//
// Variants by the window's styles: in game (0x20) all five pages; before
// the game (UI_OPTIONS_STYLE_PREGAME) the key bindings and customisation
// pages are disabled; for HUD customisation (UI_OPTIONS_STYLE_CUSTOMIZE) it
// opens on the customisation page without changing the remembered page.
// Showing the customisation page broadcasts UI_MSG_CUSTOMIZE_SHOWN 1, any
// other page 0.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_OPTIONS_STYLE_PREGAME = 0x1000;
constexpr u32 UI_OPTIONS_STYLE_CUSTOMIZE = 0x2000;
// The styles of each variant.
constexpr u32 UI_OPTIONS_IN_GAME = FRAME_STYLE_POPUP;
constexpr u32 UI_OPTIONS_PREGAME = FRAME_STYLE_POPUP | UI_OPTIONS_STYLE_PREGAME;
constexpr u32 UI_OPTIONS_CUSTOMIZE = FRAME_STYLE_POPUP | UI_OPTIONS_STYLE_CUSTOMIZE;

constexpr u32 UI_OPTIONS_CHILD_TITLE = 0;
constexpr u32 UI_OPTIONS_CHILD_PAGES = 1;

constexpr u32 UI_OPTIONS_PAGE_GENERAL = 0;
constexpr u32 UI_OPTIONS_PAGE_GRAPHICS = 1;
constexpr u32 UI_OPTIONS_PAGE_SOUND = 2;
constexpr u32 UI_OPTIONS_PAGE_KEYS = 3;
constexpr u32 UI_OPTIONS_PAGE_CUSTOMIZE = 4;
constexpr u32 UI_OPTIONS_PAGES = 5;

// Window preferences of the window's place.
constexpr u32 UI_OPTIONS_PREF_IN_GAME = 69;
constexpr u32 UI_OPTIONS_PREF_PREGAME = 70;

u32 UiOptionsProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Makes the window as `parent`'s child `childId` (the root frame's child 0)
// with the variant's styles: the game's dialog class (close box, sizing,
// title) titled "Options", the hotkey text of the first key bound to the
// options action, and the form "UiOptions" bound to the parent. Returns the
// window.
u32 UiOptionsCreate(u32 parent, u32 childId, u32 styles);

// The page the next ordinary opening starts on.
u32 UiOptionsGetRememberedPage();
void UiOptionsSetRememberedPage(u32 page);

// The frame that hosts a page's content: the scroll view's frame list item
// of a hosted page, the page itself for a direct one; 0 when the page has
// none.
u32 UiOptionsGetPageContent(u32 window, u32 page);
