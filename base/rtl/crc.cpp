#include "base/rtl/crc.h"

#include <immintrin.h>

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

// Advances the register over any number of bytes, sixteen at a time.
u32 StepBytes(u32 c, const u8* p, size_t bytes) {
  for (; bytes >= 16; bytes -= 16, p += 16)
    c = Step16(c, p);
  while (bytes--)
    c = (c >> 8) ^ s_crcTables[0][(c ^ *p++) & 0xFF];
  return c;
}

// Folding with carry-less multiplication: four 128-bit lanes are folded
// forward 512 bits at a time, then into one lane, then reduced to 64 and by
// Barrett reduction to 32 bits. The constants are the powers of x modulo the
// polynomial (reflected, 33 bits) for folding across 512 and 128 bits and
// across the final 64 bits, then the polynomial itself and its Barrett
// quotient.
#define CRC_TARGET __attribute__((target("pclmul,sse4.1")))

CRC_TARGET inline __m128i Load128(const u8* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the constant pair k, plus the next 128 bits.
CRC_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// `bytes` is a multiple of 16, at least 64; `c` is the raw register.
CRC_TARGET u32 FoldCarryless(u32 c, const u8* p, size_t bytes) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load128(p + 16);
  __m128i x3 = Load128(p + 32);
  __m128i x4 = Load128(p + 48);
  p += 64;
  bytes -= 64;
  for (; bytes >= 64; bytes -= 64, p += 64) {
    x1 = Fold(x1, k1k2, Load128(p));
    x2 = Fold(x2, k1k2, Load128(p + 16));
    x3 = Fold(x3, k1k2, Load128(p + 32));
    x4 = Fold(x4, k1k2, Load128(p + 48));
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  for (; bytes >= 16; bytes -= 16, p += 16)
    x1 = Fold(x1, k3k4, Load128(p));

  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4),
                    _mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5k0, 0x00));
  // Barrett reduction to 32 bits.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  return static_cast<u32>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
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

u32 ICrc::Crc32Tables(u32 previous, const void* data, size_t bytes) {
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
  return ~StepBytes(~crc, p, bytes);
}

bool ICrc::CarrylessAvailable() {
  static const bool available =
      __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return available;
}

u32 ICrc::Crc32Carryless(u32 previous, const void* data, size_t bytes) {
  const u8* p = static_cast<const u8*>(data);
  u32 c = ~previous;
  if (bytes >= 64) {
    size_t folded = bytes & ~size_t(15);
    c = FoldCarryless(c, p, folded);
    p += folded;
    bytes -= folded;
  }
  return ~StepBytes(c, p, bytes);
}

u32 Crc32(u32 previous, const void* data, size_t bytes) {
  ASSERT(data || !bytes);
  if (bytes >= 64 && ICrc::CarrylessAvailable())
    return ICrc::Crc32Carryless(previous, data, bytes);
  return ICrc::Crc32Tables(previous, data, bytes);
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

u32 Crc32FileVersion(const void* data, size_t bytes, u32 fileId) {
  const u8 id[4] = {static_cast<u8>(fileId), static_cast<u8>(fileId >> 8),
                    static_cast<u8>(fileId >> 16), static_cast<u8>(fileId >> 24)};
  return Crc32(Crc32(0, data, bytes), id, 4);
}
