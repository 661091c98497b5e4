#include "engine/gr/img/imgunpack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgregistry.h"

namespace {

struct IUnpackKey {
  u32 format;
  u32 key;
};

struct IUnpackRegistryKey {
  using Arg = const IUnpackKey&;
  static IUnpackKey Of(const ImgUnpacker* u) { return {u->format, u->key}; }
  static u32 Hash(const IUnpackKey& k) { return k.key ? k.format << 1 : k.format; }
  static bool Equal(const void* element, const void* key) {
    const ImgUnpacker* u = static_cast<const ImgUnpacker*>(element);
    const IUnpackKey* k = static_cast<const IUnpackKey*>(key);
    return u->format == k->format && u->key == k->key;
  }
  static const void* Pointer(const IUnpackKey& k) { return &k; }
};

using IUnpackRegistry = TImgRegistry<ImgUnpacker, IUnpackRegistryKey>;

template <u32 Key>
u32 IMapAlpha(u32 a) {
  if (Key)
    return a >= 128 ? 255 : 2 * a;
  return a >= 128 ? 2 * a - 256 : 0;
}

template <u32 Key>
void IUnpackArgb(u8* bits, const Coord2u& dims) {
  const size_t count = size_t(dims.x) * dims.y;
  for (size_t i = 0; i < count; ++i) {
    u32 p;
    memcpy(&p, bits + 4 * i, 4);
    p = (p & 0xFFFFFF) | IMapAlpha<Key>(p >> 24) << 24;
    memcpy(bits + 4 * i, &p, 4);
  }
}

template <u32 Key>
void IUnpackDxt5(u8* bits, const Coord2u& dims) {
  const size_t count = size_t((dims.x + 3) / 4) * ((dims.y + 3) / 4);
  for (size_t i = 0; i < count; ++i) {
    u8* block = bits + 16 * i;
    if (!block[0])
      continue;
    u32 pixels[16] = {};
    ImgDxtDecodeInterpAlpha(pixels, block);
    for (u32& p : pixels)
      p = IMapAlpha<Key>(p >> 24) << 24;
    u32 part[2];
    ImgDxtEncodeInterpAlpha(part, pixels);
    memcpy(block, part, 8);
  }
}

// A DXT1 texel's alpha is one bit. Either half maps 0 to 0 and 255 to 255
// (key 1) or to 254 (key 0), whose nearest one-bit alpha is 255 again: the
// blocks, in both the four-colour and the three-colour-and-transparent
// mode, are already their own unpacked form.
void IUnpackDxt1(u8*, const Coord2u&) {}

ImgUnpacker s_unpackArgbLow(GR_FORMAT_ARGB_8888, 1, &IUnpackArgb<1>);
ImgUnpacker s_unpackArgbHigh(GR_FORMAT_ARGB_8888, 0, &IUnpackArgb<0>);
ImgUnpacker s_unpackDxt5Low(GR_FORMAT_DXT5, 1, &IUnpackDxt5<1>);
ImgUnpacker s_unpackDxt5High(GR_FORMAT_DXT5, 0, &IUnpackDxt5<0>);
ImgUnpacker s_unpackDxt1Low(GR_FORMAT_DXT1, 1, &IUnpackDxt1);
ImgUnpacker s_unpackDxt1High(GR_FORMAT_DXT1, 0, &IUnpackDxt1);

}  // namespace

ImgUnpacker::ImgUnpacker(GrPixelFormat format, u32 key, ImgUnpackFn fn) : unpack(fn) {
  ImgUnpackRegister(this, format, key);
}

ImgUnpacker::~ImgUnpacker() {
  if (m_link.IsLinked())
    m_link.Unlink();
}

void ImgUnpackRegister(ImgUnpacker* record, GrPixelFormat format, u32 key) {
  record->format = format;
  record->key = key;
  IUnpackRegistry::Add(record);
}

void ImgUnpack(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims, u32 levels,
               u32 key) {
  // The format is the image file's: one without an unpacker is logged and
  // the image left as it is.
  const ImgUnpacker* unpack = IUnpackRegistry::Find({format, key});
  if (!unpack) {
    LogPrintfAnsi(2, "ImgUnpack(): no unpacker for format %u (key %u); the image is left as it is",
                  u32(format), key);
    return;
  }
  Coord2u size = dims;
  for (u32 i = 0; i < levels; ++i) {
    unpack->unpack(levelBits[i], size);
    size = {std::max(1u, size.x >> 1), std::max(1u, size.y >> 1)};
  }
}

u32 ImgSampleDxt5(const u8* bits, GrPixelFormat format, const Coord2u& dims, const ImgUv& uv) {
  ASSERT(bits);
  ASSERT(format == GR_FORMAT_DXT5);
  ASSERT(dims.x && dims.y);
  ASSERT(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
  if (!bits || format != GR_FORMAT_DXT5 || !dims.x || !dims.y ||
      !(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1))
    return 255;
  const u32 x = u32(std::floor(uv.x * float(dims.x - 1)));
  const u32 y = u32(std::floor(uv.y * float(dims.y - 1)));
  const u8* block = bits + (size_t(y >> 2) * ((dims.x + 3) >> 2) + (x >> 2)) * 16;
  const u32 a0 = block[0], a1 = block[1];
  const u32 t = (y & 3) * 4 + (x & 3);
  const u32 code = u32(ImgDxtInterpAlphaIndices(block) >> (3 * t)) & 7;
  if (code < 2)
    return code ? a1 : a0;
  if (a0 > a1)
    return ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
  if (code >= 6)
    return code == 6 ? 0 : 255;
  return ((6 - code) * a0 + (code - 1) * a1 + 3) / 5;
}
