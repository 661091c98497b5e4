// Alpha services: sampling the alpha of one DXT5 texel without decoding the
// level, and unpacking one half of the alpha range over the full range.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

struct ImgUv {
  float x;
  float y;
};

// The alpha (0 to 255) of the texel at uv of one DXT5 level; 255 after a
// failed check.
u32 ImgSampleDxt5(const u8* bits, GrPixelFormat format, const Coord2u& dims, const ImgUv& uv);

using ImgUnpackFn = void (*)(u8* bits, const Coord2u& dims);

// Key 1 stretches the lower half of the alpha range, key 0 the upper half.
struct ImgUnpacker {
  ImgUnpacker(GrPixelFormat format, u32 key, ImgUnpackFn unpack);
  ~ImgUnpacker();
  ImgUnpacker(const ImgUnpacker&) = delete;
  ImgUnpacker& operator=(const ImgUnpacker&) = delete;

  ImgUnpackFn unpack;
  u32 format = GR_FORMATS;
  u32 key = 0;
  THashLink m_link;  // in the registry
};

void ImgUnpackRegister(ImgUnpacker* record, GrPixelFormat format, u32 key);
// ARGB 8888, DXT5 and DXT1 (whose one-bit alpha is its own unpacked form)
// have unpackers; another format is logged and left unchanged.
void ImgUnpack(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims, u32 levels,
               u32 key);
