#include "base/rtl/blockpool.h"

#include <set>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

// Allocates until a new chunk is carved and returns the block counts of the
// chunks seen.
std::vector<u32> ChunkSizes(u32 blockSize, unsigned chunks) {
  CBlockPool pool;
  BlockPoolInit(&pool);
  std::vector<u32> sizes;
  void* lastChunk = nullptr;
  while (sizes.size() < chunks) {
    BlockPoolAlloc(&pool, blockSize, "test");
    if (pool.m_chunkList != lastChunk) {
      lastChunk = pool.m_chunkList;
      sizes.push_back(pool.m_chunkBlocks);
    }
  }
  BlockPoolDestroy(&pool);
  return sizes;
}

TEST(BlockPool, ChunksDoubleBetweenTheBounds) {
  EXPECT_EQ(ChunkSizes(140, 12),
            (std::vector<u32>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512, 512}));
  EXPECT_EQ(ChunkSizes(8, 10),
            (std::vector<u32>{32, 64, 128, 256, 512, 1024, 2048, 4096, 4096, 4096}));
  // The upper bound is at least 512 blocks whatever the size.
  EXPECT_EQ(ChunkSizes(1000, 11).back(), 512u);
}

TEST(BlockPool, BlocksAreDistinctAndReusedLastFreedFirst) {
  CBlockPool pool;
  BlockPoolInit(&pool);
  std::set<u8*> blocks;
  std::vector<u8*> order;
  for (int i = 0; i < 100; ++i) {
    u8* block = static_cast<u8*>(BlockPoolAlloc(&pool, 24, "test"));
    for (u8* other : blocks) {
      EXPECT_TRUE(block + 24 <= other || other + 24 <= block);
    }
    std::fill(block, block + 24, static_cast<u8>(i));
    blocks.insert(block);
    order.push_back(block);
  }
  // A chunk's blocks are handed out from its last one down.
  EXPECT_EQ(order[1], order[0] - 24);
  BlockPoolFree(&pool, order[10]);
  BlockPoolFree(&pool, order[20]);
  EXPECT_EQ(BlockPoolAlloc(&pool, 24, "test"), order[20]);
  EXPECT_EQ(BlockPoolAlloc(&pool, 24, "test"), order[10]);
  BlockPoolDestroy(&pool);
  EXPECT_EQ(pool.m_freeList, nullptr);
  EXPECT_EQ(pool.m_chunkList, nullptr);
  EXPECT_EQ(pool.m_chunkBlocks, 0u);
}

TEST(BlockPool, EveryBlockIsAlignedForThePointerItHolds) {
  // Sizes that are not a multiple of a pointer's size; 300 blocks span
  // several chunks.
  for (u32 size : {9u, 12u, 20u, 141u}) {
    CBlockPool pool;
    BlockPoolInit(&pool);
    std::vector<u8*> blocks;
    for (int i = 0; i < 300; ++i) {
      u8* block = static_cast<u8*>(BlockPoolAlloc(&pool, size, "test"));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u) << size << " #" << i;
      std::fill(block, block + size, static_cast<u8>(i));
      blocks.push_back(block);
    }
    for (int i = 0; i < 300; ++i)
      EXPECT_EQ(blocks[i][size - 1], static_cast<u8>(i)) << size << " #" << i << " overlapped";
    for (u8* block : blocks)
      BlockPoolFree(&pool, block);
    BlockPoolDestroy(&pool);
  }
}

}  // namespace
