// Glyph records: the compressed glyph bitmaps of font ranges. A record is a
// stream of 4-bit nibbles (low nibble of a byte first) starting on a byte
// boundary: top, width - 1 and height - 1 as small numbers, the run-length
// type, then spans until width x height coverage values (row after row) are
// given. Types 0 and 15 alternate runs of coverage 0 and 255 (starting with
// 0, respectively 255); type 1 spans start with a level nibble: 0 and 15 are
// runs of coverage 0 and 255, any other level one pixel of FONT_RLE_LEVEL.
//
// The records come from the data archive: the reader never reads outside
// its data and reports a malformed record (an unknown type, a record running
// past the data) instead of asserting. The encoder beside it makes records
// from 8-bit coverage, for fonts built from outline fonts.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 FONT_RLE_TWO_LEVEL = 0;
constexpr u32 FONT_RLE_LEVELS = 1;
constexpr u32 FONT_RLE_TWO_LEVEL_LIT = 15;
extern const u8 FONT_RLE_LEVEL[16];

class CFontRle {
 public:
  // Reads the header and the first span of the record at offset; false for
  // a malformed record.
  bool Start(const u8* data, u32 bytes, u32 offset);
  // The next pixel's coverage; false past the last pixel or on bad data.
  bool ReadPixel(u8* value);
  // The rest of the current span: its coverage and pixel count.
  bool ReadSpan(u8* value, u32* count);
  // Skips pixels; false when fewer remain or the data is bad.
  bool Skip(u32 count);
  // The offset after the record (a half-used byte counts as used); valid
  // once every pixel has been read or skipped.
  u32 EndOffset() const { return m_pos + (m_half ? 1 : 0); }
  bool Failed() const { return m_failed; }

  u32 m_top = 0;
  u32 m_width = 0;
  u32 m_height = 0;
  u32 m_remaining = 0;
  u32 m_spanCount = 0;

 private:
  u32 Nibble();
  u32 SmallNumber();
  u32 RunLength();
  void NextSpan();

  const u8* m_data = nullptr;
  u32 m_bytes = 0;
  u32 m_pos = 0;
  u32 m_half = 0;
  u32 m_rleType = 0;
  u8 m_value = 0;
  bool m_failed = false;
};

// The byte size of the record at offset, 0 when it is malformed.
u32 FontRleRecordSize(const u8* data, u32 bytes, u32 offset);

// A coverage value as a record keeps it: rounded to the nearest level.
u8 FontRleRound(u8 coverage);

// Appends the record of a glyph of width x height coverage values (each
// side 1..128, top 0..127). Coverage is rounded to the nearest of the 16
// levels; glyphs of levels 0 and 15 alone are coded with two-level runs,
// others with level spans. With padBytes, up to that many bytes are added
// to a level record by cutting its runs in two (it decodes the same); the
// count is lowered by the bytes added.
void FontRleEncode(u32 top, u32 width, u32 height, const u8* coverage, std::vector<u8>* out,
                   u32* padBytes = nullptr);

// Coverage histograms over the glyph records of a byte range.
struct FontHistogram {
  u32 counts[256] = {};
  // Adds every record in data[0, bytes); false at a malformed record.
  bool Add(const u8* data, u32 bytes);
  // The value in first..last with the largest count (the lowest on ties).
  u32 Mode(u32 first, u32 last) const;
  // The value in first..last below which p percent of those pixels lie.
  u32 Percentile(u32 first, u32 last, u32 percent) const;
};

// How a glyph's ink sits in each quarter of the cell height, for the pen
// layout: left[k] is the first inked column of quarter k (counted from the
// glyph's left column), width[k] the inked columns from there (0: no ink
// there). A plain profile (profiled 0) only gives the glyph's width in
// width[0]; the layout then places the glyph box by box.
struct FontGlyphProfile {
  u32 left[4] = {};
  u32 width[4] = {};
  u32 profiled = 0;
};

// Whether a character's glyph is laid out by its profile: the letters A-Z,
// a-z and 192-383. Other glyphs are placed box by box.
inline bool FontCharHasProfile(u32 ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 192 && ch <= 383);
}

// The profile of the record at data[offset] for a cell cellHeight rows
// high: pixels above `threshold` are ink. With `real` false, or for a
// record that cannot be read, the plain profile (of width 0 when unread).
FontGlyphProfile FontGlyphProfileMake(const u8* data, u32 bytes, u32 offset, u32 cellHeight,
                                      u32 threshold, bool real);

// The glyph table of a character range: chained by character & mask, the
// newest character of a chain in its home slot.
struct FontGlyphEntry {
  u32 offset = 0;  // of the record in the range's bytes
  FontGlyphProfile profile;
  u32 range = 0;
  u16 ch = 0;  // 0: empty slot
  u32 next = 0;
};

class FontGlyphTable {
 public:
  explicit FontGlyphTable(u32 mask = 2047) : m_mask(mask) {}
  void SetMask(u32 mask) { m_mask = mask; }
  void Insert(u16 ch, const FontGlyphEntry& entry);
  const FontGlyphEntry* Find(u16 ch) const;
  const std::vector<FontGlyphEntry>& Entries() const { return m_entries; }
  // For filling in the entries' profiles.
  std::vector<FontGlyphEntry>& Entries() { return m_entries; }

 private:
  u32 m_mask;
  std::vector<FontGlyphEntry> m_entries;
};
