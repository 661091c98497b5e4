// Chapters and worlds, effects and visuals, tournaments, observing, feats,
// credits, account features, the weekly rotations and the string files.
#include <cstring>
#include <iterator>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "game/const/const.h"
#include "game/const/constint.h"
#include "game/const/constqct.h"
#include "platform/sys/clock.h"

namespace IConstMisc {

constexpr u32 WORLD_MAP_WORLDS = 7;  // worlds 0 to 6 have world-map images
constexpr u32 AURAS = 256;
constexpr u32 GLOWS = 256;
constexpr u32 NPC_BANGS = 256;
constexpr u32 TOURNAMENT_ROUNDS = 103;
constexpr u32 TOURNAMENT_STATUSES = 103;
constexpr u32 TOURNAMENT_TICKETS = 32;
constexpr u32 ACCOUNT_FEATURES = 132;

constexpr u32 OBSERVE_CATEGORY_NAME[] = {2663, 2664, 2665, 2666, 2667,
                                          2668, 2669, 65454, 69103, 69104};

constexpr u32 ROTATION_A[] = {12, 130, 25, 24, 131, 129, 23, 132, 128};
constexpr u32 ROTATION_B[] = {28, 9, 14, 92, 6, 30};
// 2001-01-01 00:00 UTC as a file time, and the first week's start in
// minutes after it (a Monday, 15:00 UTC).
constexpr u64 FILETIME_2001 = 126227808000000000ull;
constexpr u64 FILETIME_PER_MINUTE = 600000000ull;
constexpr s64 ROTATION_START_MINUTES = 222660;
constexpr s64 MINUTES_PER_WEEK = 10080;

const u32* Row(u32 table, u32 index, u32 count, const char* what) {
  ASSERTMSG(index < count, what);
  return ConstTableGetRow(table, index < count ? index : 0);
}

// Whole weeks since the first rotation week (negative before it).
s64 RotationWeek(u64 fileTime) {
  const s64 minutes = fileTime >= FILETIME_2001
                          ? s64((fileTime - FILETIME_2001) / FILETIME_PER_MINUTE)
                          : -s64((FILETIME_2001 - fileTime + FILETIME_PER_MINUTE - 1) /
                                 FILETIME_PER_MINUTE);
  const s64 since = minutes - ROTATION_START_MINUTES;
  return since >= 0 ? since / MINUTES_PER_WEEK : -((-since + MINUTES_PER_WEEK - 1) / MINUTES_PER_WEEK);
}

u32 Modulo(s64 value, u32 count) {
  const s64 m = value % s64(count);
  return u32(m < 0 ? m + count : m);
}

// Each used language's 99 file id names (3 characters each).
struct STextFiles {
  char16_t names[CONST_TEXT_LANGUAGES][CONST_TEXT_FILES][3];
  const char16_t* pointers[CONST_TEXT_LANGUAGES][CONST_TEXT_FILES];
  STextFiles() {
    for (u32 language = 0; language < CONST_TEXT_LANGUAGES; ++language) {
      const bool used = language <= 10 || language == 17;
      for (u32 slot = 0; slot < CONST_TEXT_FILES; ++slot) {
        FileIdToName(ConstTextFileId(language, slot), names[language][slot]);
        pointers[language][slot] = used ? names[language][slot] : nullptr;
      }
    }
  }
};

// Our content enciphers no string.
const u32 s_encryptedIds[(TEXTSTRS + 31) / 32] = {};
static_assert(sizeof(s_encryptedIds) / sizeof(u32) == 3135);

}  // namespace IConstMisc

using namespace IConstMisc;

const ConstChapterData* ConstMissionGetChapterData(u32 chapter) {
  static_assert(sizeof(ConstChapterData) == 3 * sizeof(u32));
  return reinterpret_cast<const ConstChapterData*>(
      Row(CONST_TABLE_CHAPTER, chapter, CHAPTERS, "chapter < arrsize(s_chapterData)"));
}

u32 ConstChapterGetName(u32 chapter) {
  return ConstMissionGetChapterData(chapter)->name;
}

u32 ConstChapterGetValue(u32 chapter) {
  return ConstChapterGetName(chapter);
}

u32 ConstChapterGetShortName(u32 chapter) {
  return ConstMissionGetChapterData(chapter)->shortName;
}

const ConstWorldData* ConstWorldGetData(u32 world) {
  static_assert(sizeof(ConstWorldData) == 48);
  return reinterpret_cast<const ConstWorldData*>(
      Row(CONST_TABLE_WORLD, world, WORLDS, "world < arrsize(s_worldData)"));
}

const u32* ConstWorldGetMissions(u32 world, u32* count) {
  const u32* row = Row(CONST_TABLE_WORLD, world, WORLDS, "world < arrsize(s_worldData)");
  return ConstTableGetList(CONST_TABLE_WORLD, row, 12, count);
}

namespace {
u32 WorldMapFile(u32 world, u32 x, u32 y, u32 listWord, u32 widthWord, u32 heightWord) {
  if (world >= WORLD_MAP_WORLDS)
    return 0;
  const u32* row = ConstTableGetRow(CONST_TABLE_WORLD, world);
  if (x >= row[widthWord] || y >= row[heightWord])
    return 0;
  u32 count = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_WORLD, row, listWord, &count);
  const u64 index = u64(y) * row[widthWord] + x;
  return index < count ? list[index] : 0;
}
}  // namespace

u32 ConstWorldMapGetChunkFile(u32 world, u32 x, u32 y) {
  return WorldMapFile(world, x, y, 14, 1, 2);
}

u32 ConstWorldMapGetParchmentFile(u32 world, u32 x, u32 y) {
  return WorldMapFile(world, x, y, 16, 3, 4);
}

u32 ConstWorldMapGetSatelliteFile(u32 world, u32 x, u32 y) {
  return WorldMapFile(world, x, y, 18, 6, 7);
}

const u32* ConstEffectGet(u32 effect) {
  return Row(CONST_TABLE_EFFECT, effect, EFFECTS, "index < arrsize(s_effect)");
}

const u32* ConstAuraGet(u32 aura) {
  return Row(CONST_TABLE_VISUAL, aura, AURAS, "index < arrsize(s_aura)");
}

const u8* ConstGlowGet(u32 glow) {
  static u8 s_glows[GLOWS][3];
  ASSERTMSG(glow < GLOWS, "index < arrsize(s_glow)");
  if (glow >= GLOWS)
    glow = 0;
  const u32 word = ConstTableGetRow(CONST_TABLE_VISUAL, glow)[1];
  for (u32 b = 0; b < 3; ++b)
    s_glows[glow][b] = u8(word >> (8 * b));
  return s_glows[glow];
}

const u32* ConstNpcBangGet(u32 marker) {
  return Row(CONST_TABLE_VISUAL, marker, NPC_BANGS, "index < arrsize(s_npcBang)") + 2;
}

namespace {
ConstStreakClass s_streaks[STREAK_CLASSES];
void BuildStreaks() {
  for (u32 i = 0; i < STREAK_CLASSES; ++i) {
    const u32* row = ConstTableGetRow(CONST_TABLE_VISUAL, i);
    ConstStreakClass& s = s_streaks[i];
    s.segments = row[6];
    std::memcpy(&s.fade, &row[7], sizeof(float));
    s.texture = row[8];
    s.red = u8(row[9]);
    s.green = u8(row[9] >> 8);
    s.blue = u8(row[9] >> 16);
    s.alpha = u8(row[9] >> 24);
  }
}
const bool s_streaksBuilt = (BuildStreaks(), true);
}  // namespace

void IConstVisualChanged() {
  BuildStreaks();
}

const ConstStreakClass* ConstStreakGetClass(u32 streakClass) {
  ASSERTMSG(streakClass < STREAK_CLASSES, "streakClass < STREAK_CLASSES");
  return &s_streaks[streakClass < STREAK_CLASSES ? streakClass : 0];
}

const u32* ConstStreakGetPair(u32 pair) {
  return Row(CONST_TABLE_VISUAL, pair, MUSIC_PAIRS, "index < arrsize(s_musicPair)") + 10;
}

u32 ConstTournamentGetRoundName(u32 round) {
  if ((round >= 1 && round <= 24) || (round >= 100 && round <= 102))
    return ConstTableGetRow(CONST_TABLE_TOURNAMENT, round)[0];
  return TEXTSTRS;
}

u32 ConstTournamentGetStatusText(u32 status) {
  return Row(CONST_TABLE_TOURNAMENT, status, TOURNAMENT_STATUSES, "status < arrsize(s_status)")[1];
}

u32 ConstTournamentGetTicketName(u32 ticket) {
  return Row(CONST_TABLE_TOURNAMENT, ticket, TOURNAMENT_TICKETS, "ticket < arrsize(s_ticket)")[2];
}

u32 ConstObserveGetCategoryName(u32 type) {
  ASSERTMSG(type < std::size(OBSERVE_CATEGORY_NAME), "type < arrsize(s_observeCategory)");
  return type < std::size(OBSERVE_CATEGORY_NAME) ? OBSERVE_CATEGORY_NAME[type] : TEXTSTRS;
}

const u32* ConstFeatGetData(u32 feat) {
  return Row(CONST_TABLE_CREDITS, feat, FEATS, "feat < arrsize(s_featData)");
}

const ConstCredit* ConstCreditsEnum(u32 chapter, u32* cursor) {
  ASSERT(cursor);
  static_assert(sizeof(ConstCredit) == 5 * sizeof(u32));
  u32 at = *cursor;
  if (!at) {
    // The first row whose chapter is not below the asked one.
    u32 lo = 0, hi = CREDITS;
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      if (ConstTableGetRow(CONST_TABLE_CREDITS, mid)[4] < chapter)
        lo = mid + 1;
      else
        hi = mid;
    }
    at = lo;
  }
  if (at >= CREDITS)
    return nullptr;
  const u32* row = ConstTableGetRow(CONST_TABLE_CREDITS, at);
  if (row[4] != chapter)
    return nullptr;
  *cursor = at + 1;
  return reinterpret_cast<const ConstCredit*>(row + 4);
}

u32 ConstAccountGetFeatureText(u32 feature) {
  ASSERTMSG(feature < ACCOUNT_FEATURES, "feature < arrsize(s_accountFeature)");
  switch (feature) {
    case 1:
      return 2073;
    case 2:
    case 44:
      return 2074;
    case 3:
    case 45:
      return 2075;
    case 4:
      return 2077;
    case 5:
      return 2076;
    case 36:
      return 78987;
    default:
      return TEXTSTRS;
  }
}

u32 ConstGetWeeklyRotationAAt(u64 fileTime) {
  return ROTATION_A[Modulo(RotationWeek(fileTime), std::size(ROTATION_A))];
}

u32 ConstGetWeeklyRotationBAt(u64 fileTime) {
  return ROTATION_B[Modulo(RotationWeek(fileTime), std::size(ROTATION_B))];
}

u32 ConstGetWeeklyRotationA() {
  return ConstGetWeeklyRotationAAt(SysFileTimeNow());
}

u32 ConstGetWeeklyRotationB() {
  return ConstGetWeeklyRotationBAt(SysFileTimeNow());
}

const char16_t* const* ConstTextGetFile(u32 language) {
  static const STextFiles s_files;
  ASSERTMSG(language < CONST_TEXT_LANGUAGES, "index < arrsize(s_fileId)");
  return s_files.pointers[language < CONST_TEXT_LANGUAGES ? language : 0];
}

const u32* ConstTextGetEncryptedIds() {
  return s_encryptedIds;
}
