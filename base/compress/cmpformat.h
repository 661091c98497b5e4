// Constants and code tables shared by the compressor and the decompressor.
#pragma once

#include <vector>

#include "base/rtl/types.h"

namespace ICmp {

constexpr u32 MODE_PLAIN = 0;
constexpr u32 MODE_DELTA = 1;

// Alphabet sizes. L holds literals, local match lengths and, in delta mode,
// old-data match lengths; D the local distances; O the old-data offsets.
constexpr u32 LITERALS = 256;
constexpr u32 LENGTH_CODES = 29;
constexpr u32 SYMBOLS_PLAIN = LITERALS + LENGTH_CODES;      // 285
constexpr u32 SYMBOLS_DELTA = LITERALS + 2 * LENGTH_CODES;  // 314
constexpr u32 DISTANCE_CODES = 30;
constexpr u32 DISTANCE_SYMBOLS = 32;
constexpr u32 OFFSET_CLASSES = 62;
constexpr u32 OFFSET_SYMBOLS = 2 * OFFSET_CLASSES;  // 124

constexpr u32 MAX_CODE_BITS = 31;
constexpr u32 BLOCK_UNIT = 4096;          // blocks are announced in units of 4096 symbols
constexpr u32 MAX_BLOCK_SYMBOLS = 65536;  // 16 units
constexpr u32 WINDOW = 32768;             // farthest local match distance
constexpr u32 MAX_MATCH_VALUE = 255;      // match length minus the minimum length

// Length code k (0..28) carries a value (match length minus the minimum)
// of LengthBase(k) plus LengthExtraBits(k) extra bits.
u32 LengthBase(u32 code);
u32 LengthExtraBits(u32 code);
// The length code of a value 0..255.
u32 LengthCode(u32 value);

// Distance and offset classes: class k (0..61) covers magnitudes from
// ClassBase(k) with ClassExtraBits(k) extra bits. Local distance minus 1 uses
// classes 0..29 (DEFLATE's distance codes).
u32 ClassBase(u32 k);
u32 ClassExtraBits(u32 k);
// The class of a magnitude (below 2^31).
u32 ClassOf(u32 magnitude);

// Code length of byte b in the fixed code of the table-transmission records:
// a record is (run - 1) << 5 | length.
extern const u8 s_recordCodeLengths[256];

// Assigns descending canonical codes to symbols 0..count-1 of the given
// lengths (0 = no code). Returns false when the lengths over-subscribe the
// code space.
bool AssignCodes(const u8* lengths, u32 count, u32* codes);

// Huffman code lengths (at most 31 bits) for symbols 0..count-1 of the given
// counts; trailing unused symbols are dropped. Fewer than two used symbols
// get no lengths at all: the decoder gives the last one a code of no bits.
void BuildCodeLengths(const u32* counts, u32 count, std::vector<u8>* lengths);

// True when two buffers share a byte.
bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes);

}  // namespace ICmp
