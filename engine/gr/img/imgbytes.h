// Byte helpers of the image file codecs: little- and big-endian fields read
// from and appended to byte arrays.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

inline u32 ImgLoadLe16(const u8* p) {
  return u32(p[0]) | u32(p[1]) << 8;
}
inline u32 ImgLoadLe32(const u8* p) {
  return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
inline u32 ImgLoadBe16(const u8* p) {
  return u32(p[0]) << 8 | u32(p[1]);
}
inline u32 ImgLoadBe32(const u8* p) {
  return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}
inline void ImgStoreLe16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
inline void ImgStoreLe32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; ++i)
    p[i] = u8(v >> (8 * i));
}

inline void ImgPutBytes(TArray<u8>& out, const void* data, u32 bytes) {
  out.AppendRun(static_cast<const u8*>(data), bytes);
}
inline void ImgPut8(TArray<u8>& out, u32 v) {
  u8 b = u8(v);
  out.AppendRun(&b, 1);
}
inline void ImgPutLe16(TArray<u8>& out, u32 v) {
  u8 b[2] = {u8(v), u8(v >> 8)};
  out.AppendRun(b, 2);
}
inline void ImgPutLe32(TArray<u8>& out, u32 v) {
  u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
  out.AppendRun(b, 4);
}
inline void ImgPutBe16(TArray<u8>& out, u32 v) {
  u8 b[2] = {u8(v >> 8), u8(v)};
  out.AppendRun(b, 2);
}
inline void ImgPutBe32(TArray<u8>& out, u32 v) {
  u8 b[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
  out.AppendRun(b, 4);
}
// Replaces the contents of fileData with those of out.
inline void ImgReplaceFileData(TArray<u8>& fileData, TArray<u8>& out) {
  fileData.Assign(out.Ptr(), out.Count());
}
