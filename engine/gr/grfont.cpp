#include "engine/gr/grfont.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/fnt/default/fntdefault.h"
#include "engine/gr/fnt/fntband.h"
#include "engine/gr/fnt/fntcolor.h"
#include "engine/gr/fnt/fntconv.h"
#include "engine/gr/fnt/fntrle.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexsheet.h"
#include "engine/gr/grtrace.h"

namespace {

constexpr u32 NO_RANGE = 0xFFFFFFFF;
// A text model's material: one layer of the page's sheet rectangle.
constexpr u32 PAGE_TEX_OP = 7;
constexpr u32 PAGE_LAYER_FLAGS = 0x19A;
constexpr u32 PAGE_MATERIAL_FLAGS = 0x3E0;
constexpr u32 TEXT_MODEL_LAYER = 6;
constexpr GR_FVF PAGE_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr u32 SHEET_SIDE = 256;
// The development trace about text models built too often.
constexpr u32 FREQUENT_CALLS_PER_FRAME = 50;
constexpr u32 FREQUENT_CALLS_TOTAL = 800;

// An empty glyph table sized for the characters [first, termChar).
FontGlyphTable EmptyTable(u32 first, u32 termChar) {
  return FontGlyphTable(MathRoundUpPow2(termChar - first + 1) - 1);
}

struct CIGrFontRange {
  u32 kind = GR_FONT_RANGE_NOT_LOADED;
  std::u16string fileName;
  u32 first = 0;
  u32 lastUse = 0;
  u32 termChar = 0;
  std::vector<u8> data;
  FontGlyphTable table;

  // Drops the records and their table; the range reloads from its file
  // (trimmed) or stays empty (failed).
  void Unload(u32 newKind) {
    table = EmptyTable(first, termChar);
    data.clear();
    data.shrink_to_fit();
    kind = newKind;
  }
};

// The glyph pages of every font: 256 x 256 ARGB 4444 sheets.
struct PageCache {
  u32 refCount = 0;
  std::vector<CIGrRectangleSheet*> sheets;
};

PageCache s_pages;
std::vector<CIGrFont*> s_fonts;
u32 s_serial = 0;
u32 s_frameTime = 0;
u32 s_callsThisFrame = 0;
u32 s_frequentCalls = 0;

u32 ConvertRampColour(u32 format, u32 argb) {
  return ImgFmtConvertPixel(GrPixelFormat(format), GR_FORMAT_ARGB_8888, argb);
}

}  // namespace

class CIGrFont : public CRefObject {
 public:
  CIGrFont(u32 flags, const Coord2u& cell) : m_serial(++s_serial), m_cell(cell), m_flags(flags) {
    if (!s_pages.refCount++) FontRampSetConverter(ConvertRampColour);
    if (s_fonts.empty()) s_frameTime = TimeGetMs();
    s_fonts.push_back(this);
  }
  ~CIGrFont() override {
    FontRampTrim(true);
    if (!--s_pages.refCount) {
      for (CIGrRectangleSheet* sheet : s_pages.sheets) IGrTextureSheetDestroy(sheet);
      s_pages.sheets.clear();
    }
    s_fonts.erase(std::find(s_fonts.begin(), s_fonts.end(), this));
  }

  struct Glyph {
    const CIGrFontRange* range;
    const FontGlyphEntry* entry;
  };
  bool FindGlyph(u32 ch, Glyph* glyph);
  void LoadRange(u32 index);
  bool WalkRecords(u32 index);
  void UpdateMetrics();

  u32 m_dirty = 1;
  u32 m_serial;
  u32 m_recent[2] = {NO_RANGE, NO_RANGE};  // the last range used first
  Coord2u m_cell;
  u32 m_flags;
  u8 m_levels[4] = {0, 255, 255, 255};  // black, second black, white, second white
  u32 m_spacing = 0;
  u32 m_spaceWidth = 0;
  u32 m_threshold = 0;
  std::vector<CIGrFontRange> m_ranges;
};

namespace {

CIGrFont* FontFromHandle(HGrFont font) {
  CIGrFont* ptr = HandleGet<CIGrFont>(font, GR_FONT_ACCESS_KEY);
  ASSERTMSG(ptr, "fontPtr");
  return ptr;
}

}  // namespace

// Walks the records of a range from its first character on, entering each
// in the glyph table; false when a record is malformed or there are more
// records than characters.
bool CIGrFont::WalkRecords(u32 index) {
  CIGrFontRange& r = m_ranges[index];
  const u32 bytes = u32(r.data.size());
  u32 offset = 0;
  u32 ch = r.first;
  while (offset < bytes) {
    const u32 size = FontRleRecordSize(r.data.data(), bytes, offset);
    if (!size || ch >= r.termChar || ch > 0xFFFF) return false;
    FontGlyphEntry entry;
    entry.offset = offset;
    entry.range = index;
    r.table.Insert(u16(ch), entry);
    offset += size;
    ++ch;
  }
  return true;
}

void CIGrFont::LoadRange(u32 index) {
  CIGrFontRange& r = m_ranges[index];
  if (r.kind == GR_FONT_RANGE_NOT_LOADED || r.kind == GR_FONT_RANGE_TRIMMED) {
    HFile file = FileOpen(r.fileName.c_str(), FILE_OPEN_READ, nullptr);
    if (!file) {
      LogPrintfAnsi(2, "Failed to load font range 0x%x - 0x%x", r.first, r.termChar);
      r.kind = GR_FONT_RANGE_FAILED;
    } else {
      u32 bytes = 0;
      const void* data = FileLockData(file, &bytes);
      const u8* begin = static_cast<const u8*>(data);
      r.data.assign(begin, begin + (data ? bytes : 0));
      FileUnlockData(file, data);
      HandleClose(file);
      if (WalkRecords(index)) {  // the table is empty until loaded
        r.kind = GR_FONT_RANGE_LOADED;
        m_dirty = 1;
      } else {
        LogPrintfAnsi(2, "Font range 0x%x - 0x%x holds malformed glyph records", r.first,
                      r.termChar);
        r.Unload(GR_FONT_RANGE_FAILED);
      }
    }
  }
  r.lastUse = s_frameTime;
}

bool CIGrFont::FindGlyph(u32 ch, Glyph* glyph) {
  if (ch == ' ') return false;
  const auto contains = [&](u32 index) {
    return index != NO_RANGE && m_ranges[index].first <= ch && ch < m_ranges[index].termChar;
  };
  u32 index = NO_RANGE;
  if (contains(m_recent[0])) {
    index = m_recent[0];
  } else if (contains(m_recent[1])) {
    index = m_recent[1];
    std::swap(m_recent[0], m_recent[1]);
  } else {
    for (u32 i = 0; i < m_ranges.size(); ++i) {
      if (contains(i)) {
        index = i;
        m_recent[1] = m_recent[0];
        m_recent[0] = i;
        break;
      }
    }
  }
  if (index == NO_RANGE) return false;
  LoadRange(index);
  const CIGrFontRange& r = m_ranges[index];
  const FontGlyphEntry* entry = r.table.Find(u16(ch));
  if (!entry) return false;
  *glyph = {&r, entry};
  return true;
}

void CIGrFont::UpdateMetrics() {
  ASSERTMSG(m_dirty, "m_dirty");
  m_dirty = 0;
  // Loading may set the flag again; ranges are loaded before the metrics
  // need them (layout loads on lookup), so derive from what is loaded.
  u8& black = m_levels[0];
  u8& black2 = m_levels[1];
  u8& white = m_levels[2];
  u8& white2 = m_levels[3];
  if (m_flags & 0xF) {
    if (m_flags & GR_FONT_DERIVE_WHITE) white = 255;
    if (m_flags & GR_FONT_DERIVE_BLACK2) black2 = 0;
    if (m_flags & GR_FONT_DERIVE_WHITE2) white2 = 0;
    for (const CIGrFontRange& r : m_ranges) {
      FontHistogram histogram;
      histogram.Add(r.data.data(), u32(r.data.size()));  // walked when loaded
      if (m_flags & GR_FONT_DERIVE_WHITE) {
        const u32 median = histogram.Percentile(1, 254, 50);
        white = u8(std::min<u32>(white, histogram.Mode(median, 254)));
      }
      if (m_flags & GR_FONT_BLACK_ZERO) black = 0;
      if (m_flags & GR_FONT_DERIVE_BLACK2) {
        const u32 last = white <= 1 ? white : white - 1u;
        black2 = u8(std::max<u32>(black2, histogram.Percentile(std::min<u32>(1, last), last, 90)));
      }
      if (m_flags & GR_FONT_DERIVE_WHITE2) {
        const u32 from = white == 255 ? 255 : white + 1u;
        white2 = u8(std::max<u32>(white2, histogram.Percentile(from, 255, 95)));
      }
    }
  }
  m_threshold = (u32(black) + black2) / 2;
  black2 = std::max(black2, black);
  white2 = std::max(white2, white);
  for (CIGrFontRange& r : m_ranges) {
    for (FontGlyphEntry& entry : r.table.Entries()) {
      if (!entry.ch) continue;
      entry.profile = FontGlyphProfileMake(r.data.data(), u32(r.data.size()), entry.offset,
                                           m_cell.y, m_threshold, FontCharHasProfile(entry.ch));
    }
  }
  if (m_flags & GR_FONT_DERIVE_SPACING) m_spacing = (m_cell.y + 23) / 24;
  if (m_flags & GR_FONT_DERIVE_SPACE) m_spaceWidth = (m_cell.y + 3) / 4;
}

namespace {

// A glyph placed by the layout.
struct PlacedGlyph {
  s32 x;
  const u8* data;
  u32 bytes;
  u32 offset;
  u32 width;
};

struct LayoutOut {
  u32 consumed = 0;
  u32 width = 0;  // the end of the last character laid out
  std::vector<PlacedGlyph>* glyphs = nullptr;
  // The columns under the first marked character; x0 == x1 when none.
  u32 markX0 = 0, markX1 = 0;
};

// The pen layout over at most `count` characters (up to a NUL), stopping
// before the first character that would end beyond `limit` pixels.
void Layout(CIGrFont* font, const char16_t* text, u32 count, u64 limit, u32 flags,
            LayoutOut* out) {
  // Looking glyphs up may load ranges, which changes the metrics: load
  // first, then measure with settled metrics.
  CIGrFont::Glyph glyph;
  for (u32 i = 0; i < count && text[i]; ++i) font->FindGlyph(text[i], &glyph);
  if (font->m_dirty) font->UpdateMetrics();

  const u32 s = font->m_spacing + (flags & GR_TEXT_BOLD ? 1 : 0);
  u32 x = 0;
  u32 edge[4] = {0, 0, 0, 0};
  bool prev = true;
  bool mark = false;
  bool markDrawn = false;
  for (u32 i = 0; i < count && text[i]; ++i) {
    const u32 ch = text[i];
    if ((flags & GR_TEXT_MARK) && ch == '_' && !mark) {
      mark = true;
      out->consumed = i + 1;
      continue;
    }
    const bool marked = mark;
    mark = false;
    u32 nx = x, nedge[4] = {edge[0], edge[1], edge[2], edge[3]}, end, inkX0, inkX1;
    bool nprev;
    if (font->FindGlyph(ch, &glyph)) {
      const FontGlyphProfile& p = glyph.entry->profile;
      const bool profiled = p.profiled != 0;
      if (profiled || prev) {
        u32 reach = 0;
        for (u32 k = 0; k < 4; ++k) {
          if (!p.width[k]) continue;
          nx = std::max(nx, nedge[k] >= p.left[k] ? nedge[k] - p.left[k] : nedge[k]);
          reach = std::max(reach, p.left[k] + p.width[k]);
        }
        if (profiled && !prev) nx += s;
        const u32 b = reach / 3;
        for (u32 k = 0; k < 4; ++k) {
          if (nedge[k] >= b) nx = std::max(nx, nedge[k] - b);
        }
      } else {
        nx = std::max(nx, nedge[0]);
      }
      const u32 glyphX = nx;
      const u32 step = profiled ? s : (flags & GR_TEXT_BOLD ? 1 : 0);
      nx += step;
      if (profiled) {
        end = nx;
        for (u32 k = 0; k < 4; ++k) {
          nedge[k] = std::max(p.width[k] ? nx + p.left[k] + p.width[k] : nx, nedge[k] + step);
          end = std::max(end, nedge[k]);
        }
      } else {
        end = nx + p.width[0];
        const u32 e = std::max(end, nedge[0] + step);
        for (u32& v : nedge) v = e;
      }
      nprev = profiled;
      CFontRle rle;
      const u32 bytes = u32(glyph.range->data.size());
      rle.Start(glyph.range->data.data(), bytes, glyph.entry->offset);
      inkX0 = glyphX;
      inkX1 = glyphX + rle.m_width;
      if (end > limit) break;
      if (out->glyphs) {
        out->glyphs->push_back(
            {s32(glyphX), glyph.range->data.data(), bytes, glyph.entry->offset, rle.m_width});
      }
    } else {
      u32 v = nx;
      for (u32 e : nedge) v = std::max(v, e);
      inkX0 = v;
      v += font->m_spaceWidth;
      inkX1 = v;
      nx = end = v;
      for (u32& e : nedge) e = v;
      nprev = true;
      if (end > limit) break;
    }
    if (marked && !markDrawn) {
      markDrawn = true;
      out->markX0 = inkX0;
      out->markX1 = inkX1;
    }
    x = nx;
    std::copy(nedge, nedge + 4, edge);
    prev = nprev;
    out->width = end;
    out->consumed = i + 1;
  }
}

// Puts a page into the first sheet with room, a new sheet when none has;
// the rectangle's wrapper with one reference.
CIGrTexture* StorePage(const std::vector<u16>& page, const Coord2u& dims, Rect2u* rect) {
  const u8* bits = reinterpret_cast<const u8*>(page.data());
  for (CIGrRectangleSheet* sheet : s_pages.sheets) {
    if (CIGrTexture* texture =
            IGrTextureSheetAllocData(sheet, dims, &bits, GR_FORMAT_ARGB_4444, dims, 1, rect)) {
      return texture;
    }
  }
  s_pages.sheets.push_back(
      IGrTextureSheetCreate({SHEET_SIDE, SHEET_SIDE}, GR_FORMAT_ARGB_4444, GR_TEXTURE_SINGLE_LEVEL));
  CIGrTexture* texture = IGrTextureSheetAllocData(s_pages.sheets.back(), dims, &bits,
                                                  GR_FORMAT_ARGB_4444, dims, 1, rect);
  ASSERT(texture);
  return texture;
}

}  // namespace

HGrFont GrFontCreate(bool automaticMetrics, const Coord2u& cellDims) {
  ASSERT(PropIsInteractive());
  auto* font = new CIGrFont(automaticMetrics ? 0xFFFFFFFF : GR_FONT_DERIVE_SPACING |
                                                                GR_FONT_DERIVE_SPACE,
                            cellDims);
  return HandleCreate(font, "HGrFont", GR_FONT_ACCESS_KEY);
}

HGrFont GrFontCreateDefault() {
  u32 first = 0, bytes = 0;
  const u8* data = nullptr;
  Coord2u cell = {};
  FontGetDefaultData(&first, &data, &bytes, &cell);
  HGrFont font = GrFontCreate(false, cell);
  IGrFontAddData(FontFromHandle(font), first, data, bytes);
  return font;
}

CIGrFont* IGrFontFromHandle(HGrFont font) { return FontFromHandle(font); }

void GrFontAddRange(HGrFont font, u32 first, u32 termChar, const char16_t* fileName) {
  CIGrFont* ptr = FontFromHandle(font);
  ASSERT(first >= 1 && first < termChar && termChar <= 0x10000 && fileName);
  CIGrFontRange range;
  range.kind = GR_FONT_RANGE_NOT_LOADED;
  range.fileName = fileName;
  range.first = first;
  range.termChar = termChar;
  range.table = EmptyTable(first, termChar);
  ptr->m_ranges.push_back(std::move(range));
  ptr->m_recent[0] = ptr->m_recent[1] = NO_RANGE;
}

void IGrFontAddData(CIGrFont* font, u32 first, const u8* data, u32 bytes) {
  ASSERT(first >= 1 && data);
  CIGrFontRange range;
  range.first = first;
  range.termChar = 0x10000;
  range.data.assign(data, data + bytes);
  font->m_ranges.push_back(std::move(range));
  const u32 index = u32(font->m_ranges.size() - 1);
  const bool walked = font->WalkRecords(index);
  ASSERTMSG(walked, "index <= sourceBytes");
  CIGrFontRange& r = font->m_ranges[index];
  r.termChar = first + u32(std::count_if(r.table.Entries().begin(), r.table.Entries().end(),
                                         [](const FontGlyphEntry& e) { return e.ch != 0; }));
  r.kind = GR_FONT_RANGE_IN_MEMORY;
  r.lastUse = s_frameTime;
  font->m_dirty = 1;
  font->m_recent[0] = font->m_recent[1] = NO_RANGE;
}

CIGrFont* IGrFontCreateBuiltIn() {
  u32 first = 0, bytes = 0;
  const u8* data = nullptr;
  Coord2u cell = {};
  FontGetDefaultData(&first, &data, &bytes, &cell);
  auto* font = new CIGrFont(GR_FONT_DERIVE_SPACING | GR_FONT_DERIVE_SPACE, cell);
  IGrFontAddData(font, first, data, bytes);
  return font;
}

void IGrFontRelease(CIGrFont* font) { delete font; }

Coord2u IGrFontGetCell(CIGrFont* font) { return font->m_cell; }

u32 IGrFontRasterize(CIGrFont* font, const char16_t* text, u32 count, u8* coverage, u32 width,
                     u32 pitch) {
  ASSERT(font && text && coverage && width <= pitch);
  std::vector<PlacedGlyph> glyphs;
  LayoutOut out;
  out.glyphs = &glyphs;
  Layout(font, text, count, ~u64(0), 0, &out);
  const u32 columns = std::min(out.width, width);
  const u32 rows = font->m_cell.y;
  if (!columns) return 0;
  const FontBandLayout layout = FontBandLayoutMake({0, 0, columns, rows});
  CFontBand band;
  for (u32 b = 0; b < layout.bandCount; ++b) {
    const FontBandPlace place = FontBandGetPlace(layout, b);
    band.Begin(layout, place);
    const s32 x0 = s32(place.start) - 1, x1 = x0 + s32(place.dims.x);
    for (const PlacedGlyph& g : glyphs) {
      if (g.x < x1 && g.x + s32(g.width) > x0) band.DrawGlyph(g.data, g.bytes, g.offset, g.x);
    }
    // Band column c is text column x0 + c; the band's rows are the cell's.
    const Coord2u dims = band.Dims();
    for (u32 y = 0; y < rows && y < dims.y; ++y) {
      const u8* from = band.Coverage() + size_t(y) * dims.x;
      u8* to = coverage + size_t(y) * pitch;
      for (u32 c = 0; c < dims.x; ++c) {
        const s32 t = x0 + s32(c);
        if (t >= 0 && u32(t) < columns) to[t] = std::max(to[t], from[c]);
      }
    }
  }
  return columns;
}

void GrFontGetCellSize(Coord2u* dims, HGrFont font) { *dims = FontFromHandle(font)->m_cell; }

void GrFontMeasureText(HGrFont font, const char16_t* text, u32 count, float maxWidth, float height,
                       u32 flags, u32* outCount, float* outWidth) {
  CIGrFont* ptr = FontFromHandle(font);
  ASSERTMSG(text, "text");
  ASSERTMSG(height > 0, "height > 0");
  ASSERT(outCount || outWidth);
  const double pixels = double(maxWidth) * ptr->m_cell.y / height;
  const u64 limit = pixels >= 4294967296.0 ? ~u64(0) : pixels > 0 ? u64(std::lround(pixels)) : 0;
  LayoutOut out;
  Layout(ptr, text, count, limit, flags, &out);
  if (outCount) *outCount = out.consumed;
  if (outWidth) *outWidth = float(out.width) * height / float(ptr->m_cell.y);
}

HGrModel GrFontBuildModel(HGrFont font, const char16_t* text, u32 count, float height,
                          const float position[3], const float clip[4], u32 colour, u32 flags) {
  CIGrFont* ptr = FontFromHandle(font);
  ASSERTMSG(text, "text");
  ASSERTMSG(height > 0, "height > 0");
  ++s_callsThisFrame;

  std::vector<PlacedGlyph> glyphs;
  LayoutOut out;
  out.glyphs = &glyphs;
  Layout(ptr, text, count, ~u64(0), flags, &out);
  const u32 cellHeight = ptr->m_cell.y;
  const float scale = height / float(cellHeight);
  FontBandLayout layout = FontBandLayoutMake(
      FontBandVisibleRect(position[0], position[1], out.width, cellHeight, scale, clip));
  const bool empty = layout.pageCount == 0;
  if (empty) {
    // Nothing visible: one clear 4 x 4 page under a disabled submodel, as a
    // model has at least one submodel.
    layout = FontBandLayoutMake({0, 0, 1, 1});
    glyphs.clear();
    out.markX0 = out.markX1 = 0;
    flags &= ~(GR_TEXT_UNDERLINE | GR_TEXT_STRIKE);
  }

  // Rasterize band by band into the pages.
  const u8 black[2] = {ptr->m_levels[0], ptr->m_levels[1]};
  const u8 white[2] = {ptr->m_levels[2], ptr->m_levels[3]};
  const u32* ramp = FontRampGet(GR_FORMAT_ARGB_4444, colour, black, white);
  std::vector<std::vector<u16>> pages(layout.pageCount);
  for (u32 i = 0; i < layout.pageCount; ++i) {
    const Coord2u dims = FontBandPageDims(layout, i);
    pages[i].assign(size_t(dims.x) * dims.y, 0);
  }
  const bool markLine = out.markX0 < out.markX1 && !(flags & GR_TEXT_UNDERLINE);
  const u32 visibleRows = layout.visible.y1 - layout.visible.y0;
  CFontBand band;
  for (u32 b = 0; b < layout.bandCount; ++b) {
    const FontBandPlace place = FontBandGetPlace(layout, b);
    band.Begin(layout, place);
    const s32 x0 = s32(place.start) - 1, x1 = x0 + s32(place.dims.x);
    for (const PlacedGlyph& g : glyphs) {
      if (g.x < x1 && g.x + s32(g.width) > x0) band.DrawGlyph(g.data, g.bytes, g.offset, g.x);
    }
    if (markLine) band.FillRow(cellHeight - 1, s32(out.markX0), s32(out.markX1));
    if (flags & GR_TEXT_UNDERLINE) band.FillRow(cellHeight - 1, 0, s32(out.width));
    if (flags & GR_TEXT_STRIKE) {
      band.FillRow(layout.visible.y0 + visibleRows / 2, 0, s32(out.width));
    }
    u8* dest = reinterpret_cast<u8*>(pages[place.page].data());
    const u8* coverage = band.Coverage();
    FontConvert(&dest, place.x, place.y, FontBandPageDims(layout, place.page).x, &coverage,
                place.dims, 1, flags & FONT_EFFECT_MASK, ramp, 2);
  }

  // Pages into sheets, quads mapped onto the sheet rectangles.
  std::vector<FontPageQuads> quads = FontBandQuads(layout, position, clip, scale);
  std::vector<CDdiIdObject*> geosets(layout.pageCount);
  std::vector<CGrMaterial*> materials(layout.pageCount);
  const float inset = 1.0f / (2 * SHEET_SIDE);
  for (u32 i = 0; i < layout.pageCount; ++i) {
    const Coord2u dims = FontBandPageDims(layout, i);
    Rect2u rect;
    CIGrTexture* texture = StorePage(pages[i], dims, &rect);
    pages[i] = std::vector<u16>();
    std::vector<FontQuadVertex>& v = quads[i].vertices;
    for (size_t q = 0; q < v.size(); q += 4) {
      for (size_t k = 0; k < 4; ++k) {
        FontQuadVertex& vertex = v[q + k];
        vertex.u = (float(dims.x) * vertex.u + float(rect.x0)) / SHEET_SIDE;
        vertex.v = (float(dims.y) * vertex.v + float(rect.y0)) / SHEET_SIDE + inset;
        vertex.u += k % 2 == 0 ? inset : -inset;  // left corners in, right corners in
      }
    }
    if (empty) {
      for (FontQuadVertex& vertex : v) {
        vertex.x = position[0];
        vertex.y = position[1];
      }
    }
    materials[i] = IGrMaterialCreate(1, &texture, &PAGE_TEX_OP, &PAGE_LAYER_FLAGS, nullptr,
                                     nullptr, PAGE_MATERIAL_FLAGS, 0);
    IGrTextureRelease(texture);
    geosets[i] = IGrGeosetGetObject(IGrGeosetCreate(
        u32(v.size()), PAGE_FVF, v.data(), u32(quads[i].indices.size()), quads[i].indices.data(),
        0, nullptr, 0, nullptr, 0));
  }
  const u32 disabled = 0;
  CGrModel* model = IGrModelCreate(layout.pageCount, geosets.data(), materials.data(),
                                   empty ? &disabled : nullptr, nullptr);
  IGrModelSetLayerObject(model, TEXT_MODEL_LAYER);
  IGrModelSetWorldIdentity(model, 0);
  for (u32 i = 0; i < layout.pageCount; ++i) {
    IGrMaterialRelease(materials[i]);
    IGrGeosetRelease(IGrGeosetFromObject(geosets[i]));
  }
  return IGrModelCreateHandle(model);
}

void GrFontTrimCache() {
  for (CIGrFont* font : s_fonts) {
    for (CIGrFontRange& r : font->m_ranges) {
      if (r.kind != GR_FONT_RANGE_LOADED || s32(s_frameTime - r.lastUse) <= s32(GR_FONT_RANGE_IDLE_MS)) {
        continue;
      }
      r.Unload(GR_FONT_RANGE_TRIMMED);
    }
  }
}

void IGrFontEndFrame() {
  const u32 sheets = u32(s_pages.sheets.size());
  IGrPerfCounterAdd(GR_COUNTER_FONT_FRAMES, sheets);
  if (s_callsThisFrame > FREQUENT_CALLS_PER_FRAME) {
    s_frequentCalls += s_callsThisFrame;
    if (s_frequentCalls >= FREQUENT_CALLS_TOTAL) {
      IGrTrace("GrFontBuildModel(): Extremely frequent calls. %u pages allocated.", sheets);
      s_frequentCalls = 0;
    }
  } else {
    s_frequentCalls = 0;
  }
  s_callsThisFrame = 0;
  s_frameTime = TimeGetMs();
}

u32 IGrFontGetRangeKind(CIGrFont* font, u32 range) {
  ASSERT(range < font->m_ranges.size());
  return font->m_ranges[range].kind;
}

u32 IGrFontGetSheetCount() { return u32(s_pages.sheets.size()); }

CIGrRectangleSheet* IGrFontGetSheet(u32 index) {
  ASSERT(index < s_pages.sheets.size());
  return s_pages.sheets[index];
}

void IGrFontGetMetrics(CIGrFont* font, u8 levels[4], u32* spacing, u32* spaceWidth,
                       u32* threshold) {
  if (font->m_dirty) font->UpdateMetrics();
  std::copy(font->m_levels, font->m_levels + 4, levels);
  *spacing = font->m_spacing;
  *spaceWidth = font->m_spaceWidth;
  *threshold = font->m_threshold;
}
