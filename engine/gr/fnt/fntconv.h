// Effect converters: write a band of 8-bit glyph coverage into the pixels of
// a page through a colour ramp (fntcolor.h), with an optional effect: bold,
// inverted, outline, a shadow to the lower right or upper left, or glow.
// Effects that darken around the ink read the ramp's blended-black rows.
//
// Converters are specialised per destination pixel size and effect and
// registered by static initialisers before main; the table is read-only
// afterwards. A combination without a converter is logged and drawn
// without effects.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// Effect bits (the same bits as the text flags that ask for them).
constexpr u32 FONT_EFFECT_BOLD = 0x1;
constexpr u32 FONT_EFFECT_INVERTED = 0x4;
constexpr u32 FONT_EFFECT_OUTLINE = 0x8;
constexpr u32 FONT_EFFECT_SHADOW_LOWER_RIGHT = 0x10;
constexpr u32 FONT_EFFECT_SHADOW_UPPER_LEFT = 0x20;
constexpr u32 FONT_EFFECT_GLOW = 0x40;
constexpr u32 FONT_EFFECT_MASK = 0x7D;

// Writes dims.x x dims.y coverage values (row after row) into destination
// pixels, destPitch pixels apart from row to row, reading entries of the
// ramp (17 rows of 256).
using FontConvertProc = void (*)(u8* dest, u32 destPitch, const u8* coverage, Coord2u dims,
                                 const u32* ramp);

// Registers the converter of (bytes per pixel, effects); false when that
// key already has one.
bool FontConverterRegister(u32 bytesPerPixel, u32 effects, FontConvertProc proc);

// The converter of the key, or null.
FontConvertProc FontConverterFind(u32 bytesPerPixel, u32 effects);

// Writes level i < levelCount of a band into its place in a page: the band
// sits at (x, y) of level 0 of a page pageWidth pixels wide; destLevels and
// bandLevels hold each level's first byte. Effects are masked with
// FONT_EFFECT_MASK; a combination without a converter is logged and drawn
// without effects.
void FontConvert(u8* const* destLevels, u32 x, u32 y, u32 pageWidth, const u8* const* bandLevels,
                 Coord2u bandDims, u32 levelCount, u32 effects, const u32* ramp,
                 u32 bytesPerPixel);
