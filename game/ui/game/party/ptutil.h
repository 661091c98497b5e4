// Shared helpers of the party windows: member counts, the current
// mission's party size, the party search type order, the UI messages that
// change a roster and the reading of their payloads, the hero selection
// key, the roster's name plate styles, the measuring and fitting of party
// windows, the invite-candidate test and the map tests the formation panel
// asks.
//
// Nothing here keeps state: every helper reads the party, mission,
// character and network clients when called, on the thread that pumps the
// client's event context. Party 0 is the own party.
#pragma once

#include <string>

#include "base/rtl/types.h"

struct ConstMissionData;

// Party search types in display order; an index past the last ends it.
constexpr u32 PT_SEARCH_TYPES = 5;
constexpr u32 PT_SEARCH_TYPE_END = 5;
// Roster frame styles the name plates follow.
constexpr u32 PT_ROSTER_STYLE_COMPACT = 0x1000;
constexpr u32 PT_ROSTER_STYLE_2000 = 0x2000;
constexpr u32 PT_ROSTER_STYLE_4000 = 0x4000;
// Map flags the formation tests.
constexpr u32 PT_MAP_FLAG_NO_FORMATION = 0x80000;
constexpr u32 PT_MAP_FLAG_NO_ENTER = 0x1000000;
// Map types with an enter button (bit per type).
constexpr u32 PT_MAP_ENTER_TYPES = 0x9BF3;
// Player ids and hero agent ids of a hero key stay below this.
constexpr u32 PT_HERO_KEY_LIMIT = 0xFFFF;

// Players, heroes, henchmen and the extra member counter of a party.
u32 PtPartyCount(u32 party);
// The same without henchmen.
u32 PtPartyCountNoHenchmen(u32 party);
// The current mission's record; null off a mission.
const ConstMissionData* PtCurrentMission();
// The party size of the current mission's record; 0 without one.
u32 PtMissionPartySize();

// The search type shown at display index `index`; PT_SEARCH_TYPE_END past
// the last.
u32 PtSearchTypeByIndex(u32 index);
// The display index of a search type; -1 for a type outside the order.
s32 PtSearchTypeIndex(u32 type);
// The text id naming a search type (100298, no text, for others).
u32 PtSearchTypeText(u32 type);

// True for the UI messages that add or remove a roster's players, heroes
// or henchmen or change its size counter.
bool PtIsPartyMessage(u32 msgId);
// Registers `frame` for every message PtIsPartyMessage accepts.
void PtRegisterPartyMessages(u32 frame);

// The selection key of a hero: player id in the high half, hero agent id
// in the low half. Both must be below PT_HERO_KEY_LIMIT; callers check
// ids from the server with PtHeroKeyIdsValid first.
bool PtHeroKeyIdsValid(u32 player, u32 heroAgent);
u32 PtHeroKey(u32 player, u32 heroAgent);
// Either output may be null.
void PtHeroKeySplit(u32 key, u32* player, u32* heroAgent);

// The name of the party's first player; empty when the party has none.
std::u16string PtLeaderName(u32 party);
// The team's name on the current map, with its owner's value (text 2655)
// when the team carries one. Coded text.
std::u16string PtTeamDisplayName(u32 party);

// The name plate styles of the entries of a roster frame.
u32 PtEntryStyles(u32 rosterFrame);

// True when the current map forms parties (its flags lack 0x80000).
bool PtMapIsFormation();
// True in an outpost whose map type is 4 or 15.
bool PtMapIsQueueOutpost();
// True when the current map's type has an enter button and its flags do
// not take it away.
bool PtMapHasEnterButton();
// True when the territory offers a choice of languages.
bool PtTerritoryHasLanguages();

// The 32-bit word at `index` of a UI message's payload (the party
// messages that remove a member carry the party and the member as words).
u32 PtMsgWord(const void* msg, u32 index);
// The record of a UI message carrying a UiMsgPartyRecord when it is about
// `party`; null for another party's message or one without a record.
const void* PtPartyRecordFor(const void* msg, u32 party);

// Sizes a floating party window to its content measured at its current
// width, never below `minWidth` by `minHeight`, which also become its
// default size (the height rounded); a window without width is left alone.
void PtFitWindow(u32 window, u32 minWidth, float minHeight);

// Whether `agent` may be invited into the own party. `*linked` (when
// given) receives the character the agent is linked to: not 0, the
// formation invites that player; 0, it invites the agent itself.
bool PtGetInviteCandidate(u32 agent, u32* linked);
