#include "engine/map/terrain/trncodec.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"

namespace ITerrain {

// ---- bit reader ----

void CTrnBitReader::Init(const u8* bytes, size_t length) {
  m_bytes = bytes;
  m_bits = static_cast<u64>(length) * 8;
  m_pos = 0;
}

u32 CTrnBitReader::BitsAt(u64 pos, u32 count) const {
  // Gathers `count` (<= 32) bits starting at `pos`; bits past the end are 0.
  u64 window = 0;
  u64 firstByte = pos / 8;
  for (u32 i = 0; i < 5; ++i) {
    u64 index = firstByte + i;
    u8 b = index * 8 < m_bits ? m_bytes[index] : 0;
    window = (window << 8) | b;
  }
  u32 skip = static_cast<u32>(pos % 8);
  return static_cast<u32>((window << (24 + skip)) >> (64 - count));
}

u32 CTrnBitReader::Peek() const {
  return BitsAt(m_pos, 32);
}

u32 CTrnBitReader::Read(u32 bitCount) {
  ASSERT(bitCount);
  ASSERT(bitCount < 8 * sizeof(u32));
  u32 v = BitsAt(m_pos, bitCount);
  m_pos += bitCount;
  return v;
}

void CTrnBitReader::Skip(u32 bitCount) {
  ASSERT(bitCount < 8 * sizeof(u32));
  m_pos += bitCount;
}

void CTrnBitReader::AlignToByte() {
  if (!Exhausted())
    m_pos = (m_pos + 7) & ~u64(7);
}

// ---- Huffman tables ----

void CTrnHuffmanTable::Init(u32 alphabet, u32 maxLen) {
  alphabetSize = alphabet;
  maxLength = maxLen;
  std::memset(count, 0, sizeof(count));
  m_symbols.clear();
}

bool CTrnHuffmanTable::ReadFrom(CTrnBitReader* reader, u32 countWidthBits) {
  u32 w = reader->Read(countWidthBits);
  // No count can exceed the alphabet, so wider count fields are damage.
  u32 widest = 1;
  while ((1u << widest) <= alphabetSize)
    ++widest;
  if (w + 1 > widest) {
    LogPrintfAnsi(2, "Terrain: height code table with %u-bit counts refused", w + 1);
    return false;
  }
  u32 total = 0;
  u64 kraft = 0;
  for (u32 L = 1; L <= maxLength; ++L) {
    count[L] = reader->Read(w + 1);
    total += count[L];
    kraft += static_cast<u64>(count[L]) << (maxLength - L);
  }
  if (reader->Exhausted())
    return false;
  if (total > alphabetSize || kraft > (u64(1) << maxLength)) {
    LogPrintfAnsi(2, "Terrain: height code table with %u codes refused", total);
    return false;
  }
  u32 k = 1;
  while ((1u << k) < alphabetSize)
    ++k;
  m_symbols.resize(total);
  for (u32 i = 0; i < total; ++i)
    m_symbols[i] = static_cast<u16>(reader->Read(k));
  return true;
}

void CTrnHuffmanDecoder::Build(const CTrnHuffmanTable& table) {
  m_symbols = &table.m_symbols;
  std::memset(m_fast, 0, sizeof(m_fast));
  s32 code = 0;
  u32 index = 0;
  for (u32 L = 1; L <= TRN_HUFF_MAX_LENGTH; ++L) {
    u32 n = L <= table.maxLength ? table.count[L] : 0;
    if (n > 0) {
      m_firstIndex[L] = static_cast<s32>(index);
      m_firstCode[L] = code;
      m_lastCode[L] = code + static_cast<s32>(n) - 1;
      if (L <= 8) {
        for (u32 i = 0; i < n; ++i) {
          u32 c = static_cast<u32>(code) + i;
          for (u32 e = c << (8 - L); e < (c + 1) << (8 - L); ++e)
            m_fast[e] = Fast{table.m_symbols[index + i], static_cast<u8>(L)};
        }
      }
    } else {
      m_lastCode[L] = -1;
    }
    code += static_cast<s32>(n);
    index += n;
    code *= 2;
  }
}

u32 CTrnHuffmanDecoder::DecodeSymbol(CTrnBitReader* reader) const {
  u32 p = reader->Peek() >> 24;
  if (m_fast[p].length > 0) {
    reader->Skip(m_fast[p].length);
    return m_fast[p].symbol;
  }
  reader->Skip(8);
  s32 code = static_cast<s32>(p);
  for (u32 L = 9; L <= TRN_HUFF_MAX_LENGTH; ++L) {
    code = code * 2 + static_cast<s32>(reader->Read(1));
    if (m_lastCode[L] != -1 && code <= m_lastCode[L])
      return (*m_symbols)[static_cast<size_t>(m_firstIndex[L] + code - m_firstCode[L])];
  }
  return 0;
}

// ---- heights ----

void TrnHeightInverseTransform(const s32 c[16], s32 h[16]) {
  s32 t[16];
  for (u32 i = 0; i < 4; ++i) {
    s32 a = c[i], b = c[4 + i], e = c[8 + i], f = c[12 + i];
    t[0 * 4 + i] = a - b - e;
    t[1 * 4 + i] = a - b + e;
    t[2 * 4 + i] = a + b - f;
    t[3 * 4 + i] = a + b + f;
  }
  for (u32 r = 0; r < 4; ++r) {
    s32 a = t[r * 4 + 0], b = t[r * 4 + 1], e = t[r * 4 + 2], f = t[r * 4 + 3];
    h[r * 4 + 0] = a - b - e;
    h[r * 4 + 1] = a - b + e;
    h[r * 4 + 2] = a + b - f;
    h[r * 4 + 3] = a + b + f;
  }
}

namespace {

s32 Signed16(u32 v) {
  return v >= 0x8000 ? static_cast<s32>(v) - 0x10000 : static_cast<s32>(v);
}

bool DecodeChunk(CTrnBitReader* reader, u8* out) {
  s32 base0 = Signed16(reader->Read(16));
  u32 width0 = reader->Read(4) + 1;
  s32 base1 = Signed16(reader->Read(16));
  u32 width1 = reader->Read(4) + 1;
  reader->AlignToByte();
  CTrnHuffmanTable table;
  table.Init(TRN_HEIGHT_ALPHABET, TRN_HUFF_MAX_LENGTH);
  if (!table.ReadFrom(reader, 8))
    return false;
  CTrnHuffmanDecoder decoder;
  decoder.Build(table);
  for (u32 by = 0; by < 8; ++by) {
    for (u32 bx = 0; bx < 8; ++bx) {
      s32 c[16], h[16];
      if (reader->Exhausted())
        return false;
      c[0] = static_cast<s32>(reader->Read(width0)) + base0;
      for (u32 i = 1; i < 16; ++i) {
        if (reader->Exhausted())
          return false;
        u32 s = decoder.DecodeSymbol(reader);
        c[i] = s == TRN_HEIGHT_ESCAPE ? static_cast<s32>(reader->Read(width1)) + base1
                                      : static_cast<s32>(s) - 512;
      }
      TrnHeightInverseTransform(c, h);
      for (u32 r = 0; r < 4; ++r) {
        for (u32 i = 0; i < 4; ++i) {
          float f = static_cast<float>(h[r * 4 + i]);
          std::memcpy(out + ((4 * by + r) * 32 + 4 * bx + i) * 4, &f, 4);
        }
      }
    }
  }
  reader->AlignToByte();
  return true;
}

}  // namespace

bool TrnDecodeHeights(u32 dimsX, u32 dimsY, const u8** cursor, const u8* end,
                      std::vector<u8>* out) {
  ASSERT(dimsX % 32 == 0);
  ASSERT(dimsY % 32 == 0);
  size_t start = out->size();
  size_t chunks = static_cast<size_t>(dimsX / 32) * (dimsY / 32);
  out->resize(start + chunks * 4096);
  CTrnBitReader reader;
  reader.Init(*cursor, static_cast<size_t>(end - *cursor));
  for (size_t i = 0; i < chunks; ++i) {
    if (!DecodeChunk(&reader, out->data() + start + i * 4096)) {
      out->resize(start);
      return false;
    }
  }
  reader.AlignToByte();
  *cursor += reader.BytesConsumed();
  return true;
}

}  // namespace ITerrain
