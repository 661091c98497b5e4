// The font builder: turns an outline font of the build machine (any face
// FreeType opens, DejaVu Sans from the Debian packages by default) into the
// glyph records of one character range, the data a font range file or the
// built-in font holds.
//
// Every character of [first, term) gets one record, in order, with nothing
// before, between or after them. The face is sized so that its ascent and
// descent fit the cell height; a glyph's box spans its advance and its ink
// (the pen starts at the box's left column), its rows run from its top ink
// row to its bottom ink row, cut to the cell. Characters the face lacks get
// its missing-glyph shape; a character without ink gets an empty box of its
// advance. Coverage is rounded to the record format's 16 levels.
//
// With a byte count to fit, the records are made exactly that long by
// cutting runs of level records in two (they decode to the same pixels); a
// range that needs more bytes fails.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/types.h"

struct FontBuildOptions {
  std::string fontPath;
  u32 cellHeight = 0;  // pixels, 1..128
  u32 first = 0;       // first character, 1..65535
  u32 term = 0;        // one past the last character, above first, up to 65536
  u32 fitBytes = 0;    // when non-zero: the exact size of the data
};

struct FontBuildResult {
  std::vector<u8> data;
  u32 cellWidth = 0;   // the widest glyph box
  u32 pixelSize = 0;   // the face's size in pixels
  std::string error;   // why the build failed
};

// The face the content and the built-in font are made from, or empty when
// it is not installed.
std::string FontBuildDefaultFace();
// The face with Hangul the content's Korean glyphs are made from (Nanum
// Gothic, Debian `fonts-nanum`), or empty when it is not installed.
std::string FontBuildHangulFace();

// Builds the records of a range; false with result->error set on failure.
bool FontBuildRange(const FontBuildOptions& options, FontBuildResult* result);

// The command line of `qvfont` (see tools/font/README.md); the exit code.
int FontBuildMain(int argc, char** argv, FILE* out, FILE* err);
