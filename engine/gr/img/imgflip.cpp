#include "engine/gr/img/imgflip.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgregistry.h"

namespace {

struct IFlipRegistryKey {
  using Arg = const ImgFlipKey&;
  static const ImgFlipKey& Of(const ImgFlipper* f) { return f->key; }
  static u32 Hash(const ImgFlipKey& k) {
    u32 hash = (k.horizontal + k.vertical) ^ (k.kind << 2);
    if (k.kind >= 8) {
      u32 log2 = 0;
      while ((k.kind >> (log2 + 1)) != 0)
        ++log2;
      hash ^= log2;
    }
    return hash;
  }
  static bool Equal(const void* element, const void* key) {
    const ImgFlipKey& a = static_cast<const ImgFlipper*>(element)->key;
    const ImgFlipKey& b = *static_cast<const ImgFlipKey*>(key);
    return a.kind == b.kind && a.horizontal == b.horizontal && a.vertical == b.vertical;
  }
  static const void* Pointer(const ImgFlipKey& k) { return &k; }
};

using IFlipRegistry = TImgRegistry<ImgFlipper, IFlipRegistryKey>;

void ISwapBytes(u8* a, u8* b, u32 bytes) {
  u8 tmp[32];
  while (bytes) {
    u32 n = std::min<u32>(bytes, sizeof(tmp));
    memcpy(tmp, a, n);
    memcpy(a, b, n);
    memcpy(b, tmp, n);
    a += n;
    b += n;
    bytes -= n;
  }
}

// Pixel (x, y) and its mirror image exchange; each pair is visited once.
template <u32 Bytes, u32 H, u32 V>
void IFlipPixels(u8* bits, const Coord2u& dims, u32 pitch) {
  const u32 w = dims.x, h = dims.y;
  if (!H) {
    for (u32 y = 0; y < h / 2; ++y)
      ISwapBytes(bits + size_t(y) * pitch, bits + size_t(h - 1 - y) * pitch, w * Bytes);
    return;
  }
  for (u32 y = 0; y < h; ++y) {
    u32 y2 = V ? h - 1 - y : y;
    if (y2 < y)
      break;
    u8* row = bits + size_t(y) * pitch;
    u8* row2 = bits + size_t(y2) * pitch;
    u32 end = y2 == y ? w / 2 : w;
    for (u32 x = 0; x < end; ++x)
      ISwapBytes(row + x * Bytes, row2 + (w - 1 - x) * Bytes, Bytes);
  }
}

template <u32 Bytes, u32 H, u32 V>
struct IPixelFlipper : ImgFlipper {
  IPixelFlipper() : ImgFlipper(Bytes * 8, H, V, &IFlipPixels<Bytes, H, V>) {}
};

IPixelFlipper<1, 1, 0> s_flip8h;
IPixelFlipper<1, 0, 1> s_flip8v;
IPixelFlipper<1, 1, 1> s_flip8hv;
IPixelFlipper<2, 1, 0> s_flip16h;
IPixelFlipper<2, 0, 1> s_flip16v;
IPixelFlipper<2, 1, 1> s_flip16hv;
IPixelFlipper<3, 1, 0> s_flip24h;
IPixelFlipper<3, 0, 1> s_flip24v;
IPixelFlipper<3, 1, 1> s_flip24hv;
IPixelFlipper<4, 1, 0> s_flip32h;
IPixelFlipper<4, 0, 1> s_flip32v;
IPixelFlipper<4, 1, 1> s_flip32hv;

using IInBlockFn = void (*)(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical);

// Flip kind and in-block flip of a compressed format; false when it has none.
bool IDxtKind(GrPixelFormat format, u32* kind, IInBlockFn* inBlock) {
  switch (format) {
    case GR_FORMAT_DXT1:
      *kind = IMG_FLIP_KIND_DXT1;
      *inBlock = &ImgFlipInBlockColor;
      return true;
    case GR_FORMAT_DXT2:
    case GR_FORMAT_DXT3:
      *kind = IMG_FLIP_KIND_DXT_EXPLICIT;
      *inBlock = &ImgFlipInBlockExplicit;
      return true;
    case GR_FORMAT_DXT4:
    case GR_FORMAT_DXT5:
    case GR_FORMAT_DXTL:
      *kind = IMG_FLIP_KIND_DXT_INTERP;
      *inBlock = &ImgFlipInBlockInterp;
      return true;
    case GR_FORMAT_DXTA:
      *kind = IMG_FLIP_KIND_DXT_ALPHA;
      *inBlock = &ImgFlipInBlockAlpha;
      return true;
    default:
      return false;
  }
}

Coord2u IHalve(const Coord2u& dims) {
  return {std::max(1u, dims.x >> 1), std::max(1u, dims.y >> 1)};
}

}  // namespace

ImgFlipper::ImgFlipper(u32 kind, u32 horizontal, u32 vertical, ImgFlipFn fn) : flip(fn) {
  ImgFlipRegister(this, kind, horizontal, vertical);
}

ImgFlipper::~ImgFlipper() {
  if (m_link.IsLinked())
    m_link.Unlink();
}

void ImgFlipRegister(ImgFlipper* record, u32 kind, u32 horizontal, u32 vertical) {
  record->key = {kind, horizontal, vertical};
  IFlipRegistry::Add(record);
}

const ImgFlipper* ImgFlipFind(const ImgFlipKey& key) {
  ImgFlipLinkDxt();
  return IFlipRegistry::Find(key);
}

void ImgFlip(u8* const* levelBits, GrPixelFormat format, Coord2u dims, u32 levels, u32 horizontal,
             u32 vertical) {
  if (!horizontal && !vertical)
    return;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  const u32 bitCount = ImgFmtGetBitCount(format);
  u32 kind = bitCount;
  IInBlockFn inBlock = nullptr;
  if (ImgFmtClassify(format) & IMG_FMT_COMPRESSED) {
    if (!IDxtKind(format, &kind, &inBlock)) {
      ASSERTMSG(false, "No valid case for switch variable 'format'");
      return;
    }
  }
  const ImgFlipper* fullFlip = ImgFlipFind({kind, horizontal, vertical});
  ASSERT(fullFlip);
  if (!fullFlip)
    return;

  u32 level = 0;
  for (; level < levels; ++level) {
    if ((horizontal && dims.x % block.x) || (vertical && dims.y % block.y))
      break;
    u32 pitch = (dims.x + block.x - 1) / block.x * block.x * bitCount * block.y / 8;
    fullFlip->flip(levelBits[level], dims, pitch);
    dims = IHalve(dims);
  }
  for (; level < levels && dims.x <= block.x && dims.y <= block.y; ++level) {
    if (inBlock)
      inBlock(levelBits[level], dims, horizontal, vertical);
    dims = IHalve(dims);
  }
  if (level >= levels)
    return;

  const ImgFlipper* bufferedFlip = ImgFlipFind({32, horizontal, vertical});
  ASSERT(bufferedFlip);
  if (!bufferedFlip)
    return;
  u8* buffer = static_cast<u8*>(ALLOC(size_t(dims.x) * dims.y * 4, 0));
  for (; level < levels; ++level) {
    u8* const bufferLevels[1] = {buffer};
    u8* const ownLevel[1] = {levelBits[level]};
    ImgBltLevels(bufferLevels, nullptr, GR_FORMAT_ARGB_8888, nullptr, ownLevel, nullptr, format,
                 nullptr, dims, 1, 0, nullptr);
    bufferedFlip->flip(buffer, dims, dims.x * 4);
    ImgBltLevels(ownLevel, nullptr, format, nullptr, bufferLevels, nullptr, GR_FORMAT_ARGB_8888,
                 nullptr, dims, 1, 0, nullptr);
    dims = IHalve(dims);
  }
  FREE(buffer);
}
