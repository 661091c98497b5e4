// Pools of fixed-size blocks carved from chunks that grow geometrically.
// Blocks carry no header; the owner passes the block size to every
// allocation and uses one size per pool. Sizes are rounded up to pointer
// alignment, so every block is aligned for a pointer.
#pragma once

#include "base/rtl/types.h"

struct CBlockPool {
  void* m_freeList;   // first free block; each free block's first word links the next
  void* m_chunkList;  // newest chunk; each chunk's first word links the previous one
  u32 m_chunkBlocks;  // blocks in the newest chunk; 0 before the first chunk
};

// Bytes before the first block of a chunk.
constexpr u32 BLOCK_POOL_CHUNK_HEADER = 8;
// The alignment of every block.
constexpr u32 BLOCK_POOL_ALIGN = alignof(void*);

void BlockPoolInit(CBlockPool* pool);
// A block of blockSize bytes (at least a pointer's size); tag names the
// owner in out-of-memory reports.
void* BlockPoolAlloc(CBlockPool* pool, u32 blockSize, const char* tag);
// Returns a block to the pool; it is not checked.
void BlockPoolFree(CBlockPool* pool, void* block);
// Frees every chunk; blocks still in use become invalid.
void BlockPoolDestroy(CBlockPool* pool);
