#include "engine/gr/img/imgadj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgregistry.h"

namespace {

struct IAdjRegistryKey {
  using Arg = u32;
  static u32 Of(const ImgAdjuster* a) { return a->format; }
  static u32 Hash(u32 format) { return format; }
  static bool Equal(const void* element, const void* key) {
    return static_cast<const ImgAdjuster*>(element)->format == *static_cast<const u32*>(key);
  }
  static const void* Pointer(const u32& format) { return &format; }
};

using IAdjRegistry = TImgRegistry<ImgAdjuster, IAdjRegistryKey>;

// Recolours one (blue, green, red) triple of 8-bit values.
void IApply(const ImgColorMatrixFixed& f, u32 in[3], u32 out[3]) {
  for (u32 r = 0; r < 3; ++r) {
    s64 v = s64(f.m[r][0]) * s32(in[0]) + s64(f.m[r][1]) * s32(in[1]) +
            s64(f.m[r][2]) * s32(in[2]) + f.m[r][3];
    v = std::clamp<s64>(s32(v), 0, 0xFFFFFF);
    out[r] = u32(v) >> 16;
  }
}

u32 ILuma(const u32 bgr[3]) {
  return (bgr[2] * 14443 + bgr[1] * 46649 + bgr[0] * 4701) >> 16;
}

// A packed colour pixel: channel fields (blue, green, red) with widths.
struct IPacked {
  u32 bytes;
  u32 widths[3];
  u32 keepMask;  // bits kept as they were
};

constexpr IPacked s_argb8888 = {4, {8, 8, 8}, 0xFF000000};
constexpr IPacked s_argb4444 = {2, {4, 4, 4}, 0xF000};
constexpr IPacked s_argb1555 = {2, {5, 5, 5}, 0x8000};
constexpr IPacked s_rgb888 = {3, {8, 8, 8}, 0};
constexpr IPacked s_rgb565 = {2, {5, 6, 5}, 0};
constexpr IPacked s_rgb555 = {2, {5, 5, 5}, 0};

u32 IWiden(u32 v, u32 width) {
  switch (width) {
    case 4:
      return ImgUp4(v);
    case 5:
      return ImgUp5(v);
    case 6:
      return ImgUp6(v);
    default:
      return v;
  }
}

u32 INarrow(u32 v, u32 width) {
  switch (width) {
    case 4:
      return ImgDn4(v);
    case 5:
      return ImgDn5(v);
    case 6:
      return ImgDn6(v);
    default:
      return v;
  }
}

u32 IRecolorPacked(const IPacked& p, u32 pixel, const ImgColorMatrixFixed& f) {
  u32 in[3], out[3], shift = 0;
  for (u32 c = 0; c < 3; ++c) {
    in[c] = IWiden((pixel >> shift) & ((1u << p.widths[c]) - 1), p.widths[c]);
    shift += p.widths[c];
  }
  IApply(f, in, out);
  u32 result = pixel & p.keepMask;
  shift = 0;
  for (u32 c = 0; c < 3; ++c) {
    result |= INarrow(out[c], p.widths[c]) << shift;
    shift += p.widths[c];
  }
  return result;
}

template <const IPacked& P>
void IAdjustPacked(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& f) {
  const size_t count = size_t(dims.x) * dims.y;
  for (size_t i = 0; i < count; ++i) {
    u32 pixel = 0;
    memcpy(&pixel, bits + i * P.bytes, P.bytes);
    pixel = IRecolorPacked(P, pixel, f);
    memcpy(bits + i * P.bytes, &pixel, P.bytes);
  }
}

// Luminance pixels: lumShift and lumWidth locate the luminance field.
template <u32 Bytes, u32 LumWidth>
void IAdjustLuminance(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& f) {
  const size_t count = size_t(dims.x) * dims.y;
  const u32 mask = (1u << LumWidth) - 1;
  for (size_t i = 0; i < count; ++i) {
    u32 pixel = 0;
    memcpy(&pixel, bits + i * Bytes, Bytes);
    u32 l = IWiden(pixel & mask, LumWidth);
    u32 in[3] = {l, l, l}, out[3];
    IApply(f, in, out);
    pixel = (pixel & ~mask) | INarrow(ILuma(out), LumWidth);
    memcpy(bits + i * Bytes, &pixel, Bytes);
  }
}

// Recolours the two endpoints of a colour part. With keepMode the block
// keeps its three- or four-colour mode, else the endpoints end in the order
// colour 0 >= colour 1; either way the indices are remapped to keep each
// pixel on the same endpoint.
void IRecolorEndpoints(u8* part, const ImgColorMatrixFixed& f, bool keepMode) {
  u32 words[2];
  memcpy(words, part, 8);
  const u32 c0 = words[0] & 0xFFFF, c1 = words[0] >> 16;
  u32 d0 = IRecolorPacked(s_rgb565, c0, f), d1 = IRecolorPacked(s_rgb565, c1, f);
  if (keepMode) {
    const bool threeColor = c1 >= c0;
    if ((d0 < d1) != threeColor) {
      std::swap(d0, d1);
      if (threeColor) {
        // Exchange indices 0 and 1, keep 2 and 3.
        u32 high = words[1] & 0xAAAAAAAA;
        words[1] ^= 0x55555555 & ~(high >> 1);
      } else {
        words[1] ^= 0x55555555;
      }
    }
    if (d0 == d1 && !threeColor)
      words[1] = 0;
  } else {
    if (d0 == d1)
      words[1] = 0;
    else if (d0 < d1)
      words[1] ^= 0x55555555;
    if (d0 < d1)
      std::swap(d0, d1);
  }
  words[0] = d0 | d1 << 16;
  memcpy(part, words, 8);
}

size_t IBlockCount(const Coord2u& dims) {
  return size_t((dims.x + 3) / 4) * ((dims.y + 3) / 4);
}

void IAdjustDxt1(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& f) {
  for (size_t i = 0, n = IBlockCount(dims); i < n; ++i)
    IRecolorEndpoints(bits + i * 8, f, true);
}

void IAdjustDxtColorHalf(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& f) {
  for (size_t i = 0, n = IBlockCount(dims); i < n; ++i)
    IRecolorEndpoints(bits + i * 16 + 8, f, false);
}

void IAdjustDxtl(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& f) {
  for (size_t i = 0, n = IBlockCount(dims); i < n; ++i) {
    u8* block = bits + i * 16;
    u32 pixels[16];
    ImgDxtDecodeBlock(pixels, block, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NORMALISED);
    for (u32& p : pixels)
      p = IRecolorPacked(s_argb8888, p, f);
    u32 words[4];
    u32 count = 0;
    ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NORMALISED);
    memcpy(block, words, size_t(count) * 4);
  }
}

ImgAdjuster s_adjArgb8888(GR_FORMAT_ARGB_8888, &IAdjustPacked<s_argb8888>);
ImgAdjuster s_adjXrgb8888(GR_FORMAT_XRGB_8888, &IAdjustPacked<s_argb8888>);
ImgAdjuster s_adjArgb4444(GR_FORMAT_ARGB_4444, &IAdjustPacked<s_argb4444>);
ImgAdjuster s_adjArgb1555(GR_FORMAT_ARGB_1555, &IAdjustPacked<s_argb1555>);
ImgAdjuster s_adjRgb888(GR_FORMAT_RGB_888, &IAdjustPacked<s_rgb888>);
ImgAdjuster s_adjRgb565(GR_FORMAT_RGB_565, &IAdjustPacked<s_rgb565>);
ImgAdjuster s_adjRgb555(GR_FORMAT_RGB_555, &IAdjustPacked<s_rgb555>);
ImgAdjuster s_adjAl88(GR_FORMAT_AL_88, &IAdjustLuminance<2, 8>);
ImgAdjuster s_adjAl44(GR_FORMAT_AL_44, &IAdjustLuminance<1, 4>);
ImgAdjuster s_adjAl8(GR_FORMAT_AL_8, &IAdjustLuminance<1, 8>);
ImgAdjuster s_adjL8(GR_FORMAT_L_8, &IAdjustLuminance<1, 8>);
ImgAdjuster s_adjDxt1(GR_FORMAT_DXT1, &IAdjustDxt1);
ImgAdjuster s_adjDxt2(GR_FORMAT_DXT2, &IAdjustDxtColorHalf);
ImgAdjuster s_adjDxt3(GR_FORMAT_DXT3, &IAdjustDxtColorHalf);
ImgAdjuster s_adjDxt4(GR_FORMAT_DXT4, &IAdjustDxtColorHalf);
ImgAdjuster s_adjDxt5(GR_FORMAT_DXT5, &IAdjustDxtColorHalf);
ImgAdjuster s_adjDxtl(GR_FORMAT_DXTL, &IAdjustDxtl);

const ImgColorMatrix s_toGreyAxis = {{{0.707107008f, 0, -0.707107008f, 0},
                                      {-0.408248007f, 0.816497028f, -0.408248007f, 0},
                                      {0.57735002f, 0.57735002f, 0.57735002f, 0}}};
const ImgColorMatrix s_fromGreyAxis = {{{0.707107008f, -0.408248007f, 0.57735002f, 0},
                                        {0, 0.816497028f, 0.57735002f, 0},
                                        {-0.707107008f, -0.408248007f, 0.57735002f, 0}}};

}  // namespace

ImgAdjuster::ImgAdjuster(GrPixelFormat format, ImgAdjustFn fn) : apply(fn) {
  ImgAdjustRegister(this, format);
}

ImgAdjuster::~ImgAdjuster() {
  if (m_link.IsLinked())
    m_link.Unlink();
}

void ImgAdjustRegister(ImgAdjuster* record, GrPixelFormat format) {
  record->format = format;
  IAdjRegistry::Add(record);
}

void ImgColorMatrixIdentity(ImgColorMatrix* matrix) {
  *matrix = {};
  for (u32 r = 0; r < 3; ++r)
    matrix->m[r][r] = 1.0f;
}

void ImgColorMatrixCompose(const ImgColorMatrix& s, ImgColorMatrix* matrix) {
  const ImgColorMatrix m = *matrix;
  for (u32 r = 0; r < 3; ++r) {
    for (u32 k = 0; k < 4; ++k) {
      double v = double(s.m[r][0]) * m.m[0][k] + double(s.m[r][1]) * m.m[1][k] +
                 double(s.m[r][2]) * m.m[2][k];
      if (k == 3)
        v += s.m[r][3];
      matrix->m[r][k] = float(v);
    }
  }
}

void ImgAdjustBrightnessContrastRgb(float blueBrightness, float greenBrightness,
                                    float redBrightness, float contrast, ImgColorMatrix* matrix) {
  ImgColorMatrix step = {};
  const float brightness[3] = {blueBrightness, greenBrightness, redBrightness};
  for (u32 r = 0; r < 3; ++r) {
    step.m[r][r] = contrast;
    step.m[r][3] = (2 * brightness[r] + 1 - contrast) * 128;
  }
  ImgColorMatrixCompose(step, matrix);
}

void ImgAdjustBrightnessContrast(float brightness, float contrast, ImgColorMatrix* matrix) {
  ImgAdjustBrightnessContrastRgb(brightness, brightness, brightness, contrast, matrix);
}

void ImgAdjustScaleRgb(float blueScale, float greenScale, float redScale, ImgColorMatrix* matrix) {
  ImgColorMatrix step = {};
  step.m[0][0] = blueScale;
  step.m[1][1] = greenScale;
  step.m[2][2] = redScale;
  ImgColorMatrixCompose(step, matrix);
}

void ImgAdjustHueSaturation(float hue, float saturation, float value, ImgColorMatrix* matrix) {
  ImgColorMatrixCompose(s_toGreyAxis, matrix);
  const float c = saturation * std::cos(hue), s = saturation * std::sin(hue);
  const ImgColorMatrix rotate = {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, value, 0}}};
  ImgColorMatrixCompose(rotate, matrix);
  ImgColorMatrixCompose(s_fromGreyAxis, matrix);
}

void ImgAdjustApply(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                    const ImgColorMatrix* matrix) {
  ASSERT(ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE));
  ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
  ASSERT(levels);
  ASSERT(matrix);
  if (!matrix)
    return;
  const ImgAdjuster* adj = IAdjRegistry::Find(format);
  ASSERT(adj);
  if (!adj)
    return;
  ImgColorMatrixFixed fixed;
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 4; ++k)
      fixed.m[r][k] = s32(double(matrix->m[r][k]) * 65536.0);
  Coord2u size = dims;
  for (u32 i = 0; i < levels; ++i) {
    adj->apply(levelBits[i], size, fixed);
    size = {std::max(1u, size.x >> 1), std::max(1u, size.y >> 1)};
  }
}
