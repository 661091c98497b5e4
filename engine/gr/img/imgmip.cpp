#include "engine/gr/img/imgmip.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"

namespace {

// Registry key: the format, which is also the hash.
struct IMipRegistryKey {
  using Arg = u32;
  static u32 Of(const ImgMipFilter* f) { return f->format; }
  static u32 Hash(u32 format) { return format; }
  static bool Equal(const void* element, const void* key) {
    return static_cast<const ImgMipFilter*>(element)->format == *static_cast<const u32*>(key);
  }
  static const void* Pointer(const u32& format) { return &format; }
};

using IMipRegistry = THashTable<ImgMipFilter, IMipRegistryKey>;

// Built by the first registration, before main; read-only afterwards.
IMipRegistry& IRegistry() {
  static IMipRegistry s_registry;
  return s_registry;
}

struct IField {
  u32 shift;
  u32 width;
};

enum EIMipKind { MIP_WEIGHTED, MIP_ONE_BIT, MIP_MEAN };

// A filter's pixel layout: colour fields, then the alpha field (if any).
struct IMipLayout {
  EIMipKind kind;
  u32 bytes;
  u32 fieldCount;
  IField fields[3];
  IField alpha;
};

constexpr IMipLayout s_argb8888 = {MIP_WEIGHTED, 4, 3, {{0, 8}, {8, 8}, {16, 8}}, {24, 8}};
constexpr IMipLayout s_argb4444 = {MIP_WEIGHTED, 2, 3, {{0, 4}, {4, 4}, {8, 4}}, {12, 4}};
constexpr IMipLayout s_argb1555 = {MIP_ONE_BIT, 2, 3, {{0, 5}, {5, 5}, {10, 5}}, {15, 1}};
constexpr IMipLayout s_rgb888 = {MIP_MEAN, 3, 3, {{0, 8}, {8, 8}, {16, 8}}, {0, 0}};
constexpr IMipLayout s_rgb565 = {MIP_MEAN, 2, 3, {{0, 5}, {5, 6}, {11, 5}}, {0, 0}};
constexpr IMipLayout s_rgb555 = {MIP_MEAN, 2, 3, {{0, 5}, {5, 5}, {10, 5}}, {0, 0}};
constexpr IMipLayout s_al88 = {MIP_WEIGHTED, 2, 1, {{0, 8}}, {8, 8}};
constexpr IMipLayout s_al44 = {MIP_WEIGHTED, 1, 1, {{0, 4}}, {4, 4}};
constexpr IMipLayout s_byte = {MIP_MEAN, 1, 1, {{0, 8}}, {0, 0}};

u32 IGetField(u32 value, IField f) {
  return (value >> f.shift) & ((1u << f.width) - 1);
}

template <const IMipLayout& L>
u32 ICombine(const u32* px, u32 n) {
  u32 out = 0;
  if (L.kind == MIP_MEAN) {
    for (u32 f = 0; f < L.fieldCount; ++f) {
      u32 sum = 0;
      for (u32 i = 0; i < n; ++i)
        sum += IGetField(px[i], L.fields[f]);
      out |= (sum + n / 2) / n << L.fields[f].shift;
    }
    return out;
  }
  u32 alphas[4];
  bool equal = true;
  for (u32 i = 0; i < n; ++i) {
    alphas[i] = IGetField(px[i], L.alpha);
    equal = equal && alphas[i] == alphas[0];
  }
  if (equal) {
    for (u32 f = 0; f < L.fieldCount; ++f) {
      u32 sum = 0;
      for (u32 i = 0; i < n; ++i)
        sum += IGetField(px[i], L.fields[f]);
      out |= (sum + n / 2) / n << L.fields[f].shift;
    }
    return out | alphas[0] << L.alpha.shift;
  }
  if (L.kind == MIP_ONE_BIT) {
    if (n == 2)
      return alphas[0] ? px[0] : px[1];
    u32 t = 0;
    for (u32 i = 0; i < n; ++i)
      t += alphas[i];
    for (u32 f = 0; f < L.fieldCount; ++f) {
      u32 sum = 0;
      for (u32 i = 0; i < n; ++i)
        if (alphas[i])
          sum += IGetField(px[i], L.fields[f]);
      out |= sum / t << L.fields[f].shift;
    }
    return out | u32(t >= 2) << L.alpha.shift;
  }
  u32 a = 0;
  for (u32 i = 0; i < n; ++i)
    a += alphas[i];
  ASSERT(a);
  if (!a)
    return px[0];
  for (u32 f = 0; f < L.fieldCount; ++f) {
    u32 sum = 0;
    for (u32 i = 0; i < n; ++i)
      sum += IGetField(px[i], L.fields[f]) * alphas[i];
    out |= sum / a << L.fields[f].shift;
  }
  return out | (a / n) << L.alpha.shift;
}

template <u32 Bytes>
u32 ILoad(const u8* p) {
  u32 v = 0;
  memcpy(&v, p, Bytes);
  return v;
}

template <u32 Bytes>
void IStore(u8* p, u32 v) {
  memcpy(p, &v, Bytes);
}

template <const IMipLayout& L, EImgMipOp Op>
void IShrink(u8* dst, u32 dstPitch, const Coord2u* nextDims, const u8* src, u32 srcPitch) {
  constexpr u32 B = L.bytes;
  u32 srcWidth = Op == IMG_MIP_SHRINK_Y ? nextDims->x : 2 * nextDims->x;
  if (!dstPitch)
    dstPitch = nextDims->x * B;
  if (!srcPitch)
    srcPitch = srcWidth * B;
  for (u32 y = 0; y < nextDims->y; ++y) {
    const u8* row0 = src;
    const u8* row1 = src + srcPitch;
    for (u32 x = 0; x < nextDims->x; ++x) {
      u32 px[4];
      u32 out;
      if (Op == IMG_MIP_SHRINK_XY) {
        px[0] = ILoad<B>(row0 + 2 * x * B);
        px[1] = ILoad<B>(row0 + (2 * x + 1) * B);
        px[2] = ILoad<B>(row1 + 2 * x * B);
        px[3] = ILoad<B>(row1 + (2 * x + 1) * B);
        out = ICombine<L>(px, 4);
      } else if (Op == IMG_MIP_SHRINK_X) {
        px[0] = ILoad<B>(row0 + 2 * x * B);
        px[1] = ILoad<B>(row0 + (2 * x + 1) * B);
        out = ICombine<L>(px, 2);
      } else {
        px[0] = ILoad<B>(row0 + x * B);
        px[1] = ILoad<B>(row1 + x * B);
        out = ICombine<L>(px, 2);
      }
      IStore<B>(dst + x * B, out);
    }
    dst += dstPitch;
    src += Op == IMG_MIP_SHRINK_X ? srcPitch : 2 * srcPitch;
  }
}

template <const IMipLayout& L>
struct IFilter : ImgMipFilter {
  explicit IFilter(GrPixelFormat format)
      : ImgMipFilter(format, &IShrink<L, IMG_MIP_SHRINK_XY>, &IShrink<L, IMG_MIP_SHRINK_X>,
                     &IShrink<L, IMG_MIP_SHRINK_Y>) {}
};

IFilter<s_argb8888> s_mipArgb8888(GR_FORMAT_ARGB_8888);
IFilter<s_argb8888> s_mipXrgb8888(GR_FORMAT_XRGB_8888);
IFilter<s_argb4444> s_mipArgb4444(GR_FORMAT_ARGB_4444);
IFilter<s_argb1555> s_mipArgb1555(GR_FORMAT_ARGB_1555);
IFilter<s_rgb888> s_mipRgb888(GR_FORMAT_RGB_888);
IFilter<s_rgb565> s_mipRgb565(GR_FORMAT_RGB_565);
IFilter<s_rgb555> s_mipRgb555(GR_FORMAT_RGB_555);
IFilter<s_al88> s_mipAl88(GR_FORMAT_AL_88);
IFilter<s_al44> s_mipAl44(GR_FORMAT_AL_44);
IFilter<s_byte> s_mipAl8(GR_FORMAT_AL_8);
IFilter<s_byte> s_mipL8(GR_FORMAT_L_8);
IFilter<s_byte> s_mipA8(GR_FORMAT_A_8);

}  // namespace

ImgMipFilter::ImgMipFilter(GrPixelFormat format, ImgMipShrinkFn shrinkXY, ImgMipShrinkFn shrinkX,
                           ImgMipShrinkFn shrinkY)
    : ops{shrinkXY, shrinkX, shrinkY} {
  ImgMipRegister(this, format);
}

ImgMipFilter::~ImgMipFilter() {
  if (m_link.IsLinked())
    m_link.Unlink();
}

void ImgMipRegister(ImgMipFilter* record, GrPixelFormat format) {
  record->format = format;
  IMipRegistry& registry = IRegistry();
  if (!registry.SlotCount()) {
    s32 linkOffset =
        s32(reinterpret_cast<char*>(&record->m_link) - reinterpret_cast<char*>(record));
    registry.SetLinkOffset(linkOffset, 8);
  }
  registry.Add(record);
}

const ImgMipFilter* ImgMipFind(GrPixelFormat format) {
  ImgMipLinkDxt();
  const IMipRegistry& registry = IRegistry();
  return registry.SlotCount() ? registry.Find(format) : nullptr;
}

void ImgMipGenerate(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims,
                    const u32* pitches, u32 levelsProvided, u32 levelsRequested) {
  ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
  ASSERT(levelsProvided);
  ASSERT(levelsProvided <= levelsRequested);
  if (!levelsProvided || levelsProvided > levelsRequested)
    return;
  const ImgMipFilter* shrink = ImgMipFind(format);
  ASSERT(shrink);
  if (!shrink)
    return;

  u32 first = levelsProvided - 1;
  Coord2u prevDims = {first < 32 ? std::max(1u, dims.x >> first) : 1,
                      first < 32 ? std::max(1u, dims.y >> first) : 1};
  u32 prevPitch = pitches ? pitches[first] : 0;
  for (u32 level = levelsProvided; level < levelsRequested; ++level) {
    ASSERT((prevDims.x == 1) || !(prevDims.x & 1));
    ASSERT((prevDims.y == 1) || !(prevDims.y & 1));
    Coord2u nextDims = {std::max(prevDims.x >> 1, 1u), std::max(prevDims.y >> 1, 1u)};
    u32 nextPitch = pitches ? pitches[level] : 0;
    EImgMipOp op;
    if (nextDims.x < prevDims.x) {
      op = nextDims.y < prevDims.y ? IMG_MIP_SHRINK_XY : IMG_MIP_SHRINK_X;
    } else {
      ASSERT(prevDims.y > nextDims.y);
      if (prevDims.y <= nextDims.y)
        return;
      op = IMG_MIP_SHRINK_Y;
    }
    shrink->ops[op](levelBits[level], nextPitch, &nextDims, levelBits[level - 1], prevPitch);
    prevDims = nextDims;
    prevPitch = nextPitch;
  }
}

u32 ImgMipAverage4(u32 p0, u32 p1, u32 p2, u32 p3) {
  const u32 px[4] = {p0, p1, p2, p3};
  return ICombine<s_argb8888>(px, 4);
}

u32 ImgMipAverage2(u32 p0, u32 p1) {
  const u32 px[2] = {p0, p1};
  return ICombine<s_argb8888>(px, 2);
}
