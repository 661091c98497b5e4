// Ring buffer of word-sized elements. Storage grows (never shrinks) by the
// ring's own policy; a pointer that reaches the storage end continues at the
// storage begin.
#pragma once

#include <type_traits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/types.h"

// Copies `count` 32-bit words from source to destination, last word first,
// so a move to a higher address within one block is safe.
void FifoMoveWords(void* destination, const void* source, size_t count);

// The untyped ring; element sizes are whole 32-bit words.
struct TFifoBase {
  u32 m_count = 0;
  u32 m_alloc = 0;
  u32 m_chunk = 0;  // 0 until the first growth at or above 64 elements
  u8* m_begin = nullptr;
  u8* m_tail = nullptr;  // where the next element is written
  u8* m_head = nullptr;  // the oldest element
  u8* m_end = nullptr;
};

// Grows the storage to at least `capacity` elements of `elementBytes` bytes
// and sets the count: a smaller count drops the oldest elements.
void FifoResize(TFifoBase* fifo, u32 capacity, u32 count, u32 elementBytes);
void FifoFree(TFifoBase* fifo);

template <class T>
class TFifo : private TFifoBase {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);

 public:
  TFifo() = default;
  TFifo(const TFifo&) = delete;
  TFifo& operator=(const TFifo&) = delete;
  ~TFifo() { FifoFree(this); }

  u32 Count() const { return m_count; }
  u32 Alloc() const { return m_alloc; }

  void Push(const T& value) {
    T copy = value;
    FifoResize(this, m_count + 1, m_count, sizeof(T));
    *reinterpret_cast<T*>(m_tail) = copy;
    m_tail += sizeof(T);
    if (m_tail == m_end)
      m_tail = m_begin;
    ++m_count;
  }
  T Pop() {
    ASSERT(m_count);
    T value = *reinterpret_cast<const T*>(m_head);
    FifoResize(this, m_alloc, m_count - 1, sizeof(T));
    return value;
  }
  void Resize(u32 capacity, u32 count) { FifoResize(this, capacity, count, sizeof(T)); }
};
