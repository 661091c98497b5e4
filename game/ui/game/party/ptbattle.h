// The battle guide (the game view's floating dialog "PartyBattle"): in an
// outpost of map type 4 or 15 the party chooses the battle it enters from
// the party client's battle entries, sorted by kind; a name edit serves
// the battles that need one, a tournament asks first, Cancel takes the
// party out of the queue. The last chosen battle type and the typed names
// live in the game view context. Event-pump thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct PartyBattleEntry;

constexpr u32 PT_BATTLE_CHILD_ACTION = 0;
constexpr u32 PT_BATTLE_CHILD_CANCEL = 1;
constexpr u32 PT_BATTLE_CHILD_INFO = 2;
constexpr u32 PT_BATTLE_CHILD_CONFIRM = 3;
constexpr u32 PT_BATTLE_CHILD_NAME = 4;
constexpr u32 PT_BATTLE_CHILD_LIST = 5;
constexpr u32 PT_BATTLE_CHILD_NAME_LABEL = 6;
constexpr u32 PT_BATTLE_NAME_CHARS_TYPE4 = 32;
constexpr u32 PT_BATTLE_NAME_CHARS = 20;
constexpr u32 PT_BATTLE_TYPE_NONE = 11;
// The action button's label and whether it is enabled, for the battle of
// `key` (0: none) with `nameTyped` telling whether the name edit holds text.
u32 PtBattleActionText(u32 key, bool nameTyped, bool* enabled);
// The list's order: the sort code of a battle type (unknown types 0).
u32 PtBattleSortCode(u32 type);
// A row's icon: the cell of the rows' icon list for a battle type (0 a
// battle, 1 a random one, 2 an event, 3 a tournament).
constexpr u32 PT_BATTLE_ICONS = 4;
constexpr u32 PT_BATTLE_ROW_CHILD_ICON = 0;
u32 PtBattleIconIndex(u32 type);
// True when the battle of key a sorts at or after b's.
bool PtBattleGuideCompare(u32 a, u32 b);
// The selected battle's key (0: none), for tests and the game view.
u32 PtBattleGuideSelection(u32 window);

u32 PtBattleGuideProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtBattleEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
