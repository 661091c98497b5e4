#include <array>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/crypt/sha.h"
#include "base/os/exe/simclock_testutil.h"
#include "base/rtl/char.h"
#include "net/gamelib/constfilterchat.h"
#include "net/gamelib/gmchattext.h"
#include "net/gamelib/gmlogin.h"
#include "net/gamelib/gmrandom.h"
#include "net/gamelib/gmterritory.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Digest(const char16_t* email, const char16_t* password) {
  u8 d[GM_DIGEST_BYTES];
  GmHashPassword(email, password, d);
  return std::vector<u8>(d, d + GM_DIGEST_BYTES);
}

TEST(GmLogin, PasswordDigests) {
  EXPECT_FALSE(GmPasswordIsLongEnough(u"abcdef"));
  EXPECT_TRUE(GmPasswordIsLongEnough(u"abcdefg"));
  EXPECT_EQ(Digest(u"Some.One@Example.COM", u"secret1"),
            Digest(u"some.one@example.com", u"secret1"));
  EXPECT_NE(Digest(u"a@b.c", u"Secret1"), Digest(u"a@b.c", u"secret1"));
  // SHA-1 of UTF-16LE "pw" + "a@b": known answer from the text itself.
  const std::vector<u8> d = Digest(u"A@B", u"pw");
  u8 expect[GM_DIGEST_BYTES];
  const u8 text[] = {'p', 0, 'w', 0, 'a', 0, '@', 0, 'b', 0};
  Sha1State sha;
  Sha1Init(&sha);
  Sha1Update(&sha, text, sizeof(text));
  Sha1Final(&sha, expect);
  EXPECT_EQ(d, std::vector<u8>(expect, expect + GM_DIGEST_BYTES));
  // Long inputs are cut: password at 100 characters, address at 63.
  const std::u16string longPass(150, u'p');
  const std::u16string longMail(80, u'm');
  EXPECT_EQ(Digest(longMail.c_str(), longPass.c_str()),
            Digest(longMail.substr(0, 63).c_str(), longPass.substr(0, 100).c_str()));

  u8 answer[GM_DIGEST_BYTES], again[GM_DIGEST_BYTES];
  GmHashChallenge(0x01020304, 0x0A0B0C0D, d.data(), answer);
  u8 data[28] = {4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A};
  std::memcpy(data + 8, d.data(), 20);
  Sha1Init(&sha);
  Sha1Update(&sha, data, sizeof(data));
  Sha1Final(&sha, again);
  EXPECT_EQ(std::memcmp(answer, again, 20), 0);
}

class GmRandomTest : public SimClockTest {};

TEST_F(GmRandomTest, PoolOutputNeverRepeats) {
  u8 a[20] = {}, b[20] = {};
  GmRandomFill(20, a);
  GmRandomFill(20, b);
  EXPECT_NE(std::memcmp(a, b, 20), 0);  // same input, the pool moved on
  u8 big[24];
  std::memset(big, 0x11, sizeof(big));
  u8 before[24];
  std::memcpy(before, big, sizeof(big));
  GmRandomFill(24, big);
  // Bytes 20..23 take the digest's first bytes again.
  for (int k = 20; k < 24; ++k)
    EXPECT_EQ(big[k] ^ before[k], big[k - 20] ^ before[k - 20]) << k;
  EXPECT_NE(std::memcmp(big, before, 20), 0);
  u32 word = 0;
  GmRandomFillDword(&word);
  u32 word2 = 0;
  GmRandomFillDword(&word2);
  EXPECT_NE(word, word2);
}

// The network client's socket and game threads draw at the same time: the
// pool is never torn between them, and no two draws are alike.
TEST_F(GmRandomTest, ThreadsDrawingAtOnceGetDistinctValues) {
  constexpr int DRAWS = 500;
  using Draw = std::array<u8, 20>;
  std::vector<Draw> draws[2];
  const auto drawMany = [](std::vector<Draw>* out) {
    for (int i = 0; i < DRAWS; ++i) {
      Draw d{};
      GmRandomFill(u32(d.size()), d.data());
      out->push_back(d);
    }
  };
  std::thread first(drawMany, &draws[0]);
  std::thread second(drawMany, &draws[1]);
  first.join();
  second.join();
  std::set<Draw> all(draws[0].begin(), draws[0].end());
  all.insert(draws[1].begin(), draws[1].end());
  EXPECT_EQ(all.size(), 2u * DRAWS);
}

TEST(GmTerritory, Rules) {
  struct Case {
    s32 a, b;
    bool compatible;
  };
  const Case cases[] = {
      {1, 3, true},
      {5, 6, false},
      {6, TERRITORY_INTERNATIONAL, false},
      {2, TERRITORY_INTERNATIONAL, true},
      {7, 0, false},
      {0, 7, false},
      {5, 5, true},
      {-1, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmTerritoryIsCompatible(c.a, c.b), c.compatible) << c.a << " " << c.b;
  EXPECT_EQ(GmTerritoryGetLanguage(2, 9), 9);
  EXPECT_EQ(GmTerritoryGetLanguage(2, 1), 0);
  EXPECT_EQ(GmTerritoryGetLanguage(1, 9), 0);
  u32 count = 0;
  const s32* langs = GmTerritoryGetLanguages(2, &count);
  EXPECT_EQ(std::vector<s32>(langs, langs + count), std::vector<s32>({0, 2, 3, 4, 5, 9, 10}));
  langs = GmTerritoryGetLanguages(4, &count);
  EXPECT_EQ(std::vector<s32>(langs, langs + count), std::vector<s32>({0}));
}

TEST(GmChatText, ScriptsPerTerritory) {
  struct Case {
    const char* name;
    std::u16string src;
    u32 maxDstChars;
    s32 territory;
    int unrestricted;
    std::u16string dst;
    u32 failures;
  };
  const Case cases[] = {
      {"plain text", u"Hello there!", 122, 0, 0, u"Hello there!", 0},
      {"Hangul in territory 0", u"hi \uD55C", 122, 0, 0, u"hi #", 0x08},
      {"Hangul unrestricted", u"hi \uD55C", 122, 0, 1, u"hi \uD55C", 0},
      {"Hangul in territory 1", u"\uD55C", 122, 1, 0, u"\uD55C", 0},
      {"control even unrestricted", u"a\x01z", 122, 0, 1, u"a#z", 0x02},
      {"character in no block", u"a\u0300", 122, 7, 0, u"a#", 0x02},
      {"kana in territory 4", u"\u3042\u30A2", 122, 4, 0, u"\u3042\u30A2", 0},
      {"kana in territory 5", u"\u3042", 122, 5, 0, u"#", 0x08},
      {"exactly full", u"abcd", 4, 0, 0, u"abc", 0x01},
      {"territory above 7 uses row 0", u"\uD55C", 122, 9, 0, u"#", 0x08},
  };
  for (const Case& c : cases) {
    char16_t dst[128];
    u32 failures = 0xFF;
    const int result =
        GmChatTextFormat(dst, c.src.c_str(), c.maxDstChars, c.territory, c.unrestricted, &failures);
    EXPECT_EQ(std::u16string(dst), c.dst) << c.name;
    EXPECT_EQ(failures, c.failures) << c.name;
    EXPECT_EQ(result, c.failures ? GM_CHAT_TEXT_INVALID : 0) << c.name;
  }
  // Ideographs follow the region's mask alone.
  char16_t ideo = 0;
  for (char16_t ch = 0x4E00; ch <= 0x9FA5; ++ch)
    if ((CharCjkTableValue(ch) & 0x10) && !(CharCjkTableValue(ch) & 0x03)) {
      ideo = ch;
      break;
    }
  ASSERT_NE(ideo, 0);
  const char16_t text[] = {ideo, 0};
  char16_t dst[4];
  u32 failures = 0;
  EXPECT_EQ(GmChatTextFormat(dst, text, 4, 3, 0, &failures), 0);
  EXPECT_EQ(GmChatTextFormat(dst, text, 4, 1, 0, &failures), GM_CHAT_TEXT_INVALID);
}

TEST(ConstFilterChat, MasksListedWords) {
  struct Case {
    const char* name;
    std::u16string in;
    int level;
    std::u16string out;
  };
  const Case cases[] = {
      {"level 0 leaves the text", u"shit happens", 0, u"shit happens"},
      {"level 4 leaves the text", u"shit happens", 4, u"shit happens"},
      {"joined word", u"oh shit!", 1, u"oh ----!"},
      {"capitals", u"oh SHIT", 1, u"oh ----"},
      {"full-width letters", u"\uFF53\uFF48\uFF49\uFF54", 1, u"----"},
      {"spaced word with action 2", u"s h i t", 2, u"- - - -"},
      {"spaced word with action 1", u"s h i t", 1, u"s h i t"},
      {"longest word wins", u"bullshit", 3, u"--------"},
      {"whole word inside a longer word", u"class", 2, u"class"},
      {"whole word alone", u"nice ass here", 2, u"nice --- here"},
      {"whole word at the end", u"ass", 2, u"---"},
      {"word start only", u"mydick", 3, u"mydick"},
      {"word start", u"dickhead", 3, u"----head"},
      {"overlapping words", u"shitcunt", 1, u"--------"},
      {"katakana as hiragana", u"\u30C1\u30F3\u30B3", 1, u"---"},
      {"half-width katakana", u"\uFF81\uFF9D\uFF7A", 1, u"---"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    ConstFilterChatApply(text.data(), c.level);
    EXPECT_EQ(text, c.out) << c.name;
  }
  std::u16string text = u"x";
  EXPECT_ASSERT(ConstFilterChatApply(text.data(), -1),
                "filterLevelIndex < marrsize(FilterRec, level)");
}

// The level a window names: 1 masks a joined word, levels outside 1..3
// (a value from a caller's table) leave the text as it was.
TEST(ConstFilterChat, GetLevelFiltersInPlaceAtTheNamedLevel) {
  struct Case {
    const char* name;
    std::u16string in;
    u32 level;
    std::u16string out;
  };
  const Case cases[] = {
      {"a name with a filtered word", u"Shitface", 1, u"----face"},
      {"a clean name", u"Wren Hale", 1, u"Wren Hale"},
      {"level 0", u"Shitface", 0, u"Shitface"},
      {"level 4", u"Shitface", 4, u"Shitface"},
      {"a large level", u"Shitface", 0x80000000u, u"Shitface"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    ConstFilterChatGetLevel(text.data(), c.level);
    EXPECT_EQ(text, c.out) << c.name;
  }
  ConstFilterChatGetLevel(nullptr, 1);  // nothing to filter
}

TEST(ConstFilterChat, TreeChildrenAreSortedRanges) {
  u32 nodes = 0, roots = 0;
  const FilterRec* tree = ConstFilterChatGetTree(&nodes, &roots);
  ASSERT_GT(roots, 0u);
  for (u32 i = 0; i + 1 < roots; ++i)
    EXPECT_LT(tree[i].ch, tree[i + 1].ch);
  for (u32 i = 0; i < nodes; ++i) {
    EXPECT_LE(tree[i].firstChild + tree[i].childCount, nodes);
    for (u32 k = 1; k < tree[i].childCount; ++k)
      EXPECT_LT(tree[tree[i].firstChild + k - 1].ch, tree[tree[i].firstChild + k].ch);
    if (!tree[i].childCount) {  // every leaf ends a word at some level
      EXPECT_TRUE(tree[i].level[0] | tree[i].level[1] | tree[i].level[2]) << i;
    }
  }
}

}  // namespace
