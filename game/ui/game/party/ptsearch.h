// The party search window (the game view's floating dialog "PartySearch")
// and its parties page: the player advertises the own party with a type
// and a description, browses the parties others advertise, grouped by
// type in collapsible categories, asks to join them and answers their
// requests. Everything comes from the party client's search list and its
// UI messages. Event-pump thread only.
//
// Entry fields (PartySearchEntry, as the party client keeps row 476): a
// district, b language, c size (players and heroes), d second size, e type,
// f flags (bit 0: looking for members), text1 description, text2 leader
// name, g and h the leader's professions, i its level, j the order word.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct PartySearchEntry;

// The window's lists (tab pages).
constexpr u32 PT_SEARCH_LIST_PARTIES = 0;
constexpr u32 PT_SEARCH_LIST_HEROES = 1;
constexpr u32 PT_SEARCH_LIST_HENCHMEN = 2;
constexpr u32 PT_SEARCH_LISTS = 3;

// Window children.
constexpr u32 PT_SEARCH_CHILD_ACCEPT = 0;    // accept a join request
constexpr u32 PT_SEARCH_CHILD_ADD_HERO = 1;
constexpr u32 PT_SEARCH_CHILD_HIRE = 2;
constexpr u32 PT_SEARCH_CHILD_DECLINE = 3;   // decline a join request
constexpr u32 PT_SEARCH_CHILD_CLOSE = 4;
constexpr u32 PT_SEARCH_CHILD_JOIN = 5;      // ask to join
constexpr u32 PT_SEARCH_CHILD_REMOVE = 6;
constexpr u32 PT_SEARCH_CHILD_WITHDRAW = 7;  // withdraw the own request
constexpr u32 PT_SEARCH_CHILD_WHISPER = 8;
constexpr u32 PT_SEARCH_CHILD_REPORT = 9;
constexpr u32 PT_SEARCH_CHILD_LANGUAGES = 10;  // check box: every language
constexpr u32 PT_SEARCH_CHILD_ADVERTISE = 11;  // check box: the own party advertised
constexpr u32 PT_SEARCH_CHILD_DESCRIPTION = 12;
constexpr u32 PT_SEARCH_CHILD_PAGES = 13;
constexpr u32 PT_SEARCH_CHILD_HEADER = 14;
// The action buttons in mask order: bit i stands for this child.
constexpr u32 PT_SEARCH_BUTTONS = 9;
constexpr u32 PT_SEARCH_BUTTON_ORDER[PT_SEARCH_BUTTONS] = {1, 2, 0, 3, 5, 6, 7, 8, 9};
// The mask bit of an action button child.
u32 PtSearchButtonBit(u32 child);
// The shown and enabled buttons of the parties list for the selected
// search id (0: none).
void PtSearchPartyButtons(u32 selected, u32* shown, u32* enabled);

// The window's flag preference: parties of every language shown.
constexpr u32 PT_SEARCH_PREF_ALL_LANGUAGES = 43;
// The flag preference keeping a category collapsed.
u32 PtSearchCategoryPref(u32 type);
// True when the parties page hides the entry (another language, nothing
// pending with it, the preference clear, in a territory of languages).
bool PtSearchCategoryIsFiltered(u32 id);
// True when entry b belongs before entry a: both requests pending first,
// then the own party's request, then theirs, then none; within a rank the
// smaller order word.
bool PtSearchCategoryCompare(u32 a, u32 b);

// Description panel: control messages 70 (msg u32 max chars, param
// char16_t* buffer), 71 (param u32*: length), 72 (param u32*: type), 73
// (msg: clear flag) resets it from the own entry; notifies 6 on Enter and
// 7 with the type chosen.
constexpr u32 PT_SEARCH_DESC_MSG_GET_TEXT = 70;
constexpr u32 PT_SEARCH_DESC_MSG_GET_LENGTH = 71;
constexpr u32 PT_SEARCH_DESC_MSG_GET_TYPE = 72;
constexpr u32 PT_SEARCH_DESC_MSG_RESET = 73;
constexpr u32 PT_SEARCH_DESC_CHILD_EDIT = 0;
constexpr u32 PT_SEARCH_DESC_CHILD_TYPES = 1;
constexpr u32 PT_SEARCH_DESC_CHARS = 32;

// List pages: 70 (param u32*) the selected key; notify 7 with the key (0
// cleared), 6 on a double click. The parties page also takes 71 (the own
// players and heroes) and 72 (refilter).
constexpr u32 PT_SEARCH_LIST_MSG_GET_SELECTION = 70;
constexpr u32 PT_SEARCH_LIST_MSG_COUNT = 71;
constexpr u32 PT_SEARCH_LIST_MSG_REFILTER = 72;
constexpr u32 PT_SEARCH_LIST_NOTIFY_SELECT = 7;
constexpr u32 PT_SEARCH_LIST_NOTIFY_DOUBLE = 6;
// The parties page's children: the column header and the categories (by
// type, child id 2 + type).
constexpr u32 PT_SEARCH_PARTIES_CHILD_HEADER = 0;
constexpr u32 PT_SEARCH_PARTIES_CHILD_CATEGORY = 2;

// Category: children 0 (group header) and 1 (the list of entry lines, item
// code the search id). Control messages as their handler tells.
constexpr u32 PT_SEARCH_CATEGORY_CHILD_HEADER = 0;
constexpr u32 PT_SEARCH_CATEGORY_CHILD_LIST = 1;
constexpr u32 PT_SEARCH_CATEGORY_MSG_ADD = 70;         // msg: id
constexpr u32 PT_SEARCH_CATEGORY_MSG_OWN = 72;         // msg: own id
constexpr u32 PT_SEARCH_CATEGORY_MSG_UNFILTERED = 75;  // param: u32*
constexpr u32 PT_SEARCH_CATEGORY_MSG_REMOVE = 76;      // msg: id; param: u32* removed
constexpr u32 PT_SEARCH_CATEGORY_MSG_FIRST = 77;       // param: u32* the first shown id
constexpr u32 PT_SEARCH_CATEGORY_MSG_PENDING = 78;     // msg: const u32[3] {id, set, clear}
constexpr u32 PT_SEARCH_CATEGORY_MSG_SELECT = 79;      // msg: id (0 clears)
constexpr u32 PT_SEARCH_CATEGORY_MSG_REFRESH = 80;     // msg: mask
constexpr u32 PT_SEARCH_CATEGORY_MSG_REFILTER = 81;
constexpr u32 PT_SEARCH_CATEGORY_MSG_CHANGE = 82;      // msg: const u32[2] {id, mask}; param: u32*
constexpr u32 PT_SEARCH_CATEGORY_MSG_TOTAL = 83;       // param: u32* (for tests and labels)

// Searched party entry (create parameter: a pointer to the search id): the
// list line, and with the card style the tooltip card that the line
// attaches to itself (again after control messages 75 and 76, so that a
// card on show follows the entry).
constexpr u32 PT_SEARCH_PARTY_STYLE_CARD = 0x1000;
// Pending flags.
constexpr u32 PT_SEARCH_PENDING_JOIN = 1;    // that party asked to join the own party
constexpr u32 PT_SEARCH_PENDING_INVITE = 2;  // the own party asked to join it
constexpr u32 PT_SEARCH_PARTY_CHILD_ICON = 0;     // line only
constexpr u32 PT_SEARCH_PARTY_CHILD_LEADER = 1;
constexpr u32 PT_SEARCH_PARTY_CHILD_PENDING = 2;  // card only: who asked whom
constexpr u32 PT_SEARCH_PARTY_CHILD_SIZE = 3;
constexpr u32 PT_SEARCH_PARTY_CHILD_DISTRICT = 4;
constexpr u32 PT_SEARCH_PARTY_CHILD_DESCRIPTION = 5;
constexpr u32 PT_SEARCH_PARTY_CHILD_HIGHLIGHT = 6;  // line only
constexpr u32 PT_SEARCH_PARTY_MSG_GET_PENDING = 77;  // param: u32*
// The coded texts of a line or, with `card`, of the card (the description
// line holds the player's words as a literal parameter).
std::u16string PtSearchLeaderText(const PartySearchEntry& e);
std::u16string PtSearchDescriptionText(const PartySearchEntry& e, bool card = false);
std::u16string PtSearchSizeText(const PartySearchEntry& e, bool card = false);
std::u16string PtSearchDistrictText(const PartySearchEntry& e, bool card = false);

// Heroes and henchmen pages: child 0 the list of lines (item code the hero
// id or the henchman's agent), the own party's members marked "In party".
// Lines: children 0 the profession and name, 1 "In party", 2 the
// selection; control messages 70 deselect, 71 select, 73 (msg: flag) in
// the party, 74 (param u32*) the flags (1 in the party, 2 selected); they
// notify 7 with their key when pressed, 8 when pressed twice.
constexpr u32 PT_SEARCH_MEMBERS_CHILD_LIST = 0;
constexpr u32 PT_SEARCH_MEMBER_CHILD_TEXT = 0;
constexpr u32 PT_SEARCH_MEMBER_CHILD_IN_PARTY = 1;
constexpr u32 PT_SEARCH_MEMBER_CHILD_HIGHLIGHT = 2;
constexpr u32 PT_SEARCH_MEMBER_MSG_DESELECT = 70;
constexpr u32 PT_SEARCH_MEMBER_MSG_SELECT = 71;
constexpr u32 PT_SEARCH_MEMBER_MSG_IN_PARTY = 73;
constexpr u32 PT_SEARCH_MEMBER_MSG_GET_FLAGS = 74;
constexpr u32 PT_SEARCH_MEMBER_IN_PARTY = 1;
constexpr u32 PT_SEARCH_MEMBER_SELECTED = 2;
// The shown and enabled buttons of the heroes list for the selected hero
// and of the henchmen list for the selected henchman (0: none).
void PtSearchHeroButtons(u32 hero, u32* shown, u32* enabled);
void PtSearchHenchmanButtons(u32 agent, u32* shown, u32* enabled);

u32 PtSearchProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchDescProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchPartyListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchPartyProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchHeroListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchHenchmanListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchHeroProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtSearchHenchmanProc(const FrameMsgHeader* hdr, void* msg, void* param);
