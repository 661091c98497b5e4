// The account editing wizard "ActEdit" (child 2 of the UI state frame): a
// menu of what to change (account name, password, address) by the
// account's type, whose choices followed by Next open the account web page
// without leaving the menu, and a password-reset page (frame style 0x2000).
// Its states run through a UiInterfaceState of 24 states whose first state
// is chosen when it is made. Closing fades it out and tells the parent 6.
//
// Also here: the re-authentication dialog "ActDlgAuth", which asks a
// signed-in player for the password again (the account e-mail fixed), and
// tells its parent 6 when the login service took it, 7 when the player
// cancelled. The password is read only to be handed to the network client
// and wiped at once. Frame-system thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 ACT_EDIT_STATES = 24;
constexpr u32 ACT_EDIT_STYLE_PASSWORD_RESET = 0x2000;
constexpr u32 ACT_EDIT_STATE_RESET = 13;
constexpr u32 ACT_EDIT_STATE_MENU = 15;

// Children.
constexpr u32 ACT_EDIT_WEB = 1;
constexpr u32 ACT_EDIT_ADDRESS = 2;
constexpr u32 ACT_EDIT_BOTTOM_BAR = 3;
constexpr u32 ACT_EDIT_BTN_CANCEL = 7;
constexpr u32 ACT_EDIT_BTN_CHANGE = 8;
constexpr u32 ACT_EDIT_BTN_NEXT = 10;
constexpr u32 ACT_EDIT_BTN_PREV = 11;
constexpr u32 ACT_EDIT_BTN_RESET = 12;
constexpr u32 ACT_EDIT_TITLE = 13;
constexpr u32 ACT_EDIT_EMAIL = 14;
constexpr u32 ACT_EDIT_PASSWORD = 15;
constexpr u32 ACT_EDIT_PASSWORD_RESET = 16;
constexpr u32 ACT_EDIT_TYPE_EXPLAIN = 17;
constexpr u32 ACT_EDIT_TYPE_ACCOUNT_NAME = 18;
constexpr u32 ACT_EDIT_TYPE_PASSWORD = 20;
constexpr u32 ACT_EDIT_TYPE_ADDRESS = 21;
constexpr u32 ACT_EDIT_BORDER = 22;
constexpr u32 ACT_EDIT_VELLPORT_EXPLAIN = 23;

// Control message: the wizard's state and the next state of it (param:
// u32[2]), for tests.
constexpr u32 ACT_EDIT_MSG_GET_STATE = 70;

// The wizard's first state: the password reset with its style, else the
// menu of the account's type (NetCliGetAccountFlags).
u32 ActEditStartState(u32 styles, u32 accountType);
// The next state a menu choice sets in a menu state: 0 account name,
// 1 password, 2 address.
u32 ActEditMenuNext(u32 state, u32 choice);

u32 ActEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The web notice page (children 1, 14, 15 and 16 of the wizard).
u32 ActEditWebProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- The re-authentication dialog ------------------------------------------

constexpr u32 ACT_AUTH_TITLE = 0;
constexpr u32 ACT_AUTH_LOGIN = 1;
constexpr u32 ACT_AUTH_BTN_LOGIN = 2;
constexpr u32 ACT_AUTH_BTN_CANCEL = 3;
constexpr u32 ACT_AUTH_NET_WAIT = 4;
constexpr u32 ACT_AUTH_ERROR_FOCUS = 5;     // closed: focus the password
constexpr u32 ACT_AUTH_ERROR_247 = 6;
constexpr u32 ACT_AUTH_ERROR_ACCOUNT = 7;   // closed: focus the account

u32 ActDlgAuthProc(const FrameMsgHeader* hdr, void* msg, void* param);
