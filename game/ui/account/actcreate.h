// The account creation wizard "ActCreate" (child 1 of the UI state frame):
// the choice between signing in to an existing account and a new login
// (state 1), the new-login page (state 2) whose e-mail and password go to
// the login service as a new login (the network client's event 20), and
// signing in (state 6) through the login control. Every move between its
// states goes through a UiInterfaceState, so Back retraces the way taken.
// Closing fades the wizard out, tells the parent 6 and logs out.
//
// Create parameter: a pointer to the territory word (-1 for none) or null.
// The password is read only to be handed to the network client and wiped
// at once. Frame-system thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// States.
constexpr u32 ACT_CREATE_STATES = 7;
constexpr u32 ACT_CREATE_STATE_CHOOSE = 1;
constexpr u32 ACT_CREATE_STATE_NEW_LOGIN = 2;
constexpr u32 ACT_CREATE_STATE_LOGIN = 6;

// Children.
constexpr u32 ACT_CREATE_BOTTOM_BAR = 0;
constexpr u32 ACT_CREATE_EMAIL = 4;
constexpr u32 ACT_CREATE_BTN_CANCEL = 6;
constexpr u32 ACT_CREATE_BTN_CREATE = 7;
constexpr u32 ACT_CREATE_LOGIN = 8;
constexpr u32 ACT_CREATE_BTN_LOGIN = 9;
constexpr u32 ACT_CREATE_BTN_NEXT = 10;
constexpr u32 ACT_CREATE_BTN_PREV = 12;
constexpr u32 ACT_CREATE_TITLE = 13;
constexpr u32 ACT_CREATE_NET_WAIT = 16;
constexpr u32 ACT_CREATE_ERROR = 17;
constexpr u32 ACT_CREATE_MESSAGE = 18;

// Control message: the wizard's state (param: u32*), for tests and pages.
constexpr u32 ACT_CREATE_MSG_GET_STATE = 70;

// The sign-in page "ActCreate-CreateLogin" (child 8): the choice buttons
// and the login control.
constexpr u32 ACT_CREATE_LOGIN_BORDER_ADD = 0;
constexpr u32 ACT_CREATE_LOGIN_BORDER_CREATE = 1;
constexpr u32 ACT_CREATE_LOGIN_BTN_ADD = 2;     // sign in
constexpr u32 ACT_CREATE_LOGIN_BTN_CREATE = 3;  // a new login
constexpr u32 ACT_CREATE_LOGIN_AUTH = 5;
constexpr u32 ACT_CREATE_LOGIN_HEADER = 6;
constexpr u32 ACT_CREATE_LOGIN_CHOOSE_ACCOUNT = 7;
constexpr u32 ACT_CREATE_LOGIN_SECURITY_CODE = 8;
constexpr u32 ACT_CREATE_LOGIN_NET_WAIT = 9;
constexpr u32 ACT_CREATE_LOGIN_ERROR_14 = 10;
constexpr u32 ACT_CREATE_LOGIN_ERROR = 11;
constexpr u32 ACT_CREATE_LOGIN_MSG_CLEAR_PASSWORD = 70;
constexpr u32 ACT_CREATE_LOGIN_MSG_SUBMIT = 71;

u32 ActCreateProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ActCreateLoginPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
