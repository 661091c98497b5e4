// The login dialog: hosts the login control (as the page of its child
// "Login"), checks the typed e-mail's form, starts the login through the
// network client, waits for the login-result event behind the network
// wait dialog and reports an accepted login to its parent (the login
// frame) or shows why it failed. Around the credentials: the Login button,
// the territory choice of the regional login servers, the create-account,
// forgotten-password, diagnostics and support links.
//
// The password is read into a local record only to be handed to
// NetCliLogin and is wiped at once; hiding the dialog or moving the focus
// away clears the password field. Runs on the thread that pumps the frame
// system; the network client's events arrive as FRAME_MSG_SYSTEM_EVENT.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children.
constexpr u32 ACT_DLG_LOGIN_PAGE = 1;
constexpr u32 ACT_DLG_LOGIN_BTN_LOGIN = 2;
constexpr u32 ACT_DLG_LOGIN_BTN_CREATE = 3;
constexpr u32 ACT_DLG_LOGIN_DRP_TERRITORY = 4;
constexpr u32 ACT_DLG_LOGIN_TXT_TERRITORY = 5;
constexpr u32 ACT_DLG_LOGIN_BTN_FORGOT = 6;
constexpr u32 ACT_DLG_LOGIN_BTN_SUPPORT = 8;
constexpr u32 ACT_DLG_LOGIN_BTN_NET_DIAG = 9;
constexpr u32 ACT_DLG_LOGIN_ERROR_247 = 10;
constexpr u32 ACT_DLG_LOGIN_NET_WAIT = 11;
constexpr u32 ACT_DLG_LOGIN_MESSAGE = 12;

// Control messages of the login dialog.
constexpr u32 ACT_DLG_LOGIN_MSG_SUBMIT = 70;          // msg: the password (the typed account is read)
constexpr u32 ACT_DLG_LOGIN_MSG_CLEAR = 71;           // both fields
constexpr u32 ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD = 72;
constexpr u32 ACT_DLG_LOGIN_MSG_READ = 73;            // msg: ActLoginCredentials*

// Notifications to the parent.
constexpr u32 ACT_DLG_LOGIN_NOTIFY_ACCEPTED = 6;       // param: const ActLoginAccepted*
constexpr u32 ACT_DLG_LOGIN_NOTIFY_CREATE_ACCOUNT = 7;
constexpr u32 ACT_DLG_LOGIN_NOTIFY_CHOOSE_ACCOUNT = 9;
constexpr u32 ACT_DLG_LOGIN_NOTIFY_SECURITY_CODE = 10;  // value: the kind of code

// What an accepted login reports: the login-result record (event 14, 304
// bytes) and the e-mail validation status.
struct ActLoginAccepted {
  const u8* result;
  u32 emailStatus;
};

// Rule flags of the e-mail check: "*@*", and a backslash for "@".
constexpr u32 ACT_LOGIN_EMAIL_RULES = 6;
constexpr u32 ACT_LOGIN_TEXT_BAD_EMAIL = 1276;

// The territory choice: the login territory of a language and a server
// territory, and whether the territory list is shown.
u32 ActLoginTerritoryFor(u32 language, s32 serverTerritory);
bool ActLoginTerritoryListShown(s32 installTerritory, u32 language);

// The hosts and commands the diagnostics link runs with; null (the
// default) takes the deployment's settings. Tests point them at loopback.
struct DiagSettings;
void ActDlgLoginSetDiagSettings(const DiagSettings* settings);

// The page container of the login control (create parameter: an
// ActLoginStart): the login control's messages (1070 and up) reach the
// control, the control's notifications reach the container's parent.
u32 ActDlgLoginPageProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The create parameter is the login frame's own (unused).
u32 ActDlgLoginProc(const FrameMsgHeader* hdr, void* msg, void* param);
