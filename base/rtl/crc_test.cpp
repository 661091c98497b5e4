#include "base/rtl/crc.h"

#include <cstring>
#include <random>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

// The definition: one byte at a time through the reflected polynomial.
u32 BitwiseCrc32(u32 previous, const u8* data, size_t bytes) {
  u32 c = ~previous;
  for (size_t i = 0; i < bytes; ++i) {
    c ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

std::vector<u8> RandomBytes(size_t count, u32 seed) {
  std::vector<u8> bytes(count);
  std::mt19937 random(seed);
  for (u8& b : bytes)
    b = static_cast<u8>(random());
  return bytes;
}

TEST(Crc32, CheckValuesAndContinuation) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, "", 0), 0u);
  EXPECT_EQ(Crc32(0x12345678, nullptr, 0), 0x12345678u);
  EXPECT_EQ(Crc32(Crc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
  EXPECT_ASSERT(Crc32(0, nullptr, 1), "data || !bytes");
}

// Lengths around every internal block size and split threshold, at every
// alignment, starting from zero and non-zero previous values, for both
// ways of computing.
TEST(Crc32, MatchesTheBitwiseDefinition) {
  struct Way {
    const char* name;
    u32 (*crc)(u32, const void*, size_t);
    bool available;
  };
  const Way ways[] = {
      {"public", Crc32, true},
      {"tables", ICrc::Crc32Tables, true},
      {"carry-less", ICrc::Crc32Carryless, ICrc::CarrylessAvailable()},
  };
  std::vector<u8> data = RandomBytes(20000, 1);
  const size_t lengths[] = {0,   1,   7,   15,  16,  17,   31,   63,   64,   65,   79,    80,
                            127, 128, 129, 191, 255, 4095, 4096, 4097, 4111, 4160, 12345, 19990};
  for (const Way& way : ways) {
    if (!way.available)
      continue;
    SCOPED_TRACE(way.name);
    for (size_t length : lengths) {
      for (size_t offset = 0; offset < 8; ++offset) {
        for (u32 previous : {0u, 0xDEADBEEFu}) {
          ASSERT_EQ(way.crc(previous, data.data() + offset, length),
                    BitwiseCrc32(previous, data.data() + offset, length))
              << "length " << length << " offset " << offset;
        }
      }
    }
  }
}

TEST(Crc32, ChunkedEqualsWhole) {
  std::vector<u8> data = RandomBytes(70000, 2);
  u32 whole = Crc32(0, data.data(), data.size());
  u32 chunked = 0;
  size_t pos = 0;
  for (size_t chunk : {3u, 5000u, 1u, 16u, 40000u}) {
    chunked = Crc32(chunked, data.data() + pos, chunk);
    pos += chunk;
  }
  chunked = Crc32(chunked, data.data() + pos, data.size() - pos);
  EXPECT_EQ(chunked, whole);
}

TEST(TableHash, StartValueAndKeys) {
  THash32 hash;
  EXPECT_EQ(HashData32(&hash, nullptr, 0)->value, HASH32_START);
  EXPECT_EQ(HashData32(nullptr, 0), HASH32_START);

  const u8 key4[4] = {1, 2, 3, 4};
  const u8 key8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(HashDword(key4), HashData32(key4, 4));
  EXPECT_EQ(HashKey8(key8), HashData32(key8, 8));

  // One step is h + (M[h >> 24] ^ M[b] ^ (h >> 6)): the one-byte keys 0 and
  // 1 differ by exactly M[0] ^ M[1] inside the sum.
  const u8 zero = 0, one = 1;
  u32 h0 = HashData32(&zero, 1), h1 = HashData32(&one, 1);
  EXPECT_EQ((h0 - HASH32_START) ^ (h1 - HASH32_START), 0x2EB3C21Du ^ 0xA6F1D482u);

  // Continuing a hash equals hashing the joined bytes.
  HashData32(&hash, key8, 3);
  HashMix32(&hash, key8 + 3, 5);
  EXPECT_EQ(hash.value, HashKey8(key8));
}

TEST(TableHash, SpreadsNearbyKeys) {
  // Consecutive ids land in distinct low bits often enough to fill a table.
  std::vector<int> buckets(256);
  for (u32 id = 0; id < 4096; ++id)
    ++buckets[HashDword(&id) & 0xFF];
  for (int count : buckets) {
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 48);
  }
}

}  // namespace
