// The UI state frame "Game" (child 2 of the root): decides which screen the
// player sees, each screen a child with a fixed id, moves between them on
// the game modules' UI messages and its children's notifications, keeps
// the pending travel request and answers the UI state query.
//
// Event-pump thread only.
#pragma once

#include "engine/frame/frame.h"
#include "game/ui/char/uichsummary.h"
#include "game/uimsg/uimsg.h"

// Child ids.
constexpr u32 UI_STATE_CHILD_LOADING = 0;
constexpr u32 UI_STATE_CHILD_ACCOUNT_CREATE = 1;
constexpr u32 UI_STATE_CHILD_ACCOUNT = 2;
constexpr u32 UI_STATE_CHILD_CHAR_CREATE = 3;
constexpr u32 UI_STATE_CHILD_PREGAME = 5;
constexpr u32 UI_STATE_CHILD_GAME_VIEW = 6;
constexpr u32 UI_STATE_CHILD_CONCISE_OFFER = 7;
constexpr u32 UI_STATE_CHILD_CREATE_WAIT = 8;
constexpr u32 UI_STATE_CHILD_RECONNECT = 9;
constexpr u32 UI_STATE_CHILD_RECONNECT_LOGIN = 10;
constexpr u32 UI_STATE_CHILD_MESSAGE_BOX = 11;
constexpr u32 UI_STATE_CHILD_PARTY_TRAVEL = 12;
constexpr u32 UI_STATE_CHILD_TRAVEL_WAIT = 13;
constexpr u32 UI_STATE_CHILD_ACCOUNT_MESSAGE = 14;
constexpr u32 UI_STATE_CHILD_MAP_ERROR = 16;
constexpr u32 UI_STATE_CHILD_GAME_ERROR = 17;
constexpr u32 UI_STATE_CHILD_LANGUAGE_MESSAGE = 18;  // the text language refused at login

// The pre-game screen's answer to the state query (control message 78).
constexpr u32 UI_PREGAME_MSG_GET_STATE = 78;
// Automatic login: {e-mail, password, character name} (control message 79).
constexpr u32 UI_PREGAME_MSG_AUTO_LOGIN = 79;

// A travel request: 9 words.
struct UiTravelRequest {
  u32 guildHall[4];  // kind 0
  u32 district;
  s32 language;      // -1: any
  u32 mission;       // 877: none
  s32 territory;     // -3: the session's
  u32 kind;          // 0 guild hall, 1 mission, 2 default map, 3 none
};
constexpr u32 UI_MISSIONS = 877;
constexpr u32 UI_TRAVEL_GUILD_HALL = 0;
constexpr u32 UI_TRAVEL_MISSION = 1;
constexpr u32 UI_TRAVEL_DEFAULT_MAP = 2;
constexpr u32 UI_TRAVEL_NONE = 3;
UiTravelRequest UiTravelRequestDefault();

u32 UiStateFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
void UiStateRequestTravel(u32 frameId, const UiTravelRequest& request, u32 follow);
void UiStateEnableScreens(u32 frameId, bool enable);
// The flags word (tests): 1 creating, 2 PvP creation, 4 log out when the
// game connection ends, 8 leaving the game.
u32 UiStateGetFlags();
// The last travel request (none before the first).
const UiTravelRequest& UiStateGetTravelRequest();
// The summary last sent for the character in play.
const UiChSummary& UiStateGetLastSummary();
