#pragma once
#include "base/rtl/types.h"
u32 Crc32(u32 crc, const void* data, size_t bytes);
