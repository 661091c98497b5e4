#include "engine/gr/fnt/fntrle.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"

const u8 FONT_RLE_LEVEL[16] = {0,   102, 121, 141, 151, 165, 175, 189,
                               198, 206, 214, 222, 231, 239, 247, 255};

u32 CFontRle::Nibble() {
  if (m_pos >= m_bytes) {
    m_failed = true;
    return 0;
  }
  u32 value = m_half ? m_data[m_pos] >> 4 : m_data[m_pos] & 0xF;
  if (m_half) ++m_pos;
  m_half ^= 1;
  return value;
}

u32 CFontRle::SmallNumber() {
  u32 n = Nibble();
  if (n < 8) return n;
  return (n & 7) | (Nibble() << 3);
}

u32 CFontRle::RunLength() {
  u32 n = Nibble();
  u32 length = n + 1;
  if (n == 15) {
    u32 more;
    do {
      more = Nibble();
      length += more;
    } while (more == 15 && !m_failed);
  }
  return length;
}

void CFontRle::NextSpan() {
  if (!m_remaining) {
    m_spanCount = 0;
    return;
  }
  if (m_rleType == FONT_RLE_LEVELS) {
    const u32 level = Nibble();
    if (level == 0 || level == 15) {
      m_value = level ? 255 : 0;
      m_spanCount = RunLength();
    } else {
      m_value = FONT_RLE_LEVEL[level];
      m_spanCount = 1;
    }
  } else {
    m_spanCount = RunLength();
  }
  if (m_spanCount > m_remaining) m_spanCount = m_remaining;
  if (m_failed) m_spanCount = 0;
}

bool CFontRle::Start(const u8* data, u32 bytes, u32 offset) {
  *this = CFontRle();
  m_data = data;
  m_bytes = bytes;
  m_pos = offset;
  m_top = SmallNumber();
  m_width = SmallNumber() + 1;
  m_height = SmallNumber() + 1;
  m_rleType = Nibble();
  if (m_failed) return false;
  if (m_rleType != FONT_RLE_TWO_LEVEL && m_rleType != FONT_RLE_LEVELS &&
      m_rleType != FONT_RLE_TWO_LEVEL_LIT) {
    LogPrintfAnsi(2, "Glyph record at byte %u has unknown run-length type %u", offset, m_rleType);
    m_failed = true;
    return false;
  }
  m_remaining = m_width * m_height;
  // Two-level records flip the value before each span.
  m_value = m_rleType == FONT_RLE_TWO_LEVEL ? 255 : 0;
  if (m_rleType != FONT_RLE_LEVELS) m_value ^= 0xFF;
  NextSpan();
  return !m_failed;
}

bool CFontRle::ReadSpan(u8* value, u32* count) {
  if (m_failed || !m_remaining || !m_spanCount) return false;
  *value = m_value;
  *count = m_spanCount;
  m_remaining -= m_spanCount;
  m_spanCount = 0;
  if (m_rleType != FONT_RLE_LEVELS) m_value ^= 0xFF;
  NextSpan();  // a bad next span shows at the next call
  return true;
}

bool CFontRle::ReadPixel(u8* value) {
  if (m_failed || !m_remaining || !m_spanCount) return false;
  *value = m_value;
  --m_remaining;
  if (--m_spanCount == 0) {
    if (m_rleType != FONT_RLE_LEVELS) m_value ^= 0xFF;
    NextSpan();
  }
  return true;
}

bool CFontRle::Skip(u32 count) {
  while (count) {
    if (m_failed || !m_remaining || !m_spanCount) return false;
    const u32 step = count < m_spanCount ? count : m_spanCount;
    m_spanCount -= step;
    m_remaining -= step;
    count -= step;
    if (!m_spanCount) {
      if (m_rleType != FONT_RLE_LEVELS) m_value ^= 0xFF;
      NextSpan();
    }
  }
  return true;
}

u32 FontRleRecordSize(const u8* data, u32 bytes, u32 offset) {
  CFontRle rle;
  if (!rle.Start(data, bytes, offset) || !rle.Skip(rle.m_remaining)) return 0;
  return rle.EndOffset() - offset;
}

namespace {

class NibbleWriter {
 public:
  explicit NibbleWriter(std::vector<u8>* out) : m_out(out) {}
  void Put(u32 nibble) {
    if (m_half) {
      m_out->back() |= u8(nibble << 4);
    } else {
      m_out->push_back(u8(nibble));
    }
    m_half ^= 1;
  }
  void SmallNumber(u32 value) {
    ASSERT(value < 128);
    if (value < 8) {
      Put(value);
    } else {
      Put((value & 7) | 8);
      Put(value >> 3);
    }
  }
  void RunLength(u32 length) {
    ASSERT(length);
    u32 n = length - 1;
    while (n >= 15) {
      Put(15);
      n -= 15;
    }
    Put(n);
  }

 private:
  std::vector<u8>* m_out;
  u32 m_half = 0;
};

// The index of the level nearest to a coverage value (the lower on ties).
u32 NearestLevel(u8 coverage) {
  u32 best = 0;
  for (u32 i = 1; i < 16; ++i) {
    const int d = int(FONT_RLE_LEVEL[i]) - coverage;
    const int b = int(FONT_RLE_LEVEL[best]) - coverage;
    if ((d < 0 ? -d : d) < (b < 0 ? -b : b)) best = i;
  }
  return best;
}

// The nibbles of a run length.
u32 RunNibbles(u32 length) { return (length - 1) / 15 + 1; }

}  // namespace

u8 FontRleRound(u8 coverage) { return FONT_RLE_LEVEL[NearestLevel(coverage)]; }

void FontRleEncode(u32 top, u32 width, u32 height, const u8* coverage, std::vector<u8>* out,
                   u32* padBytes) {
  ASSERT(width >= 1 && width <= 128 && height >= 1 && height <= 128 && top < 128);
  const u32 count = width * height;
  std::vector<u8> levels(count);
  bool twoLevel = true;
  for (u32 i = 0; i < count; ++i) {
    levels[i] = u8(NearestLevel(coverage[i]));
    twoLevel &= levels[i] == 0 || levels[i] == 15;
  }
  NibbleWriter writer(out);
  writer.SmallNumber(top);
  writer.SmallNumber(width - 1);
  writer.SmallNumber(height - 1);
  if (twoLevel) {
    writer.Put(levels[0] ? FONT_RLE_TWO_LEVEL_LIT : FONT_RLE_TWO_LEVEL);
    for (u32 i = 0; i < count;) {
      u32 run = 1;
      while (i + run < count && levels[i + run] == levels[i]) ++run;
      writer.RunLength(run);
      i += run;
    }
    return;
  }
  writer.Put(FONT_RLE_LEVELS);
  for (u32 i = 0; i < count;) {
    const u8 level = levels[i];
    if (level != 0 && level != 15) {
      writer.Put(level);
      ++i;
      continue;
    }
    u32 run = 1;
    while (i + run < count && levels[i + run] == level) ++run;
    i += run;
    // Peeling one pixel off a run adds a level and a run nibble: one byte,
    // as long as the rest needs as many run nibbles as the whole.
    while (padBytes && *padBytes && run > 1 && RunNibbles(run - 1) == RunNibbles(run)) {
      writer.Put(level);
      writer.RunLength(1);
      --run;
      --*padBytes;
    }
    writer.Put(level);
    writer.RunLength(run);
  }
}

bool FontHistogram::Add(const u8* data, u32 bytes) {
  u32 offset = 0;
  while (offset < bytes) {
    CFontRle rle;
    if (!rle.Start(data, bytes, offset)) return false;
    u8 value;
    u32 count;
    while (rle.m_remaining) {
      if (!rle.ReadSpan(&value, &count)) return false;
      counts[value] += count;
    }
    offset = rle.EndOffset();
  }
  return true;
}

u32 FontHistogram::Mode(u32 first, u32 last) const {
  u32 best = first;
  for (u32 v = first; v <= last && v < 256; ++v) {
    if (counts[v] > counts[best]) best = v;
  }
  return best;
}

u32 FontHistogram::Percentile(u32 first, u32 last, u32 percent) const {
  ASSERTMSG(first <= last, "first <= last");
  u32 total = 0;
  for (u32 v = first; v <= last && v < 256; ++v) total += counts[v];
  if (!total) return first;
  u32 target = total < 42949672 ? percent * total / 100 : percent * (total / 100);
  for (u32 v = first; v <= last && v < 256; ++v) {
    if (target < counts[v]) return v;
    target -= counts[v];
  }
  return last;
}

void FontGlyphTable::Insert(u16 ch, const FontGlyphEntry& entry) {
  ASSERTMSG(ch, "ch");
  if (m_entries.empty()) m_entries.resize(m_mask + 1);
  FontGlyphEntry& home = m_entries[ch & m_mask];
  u32 next = home.next;
  if (home.ch && home.ch != ch) {
    FontGlyphEntry moved = home;
    m_entries.push_back(moved);
    next = u32(m_entries.size() - 1);
  }
  FontGlyphEntry& slot = m_entries[ch & m_mask];  // the push may have moved it
  slot = entry;
  slot.ch = ch;
  slot.next = next;
}

const FontGlyphEntry* FontGlyphTable::Find(u16 ch) const {
  if (!ch || m_entries.empty()) return nullptr;
  u32 index = ch & m_mask;
  for (;;) {
    const FontGlyphEntry& e = m_entries[index];
    if (e.ch == ch) return &e;
    if (!e.next) return nullptr;
    index = e.next;
  }
}

FontGlyphProfile FontGlyphProfileMake(const u8* data, u32 bytes, u32 offset, u32 cellHeight,
                                      u32 threshold, bool real) {
  FontGlyphProfile profile;
  CFontRle rle;
  if (!rle.Start(data, bytes, offset)) return profile;
  const u32 width = rle.m_width;
  if (!real || !cellHeight) {
    for (u32& w : profile.width) w = width;
    return profile;
  }
  profile.profiled = 1;
  u32 first[4], last[4];  // inked columns per quarter; first > last: none
  for (u32 k = 0; k < 4; ++k) {
    first[k] = width;
    last[k] = 0;
  }
  u32 pixel = 0;
  u8 value;
  u32 count;
  while (rle.m_remaining && rle.ReadSpan(&value, &count)) {
    if (value > threshold) {
      for (u32 p = pixel; p < pixel + count; ++p) {
        const u32 row = rle.m_top + p / width, col = p % width;
        const u32 k = row < cellHeight ? row * 4 / cellHeight : 3;
        first[k] = col < first[k] ? col : first[k];
        last[k] = col > last[k] ? col : last[k];
      }
    }
    pixel += count;
  }
  for (u32 k = 0; k < 4; ++k) {
    if (first[k] <= last[k]) {
      profile.left[k] = first[k];
      profile.width[k] = last[k] + 1 - first[k];
    }
  }
  return profile;
}
