// Login digests: the password rule, the password digest of the login
// requests and the answer to the login server's challenge.
#pragma once

#include "base/rtl/types.h"

constexpr u32 GM_PASSWORD_MIN_CHARS = 7;
constexpr u32 GM_HASH_PASSWORD_MAX_CHARS = 100;
constexpr u32 GM_HASH_EMAIL_MAX_CHARS = 63;
constexpr u32 GM_DIGEST_BYTES = 20;

bool GmPasswordIsLongEnough(const char16_t* password);
// SHA-1 of the password followed by the lower-cased address, UTF-16LE.
void GmHashPassword(const char16_t* email, const char16_t* password, u8 digest[GM_DIGEST_BYTES]);
// SHA-1 of the client nonce, the server value and the password digest.
void GmHashChallenge(u32 clientNonce, u32 serverValue, const u8 digest[GM_DIGEST_BYTES],
                     u8 answer[GM_DIGEST_BYTES]);
