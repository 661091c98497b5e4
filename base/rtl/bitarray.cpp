#include "base/rtl/bitarray.h"

#include <bit>

namespace {

// Grows to at least `words` words; new words are zero.
void GrowZeroed(TBitArray* bits, u32 words) {
  u32 old = bits->Count();
  if (words <= old)
    return;
  bits->SetCount(words);
  bits->ZeroRange(old, words - old);
}

void DropTrailingZeroWords(TBitArray* bits) {
  u32 count = bits->Count();
  while (count && !bits->Ptr()[count - 1])
    --count;
  bits->Trim(count);
}

s32 FindInWords(const TBitArray& bits, u32 wordIndex, u32 mask, u32 invert) {
  const u32* words = bits.Ptr();
  for (u32 i = wordIndex; i < bits.Count(); ++i) {
    u32 word = words[i] ^ invert;
    if (i == wordIndex)
      word &= mask;
    if (word)
      return static_cast<s32>(i * 32 + std::countr_zero(word));
  }
  return -1;
}

}  // namespace

void BitArraySetGrow(TBitArray* bits, u32 bit) {
  GrowZeroed(bits, bit / 32 + 1);
  bits->Ptr()[bit / 32] |= 1u << (bit % 32);
}

void BitArrayClearShrink(TBitArray* bits, u32 bit) {
  u32 word = bit / 32;
  if (word >= bits->Count())
    return;
  u32& value = bits->Ptr()[word];
  value &= ~(1u << (bit % 32));
  if (!value && word == bits->Count() - 1)
    DropTrailingZeroWords(bits);
}

bool BitArrayTest(const TBitArray& bits, u32 bit) {
  u32 word = bit / 32;
  return word < bits.Count() && (bits.Ptr()[word] >> (bit % 32)) & 1;
}

void BitArraySetBits(TBitArray* bits, u32 firstBit, u32 count, u32 value) {
  ASSERT(count <= 8 * sizeof(unsigned));
  ASSERT((count == 8 * sizeof(value)) || !(value >> count));
  if (!count)
    return;
  u32 lastBit = firstBit + count - 1;
  GrowZeroed(bits, lastBit / 32 + 1);
  u32* words = bits->Ptr();
  u32 word = firstBit / 32;
  u32 shift = firstBit % 32;
  u64 field = (count == 32) ? 0xFFFFFFFFull : ((1ull << count) - 1);
  u64 mask = field << shift;
  u64 bitsValue = u64(value) << shift;
  words[word] = (words[word] & ~u32(mask)) | u32(bitsValue);
  if (lastBit / 32 != word)
    words[word + 1] = (words[word + 1] & ~u32(mask >> 32)) | u32(bitsValue >> 32);
  if (lastBit / 32 == bits->Count() - 1)
    DropTrailingZeroWords(bits);
}

void BitArraySetBytes(TBitArray* bits, const void* bytes, u32 byteCount) {
  GrowZeroed(bits, (byteCount * 8 + 31) / 32);
  ASSERT(bits->Bytes() >= byteCount);
  if (byteCount)
    std::memcpy(bits->Ptr(), bytes, byteCount);
  DropTrailingZeroWords(bits);
}

void BitArrayOr(TBitArray* bits, const TBitArray& other) {
  GrowZeroed(bits, other.Count());
  u32* words = bits->Ptr();
  for (u32 i = other.Count(); i-- > 0;)
    words[i] |= other.Ptr()[i];
  DropTrailingZeroWords(bits);
}

s32 BitArrayFindSet(const TBitArray& bits, u32 wordIndex, u32 mask) {
  return FindInWords(bits, wordIndex, mask, 0);
}

s32 BitArrayFindClear(const TBitArray& bits, u32 wordIndex, u32 mask) {
  return FindInWords(bits, wordIndex, mask, 0xFFFFFFFFu);
}

void ArraySetAllocExact4(TBitArray* bits, u32 capacity, u32 count) {
  bits->Reallocate(capacity, count);
}
