// The login frame: the pre-game screen's child 0, taking the player from
// the first screen to a logged-in account. It hosts the login dialog and,
// one after another as the login result asks, the dialogs of the login
// steps (e-mail validation, change of e-mail, user agreement, matrix card,
// account choice, security code); around them the logo (chosen by
// language), the hide-interface box, the options button, the bottom art
// bar and, for one territory, the age-rating notice. When every step has
// passed it disables itself and notifies its parent 6 with the login
// result. The steps run in a fixed order: result, e-mail validation,
// agreement, matrix card, hand-over; declining or cancelling a step logs
// out and shows the login dialog again. Interactive thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "net/cli/netcli.h"

// The step dialogs, created as child dialog + 10.
enum EActLoginDialog : u32 {
  DLG_EULA = 0,
  DLG_LOGIN = 1,
  DLG_MATRIX_CARD = 2,
  DLG_CHANGE_EMAIL = 3,
  DLG_VALIDATION_ERROR = 4,
  DLG_CHOOSE_ACCOUNT = 5,
  DLG_SECURITY_CODE = 6,
  DIALOGS = 7,
};
constexpr u32 ACT_FR_LOGIN_DIALOG_CHILD = 10;

// Other children.
constexpr u32 ACT_FR_LOGIN_BOTTOM_BAR = 0;
constexpr u32 ACT_FR_LOGIN_EMAIL_CHANGED = 0;  // message dialog (after the bar is made)
constexpr u32 ACT_FR_LOGIN_HIDE_UI = 1;
constexpr u32 ACT_FR_LOGIN_RATING = 2;
constexpr u32 ACT_FR_LOGIN_RATING_REASON = 3;
constexpr u32 ACT_FR_LOGIN_MOTD = 4;
constexpr u32 ACT_FR_LOGIN_OPTIONS = 5;
constexpr u32 ACT_FR_LOGIN_MAIL_SENT = 6;
constexpr u32 ACT_FR_LOGIN_MATRIX_ERROR = 7;
constexpr u32 ACT_FR_LOGIN_RATING_TEXT = 9;

// Notifications to the parent.
constexpr u32 ACT_FR_LOGIN_NOTIFY_DONE = 6;            // param: const u8* login result (304 bytes)
constexpr u32 ACT_FR_LOGIN_NOTIFY_CREATE_ACCOUNT = 7;  // param: const s32* rating value
constexpr u32 ACT_FR_LOGIN_NOTIFY_PASSED_ON = 8;

// Preference flag of the hide-interface box.
constexpr u32 ACT_PREF_FLAG_AUTO_HIDE_UI = 20;

// The logo row by language: 1 when the text or the system language is
// Traditional Chinese, else 2 when either is Simplified Chinese, else 0.
u32 ActFrLoginLogoRow(u32 textLanguage, s32 systemLanguage);

// The pre-game screen's request to log in at once: control message 70 with
// w1 (the password) to the login dialog, when it exists.
void ActFrLoginForwardToLogin(u32 loginFrame, unsigned_ptr w0, unsigned_ptr w1, unsigned_ptr w2);

u32 ActFrLoginProc(const FrameMsgHeader* hdr, void* msg, void* param);
