#include "base/rtl/blockpool.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

static_assert(BLOCK_POOL_CHUNK_HEADER >= sizeof(void*));
static_assert(BLOCK_POOL_CHUNK_HEADER % BLOCK_POOL_ALIGN == 0);

void BlockPoolInit(CBlockPool* pool) {
  pool->m_freeList = nullptr;
  pool->m_chunkList = nullptr;
  pool->m_chunkBlocks = 0;
}

void* BlockPoolAlloc(CBlockPool* pool, u32 blockSize, const char* tag) {
  ASSERT(blockSize >= sizeof(void*));
  // Every block holds the free-list link at its start and is handed out for
  // items that may hold pointers: blocks are laid out at pointer alignment.
  blockSize = (blockSize + BLOCK_POOL_ALIGN - 1) & ~(BLOCK_POOL_ALIGN - 1);
  if (!pool->m_freeList) {
    // Chunks double from max(256 / size, 1) blocks up to max(32768 / size, 512).
    u32 lower = std::max(256 / blockSize, 1u);
    u32 upper = std::max(32768 / blockSize, 512u);
    u32 count = std::clamp(2 * pool->m_chunkBlocks, lower, upper);
    u8* chunk =
        static_cast<u8*>(MemAlloc(BLOCK_POOL_CHUNK_HEADER + size_t{count} * blockSize, 0, tag, 0));
    *reinterpret_cast<void**>(chunk) = pool->m_chunkList;
    pool->m_chunkList = chunk;
    pool->m_chunkBlocks = count;
    // Pushed in address order, so the last block ends up first.
    u8* block = chunk + BLOCK_POOL_CHUNK_HEADER;
    for (u32 i = 0; i < count; ++i, block += blockSize) {
      *reinterpret_cast<void**>(block) = pool->m_freeList;
      pool->m_freeList = block;
    }
  }
  void* block = pool->m_freeList;
  pool->m_freeList = *static_cast<void**>(block);
  return block;
}

void BlockPoolFree(CBlockPool* pool, void* block) {
  *static_cast<void**>(block) = pool->m_freeList;
  pool->m_freeList = block;
}

void BlockPoolDestroy(CBlockPool* pool) {
  void* chunk = pool->m_chunkList;
  while (chunk) {
    void* previous = *static_cast<void**>(chunk);
    MemFree(chunk);
    chunk = previous;
  }
  BlockPoolInit(pool);
}
