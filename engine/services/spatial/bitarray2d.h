// A 2-D array of bits kept as a chain of levels, each a growable array of
// 32-bit words; every level has the same number of words. The array object
// is its own level 0; levels 1 and up are added one by one and chained.
// Agent movement keeps 2-bit relations between pairs of agents in it:
// pair (i, j) lives in level i >> 4, word j, bits 2 (i & 15) and
// 2 (i & 15) + 1. Single-threaded.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

struct BitArrayLevel {
  TArray<u32> words{64};
  BitArrayLevel* next = nullptr;
};

class CBitArray2d : public BitArrayLevel {
 public:
  CBitArray2d() = default;
  ~CBitArray2d();
  CBitArray2d(const CBitArray2d&) = delete;
  CBitArray2d& operator=(const CBitArray2d&) = delete;

  // The words of level n, which must exist.
  TArray<u32>* GetLevel(u32 n);
  // Makes levels 1 to n exist; new levels get level 0's word count, zeroed.
  void AddLevels(u32 n);
  // Grows every level to at least n + 1 words; new words are zero.
  void Resize(u32 n);
  // Advances the cursor (null goes to level 0) and returns that level's
  // words, or null past the last level.
  TArray<u32>* NextLevel(BitArrayLevel** cursor);
};
