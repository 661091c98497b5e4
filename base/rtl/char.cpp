#include "base/rtl/char.h"

namespace IChar {

struct Range {
  char16_t first;
  char16_t last;
};

bool InRanges(const Range* ranges, int count, char16_t ch) {
  for (int i = 0; i < count; ++i) {
    if (ch >= ranges[i].first && ch <= ranges[i].last) {
      return true;
    }
  }
  return false;
}

constexpr Range NAME_LETTERS[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3041, 0x3094},
    {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

// Sorted and disjoint, so that a binary search finds the one holding a
// character.
constexpr Range CHAT_RANGES[CHAR_RANGES] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
    {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
    {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
    {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

constexpr char16_t CJK_FIRST = 0x4E00;
constexpr char16_t CJK_LAST = 0x9FA5;

// Which region accepts which ideograph follows the published character sets
// of the regions: KS X 1001 (Korea), JIS X 0208 and the further kanji of
// code page 932 (Japan), Big5 as in code page 950 (Taiwan), GB 2312 and the
// further hanzi of GBK (China). scripts/gen_cjk_table.py derives the table
// from those sets.
constexpr u8 CJK_TABLE[CJK_LAST - CJK_FIRST + 1] = {
#include "base/rtl/charcjk.inc"
};

}  // namespace IChar

using namespace IChar;

char16_t CharToLowerAscii(char16_t ch) {
  return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 0x20) : ch;
}

char16_t CharToUpperAscii(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 0x20) : ch;
}

bool CharIsNameLetter(char16_t ch) {
  return InRanges(NAME_LETTERS, static_cast<int>(ArrSize(NAME_LETTERS)), ch);
}

int CharGetRangeIndex(char16_t ch) {
  int low = 0;
  int high = CHAR_RANGES - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    if (ch < CHAT_RANGES[mid].first) {
      high = mid - 1;
    } else if (ch > CHAT_RANGES[mid].last) {
      low = mid + 1;
    } else {
      return mid;
    }
  }
  return -1;
}

u8 CharCjkTableValue(char16_t ch) {
  return (ch >= CJK_FIRST && ch <= CJK_LAST) ? CJK_TABLE[ch - CJK_FIRST] : 0;
}
