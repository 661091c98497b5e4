// The NPC interaction window: the floating dialog "NPCInteract" the game
// view opens on UI_MSG_NPC_DIALOG. It shows the speaker's name, the
// dialogue's body as markup text and a column of answer buttons: those the
// server sends (UI_MSG_NPC_DIALOG_BUTTON, which arrive after the dialog
// opened) and those made from the links of the body text. Buttons of type 12
// go to a bottom row instead. The answer goes back through the character
// client, at most once per page; the window never builds a network message.
//
// Server data never asserts here: an empty body, an unknown button type or
// a web-page id out of range is logged and left out.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children of the dialog.
constexpr u32 GM_NPC_CHILD_NAME = 0;
constexpr u32 GM_NPC_CHILD_BOTTOM_BUTTON = 1;  // every bottom-row button has this id
constexpr u32 GM_NPC_CHILD_VIEW = 2;
// Children of the page.
constexpr u32 GM_NPC_PAGE_CHILD_TEXT = 0;
constexpr u32 GM_NPC_PAGE_CHILD_SERVER_BUTTON = 1;
constexpr u32 GM_NPC_PAGE_CHILD_LINK_BUTTON = 2;
// Children of a choice button.
constexpr u32 GM_NPC_CHOICE_CHILD_LABEL = 0;
constexpr u32 GM_NPC_CHOICE_CHILD_ICON = 1;
constexpr u32 GM_NPC_CHOICE_CHILD_SKILL = 2;

// A choice button's notification: param points to its GmNpcChoice.
constexpr u32 GM_NPC_NOTIFY_CHOSEN = 6;
// The page asks the dialog for a bottom-row button: param points to the
// UiMsgDialogButton.
constexpr u32 GM_NPC_NOTIFY_BOTTOM_BUTTON = 7;
// At the page: answer with the value (msg), under the once-only rule.
constexpr u32 GM_NPC_PAGE_MSG_ANSWER = 70;

// Button types and answer values with a meaning of their own.
constexpr u32 GM_NPC_TYPE_BOTTOM = 12;
constexpr u32 GM_NPC_TYPE_SKILL = 27;
constexpr u32 GM_NPC_TYPE_URL = 28;
constexpr u32 GM_NPC_VALUE_CLOSE = 128;

// The icon art: two image lists shared by every choice button.
constexpr u32 GM_NPC_ART_ICONS_LARGE = 144536;  // 32 x 32 cells, 256 x 128, 26 images
constexpr u32 GM_NPC_ART_ICONS_SMALL = 144537;  // 16 x 16 cells, 128 x 64, 22 images
constexpr u32 GM_NPC_ART_BUTTON = 134696;
constexpr u32 GM_NPC_ART_BUTTON_HOVER = 134698;

struct GmNpcChoice {
  u32 type;
  u32 value;
  u32 extra;  // a skill id for type 27, a web-page id for type 28
};

// The icon of a button type. Even images are the normal ones; the
// highlighted image is the next odd one.
enum class GmNpcIconList : u32 { NONE, LARGE, SMALL, SKILL };
struct GmNpcIcon {
  GmNpcIconList list;
  u32 image;
};
GmNpcIcon GmNpcButtonIcon(u32 type);
// The button type of a link of the body text by its value.
u32 GmNpcLinkButtonType(u32 linkValue);

// The floating dialog; create parameter a UiMsgDialog (kind 0 gadget, 1
// character).
u32 GmNpcInteractProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The page inside the dialog's scroll view; create parameter the same.
u32 GmNpcDialogPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// One answer button; create parameter a UiMsgDialogButton.
u32 GmNpcChoiceButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
