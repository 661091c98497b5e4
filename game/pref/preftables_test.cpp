#include "game/pref/preftables.h"

#include <cstdlib>
#include <set>
#include <string>

#include "base/os/sysinfo.h"
#include "tools/testing/qvtest.h"

namespace {

// Value rows by name, as the store addresses them.
constexpr u32 LANGUAGE = 10, LANGUAGE_AUDIO = 11, SCREEN_SIZE_X = 14, VOL_MUSIC = 27,
              WINDOW_POS_X = 30, CAMERA_FOV = 36, SKILL_SORT = 17, DISTRICT = 3;

TEST(PrefTables, KeysAreUniquePerFamilyAndLookupsFindThem) {
  struct Family {
    const char* name;
    u32 count;
    u32 (*key)(u32 index);
    u32 (*find)(u32 key);
  } families[] = {
      {"flag", PREF_FLAGS, [](u32 i) { return PrefGetFlagInfo(i)->key; }, PrefFlagFindKey},
      {"value", PREF_VALUES, [](u32 i) { return PrefGetValueInfo(i)->key; }, PrefValueFindKey},
      {"window", PREF_WINDOWS, [](u32 i) { return PrefGetWindowInfo(i)->key; }, PrefWindowFindKey},
  };
  for (const Family& family : families) {
    std::set<u32> keys;
    for (u32 i = 0; i < family.count; ++i) {
      EXPECT_TRUE(keys.insert(family.key(i)).second) << family.name << " key used twice: " << i;
      EXPECT_EQ(family.find(family.key(i)), i) << family.name;
    }
  }
  EXPECT_EQ(PrefFlagFindKey(44), PREF_FLAGS) << "no flag has key 44";
  EXPECT_EQ(PrefWindowFindKey(2), PREF_WINDOWS) << "no window has key 2";
  EXPECT_EQ(PrefValueFindKey(1000), PREF_VALUES);
}

TEST(PrefTables, IterationByLocation) {
  auto count = [](auto next, u32 location) {
    u32 found = 0;
    for (u32 position = 0; next(location, &position); ++position)
      ++found;
    return found;
  };
  struct Case {
    const char* family;
    u32 location, expected;
    u32 counted;
  } cases[] = {
      {"enum", PREF_LOCATION_LOCAL, 8, count(PrefEnumNextAt, PREF_LOCATION_LOCAL)},
      {"enum", PREF_LOCATION_ACCT, 0, count(PrefEnumNextAt, PREF_LOCATION_ACCT)},
      {"string", PREF_LOCATION_CHAR, 0, count(PrefStringNextAt, PREF_LOCATION_CHAR)},
      {"string", PREF_LOCATION_LOCAL, 2, count(PrefStringNextAt, PREF_LOCATION_LOCAL)},
      {"value", PREF_LOCATION_CHAR, 0, count(PrefValueNextAt, PREF_LOCATION_CHAR)},
      {"value", PREF_LOCATION_ACCT, 10, count(PrefValueNextAt, PREF_LOCATION_ACCT)},
      {"flag", PREF_LOCATION_CHAR, 8, count(PrefFlagNextAt, PREF_LOCATION_CHAR)},
      {"flag", PREF_LOCATION_LOCAL, 24, count(PrefFlagNextAt, PREF_LOCATION_LOCAL)},
      {"window", PREF_LOCATION_LOCAL, 1, count(PrefWindowNextAt, PREF_LOCATION_LOCAL)},
      {"window", PREF_LOCATION_CHAR, 1, count(PrefWindowNextAt, PREF_LOCATION_CHAR)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.counted, c.expected) << c.family << " at location " << c.location;
  u32 position = 0;
  ASSERT_NE(PrefWindowNextAt(PREF_LOCATION_LOCAL, &position), nullptr);
  EXPECT_EQ(position, 70u);
  EXPECT_EQ(PrefGetWindowInfo(50)->flags, PREF_WINDOW_VISIBLE);
  EXPECT_EQ(PrefGetWindowInfo(51)->flags, 0u);
}

TEST(PrefTables, ClampsKeepRangesAndLanguages) {
  const u32 system = u32(OsGetDefaultLanguage());
  struct Case {
    u32 pref, value, expected;
  } cases[] = {
      {SCREEN_SIZE_X, 600, 640},
      {SCREEN_SIZE_X, 0xFFFFFFFF, 0xFFFFFFFF},
      {WINDOW_POS_X, 0x80000000, 0},
      {VOL_MUSIC, 101, 0},
      {VOL_MUSIC, 100, 100},
      {CAMERA_FOV, 40, 50},
      {LANGUAGE, 12, system == 7 ? 0 : system},
      {LANGUAGE, 7, 0},
      {LANGUAGE, 17, 17},
      {LANGUAGE, 10, 10},
      {LANGUAGE_AUDIO, 6, LangValidate(system)},
      {LANGUAGE_AUDIO, 7, 7},
      {DISTRICT, 12345, 12345},  // no clamp
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrefClampValue(c.pref, c.value), c.expected) << "pref " << c.pref << " " << c.value;
}

TEST(PrefTables, MappingsAndRowsByIndex) {
  const PrefMapping* table = nullptr;
  u32 count = 0;
  PrefGetValueInfo(SKILL_SORT)->getMappingProc(SKILL_SORT, &table, &count);
  ASSERT_EQ(count, 8u);
  EXPECT_EQ(table[3].clientValue, 3u);
  EXPECT_EQ(table[3].storedValue, 7u);
  EXPECT_EQ(PrefGetValueInfo(VOL_MUSIC)->getMappingProc, nullptr);
  EXPECT_EQ(std::u16string(PrefGetEnumInfo(6)->name), u"UiScale");
  EXPECT_EQ(PrefGetEnumInfo(6)->values[0], 0xFFFFFFFFu);
  EXPECT_EQ(std::u16string(PrefGetFlagInfo(46)->name), u"Windowed");
  EXPECT_EQ(PrefGetFlagInfo(0)->name, nullptr);
  EXPECT_EQ(PrefGetStringInfo(1)->flags, PREF_STRING_CASE_SENSITIVE);
  EXPECT_ASSERT(PrefGetEnumInfo(8), "pref < arrsize(s_enumInfo)");
  EXPECT_ASSERT(PrefGetFlagInfo(93), "pref < arrsize(s_flagInfo)");
  EXPECT_ASSERT(PrefGetValueInfo(41), "pref < arrsize(s_valueInfo)");
  EXPECT_ASSERT(PrefGetWindowInfo(102), "pref < arrsize(s_windowInfo)");
}

}  // namespace
