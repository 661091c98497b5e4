// The accessors: the values the game fixes, and what the accessors compute
// from loaded rows (skill values, bar conflicts, sealed decks, team colours,
// credits, string files).
#include "game/const/const.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/text/text.h"
#include "game/const/constemb.h"
#include "game/const/conststartup.h"
#include "game/const/consttest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using ConstValues = ConstTablesTest;

TEST_F(ConstValues, FixedPerProfession) {
  struct Case {
    u32 profession, hair, skin, chapter, name;
  };
  const Case CASES[] = {
      {1, 24, 22, 0, 2041}, {2, 27, 21, 0, 2042},  {3, 24, 20, 0, 2043}, {4, 28, 20, 0, 2044},
      {5, 30, 18, 0, 2045}, {6, 30, 22, 0, 2046},  {7, 7, 6, 2, 2047},   {8, 7, 7, 2, 2048},
      {9, 16, 8, 3, 31548}, {10, 16, 8, 3, 31549},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.profession);
    EXPECT_EQ(ConstCharGetHairColorCount(c.profession), c.hair);
    EXPECT_EQ(ConstCharGetSkinColorCount(c.profession), c.skin);
    EXPECT_EQ(ConstCharGetProfessionChapter(c.profession), c.chapter);
    EXPECT_EQ(ConstCharGetProfessionName(c.profession), c.name);
  }
}

TEST_F(ConstValues, FixedPricesTextsAndCounts) {
  struct Service {
    u32 service, price;
  };
  for (const Service& s : {Service{0, 1000}, Service{1, 10000}, Service{2, 100000},
                           Service{6, 25000}, Service{14, 10000}}) {
    u32 price = 0, second = 7;
    ConstGuildGetService(s.service, &price, &second);
    EXPECT_EQ(price, s.price) << s.service;
    EXPECT_EQ(second, 0u);
  }
  EXPECT_ASSERT(ConstGuildGetService(GUILD_SERVICES, nullptr, nullptr), "service < GUILD_SERVICES");

  struct Feature {
    u32 feature, text;
  };
  for (const Feature& f : {Feature{1, 2073}, Feature{2, 2074}, Feature{44, 2074}, Feature{3, 2075},
                           Feature{45, 2075}, Feature{4, 2077}, Feature{5, 2076},
                           Feature{36, 78987}, Feature{0, TEXTSTRS}, Feature{131, TEXTSTRS}})
    EXPECT_EQ(ConstAccountGetFeatureText(f.feature), f.text) << f.feature;

  EXPECT_EQ(ConstGuildGetEmblemCount(), 174u);
  EXPECT_EQ(ConstGuildGetValidEmblemCount(), 172u);
  EXPECT_EQ(ConstGuildGetTabardPatternCount(), 9u);
  EXPECT_EQ(ConstGuildGetTabardShapeCount(), 32u);
  const u32 OBSERVE[] = {2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104};
  for (u32 type = 0; type < 10; ++type)
    EXPECT_EQ(ConstObserveGetCategoryName(type), OBSERVE[type]);
  EXPECT_EQ(ConstCharGetMercenaryHero(0), 28u);
  EXPECT_EQ(ConstCharGetMercenaryHero(7), 35u);
  EXPECT_EQ(ConstItemGetElementDescription(0), 2457u);
}

// Weeks begin on Monday at 15:00 UTC; week 0 began on 2001-06-04.
TEST_F(ConstValues, WeeklyRotationsTurnOnMondayAt1500Utc) {
  constexpr u64 MINUTE = 600000000ull;
  constexpr u64 FILETIME_2001 = 126227808000000000ull;
  constexpr u64 WEEK0 = FILETIME_2001 + 222660 * MINUTE;
  constexpr u64 WEEK = 10080 * MINUTE;
  struct Case {
    const char* when;
    u64 time;
    u32 a, b;
  };
  const Case CASES[] = {
      {"the minute before week 0", WEEK0 - MINUTE, 128, 30},
      {"week 0 begins", WEEK0, 12, 28},
      {"the minute after", WEEK0 + MINUTE, 12, 28},
      {"the last minute of week 0", WEEK0 + WEEK - MINUTE, 12, 28},
      {"week 1 begins", WEEK0 + WEEK, 130, 9},
      {"the minute before week 9", WEEK0 + 9 * WEEK - MINUTE, 128, 14},
      {"week 9", WEEK0 + 9 * WEEK, 12, 92},
      {"week 9 plus a minute", WEEK0 + 9 * WEEK + MINUTE, 12, 92},
      {"week 6", WEEK0 + 6 * WEEK + MINUTE, 23, 28},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(ConstGetWeeklyRotationAAt(c.time), c.a);
    EXPECT_EQ(ConstGetWeeklyRotationBAt(c.time), c.b);
  }
}

// With whole end values a level never lands on an exact half (2 d l = 15
// (2k + 1) has no whole solution), so the cases pin the rounding on both
// sides of one: x.466 down, x.533 up.
TEST_F(ConstValues, SkillValuesRoundToNearestAndStopAtZero) {
  struct Case {
    u32 level;
    s32 at0, at15, expected;
  };
  const Case CASES[] = {
      {0, 10, 40, 10},   // the level-0 value
      {15, 10, 40, 40},  // the level-15 value
      {1, 10, 40, 12},   // 12.0
      {1, 0, 52, 3},     // 3.466 down
      {1, 0, 53, 4},     // 3.533 up
      {1, 0, 112, 7},    // 7.466 down
      {1, 0, 113, 8},    // 7.533 up
      {3, 0, 12, 2},     // 2.4 down
      {9, 0, 1, 1},      // 0.6 up
      {16, 0, 15, 16},   // past level 15 the line goes on
      {5, 10, 1, 7},     // falling values
      {15, 0, -5, 0},    // below 0: 0
      {0, -3, 10, 0},    // a negative start
      {1, -1, 14, 0},    // exactly 0
      {2, -1, 14, 1},    // 1.0
      {5, 1, -2, 0},     // 0.0
  };
  for (const Case& c : CASES)
    EXPECT_EQ(ConstSkillScaleValue(c.level, c.at0, c.at15), c.expected)
        << c.level << ": " << c.at0 << ".." << c.at15;
}

const char* const TEAM_COLORS_SOURCE =
    "row\targb\tdark\tbrightness\thue\n"
    "0\t0xFF000000\t0xFF000001\t0.0\t0.0\n"
    "1\t0xFFFF0000\t0xFF800000\t0.1\t0.5\n"
    "7\t0xFF00FF00\t0xFF008000\t0.7\t3.5\n";

TEST_F(ConstValues, TeamColoursClampToTheLastEntry) {
  ConstTestLoad("teamcolor", TEAM_COLORS_SOURCE);
  struct Case {
    u32 index, argb, dark;
    float brightness;
  };
  const Case CASES[] = {
      {1, 0xFFFF0000, 0xFF800000, 0.1f},
      {7, 0xFF00FF00, 0xFF008000, 0.7f},
      {9, 0xFF00FF00, 0xFF008000, 0.7f},
      {0xFFFFFFFF, 0xFF00FF00, 0xFF008000, 0.7f},
      {3, 0, 0, 0.0f},  // a default row
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.index);
    u32 out = 1;
    EXPECT_EQ(ConstColorGetTeamColorDark(&out, c.index), &out);
    EXPECT_EQ(out, c.dark);
    EXPECT_EQ(*ConstColorGetTeamColor(&out, c.index), c.argb);
    EXPECT_FLOAT_EQ(ConstColorGetTeamColorName(c.index)[0], c.brightness);
    EXPECT_EQ(ConstColorGetTeamColorAdjust(c.index), ConstColorGetTeamColorName(c.index));
  }
  u32 out = 0;
  EXPECT_ASSERT(ConstColorGetTeamColorDark(&out, 0), "colorId");
}

// A dyed item's colour word packs as the average of its colours: one
// colour (however often) as its dye, the order of the digits no matter.
TEST_F(ConstValues, DyeWordsPackTheirColoursAverage) {
  ConstTestLoad("itemcolor",
                "row\tname\tmaterial0\n0\t3880\t0x808080\n50\t3881\t0x0000FF\n"
                "100\t3882\t0xFF0000\n");
  const u32 red = ConstItemColorPackDye(1), blue = ConstItemColorPackDye(2);
  ASSERT_NE(red, blue);
  struct Case {
    u32 word, packed;
  } cases[] = {{1, red}, {2, blue}, {0x11, red}, {0x222, blue}, {0, ConstItemColorPackDye(0)},
               {0xF, ConstItemColorPackDye(15)}};
  for (const Case& c : cases)
    EXPECT_EQ(ConstItemColorPackWord(c.word), c.packed) << std::hex << c.word;
  const u32 mixed = ConstItemColorPackWord(0x21);
  EXPECT_EQ(ConstItemColorPackWord(0x12), mixed);
  EXPECT_NE(mixed, red);
  EXPECT_NE(mixed, blue);
}

// Skills for the bar: 1 and 2 plain, 3 allows duplicates, 4 and 5 elite,
// 6, 7 and 8 of the limited kind, 9 of conflict kind 5 and 10 of kind 6.
void LoadBarSkills() {
  ConstTestLoad("skill",
                "row\tid\tflags\n"
                "1\t1\t0\n2\t2\t0\n3\t3\t0\n4\t4\t0x4\n5\t5\t0x4\n"
                "6\t6\t0x80000\n7\t7\t0x80000\n8\t8\t0x80000\n9\t9\t0\n10\t10\t0\n");
  ConstTestLoad("skillconflict",
                "row\tkind\tduplicates\n"
                "3\t0\t1\n9\t5\t0\n10\t6\t0\n");
  ConstSkillBuildTables();
}

TEST_F(ConstValues, BarConflictsOnEightKeys) {
  LoadBarSkills();
  struct Case {
    const char* what;
    u32 skill, key;
    u32 bar[8];
    u32 mask;
  };
  const Case CASES[] = {
      {"an empty bar", 1, 0, {}, 0},
      {"the same skill on another key", 1, 0, {0, 0, 1, 0, 0, 0, 0, 0}, 0x04},
      {"the same skill on the target key", 1, 2, {0, 0, 1, 0, 0, 0, 0, 0}, 0},
      {"twice where duplicates are allowed", 3, 0, {0, 3, 0, 0, 0, 0, 0, 0}, 0},
      {"other plain skills", 1, 0, {0, 2, 3, 6, 9, 10, 4, 0}, 0},
      {"a second elite", 4, 0, {0, 0, 0, 5, 0, 0, 0, 0}, 0x08},
      {"an elite replacing the other elite", 4, 3, {0, 0, 0, 5, 0, 0, 0, 0}, 0},
      {"the same elite again", 4, 0, {0, 4, 0, 0, 0, 0, 0, 0}, 0x02},
      {"a second limited skill", 6, 0, {0, 7, 0, 0, 0, 0, 0, 0}, 0},
      {"a third limited skill", 6, 0, {0, 7, 0, 0, 8, 0, 0, 0}, 0x12},
      {"a third limited skill over one of them", 6, 1, {0, 7, 0, 0, 8, 0, 0, 0}, 0},
      {"opposed kinds 5 and 6", 9, 0, {0, 0, 0, 0, 0, 0, 0, 10}, 0x80},
      {"opposed kinds 6 and 5", 10, 7, {9, 0, 0, 0, 0, 0, 0, 0}, 0x01},
      {"everything at once", 4, 0, {0, 4, 5, 0, 0, 0, 0, 0}, 0x06},
  };
  for (const Case& c : CASES)
    EXPECT_EQ(ConstSkillGetConflictMask(c.skill, c.key, c.bar), c.mask) << c.what;
}

TEST_F(ConstValues, SealedDecksDrawFromTheirPools) {
  LoadBarSkills();
  // Pools: profession 1 holds 1, 2, 4; profession 2 holds 6, 7; the common
  // pool (row SKILLS + 11) holds 9 and 10. Mission 5 is sealed, 6 draft.
  ConstTestLoad("skillconflict",
                "row\tkind\tduplicates\tlist\n"
                "3434\t0\t0\t1;2;4\n3435\t0\t0\t6;7\n3444\t0\t0\t9;10\n"
                "3445\t0\t0\t5\n3446\t0\t0\t6\n");
  const u32 noElites[5] = {0, 0, 0, 0, 0};
  const u32 oneElite[5] = {1, 0, 0, 0, 0};
  u32 out[8] = {};
  EXPECT_EQ(ConstSealedDeckGenerate(out, 0, 8, oneElite, 1, 0), 0u);
  const u32 drawn = ConstSealedDeckGenerate(out, 12345, 4, oneElite, 1, 0);
  const std::vector<u32> deck(out, out + drawn);
  EXPECT_EQ(deck, (std::vector<u32>{1, 10, 9, 4}));
  // The same seed draws the same deck; without elites 4 stays out.
  u32 again[8] = {};
  EXPECT_EQ(ConstSealedDeckGenerate(again, 12345, 4, oneElite, 1, 0), drawn);
  EXPECT_EQ(std::vector<u32>(again, again + drawn), deck);
  const u32 plain = ConstSealedDeckGenerate(again, 12345, 8, noElites, 1, 0);
  EXPECT_EQ(plain, 4u);  // 1, 2, 9, 10
  for (u32 i = 0; i < plain; ++i)
    EXPECT_NE(again[i], 4u);
  // Every profession: all seven skills at most once each.
  EXPECT_EQ(ConstSealedDeckGenerate(again, 99, 8, oneElite, CHAR_PROFESSIONS, 0), 7u);

  EXPECT_TRUE(ConstSealedDeckIsSealedMission(5));
  EXPECT_FALSE(ConstSealedDeckIsSealedMission(6));
  EXPECT_TRUE(ConstSealedDeckIsDraftMission(6));
  struct Allowed {
    u32 skill, deck, profession, elite;
    bool allowed;
  };
  for (const Allowed& a :
       {Allowed{6, 0, 1, 0, true}, Allowed{1, 1, 1, 0, true}, Allowed{6, 1, 1, 0, false},
        Allowed{6, 1, 2, 0, true}, Allowed{9, 1, 2, 0, true}, Allowed{4, 1, 1, 0, false},
        Allowed{4, 1, 1, 1, true}, Allowed{SKILLS, 1, 1, 1, false}})
    EXPECT_EQ(ConstSealedDeckIsSkillAllowed(a.skill, a.deck, a.profession, a.elite), a.allowed)
        << a.skill << " deck " << a.deck << " profession " << a.profession;
}

TEST_F(ConstValues, SkillIndexesFollowTheLoadedTable) {
  u32 count = 9;
  ConstSkillGetByProfession(1, &count);
  EXPECT_EQ(count, 0u);
  ConstTestLoad("skill",
                "row\tid\tprofession\n"
                "5\t5\t1\n2\t2\t1\n3\t3\t2\n9\t8\t1\n");  // row 9 is not skill 9: left out
  ConstSkillBuildTables();
  const u32* skills = ConstSkillGetByProfession(1, &count);
  EXPECT_EQ(std::vector<u32>(skills, skills + count), (std::vector<u32>{2, 5}));
  ConstSkillGetByProfession(2, &count);
  EXPECT_EQ(count, 1u);
  ConstSkillGetByProfession(CHAR_PROFESSIONS, &count);
  EXPECT_EQ(count, 0u);
}

TEST_F(ConstValues, CreditsEnumerateOneChapter) {
  // Rows 0 to 204 are default rows (chapter 0), so the table stays sorted.
  ConstTestLoad("credits",
                "row\tcreditChapter\tcreditName\n"
                "205\t1\t101\n206\t1\t102\n207\t3\t103\n208\t4\t104\n");
  struct Case {
    u32 chapter;
    std::vector<u32> names;
  };
  const Case CASES[] = {{1, {101, 102}}, {3, {103}}, {4, {104}}, {2, {}}, {5, {}}};
  for (const Case& c : CASES) {
    u32 cursor = 0;
    std::vector<u32> names;
    while (const ConstCredit* credit = ConstCreditsEnum(c.chapter, &cursor))
      names.push_back(credit->name);
    EXPECT_EQ(names, c.names) << c.chapter;
  }
  u32 cursor = 0, rows = 0;
  while (ConstCreditsEnum(0, &cursor))
    ++rows;
  EXPECT_EQ(rows, 205u);
}

TEST_F(ConstValues, WorldMapFilesInsideTheGrid) {
  ConstTestLoad("world",
                "row\tchunksX\tchunksY\tchunkFiles\tmissions\n"
                "0\t2\t1\t500;501\t0;1;2\n"
                "7\t1\t1\t700\t-\n");
  EXPECT_EQ(ConstWorldMapGetChunkFile(0, 1, 0), 501u);
  EXPECT_EQ(ConstWorldMapGetChunkFile(0, 2, 0), 0u);
  EXPECT_EQ(ConstWorldMapGetChunkFile(0, 0, 1), 0u);
  EXPECT_EQ(ConstWorldMapGetChunkFile(7, 0, 0), 0u);  // worlds above 6 have none
  EXPECT_EQ(ConstWorldMapGetParchmentFile(0, 0, 0), 0u);
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(0, &count);
  EXPECT_EQ(std::vector<u32>(missions, missions + count), (std::vector<u32>{0, 1, 2}));
  EXPECT_EQ(ConstWorldGetData(0)->chunksX, 2u);
}

TEST_F(ConstValues, AppearanceColourRecordsAreFiveBytes) {
  // Chapter 0, profession 1, sex 1 is row 3.
  ConstTestLoad("appearance",
                "row\thairColors\thairColorRecords\n"
                "3\t2\t0x04030201;0x105;0x0A090807;0x0B\n");
  EXPECT_EQ(ConstCharGetAppearanceRange(1, 0, 1, 1), 2u);
  EXPECT_EQ(ConstCharGetAppearanceRange(3, 0, 1, 1), 0u);
  u32 count = 0;
  const u8* records = ConstColorHairGetInfo(0, 1, 1, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::vector<u8>(records, records + 10),
            (std::vector<u8>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
  EXPECT_EQ(ConstColorSkinGetInfo(0, 1, 1, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(ConstValues, ColourFlagsFollowTheListLastAsked) {
  // Chapter 0, profession 1: sex 1 is row 3, sex 0 row 2. The flags are bit 8
  // of each record's second word; hair and skin remember their own list.
  ConstTestLoad("appearance",
                "row\thairColors\thairColorRecords\tskinColorRecords\n"
                "2\t1\t0x11;0x0\t0x22;0x100\n"
                "3\t3\t0x01;0x100;0x02;0x0;0x03;0x101\t\n");
  struct Case {
    u32 sex;
    std::vector<u32> hairFlags, skinFlags;
  };
  const Case CASES[] = {
      {1, {1, 0, 1}, {}},
      {0, {0}, {1}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.sex);
    u32 hairCount = 0, skinCount = 0;
    ConstColorHairGetInfo(0, c.sex, 1, &hairCount);
    ConstColorSkinGetInfo(0, c.sex, 1, &skinCount);
    ASSERT_EQ(hairCount, c.hairFlags.size());
    ASSERT_EQ(skinCount, c.skinFlags.size());
    for (u32 i = 0; i < hairCount; ++i)
      EXPECT_EQ(ConstColorHairGetFlags(i), c.hairFlags[i]) << i;
    for (u32 i = 0; i < skinCount; ++i)
      EXPECT_EQ(ConstColorSkinGetFlags(i), c.skinFlags[i]) << i;
  }
  // Past the list, and after a refused question, is the caller's fault.
  u32 count = 0;
  ConstColorHairGetInfo(0, 0, 1, &count);
  EXPECT_ASSERT(ConstColorHairGetFlags(count), "index < count");
  ConstColorSkinGetInfo(3, 0, 1, &count);
  EXPECT_ASSERT(ConstColorSkinGetFlags(0), "index < count");
}

TEST_F(ConstValues, FontRowsNameTheContentsFontFiles) {
  u32 manifestCount = 0;
  const u32* manifest = ConstManifestGetFiles(0, &manifestCount);
  const std::vector<u32> built(manifest, manifest + manifestCount);
  const ConstFontRange* ranges = ConstFontGetDefaultStyle();
  std::vector<bool> seen(2 * 6 * 10, false);
  for (u32 row = 0; row < CONST_FONTS; ++row) {
    SCOPED_TRACE(row);
    const ConstFontData* font = ConstFontGet(row);
    EXPECT_GT(font->extents[1], 0u);
    ASSERT_LT(font->set, 2u);
    ASSERT_LT(font->size, 6u);
    ASSERT_LT(font->number, 10u);
    u32 key = (font->set * 6 + font->size) * 10 + font->number;
    EXPECT_FALSE(seen[key]) << "two rows register the same font";
    seen[key] = true;
    EXPECT_NE(font->files[0], 0u);
    for (u32 file = 0; file < CONST_FONT_FILES; ++file) {
      if (!font->files[file])
        continue;
      EXPECT_NE(std::find(built.begin(), built.end(), font->files[file]), built.end())
          << "file " << font->files[file] << " is not built";
      EXPECT_LE(ranges[file].first, ranges[file].last) << file;
    }
  }
  // Korean gets the Hangul file; the other languages share set 0.
  EXPECT_EQ(ConstFontGet(0)->files[2], 0u);
  EXPECT_EQ(ConstFontGet(CONST_FONTS - 1)->files[2], 8202u);
  EXPECT_ASSERT(ConstFontGet(CONST_FONTS), "row < CONST_FONTS");
}

TEST_F(ConstValues, TextStyleColoursAsStartUpReadsThem) {
  // The start-up builds ARGB from the colour bytes third, second, first
  // (low byte to high) under alpha 255.
  auto argb = [](const ConstTextStyleData* style) {
    return 0xFF000000u | u32(style->red) << 16 | u32(style->green) << 8 | u32(style->blue);
  };
  struct Case {
    u32 style, font, colour;
  };
  const Case CASES[] = {
      {0, 0, 0xFFFFFFFF}, {2, 2, 0xFFFFE080}, {9, 0, 0xFFFFD700}, {14, 6, 0xFFFF3030},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.style);
    const ConstTextStyleData* style = ConstTextStyleGet(c.style);
    EXPECT_EQ(style->font, c.font);
    EXPECT_EQ(argb(style), c.colour);
  }
  for (u32 style = 0; style < CONST_TEXT_STYLES; ++style)
    EXPECT_LT(ConstTextStyleGet(style)->font, 10u) << style;
  EXPECT_ASSERT(ConstTextStyleGet(CONST_TEXT_STYLES), "style < CONST_TEXT_STYLES");
}

TEST_F(ConstValues, StringFilesOfEveryLanguage) {
  for (u32 language = 0; language < CONST_TEXT_LANGUAGES; ++language) {
    SCOPED_TRACE(language);
    const char16_t* const* files = ConstTextGetFile(language);
    ASSERT_TRUE(files);
    const bool used = language <= 10 || language == 17;
    for (u32 slot = 0; slot < CONST_TEXT_FILES; ++slot) {
      if (!used) {
        EXPECT_EQ(files[slot], nullptr);
        continue;
      }
      ASSERT_TRUE(files[slot]);
      EXPECT_EQ(ExtractArchiveFileId(files[slot]), ConstTextFileId(language, slot));
    }
  }
  // 99 files of 1024 strings hold every string id.
  EXPECT_GE(CONST_TEXT_FILES * CONST_TEXT_STRINGS_PER_FILE, TEXTSTRS);
  EXPECT_ASSERT(ConstTextGetFile(CONST_TEXT_LANGUAGES), "index < arrsize(s_fileId)");
  const u32* bits = ConstTextGetEncryptedIds();
  for (u32 word = 0; word < 3135; ++word)
    ASSERT_EQ(bits[word], 0u);
}

TEST_F(ConstValues, AttributesFromTheCompiledTable) {
  struct Case {
    u32 attribute, profession, flags;
  };
  const Case CASES[] = {{0, 5, 1}, {3, 5, 0}, {20, 1, 1}, {17, 1, 0}, {27, 11, 0}, {44, 10, 1}};
  for (const Case& c : CASES) {
    EXPECT_EQ(ConstAttribGetProfession(c.attribute), c.profession) << c.attribute;
    EXPECT_EQ(ConstAttribGetFlags(c.attribute), c.flags) << c.attribute;
    EXPECT_EQ(ConstAttribGetName(c.attribute), CONST_ATTRIB_NAME_FIRST + c.attribute);
    EXPECT_EQ(ConstAttribGetValueA(c.attribute), CONST_ATTRIB_DESCRIPTION_FIRST + c.attribute);
  }
  u32 primaries = 0;
  for (u32 a = 0; a < CHAR_ATTRIBS; ++a)
    primaries += ConstAttribGetFlags(a);
  EXPECT_EQ(primaries, 10u);
}

// Profession 1 adds 3 hair styles (sex 0) in race 0 and 2 in race 1; hair
// colours 4 and 1.
TEST_F(ConstValues, AppearanceChoicesSpanTheRaces) {
  ConstTestLoad("appearance",
                "row\thairColors\thairStyles\tskinColors\n"
                "2\t4\t3\t2\n3\t4\t5\t2\n24\t1\t2\t0\n");
  struct Case {
    u32 choice;
    bool found;
    u32 race, index;
  };
  const Case STYLES[] = {
      {0, true, 0, 0}, {2, true, 0, 2}, {3, true, 1, 0}, {4, true, 1, 1}, {5, false, 0, 0}};
  for (const Case& c : STYLES) {
    u32 race = 9, index = 9;
    EXPECT_EQ(ConstCharGetAppearanceFile(c.choice, 1, 0, &race, &index), c.found) << c.choice;
    EXPECT_EQ(race, c.race) << c.choice;
    EXPECT_EQ(index, c.index) << c.choice;
  }
  u32 race = 0, index = 0;
  EXPECT_TRUE(ConstCharGetAppearanceModel(4, 1, &race, &index));
  EXPECT_EQ(race, 1u);
  EXPECT_FALSE(ConstCharGetAppearanceComponent(2, 1, &race, &index));
  EXPECT_EQ(ConstCharGetCreationDefaults(1, 0, 1, 0), 1u);
  EXPECT_EQ(ConstCharGetCreationDefaults(1, 1, 1, 0), 4u);
  EXPECT_EQ(ConstCharGetCreationDefaults(1, 1, 1, 1), 6u);
  EXPECT_EQ(ConstCharGetCreationChoices(0, 1, 1), 4u);
  EXPECT_EQ(ConstCharGetCreationOrder(1, 0, 1), 1u);
}

TEST_F(ConstValues, CompositeBlitsAndCostumes) {
  // Item class 3 dresses component 2; profession 1, sex 0, blit 2,
  // component 2 is row ((1 x 2 + 0) x 6 + 2) x 8 + 2 = 114. Costume set 1:
  // bodies of professions 1 and 2 for piece 0, a hat for profession 3.
  std::string bodies = "500;501";
  for (u32 i = 2; i < 40; ++i)
    bodies += ";0";
  ConstTestLoad("composite",
                "row\tcomponent\trectangles\tcostumeBody\tcostumeHat\n"
                "1\t8\t-\t" +
                    bodies +
                    "\t0;0;600;0;0;0;0;0;0;0\n"
                    "3\t2\t-\t-\t-\n"
                    "114\t8\t0;0;128;64;128;0;256;64\t-\t-\n");
  EXPECT_EQ(ConstCompositeGetComponent(3), 2u);
  EXPECT_EQ(ConstCompositeGetComponent(0), 8u);  // a default row: none
  EXPECT_EQ(ConstCompositeGetComponent(1), 8u);
  u32 count = 0;
  const ConstBlitRect* rects = ConstCompositeGetBlit(1, 0, 2, 2, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(rects[1].x0, 128u);
  EXPECT_EQ(rects[1].x1, 256u);
  EXPECT_EQ(ConstCompositeGetBlit(1, 0, 2, 3, &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ConstCompositeGetBlitDims(2)->width, CONST_COMPOSITE_SCRATCH_WIDTH);
  EXPECT_EQ(ConstCompositeGetBlitDims(2)->height, CONST_COMPOSITE_SCRATCH_HEIGHT);
  struct Case {
    u32 composite, profession, body, hat;
  };
  for (const Case& c :
       {Case{501, 2, 1, 0}, Case{501, 1, 0, 0}, Case{501, 0, 1, 0}, Case{600, 3, 0, 1},
        Case{600, 0, 0, 1}, Case{999, 0, 0, 0}, Case{0, 0, 0, 0}}) {
    EXPECT_EQ(ConstCostumeFindBody(c.composite, c.profession), c.body) << c.composite;
    EXPECT_EQ(ConstCostumeFindHat(c.composite, c.profession), c.hat) << c.composite;
  }
  EXPECT_EQ(ConstCostumeGetBody(1, 0, 1), 501u);
  EXPECT_EQ(ConstCostumeGetBody(1, 3, 9), 0u);
  EXPECT_EQ(ConstCostumeGetHat(1, 2), 600u);
  EXPECT_EQ(ConstCostumeGetHat(2, 2), 0u);
}

TEST_F(ConstValues, KeyDefaultsAndAgreements) {
  const u32* keys = ConstPrefGetDefaults();
  for (u32 k = 0; k < CONST_KEYS; ++k)
    EXPECT_TRUE(keys[k] == k || keys[k] == 116 || keys[k] >= 128) << k;
  // (key, what it holds by default): bound, unbound, reserved.
  struct Case {
    u32 key;
    u32 value;
  };
  for (const Case& c : {Case{0, 137}, Case{20, 136}, Case{21, 128}, Case{22, 149}, Case{43, 135},
                        Case{89, 253}, Case{105, 136}, Case{115, 187}, Case{5, 5}, Case{91, 91},
                        Case{116, 116}, Case{44, 116}, Case{64, 116}, Case{114, 116}})
    EXPECT_EQ(keys[c.key], c.value) << c.key;
  u32 bound = 0, reserved = 0;
  for (u32 k = 0; k < CONST_KEYS; ++k) {
    bound += keys[k] >= 128;
    reserved += k != 116 && keys[k] == 116;
  }
  EXPECT_EQ(bound, 69u);
  EXPECT_EQ(reserved, 16u);
  for (u32 territory = 0; territory < CONST_TERRITORIES; ++territory)
    EXPECT_EQ(ConstEulaGet(territory)->territory, territory);
  EXPECT_ASSERT(ConstEulaGet(CONST_TERRITORIES), "index < arrsize(s_eula)");
}

// The digits and the unit each time format chooses, as the coded text of
// the content's time texts.
TEST_F(ConstValues, TimesAsCodedText) {
  PropContext* previous = PropContextGet();
  PropContext* context = PropContextCreate(0);
  PropContextSet(context);
  auto literal = [](u32 id, const char16_t* text) {
    return std::u16string(TextEncodeParams(id, 7, text));
  };
  auto units = [](u32 unit, u32 count) {
    return std::u16string(TextEncodeParams(CONST_TEXT_TIME_UNITS + unit, 1, count));
  };
  // 2026-12-15 09:05 and 21:40 UTC.
  constexpr u64 SECOND = 10000000ull;
  constexpr u64 MORNING = 134417991000000000ull;  // 2026-12-15 09:05:00
  constexpr u64 EVENING = MORNING + (12 * 3600 + 35 * 60) * SECOND;
  struct Clock {
    u64 time;
    u32 flags;
    u32 id;
    const char16_t* text;
  };
  const Clock CLOCKS[] = {
      {MORNING, CONST_TIME_UTC | CONST_TIME_24H, CONST_TEXT_TIME_LITERAL, u"9:05"},
      {MORNING, CONST_TIME_UTC | CONST_TIME_24H | CONST_TIME_LEADING_ZERO, CONST_TEXT_TIME_LITERAL,
       u"09:05"},
      {EVENING, CONST_TIME_UTC | CONST_TIME_24H, CONST_TEXT_TIME_LITERAL, u"21:40"},
      {EVENING, CONST_TIME_UTC, CONST_TEXT_TIME_LITERAL, u"9:40"},
      {EVENING, CONST_TIME_UTC | CONST_TIME_AMPM, CONST_TEXT_TIME_PM, u"9:40"},
      {MORNING, CONST_TIME_UTC | CONST_TIME_AMPM, CONST_TEXT_TIME_AM, u"9:05"},
      {MORNING, CONST_TIME_UTC | CONST_TIME_AMPM | CONST_TIME_24H, CONST_TEXT_TIME_LITERAL,
       u"9:05"},
      {MORNING - 9 * 3600 * SECOND, CONST_TIME_UTC | CONST_TIME_AMPM, CONST_TEXT_TIME_AM, u"12:05"},
  };
  for (const Clock& c : CLOCKS) {
    EXPECT_EQ(std::u16string(ConstTimeFormatClock(c.time, c.flags)), literal(c.id, c.text))
        << c.flags;
    TextFreeScratchBuffers();
  }
  struct Elapsed {
    u32 seconds;
    std::u16string expected;
  };
  const Elapsed ELAPSED[] = {{59, units(0, 59)},
                             {60, units(1, 1)},
                             {7199, units(2, 1)},
                             {86400 * 3, units(3, 3)},
                             {31556926, units(6, 1)}};
  for (const Elapsed& e : ELAPSED) {
    EXPECT_EQ(std::u16string(ConstTimeFormatElapsed(e.seconds)), e.expected) << e.seconds;
    TextFreeScratchBuffers();
  }
  EXPECT_EQ(std::u16string(ConstTimeFormatElapsedDesc({4, 2})), units(4, 2));
  EXPECT_EQ(std::u16string(ConstTimeFormatDuration(65)),
            literal(CONST_TEXT_TIME_LITERAL, u"01:05"));
  EXPECT_EQ(std::u16string(ConstTimeFormatDuration(3600 + 61)),
            literal(CONST_TEXT_TIME_LITERAL, u"1:01:01"));
  TextFreeScratchBuffers();
  PropContextSet(previous);
  PropContextDestroy(context);
}

TEST_F(ConstValues, CountriesInCodeOrder) {
  EXPECT_STREQ(ConstCountryGetCode(0), "AD");
  EXPECT_STREQ(ConstCountryGetCode(CONST_COUNTRIES - 1), "ZW");
  EXPECT_EQ(ConstCountryGetCode(CONST_COUNTRIES), nullptr);
  EXPECT_EQ(ConstCountryGetName(CONST_COUNTRIES), nullptr);
  for (u32 i = 1; i < CONST_COUNTRIES; ++i) {
    ASSERT_EQ(std::strlen(ConstCountryGetCode(i)), 2u);
    EXPECT_LT(std::strcmp(ConstCountryGetCode(i - 1), ConstCountryGetCode(i)), 0) << i;
  }
}

TEST_F(ConstValues, KeyTextsByNameOrNumber) {
  PropContext* previous = PropContextGet();
  PropContext* context = PropContextCreate(0);
  PropContextSet(context);
  struct Case {
    u32 key;
    std::u16string expected;
  };
  const Case CASES[] = {
      {0, TextEncode(CONST_TEXT_KEY_FIRST + 0)},                // Alt
      {65, TextEncode(CONST_TEXT_KEY_FIRST + 65)},              // A
      {115, TextEncode(CONST_TEXT_KEY_FIRST + 115)},            // right Ctrl
      {16, TextEncodeParams(CONST_TEXT_KEY_UNNAMED, 1, 16)},    // no name
      {116, TextEncodeParams(CONST_TEXT_KEY_UNNAMED, 1, 116)},  // reserved
      {141, TextEncodeParams(CONST_TEXT_ACTION_NAME, 1, 141)},  // an action
      {297, TextEncodeParams(CONST_TEXT_ACTION_NAME, 1, 297)},
  };
  for (const Case& c : CASES)
    EXPECT_EQ(std::u16string(ConstKeyGetText(c.key)), c.expected) << c.key;
  EXPECT_EQ(std::u16string(ConstKeyGetInfo(128)),
            std::u16string(TextEncodeParams(CONST_TEXT_ACTION_INFO, 1, 128)));
  EXPECT_ASSERT(ConstKeyGetInfo(127), "key >= CONST_KEY_FIRST");
  EXPECT_ASSERT(ConstKeyGetInfo(298), "key < CONST_KEY_TERM");
  TextFreeScratchBuffers();
  PropContextSet(previous);
  PropContextDestroy(context);
}

// Book pages are four words each, numbered from the pool's start; a book
// whose list does not start on a page boundary still yields only whole
// pages inside its list.
TEST_F(ConstValues, BookPagesStayInsideTheirLists) {
  ConstTestLoad("book",
                "row\tbook\ttitle\tpages\n"
                "0\t0\t2610\t1;0;0;12296;2;1;0;12297\n");
  const ConstBookData* book = ConstItemGetBook(0);
  EXPECT_EQ(book->pageStart, 0u);
  EXPECT_EQ(book->pageTerm, 2u);
  ASSERT_TRUE(ConstItemGetBookPage(1));
  EXPECT_EQ(ConstItemGetBookPage(1)->fileId, 12297u);
  EXPECT_EQ(ConstItemGetBookPage(2), nullptr);

  // A list placed at word 1 of the pool: page 0 would start before it.
  const ConstTableSchema& schema = *ConstTableGetSchema(CONST_TABLE_BOOK);
  ConstWriteTable table = ConstWriteEmpty(schema);
  std::string error;
  ASSERT_TRUE(ConstWriteAddRow(schema, &table, 0, {{"pages", {9, 1, 2, 3, 4, 5, 6, 7}}}, &error))
      << error;
  table.records[0].words[5] = 1;  // offset 1, count 4: one page at words 1..4
  table.records[0].words[6] = 4;
  const std::vector<u8> bytes = ConstWriteBytes(table);
  ASSERT_TRUE(ConstTableLoad(CONST_TABLE_BOOK, bytes.data(), u32(bytes.size())));
  EXPECT_EQ(ConstItemGetBookPage(0), nullptr);
  EXPECT_EQ(ConstItemGetBookPage(1), nullptr);
}

}  // namespace
