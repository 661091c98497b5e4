// A compact set of non-zero 32-bit ids: open addressing with linear probing
// over a power-of-two table at least twice the ids it holds.
#pragma once

#include "base/rtl/array.h"

struct TIdCache {
  u32 count = 0;
  u32 mask = 0;       // slot count - 1
  TArray<u32> slots;  // 0 = empty
};

// Only on an empty set: sizes the table to 2 x capacity rounded up to a
// power of two.
void IdCacheInit(TIdCache* cache, u32 capacity);
// Adds an id (never 0); false when it was already present.
bool IdCacheAdd(TIdCache* cache, u32 id);
// Adds `count` ids, rebuilding a larger table first when the set would pass
// two thirds full.
void IdCacheAddMany(TIdCache* cache, u32 count, const u32* ids);
bool IdCacheContains(const TIdCache& cache, u32 id);
// Empties the set; the table size is kept.
void IdCacheClear(TIdCache* cache);
