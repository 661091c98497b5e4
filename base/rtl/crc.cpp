#include "base/rtl/crc.h"

#include <array>
#include <cstring>

#include "base/os/errdump/ederror.h"

namespace {

constexpr u32 CRC_POLYNOMIAL = 0xEDB88320;
constexpr int CRC_SLICES = 16;

// Slice k maps a byte that is followed by k more bytes of the block to its
// contribution to the CRC; slice 0 is the classic byte table.
using CrcTables = std::array<std::array<u32, 256>, CRC_SLICES>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? (c >> 1) ^ CRC_POLYNOMIAL : c >> 1;
    tables[0][i] = c;
  }
  for (u32 i = 0; i < 256; ++i) {
    for (int k = 1; k < CRC_SLICES; ++k)
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  }
  return tables;
}

constexpr CrcTables s_crcTables = MakeCrcTables();

u32 LoadLe32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;  // x86-64 is little-endian
}

// Advances the CRC register over 16 bytes: the register folds into the
// first four, and each byte looks up the table for its distance from the
// block's end.
inline u32 Step16(u32 c, const u8* p) {
  const auto& t = s_crcTables;
  u32 w0 = LoadLe32(p) ^ c;
  u32 w1 = LoadLe32(p + 4);
  u32 w2 = LoadLe32(p + 8);
  u32 w3 = LoadLe32(p + 12);
  return t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
         t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
         t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
         t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
}

// Below this size one run is as fast as three plus the joining.
constexpr size_t CRC_SPLIT_MIN = 4096;

// a x b modulo the CRC polynomial, in the reflected bit order (bit 31 is
// x^0).
constexpr u32 MultModP(u32 a, u32 b) {
  u32 m = 1u << 31;
  u32 product = 0;
  for (;;) {
    if (a & m) {
      product ^= b;
      if (!(a & (m - 1)))
        break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ CRC_POLYNOMIAL : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, for k = 0..31.
constexpr std::array<u32, 32> MakePowerTable() {
  std::array<u32, 32> table{};
  u32 p = 1u << 30;  // x^1
  for (int k = 0; k < 32; ++k) {
    table[k] = p;
    p = MultModP(p, p);
  }
  return table;
}

constexpr std::array<u32, 32> s_x2n = MakePowerTable();

// x^(8 x bytes) modulo the polynomial: multiplying a CRC by it appends that
// many zero bytes' worth of shift.
u32 CrcShiftOperator(size_t bytes) {
  u32 p = 1u << 31;  // x^0
  for (int k = 3; bytes; bytes >>= 1, ++k) {
    if (bytes & 1)
      p = MultModP(s_x2n[k & 31], p);
  }
  return p;
}

// The mixing table: sixteen fixed leading entries, the rest drawn from a
// fixed 32-bit mixing sequence.
using MixTable = std::array<u32, 256>;

constexpr MixTable MakeMixTable() {
  MixTable table{0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30, 0xC87EE224, 0x04BA0097,
                 0x791F0EAF, 0xA162D466, 0x685B376A, 0xF82133BA, 0x4682D46B, 0xCB25C0C5,
                 0xAC3F9D22, 0xABF17202, 0xEF987728, 0x3E400B83};
  u32 state = 0x9E3779B9;
  for (int i = 16; i < 256; ++i) {
    state += 0x9E3779B9;
    u32 z = state;
    z = (z ^ (z >> 16)) * 0x85EBCA6B;
    z = (z ^ (z >> 13)) * 0xC2B2AE35;
    table[i] = z ^ (z >> 16);
  }
  return table;
}

constexpr MixTable s_mixTable = MakeMixTable();

u32 Mix(u32 h, const u8* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    h += s_mixTable[h >> 24] ^ s_mixTable[bytes[i]] ^ (h >> 6);
  return h;
}

}  // namespace

u32 Crc32(u32 previous, const void* data, size_t bytes) {
  ASSERT(data || !bytes);
  const u8* p = static_cast<const u8*>(data);
  u32 crc = previous;
  if (bytes >= CRC_SPLIT_MIN) {
    // Three independent runs keep three lookup chains in flight; their CRCs
    // are joined by shifting the earlier ones past the later runs.
    size_t run = bytes / 3 / 16 * 16;
    u32 r0 = ~crc, r1 = 0xFFFFFFFF, r2 = 0xFFFFFFFF;
    for (size_t offset = 0; offset < run; offset += 16) {
      r0 = Step16(r0, p + offset);
      r1 = Step16(r1, p + run + offset);
      r2 = Step16(r2, p + 2 * run + offset);
    }
    u32 shift = CrcShiftOperator(run);
    crc = MultModP(shift, MultModP(shift, ~r0) ^ ~r1) ^ ~r2;
    p += 3 * run;
    bytes -= 3 * run;
  }
  u32 c = ~crc;
  for (; bytes >= 16; bytes -= 16, p += 16)
    c = Step16(c, p);
  while (bytes--)
    c = (c >> 8) ^ s_crcTables[0][(c ^ *p++) & 0xFF];
  return ~c;
}

THash32* HashData32(THash32* hash, const void* data, size_t bytes) {
  hash->value = HASH32_START;
  HashMix32(hash, data, bytes);
  return hash;
}

void HashMix32(THash32* hash, const void* data, size_t bytes) {
  hash->value = Mix(hash->value, static_cast<const u8*>(data), bytes);
}

u32 HashData32(const void* data, size_t bytes) {
  THash32 hash;
  return HashData32(&hash, data, bytes)->value;
}

u32 HashDword(const void* key) {
  return Mix(HASH32_START, static_cast<const u8*>(key), 4);
}

u32 HashKey8(const void* key) {
  return Mix(HASH32_START, static_cast<const u8*>(key), 8);
}
