// The change-of-e-mail dialog of the login frame: the new address twice and
// the password. A malformed address (text 1276, naming the address as
// typed), the current address (317) or two addresses that differ (316) never
// reach the network; the comparisons are case-sensitive. Otherwise the
// change is sent (NetCliChangeEmail) with the network wait dialog up until
// its result (event 16): 0 notifies the parent 6 with the event record
// (param), 1 (cancelled) returns to the dialog, anything else shows the
// reply-error dialog. Cancel notifies 7. The password is wiped from every
// buffer once it is handed over. Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

// Children.
constexpr u32 ACT_CHANGE_EMAIL_CHILD_TITLE = 0;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_EMAIL1 = 1;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_EMAIL2 = 2;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_PASSWORD = 3;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_EMAIL1_LABEL = 4;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_EMAIL2_LABEL = 5;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_PASSWORD_LABEL = 6;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_SUBMIT = 7;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_CANCEL = 8;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_WAIT = 9;
constexpr u32 ACT_CHANGE_EMAIL_CHILD_MESSAGE = 10;

// Notifications to the parent.
constexpr u32 ACT_CHANGE_EMAIL_NOTIFY_CHANGED = 6;  // param: the event-16 record
constexpr u32 ACT_CHANGE_EMAIL_NOTIFY_CANCEL = 7;

constexpr u32 ACT_CHANGE_EMAIL_CANCEL_KIND = 2;
// Texts of the refusals.
constexpr u32 ACT_CHANGE_EMAIL_TEXT_MALFORMED = 1276;
constexpr u32 ACT_CHANGE_EMAIL_TEXT_UNCHANGED = 317;
constexpr u32 ACT_CHANGE_EMAIL_TEXT_MISMATCH = 316;

u32 ActCtlChangeEmailProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Which refusal text an entry earns before anything is sent (0: none).
u32 ActCtlChangeEmailCheck(const char16_t* email1, const char16_t* email2,
                           const char16_t* current);
