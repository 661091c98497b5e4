#include "base/rtl/fifo.h"

#include <algorithm>

#include "base/os/exe/memory.h"

namespace {

constexpr u32 FIFO_CHUNK_START = 64;
constexpr const char FIFO_TAG[] = "base\\rtl\\fifo";

// The capacity the ring grows to when asked for `asked` elements while it
// holds `current`, updating the chunk.
u32 FifoCalcAlloc(u32 asked, u32 current, u32* chunk) {
  if (current >= asked)
    return current;  // the storage never shrinks
  u32 doubled = 2 * current;
  if (current == 0 || asked >= std::max(doubled, *chunk))
    return asked;
  if (asked >= FIFO_CHUNK_START && *chunk == 0)
    *chunk = FIFO_CHUNK_START;
  if (*chunk)
    return current + *chunk >= asked ? current + *chunk : (asked + *chunk - 1) / *chunk * *chunk;
  return doubled;  // below 64 elements the storage doubles
}

}  // namespace

void FifoMoveWords(void* destination, const void* source, size_t count) {
  u32* dest = static_cast<u32*>(destination);
  const u32* src = static_cast<const u32*>(source);
  while (count--)
    dest[count] = src[count];
}

void FifoResize(TFifoBase* fifo, u32 capacity, u32 count, u32 elementBytes) {
  u32 oldAlloc = fifo->m_alloc;
  capacity = FifoCalcAlloc(capacity, oldAlloc, &fifo->m_chunk);

  if (count < fifo->m_count) {
    // Drop the oldest elements.
    size_t drop = size_t(fifo->m_count - count) * elementBytes;
    size_t toEnd = fifo->m_end - fifo->m_head;
    fifo->m_head = drop < toEnd ? fifo->m_head + drop : fifo->m_begin + (drop - toEnd);
    fifo->m_count = count;
  }

  if (capacity != oldAlloc) {
    size_t bytes = size_t(capacity) * elementBytes;
    size_t wordsPerElement = elementBytes / 4;
    bool wrapped = fifo->m_count && fifo->m_head >= fifo->m_tail;
    if (!fifo->m_begin) {
      u8* block = static_cast<u8*>(MemAlloc(bytes, 0, FIFO_TAG, 0));
      fifo->m_begin = fifo->m_head = fifo->m_tail = block;
    } else if (MemRealloc(fifo->m_begin, bytes, MEM_FLAG_GROW_IN_PLACE, FIFO_TAG, 0)) {
      if (wrapped) {
        // Move the run from head to the old end up to the new end.
        size_t growth = size_t(capacity - oldAlloc) * elementBytes;
        size_t run = fifo->m_end - fifo->m_head;
        FifoMoveWords(fifo->m_head + growth, fifo->m_head, run / 4);
        fifo->m_head += growth;
      }
    } else {
      u8* block = static_cast<u8*>(MemAlloc(bytes, 0, FIFO_TAG, 0));
      if (wrapped) {
        size_t run = fifo->m_end - fifo->m_head;
        FifoMoveWords(block, fifo->m_head, run / 4);
        FifoMoveWords(block + run, fifo->m_begin, (fifo->m_tail - fifo->m_begin) / 4);
      } else {
        FifoMoveWords(block, fifo->m_head, fifo->m_count * wordsPerElement);
      }
      MemFree(fifo->m_begin);
      fifo->m_begin = fifo->m_head = block;
      fifo->m_tail = block + size_t(fifo->m_count) * elementBytes;
    }
    fifo->m_end = fifo->m_begin + bytes;
    fifo->m_alloc = capacity;
  }

  if (count > fifo->m_count)
    fifo->m_count = count;
}

void FifoFree(TFifoBase* fifo) {
  MemFree(fifo->m_begin);
  *fifo = TFifoBase();
}
