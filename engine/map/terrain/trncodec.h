// The height codec of stripped terrain data: an MSB-first bit reader,
// canonical Huffman code tables and the decoder of the height stream.
//
// Per terrain chunk of 32 x 32 heights the stream holds two value ranges
// (block base values and escaped coefficients), a code-length table of its
// own and 64 blocks of 4 x 4 heights as a base value and 15 coefficients of
// an integer transform. The stream comes from downloaded map files: every
// read is bounded (bits past the end read as 0) and a damaged code table is
// refused instead of trusted. Pure functions over bytes; any thread.
#pragma once

#include <vector>

#include "base/rtl/types.h"

namespace ITerrain {

class CTrnBitReader {
 public:
  void Init(const u8* bytes, size_t length);
  // The next 32 bits, most significant first (0 past the end).
  u32 Peek() const;
  // 1 <= n <= 31.
  u32 Read(u32 bitCount);
  // 0 <= n <= 31.
  void Skip(u32 bitCount);
  void AlignToByte();
  bool Exhausted() const { return m_pos >= m_bits; }
  size_t BytesConsumed() const { return ((m_pos < m_bits ? m_pos : m_bits) + 7) / 8; }

 private:
  u32 BitsAt(u64 pos, u32 count) const;

  const u8* m_bytes = nullptr;
  u64 m_bits = 0;
  u64 m_pos = 0;
};

constexpr u32 TRN_HUFF_MAX_LENGTH = 18;
constexpr u32 TRN_HEIGHT_ALPHABET = 1024;
constexpr u32 TRN_HEIGHT_ESCAPE = 1023;

class CTrnHuffmanTable {
 public:
  void Init(u32 alphabetSize, u32 maxLength);
  // False when the reader is exhausted after the counts, or the table is
  // damaged (more symbols than the alphabet, codes that do not fit their
  // lengths, or counts wider than any count can be).
  bool ReadFrom(CTrnBitReader* reader, u32 countWidthBits);
  void Free() { m_symbols.clear(); }

  u32 alphabetSize = 0;
  u32 maxLength = 0;
  u32 count[TRN_HUFF_MAX_LENGTH + 1] = {};
  std::vector<u16> m_symbols;
};

class CTrnHuffmanDecoder {
 public:
  void Build(const CTrnHuffmanTable& table);
  u32 DecodeSymbol(CTrnBitReader* reader) const;
  void Free() {}

 private:
  struct Fast {
    u16 symbol;
    u8 length;
  };
  Fast m_fast[256] = {};
  s32 m_firstIndex[TRN_HUFF_MAX_LENGTH + 1] = {};
  s32 m_firstCode[TRN_HUFF_MAX_LENGTH + 1] = {};
  s32 m_lastCode[TRN_HUFF_MAX_LENGTH + 1] = {};
  const std::vector<u16>* m_symbols = nullptr;
};

// The 4 x 4 inverse transform: coefficients c[4k + i] (vertical band k,
// horizontal band i) to heights h[4r + i].
void TrnHeightInverseTransform(const s32 c[16], s32 h[16]);

// Decodes dims.x * dims.y heights (chunk order, 4096 bytes per chunk)
// appended to `out` as little-endian floats; *cursor moves past the stream.
// False (cursor and output unchanged) when the stream ends before a block or
// a code table is damaged.
bool TrnDecodeHeights(u32 dimsX, u32 dimsY, const u8** cursor, const u8* end,
                      std::vector<u8>* out);

}  // namespace ITerrain
