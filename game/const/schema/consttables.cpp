#include "game/const/schema/consttables.h"

#include <cstring>
#include <iterator>

namespace IConstTables {

constexpr u8 NUM = CONST_FIELD_NUM;
constexpr u8 INT = CONST_FIELD_INT;
constexpr u8 FLOAT = CONST_FIELD_FLOAT;
constexpr u8 TEXT = CONST_FIELD_TEXT;
constexpr u8 LIST = CONST_FIELD_LIST;

// The skill record (ConstSkillData): 40 words.
constexpr ConstField SKILL[] = {
    {"id", 0, NUM},
    {"chapter", 1, NUM},
    {"flags", 2, NUM},
    {"type", 3, NUM},
    {"profession", 4, NUM, 0, 8},
    {"attribute", 4, NUM, 8, 8, CHAR_ATTRIBS},
    {"title", 4, NUM, 16, 8, TITLES},
    {"combo", 4, NUM, 24, 8},
    {"targetType", 5, NUM, 0, 8},
    {"targetRequirements", 5, NUM, 8, 8},
    {"weaponRequirements", 5, NUM, 16, 8},
    {"exhaustion", 5, NUM, 24, 8},
    {"energy", 6, NUM, 0, 8},
    {"healthSacrifice", 6, NUM, 8, 8},
    {"playerSkill", 6, NUM, 16, 8},
    {"adrenaline", 7, NUM, 0, 16},
    {"activation", 8, FLOAT},
    {"recharge", 9, NUM},
    {"upkeep", 10, NUM},
    {"valueA0", 11, INT},
    {"valueA15", 12, INT},
    {"valueB0", 13, INT},
    {"valueB15", 14, INT},
    {"valueC0", 15, INT},
    {"valueC15", 16, INT},
    {"substitute", 17, NUM, 0, 32, SKILLS},
    {"pvpVariant", 18, NUM, 0, 32, SKILLS},
    {"icon", 19, NUM},
    {"alternateIcon", 20, NUM},
    {"streak", 21, NUM},
    {"animation1", 22, NUM},
    {"animation2", 23, NUM},
    {"castEffect", 24, NUM},
    {"effect1", 25, NUM},
    {"effect2", 26, NUM},
    {"effect3", 27, NUM},
    {"effect4", 28, NUM},
    {"projectile", 29, NUM, 0, 32, EFFECTS},
    {"concise", 30, TEXT},
    {"description", 31, TEXT},
    {"name", 37, TEXT},
};

constexpr ConstField SKILL_ENERGY[] = {{"cost", 0, NUM}};

// Rows 0 to SKILLS - 1: a skill's conflict kind and whether it may sit on a
// bar twice. Rows SKILLS + p (p = 0 to 11): the sealed-deck pool of
// profession p (11: every profession). Row SKILLS + 12 lists the sealed-deck
// missions, row SKILLS + 13 the draft missions.
constexpr ConstField SKILL_CONFLICT[] = {
    {"kind", 0, NUM},
    {"duplicates", 1, NUM},
    {"list", 2, LIST},
};

// The mission record (ConstMissionData): 31 words.
constexpr ConstField MISSION[] = {
    {"chapter", 0, NUM},
    {"world", 1, NUM},
    {"region", 2, NUM},
    {"type", 3, NUM},
    {"flags", 4, NUM},
    {"loadingFile", 5, NUM},
    {"warningSize", 6, NUM},
    {"partySize", 7, NUM},
    {"minimumPartySize", 8, NUM, 0, 8},
    {"seriesStage", 8, NUM, 8, 8},
    {"playerLimit", 9, NUM},
    {"territory", 10, NUM},
    {"territorySide", 11, NUM},
    {"levelLow", 12, NUM},
    {"levelHigh", 13, NUM},
    {"progressBit", 14, NUM},
    {"kind", 15, NUM},
    {"mapX", 16, NUM},
    {"mapY", 17, NUM},
    {"outpostX0", 18, INT},
    {"outpostY0", 19, INT},
    {"outpostX1", 20, INT},
    {"outpostY1", 21, INT},
    {"gameX0", 22, INT},
    {"gameY0", 23, INT},
    {"gameX1", 24, INT},
    {"gameY1", 25, INT},
    {"minimapFile", 26, NUM},
    {"mapFile", 27, NUM},
    {"successor", 28, NUM, 0, 32, MISSIONS},
    {"name", 29, TEXT},
    {"description", 30, TEXT},
};

constexpr ConstField CHAPTER[] = {
    {"portMission", 0, NUM, 0, 32, MISSIONS},
    {"name", 1, TEXT},
    {"shortName", 2, TEXT},
};

// The first 12 words are the world record; then the missions on the world's
// map and its chunk, parchment and satellite image files (row-major).
constexpr ConstField WORLD[] = {
    {"word0", 0, NUM},
    {"chunksX", 1, NUM},
    {"chunksY", 2, NUM},
    {"parchmentX", 3, NUM},
    {"parchmentY", 4, NUM},
    {"parchmentSize", 5, NUM},
    {"satelliteX", 6, NUM},
    {"satelliteY", 7, NUM},
    {"x0", 8, INT},
    {"y0", 9, INT},
    {"x1", 10, INT},
    {"y1", 11, INT},
    {"missions", 12, LIST},
    {"chunkFiles", 14, LIST},
    {"parchmentFiles", 16, LIST},
    {"satelliteFiles", 18, LIST},
};

constexpr ConstField PROFESSION[] = {
    {"abbreviation", 0, TEXT},
    {"description", 1, TEXT},
    {"hairStyles0", 2, NUM},
    {"hairStyles1", 3, NUM},
};

// Row (chapter x 11 + profession) x 2 + sex, chapters 0 to 2: the choices
// each appearance field adds, then the hair and skin colour records of that
// race, sex and profession, two words each: the record's first four bytes,
// then its fifth byte with its flags above it (bit 8: may be chosen at
// random).
constexpr ConstField APPEARANCE[] = {
    {"faces", 0, NUM},      {"hairColors", 1, NUM},        {"hairStyles", 2, NUM},
    {"skinColors", 3, NUM}, {"hairColorRecords", 4, LIST}, {"skinColorRecords", 6, LIST},
};

constexpr ConstField HERO[] = {
    {"id", 0, NUM},    {"price", 1, NUM},        {"profession", 2, NUM}, {"name", 3, TEXT},
    {"model", 4, NUM}, {"description", 5, TEXT}, {"skin", 6, NUM},
};

// Tiers: {rank, threshold, male name, female name} per tier.
constexpr ConstField TITLE[] = {
    {"id", 0, NUM},
    {"name", 1, TEXT},
    {"tiers", 2, LIST},
};

constexpr ConstField XP[] = {{"experience", 0, NUM}};

// Parallel lists: conditions, damage types (14), kinds (12), factions (4),
// medals (1 to 3), and the non-combat team tokens (0 ends the list).
constexpr ConstField TEXTS[] = {
    {"condition", 0, TEXT}, {"damageName", 1, TEXT},   {"damageDescription", 2, TEXT},
    {"kindName", 3, TEXT},  {"kindSlaying", 4, TEXT},  {"faction", 5, TEXT},
    {"medal", 6, TEXT},     {"nonCombatTeam", 7, NUM},
};

constexpr ConstField EFFECT[] = {
    {"model", 0, NUM},
    {"alternateModel", 1, NUM},
};

// Parallel lists: auras (model file), glows (red, green, blue bytes),
// overhead markers (four model files), streak classes (12) and the music
// pairs (23).
constexpr ConstField VISUAL[] = {
    {"auraModel", 0, NUM},         {"glowRed", 1, NUM, 0, 8},     {"glowGreen", 1, NUM, 8, 8},
    {"glowBlue", 1, NUM, 16, 8},   {"bangModel0", 2, NUM},        {"bangModel1", 3, NUM},
    {"bangModel2", 4, NUM},        {"bangModel3", 5, NUM},        {"streakSegments", 6, NUM},
    {"streakFade", 7, FLOAT},      {"streakTexture", 8, NUM},     {"streakRed", 9, NUM, 0, 8},
    {"streakGreen", 9, NUM, 8, 8}, {"streakBlue", 9, NUM, 16, 8}, {"streakAlpha", 9, NUM, 24, 8},
    {"music0", 10, NUM},           {"music1", 11, NUM},
};

constexpr ConstField TEAM_COLOR[] = {
    {"argb", 0, NUM},  {"dark", 1, NUM},         {"brightness", 2, FLOAT}, {"contrast", 3, FLOAT},
    {"hue", 4, FLOAT}, {"saturation", 5, FLOAT}, {"value", 6, FLOAT},
};

// Parallel lists: the 14 item colour names; the material colours (row
// colour x 50 + material) and the dye choices, as 5-byte records in two
// words (bytes 0-3, then byte 4).
constexpr ConstField ITEM_COLOR[] = {
    {"name", 0, TEXT}, {"material0", 1, NUM},  {"material1", 2, NUM, 0, 8},
    {"dye0", 3, NUM},  {"dye1", 4, NUM, 0, 8}, {"dyeUsed", 4, NUM, 8, 1},
};

constexpr ConstField ELEMENT[] = {
    {"name", 0, TEXT},
    {"flags", 1, NUM},
    {"grid", 2, NUM, 0, 32, ITEM_ELEMENTS},
};

constexpr ConstField ITEM_WORDS[] = {
    {"attribute", 0, TEXT},
    {"description", 1, TEXT},
};

// Pages: {item key, position, flags, file id} per page.
constexpr ConstField BOOK[] = {
    {"book", 0, NUM},   {"bookType", 1, NUM},     {"flags", 2, NUM},
    {"title", 3, TEXT}, {"illustration", 4, NUM}, {"pages", 5, LIST},
};

// Requirements: {element, cost per craft} pairs... kept as plain word
// lists of pairs.
constexpr ConstField FORMULA[] = {
    {"item", 0, NUM},
    {"gold", 1, NUM},
    {"skillPoints", 2, NUM},
    {"requirements", 3, LIST},
};

constexpr ConstField PVP_ITEM[] = {
    {"enabled", 0, NUM},        {"name", 1, TEXT},
    {"itemType", 2, NUM},       {"profession", 3, NUM, 0, 32, CHAR_PROFESSIONS},
    {"professionMask", 4, NUM}, {"flags", 5, NUM},
    {"file", 6, NUM},           {"codes", 7, LIST},
};

constexpr ConstField PVP_UNLOCK[] = {
    {"file", 0, NUM},
    {"itemType", 1, NUM},
    {"kindFlags", 2, NUM},
    {"flags", 3, NUM},
    {"profession", 4, NUM, 0, 32, CHAR_PROFESSIONS},
    {"sortKey", 5, NUM},
    {"modifiers", 6, LIST},
    {"name", 8, TEXT},
};

// Row (chapter x 11 + profession) x 6 + starter type.
constexpr ConstField STARTER[] = {
    {"item", 0, NUM},
    {"flags", 1, NUM},
};

// Parallel lists: emblems (174), tabard patterns (9), tabard shapes (32).
constexpr ConstField GUILD[] = {
    {"emblemFile", 0, NUM},
    {"patternBase", 1, NUM},
    {"patternDetail", 2, NUM},
    {"shapeFile", 3, NUM},
};

// Parallel lists, by row: round names (row = round, 1 to 102), tournament
// status texts, ticket names (32).
constexpr ConstField TOURNAMENT[] = {
    {"roundName", 0, TEXT},
    {"statusText", 1, TEXT},
    {"ticketName", 2, TEXT},
};

// Parallel lists: feats (13) and credits (209, sorted by chapter).
constexpr ConstField CREDITS_FIELDS[] = {
    {"feat", 0, NUM},        {"featNumber", 1, NUM},     {"featDescription", 2, TEXT},
    {"featCount", 3, NUM},   {"creditChapter", 4, NUM},  {"creditHeading", 5, TEXT},
    {"creditName", 6, TEXT}, {"creditCentred", 7, TEXT}, {"creditColumns", 8, TEXT},
};

// Parallel lists: by item class, its component (8 none); by ((profession x
// 2 + sex) x 6 + blit) x 8 + component, the rectangles of that component
// in that blit ({x0, y0, x1, y1} each); by costume set, its body pieces 0
// to 3 for professions 1 to 10 (40 composite ids, piece-major) and its hat
// per profession (10).
constexpr ConstField COMPOSITE[] = {
    {"component", 0, NUM, 0, 32, 8},
    {"rectangles", 1, LIST},
    {"costumeBody", 3, LIST},
    {"costumeHat", 5, LIST},
};

#define QV_SCHEMA(id, name, rows, words, fields, ...)                    \
  ConstTableSchema {                                                     \
    id, name, rows, words, fields, u32(std::size(fields)), ##__VA_ARGS__ \
  }

constexpr ConstTableSchema SCHEMAS[] = {
    QV_SCHEMA(CONST_TABLE_SKILL, "skill", SKILLS, 40, SKILL),
    QV_SCHEMA(CONST_TABLE_SKILL_ENERGY, "skillenergy", SKILL_ENERGIES, 1, SKILL_ENERGY),
    QV_SCHEMA(CONST_TABLE_SKILL_CONFLICT, "skillconflict", SKILLS + 14, 4, SKILL_CONFLICT),
    QV_SCHEMA(CONST_TABLE_MISSION, "mission", MISSIONS, 31, MISSION),
    QV_SCHEMA(CONST_TABLE_CHAPTER, "chapter", CHAPTERS, 3, CHAPTER),
    QV_SCHEMA(CONST_TABLE_WORLD, "world", WORLDS, 20, WORLD),
    QV_SCHEMA(CONST_TABLE_PROFESSION, "profession", CHAR_PROFESSIONS, 4, PROFESSION),
    QV_SCHEMA(CONST_TABLE_APPEARANCE, "appearance", 3 * CHAR_PROFESSIONS * 2, 8, APPEARANCE, 2),
    QV_SCHEMA(CONST_TABLE_HERO, "hero", HEROES, 7, HERO),
    QV_SCHEMA(CONST_TABLE_TITLE, "title", TITLES, 4, TITLE, 4),
    QV_SCHEMA(CONST_TABLE_XP, "xp", XP_LEVELS, 1, XP),
    QV_SCHEMA(CONST_TABLE_TEXTS, "texts", 64, 8, TEXTS),
    QV_SCHEMA(CONST_TABLE_EFFECT, "effect", EFFECTS, 2, EFFECT),
    QV_SCHEMA(CONST_TABLE_VISUAL, "visual", 256, 12, VISUAL),
    QV_SCHEMA(CONST_TABLE_TEAM_COLOR, "teamcolor", TEAM_COLORS, 7, TEAM_COLOR),
    QV_SCHEMA(CONST_TABLE_ITEM_COLOR, "itemcolor", ITEM_COLORS* ITEM_MATERIALS, 5, ITEM_COLOR),
    QV_SCHEMA(CONST_TABLE_ELEMENT, "element", ITEM_ELEMENTS, 3, ELEMENT),
    QV_SCHEMA(CONST_TABLE_ITEM_WORDS, "itemwords", 1024, 2, ITEM_WORDS),
    QV_SCHEMA(CONST_TABLE_BOOK, "book", ITEM_BOOKS, 7, BOOK, 4),
    QV_SCHEMA(CONST_TABLE_FORMULA, "formula", ITEM_FORMULAS, 5, FORMULA, 2),
    QV_SCHEMA(CONST_TABLE_PVP_ITEM, "pvpitem", ITEM_PVP_ITEM_COUNT, 9, PVP_ITEM),
    QV_SCHEMA(CONST_TABLE_PVP_UNLOCK, "pvpunlock", ITEM_PVP_UNLOCKS, 9, PVP_UNLOCK),
    QV_SCHEMA(CONST_TABLE_STARTER, "starter", CHAPTERS* CHAR_PROFESSIONS * 6, 2, STARTER),
    QV_SCHEMA(CONST_TABLE_GUILD, "guild", GUILD_EMBLEMS, 4, GUILD),
    QV_SCHEMA(CONST_TABLE_TOURNAMENT, "tournament", 103, 3, TOURNAMENT),
    QV_SCHEMA(CONST_TABLE_CREDITS, "credits", CREDITS, 9, CREDITS_FIELDS),
    QV_SCHEMA(CONST_TABLE_COMPOSITE, "composite", CHAR_PROFESSIONS * 2 * 6 * 8, 7, COMPOSITE),
};
#undef QV_SCHEMA

static_assert(std::size(SCHEMAS) == CONST_TABLES - 1);

constexpr bool SchemasAreInOrder() {
  for (u32 i = 0; i < std::size(SCHEMAS); ++i)
    if (SCHEMAS[i].id != i + 1)
      return false;
  return true;
}
static_assert(SchemasAreInOrder());

u32 Mask(const ConstField& field) {
  return field.bits >= 32 ? 0xFFFFFFFFu : ((1u << field.bits) - 1);
}

}  // namespace IConstTables

using namespace IConstTables;

const ConstTableSchema* ConstTableGetSchema(u32 table) {
  if (table < 1 || table >= CONST_TABLES)
    return nullptr;
  return &SCHEMAS[table - 1];
}

const ConstTableSchema* ConstTableFindSchema(const char* name) {
  for (const ConstTableSchema& schema : SCHEMAS)
    if (!std::strcmp(schema.name, name))
      return &schema;
  return nullptr;
}

void ConstTableDefaultRow(const ConstTableSchema& schema, u32* row) {
  std::memset(row, 0, schema.words * sizeof(u32));
  for (u32 i = 0; i < schema.fieldCount; ++i) {
    const ConstField& field = schema.fields[i];
    if (field.kind == CONST_FIELD_TEXT)
      row[field.word] = TEXTSTRS;
    else if (field.kind == CONST_FIELD_NUM && field.none)
      ConstFieldSet(field, row, field.none);
  }
}

u32 ConstFieldGet(const ConstField& field, const u32* row) {
  if (field.kind != CONST_FIELD_NUM)
    return row[field.word];
  return (row[field.word] >> field.shift) & Mask(field);
}

void ConstFieldSet(const ConstField& field, u32* row, u32 value) {
  if (field.kind != CONST_FIELD_NUM) {
    row[field.word] = value;
    return;
  }
  const u32 mask = Mask(field) << field.shift;
  row[field.word] = (row[field.word] & ~mask) | ((value << field.shift) & mask);
}
