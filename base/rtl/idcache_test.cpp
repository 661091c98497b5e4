#include "base/rtl/idcache.h"

#include <set>

#include "tools/testing/qvtest.h"

namespace {

TEST(IdCache, InitSizes) {
  struct Case {
    u32 capacity, slots;
  };
  const Case cases[] = {{5, 16}, {8, 16}, {1, 2}, {9, 32}, {100, 256}};
  for (const Case& c : cases) {
    TIdCache cache;
    IdCacheInit(&cache, c.capacity);
    EXPECT_EQ(cache.slots.Count(), c.slots) << c.capacity;
    EXPECT_EQ(cache.mask, c.slots - 1);
  }
  TIdCache cache;
  IdCacheInit(&cache, 5);
  IdCacheAdd(&cache, 3);
  IdCacheInit(&cache, 100);  // not empty: unchanged
  EXPECT_EQ(cache.slots.Count(), 16u);
  EXPECT_TRUE(IdCacheContains(cache, 3));
}

TEST(IdCache, AddContainsAndProbing) {
  TIdCache cache;
  EXPECT_FALSE(IdCacheContains(cache, 7));  // empty: no table to probe
  IdCacheInit(&cache, 4);                   // 8 slots
  // 3, 11 and 19 share slot 3; 10 takes 2; 7 wraps from the last slot.
  for (u32 id : {3u, 11u, 19u, 10u, 7u, 15u})
    EXPECT_TRUE(IdCacheAdd(&cache, id)) << id;
  EXPECT_FALSE(IdCacheAdd(&cache, 11));
  EXPECT_EQ(cache.count, 6u);
  EXPECT_EQ(cache.slots[0], 15u);  // 15 probes 7 (taken), wraps to 0
  for (u32 id : {3u, 11u, 19u, 10u, 7u, 15u})
    EXPECT_TRUE(IdCacheContains(cache, id)) << id;
  for (u32 id : {27u, 2u, 1u, 0x80000003u})
    EXPECT_FALSE(IdCacheContains(cache, id)) << id;
}

TEST(IdCache, FullTableAssertsAndFullCircleMisses) {
  TIdCache cache;
  IdCacheInit(&cache, 1);  // 2 slots
  EXPECT_TRUE(IdCacheAdd(&cache, 1));
  EXPECT_TRUE(IdCacheAdd(&cache, 2));
  EXPECT_FALSE(IdCacheContains(cache, 4));
  EXPECT_ASSERT(IdCacheAdd(&cache, 4), "index != start");
}

TEST(IdCache, AddManyRebuildsPastTwoThirds) {
  TIdCache cache;
  IdCacheInit(&cache, 8);  // 16 slots
  u32 few[10];
  for (u32 i = 0; i < 10; ++i)
    few[i] = i + 1;
  IdCacheAddMany(&cache, 10, few);  // 30 < 32: no rebuild
  EXPECT_EQ(cache.slots.Count(), 16u);
  IdCacheClear(&cache);
  EXPECT_EQ(cache.count, 0u);
  EXPECT_FALSE(IdCacheContains(cache, 1));

  u32 eleven[11];
  for (u32 i = 0; i < 11; ++i)
    eleven[i] = 100 + i;
  IdCacheAddMany(&cache, 11, eleven);  // 33 is not below 32: rebuild
  EXPECT_EQ(cache.slots.Count(), 32u);
  EXPECT_EQ(cache.count, 11u);

  // Duplicates, within the batch and against stored ids, count once.
  const u32 more[] = {100, 200, 200, 300};
  IdCacheAddMany(&cache, 4, more);
  EXPECT_EQ(cache.count, 13u);
  for (u32 id : eleven)
    EXPECT_TRUE(IdCacheContains(cache, id));
  EXPECT_TRUE(IdCacheContains(cache, 300));
}

TEST(IdCache, ManyIdsMatchASet) {
  TIdCache cache;
  std::set<u32> model;
  u32 batch[37];
  u32 next = 12345;
  for (int round = 0; round < 60; ++round) {
    for (u32& id : batch) {
      next = next * 1664525u + 1013904223u;
      id = (next >> 8) % 3000 + 1;
      model.insert(id);
    }
    IdCacheAddMany(&cache, 37, batch);
    ASSERT_EQ(cache.count, model.size());
    ASSERT_LT(cache.count * 3, cache.slots.Count() * 2);  // below two thirds full
  }
  for (u32 id = 1; id <= 3000; ++id)
    ASSERT_EQ(IdCacheContains(cache, id), model.count(id) == 1) << id;
}

}  // namespace
