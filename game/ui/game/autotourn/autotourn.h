// The automated tournament window (AutoTournProc, floating dialog
// "AutoTourn"): the list of tournaments with the detail of the chosen one,
// and the view of one tournament's parties round by round. Everything reads
// the mission client; requests for a round's parties go through it (at most
// every 5 s from the window's timer). Event-pump thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/autotourn/atnutil.h"

struct MissionTournamentParty;

// ---- the party row ----
// What a row shows of its party. The round data carries each party's
// opponent, status flag and state; the row names a party by its number in
// the round and shows its state as the status.
struct AtnParty {
  std::u16string name;
  std::u16string tag;
  u32 stats[2][6];
  u32 rank;
  u32 count;
  u32 status;
};
// Control message 70's record.
struct AtnRowRecord {
  u32 category;
  u32 state;
  u32 style;
  const AtnParty* party;
};
constexpr u32 ATN_ROW_MSG_FILL = 70;
constexpr u32 ATN_ROW_CHILD_NAME = 0;
constexpr u32 ATN_ROW_CHILD_COUNT = 1;
constexpr u32 ATN_ROW_CHILD_RECORD = 2;
constexpr u32 ATN_ROW_CHILD_RATING = 3;
constexpr u32 ATN_ROW_CHILD_STATUS = 4;
constexpr float ATN_ROW_HEIGHT = 32;
constexpr u32 ATN_ROW_COLOR = 0xFFF0F0F0;
constexpr u32 ATN_ROW_COLOR_OUT = 0xFFA0A0A0;
constexpr u32 ATN_BRACKET_ART = 294240;
u32 AtnPartyRowProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The party a round's record describes (index from 0).
AtnParty AtnPartyOf(u32 index, const MissionTournamentParty& party);

// ---- the tournament list and detail ----
constexpr u32 ATN_PANEL_CHILD_CLOSE = 0;
constexpr u32 ATN_PANEL_CHILD_VIEW = 1;
constexpr u32 ATN_PANEL_CHILD_TITLE = 2;
constexpr u32 ATN_PANEL_CHILD_LIST = 3;
constexpr u32 ATN_LIST_CHILD_VIEW = 0;
constexpr u32 ATN_LIST_CHILD_DETAIL = 1;
constexpr u32 ATN_ENTRY_CHILD_SELECTION = 0;
constexpr u32 ATN_ENTRY_CHILD_NAME = 1;
constexpr u32 ATN_ENTRY_CHILD_MARK = 2;
constexpr u32 ATN_DETAIL_CHILD_DESCRIPTION = 0;
constexpr u32 ATN_DETAIL_CHILD_NUMBER = 1;
constexpr u32 ATN_DETAIL_CHILD_FEE = 2;
constexpr u32 ATN_DETAIL_CHILD_NAME = 3;
constexpr u32 ATN_DETAIL_CHILD_TYPE = 4;
constexpr u32 ATN_DETAIL_CHILD_SCHEDULE = 5;
// Messages: 70 rebuild / fill, 71 markers (list) or id (detail); entries 70
// deselected, 71 selected, 89 {record}, 90 {in progress}.
constexpr u32 ATN_MSG_REBUILD = 70;
constexpr u32 ATN_MSG_MARKERS = 71;
constexpr u32 ATN_DETAIL_MSG_SET_ID = 71;
constexpr u32 ATN_ENTRY_MSG_RECORD = 89;
constexpr u32 ATN_ENTRY_MSG_IN_PROGRESS = 90;
u32 AtnTournamentPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AtnTournamentListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AtnTournamentEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AtnTournamentDetailProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The selected tournament of a list (0 none).
u32 AtnTournamentListSelection(u32 list);

// ---- the parties view ----
constexpr u32 ATN_VIEW_CHILD_DETAIL = 0;
constexpr u32 ATN_VIEW_CHILD_BACK = 1;
constexpr u32 ATN_VIEW_CHILD_CLOSE = 2;
constexpr u32 ATN_VIEW_CHILD_STATUS = 3;
constexpr u32 ATN_VIEW_CHILD_ROUNDS = 4;
constexpr u32 ATN_VIEW_CHILD_MODE = 5;
constexpr u32 ATN_VIEW_CHILD_PARTIES = 6;
constexpr u32 ATN_PARTIES_CHILD_VIEW = 0;
constexpr u32 ATN_PARTIES_CHILD_EMPTY = 1;
constexpr u32 ATN_CATEGORY_CHILD_HEADER = 0;
constexpr u32 ATN_CATEGORY_CHILD_ROWS = 1;
// The view's control messages.
constexpr u32 ATN_VIEW_MSG_SHOW_BACK = 70;
constexpr u32 ATN_VIEW_MSG_REFRESH = 71;
constexpr u32 ATN_VIEW_MSG_ROUND = 72;
constexpr u32 ATN_VIEW_MSG_MODE = 73;
constexpr u32 ATN_VIEW_MSG_DATA_CHANGED = 74;
constexpr u32 ATN_VIEW_MSG_TOURNAMENT = 75;
// Notifications of the view to the window.
constexpr u32 ATN_NOTIFY_BACK = 6;
constexpr u32 ATN_NOTIFY_CLOSE = 7;
constexpr u32 ATN_NOTIFY_ROUND = 8;
constexpr u32 ATN_NOTIFY_MODE = 9;
// The value preference of the view mode and the categories' flags.
constexpr u32 ATN_PREF_PARTY_SORT = 0;
constexpr u32 ATN_PREF_CATEGORY_1 = 0;
constexpr u32 ATN_PREF_CATEGORY_2 = 1;
u32 AtnViewPartiesProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AtnPartyListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AtnPartyCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the window ----
constexpr u32 ATN_FRAME_CHILD_PARTIES = 0;
constexpr u32 ATN_FRAME_CHILD_LIST = 1;
constexpr u32 ATN_FRAME_MSG_VIEW = 70;      // msg: tournament id
constexpr u32 ATN_FRAME_MSG_GET_VIEW = 71;  // param: u32[3] {tournament, round, mode}
constexpr u32 ATN_FRAME_MODE_VIEWING = 0;
constexpr u32 ATN_FRAME_MODE_LIST = 1;
constexpr float ATN_REFRESH_SECONDS = 5;
constexpr u32 ATN_TEXT_TITLE = 63120;
// The window answers UI_MSG_MISSION_STATUS_BUTTON2_QUERY (0x10000186: is
// it open?) and broadcasts UI_MSG_MISSION_STATUS_BUTTON2_ENABLE (0x10000188)
// {1} when it opens and {0} when it closes.
u32 AutoTournProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The tournament and round the window views (0 in list mode).
void AutoTournGetView(u32 window, u32* tournament, u32* round, u32* mode);
