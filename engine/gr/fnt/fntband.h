// Bands and pages: how the visible part of a laid-out text is cut into
// bands of 8-bit coverage, where the bands sit in ARGB pages, and the quads
// that show them.
//
// Text pixels are counted from the top-left corner of the text's cell box:
// columns to the right, rows downwards. A band covers the visible rows and
// at most 256 columns; band i owns the text columns from
// visible.left + i * (W - 1) on and holds one column more on its left, so
// neighbouring bands share a column (texture filtering at the seam reads
// real ink). Pages are 256 x 256 except the last, which is cut down to its
// bands. A band draws glyphs straight from their run-length records,
// clipped to the visible rectangle, keeping the larger coverage where
// glyphs overlap.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// The height of a full page; the band height divides it.
constexpr u32 FONT_MAX_CY = 256;

struct FontBandLayout {
  Rect2u visible = {};  // in text pixels; all 0 when nothing is visible
  Coord2u bandDims = {};
  u32 bandCount = 0;
  u32 bandsPerPage = 0;
  u32 pageCount = 0;
  Coord2u lastPageDims = {};
};

// Where band `index` goes and which text columns it covers.
struct FontBandPlace {
  u32 page;
  u32 x, y;          // its top-left pixel in the page
  Coord2u dims;      // its coverage buffer
  u32 start;         // the first text column it owns
  u32 columns;       // the columns its quad shows, the shared left one included
};

// The visible pixel rectangle of a text: its cell box has its lower-left
// corner at (x, y) (y growing upwards), is `width` x `height` pixels of
// `scale` world units each; clip is {x min, y min, x max, y max}. Rounds
// outward, so a partly visible pixel stays.
Rect2u FontBandVisibleRect(float x, float y, u32 width, u32 height, float scale, const float clip[4]);

// Cuts a visible rectangle into bands and pages.
FontBandLayout FontBandLayoutMake(const Rect2u& visible);

Coord2u FontBandPageDims(const FontBandLayout& layout, u32 page);
FontBandPlace FontBandGetPlace(const FontBandLayout& layout, u32 band);

// One band's coverage buffer while it is drawn.
class CFontBand {
 public:
  // Clears the buffer for the band at `place` of the layout.
  void Begin(const FontBandLayout& layout, const FontBandPlace& place);
  // Draws the glyph record at data[offset] with its left column at text
  // column penX and its cell row 0 at text row 0; false when the record is
  // malformed (what was drawn of it stays).
  bool DrawGlyph(const u8* data, u32 bytes, u32 offset, s32 penX);
  // Full coverage on text row `row` over text columns [x0, x1).
  void FillRow(u32 row, s32 x0, s32 x1);

  Coord2u Dims() const { return m_dims; }
  const u8* Coverage() const { return m_coverage.data(); }

 private:
  // The band's window onto the text: its column 0 is text column m_originX.
  s32 m_originX = 0;
  u32 m_originY = 0;
  // What of the band may receive ink, in band pixels: [x0, x1) x [y0, y1).
  s32 m_x0 = 0, m_x1 = 0;
  u32 m_rows = 0;
  Coord2u m_dims = {};
  std::vector<u8> m_coverage;
};

// A vertex of a text quad: position and page texture coordinates (0..1).
struct FontQuadVertex {
  float x, y, z;
  float u, v;
};

// The quads of the bands of one page, four vertices each (top-left,
// top-right, bottom-left, bottom-right) and six 16-bit indices each
// (base, base + 1, base + 2, base + 2, base + 1, base + 3).
struct FontPageQuads {
  std::vector<FontQuadVertex> vertices;
  std::vector<u16> indices;
};

// The quads of every page: the first band's quad starts at
// x = max(position x, clip x min), y = max(position y, clip y min).
std::vector<FontPageQuads> FontBandQuads(const FontBandLayout& layout, const float position[3],
                                         const float clip[4], float scale);
