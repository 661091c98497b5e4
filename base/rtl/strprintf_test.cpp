#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "tools/testing/qvtest.h"

namespace {

// Formats into a large buffer and checks the result against the text.
template <typename C>
std::basic_string<C> Format(int (*printfV)(C*, unsigned, const C*, va_list), const C* format,
                            va_list args) {
  C buffer[512];
  int written = printfV(buffer, ArrSize(buffer), format, args);
  std::basic_string<C> text(buffer);
  EXPECT_EQ(written, static_cast<int>(text.size()));
  return text;
}

std::string Narrow(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(&StrPrintfVAnsi, format, args);
  va_end(args);
  return text;
}

std::u16string Wide(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = Format(&StrPrintfV, format, args);
  va_end(args);
  return text;
}

TEST(StrPrintf, NumbersFollowTheCLibrary) {
  EXPECT_EQ(Narrow("%u|%d|%i|%x|%X|%o", 4000000000u, -5, 7, 0xBEEFu, 0xBEEFu, 8u),
            "4000000000|-5|7|beef|BEEF|10");
  EXPECT_EQ(Narrow("%#x|%#08x|%08x|%02x|%03u|%+i|%+ 3d|% d", 255u, 255u, 255u, 5u, 7u, 3, 4, 5),
            "0xff|0x0000ff|000000ff|05|007|+3| +4| 5");
  EXPECT_EQ(Narrow("[%-5d][%5d][%*d][%-*d][%.3d]", 1, 2, 4, 3, 3, 4, 5),
            "[1    ][    2][   3][4  ][005]");
  EXPECT_EQ(Narrow("%*d", -4, 9), "9   ");  // a negative width aligns left
  EXPECT_EQ(Narrow("%hhu|%hu|%hd", 0x1FFu, 0x1FFFFu, 0xFFFF), "255|65535|-1");
  EXPECT_EQ(Narrow("%llu|%lld|%I64x", 0xFFFFFFFFFFFFFFFFull, -1ll, 0x123456789ull),
            "18446744073709551615|-1|123456789");
  EXPECT_EQ(Narrow("%zu|%Iu", size_t{1} << 40, size_t{3}), "1099511627776|3");
  EXPECT_EQ(Narrow("%f|%.2f|%0.6f|%3.2f|%.0f|%g|%g|%e", 1.5, 3.14159, 0.5, 1.0, 2.5, 0.0001, 1e20,
                   12345.678),
            "1.500000|3.14|0.500000|1.00|2|0.0001|1e+20|1.234568e+04");
  EXPECT_EQ(Narrow("100%%|%c|%5.1f", 'x', -2.25), "100%|x| -2.2");
}

TEST(StrPrintf, LongIsThirtyTwoBits) {
  // Stored formats pass 32-bit values to %lx; only the low 32 bits are read.
  EXPECT_EQ(Narrow("%08lx|%lu", 0xABCu, 4294967295u), "00000abc|4294967295");
  EXPECT_EQ(Wide(u"%04lx", 0x1Fu), u"001f");
}

TEST(StrPrintf, StringsOfBothWidths) {
  const char16_t* wide = u"w\u00E9";
  const char* narrow = "n\xC3\xA9";  // UTF-8
  // In a wide format %s is wide and %S 8-bit; h and l force the width.
  EXPECT_EQ(Wide(u"[%s][%S][%hs][%ls][%ws]", wide, narrow, narrow, wide, wide),
            u"[w\u00E9][n\u00E9][n\u00E9][w\u00E9][w\u00E9]");
  // In an 8-bit format %s is 8-bit and %S wide (written as UTF-8).
  EXPECT_EQ(Narrow("[%s][%S][%ls][%hs]", narrow, wide, wide, narrow),
            "[n\xC3\xA9][w\xC3\xA9][w\xC3\xA9][n\xC3\xA9]");
  EXPECT_EQ(Wide(u"[%c][%C][%lc][%hc]", u'\u20AC', 'a', u'\u00E9', 'b'), u"[\u20AC][a][\u00E9][b]");
  EXPECT_EQ(Narrow("[%C][%c]", u'\u20AC', 'z'), "[\xE2\x82\xAC][z]");
  EXPECT_EQ(Wide(u"[%5s][%-5s][%.2s][%.*s]", u"ab", u"ab", u"abcd", 3, u"abcdef"),
            u"[   ab][ab   ][ab][abc]");
  EXPECT_EQ(Narrow("[% 20S]", u"host"), "[                host]");
  // A precision never splits a multi-byte character.
  EXPECT_EQ(Narrow("[%.2S][%.3S]", u"a\u00E9", u"a\u00E9"), "[a][a\xC3\xA9]");
  EXPECT_EQ(Wide(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]");
  EXPECT_EQ(Narrow("[%s]", static_cast<const char*>(nullptr)), "[(null)]");
}

TEST(StrPrintf, PointersAndUnknownConversions) {
  EXPECT_EQ(Narrow("%p", reinterpret_cast<void*>(0xABCDEF)), "0000000000ABCDEF");
  EXPECT_EQ(Wide(u"%p", reinterpret_cast<void*>(0x10)), u"0000000000000010");
  // Text that is no conversion is kept as it stands and takes no argument.
  EXPECT_EQ(Wide(u"%y %u", 5u), u"%y 5");
  EXPECT_EQ(Wide(u"end %"), u"end %");
}

TEST(StrPrintf, TruncationAndSmallBuffers) {
  std::u16string longText(300, u'x');
  char16_t buffer[260];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(StrPrintf(buffer, 256, u"%s", longText.c_str()), 255);
  EXPECT_EQ(StrLen(buffer), 255u);
  EXPECT_EQ(buffer[256], u'#');

  struct Case {
    unsigned chars;
    int result;
    const char* text;
  };
  const Case cases[] = {{8, 5, "12345"}, {6, 5, "12345"}, {5, 4, "1234"}, {1, 0, ""}};
  for (const Case& c : cases) {
    char narrow[16];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(StrPrintfAnsi(narrow, c.chars, "%d", 12345), c.result) << c.chars;
    EXPECT_STREQ(narrow, c.text);
    EXPECT_EQ(narrow[c.chars], '#');
  }
  char untouched = '#';
  EXPECT_EQ(StrPrintfAnsi(&untouched, 0, "%d", 1), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(StrPrintfAppend, ContinuesTheTextAndGrows) {
  TArray<char16_t> text;
  StrPrintfAppend(&text, u"%s=%u", u"a", 1u);
  EXPECT_EQ(text.Count(), 4u);  // the count includes the terminator
  EXPECT_EQ(std::u16string(text.Ptr()), u"a=1");
  StrPrintfAppend(&text, u";%s", u"b");
  EXPECT_EQ(std::u16string(text.Ptr()), u"a=1;b");
  EXPECT_EQ(text.Count(), 6u);

  // A result longer than the first try of 128 characters doubles the room.
  std::u16string longText(1000, u'y');
  StrPrintfAppend(&text, u"%s", longText.c_str());
  EXPECT_EQ(std::u16string(text.Ptr()), u"a=1;b" + longText);
  EXPECT_EQ(text.Count(), 1006u);

  TArray<char> narrow;
  StrPrintfAppendAnsi(&narrow, "%d", 12);
  StrPrintfAppendAnsi(&narrow, "%s", "");
  StrPrintfAppendAnsi(&narrow, "-%S", u"\u00E9");
  EXPECT_STREQ(narrow.Ptr(), "12-\xC3\xA9");
  EXPECT_EQ(narrow.Count(), 6u);

  // Text without a terminator is continued as it is.
  TArray<char> raw;
  raw.AppendRun("ab", 2);
  StrPrintfAppendAnsi(&raw, "c");
  EXPECT_STREQ(raw.Ptr(), "abc");
}

}  // namespace
