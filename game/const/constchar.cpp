// Professions, attributes, appearance, the small text tables, heroes,
// titles and experience levels.
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/const/conststartup.h"

namespace IConstChar {

// Fixed by the game: per profession 1 to 10.
constexpr u32 PROFESSION_CHAPTER[CHAR_PROFESSIONS] = {0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3};
constexpr u32 PROFESSION_NAME[CHAR_PROFESSIONS] = {TEXTSTRS, 2041, 2042, 2043,  2044, 2045,
                                                   2046,     2047, 2048, 31548, 31549};
constexpr u32 HAIR_COLORS[CHAR_PROFESSIONS] = {0, 24, 27, 24, 28, 30, 30, 7, 7, 16, 16};
constexpr u32 SKIN_COLORS[CHAR_PROFESSIONS] = {0, 22, 21, 20, 20, 18, 22, 6, 7, 8, 8};

constexpr u32 MERCENARY_PLACES = 8;
constexpr u32 MERCENARY_FIRST_HERO = 28;
constexpr u32 CONDITIONS = 64;
constexpr u32 DAMAGE_TYPES = 14;
constexpr u32 FACTIONS = 4;
constexpr u32 MEDALS = 4;
constexpr u32 NON_COMBAT_TEAMS = 64;

constexpr u32 APPEARANCE_RACES = 3;
constexpr u32 HAIR_RECORDS_WORD = 4;
constexpr u32 SKIN_RECORDS_WORD = 6;
constexpr u32 COLOR_RECORD_BYTES = 5;

const u32* Profession(u32 profession) {
  ASSERTMSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
  return ConstTableGetRow(CONST_TABLE_PROFESSION, profession < CHAR_PROFESSIONS ? profession : 0);
}

u32 TextColumn(u32 word, u32 index, u32 count, const char* what) {
  ASSERTMSG(index < count, what);
  return ConstTableGetRow(CONST_TABLE_TEXTS, index < count ? index : 0)[word];
}

u32 AppearanceRow(u32 race, u32 profession, u32 sex) {
  return (race * CHAR_PROFESSIONS + profession) * 2 + sex;
}

// The colour records of one appearance row as contiguous 5-byte records,
// made from the table's pairs of words when a table changes.
struct SColorRecords {
  std::vector<u8> bytes[APPEARANCE_RACES * CHAR_PROFESSIONS * 2][2];
  std::vector<u8> flags[APPEARANCE_RACES * CHAR_PROFESSIONS * 2][2];
  bool built = false;
};

SColorRecords& ColorRecords() {
  static SColorRecords records;
  if (!records.built) {
    for (u32 row = 0; row < APPEARANCE_RACES * CHAR_PROFESSIONS * 2; ++row) {
      const u32* words = ConstTableGetRow(CONST_TABLE_APPEARANCE, row);
      for (u32 which = 0; which < 2; ++which) {
        u32 count = 0;
        const u32* list = ConstTableGetList(CONST_TABLE_APPEARANCE, words,
                                            which ? SKIN_RECORDS_WORD : HAIR_RECORDS_WORD, &count);
        std::vector<u8>& out = records.bytes[row][which];
        out.clear();
        records.flags[row][which].clear();
        for (u32 i = 0; i + 1 < count; i += 2) {
          for (u32 b = 0; b < 4; ++b)
            out.push_back(u8(list[i] >> (8 * b)));
          out.push_back(u8(list[i + 1]));
          records.flags[row][which].push_back(u8(list[i + 1] >> 8));
        }
      }
    }
    records.built = true;
  }
  return records;
}

// The appearance row each kind of list was last asked for; the flags
// accessors index that row's list (NO_ROW: an empty answer).
constexpr u32 NO_ROW = ~0u;
u32 s_colorInfoRow[2] = {NO_ROW, NO_ROW};

const u8* ColorInfo(u32 which, u32 race, u32 sex, u32 profession, u32* count) {
  ASSERT(count);
  *count = 0;
  s_colorInfoRow[which] = NO_ROW;
  if (race >= APPEARANCE_RACES || sex > 1 || profession >= CHAR_PROFESSIONS)
    return nullptr;
  s_colorInfoRow[which] = AppearanceRow(race, profession, sex);
  const std::vector<u8>& bytes = ColorRecords().bytes[AppearanceRow(race, profession, sex)][which];
  *count = u32(bytes.size() / COLOR_RECORD_BYTES);
  return bytes.empty() ? nullptr : bytes.data();
}

u32 ColorFlags(u32 which, u32 index) {
  u32 row = s_colorInfoRow[which];
  u32 count = row == NO_ROW ? 0 : u32(ColorRecords().flags[row][which].size());
  ASSERTMSG(index < count, "index < count");
  return index < count ? ColorRecords().flags[row][which][index] : 0;
}

}  // namespace IConstChar

using namespace IConstChar;

// The appearance table changed: its colour records are made again.
void IConstAppearanceChanged() {
  ColorRecords().built = false;
  ColorRecords();
}

u32 ConstCharGetProfessionChapter(u32 profession) {
  return profession < CHAR_PROFESSIONS ? PROFESSION_CHAPTER[profession] : 0;
}

u32 ConstCharGetProfessionName(u32 profession) {
  ASSERTMSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
  return profession < CHAR_PROFESSIONS ? PROFESSION_NAME[profession] : TEXTSTRS;
}

u32 ConstCharGetProfessionAbbrev(u32 profession) {
  return Profession(profession)[0];
}

u32 ConstCharGetProfessionDesc(u32 profession) {
  return Profession(profession)[1];
}

u32 ConstCharGetHairColorCount(u32 profession) {
  return profession < CHAR_PROFESSIONS ? HAIR_COLORS[profession] : 0;
}

u32 ConstCharGetSkinColorCount(u32 profession) {
  return profession < CHAR_PROFESSIONS ? SKIN_COLORS[profession] : 0;
}

u32 ConstCharGetHairStyleCount(u32 profession, u32 sex) {
  return Profession(profession)[sex ? 3 : 2];
}

u32 ConstCharGetAppearanceRange(u32 field, u32 chapter, u32 profession, u32 sex) {
  if (chapter >= APPEARANCE_RACES || profession >= CHAR_PROFESSIONS || sex > 1)
    return 0;
  const u32* row =
      ConstTableGetRow(CONST_TABLE_APPEARANCE, AppearanceRow(chapter, profession, sex));
  switch (field) {
    case 0:
      return row[0];
    case 1:
      return row[1];
    case 2:
      return row[2];
    case 7:
      return row[3];
    default:
      return 0;
  }
}

const u8* ConstColorHairGetInfo(u32 race, u32 sex, u32 profession, u32* count) {
  return ColorInfo(0, race, sex, profession, count);
}

const u8* ConstColorSkinGetInfo(u32 race, u32 sex, u32 profession, u32* count) {
  return ColorInfo(1, race, sex, profession, count);
}

u32 ConstColorHairGetFlags(u32 index) {
  return ColorFlags(0, index);
}

u32 ConstColorSkinGetFlags(u32 index) {
  return ColorFlags(1, index);
}

u32 ConstAttribGetName(u32 attribute) {
  return ConstAttribGetRow(attribute)->name;
}

u32 ConstAttribGetValueA(u32 attribute) {
  return ConstAttribGetRow(attribute)->description;
}

u32 ConstAttribGetFlags(u32 attribute) {
  return ConstAttribGetRow(attribute)->flags;
}

u32 ConstAttribGetProfession(u32 attribute) {
  return ConstAttribGetRow(attribute)->profession;
}

u32 ConstCharGetCondition(u32 condition) {
  return TextColumn(0, condition, CONDITIONS, "condition < arrsize(s_charCondition)");
}

u32 ConstCharGetDamageName(u32 damageType) {
  return TextColumn(1, damageType, DAMAGE_TYPES, "damageType < arrsize(s_charDamage)");
}

u32 ConstCharGetDamageDesc(u32 damageType) {
  return TextColumn(2, damageType, DAMAGE_TYPES, "damageType < arrsize(s_charDamage)");
}

u32 ConstCharGetKind(u32 kind) {
  return TextColumn(3, kind, CHAR_KINDS, "kind < arrsize(s_charKind)");
}

u32 ConstCharGetKindSlaying(u32 kind) {
  return TextColumn(4, kind, CHAR_KINDS, "kind < arrsize(s_charKind)");
}

u32 ConstCharGetFaction(u32 faction) {
  return TextColumn(5, faction, FACTIONS, "faction < arrsize(s_charFaction)");
}

u32 ConstCharGetMissionMedal(u32 medal) {
  return TextColumn(6, medal, MEDALS, "medal < arrsize(s_charMedal)");
}

u32 ConstCharGetMercenaryHero(u32 place) {
  ASSERTMSG(place < MERCENARY_PLACES, "index < arrsize(s_mercenaryHero)");
  return MERCENARY_FIRST_HERO + place;
}

bool ConstCharIsNonCombatTeam(u32 teamToken) {
  if (!teamToken)
    return false;
  for (u32 i = 0; i < NON_COMBAT_TEAMS; ++i) {
    const u32 token = ConstTableGetRow(CONST_TABLE_TEXTS, i)[7];
    if (!token)
      return false;
    if (token == teamToken)
      return true;
  }
  return false;
}

u32 ConstCharGetLevelExperience(u32 level) {
  return level < XP_LEVELS ? ConstTableGetRow(CONST_TABLE_XP, level)[0] : 0;
}

const u32* ConstHeroGetData(u32 hero) {
  ASSERTMSG(hero < HEROES, "hero < HEROES");
  return ConstTableGetRow(CONST_TABLE_HERO, hero < HEROES ? hero : 0);
}

const u32* ConstTitleGetData(u32 title) {
  ASSERTMSG(title < TITLES, "title < arrsize(s_titleData)");
  return ConstTableGetRow(CONST_TABLE_TITLE, title < TITLES ? title : 0);
}

const ConstTitleTier* ConstTitleGetTiers(u32 title, u32* count) {
  ASSERT(count);
  u32 words = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_TITLE, ConstTitleGetData(title), 2, &words);
  *count = words / 4;
  static_assert(sizeof(ConstTitleTier) == 16);
  return reinterpret_cast<const ConstTitleTier*>(list);
}
