#include "base/rtl/bitarray.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u32> Words(const TBitArray& bits) {
  return std::vector<u32>(bits.begin(), bits.end());
}

TEST(BitArray, SetGrowAndClearShrink) {
  TBitArray bits;
  BitArraySetGrow(&bits, 70);
  EXPECT_EQ(Words(bits), (std::vector<u32>{0, 0, 1u << 6}));
  BitArraySetGrow(&bits, 3);
  EXPECT_TRUE(BitArrayTest(bits, 3));
  EXPECT_TRUE(BitArrayTest(bits, 70));
  EXPECT_FALSE(BitArrayTest(bits, 71));
  EXPECT_FALSE(BitArrayTest(bits, 5000));

  BitArrayClearShrink(&bits, 5000);  // beyond the words: nothing
  EXPECT_EQ(bits.Count(), 3u);
  BitArrayClearShrink(&bits, 3);  // not in the last word: no shrink
  EXPECT_EQ(bits.Count(), 3u);
  BitArrayClearShrink(&bits, 70);  // last word emptied: every trailing zero word goes
  EXPECT_EQ(bits.Count(), 0u);
}

TEST(BitArray, SetBits) {
  struct Case {
    const char* name;
    std::vector<u32> start;
    u32 first, count, value;
    std::vector<u32> expected;
  };
  const Case cases[] = {
      {"inside one word", {}, 4, 4, 0xA, {0xA0}},
      {"across a word boundary", {}, 28, 8, 0xFF, {0xF0000000, 0xF}},
      {"a full word", {}, 32, 32, 0xDEADBEEF, {0, 0xDEADBEEF}},
      {"clearing keeps other bits", {0xFFFFFFFF}, 8, 8, 0, {0xFFFF00FF}},
      {"clearing the top word drops it", {1, 0xF0}, 36, 4, 0, {1}},
      {"clearing across into the top word drops it", {0xFFFFFFFF, 1}, 16, 17, 0, {0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitArray bits;
    bits.Assign(c.start.data(), static_cast<u32>(c.start.size()));
    BitArraySetBits(&bits, c.first, c.count, c.value);
    EXPECT_EQ(Words(bits), c.expected);
  }
  TBitArray bits;
  EXPECT_ASSERT(BitArraySetBits(&bits, 0, 4, 0x10),
                "(count == 8 * sizeof(value)) || !(value >> count)");
  EXPECT_ASSERT(BitArraySetBits(&bits, 0, 33, 0), "count <= 8 * sizeof(unsigned)");
}

TEST(BitArray, SetBytesAndOr) {
  TBitArray bits;
  const u8 bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0, 0};
  BitArraySetBytes(&bits, bytes, sizeof(bytes));
  EXPECT_EQ(Words(bits), (std::vector<u32>{0x04030201, 0x05}));

  TBitArray other;
  BitArraySetGrow(&other, 95);
  BitArrayOr(&bits, other);
  EXPECT_EQ(Words(bits), (std::vector<u32>{0x04030201, 0x05, 0x80000000}));

  const u8 zeros[8] = {};
  BitArraySetBytes(&bits, zeros, sizeof(zeros));  // only the leading bytes are replaced
  EXPECT_EQ(Words(bits), (std::vector<u32>{0, 0, 0x80000000}));

  TBitArray empty, emptyToo;
  BitArrayOr(&empty, emptyToo);
  EXPECT_EQ(empty.Count(), 0u);
}

TEST(BitArray, FindSetAndClear) {
  TBitArray bits;
  TBitArray none;
  EXPECT_EQ(BitArrayFindSet(none, 0, 0xFFFFFFFF), -1);
  EXPECT_EQ(BitArrayFindClear(none, 0, 0xFFFFFFFF), -1);

  for (u32 bit : {1, 5, 40})
    BitArraySetGrow(&bits, bit);
  struct Case {
    u32 start;
    s32 set, clear;
  };
  const Case cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 5, 2}, {6, 40, 6}, {33, 40, 33}, {41, -1, 41}};
  for (const Case& c : cases) {
    u32 mask = 0xFFFFFFFFu << (c.start % 32);
    EXPECT_EQ(BitArrayFindSet(bits, c.start / 32, mask), c.set) << c.start;
    EXPECT_EQ(BitArrayFindClear(bits, c.start / 32, mask), c.clear) << c.start;
  }
  TBitArray full;
  full.Push(0xFFFFFFFF);
  EXPECT_EQ(BitArrayFindClear(full, 0, 0xFFFFFFFF), -1);
}

TEST(BitArray, SetAllocExact) {
  TBitArray bits;
  ArraySetAllocExact4(&bits, 5, 2);
  EXPECT_EQ(bits.Alloc(), 5u);
  EXPECT_EQ(bits.Count(), 2u);
}

}  // namespace
