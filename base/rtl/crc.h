// Checksums: the standard reflected CRC-32 (polynomial 0xEDB88320, as in
// zlib and PNG) for damage detection, and the table hash, a fast mixing hash
// of short binary keys for hash tables and seeds.
#pragma once

#include "base/rtl/types.h"

// CRC-32 continued from `previous` (0 to start):
// Crc32(Crc32(0, a), b) is the CRC of a followed by b.
u32 Crc32(u32 previous, const void* data, size_t bytes);
// The CRC a downloaded file version is checked by: the CRC of its data
// continued over the 4 little-endian bytes of its file id, so that right
// data under a wrong id fail the check.
u32 Crc32FileVersion(const void* data, size_t bytes, u32 fileId);

namespace ICrc {
// The two ways of computing the same CRC: lookup tables everywhere, and
// carry-less multiplication where the processor has it.
u32 Crc32Tables(u32 previous, const void* data, size_t bytes);
u32 Crc32Carryless(u32 previous, const void* data, size_t bytes);
bool CarrylessAvailable();
}  // namespace ICrc

constexpr u32 HASH32_START = 0x325D1EAE;

// A table hash in progress.
struct THash32 {
  u32 value = HASH32_START;
};

// Starts the hash over and mixes the bytes in; returns the hash object.
THash32* HashData32(THash32* hash, const void* data, size_t bytes);
// Mixes further bytes into a hash.
void HashMix32(THash32* hash, const void* data, size_t bytes);
// The table hash of a byte range.
u32 HashData32(const void* data, size_t bytes);
// The table hash of a 4-byte and an 8-byte key, in memory order.
u32 HashDword(const void* key);
u32 HashKey8(const void* key);
