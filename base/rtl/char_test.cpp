#include "base/rtl/char.h"

#include "tools/testing/qvtest.h"

namespace {

TEST(CharClasses, AsciiCase) {
  EXPECT_EQ(CharToLowerAscii(u'Q'), u'q');
  EXPECT_EQ(CharToLowerAscii(u'q'), u'q');
  EXPECT_EQ(CharToLowerAscii(0x00C9), 0x00C9);
  EXPECT_EQ(CharToUpperAscii(u'q'), u'Q');
  EXPECT_EQ(CharToUpperAscii(u'{'), u'{');
  EXPECT_EQ(CharToUpperAscii(0x00E9), 0x00E9);
}

TEST(CharClasses, NameLettersAtRangeEdges) {
  struct Case {
    char16_t ch;
    bool letter;
  };
  const Case cases[] = {
      {u'A', true},    {u'Z', true},    {u'a', true},    {u'z', true},    {u'@', false},
      {u'[', false},   {u'0', false},   {u' ', false},   {0x00BF, false}, {0x00C0, true},
      {0x00D7, true},  {0x017F, true},  {0x0180, false}, {0x0390, false}, {0x0391, true},
      {0x045F, true},  {0x0460, false}, {0x3040, false}, {0x3041, true},  {0x3094, true},
      {0x3095, false}, {0x30A0, false}, {0x30A1, true},  {0x30FE, true},  {0x30FF, false},
      {0x3105, true},  {0x3129, true},  {0x3131, true},  {0x318E, true},  {0x318F, false},
      {0x4DFF, false}, {0x4E00, true},  {0x9FA5, true},  {0x9FA6, false}, {0xABFF, false},
      {0xAC00, true},  {0xD7A3, true},  {0xD7A4, false}, {0xF900, true},  {0xFA6A, true},
      {0xFA6B, false}, {0xFF20, false}, {0xFF21, true},  {0xFF3A, true},  {0xFF3B, false},
      {0xFF41, true},  {0xFF5A, true},  {0xFF5B, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharIsNameLetter(c.ch), c.letter) << std::hex << unsigned{c.ch};
  }
}

TEST(CharClasses, RangeIndexFindsEveryRangeAndItsGaps) {
  struct Range {
    char16_t first;
    char16_t last;
  };
  const Range ranges[CHAR_RANGES] = {
      {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
      {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
      {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
      {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
  };
  for (int i = 0; i < CHAR_RANGES; ++i) {
    EXPECT_EQ(CharGetRangeIndex(ranges[i].first), i);
    EXPECT_EQ(CharGetRangeIndex(ranges[i].last), i);
    EXPECT_EQ(CharGetRangeIndex((ranges[i].first + ranges[i].last) / 2), i);
  }
  for (char16_t gap : {0x007F, 0x00A0, 0x0390, 0x2000, 0x20B6, 0x266B, 0x3040, 0x30FF, 0x3130,
                       0xFA6B, 0xFFA0, 0xFFE7, 0xFFFF}) {
    EXPECT_EQ(CharGetRangeIndex(gap), -1) << std::hex << unsigned{gap};
  }
}

TEST(CharClasses, CjkTableMarksTheRegionalCharacterSets) {
  EXPECT_EQ(CharCjkTableValue(0x4DFF), 0);
  EXPECT_EQ(CharCjkTableValue(0x9FA6), 0);
  EXPECT_EQ(CharCjkTableValue(u'A'), 0);
  struct Case {
    char16_t ch;
    u8 flags;
  };
  const Case cases[] = {
      // In the standard set of every region.
      {0x4E00, CHAR_CJK_KOREA | CHAR_CJK_JAPAN | CHAR_CJK_TAIWAN | CHAR_CJK_CHINA},
      {0x5927, CHAR_CJK_KOREA | CHAR_CJK_JAPAN | CHAR_CJK_TAIWAN | CHAR_CJK_CHINA},
      // A simplified form: only GB 2312.
      {0x8FD9, CHAR_CJK_CHINA},
      // In Big5 and GBK only.
      {0x4E0F, CHAR_CJK_TAIWAN | CHAR_CJK_CHINA_EXTRA},
      // A traditional form in every set but GB 2312.
      {0x9019, CHAR_CJK_KOREA | CHAR_CJK_JAPAN | CHAR_CJK_TAIWAN | CHAR_CJK_CHINA_EXTRA},
      // The last ideograph of the range is in GBK alone.
      {0x9FA5, CHAR_CJK_CHINA_EXTRA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharCjkTableValue(c.ch), c.flags) << std::hex << unsigned{c.ch};
  }
  // Every ideograph is accepted by chat in China (GBK covers the range), and
  // the standard and extra bits of a region never meet.
  unsigned japan = 0;
  unsigned china = 0;
  for (unsigned ch = 0x4E00; ch <= 0x9FA5; ++ch) {
    u8 flags = CharCjkTableValue(static_cast<char16_t>(ch));
    EXPECT_TRUE(flags & (CHAR_CJK_CHINA | CHAR_CJK_CHINA_EXTRA));
    EXPECT_NE(flags & (CHAR_CJK_CHINA | CHAR_CJK_CHINA_EXTRA),
              CHAR_CJK_CHINA | CHAR_CJK_CHINA_EXTRA);
    EXPECT_NE(flags & (CHAR_CJK_JAPAN | CHAR_CJK_JAPAN_EXTRA),
              CHAR_CJK_JAPAN | CHAR_CJK_JAPAN_EXTRA);
    japan += (flags & CHAR_CJK_JAPAN) != 0;
    china += (flags & CHAR_CJK_CHINA) != 0;
  }
  // GB 2312 has 6763 hanzi; JIS X 0208 6355 kanji and one more ideograph.
  EXPECT_EQ(china, 6763u);
  EXPECT_EQ(japan, 6356u);
}

}  // namespace
