// The party window: the game view's child "Party". In an outpost it holds
// the formation panel, where the party is formed, members are invited or
// removed, invitations are answered and the party leaves for its mission;
// on a game map a view around the own party's roster. The window keeps no
// party state: everything comes from the party client and its UI
// messages. Event-pump thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Party window children.
constexpr u32 PT_FRAME_CHILD_ROSTER_VIEW = 0;
constexpr u32 PT_FRAME_CHILD_FORMATION = 1;
constexpr u32 PT_FRAME_CHILD_OBSERVE = 2;  // observer mode: the observe panel
// Party window control messages.
constexpr u32 PT_FRAME_MSG_PLACEMENT = 70;   // param: u32* (required)
constexpr u32 PT_FRAME_MSG_TRAVEL_TO = 71;   // msg: const u32[2] {mission, value}
constexpr u32 PT_FRAME_MSG_SHOW_TEAM = 72;   // msg: const PtSpawnRecord* (observer mode)
constexpr u32 PT_FRAME_MSG_CHOICE_OPEN = 73; // msg: flag
// Party window notifications to the game view.
constexpr u32 PT_FRAME_NOTIFY_CLOSE = 6;
constexpr u32 PT_FRAME_NOTIFY_MISSION_CHOICE = 8;

// Formation panel children.
constexpr u32 PT_FORM_CHILD_ENTER = 0;
constexpr u32 PT_FORM_CHILD_REMOVE = 1;
constexpr u32 PT_FORM_CHILD_LEAVE = 2;
constexpr u32 PT_FORM_CHILD_SEARCH = 4;
constexpr u32 PT_FORM_CHILD_DIVIDER = 6;
constexpr u32 PT_FORM_CHILD_SEARCH_FLAG = 7;
constexpr u32 PT_FORM_CHILD_INVITE = 8;
constexpr u32 PT_FORM_CHILD_JOIN = 9;
constexpr u32 PT_FORM_CHILD_ERROR_BOX = 10;
constexpr u32 PT_FORM_CHILD_CONFIRM_BOX = 11;
// Formation panel control messages.
constexpr u32 PT_FORM_MSG_PLACEMENT = 70;      // param: u32*
constexpr u32 PT_FORM_MSG_TRAVEL_TO = 72;      // msg: const u32[2] {mission, value}
constexpr u32 PT_FORM_MSG_CHOICE_OPEN = 73;    // msg: flag
// The pending battle key (param: u32*), for windows and tests that read it.
constexpr u32 PT_FORM_MSG_GET_BATTLE_KEY = 74;
// The formation asks the game view to show (value 1) or close (value 0) the
// battle guide when the party is locked for a battle.
constexpr u32 UI_MSG_PARTY_BATTLE_SHOW = 0x100001a3;  // msg: the value

// Invite panel children.
constexpr u32 PT_INVITE_CHILD_VIEW = 0;
constexpr u32 PT_INVITE_CHILD_BUTTON = 1;
constexpr u32 PT_INVITE_CHILD_EDIT = 2;
constexpr u32 PT_INVITE_NAME_CHARS = 20;
constexpr u32 PT_INVITE_REPEAT_MS = 1000;

u32 PtFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtFormationProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtInviteProc(const FrameMsgHeader* hdr, void* msg, void* param);
// True while the own party may invite another member.
bool PtCanInvite();
// The window's title as coded text.
std::u16string PtFrameTitle(u32 frame);
// The window's tint for a party: its team's colour at alpha 0xBE, 0 for a
// party of no team (or off a game map).
u32 PtFrameTeamColour(u32 party);
