#include "base/rtl/token.h"

#include "base/rtl/str.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(TokenTable, MatchAtCursorPrefersTheFirstOfTheHashedPrefix) {
  const TokenPair pairs[] = {{u"{s}", 0}, {u"{sc}", 1}};
  CTokenTable table;
  TokenTableInit(&table, ArrSize(pairs), pairs);
  EXPECT_EQ(table.m_hashLength, 3u);

  struct Case {
    const char16_t* text;
    bool found;
    u32 value;
    unsigned advance;
  };
  const Case cases[] = {
      {u"{sc}x", true, 1, 4},
      {u"{s}c", true, 0, 3},
      {u"{S}", true, 0, 3},
      {u"{SC}", true, 1, 4},
      {u"{s", false, TOKEN_NOT_FOUND, 0},
      {u"x{s}", false, TOKEN_NOT_FOUND, 0},
      {u"", false, TOKEN_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    const char16_t* cursor = c.text;
    u32 value = 12345;
    EXPECT_EQ(TokenTableMatch(&table, &cursor, &value), c.found);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(cursor, c.text + c.advance);
  }
}

TEST(TokenTable, FirstInsertedWinsAmongSharedPrefixes) {
  // Both tokens hash over the same two characters; the one inserted first is
  // found first, even where the longer one would also match.
  const TokenPair pairs[] = {{u"ab", 10}, {u"abcd", 20}, {u"xyzzy", 30}};
  CTokenTable table;
  TokenTableInit(&table, ArrSize(pairs), pairs);
  const char16_t* cursor = u"abcd";
  u32 value = 0;
  ASSERT_TRUE(TokenTableMatch(&table, &cursor, &value));
  EXPECT_EQ(value, 10u);
  // A token longer than the remaining text does not match.
  cursor = u"xy";
  EXPECT_FALSE(TokenTableMatch(&table, &cursor, &value));
  EXPECT_EQ(value, TOKEN_NOT_FOUND);
}

TEST(TokenTable, LookupComparesTheWholeText) {
  const TokenPair pairs[] = {{u"Help", 1}, {u"HelpMe", 2}, {u"who", 3}, {u"where", 4}};
  CTokenTable table;
  TokenTableInit(&table, ArrSize(pairs), pairs);
  struct Case {
    const char16_t* text;
    bool found;
    u32 value;
  };
  const Case cases[] = {
      {u"HELP", true, 1},
      {u"helpme", true, 2},
      {u"WHO", true, 3},
      {u"where", true, 4},
      {u"hel", false, TOKEN_NOT_FOUND},
      {u"helpmee", false, TOKEN_NOT_FOUND},
      {u"", false, TOKEN_NOT_FOUND},
  };
  for (const Case& c : cases) {
    u32 value = 0;
    EXPECT_EQ(TokenTableLookup(&table, c.text, &value), c.found);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(StrCmp(TokenTableGetText(&table, 2), u"HelpMe"), 0);
  EXPECT_EQ(TokenTableGetText(&table, 99), nullptr);
}

TEST(TokenTable, SizesAndMisuse) {
  struct Case {
    u32 count;
    u32 slots;
  };
  const TokenPair pairs[] = {{u"a", 0}, {u"b", 1}, {u"c", 2}, {u"d", 3}, {u"e", 4}};
  for (const Case& c : {Case{1, 2}, Case{2, 4}, Case{3, 8}, Case{4, 8}, Case{5, 16}}) {
    CTokenTable table;
    TokenTableInit(&table, c.count, pairs);
    EXPECT_EQ(table.m_slots.Count(), c.slots);
    EXPECT_EQ(table.m_byValue.Count(), c.slots);
    for (u32 i = 0; i < c.count; ++i) {
      u32 value = 0;
      EXPECT_TRUE(TokenTableLookup(&table, pairs[i].text, &value));
      EXPECT_EQ(value, pairs[i].value);
    }
  }
  CTokenTable table;
  EXPECT_ASSERT(TokenTableInit(&table, 0, pairs), "count");
  const TokenPair withEmpty[] = {{u"a", 0}, {u"", 1}};
  CTokenTable other;
  EXPECT_ASSERT(TokenTableInit(&other, 2, withEmpty), "m_hashLength");
}

}  // namespace
