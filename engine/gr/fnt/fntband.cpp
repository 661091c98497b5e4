#include "engine/gr/fnt/fntband.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/fnt/fntrle.h"

namespace {

// value rounded up to a power of two, at least `least`.
u32 Pow2AtLeast(u32 value, u32 least) {
  return MathRoundUpPow2(std::max(value, least));
}

}  // namespace

Rect2u FontBandVisibleRect(float x, float y, u32 width, u32 height, float scale,
                           const float clip[4]) {
  const float right = x + float(width) * scale;
  const float top = y + float(height) * scale;
  const float x0 = std::max(x, clip[0]), x1 = std::min(right, clip[2]);
  const float y0 = std::max(y, clip[1]), y1 = std::min(top, clip[3]);
  if (!(x0 < x1) || !(y0 < y1) || !(scale > 0)) return {0, 0, 0, 0};
  Rect2u r;
  r.x0 = MathFloorToUnsigned((x0 - x) / scale);
  r.x1 = std::min(MathCeilToUnsigned((x1 - x) / scale), width);
  r.y0 = MathFloorToUnsigned((top - y1) / scale);
  r.y1 = std::min(MathCeilToUnsigned((top - y0) / scale), height);
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return {0, 0, 0, 0};
  return r;
}

FontBandLayout FontBandLayoutMake(const Rect2u& visible) {
  FontBandLayout layout;
  layout.visible = visible;
  // A band holds at most a page of rows.
  if (layout.visible.y1 - layout.visible.y0 > FONT_MAX_CY - 1) {
    layout.visible.y1 = layout.visible.y0 + FONT_MAX_CY - 1;
  }
  const u32 w = layout.visible.x1 - layout.visible.x0, h = layout.visible.y1 - layout.visible.y0;
  if (!w || !h) return layout;
  layout.bandDims = {Pow2AtLeast(std::min(w + 2, 256u), 4), Pow2AtLeast(std::min(h + 1, 256u), 4)};
  layout.bandCount = (w + 255) / 255;
  ASSERT(layout.bandCount == 1 || layout.bandDims.x == 256);
  layout.bandsPerPage = FONT_MAX_CY / layout.bandDims.y;
  ASSERTMSG(layout.bandsPerPage * layout.bandDims.y == FONT_MAX_CY,
            "bandsPerPage * m_bandDims.y == FONT_MAX_CY");
  layout.pageCount = (layout.bandCount + layout.bandsPerPage - 1) / layout.bandsPerPage;
  const u32 lastBands = layout.bandCount - (layout.pageCount - 1) * layout.bandsPerPage;
  Coord2u& last = layout.lastPageDims;
  if (lastBands == 1) {
    const u32 e = w + 2 > 256 ? w % 255 + 2 : w + 2;
    last = {Pow2AtLeast(e, std::max(layout.bandDims.y, 4u)), layout.bandDims.y};
  } else {
    last = {256, Pow2AtLeast(lastBands * layout.bandDims.y, 4)};
  }
  while (last.x > 8 * last.y) last.y <<= 1;
  return layout;
}

Coord2u FontBandPageDims(const FontBandLayout& layout, u32 page) {
  ASSERT(page < layout.pageCount);
  return page + 1 == layout.pageCount ? layout.lastPageDims : Coord2u{256, FONT_MAX_CY};
}

FontBandPlace FontBandGetPlace(const FontBandLayout& layout, u32 band) {
  ASSERT(band < layout.bandCount);
  FontBandPlace place;
  place.page = band / layout.bandsPerPage;
  place.x = 0;
  place.y = (band % layout.bandsPerPage) * layout.bandDims.y;
  place.start = layout.visible.x0 + band * (layout.bandDims.x - 1);
  place.dims = layout.bandDims;
  if (band + 1 == layout.bandCount) {
    // The last band ends one column after the visible text.
    place.dims.x = Pow2AtLeast(layout.visible.x1 - place.start + 2, 4);
    place.columns = layout.visible.x1 - place.start + 1;
  } else {
    place.columns = layout.bandDims.x;
  }
  return place;
}

void CFontBand::Begin(const FontBandLayout& layout, const FontBandPlace& place) {
  m_dims = place.dims;
  m_originX = s32(place.start) - 1;
  m_originY = layout.visible.y0;
  m_rows = layout.visible.y1 - layout.visible.y0;
  // Ink stays inside the visible columns.
  m_x0 = std::max(0, s32(layout.visible.x0) - m_originX);
  m_x1 = std::min(s32(m_dims.x), s32(layout.visible.x1) - m_originX);
  m_coverage.assign(size_t(m_dims.x) * m_dims.y, 0);
}

bool CFontBand::DrawGlyph(const u8* data, u32 bytes, u32 offset, s32 penX) {
  CFontRle rle;
  if (!rle.Start(data, bytes, offset)) return false;
  const s32 left = penX - m_originX;
  const s32 top = s32(rle.m_top) - s32(m_originY);
  // Glyph columns [gx0, gx1) and rows [gy0, gy1) land inside the band.
  const s32 gx0 = std::max(0, m_x0 - left);
  const s32 gx1 = std::min(s32(rle.m_width), m_x1 - left);
  const s32 gy0 = std::max(0, -top);
  const s32 gy1 = std::min(s32(rle.m_height), s32(m_rows) - top);
  if (gx0 >= gx1 || gy0 >= gy1) return rle.Skip(rle.m_remaining);
  const u32 width = rle.m_width;
  if (!rle.Skip(u32(gy0) * width)) return false;
  // Spans run on across rows: walk them with the row and column in hand.
  u32 row = u32(gy0), col = 0;
  while (row < u32(gy1)) {
    u8 value;
    u32 count;
    if (!rle.ReadSpan(&value, &count)) return false;
    while (count) {
      const u32 take = std::min(count, width - col);
      if (value) {
        const s32 c0 = std::max(s32(col), gx0), c1 = std::min(s32(col + take), gx1);
        u8* out = m_coverage.data() + size_t(top + s32(row)) * m_dims.x;
        for (s32 c = c0; c < c1; ++c) out[left + c] = std::max(out[left + c], value);
      }
      count -= take;
      col += take;
      if (col == width) {
        col = 0;
        if (++row == u32(gy1)) break;
      }
    }
  }
  return true;
}

void CFontBand::FillRow(u32 row, s32 x0, s32 x1) {
  if (row < m_originY || row - m_originY >= m_rows) return;
  const s32 c0 = std::max(x0 - m_originX, m_x0), c1 = std::min(x1 - m_originX, m_x1);
  if (c0 >= c1) return;
  std::memset(m_coverage.data() + size_t(row - m_originY) * m_dims.x + c0, 255, size_t(c1 - c0));
}

std::vector<FontPageQuads> FontBandQuads(const FontBandLayout& layout, const float position[3],
                                         const float clip[4], float scale) {
  std::vector<FontPageQuads> pages(layout.pageCount);
  const float rows = float(layout.visible.y1 - layout.visible.y0);
  const float bottom = std::max(position[1], clip[1]);
  const float top = bottom + rows * scale;
  float x = std::max(position[0], clip[0]);
  u32 lastPage = 0;
  for (u32 band = 0; band < layout.bandCount; ++band) {
    const FontBandPlace place = FontBandGetPlace(layout, band);
    ASSERTMSG(place.page >= lastPage, "page >= lastPage");
    lastPage = place.page;
    const Coord2u page = FontBandPageDims(layout, place.page);
    const float u0 = float(place.x) / float(page.x);
    const float u1 = float(place.x + place.columns) / float(page.x);
    const float v0 = float(place.y) / float(page.y);
    const float v1 = (float(place.y) + rows) / float(page.y);
    const float x1 = x + float(place.columns - 1) * scale;
    FontPageQuads& quads = pages[place.page];
    const u16 base = u16(quads.vertices.size());
    quads.vertices.push_back({x, top, position[2], u0, v0});
    quads.vertices.push_back({x1, top, position[2], u1, v0});
    quads.vertices.push_back({x, bottom, position[2], u0, v1});
    quads.vertices.push_back({x1, bottom, position[2], u1, v1});
    for (u16 i : {0, 1, 2, 2, 1, 3}) quads.indices.push_back(u16(base + i));
    x = x1;
  }
  return pages;
}
