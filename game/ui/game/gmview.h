// The game view: the frame that exists while the player's character (or an
// observer) is in a map, child 6 of the UI state frame. It draws the world
// every frame through the game camera (map, agents, post-processing), owns
// the HUD controls and the floating dialogs as children with fixed ids,
// routes mouse input to picking, selection, click-to-move and the camera,
// and keeps a hide mask per control so that cinematics, the world map and
// the player's HUD customisation hide controls independently.
//
// GmViewProc never passes a message on: every frame message and UI message
// ends in it and unhandled ones return 0. Its state is the one record of
// gmviewstate.h. Every send to a child goes through FrameGetChild and is
// skipped when the child does not exist; a HUD row or floating dialog whose
// window is still to come has no procedure and is never created.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/gmviewstate.h"

u32 GmViewProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the view ---------------------------------------------------------------

// Width and height of the last layout; 0 while no game view exists.
void GmViewGetScreenSize(u32 out[2]);
// Sets or clears the show-type bit of a control's hide-mask byte (the byte
// changes even when the control does not exist yet) and shows an existing
// control exactly when its byte is 0. Returns FrameShow's result, else 0.
u32 GmViewSetControlHidden(u32 frame, u32 controlCode, bool shown, u32 showType);
// Show type 1 covers child ids 10..133, type 2 child ids 11..131.
void GmViewSetShowType(u32 frame, u32 showType, bool shown);
// Asserts the id lies within [rangeBegin, rangeBegin + 0x01000000).
u32 GmViewChildCode(u32 rangeBegin, u32 value);
// The same for a value that came from the server through the game layer:
// one that does not fit the range is logged and dropped (0), never
// asserted and then used.
u32 GmViewChildCodeFor(u32 rangeBegin, u32 value);
void GmViewSetCamera(u32 frame, const float position[3], const float target[3], float fov);
// Places a frame by its window preference; width and height 0 (the form's)
// unless kept.
void GmViewApplyWindowPref(u32 frame, bool keepWidth, bool keepHeight, u32 windowPref);
void GmViewSaveWindowPref(u32 frame, u32 windowPref);

// World map (child 133; frame data 0 opening, 2 fully open, 1 closed or
// closing). Open only once the 0.3 s fade has run (timer 1).
bool GmViewIsWorldMapOpen(u32 frame);
void GmViewShowWorldMap(u32 frame, bool open);
void GmViewToggleWorldMap(u32 frame);

// Party text over another player's character (child 0x04000000 + agent).
void GmViewCreatePartyText(u32 frame, u32 playerId);
// Hero notice when a hero has many unspent attribute points.
void GmViewNotifyHeroAttributes(u32 frame, u32 heroAgent);
// Split dialog, trade confirmation or an immediate drop of an inventory item.
void GmViewDropItem(u32 frame, u32 item);
// The agent view's marker filter by observer mode, map and flag preference 59.
void GmViewUpdateMarkerFilter();
// Whether the selected target may be offered a trade.
bool GmViewIsTradeTarget(u32 agent);

// The customisable HUD controls, answered to the HUD customisation page.
struct GmViewCustomizeTable {
  u32 frame;
  u32 codeCount;
  const u32* controlCodes;
  const u32* alwaysShown;
  const u32* windowPrefs;
  u32 firstFreeChild;  // CONTROL_CUSTOMIZE_FIRST_FREE
};
void GmViewGetCustomizeTable(u32 frame, GmViewCustomizeTable* out);
// Places and shows or hides row `index` of the current table.
void GmViewApplyCustomize(u32 frame, u32 index);

// ---- HUD table ----------------------------------------------------------------

// One HUD control; a row without a procedure (its window is still to come)
// is skipped at creation.
constexpr u32 GMVIEW_HUD_ALWAYS = 0;       // created always
constexpr u32 GMVIEW_HUD_PLAYER = 1;       // player HUD only
constexpr u32 GMVIEW_HUD_OBSERVER = 2;     // observer only
constexpr u32 GMVIEW_HUD_PERF = 3;         // command-line flag 21 only
constexpr u32 GMVIEW_HUD_DISTRICT = 4;     // outposts with a district number
constexpr u32 GMVIEW_HUD_WEAPON_BAR = 5;   // player HUD, not on chapter 5 game maps
constexpr u32 GMVIEW_HUD_NO_LAYER = 0x7FFFFFFF;
struct GmViewHudRow {
  u32 childId;
  const char16_t* name;
  FrameProc proc;
  u32 styles;
  u32 title;         // 0: none
  s32 layer;         // GMVIEW_HUD_NO_LAYER: none
  u32 when;          // GMVIEW_HUD_*
  u32 createParam;   // frame queue kind; 0 when none
};
constexpr u32 GMVIEW_HUD_ROWS = 29;
// The table, in creation order. Mutable only so that tests can give a row a
// procedure of their own while its window is still to come.
GmViewHudRow* GmViewHudTable();

// Procedures of the game view's other children: the split dialogs (the
// shared game controls'), and those whose windows are still to come (null
// until their issues fill them in; nothing stands in for them). Mutable for
// the same reason as the HUD table.
struct GmViewChildProcs {
  FrameProc worldMap;          // child 133, GmMapWorldProc
  FrameProc cinematicEffects;  // child 1, GmCinematicEffectsProc
  FrameProc itemSplit;         // children 106 and 107, GmItemSplitProc
  FrameProc goldAmount;        // child 105, GmGoldSplitProc
};
GmViewChildProcs* GmViewGetChildProcs();

// ---- floating dialogs ----------------------------------------------------------

struct GmFloatingDialog {
  FrameProc proc;          // null while the dialog's window is still to come
  const char16_t* name;
  u32 dialogFlags;         // bit 3 keeps the stored width, bit 4 the height
  u32 styles;
  u32 persist;             // GMVIEW_PERSIST_*
  u32 title;               // GMVIEW_NO_TITLE = none
  u32 keyCommand;          // CONST_KEY_TERM = none
  u32 startMenuItem;       // START_MENU_ITEMS = none
  u32 windowPref;          // GMVIEW_NO_WINDOW_PREF = none
};
// s_floatingDialogs, 57 rows. Mutable for the same reason as the HUD table.
GmFloatingDialog* GmViewFloatingDialogs();

// The dialog's frame (child dialog + 18) or 0.
u32 DialogGetFrame(u32 frame, u32 dialog);
u32 GmViewShowDialog(u32 frame, u32 dialog, bool show, void* createParam);
u32 GmViewToggleDialog(u32 frame, u32 dialog, void* createParam);
u32 GmViewRunStartMenuItem(u32 frame, u32 item);
void GmViewConfirmReturn(u32 frame);
void GmViewCloseNpcDialogs(u32 frame);
void GmViewCloseAll(u32 frame);
// UI message 0x100000b3: {kind (the service), agent, ..., replace flag (isNew)}.
struct VnTransaction;
void GmViewOpenVendor(u32 frame, const VnTransaction* record);
void GmViewOpenPetCommander(u32 frame, u32 pet);
void GmViewClosePetCommander(u32 frame, u32 pet);
u32 GmViewTemplateDialog(u32 kind);
// Notifications of children 18..74.
void GmViewOnDialogNotify(u32 frame, u32 dialog, const FrameNotifyRecord* notify);
// Title and hotkey text of every open dialog again (frame message 63).
void GmViewRefreshDialogTitles(u32 frame);
// UI message 0x10000083: stores a moved or resized dialog's placement.
void GmViewOnDialogMoved(u32 frame, u32 dialogFrame);

// ---- hand-over to the UI message handling and the key commands --------------

// The UI message handling and the key commands live in files of their own
// (gmviewmsg, gmviewkey). GmViewProc reaches them only through these hooks,
// defined in gmview.cpp; each forwards to the matching entry of those files
// once they are part of the library (see the hook bodies).
void GmViewHookRegisterMessages(u32 frame);
u32 GmViewHookUiMessage(u32 frame, u32 msgId, void* msg, void* param);
void GmViewHookBindKeys(u32 frame);
u32 GmViewHookKeyDown(u32 frame, const FrameKeyMsg* key);
u32 GmViewHookKeyUp(u32 frame, const FrameKeyMsg* key);
void GmViewHookUpdateNameFilter();
