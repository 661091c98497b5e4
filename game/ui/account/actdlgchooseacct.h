// The account choice dialog of the login frame: the game accounts the login
// library lists for the signed-in user, sorted by name, one selected. Login
// (or a double press on a name) notifies the parent 6 with the chosen name
// (a char16_t* in the notification's param, valid during the call) and
// stays disabled afterwards, so a choice is made once; Cancel notifies 7.
// Login is disabled while the selected account is the one the current
// character context already belongs to, and when the list is empty.
// Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

// Children.
constexpr u32 ACT_CHOOSE_CHILD_TEXT = 0;
constexpr u32 ACT_CHOOSE_CHILD_LIST = 1;
constexpr u32 ACT_CHOOSE_CHILD_CANCEL = 2;
constexpr u32 ACT_CHOOSE_CHILD_LOGIN = 3;

// Notifications to the parent.
constexpr u32 ACT_CHOOSE_NOTIFY_CHOSEN = 6;  // param: const char16_t* name
constexpr u32 ACT_CHOOSE_NOTIFY_CANCEL = 7;

// Name item control messages (besides the list's 70 deselected and 71
// selected).
constexpr u32 ACT_CHOOSE_ITEM_MSG_GET_NAME = 72;  // msg: std::u16string* to fill
constexpr u32 ACT_CHOOSE_NAME_CHARS = 64;
constexpr u32 ACT_CHOOSE_COLOR_NAME = 0xFFF0F0F0;
constexpr u32 ACT_CHOOSE_COLOR_SELECTED = 0xFFFFEAB8;
constexpr float ACT_CHOOSE_ITEM_HEIGHT = 32;

// Where the account names come from: the login library's list through the
// network client. Tests give their own; null restores the network client.
struct ActAccountList {
  const char16_t* const* names;
  u32 count;
};
using ActAccountListProc = ActAccountList (*)();
void ActDlgChooseAcctSetListProc(ActAccountListProc proc);

u32 ActDlgChooseAcctProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The account-name order of the list: true when item A's name is greater
// than item B's, compared unit by unit and case-sensitively over the
// shorter name (a name and its own prefix compare equal).
u32 VnAcctNameCompare(u32 frameA, u32 frameB);
