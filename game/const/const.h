// The game's constant tables as the rest of the client reads them: skills,
// missions, chapters and worlds, professions and appearance, colours,
// items, guilds, heroes and titles, tournaments, feats and credits, effects
// and the small text tables. Each accessor answers one row of a table of
// schema/consttables.h, loaded from the data archive (constqct.h) or, before that
// and for a table that failed its checks, the table's default row: never
// null below the table's count. An index at or above a table's count is a
// programming error and asserts. Values the game fixes outright (hair and
// skin colour counts, profession chapters and names, guild service prices,
// account feature texts, weekly rotations) are compiled in.
//
// Read-only after loading; callable from any thread.
#pragma once

#include "base/rtl/types.h"
#include "game/const/schema/consttables.h"

// ---- Skills ----------------------------------------------------------------

// The skill record, 40 words (see the skill table's fields).
struct ConstSkillData {
  u32 id;
  u32 chapter;
  u32 flags;
  u32 type;
  u8 profession, attribute, title, combo;
  u8 targetType, targetRequirements, weaponRequirements, exhaustion;
  u8 energy, healthSacrifice, playerSkill, unused6;
  u16 adrenaline, unused7;
  float activation;                     // seconds
  u32 recharge;                         // seconds, 0x7FFFFFFF never
  u32 upkeep;                           // 0x20000: energy upkeep
  s32 valueA[2], valueB[2], valueC[2];  // at attribute level 0 and 15
  u32 substitute;                       // SKILLS: none
  u32 pvpVariant;                       // SKILLS: none
  u32 icon, alternateIcon;
  u32 streak;
  u32 animation[2];
  u32 castEffect;
  u32 effects[4];
  u32 projectile;  // EFFECTS: none
  u32 concise, description;
  u32 reserved32[5];
  u32 name;
  u32 reserved38[2];
};
static_assert(sizeof(ConstSkillData) == 160);

constexpr u32 SKILLFLAG_TOUCH = 0x2;
constexpr u32 SKILLFLAG_HALF_RANGE = 0x8;
constexpr u32 SKILLFLAG_RITUAL = 0x100;
constexpr u32 SKILLFLAG_LIMITED = 0x80000;  // at most two on a bar
constexpr u32 SKILLFLAG_SUBSTITUTE = 0x400000;
constexpr u32 CONST_SKILLBAR_KEYS = 8;

const ConstSkillData* ConstSkillGetData(u32 skill);
// The value at an attribute level, linear between the level-0 and level-15
// values, rounded to the nearest whole number (halves up), not below 0.
s32 ConstSkillScaleValue(u32 level, s32 value0, s32 value15);
// The energy cost of an energy index (below 19).
u32 ConstSkillGetEnergy(u32 energyIndex);
// The hot keys (bit k for key k) whose skills keep `skill` off hot key
// `key` of a bar of eight: the same skill unless it allows duplicates, a
// second elite, a third skill of the limited kind, and the opposed
// conflict kinds 5 and 6. The target key itself never counts.
u32 ConstSkillGetConflictMask(u32 skill, u32 key, const u32 bar[CONST_SKILLBAR_KEYS]);
// Builds the derived skill indexes (the skills of each profession in id
// order); run before main and again after the tables load.
void ConstSkillBuildTables();
// The skills of a profession (0 to 10) in id order.
const u32* ConstSkillGetByProfession(u32 profession, u32* count);

// Sealed decks.
bool ConstSealedDeckIsSealedMission(u32 mission);
bool ConstSealedDeckIsDraftMission(u32 mission);
// True when a deck allows the skill: deck 0 allows every skill; another
// deck the skills of the profession's pool (profession 0: the skill's own)
// and the common pool, an elite only when `elite` is set.
bool ConstSealedDeckIsSkillAllowed(u32 skill, u32 deck, u32 profession, u32 elite);
// Fills `out` with up to `size` distinct skill ids drawn with the
// minimal-standard generator seeded with `seed` from the pools of the
// profession (11: every profession) and the common pool; `flags[i]` caps
// how many elites (flags[0]) may be drawn, the others are kept for the
// caller. A seed of 0 draws nothing. Returns how many were written.
u32 ConstSealedDeckGenerate(u32* out, u32 seed, u32 size, const u32 flags[5], u32 profession,
                            u32 flag);

// ---- Missions, chapters, worlds --------------------------------------------

// The mission record, 31 words (124 bytes).
struct ConstMissionData {
  u32 chapter;
  u32 world;
  u32 region;
  u32 type;  // 2 explorable, 4 guild hall, 19 international-only
  u32 flags;
  u32 loadingFile;
  u32 warningSize;
  u32 partySize;
  u8 minimumPartySize, seriesStage, unused8[2];
  u32 playerLimit;
  u32 territory, territorySide;
  u32 levelLow, levelHigh;
  u32 progressBit;
  u32 kind;  // 0/1 no medal; 2, 4, 5 medal; 5, 6 completable
  u32 mapX, mapY;
  s32 outpostRect[4];
  s32 gameRect[4];
  u32 minimapFile;
  u32 mapFile;
  u32 successor;  // MISSIONS: none
  u32 name;
  u32 description;
};
static_assert(sizeof(ConstMissionData) == 124);

const ConstMissionData* ConstMissionGetData(u32 mission);
const ConstMissionData* ConstMissionClientData(u32 mission);

struct ConstChapterData {
  u32 portMission;  // MISSIONS: none
  u32 name;
  u32 shortName;
};
const ConstChapterData* ConstMissionGetChapterData(u32 chapter);
u32 ConstChapterGetName(u32 chapter);
u32 ConstChapterGetValue(u32 chapter);
u32 ConstChapterGetShortName(u32 chapter);

// The world record: 12 words.
struct ConstWorldData {
  u32 word0;
  u32 chunksX, chunksY;
  u32 parchmentX, parchmentY, parchmentSize;
  u32 satelliteX, satelliteY;
  s32 x0, y0, x1, y1;
};
const ConstWorldData* ConstWorldGetData(u32 world);
const u32* ConstWorldGetMissions(u32 world, u32* count);
// The file id of a world-map image chunk (0 when there is none, or for a
// world above 6 or a chunk outside the world's grid).
u32 ConstWorldMapGetChunkFile(u32 world, u32 x, u32 y);
u32 ConstWorldMapGetParchmentFile(u32 world, u32 x, u32 y);
u32 ConstWorldMapGetSatelliteFile(u32 world, u32 x, u32 y);

// ---- Professions, attributes, characters ------------------------------------

u32 ConstCharGetProfessionChapter(u32 profession);
u32 ConstCharGetProfessionName(u32 profession);
u32 ConstCharGetProfessionAbbrev(u32 profession);
u32 ConstCharGetProfessionDesc(u32 profession);
u32 ConstCharGetHairColorCount(u32 profession);
u32 ConstCharGetSkinColorCount(u32 profession);
u32 ConstCharGetHairStyleCount(u32 profession, u32 sex);
// The choices an appearance field (0 face, 1 hair colour, 2 hair style,
// 7 skin colour) adds in a chapter (0 to 2) for a profession and sex; 0 for
// other fields.
u32 ConstCharGetAppearanceRange(u32 field, u32 chapter, u32 profession, u32 sex);
// The 5-byte colour records of a race (chapter 0 to 2), sex and profession,
// and their count.
const u8* ConstColorHairGetInfo(u32 race, u32 sex, u32 profession, u32* count);
const u8* ConstColorSkinGetInfo(u32 race, u32 sex, u32 profession, u32* count);
// The flags of the index-th record (bit 0: may be chosen at random) of the
// list the last ConstColorHairGetInfo / ConstColorSkinGetInfo answered; the
// index is below that call's count.
u32 ConstColorHairGetFlags(u32 index);
u32 ConstColorSkinGetFlags(u32 index);

// A flat choice of hair colour (Model), hair style (File, per sex) or skin
// colour (Component) over the races' lists, as its race and the index in
// that race's list; false past the last choice.
bool ConstCharGetAppearanceModel(u32 choice, u32 profession, u32* race, u32* index);
bool ConstCharGetAppearanceFile(u32 choice, u32 profession, u32 sex, u32* race, u32* index);
bool ConstCharGetAppearanceComponent(u32 choice, u32 profession, u32* race, u32* index);
// The flat value of the index-th hair style (Defaults), hair colour
// (Choices) or skin colour (Order) a chapter index adds: the index itself
// for chapter index 0, after the earlier chapters' choices otherwise.
u32 ConstCharGetCreationDefaults(u32 index, u32 chapter, u32 profession, u32 sex);
u32 ConstCharGetCreationChoices(u32 index, u32 chapter, u32 profession);
u32 ConstCharGetCreationOrder(u32 index, u32 chapter, u32 profession);

u32 ConstAttribGetName(u32 attribute);
u32 ConstAttribGetValueA(u32 attribute);  // the description text
u32 ConstAttribGetFlags(u32 attribute);   // 1 for the ten primary attributes
u32 ConstAttribGetProfession(u32 attribute);

u32 ConstCharGetCondition(u32 condition);
u32 ConstCharGetDamageName(u32 damageType);
u32 ConstCharGetDamageDesc(u32 damageType);
u32 ConstCharGetKind(u32 kind);
u32 ConstCharGetKindSlaying(u32 kind);
u32 ConstCharGetFaction(u32 faction);
u32 ConstCharGetMissionMedal(u32 medal);
u32 ConstCharGetMercenaryHero(u32 place);
bool ConstCharIsNonCombatTeam(u32 teamToken);
// The experience at the start of a level (0 past the table).
u32 ConstCharGetLevelExperience(u32 level);

// Heroes: {w0 id, w1 unlock price, w2 profession, w3 name, w4 model,
// w5 description, w6 skin}. Titles: {w0 id, w1 name, tiers}.
const u32* ConstHeroGetData(u32 hero);
const u32* ConstTitleGetData(u32 title);
struct ConstTitleTier {
  u32 rank, threshold, maleName, femaleName;
};
const ConstTitleTier* ConstTitleGetTiers(u32 title, u32* count);

// ---- Colours ----------------------------------------------------------------

// Team colours 1 to 7 (index clamped to 7; 0 none).
u32* ConstColorGetTeamColor(u32* out, u32 index);
u32* ConstColorGetTeamColorDark(u32* out, u32 index);
// The five recolour values: brightness, contrast, hue, saturation, value.
const float* ConstColorGetTeamColorName(u32 index);
const float* ConstColorGetTeamColorAdjust(u32 index);

struct ConstGuildColor {
  u32 color;       // 0..15
  u32 brightness;  // 0..15
};
u32 ConstColorGuildPack(ConstGuildColor color);
ConstGuildColor ConstColorGuildUnpack(u32 packed);
void ConstColorGuildGetColor(ConstGuildColor color, float out[5]);
void ConstColorGuildUnpackToColor(u32 packed, float out[5]);
// A 5-byte blend record as five values: bytes 0-2 a hue rotation, 3 and 4
// contrast and brightness.
void ConstColorDecodeBlend(const u8 record[5], float out[5]);
// Three packed bytes as a hue angle (radians), saturation and value.
void ConstColorDecodeRotation(const u8 bytes[3], float* hue, float* saturation, float* value);
// A dye record's red, green and blue.
void ConstColorDecodeDye(const u8 record[5], u8 out[3]);

bool ConstItemColorIsDefault(u32 packed, u32 itemFlags);
void ConstItemColorGetTexture(u32 packed, u32 itemFlags, u32 variant, float out[5]);
u32 ConstItemGetColor(u32 color);
const u8* ConstItemGetMaterialColorName(u32 color, u32 material);
// The n-th dye choice (5 bytes), null past the last.
const u8* ConstItemColorGetChoice(u32 n);
// The packed item colour (the word an item's colour and a character
// summary's item colours hold) that a dye, an item colour below
// ITEM_COLORS, gives: the dye's colour (the item colour table's material 0
// record, red, green and blue) as a hue turn of a red face, the colour's
// saturation, and a darkening by its value. A dye outside the item colours
// gives the darkest grey. The creation palettes and the server's dyes both
// pack through here.
u32 ConstItemColorPackDye(u32 dye);
// The packed colour of a dye colour word (4-bit item colours, as a dyed
// item carries them): its colours' red, green and blue averaged, packed as
// ConstItemColorPackDye packs one dye; a word of one colour packs as that
// dye. Digits outside the item colours count as the darkest grey; word 0
// is colour 0.
u32 ConstItemColorPackWord(u32 word);

// ---- Items -------------------------------------------------------------------

// {name, flags (bit 0 description 2457/2458, bit 1 hidden), grid (41 none)}.
const u32* ConstItemGetElement(u32 element);
u32 ConstItemGetElementDescription(u32 element);
u32 ConstItemGetAttribute(u32 index);
u32 ConstItemGetDescription(u32 index);

struct ConstBookData {
  u32 book, bookType, flags, title, illustration, pageStart, pageTerm;
};
struct ConstBookPage {
  u32 itemKey, position, flags, fileId;
};
const ConstBookData* ConstItemGetBook(u32 book);
const ConstBookPage* ConstItemGetBookPage(u32 page);

struct ConstFormulaRequirement {
  u32 element, cost;
};
struct ConstFormulaData {
  u32 item, gold, skillPoints, requirementCount;
  const ConstFormulaRequirement* requirements;
};
ConstFormulaData ConstItemGetFormula(u32 formula);

// The union records of the PvP tables, W words each (see the schemas); a
// PvP item whose first word is 0 names no item.
const u32* ConstItemPvpGetItem(u32 item);
const u32* ConstItemPvpGetUnlock(u32 unlock);
// A starter item of a chapter, profession and starter type (0 to 5), 0 for
// none; *flags gets its flags.
u32 ConstItemGetStarterItems(u32 chapter, u32 profession, u32 type, u32* flags);

// ---- Guilds ------------------------------------------------------------------

u32 ConstGuildGetEmblemCount();
u32 ConstGuildGetValidEmblemCount();
u32 ConstGuildGetTabardPatternCount();
u32 ConstGuildGetTabardShapeCount();
// Records whose word 0 is an image file (patterns: base, then detail).
const u32* ConstGuildGetEmblem(u32 emblem);
const u32* ConstGuildGetTabardPattern(u32 pattern);
const u32* ConstGuildGetTabardShape(u32 shape);
// A guild service's gold price; *second gets 0.
void ConstGuildGetService(u32 service, u32* price, u32* second);

// ---- Composites and costumes ---------------------------------------------------

// The component (0 to 7) an item class dresses; 8 for none.
u32 ConstCompositeGetComponent(u32 itemClass);
struct ConstBlitDims {
  u32 width, height;
};
struct ConstBlitRect {
  u32 x0, y0, x1, y1;
};
const ConstBlitDims* ConstCompositeGetBlitDims(u32 blit);
u32 ConstCompositeGetBlitFormat(u32 blit);  // the blit's pixel format (21: ARGB 8888)
// The rectangles of a component in a blit of a profession and sex.
const ConstBlitRect* ConstCompositeGetBlit(u32 profession, u32 sex, u32 blit, u32 component,
                                           u32* count);
// The costume set (0 none) holding a composite as a body piece or a hat,
// for a profession (1 to 10; 0: any).
u32 ConstCostumeFindBody(u32 composite, u32 profession);
u32 ConstCostumeFindHat(u32 composite, u32 profession);
// A set's body piece (0 to 3) or hat for profession - 1 (0 to 9).
u32 ConstCostumeGetBody(u32 set, u32 piece, u32 profession);
u32 ConstCostumeGetHat(u32 set, u32 profession);

// ---- Key bindings and agreements --------------------------------------------------

constexpr u32 CONST_KEYS = 117;
// The default key bindings, one per key code: an action code (128 and up)
// or the key's own code when unbound; 116 is reserved.
const u32* ConstPrefGetDefaults();

// Display texts (scratch coded texts): a key code 0 to 116 by name, an
// action 128 to 297 by number; an action's description.
constexpr u32 CONST_KEY_FIRST = 128;
constexpr u32 CONST_KEY_TERM = 298;
constexpr u32 CONST_TEXT_KEY_FIRST = 2800;    // + key code
constexpr u32 CONST_TEXT_KEY_UNNAMED = 2920;  // "Key %num1%"
constexpr u32 CONST_TEXT_ACTION_NAME = 2921;  // "Action %num1%"
constexpr u32 CONST_TEXT_ACTION_INFO = 2922;
const char16_t* ConstKeyGetText(u32 key);
const char16_t* ConstKeyGetInfo(u32 key);

constexpr u32 CONST_TERRITORIES = 7;
struct ConstEula {
  u32 territory;
  u32 version;    // 0: no agreement
  u32 files[11];  // the agreement text file per language 0 to 10
};
const ConstEula* ConstEulaGet(u32 territory);

// ---- Effects and visuals -----------------------------------------------------

const u32* ConstEffectGet(u32 effect);   // model, alternative model
const u32* ConstAuraGet(u32 aura);       // model file
const u8* ConstGlowGet(u32 glow);        // red, green, blue
const u32* ConstNpcBangGet(u32 marker);  // four model files
struct ConstStreakClass {
  u32 segments;
  float fade;  // seconds
  u32 texture;
  u8 red, green, blue, alpha;
};
const ConstStreakClass* ConstStreakGetClass(u32 streakClass);
// A music pair of the 23-row music table.
const u32* ConstStreakGetPair(u32 pair);

// ---- Tournaments, observing, feats, credits, accounts --------------------------

u32 ConstTournamentGetRoundName(u32 round);
u32 ConstTournamentGetStatusText(u32 status);
u32 ConstTournamentGetTicketName(u32 ticket);
u32 ConstObserveGetCategoryName(u32 type);
// {feat, a number, description text, a count}.
const u32* ConstFeatGetData(u32 feat);
struct ConstCredit {
  u32 chapter, heading, name, centredList, columnList;
};
// Iterates the credits of a chapter: cursor 0 starts at the chapter's first
// row; null after its last.
const ConstCredit* ConstCreditsEnum(u32 chapter, u32* cursor);
u32 ConstAccountGetFeatureText(u32 feature);
// This week's values of the two weekly rotations (weeks begin on Monday at
// 15:00 UTC), now or at a file time (100 ns since 1601).
u32 ConstGetWeeklyRotationA();
u32 ConstGetWeeklyRotationB();
u32 ConstGetWeeklyRotationAAt(u64 fileTime);
u32 ConstGetWeeklyRotationBAt(u64 fileTime);

// ---- Times as coded text -------------------------------------------------------

// ConstTimeFormatClock flags.
constexpr u32 CONST_TIME_24H = 0x1;
constexpr u32 CONST_TIME_AMPM = 0x2;  // not with CONST_TIME_24H
constexpr u32 CONST_TIME_LEADING_ZERO = 0x4;
constexpr u32 CONST_TIME_UTC = 0x8;  // else the machine's local time
// The content's time texts: a literal ("%str1%"), the same with AM and PM,
// and "%num1% second[s]" .. "%num1% year[s]" for the units of
// TimeSplitSeconds.
constexpr u32 CONST_TEXT_TIME_LITERAL = 2700;
constexpr u32 CONST_TEXT_TIME_AM = 2701;
constexpr u32 CONST_TEXT_TIME_PM = 2702;
constexpr u32 CONST_TEXT_TIME_UNITS = 2703;  // + unit 0 to 6
struct ConstTimeSplit {
  u32 unit, count;
};
// Scratch coded texts (valid until TextFreeScratchBuffers) on the calling
// thread's text context. The clock of a file time; a date (form 0
// "2026-12-15", form 1 "15/12/2026", local time); a duration as [h:]mm:ss;
// an elapsed time in its largest unit; a count of a unit.
const char16_t* ConstTimeFormatClock(u64 fileTime, u32 flags);
const char16_t* ConstTimeFormatDate(u64 fileTime, u32 form);
const char16_t* ConstTimeFormatDuration(u32 seconds);
const char16_t* ConstTimeFormatElapsed(u32 seconds);
const char16_t* ConstTimeFormatElapsedDesc(ConstTimeSplit split);

// ---- Countries ----------------------------------------------------------------

constexpr u32 CONST_COUNTRIES = 196;
constexpr u32 CONST_TEXT_COUNTRY_FIRST = 3100;  // the name of country i: 3100 + i
// A country's two-letter ISO 3166 code, and its name as a scratch coded
// text; null past the last country.
const char* ConstCountryGetCode(u32 country);
const char16_t* ConstCountryGetName(u32 country);

// ---- String files --------------------------------------------------------------

constexpr u32 CONST_TEXT_LANGUAGES = 18;
constexpr u32 CONST_TEXT_FILES = 99;
constexpr u32 CONST_TEXT_STRINGS_PER_FILE = 1024;
// String file `slot` of language `language` is base id
// CONST_TEXT_FILE_BASE + language x 128 + slot.
constexpr u32 CONST_TEXT_FILE_BASE = 0x00A00000;
constexpr u32 ConstTextFileId(u32 language, u32 slot) {
  return CONST_TEXT_FILE_BASE + language * 128 + slot;
}
// The 99 file id names of a language's string files, in file order; for
// languages 11 to 16 every entry is null.
const char16_t* const* ConstTextGetFile(u32 language);
// The bits of the enciphered string ids (TEXTSTRS bits, 3135 words).
const u32* ConstTextGetEncryptedIds();

// ---- Fonts and text styles --------------------------------------------------

constexpr u32 CONST_FONTS = 120;
constexpr u32 CONST_FONT_FILES = 13;
constexpr u32 CONST_TEXT_STYLES = 15;

// A font row: its set (language), UI size, number and font flags, its cell
// extents, and one file id per character range (0: the range has no file).
struct ConstFontData {
  u32 set;
  u32 size;
  u32 number;
  u32 fontFlags;
  u32 extents[2];
  u32 files[CONST_FONT_FILES];
};
// One character range of a font file, both ends included.
struct ConstFontRange {
  u32 first;
  u32 last;
};
// A text style: font number, effect flags and colour bytes.
struct ConstTextStyleData {
  u32 font;
  u32 effectFlags;
  u8 red;
  u8 green;
  u8 blue;
};

// The font row (below CONST_FONTS).
const ConstFontData* ConstFontGet(u32 row);
// The CONST_FONT_FILES character ranges, one per file of a font row.
const ConstFontRange* ConstFontGetDefaultStyle();
// The text style (below CONST_TEXT_STYLES).
const ConstTextStyleData* ConstTextStyleGet(u32 style);
