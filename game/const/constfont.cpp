// Fonts and text styles, compiled in: the start-up registers them with the
// frame system before the first window draws.
#include "base/os/errdump/ederror.h"
#include "game/const/const.h"

namespace IConstFont {

// The content's font files and the characters each holds.
constexpr u32 FONT_FILE_LATIN = 8200;     // 32..126
constexpr u32 FONT_FILE_LATIN_EXT = 8201; // 160..383
constexpr u32 FONT_FILE_HANGUL = 8202;    // 44032..55203

constexpr ConstFontRange RANGES[CONST_FONT_FILES] = {
    {32, 126}, {160, 383}, {44032, 55203}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0},    {0, 0},     {0, 0},         {0, 0}, {0, 0}, {0, 0}};

// Rows follow one rule: set (0 every language but Korean, 1 Korean) x UI
// size 0..5 x font number 0..9, in that nesting order; every row has 16-pixel
// cells and the Latin files, set 1 the Hangul file too.
constexpr u32 SETS = 2;
constexpr u32 SIZES = 6;
constexpr u32 NUMBERS = 10;
static_assert(SETS * SIZES * NUMBERS == CONST_FONTS);
constexpr u32 CELL = 16;

struct SFontRows {
  ConstFontData rows[CONST_FONTS];
  constexpr SFontRows() : rows() {
    for (u32 row = 0; row < CONST_FONTS; ++row) {
      ConstFontData& font = rows[row];
      for (u32& file : font.files)
        file = 0;
      font.set = row / (SIZES * NUMBERS);
      font.size = row / NUMBERS % SIZES;
      font.number = row % NUMBERS;
      font.fontFlags = 0;
      font.extents[0] = CELL;
      font.extents[1] = CELL;
      font.files[0] = FONT_FILE_LATIN;
      font.files[1] = FONT_FILE_LATIN_EXT;
      font.files[2] = font.set == 1 ? FONT_FILE_HANGUL : 0;
    }
  }
};
constexpr SFontRows FONTS;

// Font number, effect flags (the font layer's: 0x1 bold, 0x8 outline, 0x10
// shadow), red, green, blue.
constexpr ConstTextStyleData STYLES[CONST_TEXT_STYLES] = {
    {0, 0x00, 0xFF, 0xFF, 0xFF},  // 0 body text
    {1, 0x10, 0xFF, 0xFF, 0xFF},  // 1 heading
    {2, 0x10, 0xFF, 0xE0, 0x80},  // 2 window title
    {0, 0x00, 0xA0, 0xA0, 0xA0},  // 3 disabled
    {0, 0x00, 0x80, 0xC0, 0xFF},  // 4 link
    {0, 0x10, 0xFF, 0x60, 0x40},  // 5 warning
    {0, 0x10, 0x60, 0xFF, 0x60},  // 6 success
    {3, 0x18, 0xFF, 0xFF, 0xFF},  // 7 large banner
    {4, 0x00, 0xD0, 0xD0, 0xD0},  // 8 small print
    {0, 0x00, 0xFF, 0xD7, 0x00},  // 9 highlight
    {0, 0x00, 0x40, 0xA0, 0xFF},  // 10 party chat
    {0, 0x00, 0xFF, 0x80, 0xFF},  // 11 whisper
    {0, 0x00, 0xC0, 0xFF, 0xC0},  // 12 guild chat
    {5, 0x10, 0xFF, 0xFF, 0xFF},  // 13 name over an agent
    {6, 0x18, 0xFF, 0x30, 0x30},  // 14 damage numbers
};

}  // namespace IConstFont

using namespace IConstFont;

const ConstFontData* ConstFontGet(u32 row) {
  ASSERTMSG(row < CONST_FONTS, "row < CONST_FONTS");
  return &FONTS.rows[row < CONST_FONTS ? row : 0];
}

const ConstFontRange* ConstFontGetDefaultStyle() {
  return RANGES;
}

const ConstTextStyleData* ConstTextStyleGet(u32 style) {
  ASSERTMSG(style < CONST_TEXT_STYLES, "style < CONST_TEXT_STYLES");
  return &STYLES[style < CONST_TEXT_STYLES ? style : 0];
}
