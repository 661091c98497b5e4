// Unsigned integers of any size for the key exchange of the message
// connections: construction from little-endian bytes, comparison, shifts,
// products, division with remainder, modular powers and a seeded random fill.
//
// A number is a growable array of 32-bit words, least significant first. It
// is normalised when its top word is nonzero; zero is the empty array.
#pragma once

#include "base/rtl/types.h"

// A growable array of 32-bit words. Temporaries may borrow their first buffer
// from the caller's stack; a borrowed buffer is never freed, and growing past
// it moves the words to the heap.
class CWordArray {
 public:
  static constexpr u32 GROWTH_WORDS = 64;

  CWordArray() = default;
  CWordArray(u32* buffer, u32 words) : m_data(buffer), m_alloc(words), m_borrowed(true) {}
  ~CWordArray();
  CWordArray(const CWordArray&) = delete;
  CWordArray& operator=(const CWordArray&) = delete;

  u32 Count() const { return m_count; }
  u32* Data() { return m_data; }
  const u32* Data() const { return m_data; }
  u32& operator[](u32 index);
  u32 operator[](u32 index) const;
  // New words are not initialised.
  void SetCount(u32 count);
  void Normalise();

 private:
  friend void WordArrayFree(CWordArray* array);
  u32* m_data = nullptr;
  u32 m_alloc = 0;
  u32 m_count = 0;
  bool m_borrowed = false;
};

using CBigNum = CWordArray;

void WordArrayInit(CWordArray* array);
void WordArrayFree(CWordArray* array);
// The words as little-endian bytes; `bytes` receives words x 4.
const u8* WordArrayData(const CWordArray& array, u32* bytes);

void BignumInitInt(CBigNum* number, u32 value);
void BignumInitBytes(CBigNum* number, u32 bytes, const void* data);

// -1, 0 or 1. Both must be normalised.
int BignumCompare(const CBigNum& a, const CBigNum& b);
void BignumCopy(CBigNum* dest, const CBigNum& source);
// 0 <= bits < 32.
void BignumShiftLeft(CBigNum* dest, const CBigNum& source, unsigned bits);
void BignumShiftRight(CBigNum* dest, const CBigNum& source, unsigned bits);
// The number whose bits start .. start + count - 1 are ones.
void BignumSetBits(CBigNum* number, u32 start, u32 count);

void BignumMultiply(CBigNum* dest, const CBigNum& a, const CBigNum& b);
void BignumSquare(CBigNum* dest, const CBigNum& a);
// Quotient and remainder may each be null, and must differ.
void BignumDivide(const CBigNum& dividend, const CBigNum& divisor, CBigNum* quotient,
                  CBigNum* remainder);
// result = base ^ exponent mod modulus.
void BignumModExp(CBigNum* result, const CBigNum& base, const CBigNum& exponent,
                  const CBigNum& modulus);
// A number of at most `bits` bits drawn from the seed, which it advances.
void BignumRandomFromSeed(CBigNum* result, u32 bits, CBigNum* seed);
