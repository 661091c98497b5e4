// The e-mail validation error dialog of the login frame: opened after a
// login whose address came back (status 2) or was rejected (status 3). It
// names the address and offers three ways on, each a link of a markup text:
// change the address (notify 6), send the validation mail again, continue
// (notify 8); and Cancel (notify 7). A resend shows the network wait dialog
// until its result (event 17): 0 notifies 9, 1 (cancelled) returns to the
// dialog, anything else shows the reply-error dialog. Interactive thread.
#pragma once

#include "engine/frame/frame.h"

// The create parameter: what the login dialog reported.
struct ActValidationErrorParams {
  const void* loginResult;  // the login-result record (NET_LOGIN_EVENT_BYTES)
  u32 emailStatus;          // NET_MAIL_VALIDATION_RETURNED or _REJECTED
};

// Children.
constexpr u32 ACT_VALIDATION_CHILD_TEXT = 0;
constexpr u32 ACT_VALIDATION_CHILD_CHANGE = 1;
constexpr u32 ACT_VALIDATION_CHILD_RESEND = 2;
constexpr u32 ACT_VALIDATION_CHILD_CONTINUE = 3;
constexpr u32 ACT_VALIDATION_CHILD_CANCEL = 4;
constexpr u32 ACT_VALIDATION_CHILD_ERROR = 5;
constexpr u32 ACT_VALIDATION_CHILD_WAIT = 6;

// Notifications to the parent.
constexpr u32 ACT_VALIDATION_NOTIFY_CHANGE = 6;
constexpr u32 ACT_VALIDATION_NOTIFY_CANCEL = 7;
constexpr u32 ACT_VALIDATION_NOTIFY_CONTINUE = 8;
constexpr u32 ACT_VALIDATION_NOTIFY_SENT = 9;

// The request kind NetCliCancel takes for the resend.
constexpr u32 ACT_VALIDATION_CANCEL_KIND = 4;

u32 ActDlgValidationErrorProc(const FrameMsgHeader* hdr, void* msg, void* param);
