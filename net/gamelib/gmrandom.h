// The process's entropy pool: 20 bytes that absorb every caller's buffer,
// the clocks and I/O counters, and give out digests of themselves. Any
// thread may draw from it.
#pragma once

#include "base/rtl/types.h"

// Mixes the buffer into the pool and overwrites it with pool output.
void GmRandomFill(u32 bytes, void* buffer);
void GmRandomFillDword(u32* buffer);
