// The announcements of the message panel: flag tokens, which sections a
// client sees, the calendar windows to the second and the weekly rotations.
#include "game/ui/account/actmotd.h"

#include <gtest/gtest.h>

#include "base/os/ostime.h"
#include "game/const/const.h"

namespace actmotd_test {
namespace {

constexpr u32 GERMAN_EUROPE = 0x8 | 0x40000;   // language 3, territory 2
constexpr u32 FRENCH_EUROPE = 0x4 | 0x40000;   // language 2, territory 2
constexpr u32 GERMAN_AMERICA = 0x8 | 0x10000;  // language 3, territory 0

u64 Unix(s32 year, s32 month, s32 day, s32 hour, s32 minute = 0, s32 second = 0) {
  const OsTimeDesc desc = {year, month, day, 0, hour, minute, second};
  return OsTimeFromDesc(&desc) / 10000000ull - 11644473600ull;
}

TEST(ActMotdFlags, TokensByPrefixInAnyCase) {
  struct Case {
    const char16_t* value;
    bool ok;
    u32 flags;
  };
  const Case cases[] = {
      {u"", true, 0},
      {u"  \t ", true, 0},
      {u"LangGerman", true, 0x8},
      {u"langgerman", true, 0x8},
      {u"LANGGERMANY", true, 0x8},  // anything after the token is ignored
      {u"LangGerman\tLocEurope", true, 0x40008},
      {u"LocCHT LocCHS LocCHN", true, 0x680000},
      {u"LangRussian LangPolish LangJPN", true, 0x700},
      {u"German", false, 0},  // a bare language name is no token
      {u"LangGerman Europe", false, 0},
      {u"Lang", false, 0},
  };
  for (const Case& c : cases) {
    u32 flags = 99;
    EXPECT_EQ(ActMotdParseFlags(c.value, &flags), c.ok) << ::testing::PrintToString(c.value);
    if (c.ok) {
      EXPECT_EQ(flags, c.flags) << ::testing::PrintToString(c.value);
    }
  }
}

TEST(ActMotdFlags, TheClientsMask) {
  EXPECT_EQ(ActMotdMask(2, 3), GERMAN_EUROPE);
  EXPECT_EQ(ActMotdMask(0, 0), 0x10001u);
  EXPECT_EQ(ActMotdMask(6, 10), 0x400400u);
}

TEST(ActMotdSections, ExactAllAndPartialAny) {
  struct Case {
    const char16_t* exact;
    const char16_t* partial;
    u32 mask;
    bool shown;
  };
  const Case cases[] = {
      {u"", u"", GERMAN_EUROPE, true},  // everyone
      {u"LangGerman LocEurope", u"", GERMAN_EUROPE, true},
      {u"LangGerman LocEurope", u"", FRENCH_EUROPE, false},
      {u"LangGerman LocEurope", u"", GERMAN_AMERICA, false},
      {u"", u"LangFrench LangGerman", FRENCH_EUROPE, true},
      {u"", u"LangFrench LangGerman", GERMAN_AMERICA, true},
      {u"", u"LangFrench LangGerman", 0x1 | 0x40000, false},
      {u"LocEurope", u"LangFrench LangItalian", FRENCH_EUROPE, true},
      {u"LocEurope", u"LangFrench LangItalian", GERMAN_EUROPE, false},
      {u"German", u"", GERMAN_EUROPE, false},  // fails to parse: hidden
      {u"", u"Europe", GERMAN_EUROPE, false},
  };
  for (const Case& c : cases) {
    const ActMotdSection s = {u"News", c.exact, c.partial, u"h", u"t"};
    EXPECT_EQ(ActMotdSectionShown(s, c.mask), c.shown)
        << ::testing::PrintToString(std::u16string(c.exact)) << " / "
        << ::testing::PrintToString(std::u16string(c.partial));
  }
}

TEST(ActMotdCollect, FileSectionsInOrderChatFilterNever) {
  const std::vector<ActMotdSection> sections = {
      {u"First", u"", u"", u"One", u"Body one"},
      {u"chatFILTER", u"", u"", u"Filter", u"never"},
      {u"French", u"", u"LangFrench", u"Two", u"Body two"},
      {u"Broken", u"Nonsense", u"", u"Three", u"never"},
      {u"Last", u"LocEurope", u"", u"Four", u"Body four"},
  };
  // A July morning with no calendar window and rotation values in neither
  // table: only the file's sections.
  const auto entries = ActMotdCollect(sections, GERMAN_EUROPE, Unix(2026, 7, 10, 8), 0, 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].header, u"One");
  EXPECT_EQ(entries[0].body, u"Body one");
  EXPECT_EQ(entries[0].headerId, ACT_MOTD_TEXT_LITERAL);
  EXPECT_EQ(entries[1].header, u"Four");
}

TEST(ActMotdCollect, CalendarWindowsToTheSecond) {
  struct Case {
    u64 now;
    std::vector<u32> headers;
  };
  const Case cases[] = {
      {Unix(2026, 1, 24, 20), {}},                  // the start second: not yet
      {Unix(2026, 1, 24, 20, 0, 1), {99835}},
      {Unix(2026, 2, 7, 19, 59, 59), {99835}},
      {Unix(2026, 2, 7, 20), {}},                   // the end second: over
      {Unix(2026, 12, 12, 20, 0, 1), {99859}},      // row 3 from December
      {Unix(2026, 12, 31, 23, 59, 59), {99859}},
      {Unix(2027, 1, 1, 0, 0, 1), {99859}},         // row 4 in January
      {Unix(2027, 1, 2, 19, 59, 59), {99859}},
      {Unix(2027, 1, 2, 20), {}},
      {Unix(2026, 4, 16, 12), {99841, 99843}},      // overlapping windows in table order
      {Unix(2026, 10, 20, 12), {99855, 99853}},
      {Unix(2028, 2, 29, 12), {}},
  };
  for (const Case& c : cases) {
    std::vector<u32> headers;
    for (const ActMotdEntry& e : ActMotdCollect({}, GERMAN_EUROPE, c.now, 0, 0))
      headers.push_back(e.headerId);
    EXPECT_EQ(headers, c.headers) << c.now;
  }
}

TEST(ActMotdCollect, EachRotationAddsItsOneEntryAfterTheRest) {
  struct Case {
    u32 a, b;
    std::vector<u32> headers;
  };
  const Case cases[] = {
      {24, 28, {100075, 100057}},
      {132, 30, {100083, 100061}},
      {12, 0, {100069}},
      {0, 92, {100067}},
      {28, 24, {}},  // each rotation reads its own table only
  };
  for (const Case& c : cases) {
    std::vector<u32> headers;
    for (const ActMotdEntry& e : ActMotdCollect({}, GERMAN_EUROPE, Unix(2026, 7, 10, 8), c.a, c.b))
      headers.push_back(e.headerId);
    EXPECT_EQ(headers, c.headers) << c.a << " " << c.b;
  }
}

// The rotations' tables hold every value the weeks bring: each week adds
// exactly one entry of A and one of B, over two years of weeks.
TEST(ActMotdCollect, EveryWeekOneEntryOfEachRotation) {
  const u64 week = 7ull * 24 * 3600;
  const u64 start = Unix(2026, 7, 10, 8);
  for (u64 w = 0; w < 104; ++w) {
    const u64 now = start + w * week;
    const u64 fileTime = (now + 11644473600ull) * 10000000ull;
    u32 a = 0, b = 0;
    for (const ActMotdEntry& e : ActMotdCollect({}, GERMAN_EUROPE, now,
                                                ConstGetWeeklyRotationAAt(fileTime),
                                                ConstGetWeeklyRotationBAt(fileTime))) {
      a += e.headerId >= 100069 && e.headerId <= 100086;
      b += e.headerId >= 100057 && e.headerId <= 100068;
    }
    EXPECT_EQ(a, 1u) << "week " << w;
    EXPECT_EQ(b, 1u) << "week " << w;
  }
}

}  // namespace
}  // namespace actmotd_test
