// The vote window: the floating dialog "Vote" the game view opens on
// UI_MSG_REPORT_PLAYER (create parameter the message's UiMsgReportPlayer):
// the player chooses one of six reasons to report another player by name
// and casts the vote through the character client. The last chosen reason
// is kept in value preference 29 and chosen again the next time; the
// reason of leeching only where the map allows it.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children: the reason buttons 0..5, then these.
constexpr u32 GM_VOTE_REASON_BUTTONS = 6;
constexpr u32 GM_VOTE_CHILD_CANCEL = 6;
constexpr u32 GM_VOTE_CHILD_VOTE = 7;
constexpr u32 GM_VOTE_CHILD_IMAGE = 8;
constexpr u32 GM_VOTE_CHILD_DESCRIPTION = 9;
constexpr u32 GM_VOTE_CHILD_NAME = 10;

constexpr u32 GM_VOTE_PREF_REASON = 29;  // value preference: the last chosen reason
constexpr u32 GM_VOTE_REASON_LEECH = 3;
constexpr u32 GM_VOTE_REASON_DEFAULT = 2;

// The reason of a reason button (0..5), and the button of a reason.
u32 GmVoteButtonReason(u32 button);
u32 GmVoteReasonButton(u32 reason);
// The reason the window shows and sends for a remembered one: the leech
// reason only while leeching is allowed, and any value from the stored
// preferences that is no reason, as reason 2.
u32 GmVoteShownReason(u32 remembered, bool leechAllowed);

u32 GmVoteProc(const FrameMsgHeader* hdr, void* msg, void* param);
