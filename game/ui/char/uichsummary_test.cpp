// The summary record: its defaults; summaries from the server read through
// the codec (the short forms, refused and older versions, byte counts past
// the limit); the change test of the character in play; the readers.
#include "game/ui/char/uichsummary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/mission/missioncli.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

// A record that held a character: every field off its default.
UiChSummary Filled() {
  UiChSummary r;
  UiChSummaryInit(&r);
  r.appearance = 0xABCD;
  r.chapter = 3;
  r.guildHall[0] = 5;
  r.guildHall[3] = 6;
  r.items = {{9, 0x2345, 1}, {11, 7, 0}};
  r.level = 20;
  r.mapId = 42;
  r.mapParam = 77;
  r.pvp = 1;
  r.secondaryProfession = 4;
  r.flag = 1;
  return r;
}

std::string Describe(const UiChSummary& r) {
  std::string s = "app=" + std::to_string(r.appearance) + " ch=" + std::to_string(r.chapter) +
                  " gh=";
  for (u32 w : r.guildHall)
    s += std::to_string(w) + ",";
  s += " items=";
  for (const UiChSummaryItem& i : r.items)
    s += std::to_string(i.id) + "/" + std::to_string(i.colour) + "/" + std::to_string(i.flags) + ",";
  s += " lvl=" + std::to_string(r.level) + " map=" + std::to_string(r.mapId) + "/" +
       std::to_string(r.mapParam) + " pvp=" + std::to_string(r.pvp) +
       " sec=" + std::to_string(r.secondaryProfession) + " flag=" + std::to_string(r.flag);
  return s;
}

std::vector<u8> Encoded(const UiChSummary& r) {
  std::vector<u8> bytes;
  UiChSummaryEncode(r, &bytes);
  return bytes;
}

TEST(UiChSummaryInit, EveryFieldToItsDefault) {
  UiChSummary record = Filled();
  EXPECT_EQ(UiChSummaryInit(&record), &record);
  UiChSummary expected;
  expected.appearance = 0;
  expected.chapter = 1;
  std::memset(expected.guildHall, 0, sizeof expected.guildHall);
  expected.level = 0;
  expected.mapId = 0;
  expected.mapParam = 0x6E657762;
  expected.pvp = 0;
  expected.secondaryProfession = 0;
  expected.flag = 0;
  EXPECT_EQ(Describe(record), Describe(expected));
}

TEST(UiChSummaryParse, ShortFormsAndRefusedSummaries) {
  // What a refused summary leaves: items, PvP flag and flag of the record
  // it was read into; everything else at its default.
  UiChSummary refused = Filled();
  refused.appearance = 0;
  refused.chapter = 1;
  std::memset(refused.guildHall, 0, sizeof refused.guildHall);
  refused.level = 0;
  refused.mapId = 0;
  refused.mapParam = 0x6E657762;
  refused.secondaryProfession = 0;
  // An 8-byte summary: the appearance word and a reset location.
  UiChSummary appearanceOnly = Filled();
  appearanceOnly.appearance = 0x12345678;
  std::memset(appearanceOnly.guildHall, 0, sizeof appearanceOnly.guildHall);
  appearanceOnly.mapId = 0;
  appearanceOnly.mapParam = 0x6E657762;
  UiChSummary none = appearanceOnly;
  none.appearance = 0;

  std::vector<u8> v6 = Encoded(Filled());
  std::vector<u8> version7 = v6;
  BytePut16(version7.data(), 7);
  std::vector<u8> sixItems = v6;
  sixItems[36] = 6;
  sixItems.resize(37 + 30, 0);
  std::vector<u8> truncated(v6.begin(), v6.end() - 1);

  struct Case {
    const char* name;
    std::vector<u8> bytes;
    u32 count;  // ~0u: the vector's size
    bool ok;
    UiChSummary want;
  };
  const Case CASES[] = {
      {"no bytes fail to the defaults", {}, ~0u, false, refused},
      {"8 bytes change only appearance and location",
       {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE}, ~0u, true, appearanceOnly},
      {"a single zero byte clears the appearance", {0}, ~0u, true, none},
      {"a single other byte is refused", {5}, ~0u, false, refused},
      {"a version above 6 is refused", version7, ~0u, false, refused},
      {"more than five items are refused", sixItems, ~0u, false, refused},
      {"one byte short of the items is refused", truncated, ~0u, false, refused},
      {"a count past the buffer is clamped, not followed", v6, 0xFFFFFFFFu, true, Filled()},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    UiChSummary record = Filled();
    std::vector<u8> buffer = c.bytes;
    const u32 count = c.count == ~0u ? u32(buffer.size()) : c.count;
    // The clamp reads at most 64 bytes: give exactly that many.
    if (c.count != ~0u)
      buffer.resize(UI_CH_SUMMARY_MAX_BYTES, 0);
    QvLogCapture log;
    u32 converted = 7;
    EXPECT_EQ(UiChSummaryParse(&record, count, buffer.data(), &converted), c.ok);
    EXPECT_EQ(converted, 0u);
    EXPECT_EQ(Describe(record), Describe(c.want));
    // A refused summary is logged, never asserted.
    EXPECT_EQ(log.Take().size(), c.ok ? 0u : 1u);
  }
}

TEST(UiChSummaryParse, WhatWasEncodedComesBackAndOlderVersionsAreConverted) {
  UiChSummary full = Filled();
  full.items = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
  const std::vector<u8> bytes = Encoded(full);
  EXPECT_EQ(bytes.size(), 37u + 25u);
  UiChSummary back;
  UiChSummaryInit(&back);
  u32 converted = 7;
  EXPECT_TRUE(UiChSummaryParse(&back, u32(bytes.size()), bytes.data(), &converted));
  EXPECT_EQ(converted, 0u);
  EXPECT_EQ(Describe(back), Describe(full));

  // Version 5 lacks the PvP flag, the secondary profession and the flag.
  std::vector<u8> v5(bytes.begin(), bytes.begin() + 33);
  BytePut16(v5.data(), 5);
  v5.push_back(u8(full.items.size()));
  v5.insert(v5.end(), bytes.begin() + 37, bytes.end());
  UiChSummary old;
  UiChSummaryInit(&old);
  EXPECT_TRUE(UiChSummaryParse(&old, u32(v5.size()), v5.data(), &converted));
  EXPECT_EQ(converted, 1u) << "callers treat a converted summary as invalid";
  UiChSummary want = full;
  want.pvp = want.secondaryProfession = want.flag = 0;
  EXPECT_EQ(Describe(old), Describe(want));

  // More than five items in the record: five are written.
  UiChSummary many = full;
  many.items.push_back({99, 99, 99});
  EXPECT_EQ(Encoded(many), bytes);
}

TEST(UiChSummaryParse, NoBytesBehindACountAreRefused) {
  UiChSummary record = Filled();
  QvLogCapture log;
  EXPECT_FALSE(UiChSummaryParse(&record, 8, nullptr));
  EXPECT_EQ(record.appearance, 0u);
  EXPECT_EQ(log.Take().size(), 1u);
}

class UiChSummaryUpdateTest : public ConstTablesTest {
 protected:
  void SetUp() override {
    ConstTablesTest::SetUp();
    ConstTestLoad("mission", "row\tflags\n5\t0x400\n6\t0x100\n");
    UiChSummaryInit(&record);
  }
  // The values of a character in map 6 wearing two items.
  UiChSummaryValues Values() {
    UiChSummaryValues v{};
    v.pvp = 0;
    v.locationValid = 1;
    v.mapId = 6;
    v.mapParam = 900;
    v.guildHall[1] = 3;
    v.appearance = 0x1234;
    v.chapter = 2;
    v.itemCount = 2;
    v.itemIds = ids;
    v.itemColours = colours;
    v.itemFlags = flags;
    v.secondaryProfession = 3;
    v.level = 12;
    v.flag = 0;
    return v;
  }
  UiChSummary record;
  u32 ids[6] = {20, 21, 22, 23, 24, 25};
  u32 colours[6] = {1, 2, 3, 4, 5, 6};
  u32 flags[6] = {0, 1, 0, 1, 0, 1};
};

TEST_F(UiChSummaryUpdateTest, TheSameValuesTwiceAreOneChange) {
  EXPECT_TRUE(UiChSummaryUpdate(&record, Values()));
  EXPECT_FALSE(UiChSummaryUpdate(&record, Values()));
  EXPECT_EQ(record.mapId, 6u);
  EXPECT_EQ(record.mapParam, 900u);
  EXPECT_EQ(record.guildHall[1], 3u);
  ASSERT_EQ(record.items.size(), 2u);
  EXPECT_EQ(record.items[1].id, 21u);
  EXPECT_EQ(record.items[1].colour, 2u);
  EXPECT_EQ(record.items[1].flags, 1u);
}

TEST_F(UiChSummaryUpdateTest, EachComparedFieldIsAChange) {
  struct Case {
    const char* name;
    void (*change)(UiChSummaryValues* v, u32* colours);
    bool changed;
  };
  const Case CASES[] = {
      {"appearance", [](UiChSummaryValues* v, u32*) { v->appearance ^= 1; }, true},
      {"level", [](UiChSummaryValues* v, u32*) { ++v->level; }, true},
      {"chapter", [](UiChSummaryValues* v, u32*) { ++v->chapter; }, true},
      {"secondary profession", [](UiChSummaryValues* v, u32*) { ++v->secondaryProfession; }, true},
      {"PvP flag", [](UiChSummaryValues* v, u32*) { v->pvp = 1; }, true},
      {"an item's colour", [](UiChSummaryValues*, u32* c) { c[1] = 9; }, true},
      {"one item fewer", [](UiChSummaryValues* v, u32*) { v->itemCount = 1; }, true},
      {"map id", [](UiChSummaryValues* v, u32*) { v->mapId = 7; }, true},
      {"map parameter", [](UiChSummaryValues* v, u32*) { ++v->mapParam; }, true},
      {"guild hall", [](UiChSummaryValues* v, u32*) { v->guildHall[3] = 1; }, true},
      {"the flag alone", [](UiChSummaryValues* v, u32*) { v->flag = 1; }, false},
      {"another map without a valid location",
       [](UiChSummaryValues* v, u32*) { v->mapId = 7, v->locationValid = 0; }, false},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    UiChSummaryInit(&record);
    colours[1] = 2;
    ASSERT_TRUE(UiChSummaryUpdate(&record, Values()));
    UiChSummaryValues v = Values();
    c.change(&v, colours);
    EXPECT_EQ(UiChSummaryUpdate(&record, v), c.changed);
  }
}

TEST_F(UiChSummaryUpdateTest, WhereTheLastLocationIsKept) {
  struct Case {
    const char* name;
    u32 mapId;
    u32 locationValid;
    u32 wantMap;  // the stored map after an update from map 6
  };
  const Case CASES[] = {
      {"a map whose record has flag 0x400 keeps the previous location", 5, 1, 6},
      {"an ordinary map is stored", 7, 1, 7},
      {"no map (877 and up) is stored", 877, 1, 877},
      {"a location that is not valid is not stored", 7, 0, 6},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    UiChSummaryInit(&record);
    ASSERT_TRUE(UiChSummaryUpdate(&record, Values()));
    UiChSummaryValues v = Values();
    v.mapId = c.mapId;
    v.mapParam = 1;
    v.locationValid = c.locationValid;
    ++v.level;  // something else changed
    EXPECT_TRUE(UiChSummaryUpdate(&record, v));
    EXPECT_EQ(record.mapId, c.wantMap);
    EXPECT_EQ(record.mapParam, c.wantMap == 6 ? 900u : 1u);
    EXPECT_EQ(record.level, 13u);
    // Values that would leave the record as it is are no change, even
    // when their location is one the record does not take.
    EXPECT_FALSE(UiChSummaryUpdate(&record, v));
  }
}

TEST_F(UiChSummaryUpdateTest, APvpCharacterOfChapterOneIsStoredAsChapterZero) {
  UiChSummaryValues v = Values();
  v.pvp = 1;
  v.chapter = 1;
  EXPECT_TRUE(UiChSummaryUpdate(&record, v));
  EXPECT_EQ(record.chapter, 0u);
  EXPECT_FALSE(UiChSummaryUpdate(&record, v)) << "the same values are no change";
  v.pvp = 0;
  EXPECT_TRUE(UiChSummaryUpdate(&record, v));
  EXPECT_EQ(record.chapter, 1u);
}

TEST_F(UiChSummaryUpdateTest, AtMostFiveItemsAreKept) {
  UiChSummaryValues v = Values();
  v.itemCount = 6;
  EXPECT_TRUE(UiChSummaryUpdate(&record, v));
  EXPECT_EQ(record.items.size(), 5u);
  EXPECT_FALSE(UiChSummaryUpdate(&record, v));
}

TEST(UiChSummaryReaders, CompositesProfessionAndGuildHall) {
  UiChSummary r = Filled();
  u32 id = 7, colour = 7, flags = 7;
  EXPECT_TRUE(UiChSummaryGetComposite(r, 1, &id, &colour, &flags));
  EXPECT_EQ(id, 11u);
  EXPECT_EQ(colour, 7u);
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(UiChSummaryGetComposite(r, 0, &id, &colour, nullptr));
  EXPECT_EQ(id, 9u);
  EXPECT_EQ(colour, 0x2345u);
  EXPECT_FALSE(UiChSummaryGetComposite(r, 2, &id, &colour, &flags));
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(colour, 0u);
  EXPECT_EQ(flags, 0u);
  EXPECT_ASSERT(UiChSummaryGetComposite(r, 0, nullptr, &colour, &flags), "compositeId");
  EXPECT_ASSERT(UiChSummaryGetComposite(r, 0, &id, nullptr, &flags), "color");

  r.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, 6) |
                 CharCliAppearancePack(CHAR_LOOK_SEX, 1);
  EXPECT_EQ(UiChSummaryGetProfession(r), 6u);

  EXPECT_TRUE(UiChSummaryHasGuildHall(r));
  r.guildHall[0] = r.guildHall[3] = 0;
  EXPECT_FALSE(UiChSummaryHasGuildHall(r));
  r.guildHall[2] = 1;
  EXPECT_TRUE(UiChSummaryHasGuildHall(r));
}

}  // namespace
