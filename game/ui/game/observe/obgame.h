// The observer game selection window (the game view's floating dialog
// "ObserveSelect"): the matches the game service offers for observing,
// grouped by category in collapsible groups, the Observe button asking the
// mission client to observe the chosen one, and automatic observing, which
// picks the next match of the rotation (obrotation.h) every 15 seconds.
// Event-pump thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct ObservableGame;

constexpr u32 OB_SELECT_CHILD_TEXT = 0;
constexpr u32 OB_SELECT_CHILD_LIST = 1;
constexpr u32 OB_SELECT_CHILD_NO_GAMES = 2;
constexpr u32 OB_SELECT_CHILD_CLOSE = 3;
constexpr u32 OB_SELECT_CHILD_OBSERVE = 4;
constexpr u32 OB_SELECT_CHILD_AUTO = 5;
constexpr u32 OB_SELECT_REFRESH_SECONDS = 15;
constexpr u32 OB_PREF_AUTO_OBSERVE = 26;
// The window's selected game (param u32*), for tests and the game view.
constexpr u32 OB_SELECT_MSG_GET_SELECTION = 80;

// Game list: 70 msg game record (adds it to its category), 72 msg
// const u32 selector (1 collapsed, 2 expanded, 3 all) with param
// std::vector<u32>* (keys appended), 73 msg key (removes it), 74 param u32*
// (selects the first game of the first shown category). Notifies 6 when a
// category is collapsed or expanded, 7 when a game is activated, 8 {key}
// when the selection changes. A category's child id: 100 + its number.
constexpr u32 OB_LIST_MSG_ADD = 70;
constexpr u32 OB_LIST_MSG_KEYS = 72;
constexpr u32 OB_LIST_MSG_REMOVE = 73;
constexpr u32 OB_LIST_MSG_FIRST = 74;
constexpr u32 OB_LIST_CATEGORY_BASE = 100;
constexpr u32 OB_LIST_CHILD_CARD = 1;
constexpr u32 OB_CATEGORY_CHILD_HEADER = 0;
constexpr u32 OB_CATEGORY_CHILD_GAMES = 1;

// The category of a game by its type and round; 13 for unknown types.
u32 ObGameCategoryOf(const ObservableGame& game);
// A special event: a tournament round, 1 to 24. Its entry shows the
// round's name above the title (form "ObGameEntry-SpecialEvent").
bool ObGameIsSpecialEvent(const ObservableGame& game);
// The cell of the entries' icon list for a game: by its round, else by its
// mission's type, id and series stage; OB_ENTRY_NO_ICON for none.
constexpr u32 OB_ENTRY_NO_ICON = 0xFFFFFFFF;
u32 ObGameEntryIcon(const ObservableGame& game);
// The flag preference keeping a category collapsed (categories 0 to 8);
// 0 for a category without one.
u32 ObCategoryGetPref(u32 category);

u32 ObGameSelectProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ObGameListProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The match card under the list (form "ObGameCard"): control message 71
// with a key shows that match's teams in their colours with their tabards,
// the mission's name and picture and the running time in whole minutes
// (checked every 30 seconds); 0 clears it. Its children, by id: 0 and 1
// the teams' names, 2 "vs.", 3 the mission, 4 the time, 5 and 6 the
// tabards, 7 the mission picture.
constexpr u32 OB_CARD_CHILD_TEAM1 = 0;
constexpr u32 OB_CARD_CHILD_TEAM2 = 1;
constexpr u32 OB_CARD_CHILD_TIME = 4;
constexpr u32 OB_CARD_CHILD_TABARD1 = 5;
constexpr u32 OB_CARD_CHILD_TABARD2 = 6;
constexpr u32 OB_CARD_CHILD_IMAGE = 7;
// A game's entry in its category: 0 the icon, 1 the selection, 2 the
// round's name (special events only), 3 the title.
constexpr u32 OB_ENTRY_CHILD_ICON = 0;
constexpr u32 OB_ENTRY_CHILD_EVENT = 2;
constexpr u32 OB_ENTRY_CHILD_TITLE = 3;
constexpr u32 OB_CARD_MSG_SHOW = 71;
constexpr u32 OB_CARD_HEIGHT = 96;
u32 ObGameCardProc(const FrameMsgHeader* hdr, void* msg, void* param);
