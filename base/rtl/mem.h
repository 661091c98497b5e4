// Byte-range helpers.
#pragma once

#include <cstddef>

#include "base/rtl/types.h"

// Copies between ranges that do not overlap.
void MemCopy(void* dest, const void* source, size_t bytes);
// Copies between ranges that may overlap.
void MemMove(void* dest, const void* source, size_t bytes);
void MemSet(void* dest, u8 value, size_t bytes);
void MemZero(void* dest, size_t bytes);
// -1, 0 or 1 by the first differing byte, compared unsigned.
int MemCmp(const void* a, const void* b, size_t bytes);
// Copies count 32-bit words.
void MemCopyWords(void* dest, const void* source, size_t count);
// An allocation without zero fill; release it with MemRelease.
void* MemAllocBytes(size_t bytes);
// Frees an allocation; null is allowed.
void MemRelease(void* pointer);
