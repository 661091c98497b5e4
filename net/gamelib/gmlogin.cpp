#include "net/gamelib/gmlogin.h"

#include <cstring>

#include "base/crypt/sha.h"
#include "base/rtl/char.h"
#include "base/rtl/str.h"

bool GmPasswordIsLongEnough(const char16_t* password) {
  return StrLen(password) >= GM_PASSWORD_MIN_CHARS;
}

void GmHashPassword(const char16_t* email, const char16_t* password, u8 digest[GM_DIGEST_BYTES]) {
  char16_t text[GM_HASH_PASSWORD_MAX_CHARS + GM_HASH_EMAIL_MAX_CHARS];
  u32 chars = 0;
  for (const char16_t* s = password; *s && chars < GM_HASH_PASSWORD_MAX_CHARS; ++s)
    text[chars++] = *s;
  u32 emailChars = 0;
  for (const char16_t* s = email; *s && emailChars < GM_HASH_EMAIL_MAX_CHARS; ++s, ++emailChars)
    text[chars++] = CharToLowerAscii(*s);
  u8 bytes[sizeof(text)];
  for (u32 i = 0; i < chars; ++i) {
    bytes[2 * i] = static_cast<u8>(text[i]);
    bytes[2 * i + 1] = static_cast<u8>(text[i] >> 8);
  }
  Sha1State sha;
  Sha1Init(&sha);
  Sha1Update(&sha, bytes, 2 * chars);
  Sha1Final(&sha, digest);
  std::memset(text, 0, sizeof(text));
  std::memset(bytes, 0, sizeof(bytes));
}

void GmHashChallenge(u32 clientNonce, u32 serverValue, const u8 digest[GM_DIGEST_BYTES],
                     u8 answer[GM_DIGEST_BYTES]) {
  u8 data[8 + GM_DIGEST_BYTES];
  for (u32 i = 0; i < 4; ++i) {
    data[i] = static_cast<u8>(clientNonce >> (8 * i));
    data[4 + i] = static_cast<u8>(serverValue >> (8 * i));
  }
  std::memcpy(data + 8, digest, GM_DIGEST_BYTES);
  Sha1State sha;
  Sha1Init(&sha);
  Sha1Update(&sha, data, sizeof(data));
  Sha1Final(&sha, answer);
}
