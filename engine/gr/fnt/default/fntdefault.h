// The built-in font: glyph records of the characters 33 to 126 for a cell
// of 18 x 21 pixels, inside the program, for text drawn before (or
// without) any font range file. The records are made during the build by
// the font builder from DejaVu Sans; the data is constant for the
// program's life.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

constexpr u32 FONT_DEFAULT_FIRST = 33;
constexpr u32 FONT_DEFAULT_TERM = 127;
constexpr u32 FONT_DEFAULT_BYTES = 4293;
constexpr u32 FONT_DEFAULT_CELL_WIDTH = 18;
constexpr u32 FONT_DEFAULT_CELL_HEIGHT = 21;

// The first character, the glyph records and their size, the cell.
void FontGetDefaultData(u32* first, const u8** data, u32* bytes, Coord2u* cellDims);
