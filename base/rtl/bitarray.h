// Bit arrays: bit n is bit (n mod 32) of 32-bit word n / 32. After every
// operation that can shrink the array the last word is non-zero, so the word
// count reaches exactly up to the highest set bit.
#pragma once

#include "base/rtl/array.h"

class TBitArray : public TArray<u32> {
 public:
  // Bytes held by the words.
  size_t Bytes() const { return TArray<u32>::Bytes(); }
};

// Sets a bit, growing the array (zero-filled) as needed.
void BitArraySetGrow(TBitArray* bits, u32 bit);
// Clears a bit; a bit beyond the words held changes nothing. Clearing the
// last set bit of the last word drops the trailing zero words.
void BitArrayClearShrink(TBitArray* bits, u32 bit);
// Whether a bit is set (bits beyond the words held are clear).
bool BitArrayTest(const TBitArray& bits, u32 bit);
// Writes `count` (at most 32) bits of `value`, low bit first, from `firstBit`.
void BitArraySetBits(TBitArray* bits, u32 firstBit, u32 count, u32 value);
// Replaces the leading bytes of the array with `byteCount` bytes.
void BitArraySetBytes(TBitArray* bits, const void* bytes, u32 byteCount);
// ORs another bit array into this one.
void BitArrayOr(TBitArray* bits, const TBitArray& other);
// The first set bit at or after the start, or -1: the word at `wordIndex` is
// masked with `mask` (all ones shifted left by the start bit within its
// word), later words count whole.
s32 BitArrayFindSet(const TBitArray& bits, u32 wordIndex, u32 mask);
// The same for the first clear bit.
s32 BitArrayFindClear(const TBitArray& bits, u32 wordIndex, u32 mask);
// Sets the storage exactly, then the word count.
void ArraySetAllocExact4(TBitArray* bits, u32 capacity, u32 count);
