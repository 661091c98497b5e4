// The party roster: one party's players with the heroes each brought, its
// henchmen and, in outposts, the parties the own party invited or was
// invited by. Each line is an entry frame of its own procedure; the roster
// keeps one selection and reports it to its parent (notify
// PT_ROSTER_NOTIFY_SELECTION with a pointer to a PtRosterSelection), and
// tells it when its first counted member arrives or its last one leaves
// (PT_ROSTER_NOTIFY_COUNT, 1 or 0).
//
// The roster follows the party client's UI messages for its party (the
// create parameter points to the party id, 0 or none for the own party).
// Rows from the server that do not fit (an unknown party, a member listed
// twice, a removal of an unlisted member, an eighth hero of one player) are
// logged and ignored. Event-pump thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Member types of a selection.
constexpr u32 PT_MEMBER_TEAM_AGENT = 1;  // a minion's entry (the minion roster selects it)
constexpr u32 PT_MEMBER_HENCHMAN = 2;
constexpr u32 PT_MEMBER_HERO = 3;
constexpr u32 PT_MEMBER_INVITE_IN = 4;
constexpr u32 PT_MEMBER_INVITE_OUT = 5;
constexpr u32 PT_MEMBER_PLAYER = 9;
constexpr u32 PT_MEMBER_TYPES = 10;

// Roster children.
constexpr u32 PT_ROSTER_LIST_PLAYERS = 0;
constexpr u32 PT_ROSTER_LIST_HENCHMEN = 1;
constexpr u32 PT_ROSTER_LIST_INVITES_IN = 2;
constexpr u32 PT_ROSTER_LIST_INVITES_OUT = 5;
constexpr u32 PT_ROSTER_LIST_PETS = 3;
constexpr u32 PT_ROSTER_LIST_MINIONS = 4;
constexpr u32 PT_ROSTER_HEADER_MINIONS = 7;  // over the other minions
constexpr u32 PT_ROSTER_HEADER_PETS = 8;     // over the pets
constexpr u32 PT_ROSTER_CHILD_TEAM_NAME = 9;

// Roster styles.
constexpr u32 PT_ROSTER_STYLE_INCOMING_INVITES_ONLY = 0x8000;
constexpr u32 PT_ROSTER_STYLE_TEAM_NAME = 0x10000;
constexpr u32 PT_ROSTER_STYLE_FAINT_TEAM_NAME = 0x4000;  // the team name 70 percent opaque
constexpr u32 PT_ROSTER_STYLE_FLAGGED_MINIONS = 0x1000;  // only minions with flag 0x400
constexpr u32 PT_ROSTER_STYLE_ITEM_MASK = 0x7FFF;

// Roster control messages.
constexpr u32 PT_ROSTER_MSG_GET_SELECTION = 70;  // param: PtRosterSelection*
constexpr u32 PT_ROSTER_MSG_TAKE_CHANGED = 71;   // param: u32*, the changed flag (cleared)

// Roster notifications.
constexpr u32 PT_ROSTER_NOTIFY_COUNT = 6;
constexpr u32 PT_ROSTER_NOTIFY_SELECTION = 7;

// Entry control messages and notifications.
constexpr u32 PT_ENTRY_MSG_SELECTION = 70;   // msg: const PtRosterSelection*
constexpr u32 PT_ENTRY_MSG_SLOT = 72;        // msg: slot (hero entries)
// The hero entry's slot (param: u32*), for windows and tests that read it.
constexpr u32 PT_HERO_MSG_GET_SLOT = 75;
constexpr u32 PT_ENTRY_NOTIFY_SELECT = 7;    // param: const PtRosterSelection*
constexpr u32 PT_ENTRY_NOTIFY_PET = 6;       // value: the team agent that became a pet

// Children of the entries.
constexpr u32 PT_ENTRY_CHILD_PLATE = 0;
constexpr u32 PT_HERO_CHILD_COMMANDER = 1;
constexpr u32 PT_TEAM_AGENT_CHILD_COMMANDER = 1;
constexpr u32 PT_PLAYER_CHILD_READY = 1;      // the own player's ready menu (outposts)
constexpr u32 PT_PLAYER_CHILD_ASSIST = 2;     // the assist button (hidden without a call)
constexpr u32 PT_PLAYER_CHILD_HERO_ADD = 3;   // the own player's add-hero list (outposts)
constexpr u32 PT_HERO_ADD_CHILD_LIST = 0;
constexpr u32 PT_PLAYER_HERO_CHILD_BASE = 4;  // + hero agent id
constexpr u32 PT_PLAYER_HEROES = 7;
constexpr u32 PT_PARTY_ENTRY_CHILD_NAME = 0;
constexpr u32 PT_PARTY_ENTRY_CHILD_HIGHLIGHT = 1;
constexpr u32 PT_PARTY_ENTRY_CHILD_COUNT = 2;

// What the commander buttons of hero and pet entries ask of the game view:
// open or close the commander of a hero (the hero id as the value) or of a
// pet (the pet agent as the value).
constexpr u32 UI_MSG_HERO_COMMANDER_CLOSE = 0x10000197;
constexpr u32 UI_MSG_PET_COMMANDER_CLOSE = 0x100001aa;
constexpr u32 UI_MSG_PET_COMMANDER_OPEN = 0x100001ad;

struct PtRosterSelection {
  u32 type;
  u32 flag;  // 1 selected, 0 deselect
  u32 key;
};

u32 PtRosterProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtPlayerProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtHeroProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtHenchmanProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A minion or pet of the party: a pet's commander button carries its
// commander number (active heroes plus its place among the pets).
u32 PtTeamAgentProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtPartyEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The name plate: the agent status control, a little taller on large UI
// scales.
// The add-hero control of the own player's entry (a drop list: "Add Hero",
// then the heroes not in the party), the order of its heroes (professions
// 1 to 10; within one, the unflagged ones by name, then the flagged ones as
// the character client lists them) and an item's text.
u32 PtHeroAddProc(const FrameMsgHeader* hdr, void* msg, void* param);
std::vector<u32> PtHeroAddOrder();
std::u16string PtHeroAddText(u32 hero);
// The member list of a party entry's tooltip (coded): each player with
// the heroes it brought, then the henchmen, one a line.
std::u16string PtPartyMemberList(u32 party);
u32 PtNamePlateProc(const FrameMsgHeader* hdr, void* msg, void* param);
