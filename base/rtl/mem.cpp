#include "base/rtl/mem.h"

#include <cstring>

#include "base/os/exe/memory.h"

void MemCopy(void* dest, const void* source, size_t bytes) {
  if (bytes) {
    std::memcpy(dest, source, bytes);
  }
}

void MemMove(void* dest, const void* source, size_t bytes) {
  if (bytes) {
    std::memmove(dest, source, bytes);
  }
}

void MemSet(void* dest, u8 value, size_t bytes) {
  std::memset(dest, value, bytes);
}

void MemZero(void* dest, size_t bytes) {
  std::memset(dest, 0, bytes);
}

int MemCmp(const void* a, const void* b, size_t bytes) {
  int result = bytes ? std::memcmp(a, b, bytes) : 0;
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void MemCopyWords(void* dest, const void* source, size_t count) {
  MemCopy(dest, source, count * sizeof(u32));
}

void* MemAllocBytes(size_t bytes) {
  return ALLOC(bytes, 0);
}

void MemRelease(void* pointer) {
  if (pointer) {
    FREE(pointer);
  }
}
