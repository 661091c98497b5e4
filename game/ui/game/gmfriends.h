// The friends list (GmFriendsListProc): the game view's floating dialog
// "Friends". While the client is logged in to the login server it shows
// the content (the own status and five groups of the friend client's
// records: online friends, offline friends, ignored players and the two
// categories kept only here); otherwise the re-authentication panel. The
// window keeps no friend data of its own: it mirrors the friend client,
// sends every change as a friend-client request and rebuilds an entry when
// the friend client announces a change (UI_MSG_FRIEND_*).
//
// Only one friends list exists at a time. The groups' expanded states live
// as long as the program (not in the preferences). A rename dialog lives
// in the group of the friend it renames. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_FRIEND_GROUPS = 5;
constexpr u32 GM_FRIEND_CATEGORY_FRIENDS_MAX = 100;  // category 1
constexpr u32 GM_FRIEND_CATEGORY_IGNORED_MAX = 20;   // category 2
// An add box reads at most this many characters (and ends them).
constexpr u32 GM_FRIEND_ADD_CHARS = 20;
constexpr u32 GM_FRIEND_RENAME_LIMIT = 20;

// Children of the window.
constexpr u32 GM_FRIENDS_CHILD_CONTENT = 0;
constexpr u32 GM_FRIENDS_CHILD_REAUTH = 1;
// Children of the content: the scroll view; its page lists these codes.
constexpr u32 GM_FRIENDS_CONTENT_CHILD_VIEW = 0;
constexpr u32 GM_FRIENDS_ITEM_STATUS = 1;
constexpr u32 GM_FRIENDS_ITEM_GROUP_FIRST = 2;  // + group number
// Children of the status header.
constexpr u32 GM_FRIENDS_STATUS_CHILD_NAME = 0;
constexpr u32 GM_FRIENDS_STATUS_CHILD_LABEL = 1;
constexpr u32 GM_FRIENDS_STATUS_CHILD_LIST = 2;
// A group: child 0 is its list of these codes; child 5 the rename dialog.
constexpr u32 GM_FRIEND_GROUP_CHILD_LIST = 0;
constexpr u32 GM_FRIEND_GROUP_CHILD_RENAME = 5;
constexpr u32 GM_FRIEND_GROUP_ITEM_ADD_FRIEND = 1;
constexpr u32 GM_FRIEND_GROUP_ITEM_ADD_IGNORED = 2;
constexpr u32 GM_FRIEND_GROUP_ITEM_ENTRIES = 3;
constexpr u32 GM_FRIEND_GROUP_ITEM_HEADER = 4;
// Group control messages.
constexpr u32 GM_FRIEND_GROUP_MSG_ADD = 70;          // msg: const FriendRecord*
constexpr u32 GM_FRIEND_GROUP_MSG_SET_ADDING = 71;   // msg: flag
constexpr u32 GM_FRIEND_GROUP_MSG_REMOVE = 72;       // msg: const u32* record index
constexpr u32 GM_FRIEND_GROUP_MSG_ADD_ANSWERED = 73; // msg: 1 also empties the boxes
constexpr u32 GM_FRIEND_GROUP_MSG_ACTION = 74;       // msg: const u32[2] {record index, action}
// An entry: the action menu button, the name and the status.
constexpr u32 GM_FRIEND_ENTRY_CHILD_ACTIONS = 0;
constexpr u32 GM_FRIEND_ENTRY_CHILD_NAME = 1;
constexpr u32 GM_FRIEND_ENTRY_CHILD_STATUS = 2;
// The rename dialog.
constexpr u32 GM_FRIEND_RENAME_CHILD_OK = 0;
constexpr u32 GM_FRIEND_RENAME_CHILD_CANCEL = 1;
constexpr u32 GM_FRIEND_RENAME_CHILD_OLD_LABEL = 2;
constexpr u32 GM_FRIEND_RENAME_CHILD_OLD = 3;
constexpr u32 GM_FRIEND_RENAME_CHILD_NEW_LABEL = 4;
constexpr u32 GM_FRIEND_RENAME_CHILD_NEW = 5;
constexpr u32 GM_FRIEND_RENAME_CHILD_WARNING = 6;

// Texts.
constexpr u32 GM_FRIENDS_TEXT_TITLE = 1343;
constexpr u32 GM_FRIENDS_TEXT_STATUS_LABEL = 490;
constexpr u32 GM_FRIENDS_TEXT_ADD_FRIEND = 497;
constexpr u32 GM_FRIENDS_TEXT_ADD_IGNORED = 498;
constexpr u32 GM_FRIENDS_TEXT_NAMES = 489;       // friend name (character name)
constexpr u32 GM_FRIENDS_TEXT_LITERAL = 8;
constexpr u32 GM_FRIENDS_TEXT_MAP = 2067;
constexpr u32 GM_FRIENDS_TEXT_RENAME = 445;
constexpr u32 GM_FRIENDS_TEXT_CANCEL = 444;
constexpr u32 GM_FRIENDS_TEXT_OLD_NAME = 87531;
constexpr u32 GM_FRIENDS_TEXT_NEW_NAME = 87532;
constexpr u32 GM_FRIENDS_TEXT_NOT_ALLOWED = 715;  // the formatting failed
constexpr u32 GM_FRIENDS_TEXT_FILTERED = 1275;    // the chat filter changed it
constexpr u32 GM_FRIENDS_COLOR_WARNING = 0xFFFC423B;

// The own status entries of the drop list, in order: the status each
// stands for.
constexpr u32 GM_FRIENDS_STATUS_ENTRIES[4] = {1, 3, 2, 0};

struct GmFriendGroupInfo {
  u32 itemCode;
  u32 titleText;
  u32 flags;  // bits 0..5 the actions offered; 6 an add box for category 1; 7 for category 2
  u32 color;
};
const GmFriendGroupInfo& GmFriendGetGroupInfo(u32 group);
// The group a record shows in (GM_FRIEND_GROUPS for none).
u32 GmFriendGroupOf(u32 category, u32 status);

u32 GmFriendsListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFriendsListContentProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFriendsStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFriendGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFriendEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFriendRenameDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Non-zero when item a sorts after item b: both records exist and a's
// friend name is greater by 16-bit code unit.
u32 GmFriendCompareByName(u32 itemA, u32 itemB);

// The name typed into an add box: at most GM_FRIEND_ADD_CHARS characters,
// always ended, normalised (GmNameNormalize); empty when nothing is typed.
void GmFriendReadAddBox(u32 box, char16_t name[GM_FRIEND_ADD_CHARS + 1]);

// The group frame of a content (0 when absent), for tests and the game view.
u32 GmFriendsGetGroup(u32 content, u32 group);
// Whether group g is expanded (the process-wide set).
bool GmFriendsIsExpanded(u32 group);
void GmFriendsResetExpanded();  // all expanded, as at start
