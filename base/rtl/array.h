// Value containers: the growable array with the program's growth policy,
// the exactly sized array, sorted lookup and the bit array.
//
// Elements of trivially copyable types move as raw bytes. Elements that own
// storage themselves (arrays of arrays, strings) are copied element by
// element, so a kept inner array is re-allocated to exactly its count.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/types.h"

constexpr u32 ARRAY_CHUNK_DEFAULT = 64;

// The growth policy, called when `needed` exceeds `capacity`: returns the new
// capacity and may double the stored chunk.
u32 ArrayCalcAlloc(u32 needed, u32 capacity, u32* chunk);

// Resizes a storage block where it lies when the allocator can, else
// allocates a new one. 0 bytes gives null. The caller copies the kept
// elements and frees the old block when the result differs from it.
void* ArrayRealloc(void* oldStorage, size_t bytes);

// Copies between two storage blocks that must not overlap.
void ArrayCopyBytes(void* dest, const void* source, size_t bytes);

namespace IArray {

template <class T>
constexpr bool RAW = std::is_trivially_copyable_v<T>;

template <class T>
void ConstructRange(T* first, u32 count) {
  if constexpr (!RAW<T>) {
    for (u32 i = 0; i < count; ++i)
      new (first + i) T();
  }
}

// Destroys elements last first.
template <class T>
void DestroyRange(T* first, u32 count) {
  if constexpr (!RAW<T>) {
    for (u32 i = count; i-- > 0;)
      first[i].~T();
  }
}

// Moves the kept elements from an old block to a new one.
template <class T>
void Relocate(T* dest, T* source, u32 count) {
  if constexpr (RAW<T>) {
    if (count)
      ArrayCopyBytes(dest, source, size_t(count) * sizeof(T));
  } else {
    for (u32 i = 0; i < count; ++i) {
      if constexpr (std::is_copy_constructible_v<T>)
        new (dest + i) T(source[i]);  // deep copy: inner storage becomes exact
      else
        new (dest + i) T(std::move(source[i]));
    }
    DestroyRange(source, count);
  }
}

// Sets the capacity (exactly as given) and the count: lowers the count
// first, moves the storage when the capacity changes, then raises the count.
template <class T>
void Resize(T*& data, u32& alloc, u32& count, u32 capacity, u32 newCount) {
  ASSERTMSG(newCount <= capacity, "count <= capacity");
  if (newCount < count) {
    DestroyRange(data + newCount, count - newCount);
    count = newCount;
  }
  if (capacity != alloc) {
    T* storage = static_cast<T*>(ArrayRealloc(data, size_t(capacity) * sizeof(T)));
    if (storage != data) {
      Relocate(storage, data, count);
      MemFree(data);
    }
    data = storage;
    alloc = capacity;
  }
  if (newCount > count) {
    ConstructRange(data + count, newCount - count);
    count = newCount;
  }
}

}  // namespace IArray

template <class T>
class TArray {
 public:
  explicit TArray(u32 chunk = ARRAY_CHUNK_DEFAULT) : m_chunk(chunk) {}
  // A copy holds exactly the source's elements and keeps its chunk.
  TArray(const TArray& source) : m_chunk(source.m_chunk) {
    if (source.m_count) {
      m_data = static_cast<T*>(
          MemAlloc(size_t(source.m_count) * sizeof(T), 0, "base\\rtl\\array", __LINE__));
      CopyConstruct(m_data, source.m_data, source.m_count);
      m_alloc = m_count = source.m_count;
    }
  }
  TArray(TArray&& source) noexcept
      : m_data(source.m_data),
        m_alloc(source.m_alloc),
        m_count(source.m_count),
        m_chunk(source.m_chunk) {
    source.m_data = nullptr;
    source.m_alloc = source.m_count = 0;
  }
  TArray& operator=(const TArray& source) {
    if (this != &source)
      Assign(source.m_data, source.m_count);
    return *this;
  }
  TArray& operator=(TArray&& source) noexcept {
    if (this != &source) {
      Free();
      std::swap(m_data, source.m_data);
      std::swap(m_alloc, source.m_alloc);
      std::swap(m_count, source.m_count);
      m_chunk = source.m_chunk;
    }
    return *this;
  }
  ~TArray() { Free(); }

  T* Ptr() { return m_data; }
  const T* Ptr() const { return m_data; }
  // One past the last element.
  T* Term() { return m_data + m_count; }
  const T* Term() const { return m_data + m_count; }
  u32 Count() const { return m_count; }
  u32 Alloc() const { return m_alloc; }
  u32 Chunk() const { return m_chunk; }
  size_t Bytes() const { return size_t(m_count) * sizeof(T); }

  T& operator[](u32 index) { return *At(index); }
  const T& operator[](u32 index) const { return *const_cast<TArray*>(this)->At(index); }
  T* At(u32 index) {
    ASSERT(index < m_count);
    return m_data + index;
  }
  T& Top() {
    ASSERT(m_count);
    return m_data[m_count - 1];
  }

  // Sets the count, growing the capacity by the growth policy when needed.
  void SetCount(u32 count) { Resize(count, count); }
  // Makes sure of at least `minCapacity` (by the growth policy), then sets
  // the count.
  void Resize(u32 minCapacity, u32 count) {
    u32 capacity = m_alloc;
    if (capacity < minCapacity)
      capacity = ArrayCalcAlloc(minCapacity, m_alloc, &m_chunk);
    IArray::Resize(m_data, m_alloc, m_count, capacity, count);
  }
  // Sets the capacity exactly, then the count.
  void Reallocate(u32 capacity, u32 count) {
    IArray::Resize(m_data, m_alloc, m_count, capacity, count);
  }
  // Makes room for `count` more elements without changing the count.
  void ReserveMore(u32 count) { Resize(m_count + count, m_count); }

  // Appends a copy of the value and returns the new element.
  T* Push(const T& value) {
    T copy(value);  // the value may live in this array's storage
    return new (Grow1Raw()) T(std::move(copy));
  }
  // Appends a copy of the value and returns the old count.
  u32 PushCount(const T& value) {
    u32 index = m_count;
    Push(value);
    return index;
  }
  // Raises the count by `count` and returns the first new slot; slots of
  // plain types are not initialised.
  T* Grow(u32 count = 1) {
    u32 index = m_count;
    SetCount(m_count + count);
    return m_data + index;
  }
  // Appends `count` elements copied from a buffer outside this array's
  // storage; returns the old count.
  u32 AppendRun(const T* source, u32 count) {
    u32 index = m_count;
    if constexpr (IArray::RAW<T>) {
      Resize(m_count + count, m_count + count);
      if (count)
        ArrayCopyBytes(m_data + index, source, size_t(count) * sizeof(T));
    } else {
      Resize(m_count + count, m_count);
      CopyConstruct(m_data + index, source, count);
      m_count += count;
    }
    return index;
  }
  // Replaces the contents with `count` elements copied from a buffer.
  void Assign(const T* source, u32 count) {
    SetCount(0);
    AppendRun(source, count);
  }
  // The same, with the capacity set to exactly `count`.
  void AssignExact(const T* source, u32 count) {
    Reallocate(count, 0);
    AppendRun(source, count);
  }
  // Inserts a value before the element at `index` (at the end when index is
  // the count) and returns the new element.
  T* InsertAt(u32 index, const T& value) {
    ASSERT(index <= m_count);
    T copy(value);
    Grow(1);
    Move(index + 1, index, m_count - 1 - index);
    m_data[index] = std::move(copy);
    return m_data + index;
  }
  // Ordered removal: later elements move down by one.
  void RemoveAt(u32 index) {
    ASSERTMSG(index < m_count, "index < this->m_count");
    Move(index, index + 1, m_count - 1 - index);
    Trim(m_count - 1);
  }
  // Unordered removal: the last element takes the removed one's place.
  void RemoveAtUnordered(u32 index) {
    ASSERTMSG(index < m_count, "index < this->m_count");
    if (index != m_count - 1)
      m_data[index] = std::move(m_data[m_count - 1]);
    Trim(m_count - 1);
  }
  // Moves `count` elements within the array; the ranges may overlap.
  void Move(u32 destIndex, u32 sourceIndex, u32 count) {
    ASSERTMSG(destIndex + count <= m_count, "destIndex + count <= this->m_count");
    ASSERTMSG(sourceIndex + count <= m_count, "sourceIndex + count <= this->m_count");
    if (!count || destIndex == sourceIndex)
      return;
    if constexpr (IArray::RAW<T>) {
      std::memmove(m_data + destIndex, m_data + sourceIndex, size_t(count) * sizeof(T));
    } else if (destIndex < sourceIndex) {
      std::move(m_data + sourceIndex, m_data + sourceIndex + count, m_data + destIndex);
    } else {
      std::move_backward(m_data + sourceIndex, m_data + sourceIndex + count,
                         m_data + destIndex + count);
    }
  }
  // Lowers the count; the capacity stays.
  void Trim(u32 count) {
    ASSERTMSG(count <= m_count, "count <= this->m_count");
    IArray::DestroyRange(m_data + count, m_count - count);
    m_count = count;
  }
  void Clear() { Trim(0); }
  // Frees the storage; data, capacity and count become 0.
  void Free() {
    IArray::DestroyRange(m_data, m_count);
    MemFree(m_data);
    m_data = nullptr;
    m_alloc = m_count = 0;
  }
  // Takes over a block from the allocator holding `count` elements; the
  // capacity is what the block holds.
  void Attach(T* block, u32 count) {
    static_assert(IArray::RAW<T>);
    Free();
    m_data = block;
    m_alloc = static_cast<u32>(MemSize(block) / sizeof(T));
    m_count = count;
    ASSERT(m_alloc >= m_count);
  }
  void ZeroRange(u32 index, u32 count) {
    static_assert(IArray::RAW<T>);
    ASSERT(index + count <= m_count);
    if (count)
      std::memset(static_cast<void*>(m_data + index), 0, size_t(count) * sizeof(T));
  }

  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

 private:
  static void CopyConstruct(T* dest, const T* source, u32 count) {
    if constexpr (IArray::RAW<T>) {
      if (count)
        ArrayCopyBytes(dest, source, size_t(count) * sizeof(T));
    } else {
      for (u32 i = 0; i < count; ++i)
        new (dest + i) T(source[i]);
    }
  }
  // Raises the count by one without constructing the new slot.
  void* Grow1Raw() {
    u32 index = m_count;
    Resize(m_count + 1, m_count);
    ++m_count;
    return m_data + index;
  }

  T* m_data = nullptr;
  u32 m_alloc = 0;
  u32 m_count = 0;
  u32 m_chunk;
};

// An array whose capacity is only ever set exactly by its owner.
template <class T>
class TFixedArray {
 public:
  TFixedArray() = default;
  TFixedArray(const TFixedArray&) = delete;
  TFixedArray& operator=(const TFixedArray&) = delete;
  ~TFixedArray() { Free(); }

  T* Ptr() { return m_data; }
  const T* Ptr() const { return m_data; }
  u32 Count() const { return m_count; }
  u32 Alloc() const { return m_alloc; }
  T& operator[](u32 index) {
    ASSERT(index < m_count);
    return m_data[index];
  }
  const T& operator[](u32 index) const { return (*const_cast<TFixedArray*>(this))[index]; }

  void Reallocate(u32 capacity, u32 count) {
    IArray::Resize(m_data, m_alloc, m_count, capacity, count);
  }
  void Free() {
    IArray::DestroyRange(m_data, m_count);
    MemFree(m_data);
    m_data = nullptr;
    m_alloc = m_count = 0;
  }

  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }

 private:
  T* m_data = nullptr;
  u32 m_alloc = 0;
  u32 m_count = 0;
};

// The key of a sorted element: the element itself for a u32, else its first
// 32-bit word.
template <class T>
u32 ArraySortKey(const T& element) {
  static_assert(sizeof(T) >= sizeof(u32));
  u32 key;
  std::memcpy(&key, &element, sizeof(key));
  return key;
}

// Lower-bound binary search over elements kept in ascending unsigned key
// order. `*index` receives the position of the first element whose key is at
// least `key` (the insertion position); the result is that element when its
// key equals `key`, else null.
template <class T, class KeyOf>
T* ArrayFindSorted(T* data, u32 count, u32 key, u32* index, KeyOf keyOf) {
  u32 low = 0;
  u32 high = count;
  while (low < high) {
    u32 mid = low + (high - low) / 2;
    if (keyOf(data[mid]) < key)
      low = mid + 1;
    else
      high = mid;
  }
  if (index)
    *index = low;
  return (low < count && keyOf(data[low]) == key) ? data + low : nullptr;
}

template <class T>
T* ArrayFindSorted(TArray<T>& array, u32 key, u32* index) {
  return ArrayFindSorted(array.Ptr(), array.Count(), key, index,
                         [](const T& e) { return ArraySortKey(e); });
}

template <class T, class KeyOf>
T* ArrayFindSorted(TArray<T>& array, u32 key, u32* index, KeyOf keyOf) {
  return ArrayFindSorted(array.Ptr(), array.Count(), key, index, keyOf);
}
