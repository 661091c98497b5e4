// Bit sets kept in a std::vector<u32>, for sets a module hands out as
// vectors: bit n is bit (n mod 32) of word n / 32, and the last word is
// non-zero after every clear, as with TBitArray.
#pragma once

#include <vector>

#include "base/rtl/types.h"

// Sets a bit, growing the vector (zero-filled) as needed.
inline void BitVectorSet(std::vector<u32>* set, u32 n) {
  if (set->size() <= n / 32)
    set->resize(n / 32 + 1, 0);
  (*set)[n / 32] |= 1u << (n % 32);
}

// Clears a bit and drops the trailing zero words; a bit beyond the words held
// changes nothing.
inline void BitVectorClear(std::vector<u32>* set, u32 n) {
  if (n / 32 < set->size())
    (*set)[n / 32] &= ~(1u << (n % 32));
  while (!set->empty() && set->back() == 0)
    set->pop_back();
}

// Whether a bit is set (bits beyond the words held are clear).
inline bool BitVectorTest(const std::vector<u32>& set, u32 n) {
  return n / 32 < set.size() && (set[n / 32] & (1u << (n % 32)));
}
