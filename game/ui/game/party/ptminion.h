// The minion roster window (the game view's floating dialog
// "PartyMinions"): the own party's minions and pets in two collapsible
// groups, the second for those whose minion flags carry 0x4000; it follows
// the party client's minion messages and grows with its content.
// Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PT_MINION_WINDOW_CHILD_VIEW = 0;
constexpr u32 PT_MINION_LIST_FIRST = 1;
constexpr u32 PT_MINION_LIST_SECOND = 2;
constexpr u32 PT_MINION_HEADER_FIRST = 4;
constexpr u32 PT_MINION_HEADER_SECOND = 5;
// Roster control messages: 70 (param PtMinionSelection*), 71 (param u32*:
// the changed flag, then cleared). It notifies its parent 7 with a pointer
// to the selection whenever it changes.
constexpr u32 PT_MINION_MSG_GET_SELECTION = 70;
constexpr u32 PT_MINION_MSG_TAKE_CHANGED = 71;
constexpr u32 PT_MINION_NOTIFY_SELECTION = 7;
// Minion flags: listed at all (either), and of the second group.
constexpr u32 PT_MINION_FLAG_LISTED = 0x100;
constexpr u32 PT_MINION_FLAG_SECOND = 0x4000;

struct PtMinionSelection {
  u32 agent;
  u32 kind;  // 0: none
  u32 value;
};

// The group list a minion of these flags belongs to (0: not listed).
u32 PtMinionGroupOf(u32 flags, bool flaggedOnly);

u32 PtMinionWindowProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtMinionRosterProc(const FrameMsgHeader* hdr, void* msg, void* param);
