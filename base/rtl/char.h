// Character classes of the name and chat rules.
#pragma once

#include "base/rtl/types.h"

// Case changes of the ASCII letters only.
char16_t CharToLowerAscii(char16_t ch);
char16_t CharToUpperAscii(char16_t ch);

// True for a character that counts as a letter in names: ASCII letters,
// Latin-1 and Latin Extended-A letters, Greek and Cyrillic, kana, bopomofo,
// Hangul compatibility jamo, CJK ideographs, Hangul syllables, CJK
// compatibility ideographs and the full-width ASCII letters.
bool CharIsNameLetter(char16_t ch);

// The index 0..16 of the character range holding ch, or -1 outside all:
// 0 controls, 1 printable ASCII, 2 Latin, 3 Greek and Cyrillic, 4 general
// punctuation and currency, 5 letter-like symbols to music signs, 6 CJK
// punctuation, 7 hiragana, 8 katakana, 9 bopomofo, 10 Hangul compatibility
// jamo, 11 CJK ideographs, 12 Hangul syllables, 13 CJK compatibility
// ideographs, 14 full-width forms, 15 half-width forms, 16 full-width signs.
int CharGetRangeIndex(char16_t ch);
constexpr int CHAR_RANGES = 17;

// The flag byte of a CJK ideograph U+4E00..U+9FA5; 0 for any other character.
// Two bits per region: the lower one marks the ideographs of the region's
// standard set (allowed in names), the upper one the further ideographs its
// Windows code page adds (allowed in chat).
constexpr u8 CHAR_CJK_KOREA = 0x01;
constexpr u8 CHAR_CJK_KOREA_EXTRA = 0x02;
constexpr u8 CHAR_CJK_JAPAN = 0x04;
constexpr u8 CHAR_CJK_JAPAN_EXTRA = 0x08;
constexpr u8 CHAR_CJK_TAIWAN = 0x10;
constexpr u8 CHAR_CJK_TAIWAN_EXTRA = 0x20;
constexpr u8 CHAR_CJK_CHINA = 0x40;
constexpr u8 CHAR_CJK_CHINA_EXTRA = 0x80;
u8 CharCjkTableValue(char16_t ch);
