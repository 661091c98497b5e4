// Writers of the terrain chunk's packed parts: an MSB-first bit writer, the
// height stream (built in the coefficient domain: the caller gives each
// block's base value and 15 transform coefficients, the writer picks the
// value ranges and a Huffman code per chunk), the bit-packed byte lists and
// the shadow records. The integer transform cannot represent most blocks of
// arbitrary heights, so tests choose coefficients and compute the heights
// with TrnHeightsOfChunk. Used by the tests now and by the content builder
// later.
#pragma once

#include <cmath>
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
// Coefficients of a rolling relief from a few coefficients per block,
// different for every seed (the fixtures and benchmarks of generated maps).
TrnHeightChunkCode TrnReliefChunk(u32 seed);
// Whether a block value fits the 16 signed bits the chunk writer codes
// base values and escaped coefficients in (false for not-a-number).
inline bool TrnHeightCodeFits(float value) {
  return value >= -32768.0f && value <= 32767.0f;
}

// The height codes of chunk (cx, cy) of a terrain whose north-west corner
// is (west, north), following a ground altitude(x, y) (up is positive; the
// terrain's z is its negative): per 4 x 4 block the height at its middle
// and a ramp of the local slope along each axis (coefficients 1..3 shape
// the columns -3k, -k, k, 3k; 4, 8 and 12 the rows likewise), so the
// ground follows a smooth altitude within a few units and without steps.
// Refuses (false) a ground the codes cannot hold: an altitude that is not
// a number or lies beyond -32768..32767, or a rise across a cell (96
// units) of more than about 32767, its ramp's doubled step past 16 bits;
// `where` (when given) then gets the (x, y) of the block's middle.
template <class Altitude>
bool TrnFollowAltitude(u32 cx, u32 cy, float west, float north, const Altitude& altitude,
                       TrnHeightChunkCode* code, float where[2] = nullptr) {
  *code = {};
  for (u32 b = 0; b < 64; ++b) {
    const float col = float(cx * 32 + (b % 8) * 4) + 1.5f;
    const float row = float(cy * 32 + (b / 8) * 4) + 1.5f;
    const float x = west + col * 96.0f, y = north - row * 96.0f;
    const float z = std::round(-altitude(x, y));
    // Height change per cell east (x) and per row south (-y).
    const float dCol = -(altitude(x + 48.0f, y) - altitude(x - 48.0f, y));
    const float dRow = -(altitude(x, y - 48.0f) - altitude(x, y + 48.0f));
    const float k = std::round(dCol / 2.0f), m = std::round(dRow / 2.0f);
    if (!TrnHeightCodeFits(z) || !TrnHeightCodeFits(2.0f * k) || !TrnHeightCodeFits(2.0f * m)) {
      if (where)
        where[0] = x, where[1] = y;
      return false;
    }
    s32* c = code->blocks[b];
    c[0] = s32(z);
    c[1] = 2 * s32(k), c[2] = s32(k), c[3] = s32(k);
    c[4] = 2 * s32(m), c[8] = s32(m), c[12] = s32(m);
  }
  return true;
}

// Count (8 bits), then when non-zero a 3-bit width (the narrowest that
// holds every value, at least 1) and the values; padded to a byte.
void TrnWritePackedList(TrnBitWriter* out, const std::vector<u8>& values);

// One shadow record: u32 size, the run-length coding of the 272 x 272 bit
// map and the 128-byte mask.
void TrnWriteShadowRecord(std::vector<u8>* out, const u8* bits, const u8* mask);

}  // namespace ITerrain

namespace ITerrain {

// The whole Terrain chunk. Layers are in chunk order (chunk by chunk from
// the north-west, 32 rows of 32 inside each); shadow records as
// TrnWriteShadowRecord makes them, or empty for one all-lit record per
// chunk. Shine settings (17 bytes) are written when not empty.
struct TrnWriteChunkValues {
  u32 dimsX = 32, dimsY = 32;
  std::vector<u8> tileIds;
  std::vector<u8> tileTypes{0};
  std::vector<u8> tileFlags{0};
  std::vector<u8> variants;
  std::vector<u8> shadowRecords;
  std::vector<u8> shine;
};

// The Stripped header's codes.
struct TrnStrippedHeaderCodes {
  u32 viewChunks = 3;  // 0..63
  u8 angleCode = 127;
  u16 shadowColor = 0;
  u8 ambientCode = 70;
  u8 diffuseCode = 89;
  u32 fixedBits = 2;    // bits 6-7; anything but 2 is refused
  u32 cellSize = 96;    // bits 8-15; anything but 96 is refused
};

// Stripped: heights as coefficient-domain chunk codes, lists bit-packed, no
// intensity.
std::vector<u8> TrnWriteStrippedChunk(const TrnStrippedHeaderCodes& header,
                                      const std::vector<TrnHeightChunkCode>& heights,
                                      const TrnWriteChunkValues& values);

// The Bloated header's values.
struct TrnBloatedHeaderValues {
  u32 dimsX = 32, dimsY = 32;
  float viewDistance = 9216.0f;
  float lightAngle = 0.7853982f;
  u16 shadowColor = 0;
  float ambient = 0.55f;
  float diffuse = 0.7f;
};

// Bloated: heights and intensity in chunk order, lists as count and bytes.
std::vector<u8> TrnWriteBloatedChunk(const TrnBloatedHeaderValues& header,
                                     const std::vector<float>& heights,
                                     const std::vector<u8>& intensity,
                                     const TrnWriteChunkValues& values);

}  // namespace ITerrain
