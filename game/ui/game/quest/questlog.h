// The quest log: the game view's floating dialog "Quest" listing the
// character's quests and the current mission's objectives in collapsible
// groups, the selected entry's details, the active quest and the abandon
// button (questlog.cpp); the groups, entries, details pages and objective
// lines inside it (questentry.cpp); the quest-text tokens, the remembered
// open state of the groups and the objective parser (questdata.cpp).
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// A quest tag {type, id}; type 2 with id -1 is none.
constexpr u32 QUEST_TYPE_CHALLENGE = 0;
constexpr u32 QUEST_TYPE_MISSION = 1;
constexpr u32 QUEST_TYPE_NONE = 2;
constexpr u32 QUEST_ID_NONE = 0xFFFFFFFF;
// Quest ids from here on are entry codes of other kinds, never listed.
constexpr u32 QUEST_ID_LIMIT = 0x7FFFFFFF;

struct QuestTag {
  u32 type;
  u32 id;
};
inline bool operator==(const QuestTag& a, const QuestTag& b) {
  return a.type == b.type && a.id == b.id;
}
constexpr QuestTag QUEST_TAG_NONE = {QUEST_TYPE_NONE, QUEST_ID_NONE};

// Quest flags the log reads.
constexpr u32 QUEST_FLAG_NAME_WRAPPED = 0x02;
constexpr u32 QUEST_FLAG_GUIDE = 0x04;
constexpr u32 QUEST_FLAG_NO_ABANDON = 0x08;
constexpr u32 QUEST_FLAG_CURRENT_MAP = 0x10;
constexpr u32 QUEST_FLAG_GROUP_1124 = 0x20;
constexpr u32 QUEST_FLAG_LOCATION_71288 = 0x40;

// Texts.
constexpr u32 QUEST_TEXT_TITLE = 1116;
constexpr u32 QUEST_TEXT_ABANDON = 1117;
constexpr u32 QUEST_TEXT_ABANDON_ASK = 1118;
constexpr u32 QUEST_TEXT_NOT_IN_OUTPOST = 1119;
constexpr u32 QUEST_TEXT_LIST_HEADING = 1120;
constexpr u32 QUEST_TEXT_NAME_WRAPPED = 1121;
constexpr u32 QUEST_TEXT_MISSION_ENTRY = 1122;
constexpr u32 QUEST_TEXT_CURRENT_MAP = 1123;
constexpr u32 QUEST_TEXT_GROUP_1124 = 1124;
constexpr u32 QUEST_TEXT_LOCATION = 1125;
constexpr u32 QUEST_TEXT_PLACE = 1126;
constexpr u32 QUEST_TEXT_PLACE_MISSION = 1127;
constexpr u32 QUEST_TEXT_DETAILS_HEADING = 1128;
constexpr u32 QUEST_TEXT_LOCATION_ALT = 71288;
constexpr u32 QUEST_TEXT_CANNOT_ABANDON = 73947;

// Window children.
constexpr u32 QUEST_CHILD_ABANDON = 0;
constexpr u32 QUEST_CHILD_CONFIRM = 1;
constexpr u32 QUEST_CHILD_LIST = 3;
constexpr u32 QUEST_CHILD_LIST_HEADING = 4;
constexpr u32 QUEST_CHILD_DETAILS_HEADING = 5;
constexpr u32 QUEST_CHILD_DETAILS = 6;

// Quest list control messages (through the view of child 3).
constexpr u32 QUEST_LIST_MSG_ADD = 70;       // msg: const QuestTag*
constexpr u32 QUEST_LIST_MSG_SELECTED = 71;  // param: QuestTag*
constexpr u32 QUEST_LIST_MSG_REMOVE = 72;    // msg: const QuestTag*
constexpr u32 QUEST_LIST_MSG_SELECT = 73;    // msg: const QuestTag*
// Quest list notifications (param: const QuestTag*).
constexpr u32 QUEST_LIST_NOTIFY_DESELECTED = 6;
constexpr u32 QUEST_LIST_NOTIFY_SELECTED = 7;

// Group children and control messages.
constexpr u32 QUEST_GROUP_CHILD_HEADER = 0;
constexpr u32 QUEST_GROUP_CHILD_LIST = 1;
constexpr u32 QUEST_GROUP_MSG_DESELECT = 70;
constexpr u32 QUEST_GROUP_MSG_SELECT_FIRST = 71;
constexpr u32 QUEST_GROUP_MSG_ADD = 72;        // msg: const QuestTag*
constexpr u32 QUEST_GROUP_MSG_IS_EMPTY = 73;   // param: u32*
constexpr u32 QUEST_GROUP_MSG_TITLE = 74;      // param: std::u16string*
constexpr u32 QUEST_GROUP_MSG_SELECTED = 75;   // param: QuestTag*
constexpr u32 QUEST_GROUP_MSG_SORT_KIND = 76;  // param: u32*
constexpr u32 QUEST_GROUP_MSG_REMOVE = 77;     // msg: const QuestTag*
constexpr u32 QUEST_GROUP_MSG_SELECT = 78;     // msg: const QuestTag*
// Group notifications.
constexpr u32 QUEST_GROUP_NOTIFY_PICKED = 7;      // value 0: select this group
constexpr u32 QUEST_GROUP_NOTIFY_DESELECTED = 8;  // param: const QuestTag*
constexpr u32 QUEST_GROUP_NOTIFY_SELECTED = 9;    // param: const QuestTag*
constexpr u32 QUEST_GROUP_NOTIFY_TITLE = 10;

// Entry children and control messages.
constexpr u32 QUEST_ENTRY_CHILD_SELECTION = 0;
constexpr u32 QUEST_ENTRY_CHILD_NAME = 1;
constexpr u32 QUEST_ENTRY_MSG_NORMAL = 70;
constexpr u32 QUEST_ENTRY_MSG_SELECTED = 71;
constexpr u32 QUEST_ENTRY_MSG_IS_GUIDE = 72;  // param: u32*
constexpr u32 QUEST_ENTRY_MSG_NAME = 73;      // param: std::u16string* (decoded)
constexpr u32 QUEST_ENTRY_MSG_TAG = 74;       // param: QuestTag*
constexpr u32 QUEST_ENTRY_MSG_REBUILD = 75;
constexpr u32 QUEST_ENTRY_MSG_CODED_NAME = 76;  // param: std::u16string*
constexpr u32 QUEST_ENTRY_MSG_GUIDE_FLAG = 77;  // param: u32*
constexpr u32 QUEST_ENTRY_NAME_COLOR = 0xFFF0F0F0;
constexpr u32 QUEST_ENTRY_NAME_COLOR_SELECTED = 0xFFFFEAB8;

// Details pages answer 70 with their tag (param: QuestTag*).
constexpr u32 QUEST_PAGE_MSG_TAG = 70;
constexpr u32 QUEST_PAGE_CHILD_TASKS = 0;
constexpr u32 QUEST_PAGE_CHILD_DESCRIPTION = 1;
constexpr u32 QUEST_PAGE_CHILD_LOCATION = 2;
constexpr u32 QUEST_MISSION_PAGE_CHILD_VIEW = 0;

// Task lines: create parameter QuestTaskCreate; style 0x1000 has no bullet.
constexpr u32 QUEST_TASK_STYLE_NO_BULLET = 0x1000;
constexpr u32 QUEST_TASK_CHILD_BULLET = 0;
constexpr u32 QUEST_TASK_CHILD_TEXT = 1;
constexpr u32 QUEST_TASK_MSG_SET_DONE = 70;  // msg: flag
constexpr u32 QUEST_TASK_MSG_SET_TEXT = 71;  // msg: coded text, not empty
constexpr u32 QUEST_TASK_COLOR_OPEN = 0xFFF0F0F0;
constexpr u32 QUEST_TASK_COLOR_DONE = 0xFFA0A0A0;
struct QuestTaskCreate {
  const char16_t* codedText;
  u32 completed;
};

// Abandon confirmation: 80 gives its tag (param: QuestTag*), 81 stores it
// (msg: const QuestTag*).
constexpr u32 QUEST_ABANDON_MSG_GET_TAG = 80;
constexpr u32 QUEST_ABANDON_MSG_SET_TAG = 81;

// ---- data ----

// The tokens of objective texts: "{s}" an open objective, "{sc}" a
// completed one.
constexpr u32 QUEST_TOKEN_OPEN = 0;
constexpr u32 QUEST_TOKEN_DONE = 1;
struct CTokenTable;
const CTokenTable* QuestTextTokens();

// One objective line of a decoded objective text.
struct QuestObjectiveLine {
  std::u16string text;
  bool completed;
};
// Splits a decoded objective text at its tokens. Text before the first
// token is an open line; a "{" that starts no token is kept as text.
std::vector<QuestObjectiveLine> QuestParseObjectives(const char16_t* decoded);

// The group of an entry: its code, sort kind and coded title.
struct QuestGroupInfo {
  u32 code;
  u32 sortKind;
  std::u16string title;
};
// False for a tag that belongs to no group (type none, or a quest the
// character client does not know).
bool QuestGetGroup(const QuestTag& tag, QuestGroupInfo* out);

// The remembered open state of a group title (open the first time a title
// is seen); it outlives the window.
bool QuestGroupIsOpen(const char16_t* title);
void QuestGroupSetOpen(const char16_t* title, bool open);
// Forgets every remembered state (tests).
void QuestGroupStatesReset();

// ---- frames ----

u32 GmQuestLogProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestAbandonDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Create parameter of a group: const QuestGroupCreate*.
struct QuestGroupCreate {
  const char16_t* title;
  u32 sortKind;
};
u32 QuestEntryGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Entries and pages take a const QuestTag* as create parameter.
u32 QuestChallengeEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestMissionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestChallengePageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestMissionPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 QuestTaskProc(const FrameMsgHeader* hdr, void* msg, void* param);
