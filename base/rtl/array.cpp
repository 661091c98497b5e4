#include "base/rtl/array.h"

#include <algorithm>

u32 ArrayCalcAlloc(u32 needed, u32 capacity, u32* chunk) {
  if (!capacity)
    return needed;  // the first allocation is exact
  u32 doubled = 2 * capacity;
  if (needed >= std::max(doubled, *chunk))
    return needed;
  if (needed < *chunk)
    return std::max(needed, doubled);  // below the chunk the capacity doubles
  if (!*chunk || needed >= capacity + *chunk)
    return *chunk ? (needed + *chunk - 1) / *chunk * *chunk : needed;
  // Large arrays grow by a chunk that doubles each time they reach 16 chunks.
  if (needed >= 16 * *chunk)
    *chunk *= 2;
  return capacity + *chunk;
}

void* ArrayRealloc(void* oldStorage, size_t bytes) {
  if (!bytes)
    return nullptr;
  if (oldStorage) {
    if (void* storage =
            MemRealloc(oldStorage, bytes, MEM_FLAG_GROW_IN_PLACE, "base\\rtl\\array", 0))
      return storage;
  }
  return MemAlloc(bytes, 0, "base\\rtl\\array", 0);
}

void ArrayCopyBytes(void* dest, const void* source, size_t bytes) {
  const u8* d = static_cast<const u8*>(dest);
  const u8* s = static_cast<const u8*>(source);
  ASSERTMSG((d + bytes <= s) || (s + bytes <= d),
            "(dest + count <= source) || (source + count <= dest)");
  std::memcpy(dest, source, bytes);
}
