// The small controls of the party window: the party buttons of the
// formation panel (remove, leave, party search), the party-search-flag
// panel with its two flag buttons, the invite button, the join panel with
// the incoming invitations, the ready menu's drawing and the commander
// button of hero and pet entries. Every action is a call to the party or character client or a
// UI message to the game view; the buttons only mirror the party state.
// Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Party button types (the create parameter points to one).
constexpr u32 PT_BUTTON_REMOVE = 0;
constexpr u32 PT_BUTTON_LEAVE = 1;
constexpr u32 PT_BUTTON_SEARCH = 3;
constexpr u32 PT_BUTTON_TYPES = 4;

// Party button control messages and notifications.
constexpr u32 PT_BUTTON_MSG_SELECTION = 81;  // msg: const PtRosterSelection*
constexpr u32 PT_BUTTON_MSG_ACT = 82;
// The tooltip text shown (param: u32*), for windows and tests that read it.
constexpr u32 PT_BUTTON_MSG_GET_TIP = 83;
constexpr u32 PT_BUTTON_NOTIFY_ACTING = 9;
constexpr u32 PT_BUTTON_NOTIFY_SHOWN = 10;
constexpr u32 PT_TEXT_NONE = 100298;

// Party-search-flag panel.
constexpr u32 PT_SEARCH_FLAG_MSG_REFRESH = 70;
constexpr u32 PT_SEARCH_FLAG_CHILD_ON = 0;
constexpr u32 PT_SEARCH_FLAG_CHILD_OFF = 1;
constexpr u32 PT_SEARCH_FLAG_CHILD_CAPTION = 2;

// Invite button.
constexpr u32 PT_INVITE_MSG_CLICK = 82;
constexpr u32 PT_INVITE_NOTIFY_CLICK = 9;

// Join panel children and notification.
constexpr u32 PT_JOIN_CHILD_VIEW = 0;
constexpr u32 PT_JOIN_CHILD_ACCEPT = 1;
constexpr u32 PT_JOIN_CHILD_DECLINE = 2;
constexpr u32 PT_JOIN_NOTIFY_COUNT = 6;

// The image cell of the flag button of value `value` (0 or 1).
u32 PtSearchFlagCell(u32 value);

u32 PtButtonsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchFlagPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchFlagBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtInviteBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtJoinProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A check button: notifies 7 when the user checks it and 8 when unchecked.
u32 PtCommanderBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The ready menu of the own player entry: its button (the face and the
// local player's check mark, redrawn when the player's ready flag changes)
// and the mark of its two items (create parameter: const u32*, the item's
// value).
constexpr u32 PT_READY_ITEM_READY = 1;
constexpr u32 PT_READY_ITEM_NOT_READY = 2;
// The assist button of player entries (32 x 16): control messages 81
// (param u32*: the state bits), 82 (value: it sits on the entry's right),
// 83 (value: the player is the most recent caller of a target); notifies 6
// when clicked. Its icon cell: 2 x (most recent caller) + (on the right).
constexpr u32 PT_ASSIST_MSG_GET_STATE = 81;
constexpr u32 PT_ASSIST_MSG_SET_RIGHT = 82;
constexpr u32 PT_ASSIST_MSG_SET_RECENT = 83;
constexpr u32 PT_ASSIST_RECENT = 1;
constexpr u32 PT_ASSIST_RIGHT = 2;
u32 PtAssistBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtAssistCell(u32 state);
u32 PtReadyCheckProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtReadyItemIconProc(const FrameMsgHeader* hdr, void* msg, void* param);
