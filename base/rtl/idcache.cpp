#include "base/rtl/idcache.h"

#include "base/rtl/mathutil.h"

namespace {

u32 SlotCountFor(u32 ids) {
  u32 wanted = 2 * ids;
  u32 size = 1u << MathHighBitPos(wanted);
  return size < wanted ? size * 2 : size;
}

void SetSlotCount(TIdCache* cache, u32 slotCount) {
  cache->slots.Reallocate(slotCount, slotCount);
  cache->slots.ZeroRange(0, slotCount);
  cache->mask = slotCount - 1;
  cache->count = 0;
}

}  // namespace

void IdCacheInit(TIdCache* cache, u32 capacity) {
  if (cache->count)
    return;
  SetSlotCount(cache, SlotCountFor(capacity ? capacity : 1));
}

bool IdCacheAdd(TIdCache* cache, u32 id) {
  ASSERT(id);
  if (!cache->slots.Count())
    IdCacheInit(cache, 1);
  u32* slots = cache->slots.Ptr();
  u32 start = id & cache->mask;
  u32 index = start;
  for (;;) {
    if (slots[index] == id)
      return false;
    if (!slots[index]) {
      slots[index] = id;
      ++cache->count;
      return true;
    }
    index = (index + 1) & cache->mask;
    ASSERT(index != start);
  }
}

void IdCacheAddMany(TIdCache* cache, u32 count, const u32* ids) {
  u32 slotCount = cache->slots.Count();
  if (u64(cache->count + count) * 3 < u64(slotCount) * 2) {
    for (u32 i = 0; i < count; ++i)
      IdCacheAdd(cache, ids[i]);
    return;
  }
  TArray<u32> gathered(64);
  for (u32 id : cache->slots) {
    if (id)
      gathered.Push(id);
  }
  gathered.AppendRun(ids, count);
  SetSlotCount(cache, SlotCountFor(gathered.Count()));
  for (u32 id : gathered)
    IdCacheAdd(cache, id);
}

bool IdCacheContains(const TIdCache& cache, u32 id) {
  if (!cache.count)
    return false;
  const u32* slots = cache.slots.Ptr();
  u32 start = id & cache.mask;
  u32 index = start;
  do {
    if (slots[index] == id)
      return true;
    if (!slots[index])
      return false;
    index = (index + 1) & cache.mask;
  } while (index != start);
  return false;
}

void IdCacheClear(TIdCache* cache) {
  if (cache->slots.Count())
    cache->slots.ZeroRange(0, cache->slots.Count());
  cache->count = 0;
}
