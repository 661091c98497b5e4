// The security-code dialog of the login frame: the code the login library
// asks for as a second step of a login (event 205), with a box to remember
// this computer. Login sends the code (NetCliSendSecondaryAuth) once and
// stays disabled; Cancel notifies the parent 6, and so does any login
// result (event 14), which closes the dialog while the login dialog reports
// the result itself. The code edit takes at most 8 characters.
// Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

// Children.
constexpr u32 ACT_SECURITY_CHILD_EXPLANATION = 0;
constexpr u32 ACT_SECURITY_CHILD_URL = 1;
constexpr u32 ACT_SECURITY_CHILD_LABEL = 2;
constexpr u32 ACT_SECURITY_CHILD_EDIT = 3;
constexpr u32 ACT_SECURITY_CHILD_REMEMBER = 4;
constexpr u32 ACT_SECURITY_CHILD_LOGIN = 5;
constexpr u32 ACT_SECURITY_CHILD_CANCEL = 6;

constexpr u32 ACT_SECURITY_NOTIFY_CLOSED = 6;
constexpr u32 ACT_SECURITY_CODE_CHARS = 8;
// The secondary-authentication kind whose explanation is text 99707.
constexpr u32 ACT_SECURITY_KIND_EMAIL = 4;
constexpr float ACT_SECURITY_WIDTH = 400;
constexpr float ACT_SECURITY_HEIGHT = 200;

// The create parameter is the kind of event 205 as a value
// (FrameMsgValue(kind)).
u32 ActDlgSecurityCodeProc(const FrameMsgHeader* hdr, void* msg, void* param);
