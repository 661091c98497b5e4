// Colour ramps: tables that turn 8-bit glyph coverage into pixels of a
// destination format for one text colour and the font's four coverage
// levels (black point, second black point, white point, second white point).
//
// A ramp has 17 rows of 256 entries, each a pixel of the destination format
// in the low bits of a u32. Row FONT_RAMP_NORMAL is the coloured coverage;
// row FONT_RAMP_BLENDED_BLACK + r (r = 0..15) is that pixel composited over
// black of the opacity that coverage 16 r gives, so shadows, outlines and
// glows are one lookup as well.
//
// Ramps are cached by format, colour and levels and shared: a returned table
// stays valid until FontRampTrim frees it (after 6000 ends of frame without
// use, or all at once when a font goes away). Render thread only.
#pragma once

#include "base/rtl/types.h"

constexpr u32 FONT_RAMP_NORMAL = 0;
constexpr u32 FONT_RAMP_BLENDED_BLACK = 1;
constexpr u32 FONT_RAMP_ROWS = 17;
constexpr u32 FONT_RAMP_ENTRIES = 256;
// Ends of frame without use after which a ramp is freed.
constexpr u32 FONT_RAMP_MAX_AGE = 6001;

// Turns an ARGB 8888 value into a pixel of the destination format.
using FontColorConvertProc = u32 (*)(u32 format, u32 argb);

// The converter used when ramps are built (the identity until one is set).
void FontRampSetConverter(FontColorConvertProc proc);

// The ramp (FONT_RAMP_ROWS x FONT_RAMP_ENTRIES entries) for the key, built
// when absent; its age restarts. black[0] <= black[1] and white[0] >= 1.
const u32* FontRampGet(u32 format, u32 argb, const u8 black[2], const u8 white[2]);

// At an end of frame (freeAll false) ages every ramp and frees those that
// reach FONT_RAMP_MAX_AGE; with freeAll every ramp goes.
void FontRampTrim(bool freeAll);

// The number of cached ramps.
u32 FontRampCount();
