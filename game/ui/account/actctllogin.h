// The login control: the account-name edit (which marks characters no
// e-mail address can hold and shows a territory suffix after a name
// without "@"), the remember-me box and the password edit. The login
// dialog hosts it as the only page of its child "Login" and reaches it
// through the control messages below; the control tells its parent with
// notify 6 whether the credentials can be submitted. The password lives
// only in the password edit: reading the credentials copies it into the
// caller's record, which the caller wipes (ActLoginWipe) once it is used.
// Runs on the thread that pumps the frame system.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Fields with their terminators: the edits take one character less.
constexpr u32 ACT_LOGIN_ACCOUNT_CHARS = 64;
constexpr u32 ACT_LOGIN_PASSWORD_CHARS = 101;

// The credentials record: the account name (with the territory suffix
// appended when one is shown) and the password. Register it as a secret
// where it lives and wipe it after use.
struct ActLoginCredentials {
  char16_t account[ACT_LOGIN_ACCOUNT_CHARS];
  char16_t password[ACT_LOGIN_PASSWORD_CHARS];
};
// Zeroes the record so that no compiler drops the stores.
void ActLoginWipe(ActLoginCredentials* credentials);

// The control's create parameter: the initial e-mail and the character
// name (which the control does not use); either may be null.
struct ActLoginStart {
  const char16_t* email;
  const char16_t* character;
};

// Styles of the login control.
constexpr u32 ACT_LOGIN_STYLE_ACCOUNT_FIXED = 0x1000;
constexpr u32 ACT_LOGIN_STYLE_NO_REMEMBER = 0x4000;

// Control messages of the login control.
constexpr u32 ACT_LOGIN_MSG_READ = 1070;            // msg: ActLoginCredentials*
constexpr u32 ACT_LOGIN_MSG_CLEAR = 1071;           // both fields
constexpr u32 ACT_LOGIN_MSG_CLEAR_PASSWORD = 1072;
constexpr u32 ACT_LOGIN_MSG_CAN_SUBMIT = 1073;      // answers 1 or 0
constexpr u32 ACT_LOGIN_MSG_FOCUS_ACCOUNT = 1074;
constexpr u32 ACT_LOGIN_MSG_FOCUS = 1075;           // the password, or the account when empty
constexpr u32 ACT_LOGIN_MSG_SET_TERRITORY = 1076;   // msg value: the login territory 0..2
constexpr u32 ACT_LOGIN_MSG_FIRST = ACT_LOGIN_MSG_READ;
constexpr u32 ACT_LOGIN_MSG_LAST = ACT_LOGIN_MSG_SET_TERRITORY;

// Children of the login control.
constexpr u32 ACT_LOGIN_TXT_ACCOUNT = 0;
constexpr u32 ACT_LOGIN_EDIT_ACCOUNT = 1;
constexpr u32 ACT_LOGIN_BTN_REMEMBER = 2;
constexpr u32 ACT_LOGIN_TXT_PASSWORD = 3;
constexpr u32 ACT_LOGIN_EDIT_PASSWORD = 4;

// The account-name edit's messages (on top of the game edit field) and its
// suffix label (child 0, whose frame data is the suffix shown).
constexpr u32 ACT_ACCOUNT_MSG_GET_TEXT = 82;       // msg value: maximum characters; param: buffer
constexpr u32 ACT_ACCOUNT_MSG_SET_TERRITORY = 83;  // msg value: the login territory
constexpr u32 ACT_ACCOUNT_SUFFIX = 0;
constexpr u32 LOGIN_TERRITORIES = 3;
constexpr u32 ACT_LOGIN_TERRITORY_NONE = 3;
constexpr u32 ACT_SUFFIX_NONE = 7;

// Preferences the control reads and writes.
constexpr u32 ACT_PREF_FLAG_REMEMBER_EMAIL = 45;  // EmailAddress
constexpr u32 ACT_PREF_STRING_EMAIL = 0;          // Email
constexpr u32 ACT_PREF_STRING_CHARACTER = 2;      // SecurityCharacterName

// The suffix shown after a name without "@" (ACT_SUFFIX_NONE for none):
// by the login territory (2 and 1), else by the text language (Korean,
// Traditional Chinese, Japanese), else by the login server's territory.
u32 ActLoginSuffixIndex(u32 loginTerritory, u32 language, u32 serverTerritory);
// The suffix text of an index (1, 3, 4, 5, 6), null for any other.
const char16_t* ActLoginSuffixText(u32 index);
// True when the credentials may be submitted: an account name, and a
// password or a backslash in the name.
bool ActLoginCanSubmit(const char16_t* account, const char16_t* password);

// The initial e-mail and character the login dialog gives the control:
// the command-line options, else the remembered preferences when the
// remember flag is set, else none.
struct ActLoginInitial {
  std::u16string email;
  std::u16string character;
};
ActLoginInitial ActLoginGetInitial();

u32 ActCtlLoginProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ActCtlAccountEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
