// The district chooser's lists: the compact list's items in the order they
// are added, the selection dialog's regions, languages and numbers, and the
// territory and language rules behind them.
#include "game/ui/uidistrict.h"

#include <gtest/gtest.h>

#include "tools/testing/qvtest.h"

namespace uidistrict_test {
namespace {

constexpr u32 ANY = UI_DISTRICT_KIND_ANY;
constexpr u32 NUM = UI_DISTRICT_KIND_NUMBER;
constexpr u32 MORE = UI_DISTRICT_ITEM_MORE;

u32 Item(s32 territory, s32 language, u32 kind, u32 number = 0) {
  return UiDistrictItem(territory, language, kind, number);
}

UiDistrictListInputs Inputs(UiDistrict current, bool known, u32 count, s32 home) {
  UiDistrictListInputs in{};
  in.current = current;
  in.pending = current;
  in.countsKnown = known;
  in.count = count;
  in.textLanguage = 0;
  in.missionType = 0;
  in.homeTerritory = home;
  in.lastTerritory = 7;
  in.lastLanguage = 18;
  return in;
}

TEST(UiDistrictItem, PacksSignedTerritoryAndLanguage) {
  EXPECT_EQ(Item(7, 18, UI_DISTRICT_KIND_MORE), MORE);
  const u32 international = Item(-2, 3, NUM, 4095);
  EXPECT_EQ(UiDistrictItemTerritory(international), -2);
  EXPECT_EQ(UiDistrictItemLanguage(international), 3);
  EXPECT_EQ(UiDistrictItemKind(international), NUM);
  EXPECT_EQ(UiDistrictItemNumber(international), 4095u);
}

TEST(UiDistrictCompactItems, InTheOrderTheyAreAdded) {
  struct Case {
    const char* what;
    UiDistrictListInputs in;
    std::vector<u32> items;
  };
  UiDistrictListInputs pendingOther = Inputs({5, 2, 3, 2}, true, 2, 2);
  pendingOther.pending = {5, 2, 0, 0};
  UiDistrictListInputs pendingHigh = Inputs({5, 0, 0, 1}, true, 2, 0);
  pendingHigh.pending = {5, 0, 0, 6};
  UiDistrictListInputs pendingNone = Inputs({5, 0, 0, 1}, true, 2, 0);
  pendingNone.pending = {UI_DISTRICT_NO_MISSION, 2, 0, 0};
  UiDistrictListInputs german = Inputs({5, 2, 0, 1}, true, 1, 2);
  german.textLanguage = 3;
  UiDistrictListInputs onlyInternational = Inputs({5, 0, 0, 1}, false, 0, 0);
  onlyInternational.missionType = 19;
  UiDistrictListInputs fromInternational = Inputs({5, -2, 0, 1}, false, 0, 2);
  fromInternational.lastTerritory = 2;
  fromInternational.lastLanguage = 9;
  UiDistrictListInputs lastUnusable = fromInternational;
  lastUnusable.lastLanguage = 8;  // territory 2 keeps no district of language 8
  lastUnusable.textLanguage = 3;
  const Case cases[] = {
      {"unknown counts: any district and district 1",
       Inputs({5, 0, 0, 1}, false, 7, 0),
       {Item(0, 0, ANY), Item(0, 0, NUM, 1), Item(-2, 0, ANY), MORE}},
      {"a count below 1 counts as 1", Inputs({5, 5, 7, 1}, true, 0, 5),
       {Item(5, 7, ANY), Item(5, 7, NUM, 1)}},
      {"known counts, then the international entry and more regions",
       Inputs({5, 0, 0, 1}, true, 3, 0),
       {Item(0, 0, ANY), Item(0, 0, NUM, 1), Item(0, 0, NUM, 2), Item(0, 0, NUM, 3),
        Item(-2, 0, ANY), MORE}},
      {"the current district above the count", Inputs({5, 0, 0, 5}, true, 2, 0),
       {Item(0, 0, ANY), Item(0, 0, NUM, 1), Item(0, 0, NUM, 2), Item(0, 0, NUM, 5),
        Item(-2, 0, ANY), MORE}},
      {"a pending district of another language, and English of the territory", pendingOther,
       {Item(2, 3, ANY), Item(2, 3, NUM, 1), Item(2, 3, NUM, 2), Item(2, 0, ANY),
        Item(2, 0, ANY), Item(-2, 0, ANY), MORE}},
      {"a pending number above the count", pendingHigh,
       {Item(0, 0, ANY), Item(0, 0, NUM, 1), Item(0, 0, NUM, 2), Item(0, 0, NUM, 6),
        Item(-2, 0, ANY), MORE}},
      {"a pending district of no mission", pendingNone,
       {Item(0, 0, ANY), Item(0, 0, NUM, 1), Item(0, 0, NUM, 2), Item(-2, 0, ANY), MORE}},
      {"the interface language's districts of the territory", german,
       {Item(2, 0, ANY), Item(2, 0, NUM, 1), Item(2, 3, ANY), Item(-2, 0, ANY), MORE}},
      {"an international-only mission offers nothing else", onlyInternational,
       {Item(0, 0, ANY), Item(0, 0, NUM, 1)}},
      {"from the international district, the last visited one", fromInternational,
       {Item(-2, 0, ANY), Item(-2, 0, NUM, 1), Item(2, 9, ANY), MORE}},
      {"a last visited district that no longer reads: the home territory's", lastUnusable,
       {Item(-2, 0, ANY), Item(-2, 0, NUM, 1), Item(2, 3, ANY), MORE}},
      {"a home territory with one region and language: no more regions",
       Inputs({5, 6, 7, 2}, true, 2, 6), {Item(6, 7, ANY), Item(6, 7, NUM, 1), Item(6, 7, NUM, 2)}},
      {"the territory's own language is another pair", Inputs({5, 5, 0, 1}, false, 0, 5),
       {Item(5, 0, ANY), Item(5, 0, NUM, 1), MORE}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiDistrictCompactItems(c.in), c.items) << c.what;
}

TEST(UiDistrictLists, RegionsInTheirOwnOrder) {
  struct Case {
    s32 home;
    std::vector<u32> regions;
  };
  const Case cases[] = {
      {0, {0, 4, 3, 5}},  // America, Europe, Asia, international: never by their texts
      {2, {0, 4, 3, 5}},
      {5, {2}},
      {6, {1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiDistrictRegionItems(c.home), c.regions) << "home " << c.home;
}

TEST(UiDistrictLists, LanguagesOfARegionWithTheTerritoriesOwn) {
  struct Case {
    u32 region;
    s32 home;
    std::vector<s32> languages;
  };
  const Case cases[] = {
      {3, 0, {1, 6, 8}},  // territory 3 shows language 6 whatever its list says
      {4, 0, {0, 2, 3, 4, 5, 9, 10}},
      {0, 0, {0}},
      {5, 0, {0}},
      {2, 5, {7}},
      {3, 5, {}},  // no territory of the region is compatible
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiDistrictLanguageItems(c.region, c.home), c.languages) << "region " << c.region;
}

TEST(UiDistrictLists, NumbersAndTheTerritoryOfASelection) {
  EXPECT_EQ(UiDistrictNumberItems(false, 5, 0), (std::vector<u32>{0, 1}));
  EXPECT_EQ(UiDistrictNumberItems(true, 3, 2), (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_EQ(UiDistrictNumberItems(true, 3, 7), (std::vector<u32>{0, 1, 2, 3, 7}));
  struct Case {
    u32 region;
    s32 language;
    s32 territory;
  };
  const Case cases[] = {
      {0, 0, 0},  {1, 7, 6},  {2, 7, 5},  {3, 1, 1},  {3, 6, 3},   {3, 8, 4},
      {3, 0, 7},  {4, 3, 2},  {5, 0, -2}, {6, 0, 7},  {0, 18, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiDistrictTerritoryOf(c.region, c.language), c.territory)
        << c.region << " " << c.language;
  const s32 forced[][3] = {{1, 0, 1}, {3, 0, 6}, {4, 2, 8}, {5, 0, 7}, {6, 3, 7},
                           {0, 3, 3}, {2, 9, 9}, {-2, 4, 4}};
  for (const auto& f : forced)
    EXPECT_EQ(UiDistrictForcedLanguage(f[0], f[1]), f[2]) << f[0] << " " << f[1];
  const s32 regions[][2] = {{-2, 5}, {0, 0}, {1, 3}, {2, 4}, {3, 3}, {4, 3}, {5, 2}, {6, 1}};
  for (const auto& r : regions)
    EXPECT_EQ(UiDistrictRegionOf(r[0]), u32(r[1])) << r[0];
  // Territories a server may name that have no region: no region (the
  // chooser then labels its entry without one).
  for (const s32 t : {7, -1, -3, 255})
    EXPECT_EQ(UiDistrictRegionOf(t), UI_DISTRICT_REGIONS) << t;
}

// What the selection dialog answers for its three lists: the territory of
// the region and language, the language that territory's districts use;
// a part that is none leaves the territory and language none.
TEST(UiDistrictOfSelection, TerritoryAndLanguageFromTheLists) {
  struct Case {
    u32 region;
    s32 language, number;
    UiDistrict district;
  };
  const Case cases[] = {
      {0, 0, 2, {9, 0, 0, 2}},
      {4, 3, 0, {9, 2, 3, 0}},
      {4, 7, 1, {9, 2, 0, 1}},  // not a language of territory 2's districts
      {3, 6, 1, {9, 3, 0, 1}},
      {3, 2, 1, {9, UI_DISTRICT_NO_TERRITORY, UI_DISTRICT_NO_LANGUAGE, 1}},
      {5, 0, 0, {9, -2, 0, 0}},
      {UI_DISTRICT_REGIONS, 0, 0, {9, UI_DISTRICT_NO_TERRITORY, UI_DISTRICT_NO_LANGUAGE, 0}},
      {0, UI_DISTRICT_NO_LANGUAGE, -1,
       {9, UI_DISTRICT_NO_TERRITORY, UI_DISTRICT_NO_LANGUAGE, -1}},
  };
  for (const Case& c : cases) {
    const UiDistrict d = UiDistrictOfSelection(9, c.region, c.language, c.number);
    EXPECT_EQ(d, c.district) << c.region << " " << c.language << " " << c.number << " -> "
                             << d.territory << " " << d.language;
  }
}

}  // namespace
}  // namespace uidistrict_test
