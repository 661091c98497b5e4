// Writers of the terrain chunk's packed parts: an MSB-first bit writer, the
// height stream (built in the coefficient domain: the caller gives each
// block's base value and 15 transform coefficients, the writer picks the
// value ranges and a Huffman code per chunk), the bit-packed byte lists and
// the shadow records. The integer transform cannot represent most blocks of
// arbitrary heights, so tests choose coefficients and compute the heights
// with TrnHeightsOfChunk. Used by the tests now and by the content builder
// later.
#pragma once

#include <vector>

#include "base/rtl/types.h"

namespace ITerrain {

class TrnBitWriter {
 public:
  // Appends the low `count` bits of `value`, most significant first.
  void Put(u32 value, u32 count);
  void AlignToByte();
  const std::vector<u8>& Bytes() const { return m_bytes; }

 private:
  std::vector<u8> m_bytes;
  u32 m_bitCount = 0;
};

// One 32 x 32 chunk: 64 blocks (8 rows of 8, left to right) of c[0] (the
// base value) and 15 coefficients. Coefficients outside -512..510 are
// written as escapes.
struct TrnHeightChunkCode {
  s32 blocks[64][16];
  // Code length per symbol (1024 entries, 0 = unused) to force instead of
  // the Huffman lengths the writer computes; empty for computed lengths.
  std::vector<u8> forcedLengths;
};

void TrnWriteHeightChunk(TrnBitWriter* out, const TrnHeightChunkCode& chunk);
// The stream of all chunks in chunk order.
std::vector<u8> TrnEncodeHeights(const std::vector<TrnHeightChunkCode>& chunks);
// The chunk's 1024 heights, row by row, as the decoder produces them.
std::vector<float> TrnHeightsOfChunk(const TrnHeightChunkCode& chunk);

// Count (8 bits), then when non-zero a 3-bit width (the narrowest that
// holds every value, at least 1) and the values; padded to a byte.
void TrnWritePackedList(TrnBitWriter* out, const std::vector<u8>& values);

// One shadow record: u32 size, the run-length coding of the 272 x 272 bit
// map and the 128-byte mask.
void TrnWriteShadowRecord(std::vector<u8>* out, const u8* bits, const u8* mask);

}  // namespace ITerrain
