// The new-login page "ActCrEmail" of the account creation wizard: an
// e-mail address twice and a password twice, each field checked on every
// change, with a mark and an error text per check. After every change the
// page tells its wizard whether all checks pass (notify 6) or not (7); the
// wizard enables its Create button from that.
//
// The new-login page's password lives only in its edits: reading it
// (message 70) copies it into the caller's record, which the caller
// registers as a secret and wipes (ActCrEmailWipe) once used. Frame-system
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 ACT_CR_EMAIL_CHARS = 64;
constexpr u32 ACT_CR_PASSWORD_CHARS = 101;

// Children of the new-login page.
constexpr u32 ACT_CR_EMAIL_EXPLAIN = 0;
constexpr u32 ACT_CR_EMAIL_POLICY = 1;
constexpr u32 ACT_CR_EMAIL_AGE = 2;
constexpr u32 ACT_CR_EMAIL_LABEL = 3;
constexpr u32 ACT_CR_EMAIL_EDIT = 4;
constexpr u32 ACT_CR_EMAIL_VERIFY_LABEL = 5;
constexpr u32 ACT_CR_EMAIL_VERIFY_EDIT = 6;
constexpr u32 ACT_CR_PASSWORD_LABEL = 7;
constexpr u32 ACT_CR_PASSWORD_EDIT = 8;
constexpr u32 ACT_CR_PASSWORD_VERIFY_LABEL = 9;
constexpr u32 ACT_CR_PASSWORD_VERIFY_EDIT = 10;
constexpr u32 ACT_CR_EMAIL_BORDER = 11;
constexpr u32 ACT_CR_EMAIL_MARK_FIRST = 12;   // 12..15, one per check
constexpr u32 ACT_CR_EMAIL_ERROR_FIRST = 17;  // 17..20, one per check
constexpr u32 ACT_CR_EMAIL_CHECKS = 4;

// The mark images: passed and failed.
constexpr u32 ACT_CR_MARK_PASSED = 1;
constexpr u32 ACT_CR_MARK_FAILED = 3;

// Control message 70 of the new-login page: the record it fills.
constexpr u32 ACT_CR_EMAIL_MSG_READ = 70;  // msg: ActCrEmailCredentials*
struct ActCrEmailCredentials {
  char16_t email[ACT_CR_EMAIL_CHARS];        // byte 0
  char16_t password[ACT_CR_PASSWORD_CHARS];  // byte 128
};
// Zeroes the record so that no compiler drops the stores.
void ActCrEmailWipe(ActCrEmailCredentials* credentials);

// The four checks in their order: the e-mail has the form "*@*.*", the
// second e-mail equals it exactly (and it is valid), the password is longer
// than 6 characters, the second password equals it exactly (and it is long
// enough).
struct ActCrEmailChecks {
  bool passed[ACT_CR_EMAIL_CHECKS];
  bool All() const { return passed[0] && passed[1] && passed[2] && passed[3]; }
};
ActCrEmailChecks ActCrEmailCheck(const char16_t* email, const char16_t* emailVerify,
                                 const char16_t* password, const char16_t* passwordVerify);

u32 ActCrEmailProc(const FrameMsgHeader* hdr, void* msg, void* param);
