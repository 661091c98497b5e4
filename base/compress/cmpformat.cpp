#include "base/compress/cmpformat.h"

namespace ICmp {
namespace {

// Shortest match value (length minus 3) of each length code; the last code
// carries exactly the longest value.
constexpr u16 LENGTH_BASE[LENGTH_CODES] = {0,  1,  2,  3,   4,   5,   6,   7,   8,  10,
                                           12, 14, 16, 20,  24,  28,  32,  40,  48, 56,
                                           64, 80, 96, 112, 128, 160, 192, 224, 255};
constexpr u8 LENGTH_EXTRA[LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

u32 HighBit(u32 value) {
  u32 pos = 0;
  while (value >>= 1)
    ++pos;
  return pos;
}

}  // namespace

// Rows: run - 1; columns: the code length given to the run.
const u8 s_recordCodeLengths[256] = {
    4,  10, 10, 7,  6,  6,  5,  4,  3,  3,  3,  4,  4,  7,  11, 15,
    15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    6,  16, 13, 9,  8,  7,  7,  7,  6,  5,  5,  6,  6,  10, 13, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    6,  16, 16, 10, 10, 10, 9,  8,  7,  7,  6,  8,  8,  11, 14, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    9,  16, 16, 9,  11, 10, 10, 9,  9,  8,  8,  11, 11, 14, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    10, 16, 16, 12, 11, 11, 12, 10, 9,  9,  10, 11, 13, 15, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    9,  16, 16, 16, 11, 11, 12, 12, 10, 10, 11, 15, 15, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    10, 16, 16, 16, 13, 16, 14, 12, 11, 10, 12, 16, 15, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  //
    5,  16, 16, 16, 13, 11, 13, 12, 9,  10, 15, 16, 14, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
};

u32 LengthBase(u32 code) {
  return LENGTH_BASE[code];
}

u32 LengthExtraBits(u32 code) {
  return LENGTH_EXTRA[code];
}

u32 LengthCode(u32 value) {
  if (value >= MAX_MATCH_VALUE)
    return LENGTH_CODES - 1;
  if (value < 8)
    return value;
  const u32 high = HighBit(value);
  return 4 * (high - 1) + ((value >> (high - 2)) & 3);
}

u32 ClassBase(u32 k) {
  return k < 4 ? k : (2u + (k & 1)) << (k / 2 - 1);
}

u32 ClassExtraBits(u32 k) {
  return k < 4 ? 0 : k / 2 - 1;
}

u32 ClassOf(u32 magnitude) {
  if (magnitude < 4)
    return magnitude;
  const u32 high = HighBit(magnitude);
  return 2 * high + ((magnitude >> (high - 1)) & 1);
}

bool AssignCodes(const u8* lengths, u32 count, u32* codes) {
  // Descending canonical order: the shortest codes are the numerically
  // largest; within one length, lower symbols get larger codes.
  u32 perLength[MAX_CODE_BITS + 1] = {};
  for (u32 s = 0; s < count; ++s)
    ++perLength[lengths[s]];
  s64 next[MAX_CODE_BITS + 1] = {};
  s64 c = 0;
  for (u32 len = 1; len <= MAX_CODE_BITS; ++len) {
    c = 2 * c + 1;
    next[len] = c;
    if (perLength[len] > 0 && c + 1 < static_cast<s64>(perLength[len]))
      return false;
    c -= perLength[len];
  }
  for (u32 s = 0; s < count; ++s) {
    const u32 len = lengths[s];
    codes[s] = len ? static_cast<u32>(next[len]--) : 0;
  }
  return true;
}

bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  const auto pa = reinterpret_cast<unsigned_ptr>(a);
  const auto pb = reinterpret_cast<unsigned_ptr>(b);
  return aBytes && bBytes && pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace ICmp
