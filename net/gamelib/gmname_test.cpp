#include "net/gamelib/gmname.h"

#include "base/rtl/char.h"

#include <string>

#include "tools/testing/qvtest.h"

namespace {

using Validate = void (*)(char16_t*, const char16_t*, u32, s32, u32*, u32*);

struct NameCase {
  const char* name;
  Validate validate;
  s32 mode;
  std::u16string src;
  u32 cchMaxDst;
  u32 failed;
  std::u16string dst;
  s32 vacant;  // -1: not checked
};

// Two accepted ideographs of each region, from the CJK table.
std::u16string Ideographs(u8 mask, u32 count) {
  std::u16string s;
  for (char16_t ch = 0x4E00; ch <= 0x9FA5 && s.size() < count; ++ch)
    if (CharCjkTableValue(ch) & mask)
      s += ch;
  return s;
}

TEST(GmName, Validators) {
  const std::u16string chs2 = Ideographs(CHAR_CJK_CHINA, 2);
  const std::u16string chs1 = chs2.substr(0, 1);
  const std::u16string long25 = u"Abcdefghijkl Mnopqrstuvwx";  // 25 characters
  const NameCase cases[] = {
      {"English two words", GmNameValidateKind0, NAME_MODE_ENGLISH, u"Ab Cd", 40, 0, u"Ab Cd", 14},
      {"English one word", GmNameValidateKind0, NAME_MODE_ENGLISH, u"Abc", 40, 0x08, u"Abc", 16},
      {"English digit", GmNameValidateKind0, NAME_MODE_ENGLISH, u"Abc1 Def", 40, 0x20, u"Abc# Def",
       -1},
      {"English small first letter", GmNameValidateKind0, NAME_MODE_ENGLISH, u"ab Cd", 40, 0x10,
       u"#b Cd", -1},
      {"English capital after a letter", GmNameValidateKind0, NAME_MODE_ENGLISH, u"AB Cd", 40, 0x10,
       u"A# Cd", -1},
      {"English two spaces", GmNameValidateKind0, NAME_MODE_ENGLISH, u"Ab  Cd", 40, 0x10, u"Ab #Cd",
       -1},
      {"English trailing space", GmNameValidateKind0, NAME_MODE_ENGLISH, u"Ab Cd ", 40, 0x10,
       u"Ab Cd#", -1},
      {"English empty", GmNameValidateKind0, NAME_MODE_ENGLISH, u"", 40, 0x0A, u"", -1},
      {"English too long", GmNameValidateKind0, NAME_MODE_ENGLISH, long25, 40, 0x01,
       u"Abcdefghijkl Mnopqr######", 0},
      {"English cut to the destination", GmNameValidateKind0, NAME_MODE_ENGLISH, long25, 20, 0x01,
       u"Abcdefghijkl Mnopqr", -1},
      {"English kind 1 allows 31", GmNameValidateKind1, NAME_MODE_ENGLISH, long25, 40, 0, long25,
       6},
      {"CHS two ideographs", GmNameValidateKind0, NAME_MODE_CHS, chs2, 40, 0, chs2, 12},
      {"CHS one ideograph", GmNameValidateKind0, NAME_MODE_CHS, chs1, 40, 0x02, chs1, -1},
      {"CHS with a space", GmNameValidateKind0, NAME_MODE_CHS, chs1 + u" " + chs1, 40, 0x40,
       chs1 + u"#" + chs1, -1},
      {"Korean capital small capital", GmNameValidateKind0, NAME_MODE_KOREAN, u"AbC", 40, 0x14,
       u"Ab#", -1},
      {"Korean Hangul", GmNameValidateKind0, NAME_MODE_KOREAN, u"\uD55C\uAE00\uC774", 40, 0,
       u"\uD55C\uAE00\uC774", 16},
      {"Korean digits allowed", GmNameValidateKind0, NAME_MODE_KOREAN, u"\uD55C12", 40, 0,
       u"\uD55C12", -1},
      {"JPN ending in a middle dot", GmNameValidateKind0, NAME_MODE_JPN, u"\u3042\u3044\u30FB", 40,
       0x10, u"\u3042\u3044#", -1},
      {"JPN long mark after kana", GmNameValidateKind0, NAME_MODE_JPN, u"\u30AB\u30FC\u30C9", 40, 0,
       u"\u30AB\u30FC\u30C9", -1},
      {"tag of two small letters", GmNameValidateKind2, NAME_MODE_ENGLISH, u"ab", 10, 0, u"ab", 2},
      {"tag with a space", GmNameValidateKind2, NAME_MODE_ENGLISH, u"a b", 10, 0x40, u"a#b", -1},
      {"tag too long", GmNameValidateKind2, NAME_MODE_ENGLISH, u"abcde", 10, 0x01, u"abcd#", -1},
      {"tag counts own script once", GmNameValidateKind2, NAME_MODE_CHS, chs2, 10, 0, chs2, -1},
  };
  for (const NameCase& c : cases) {
    char16_t dst[64];
    u32 failed = 0xFFFF, vacant = 0xFFFF;
    c.validate(dst, c.src.c_str(), c.cchMaxDst, c.mode, &failed, &vacant);
    EXPECT_EQ(failed, c.failed) << c.name;
    EXPECT_EQ(std::u16string(dst), c.dst) << c.name;
    if (c.vacant >= 0) {
      EXPECT_EQ(vacant, static_cast<u32>(c.vacant)) << c.name;
    }
  }
  char16_t dst[8];
  u32 failed, vacant;
  EXPECT_ASSERT(GmNameValidateKind0(dst, u"Ab", 8, 5, &failed, &vacant),
                "(unsigned)nameMode < NAME_MODES");
  EXPECT_ASSERT(GmNameValidateKind0(dst, u"Ab", 1, 2, &failed, &vacant), "1 < maxDstChars");
}

TEST(GmName, ModesAndLimits) {
  u32 count = 0;
  const s32* modes = GmNameGetModes(1, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(modes[0], NAME_MODE_KOREAN);
  EXPECT_EQ(modes[1], NAME_MODE_ENGLISH);
  modes = GmNameGetModes2(4, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(modes[0], NAME_MODE_JPN);
  modes = GmNameGetModes(9, &count);  // outside 0..6: row 0
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(modes[0], NAME_MODE_ENGLISH);
  EXPECT_EQ(GmNameGetRuleFlags(NAME_MODE_ENGLISH), 59u);
  EXPECT_EQ(GmNameGetRuleFlags(NAME_MODE_KOREAN), 23u);
  EXPECT_EQ(GmNameGetRuleFlags(7), 0u);
  EXPECT_EQ(GmNameRuleMaskKind2(NAME_MODE_CHS), 115u);
  u32 lo, hi;
  GmNameGetLengthLimits(NAME_MODE_CHT, &lo, &hi);
  EXPECT_EQ(lo, 3u);
  EXPECT_EQ(hi, 16u);
  GmNameGetLengthLimits2(NAME_MODE_KOREAN, &lo, &hi);
  EXPECT_EQ(hi, 31u);
  GmNameGetTagLimits(9, &lo, &hi);
  EXPECT_EQ(lo + hi, 0u);
}

TEST(GmName, Normalize) {
  struct Case {
    std::u16string in, out;
    int result;
  };
  const Case cases[] = {
      {u"  small   WORD ", u"Small Word", 0},
      {u" a ", u"A", 27},
      {u"\tone\ntwo", u"One Two", 0},
      {u"", u"", 27},
  };
  for (const Case& c : cases) {
    std::u16string s = c.in;
    EXPECT_EQ(GmNameNormalize(s.data()), c.result);
    EXPECT_EQ(std::u16string(s.c_str()), c.out);
  }
}

TEST(GmName, EmailAddresses) {
  struct Case {
    std::u16string in;
    u32 flags;
    u32 cchMaxDst;
    int result;
    std::u16string out;
  };
  const Case cases[] = {
      {u"a@b.c", 0, 40, 0, u"a@b.c"},
      {u"a@b", 0, 40, 27, u"a@b"},
      {u"a@b", NAME_EMAIL_NO_DOMAIN_DOT, 40, 0, u"a@b"},
      {u"@b.c", 0, 40, 27, u"@b.c"},
      {u"a@b..c", 0, 40, 28, u"a@b.#c"},
      {u"aB@c.d", 0, 40, 28, u"a#@c.d"},
      {u"a@b.c.", 0, 40, 28, u"a@b.c#"},
      {u"aB@c", 0, 40, 27, u"a#@c"},
      {u"a@b@c.d", 0, 40, 28, u"a@b#c.d"},
      {u"a@b+c.d", 0, 40, 28, u"a@b#c.d"},
      {u"a+b@c.d", 0, 40, 0, u"a+b@c.d"},
      {u"a\\b.c", NAME_EMAIL_BACKSLASH, 40, 0, u"a\\b.c"},
      {u"a\\b.c", 0, 40, 27, u"a#b.c"},
      {u"abc@def.gh", 0, 5, 30, u"abc@"},
  };
  for (const Case& c : cases) {
    char16_t dst[64];
    EXPECT_EQ(GmNameValidateString(dst, c.in.c_str(), c.cchMaxDst, c.flags), c.result)
        << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(std::u16string(dst), c.out) << std::string(c.in.begin(), c.in.end());
  }
  EXPECT_TRUE(GmNameCheck(u'_', 0));
  EXPECT_FALSE(GmNameCheck(u'A', 0));
  EXPECT_FALSE(GmNameCheck(u';', 0));
  EXPECT_TRUE(GmNameCheck(u';', NAME_EMAIL_BACKSLASH));
}

}  // namespace
