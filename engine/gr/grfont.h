// Fonts and text models (HGrFont, access key 'grfo'). A font is a set of
// pre-rasterized glyphs of one cell height, kept per character range: a
// range is either an archive file of glyph records (engine/gr/fnt/fntrle.h),
// loaded on first use and unloaded again after five minutes unused, or data
// given in memory (the built-in font). Text is never drawn glyph by glyph:
// GrFontBuildModel lays out a whole string, rasterizes its visible part into
// ARGB 4444 pages with a colour and effects, stores the pages as rectangles
// of shared 256 x 256 texture sheets and answers an ordinary model of
// textured quads, one submodel per page. GrFontMeasureText runs the same
// layout without drawing.
//
// Range files come from the archive: one that cannot be opened, or whose
// glyph records are malformed, is logged once and its characters then have
// no glyph (they lay out as spaces). Misuse (no font, no text, a height
// not above 0) asserts. Everything runs on the interactive (render)
// thread; the device's end of frame calls IGrFontEndFrame.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/img/imgfmt.h"

using HGrFont = HHandle;

constexpr u32 GR_FONT_ACCESS_KEY = HandleKey("grfo");

// Font parameter flags: which metrics are derived from the glyph data.
constexpr u32 GR_FONT_BLACK_ZERO = 0x1;         // black point forced to 0
constexpr u32 GR_FONT_DERIVE_BLACK2 = 0x2;      // second black point
constexpr u32 GR_FONT_DERIVE_WHITE = 0x4;       // white point
constexpr u32 GR_FONT_DERIVE_WHITE2 = 0x8;      // second white point
constexpr u32 GR_FONT_DERIVE_SPACING = 0x10;    // letter spacing from the cell height
constexpr u32 GR_FONT_DERIVE_SPACE = 0x20;      // space width from the cell height

// Text flags of measuring and model building.
constexpr u32 GR_TEXT_BOLD = 0x1;
constexpr u32 GR_TEXT_MARK = 0x2;  // "_" marks the next character, drawn underlined
constexpr u32 GR_TEXT_INVERTED = 0x4;
constexpr u32 GR_TEXT_OUTLINE = 0x8;
constexpr u32 GR_TEXT_SHADOW = 0x10;             // to the lower right
constexpr u32 GR_TEXT_SHADOW_UPPER_LEFT = 0x20;
constexpr u32 GR_TEXT_GLOW = 0x40;
constexpr u32 GR_TEXT_STRIKE = 0x80;
constexpr u32 GR_TEXT_UNDERLINE = 0x100;

// Range kinds.
constexpr u32 GR_FONT_RANGE_LOADED = 0;
constexpr u32 GR_FONT_RANGE_FAILED = 1;
constexpr u32 GR_FONT_RANGE_NOT_LOADED = 2;
constexpr u32 GR_FONT_RANGE_IN_MEMORY = 3;
constexpr u32 GR_FONT_RANGE_TRIMMED = 4;

// Milliseconds a loaded range may go unused before GrFontTrimCache unloads it.
constexpr u32 GR_FONT_RANGE_IDLE_MS = 300000;

class CIGrFont;

// A font without ranges; automatic metrics derive the coverage levels,
// spacing and space width from the glyphs. Asserts PropIsInteractive().
HGrFont GrFontCreate(bool automaticMetrics, const Coord2u& cellDims);
// The built-in font: characters 33 to 126, cell 18 x 21.
HGrFont GrFontCreateDefault();
// Adds the characters [first, termChar) from an archive file, loaded on
// first use; first is at least 1.
void GrFontAddRange(HGrFont font, u32 first, u32 termChar, const char16_t* fileName);
void GrFontGetCellSize(Coord2u* dims, HGrFont font);
// Lays out at most `count` characters (up to a NUL) that fit maxWidth world
// units for text `height` units high; the characters consumed and the
// width they take. Either out argument may be null, not both.
void GrFontMeasureText(HGrFont font, const char16_t* text, u32 count, float maxWidth, float height,
                       u32 flags, u32* outCount, float* outWidth);
// A model of the text's visible part: position is the lower-left corner of
// its cell box (y grows upwards), clip {x min, y min, x max, y max}, colour
// packed ARGB. A text with nothing visible gets a model whose one submodel
// is disabled.
HGrModel GrFontBuildModel(HGrFont font, const char16_t* text, u32 count, float height,
                          const float position[3], const float clip[4], u32 colour, u32 flags);
// Unloads the file ranges not used for GR_FONT_RANGE_IDLE_MS.
void GrFontTrimCache();

// Engine-internal.
CIGrFont* IGrFontFromHandle(HGrFont font);
// Adds a range of glyph records given in memory (copied), from `first` on.
// The data is the program's own: a malformed record asserts.
void IGrFontAddData(CIGrFont* font, u32 first, const u8* data, u32 bytes);
// The device's end of frame: counters, the call count, the frame time.
void IGrFontEndFrame();
// The built-in font as a bare object, for the back ends' own text (no
// handle, so the thread that draws may own it); IGrFontRelease frees it.
CIGrFont* IGrFontCreateBuiltIn();
void IGrFontRelease(CIGrFont* font);
Coord2u IGrFontGetCell(CIGrFont* font);
// Lays out at most `count` characters (up to a NUL) and writes their glyph
// coverage (0 clear, 255 full) into `coverage`: cell-height rows of `width`
// bytes, `pitch` bytes apart, row 0 the top of the cell. Text past `width`
// is cut off; what is already in the buffer is kept where it is stronger.
// Answers the columns the text takes (at most `width`).
u32 IGrFontRasterize(CIGrFont* font, const char16_t* text, u32 count, u8* coverage, u32 width,
                     u32 pitch);

// For tests: a range's kind, the sheets of the glyph-page cache, the
// font's current levels (black, second black, white, second white),
// spacing, space width and threshold.
u32 IGrFontGetRangeKind(CIGrFont* font, u32 range);
u32 IGrFontGetSheetCount();
class CIGrRectangleSheet;
CIGrRectangleSheet* IGrFontGetSheet(u32 index);
void IGrFontGetMetrics(CIGrFont* font, u8 levels[4], u32* spacing, u32* spaceWidth,
                       u32* threshold);
