// Little-endian fields of files, archives and messages, read and written
// byte by byte (never by casting pointers to packed records).
#pragma once

#include <bit>

#include "base/rtl/types.h"

inline u16 ByteGet16(const u8* p) {
  return static_cast<u16>(p[0] | (p[1] << 8));
}
inline u32 ByteGet32(const u8* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}
inline u64 ByteGet64(const u8* p) {
  return ByteGet32(p) | (static_cast<u64>(ByteGet32(p + 4)) << 32);
}
// A little-endian IEEE single from four bytes.
inline float ByteGetFloat(const u8* p) {
  return std::bit_cast<float>(ByteGet32(p));
}
inline void BytePut16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void BytePut32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<u8>(v >> (8 * i));
}
inline void BytePut64(u8* p, u64 v) {
  BytePut32(p, static_cast<u32>(v));
  BytePut32(p + 4, static_cast<u32>(v >> 32));
}

// Self-relative offsets: the s32 at `field` of a block of `size` bytes,
// counted from the field itself, names a target inside the block. True, with
// the target's offset, when the field and `need` bytes from the target lie
// inside the block.
inline bool ByteRelTarget(const u8* base, u32 size, u32 field, u64 need, u32* target) {
  if (field > size || size - field < 4)
    return false;
  const s64 at = s64(field) + s32(ByteGet32(base + field));
  if (at < 0 || at > s64(size) || u64(size) - u64(at) < need)
    return false;
  *target = u32(at);
  return true;
}
