#include "platform/gpu/gpu_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_format.h"

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

inline void IArgbToFloat(std::uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) * kInv255;
  out[1] = float((argb >> 8) & 0xFF) * kInv255;
  out[2] = float(argb & 0xFF) * kInv255;
  out[3] = float(argb >> 24) * kInv255;
}

inline std::uint32_t IExpand565(std::uint32_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Mixes two 0x00RRGGBB colours channel by channel: (wa * a + wb * b) / (wa + wb), rounded.
inline std::uint32_t IMix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb) {
  std::uint32_t out = 0;
  const std::uint32_t sum = wa + wb;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * wa + cb * wb + sum / 2) / sum) << shift;
  }
  return out;
}

// The colour of texel `index` (0..15) of a colour block; `fourColours`
// forces the four-colour mode of the alpha-carrying formats.
std::uint32_t IBlockColour(const std::uint8_t* block, std::uint32_t index, bool fourColours) {
  const std::uint32_t c0 = block[0] | block[1] << 8;
  const std::uint32_t c1 = block[2] | block[3] << 8;
  const std::uint32_t bits =
      block[4] | block[5] << 8 | block[6] << 16 | std::uint32_t(block[7]) << 24;
  const std::uint32_t code = (bits >> (index * 2)) & 3;
  const std::uint32_t e0 = IExpand565(c0), e1 = IExpand565(c1);
  if (code < 2)
    return 0xFF000000u | (code == 0 ? e0 : e1);
  if (fourColours || c0 > c1)
    return 0xFF000000u | (code == 2 ? IMix(e0, e1, 2, 1) : IMix(e0, e1, 1, 2));
  return code == 2 ? 0xFF000000u | IMix(e0, e1, 1, 1) : 0;  // 3: transparent black
}

std::uint32_t IDxtTexel(const GpuImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t format = image.format;
  const std::uint32_t blockBytes = format == GPU_FMT_DXT1 ? 8 : 16;
  const std::uint8_t* block = image.Row(y >> 2) + std::size_t(x >> 2) * blockBytes;
  const std::uint32_t index = (y & 3) * 4 + (x & 3);
  if (format == GPU_FMT_DXT1)
    return IBlockColour(block, index, false);
  const std::uint32_t rgb = IBlockColour(block + 8, index, true) & 0xFFFFFF;
  std::uint32_t alpha;
  if (format == GPU_FMT_DXT2 || format == GPU_FMT_DXT3) {
    alpha = ((block[index >> 1] >> ((index & 1) * 4)) & 0xF) * 17;
  } else {
    const std::uint32_t a0 = block[0], a1 = block[1];
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
      bits |= std::uint64_t(block[2 + i]) << (8 * i);
    const std::uint32_t code = std::uint32_t(bits >> (index * 3)) & 7;
    if (code == 0)
      alpha = a0;
    else if (code == 1)
      alpha = a1;
    else if (a0 > a1)
      alpha = ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
    else if (code == 6)
      alpha = 0;
    else if (code == 7)
      alpha = 255;
    else
      alpha = ((6 - code) * a0 + (code - 1) * a1 + 2) / 5;
  }
  return alpha << 24 | rgb;
}

inline float ISigned8(std::uint8_t b) {
  return std::max(float(std::int8_t(b)) / 127.0f, -1.0f);
}

// Maps a texel coordinate into 0 .. size-1 by the addressing mode; -1 for a
// border texel.
inline std::int32_t IAddress(std::int32_t i, std::int32_t size, std::uint32_t mode) {
  if (i >= 0 && i < size)
    return i;
  switch (mode) {
    case GPU_TADDRESS_WRAP: {
      if (!(size & (size - 1)))
        return i & (size - 1);  // powers of two, negative coordinates included
      const std::int32_t m = i % size;
      return m < 0 ? m + size : m;
    }
    case GPU_TADDRESS_MIRROR: {
      std::int32_t m = i % (2 * size);
      if (m < 0)
        m += 2 * size;
      return m < size ? m : 2 * size - 1 - m;
    }
    case GPU_TADDRESS_BORDER:
      return -1;
    default:
      return i < 0 ? 0 : size - 1;
  }
}

inline void ITexel(const GpuSamplerView& view, const GpuImage& image, std::int32_t x,
                   std::int32_t y, float out[4]) {
  const std::int32_t ax = IAddress(x, std::int32_t(image.width), view.addressU);
  const std::int32_t ay = IAddress(y, std::int32_t(image.height), view.addressV);
  if (ax < 0 || ay < 0) {
    std::memcpy(out, view.border, sizeof(float) * 4);
    return;
  }
  if (view.fastArgb) {
    std::uint32_t p;
    std::memcpy(&p, image.Row(std::uint32_t(ay)) + std::size_t(ax) * 4, 4);
    if (view.format == GPU_FMT_X8R8G8B8)
      p |= 0xFF000000u;
    IArgbToFloat(p, out);
    return;
  }
  GpuTexelFetch(image, std::uint32_t(ax), std::uint32_t(ay), out);
}

// Texel coordinates are floored after scaling; coordinates far outside the
// texture are clamped first so that the integer conversion stays defined.
inline std::int32_t IFloorCoord(float f) {
  f = std::min(std::max(f, -1.0e8f), 1.0e8f);
  const std::int32_t i = std::int32_t(f);  // truncates towards zero
  return float(i) > f ? i - 1 : i;
}

void IFilter(const GpuSamplerView& view, const GpuImage& image, float u, float v, bool linear,
             float out[4]) {
  const float fu = u * float(image.width), fv = v * float(image.height);
  if (!(fu == fu) || !(fv == fv)) {
    ITexel(view, image, 0, 0, out);
    return;
  }
  if (!linear) {
    ITexel(view, image, IFloorCoord(fu), IFloorCoord(fv), out);
    return;
  }
  const float su = fu - 0.5f, sv = fv - 0.5f;
  const std::int32_t x0 = IFloorCoord(su), y0 = IFloorCoord(sv);
  // Exact: x0 and y0 are the floors, and float(x0) is exact where a
  // fraction is left.
  const float wu = su - float(x0), wv = sv - float(y0);
  if (view.fastArgb) {
    // 32-bit texels: filter red and blue, then alpha and green, two
    // channels per integer with 8-bit weights.
    const std::int32_t w = std::int32_t(image.width), h = std::int32_t(image.height);
    const std::int32_t ax0 = IAddress(x0, w, view.addressU),
                       ax1 = IAddress(x0 + 1, w, view.addressU);
    const std::int32_t ay0 = IAddress(y0, h, view.addressV),
                       ay1 = IAddress(y0 + 1, h, view.addressV);
    if ((ax0 | ax1 | ay0 | ay1) >= 0) {
      const std::uint32_t force = view.format == GPU_FMT_X8R8G8B8 ? 0xFF000000u : 0;
      auto load = [&](std::int32_t x, std::int32_t y) {
        std::uint32_t p;
        std::memcpy(&p, image.Row(std::uint32_t(y)) + std::size_t(x) * 4, 4);
        return p | force;
      };
      const std::uint32_t p00 = load(ax0, ay0), p10 = load(ax1, ay0);
      const std::uint32_t p01 = load(ax0, ay1), p11 = load(ax1, ay1);
      const std::uint32_t fu8 = std::uint32_t(wu * 256.0f), fv8 = std::uint32_t(wv * 256.0f);
      auto lerp = [](std::uint32_t a, std::uint32_t b, std::uint32_t f) {
        const std::uint32_t rb =
            (((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
        const std::uint32_t ag =
            ((((a >> 8) & 0xFF00FFu) * (256 - f) + ((b >> 8) & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
        return rb | ag << 8;
      };
      IArgbToFloat(lerp(lerp(p00, p10, fu8), lerp(p01, p11, fu8), fv8), out);
      return;
    }
  }
  float t00[4], t10[4], t01[4], t11[4];
  ITexel(view, image, x0, y0, t00);
  ITexel(view, image, x0 + 1, y0, t10);
  ITexel(view, image, x0, y0 + 1, t01);
  ITexel(view, image, x0 + 1, y0 + 1, t11);
  for (int c = 0; c < 4; ++c) {
    const float top = t00[c] + (t10[c] - t00[c]) * wu;
    const float bottom = t01[c] + (t11[c] - t01[c]) * wu;
    out[c] = top + (bottom - top) * wv;
  }
}

// Filters one face at (u, v) for the level-of-detail `lambda` (log2 of the
// texel footprint at level 0).
void ISampleFace(const GpuSamplerView& view, std::uint32_t face, float u, float v, float lambda,
                 float out[4]) {
  lambda += view.lodBias;
  if (!(lambda > 0.0f)) {
    IFilter(view, *view.levels[face][view.firstLevel], u, v, view.magFilter >= GPU_TEXF_LINEAR,
            out);
    return;
  }
  const bool linear = view.minFilter >= GPU_TEXF_LINEAR;
  if (view.mipFilter == GPU_TEXF_NONE) {
    IFilter(view, *view.levels[face][view.firstLevel], u, v, linear, out);
    return;
  }
  const float clamped = std::min(std::max(lambda, float(view.firstLevel)), float(view.lastLevel));
  if (view.mipFilter == GPU_TEXF_POINT) {
    const std::uint32_t level = std::min(std::uint32_t(clamped + 0.5f), view.lastLevel);
    IFilter(view, *view.levels[face][level], u, v, linear, out);
    return;
  }
  const std::uint32_t l0 = std::uint32_t(clamped);  // not negative
  const float f = clamped - float(l0);
  IFilter(view, *view.levels[face][l0], u, v, linear, out);
  if (f > 0.0f && l0 < view.lastLevel) {
    float second[4];
    IFilter(view, *view.levels[face][l0 + 1], u, v, linear, second);
    for (int c = 0; c < 4; ++c)
      out[c] += (second[c] - out[c]) * f;
  }
}

// log2 to about 0.005: the exponent plus a cubic over the mantissa.
inline float IFastLog2(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  const float e = float(std::int32_t((bits >> 23) & 0xFF) - 127);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, 4);
  const float t = m - 1.0f;
  return e + t * (1.42286530f + t * (-0.58208536f + t * 0.15922006f));
}

inline float ILambda(float dudx, float dvdx, float dudy, float dvdy) {
  const float x = dudx * dudx + dvdx * dvdx;
  const float y = dudy * dudy + dvdy * dvdy;
  const float m = std::max(x, y);
  if (!(m > 1e-30f) || !(m < 1e30f))
    return m > 1.0f ? 64.0f : -64.0f;
  return 0.5f * IFastLog2(m);
}

}  // namespace

void GpuTexelFetch(const GpuImage& image, std::uint32_t x, std::uint32_t y, float out[4]) {
  const std::uint32_t format = image.format;
  if (GpuFormatIsCompressed(format)) {
    IArgbToFloat(IDxtTexel(image, x, y), out);
    return;
  }
  const GpuFormatInfo* info = GpuFormatGetInfo(format);
  const std::uint8_t* p = image.Row(y) + std::size_t(x) * info->bytesPerPixel;
  if (format == GPU_FMT_V8U8) {
    out[0] = ISigned8(p[0]);
    out[1] = ISigned8(p[1]);
    out[2] = out[3] = 1.0f;
    return;
  }
  if (format == GPU_FMT_R32F) {
    std::memcpy(&out[0], p, 4);
    out[1] = out[2] = out[3] = 1.0f;
    return;
  }
  std::uint32_t argb = 0xFF000000u;
  GpuFormatReadArgb(format, p, &argb);
  IArgbToFloat(argb, out);
}

bool GpuSamplerSetup(const CGpuBaseTexture& texture, const std::uint32_t* states,
                     GpuSamplerView* view) {
  const std::uint32_t levels = std::min(texture.GetLevelCount(), GPU_MAX_LEVELS);
  if (levels == 0)
    return false;
  std::memset(view, 0, sizeof(*view));
  view->faces = texture.GetFaceCount();
  for (std::uint32_t f = 0; f < view->faces; ++f) {
    for (std::uint32_t l = 0; l < levels; ++l)
      view->levels[f][l] = &texture.Level(f, l);
  }
  view->lastLevel = levels - 1;
  view->firstLevel =
      std::min(std::max(texture.GetLOD(), states[GPU_SAMP_MAXMIPLEVEL]), view->lastLevel);
  view->width0 = float(texture.Level(0, 0).width);
  view->height0 = float(texture.Level(0, 0).height);
  view->format = texture.Format();
  view->fastArgb = view->format == GPU_FMT_A8R8G8B8 || view->format == GPU_FMT_X8R8G8B8;
  view->addressU = states[GPU_SAMP_ADDRESSU];
  view->addressV = states[GPU_SAMP_ADDRESSV];
  if (view->faces == 6)  // cube faces are read clamped to their edges
    view->addressU = view->addressV = GPU_TADDRESS_CLAMP;
  view->magFilter = states[GPU_SAMP_MAGFILTER];
  view->minFilter = states[GPU_SAMP_MINFILTER];
  view->mipFilter = states[GPU_SAMP_MIPFILTER];
  std::memcpy(&view->lodBias, &states[GPU_SAMP_MIPMAPLODBIAS], 4);
  if (!std::isfinite(view->lodBias))
    view->lodBias = 0.0f;
  IArgbToFloat(states[GPU_SAMP_BORDERCOLOR], view->border);
  return true;
}

void GpuSample2D(const GpuSamplerView& view, float u, float v, float dudx, float dvdx, float dudy,
                 float dvdy, float out[4]) {
  if (view.mipFilter == GPU_TEXF_NONE && view.magFilter == view.minFilter) {
    ISampleFace(view, 0, u, v, 0.0f, out);  // every level of detail reads the same
    return;
  }
  const float lambda =
      ILambda(dudx * view.width0, dvdx * view.height0, dudy * view.width0, dvdy * view.height0);
  ISampleFace(view, 0, u, v, lambda, out);
}

void GpuSampleCube(const GpuSamplerView& view, const float dir[3], const float ddx[3],
                   const float ddy[3], float out[4]) {
  const float ax = std::fabs(dir[0]), ay = std::fabs(dir[1]), az = std::fabs(dir[2]);
  // Face, then which direction components give s, t and the major axis, with signs.
  std::uint32_t face;
  int is, it, im;
  float ss, ts;
  if (ax >= ay && ax >= az) {
    face = dir[0] >= 0 ? GPU_CUBE_POSITIVE_X : GPU_CUBE_NEGATIVE_X;
    is = 2, it = 1, im = 0;
    ss = dir[0] >= 0 ? -1.0f : 1.0f;
    ts = -1.0f;
  } else if (ay >= az) {
    face = dir[1] >= 0 ? GPU_CUBE_POSITIVE_Y : GPU_CUBE_NEGATIVE_Y;
    is = 0, it = 2, im = 1;
    ss = 1.0f;
    ts = dir[1] >= 0 ? 1.0f : -1.0f;
  } else {
    face = dir[2] >= 0 ? GPU_CUBE_POSITIVE_Z : GPU_CUBE_NEGATIVE_Z;
    is = 0, it = 1, im = 2;
    ss = dir[2] >= 0 ? 1.0f : -1.0f;
    ts = -1.0f;
  }
  const float ma = std::fabs(dir[im]);
  if (!(ma > 0.0f)) {
    ISampleFace(view, face, 0.5f, 0.5f, 0.0f, out);
    return;
  }
  const float sc = ss * dir[is], tc = ts * dir[it];
  const float u = 0.5f * (sc / ma + 1.0f), v = 0.5f * (tc / ma + 1.0f);
  // d(sc / ma) = (dsc * ma - sc * dma) / ma^2, halved for the 0..1 range.
  const float sign = dir[im] >= 0 ? 1.0f : -1.0f;
  const float k = 0.5f / (ma * ma);
  const float dudx = k * (ss * ddx[is] * ma - sc * sign * ddx[im]);
  const float dvdx = k * (ts * ddx[it] * ma - tc * sign * ddx[im]);
  const float dudy = k * (ss * ddy[is] * ma - sc * sign * ddy[im]);
  const float dvdy = k * (ts * ddy[it] * ma - tc * sign * ddy[im]);
  const float lambda =
      ILambda(dudx * view.width0, dvdx * view.height0, dudy * view.width0, dvdy * view.height0);
  ISampleFace(view, face, u, v, lambda, out);
}
