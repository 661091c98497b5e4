// The items of the skill list: a group is one item of the list's frame list
// (a header with the group's name over a frame list of entries, shown while
// the group is open); an entry is one skill of a group, drawn by the list's
// view mode as a large icon, a small icon or a detail row with name and
// figures. Entries start drags of their skill and carry the skill tooltip.
// An entry's item code is copy index x 65536 + skill id: the copies of one
// skill in a group are numbered 0, 1, 2 ... and removing takes the highest.
#pragma once

#include <string>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "game/ui/game/controls/gmctlsklist.h"

// Create parameter of a group.
struct GmSkListGroupCreate {
  u32 sortCode;
  const char16_t* name;  // coded; null or empty: no header
  CtlFrameListSortFunc compare;
};

// Group control messages.
constexpr u32 GM_SKLIST_GROUP_MSG_DESELECTED = 70;
constexpr u32 GM_SKLIST_GROUP_MSG_SELECTED = 71;
constexpr u32 GM_SKLIST_GROUP_MSG_ADD = 72;         // msg: const GmSkListEntry*
constexpr u32 GM_SKLIST_GROUP_MSG_REMOVE = 73;      // msg: skill id
constexpr u32 GM_SKLIST_GROUP_MSG_IS_EMPTY = 74;    // param: u32*
constexpr u32 GM_SKLIST_GROUP_MSG_HEADER_TEXT = 75; // param: std::u16string*
constexpr u32 GM_SKLIST_GROUP_MSG_SELECTION = 76;   // param: GmSkListEntry*
constexpr u32 GM_SKLIST_GROUP_MSG_COPY_COUNT = 77;  // msg: skill id; param: u32*
constexpr u32 GM_SKLIST_GROUP_MSG_COLLECT = 78;     // param: std::vector<GmSkListEntry>*
constexpr u32 GM_SKLIST_GROUP_MSG_SORT_CODE = 79;   // param: u32*
constexpr u32 GM_SKLIST_GROUP_MSG_SELECT = 80;      // msg: item code
constexpr u32 GM_SKLIST_GROUP_MSG_SET_AGENT = 81;   // msg: agent
constexpr u32 GM_SKLIST_GROUP_MSG_SET_VIEW = 82;    // msg: view mode
constexpr u32 GM_SKLIST_GROUP_MSG_SET_OPEN = 83;    // msg: open flag

// Group children.
constexpr u32 GM_SKLIST_GROUP_CHILD_HEADER = 0;
constexpr u32 GM_SKLIST_GROUP_CHILD_ENTRIES = 1;

// Group notifications (to the list, through its frame list).
constexpr u32 GM_SKLIST_GROUP_NOTIFY_SELECT_ME = 7;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_CLEARED = 8;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_DRAG_SIZE = 9;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_DRAG_ALLOW = 10;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_TOGGLED = 11;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_TITLE_READY = 12;
constexpr u32 GM_SKLIST_GROUP_NOTIFY_ENTRY = 13;  // param: const GmSkListEntry*

// The header's title: text 59833 around the group's name.
constexpr u32 GM_SKLIST_GROUP_TITLE_TEXT = 59833;
constexpr float GM_SKLIST_GROUP_GAP = 10;

// Entry control messages.
constexpr u32 GM_SKLIST_ENTRY_MSG_DESELECTED = 70;
constexpr u32 GM_SKLIST_ENTRY_MSG_SELECTED = 71;
constexpr u32 GM_SKLIST_ENTRY_MSG_NAME = 72;      // param: std::u16string*
constexpr u32 GM_SKLIST_ENTRY_MSG_RECORD = 73;    // param: GmSkListEntry*
constexpr u32 GM_SKLIST_ENTRY_MSG_SET_AGENT = 74; // msg: agent
constexpr u32 GM_SKLIST_ENTRY_MSG_SET_VIEW = 75;  // msg: view mode

// Entry children.
constexpr u32 GM_SKLIST_ENTRY_CHILD_SELECTION = 0;
constexpr u32 GM_SKLIST_ENTRY_CHILD_IMAGE = 1;
constexpr u32 GM_SKLIST_ENTRY_CHILD_STAT_FIRST = 2;  // 2 cost, 3 activation, 4 recharge, 5 other
constexpr u32 GM_SKLIST_ENTRY_CHILD_NAME = 6;
constexpr u32 GM_SKLIST_ENTRY_CHILD_TAG = 7;

// Entry notifications (to the group, through its entries list).
constexpr u32 GM_SKLIST_ENTRY_NOTIFY_SELECT_ME = 7;
constexpr u32 GM_SKLIST_ENTRY_NOTIFY_DRAG_SIZE = 8;
constexpr u32 GM_SKLIST_ENTRY_NOTIFY_DRAG_ALLOW = 9;
constexpr u32 GM_SKLIST_ENTRY_NOTIFY_NAME_READY = 10;

// Entry sizes of the view modes (detail rows take the available width).
constexpr float GM_SKLIST_ENTRY_LARGE = 84;
constexpr float GM_SKLIST_ENTRY_SMALL = 44;
constexpr float GM_SKLIST_ENTRY_ROW_HEIGHT = 26;
constexpr float GM_SKLIST_STAT_WIDTH = 35;

// Name colours of a detail row.
constexpr u32 GM_SKLIST_NAME_COLOR_FLAG25 = 0xFFB932E6;
constexpr u32 GM_SKLIST_NAME_COLOR_ELITE = 0xFFE6B932;

// The drag of a skill: kind 8, {skill, agent, 8}.
constexpr u32 GM_SKLIST_DRAG_KIND = 8;
struct GmSkListDrag {
  u32 skill;
  u32 agent;
  u32 kind;
};

// An item code from a copy index and a skill id.
inline u32 GmSkListEntryCode(u32 copy, u32 skill) {
  return (copy << 16) | skill;
}

// The grid of view modes 0 and 1: columns that fit the width (at least
// one), the left margin that centres them, and the rows for a count.
struct GmSkListGrid {
  u32 columns;
  u32 rows;
  float margin;
};
GmSkListGrid GmSkListGridOf(float width, float cellWidth, u32 count);

u32 GmCtlSkListGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Entries inside a group: by decoded skill name.
u32 GmSkListCompareEntries(u32 frameA, u32 frameB);
// Groups: ascending sort code, then header text.
u32 GmSkListCompareGroups(u32 frameA, u32 frameB);
