// The constant tables the data archive holds: their ids, names, sizes and the
// fields of their rows. One array describes every table, and both the table
// reader of the client (constqct.h) and the table writer of the content
// builder (tools/constwrite) read it, so a field can never mean one thing in
// the file and another in the program.
//
// A table has N logical rows of W 32-bit words. A field is a run of bits of
// one word (a whole word, a byte, a half word), a float stored as its bits,
// a text id, or a list: two words {offset, count} into the table's pool of
// words. A row the file leaves out is the table's default row: every field
// at its default (0, or TEXTSTRS for a text, or the "none" value the field
// names below). Tables that gather several short lists keep them side by
// side as columns of one row range ("parallel" tables): row i holds the
// i-th entry of each list, and each accessor checks its own list's length.
//
// Read-only data; nothing here changes after the program starts.
#pragma once

#include "base/rtl/types.h"

// Counts the tables and their callers share.
constexpr u32 TEXTSTRS = 100298;  // string ids; also "no text"
constexpr u32 CHAR_PROFESSIONS = 11;
constexpr u32 CHAR_ATTRIBS = 51;
constexpr u32 CHAR_KINDS = 12;
constexpr u32 CHAR_SCORES_TEAM = 3;
constexpr u32 MISSIONS = 877;
constexpr u32 HEROES = 38;
constexpr u32 ITEM_BOOKS = 33;
constexpr u32 ITEM_COLORS = 14;
constexpr u32 ITEM_ELEMENTS = 41;
constexpr u32 ITEM_PVP_ITEM_COUNT = 340;
constexpr u32 ITEM_PVP_UNLOCKS = 390;
constexpr u32 ITEM_FORMULAS = 1498;
constexpr u32 GUILD_SERVICES = 15;
constexpr u32 STREAK_CLASSES = 12;
constexpr u32 SKILLS = 3433;
constexpr u32 SKILL_ENERGIES = 19;
constexpr u32 EFFECTS = 2077;
constexpr u32 CHAPTERS = 6;
constexpr u32 WORLDS = 9;
constexpr u32 TITLES = 48;
constexpr u32 TEAM_COLORS = 8;
constexpr u32 MUSIC_PAIRS = 23;
constexpr u32 ITEM_MATERIALS = 50;
constexpr u32 GUILD_EMBLEMS = 174;
constexpr u32 GUILD_PATTERNS = 9;
constexpr u32 GUILD_SHAPES = 32;
constexpr u32 FEATS = 13;
constexpr u32 CREDITS = 209;
constexpr u32 XP_LEVELS = 256;
constexpr u32 SKILLFLAG_ELITE = 0x4;

// Archive file id of table n.
constexpr u32 CONST_TABLE_FILE_BASE = 0x00C00000;
constexpr u32 ConstTableFileId(u32 table) {
  return CONST_TABLE_FILE_BASE + table;
}

enum ConstTableId : u16 {
  CONST_TABLE_SKILL = 1,
  CONST_TABLE_SKILL_ENERGY = 2,
  CONST_TABLE_SKILL_CONFLICT = 3,
  CONST_TABLE_MISSION = 4,
  CONST_TABLE_CHAPTER = 5,
  CONST_TABLE_WORLD = 6,
  CONST_TABLE_PROFESSION = 7,
  CONST_TABLE_APPEARANCE = 8,
  CONST_TABLE_HERO = 9,
  CONST_TABLE_TITLE = 10,
  CONST_TABLE_XP = 11,
  CONST_TABLE_TEXTS = 12,
  CONST_TABLE_EFFECT = 13,
  CONST_TABLE_VISUAL = 14,
  CONST_TABLE_TEAM_COLOR = 15,
  CONST_TABLE_ITEM_COLOR = 16,
  CONST_TABLE_ELEMENT = 17,
  CONST_TABLE_ITEM_WORDS = 18,
  CONST_TABLE_BOOK = 19,
  CONST_TABLE_FORMULA = 20,
  CONST_TABLE_PVP_ITEM = 21,
  CONST_TABLE_PVP_UNLOCK = 22,
  CONST_TABLE_STARTER = 23,
  CONST_TABLE_GUILD = 24,
  CONST_TABLE_TOURNAMENT = 25,
  CONST_TABLE_CREDITS = 26,
  CONST_TABLE_COMPOSITE = 27,
  CONST_TABLES = 28,  // table ids run from 1 to CONST_TABLES - 1
};

enum ConstFieldKind : u8 {
  CONST_FIELD_NUM,    // unsigned, `bits` wide at `shift`
  CONST_FIELD_INT,    // signed 32-bit word
  CONST_FIELD_FLOAT,  // f32 bits
  CONST_FIELD_TEXT,   // a string id; default TEXTSTRS
  CONST_FIELD_LIST,   // {offset, count} in words `word` and `word` + 1
};

struct ConstField {
  const char* name;
  u8 word;
  u8 kind;
  u8 shift = 0;
  u8 bits = 32;
  u32 none = 0;  // the default of a NUM field ("none" value)
};

struct ConstTableSchema {
  u16 id;
  const char* name;  // file name of its source, content/const/<name>.tsv
  u32 rows;          // N
  u32 words;         // W
  const ConstField* fields;
  u32 fieldCount;
  // Entries per list element of the table's lists (1 for plain word lists,
  // 4 for a list of {rank, threshold, male name, female name}, ...): a list
  // whose count is not a multiple is refused.
  u32 listStride = 1;
};

// The schema of a table id (1 to CONST_TABLES - 1), null for another id.
const ConstTableSchema* ConstTableGetSchema(u32 table);
// The schema of a source name ("skill", "mission", ...), null when none.
const ConstTableSchema* ConstTableFindSchema(const char* name);

// A table's default row, W words.
void ConstTableDefaultRow(const ConstTableSchema& schema, u32* row);

// Word and bit access to a field, as the reader and writer share them.
u32 ConstFieldGet(const ConstField& field, const u32* row);
void ConstFieldSet(const ConstField& field, u32* row, u32 value);
