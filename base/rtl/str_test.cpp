#include "base/rtl/str.h"

#include <string>
#include <vector>

#include "base/os/exe/memory.h"
#include "tools/testing/qvtest.h"

namespace {

// A buffer with guard characters after its declared size, so that writes
// past the size are seen.
struct GuardedBuffer {
  static constexpr char16_t GUARD = 0xBEEF;
  explicit GuardedBuffer(unsigned size) : chars(size), data(size + 4, GUARD) {}
  bool GuardIntact() const {
    for (unsigned i = chars; i < data.size(); ++i) {
      if (data[i] != GUARD) {
        return false;
      }
    }
    return true;
  }
  unsigned chars;
  std::vector<char16_t> data;
};

TEST(StrCopyCat, CopyTruncatesAndAlwaysTerminates) {
  struct Case {
    const char16_t* source;
    unsigned size;
    const char16_t* expected;  // null: nothing written
    unsigned copied;
  };
  const Case cases[] = {
      {u"hello", 10, u"hello", 5}, {u"hello", 6, u"hello", 5}, {u"hello", 5, u"hell", 4},
      {u"hello", 1, u"", 0},       {u"hello", 0, nullptr, 0},  {u"", 4, u"", 0},
  };
  for (const Case& c : cases) {
    GuardedBuffer buffer(c.size);
    EXPECT_EQ(StrCopyCount(buffer.data.data(), c.source, c.size), c.copied) << c.size;
    if (c.expected) {
      EXPECT_EQ(std::u16string(buffer.data.data()), c.expected);
    } else {
      EXPECT_EQ(buffer.data[0], GuardedBuffer::GUARD);
    }
    EXPECT_TRUE(buffer.GuardIntact());
  }
  char narrow[4];
  StrCopyAnsi(narrow, "abcdef", sizeof(narrow));
  EXPECT_STREQ(narrow, "abc");
}

TEST(StrCopyCat, CatAppendsWhatFits) {
  struct Case {
    const char16_t* dest;
    const char16_t* source;
    unsigned size;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"ab", u"cd", 10, u"abcd"},
      {u"ab", u"cdef", 5, u"abcd"},
      {u"abc", u"x", 4, u"abc"},
      {u"", u"xyz", 3, u"xy"},
  };
  for (const Case& c : cases) {
    GuardedBuffer buffer(c.size);
    std::copy(c.dest, c.dest + StrLen(c.dest) + 1, buffer.data.begin());
    StrCat(buffer.data.data(), c.source, c.size);
    EXPECT_EQ(std::u16string(buffer.data.data()), c.expected);
    EXPECT_TRUE(buffer.GuardIntact());
  }

  // A destination without a terminator inside its size is cut.
  GuardedBuffer unterminated(4);
  std::fill(unterminated.data.begin(), unterminated.data.begin() + 4, u'z');
  StrCat(unterminated.data.data(), u"q", 4);
  EXPECT_EQ(std::u16string(unterminated.data.data()), u"zzz");
  EXPECT_TRUE(unterminated.GuardIntact());

  char narrow[6] = "ab";
  StrCatAnsi(narrow, "cdefgh", sizeof(narrow));
  EXPECT_STREQ(narrow, "abcde");
}

TEST(StrBasics, LengthsBytesAndDup) {
  EXPECT_EQ(StrLen(u""), 0u);
  EXPECT_EQ(StrLen(u"abc"), 3u);
  EXPECT_EQ(StrBytes(u"abc"), 8u);
  EXPECT_EQ(StrLenAnsi("abcd"), 4u);
  EXPECT_EQ(StrBytesAnsi("abcd"), 5u);
  char16_t* wide = StrDup(u"copy me");
  EXPECT_EQ(std::u16string(wide), u"copy me");
  MemFree(wide);
  char* narrow = StrDupAnsi("narrow");
  EXPECT_STREQ(narrow, "narrow");
  MemFree(narrow);
}

TEST(StrSearch, ChrAndRChr) {
  const char16_t* text = u"abcabc";
  EXPECT_EQ(StrChr(text, u'c'), text + 2);
  EXPECT_EQ(StrChr(text, u'c', 2), nullptr);  // outside the count
  EXPECT_EQ(StrChr(text, u'z'), nullptr);
  EXPECT_EQ(StrChr(text, u'\0'), text + 6);  // the terminator can be found
  EXPECT_EQ(StrRChr(text, u'a'), text + 3);
  EXPECT_EQ(StrRChr(text, u'z'), nullptr);
  EXPECT_EQ(StrRChr(u"", u'\0'), nullptr);
  const char* narrow = "x/y/z";
  EXPECT_EQ(StrChrAnsi(narrow, '/'), narrow + 1);
  EXPECT_EQ(StrRChrAnsi(narrow, '/'), narrow + 3);
}

TEST(StrSearch, StrAndStrI) {
  const char16_t* text = u"Hello World";
  EXPECT_EQ(StrStr(text, u"World"), text + 6);
  EXPECT_EQ(StrStr(text, u"world"), nullptr);
  EXPECT_EQ(StrStrI(text, u"WORLD"), text + 6);
  EXPECT_EQ(StrStr(text, u""), text);
  EXPECT_EQ(StrStr(text, u"Worlds"), nullptr);
  const char16_t* repeat = u"aaab";
  EXPECT_EQ(StrStr(repeat, u"aab"), repeat + 1);
  const char* narrow = "Path/To/File";
  EXPECT_EQ(StrStrIAnsi(narrow, "to/"), narrow + 5);
  EXPECT_EQ(StrStrAnsi(narrow, "to/"), nullptr);
}

TEST(StrCompare, CountsSignsAndFolding) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    unsigned count;
    int cmp;
    int cmpI;
  };
  const Case cases[] = {
      {u"abcd", u"abce", 3, 0, 0},
      {u"abcd", u"abce", STR_NO_LIMIT, -1, -1},
      {u"abcf", u"abce", STR_NO_LIMIT, 1, 1},
      {u"abc", u"abcd", STR_NO_LIMIT, -1, -1},
      {u"abc", u"abc", 100, 0, 0},  // stops after the terminator
      {u"ABC", u"abc", STR_NO_LIMIT, -1, 0},
      {u"\u00C9", u"\u00E9", STR_NO_LIMIT, -1, -1},  // only ASCII letters fold
      {u"\uFFFF", u"a", STR_NO_LIMIT, 1, 1},         // wide characters are unsigned
      {u"x", u"y", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrCmp(c.a, c.b, c.count), c.cmp);
    EXPECT_EQ(StrCmpI(c.a, c.b, c.count), c.cmpI);
  }
  // 8-bit characters compare signed: a byte above 0x7F is below 'a'.
  EXPECT_EQ(StrCmpAnsi("\xE9", "a"), -1);
  EXPECT_EQ(StrCmpIAnsi("HeLLo", "hello"), 0);
  EXPECT_EQ(StrCmpIAnsi("[", "a"), -1);  // '[' lies between 'Z' and 'a'
}

TEST(StrCase, LowerAndCharLower) {
  char16_t text[] = u"ABC\u00C9DEF";
  StrLower(text, 5);  // at most 4 characters
  EXPECT_EQ(std::u16string(text), u"abc\u00C9DEF");
  char16_t copy[16];
  StrCopyLower(copy, u"MiXeD \u00C0", 16);
  EXPECT_EQ(std::u16string(copy), u"mixed \u00C0");

  struct Case {
    char16_t in;
    char16_t out;
  };
  const Case cases[] = {
      {u'A', u'a'},     {u'Z', u'z'},     {u'a', u'a'},     {0x00C0, 0x00E0},
      {0x00C9, 0x00E9}, {0x00D6, 0x00F6}, {0x00D7, 0x00D7},  // multiplication sign
      {0x00D8, 0x00D8}, {0x00D9, 0x00F9}, {0x00DD, 0x00FD}, {0x00DE, 0x00DE},
      {u'[', u'['},     {0x0410, 0x0410},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrCharLower(c.in), c.out) << std::hex << unsigned{c.in};
  }
  EXPECT_EQ(StrHexDigit(0), u'0');
  EXPECT_EQ(StrHexDigit(10), u'A');
  EXPECT_EQ(StrHexDigit(0x1F), u'F');
}

// The hash, written out once more from its definition.
u32 ReferenceHash(const std::vector<u32>& chars) {
  static const u32 T[16] = {0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D,
                            0x726F48ED, 0xCE1C088C, 0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27,
                            0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F};
  u32 h = 0xE2C15C9D, r = 0x325D1EAE, a = 0x2170A28A;
  for (u32 c : chars) {
    h = (h << 3) ^ c;
    a += T[h & 15];
    r ^= a + h;
  }
  return r;
}

TEST(StrHashing, MatchesDefinitionAndFolds) {
  EXPECT_EQ(StrHash(u""), 0x325D1EAEu);
  EXPECT_EQ(StrHashAnsi(""), 0x325D1EAEu);
  EXPECT_EQ(StrHash(u"Ab\uFFFF"), ReferenceHash({'A', 'b', 0xFFFF}));
  EXPECT_EQ(StrHash(u"abcdef", 3), StrHash(u"abc"));
  // 8-bit characters are sign-extended, wide ones zero-extended.
  EXPECT_EQ(StrHashAnsi("\xE9z"), ReferenceHash({0xFFFFFFE9u, 'z'}));
  EXPECT_EQ(StrHash(u"\u00E9z"), ReferenceHash({0xE9u, 'z'}));
  EXPECT_EQ(StrHashAnsi("plain"), StrHash(u"plain"));
  EXPECT_EQ(StrHashI(u"MixedCase"), StrHashI(u"MIXEDcase"));
  EXPECT_EQ(StrHashI(u"abc"), StrHash(u"ABC"));
  EXPECT_NE(StrHash(u"abc"), StrHash(u"ABC"));
}

TEST(StrNumbers, IntegerConversions) {
  struct Case {
    const char16_t* text;
    int radix;
    s32 asInt;
    u32 asUnsigned;
    unsigned consumed;
  };
  const Case cases[] = {
      {u"  42xyz", 10, 42, 42, 4},
      {u"-17", 10, -17, 0xFFFFFFEF, 3},
      {u"+8", 10, 8, 8, 2},
      {u"0x1F", 16, 31, 31, 4},
      {u"0x1F", 0, 31, 31, 4},
      {u"0x", 16, 0, 0, 1},  // the 0 alone is the number
      {u"017", 0, 15, 15, 3},
      {u"z", 36, 35, 35, 1},
      {u"abc", 10, 0, 0, 0},
      {u"", 10, 0, 0, 0},
      {u"2147483647", 10, 2147483647, 2147483647u, 10},
      {u"2147483648", 10, 2147483647, 2147483648u, 10},
      {u"-2147483648", 10, INT32_MIN, 2147483648u, 11},
      {u"-2147483649", 10, INT32_MIN, 2147483647u, 11},
      {u"4294967295", 10, 2147483647, 0xFFFFFFFFu, 10},
      {u"99999999999999999999", 10, 2147483647, 0xFFFFFFFFu, 20},
  };
  for (const Case& c : cases) {
    const char16_t* end = nullptr;
    EXPECT_EQ(StrToInt(c.text, &end, c.radix), c.asInt) << std::u16string(c.text).size();
    EXPECT_EQ(end - c.text, c.consumed);
    EXPECT_EQ(StrToUnsigned(c.text, &end, c.radix), c.asUnsigned);
    EXPECT_EQ(end - c.text, c.consumed);

    std::string narrow(c.text, c.text + StrLen(c.text));
    const char* narrowEnd = nullptr;
    EXPECT_EQ(StrToIntAnsi(narrow.c_str(), &narrowEnd, c.radix), c.asInt);
    EXPECT_EQ(narrowEnd - narrow.c_str(), c.consumed);
    EXPECT_EQ(StrToUnsignedAnsi(narrow.c_str(), nullptr, c.radix), c.asUnsigned);
  }
  const char* end = nullptr;
  EXPECT_FLOAT_EQ(StrToFloatAnsi(" 1.5e2rest", &end), 150.0f);
  EXPECT_STREQ(end, "rest");
}

std::vector<std::u16string> TokenizeAll(const char16_t* text, const char16_t* separators,
                                        unsigned chars) {
  std::vector<std::u16string> tokens;
  const char16_t* cursor = text;
  std::vector<char16_t> buffer(chars ? chars : 1);
  while (StrTokenize(&cursor, buffer.data(), chars, separators)) {
    tokens.emplace_back(buffer.data());
  }
  return tokens;
}

TEST(StrTokenizing, QuotesSeparatorsAndTruncation) {
  struct Case {
    const char16_t* text;
    const char16_t* separators;
    unsigned chars;
    std::vector<std::u16string> tokens;
  };
  const Case cases[] = {
      {u"a \"b c\" d", u" \"", 16, {u"a", u"b c", u"d"}},
      {u"\"\"", u" \"", 16, {u""}},                      // an empty quoted token is found
      {u"\"b c\" d", u" ", 16, {u"\"b", u"c\"", u"d"}},  // quotes only work as separators
      {u"  one,,two  ", u" ,", 16, {u"one", u"two"}},
      {u"\"open quote", u" \"", 16, {u"open quote"}},
      {u"abcdef gh", u" ", 4, {u"abc", u"gh"}},  // the rest of a long token is skipped
      {u"   ", u" ", 16, {}},
      {u"", u" ", 16, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TokenizeAll(c.text, c.separators, c.chars), c.tokens)
        << std::string(c.text, c.text + StrLen(c.text));
  }
  const char16_t* cursor = u"x";
  char16_t buffer[1];
  EXPECT_ASSERT(StrTokenize(&cursor, buffer, 0, u" "), "offset < chars");
}

TEST(StrTokenizing, IntoGrowableText) {
  const char16_t* cursor = u" first \"second token\"";
  TArray<char16_t> token;
  ASSERT_TRUE(StrTokenizeArray(&cursor, &token, u" \""));
  EXPECT_EQ(std::u16string(token.Ptr()), u"first");
  EXPECT_ASSERT(StrTokenizeArray(&cursor, &token, u" \""), "!destArray->Count()");
  token.SetCount(0);
  ASSERT_TRUE(StrTokenizeArray(&cursor, &token, u" \""));
  EXPECT_EQ(std::u16string(token.Ptr()), u"second token");
  token.SetCount(0);
  EXPECT_FALSE(StrTokenizeArray(&cursor, &token, u" \""));
  EXPECT_EQ(token.Count(), 0u);
}

TEST(StrUtf8, EncodesWithinTheBuffer) {
  struct Case {
    const char16_t* source;
    unsigned destBytes;
    std::string expected;
  };
  const Case cases[] = {
      {u"A\u00E9\u20AC", 16, "A\xC3\xA9\xE2\x82\xAC"},
      {u"\u20AC", 4, "\xE2\x82\xAC"},
      {u"\u20AC", 3, ""},  // the character and the terminator do not both fit
      {u"ab\u00E9", 4, "ab"},
      {u"\u07FF\u0800\uFFFF", 16, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"abc", 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> dest(c.destBytes + 2, '#');
    unsigned written = StrToUtf8(dest.data(), c.source, c.destBytes);
    EXPECT_EQ(std::string(dest.data(), written), c.expected);
    EXPECT_EQ(dest[written], '\0');
    EXPECT_EQ(dest[c.destBytes], '#');  // nothing past the buffer
  }
  char none = '#';
  EXPECT_EQ(StrToUtf8(&none, u"a", 0), 0u);
  EXPECT_EQ(none, '#');

  EXPECT_EQ(StrUtf8Bytes(u"A\u00E9\u20AC"), 7u);
  EXPECT_EQ(StrUtf8Bytes(u"A\u00E9\u20AC", 2), 4u);
  EXPECT_EQ(StrUtf8Bytes(u"abc", 0), 1u);
}

TEST(StrUtf8, DecodesAndSkipsMalformedBytes) {
  struct Case {
    const char* source;
    unsigned destChars;
    std::u16string expected;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC", 8, u"\u20AC"},
      {"A\xC3\xA9z", 8, u"A\u00E9z"},
      {"a\x80"
       "b",
       8, u"ab"},  // a stray continuation byte is skipped
      {"a\xF0\x9F\x98\x80"
       "b",
       8, u"ab"},  // four-byte sequences are not decoded
      {"\xC3"
       "A",
       8, u"\u0003"},          // a bad continuation is consumed and ignored
      {"x\xE2\x82", 8, u"x"},  // a terminator inside a sequence ends decoding
      {"abcdef", 4, u"abc"},
      {"", 4, u""},
  };
  for (const Case& c : cases) {
    std::vector<char16_t> dest(c.destChars + 2, 0xBEEF);
    unsigned written = StrFromUtf8(dest.data(), c.source, c.destChars);
    EXPECT_EQ(std::u16string(dest.data(), written), c.expected) << c.source;
    EXPECT_EQ(dest[written], 0);
    EXPECT_EQ(dest[c.destChars], 0xBEEF);
  }
  // A round trip through UTF-8 keeps every character of the basic plane
  // outside the surrogates.
  std::u16string all;
  for (unsigned ch = 1; ch < 0xD800; ch += 37) {
    all.push_back(static_cast<char16_t>(ch));
  }
  std::vector<char> utf8(StrUtf8Bytes(all.c_str()));
  EXPECT_EQ(StrToUtf8(utf8.data(), all.c_str(), utf8.size()), utf8.size() - 1);
  std::vector<char16_t> back(all.size() + 1);
  EXPECT_EQ(StrFromUtf8(back.data(), utf8.data(), back.size()), all.size());
  EXPECT_EQ(std::u16string(back.data()), all);
}

TEST(StrList, WalksConsecutiveStrings) {
  const char16_t block[] = {u'a', 0, u'b', u'c', 0, 0, u'd'};
  const char16_t* cursor = block;
  const char16_t* end = block + ArrSize(block);
  std::vector<std::u16string> strings;
  while (const char16_t* str = StrListNext(&cursor, end)) {
    strings.emplace_back(str);
  }
  EXPECT_EQ(strings, (std::vector<std::u16string>{u"a", u"bc", u""}));
  EXPECT_EQ(cursor, block + 6);  // the unterminated tail is left alone

  const char narrow[] = {'x', 0, 'y'};
  const char* narrowCursor = narrow;
  EXPECT_STREQ(StrListNextAnsi(&narrowCursor, narrow + 3), "x");
  EXPECT_EQ(StrListNextAnsi(&narrowCursor, narrow + 3), nullptr);
  EXPECT_EQ(narrowCursor, narrow + 2);
}

}  // namespace
