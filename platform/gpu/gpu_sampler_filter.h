// The filtering core of the sampler, inline so that the rasteriser's pixel
// loop can use it without calls; GpuSample2D is the same function.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "platform/gpu/gpu_sampler.h"

namespace ISampler {

constexpr float kInv255 = 1.0f / 255.0f;

inline void IArgbToFloat(std::uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) * kInv255;
  out[1] = float((argb >> 8) & 0xFF) * kInv255;
  out[2] = float(argb & 0xFF) * kInv255;
  out[3] = float(argb >> 24) * kInv255;
}

// A V8U8 texel's signed byte as GpuTexelFetch reads it: -127..127 over 127,
// -128 held at -1.
inline float ISigned8(std::uint8_t b) {
  return std::max(float(std::int8_t(b)) / 127.0f, -1.0f);
}

// A texel of a decoded copy (GpuSamplerView::decoded) as floats (r, g, b, a).
[[gnu::always_inline]] inline void IDecodedToFloat(const GpuSamplerView& view,
                                                   std::uint32_t texel, float out[4]) {
  if (view.signedUv) {
    out[0] = ISigned8(std::uint8_t(texel));
    out[1] = ISigned8(std::uint8_t(texel >> 8));
    out[2] = out[3] = 1.0f;
    return;
  }
  IArgbToFloat(texel, out);
}

// The same as IArgbToFloat in one register (lanes r, g, b, a): the same
// conversions and products, so the same values.
[[gnu::always_inline]] inline __m128 IArgbToVector(std::uint32_t argb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgra =
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), zero), zero);
  const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(bgra), _mm_set1_ps(kInv255));
  return _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2));
}

// a + (b - a) * t in every lane, as the scalar filters compute it per
// channel (no fused multiply-add: the same roundings).
[[gnu::always_inline]] inline __m128 ILerp(__m128 a, __m128 b, float t) {
  return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
}

// Blends four 32-bit texels with 8-bit weights (0..255) and converts the
// result to floats (r, g, b, a). Per channel c:
//   top = (c00 * (256 - fu) + c10 * fu) >> 8, bottom likewise from c01, c11,
//   out = float((top * (256 - fv) + bottom * fv) >> 8) / 255.
// Every sum stays below 65536, so 16-bit lanes hold it exactly.
[[gnu::always_inline]] inline void IBilinear32(std::uint32_t p00, std::uint32_t p10,
                                               std::uint32_t p01, std::uint32_t p11,
                                               std::uint32_t fu, std::uint32_t fv, float out[4]) {
  const __m128i zero = _mm_setzero_si128();
  // Lanes 0-3: the left texels (top row, then bottom row); lanes 4-7 the right ones.
  const __m128i left = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p01))), zero);
  const __m128i right = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p10)), _mm_cvtsi32_si128(int(p11))), zero);
  const __m128i h =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - fu))),
                                   _mm_mullo_epi16(right, _mm_set1_epi16(short(fu)))),
                     8);
  const __m128i v = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(h, _mm_set1_epi16(short(256 - fv))),
                    _mm_mullo_epi16(_mm_srli_si128(h, 8), _mm_set1_epi16(short(fv)))),
      8);
  // Lanes b, g, r, a as floats, then in the order r, g, b, a.
  const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)), _mm_set1_ps(kInv255));
  _mm_storeu_ps(out, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)));
}

// Whether bilinear reads of the view's decoded copies filter in integers
// (IBilinear32) rather than in floats: 0xAARRGGBB copies addressed without
// BORDER, whose border texels would need the float path's border colour.
[[gnu::always_inline]] inline bool IDecodedInIntegers(const GpuSamplerView& view) {
  return !view.signedUv && view.addressU != GPU_TADDRESS_BORDER &&
         view.addressV != GPU_TADDRESS_BORDER;
}

// Maps a texel coordinate into 0 .. size-1 by the addressing mode; -1 for a
// border texel.
[[gnu::always_inline]] inline std::int32_t IAddress(std::int32_t i, std::int32_t size,
                                                    std::uint32_t mode) {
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

// `decoded`: the level's decoded copy (block-compressed levels), else null.
[[gnu::always_inline]] inline void ITexel(const GpuSamplerView& view, const GpuImage& image,
                                          const std::uint32_t* decoded, std::int32_t x,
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
  if (decoded) {
    IDecodedToFloat(view, decoded[std::size_t(ay) * image.width + std::size_t(ax)], out);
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

[[gnu::always_inline]] inline void IFilter(const GpuSamplerView& view, const GpuImage& image,
                                           const std::uint32_t* decoded, float u, float v,
                                           bool linear, float out[4]) {
  const float fu = u * float(image.width), fv = v * float(image.height);
  if (!(fu == fu) || !(fv == fv)) {
    ITexel(view, image, decoded, 0, 0, out);
    return;
  }
  if (!linear) {
    ITexel(view, image, decoded, IFloorCoord(fu), IFloorCoord(fv), out);
    return;
  }
  const float su = fu - 0.5f, sv = fv - 0.5f;
  const std::int32_t x0 = IFloorCoord(su), y0 = IFloorCoord(sv);
  // Exact: x0 and y0 are the floors, and float(x0) is exact where a
  // fraction is left.
  const float wu = su - float(x0), wv = sv - float(y0);
  // The 8-bit weights of the integer filter. The fractions lie in 0..1 but
  // for coordinates beyond the clamp of IFloorCoord, where they are held to
  // it (converting a larger float to an integer is undefined).
  auto weight8 = [](float w) { return std::uint32_t(std::min(std::max(w, 0.0f), 1.0f) * 256.0f); };
  const std::uint32_t fu8 = weight8(wu), fv8 = weight8(wv);
  if (view.fastArgb) {
    // 32-bit texels: every channel filtered in integers with 8-bit weights.
    const std::int32_t w = std::int32_t(image.width), h = std::int32_t(image.height);
    const std::uint32_t force = view.format == GPU_FMT_X8R8G8B8 ? 0xFF000000u : 0;
    auto filter4 = [&](std::int32_t ax0, std::int32_t ax1, std::int32_t ay0, std::int32_t ay1)
        __attribute__((always_inline)) {
      const std::uint8_t* r0 = image.Row(std::uint32_t(ay0));
      const std::uint8_t* r1 = image.Row(std::uint32_t(ay1));
      std::uint32_t p00, p10, p01, p11;
      std::memcpy(&p00, r0 + std::size_t(ax0) * 4, 4);
      std::memcpy(&p10, r0 + std::size_t(ax1) * 4, 4);
      std::memcpy(&p01, r1 + std::size_t(ax0) * 4, 4);
      std::memcpy(&p11, r1 + std::size_t(ax1) * 4, 4);
      IBilinear32(p00 | force, p10 | force, p01 | force, p11 | force, fu8, fv8, out);
    };
    if (view.addressU == GPU_TADDRESS_WRAP && view.addressV == GPU_TADDRESS_WRAP &&
        !(w & (w - 1)) && !(h & (h - 1))) {
      // Wrapping a power of two is a mask, inside the texture or not.
      filter4(x0 & (w - 1), (x0 + 1) & (w - 1), y0 & (h - 1), (y0 + 1) & (h - 1));
      return;
    }
    if (std::uint32_t(x0) < std::uint32_t(w - 1) && std::uint32_t(y0) < std::uint32_t(h - 1)) {
      // All four texels inside: no addressing needed.
      filter4(x0, x0 + 1, y0, y0 + 1);
      return;
    }
    const std::int32_t ax0 = IAddress(x0, w, view.addressU),
                       ax1 = IAddress(x0 + 1, w, view.addressU);
    const std::int32_t ay0 = IAddress(y0, h, view.addressV),
                       ay1 = IAddress(y0 + 1, h, view.addressV);
    if ((ax0 | ax1 | ay0 | ay1) >= 0) {
      filter4(ax0, ax1, ay0, ay1);
      return;
    }
  }
  if (decoded) {
    // Decoded copies: the four read straight from the copy where no border
    // texel is among them. 0xAARRGGBB copies of textures addressed without
    // BORDER filter in integers as 32-bit levels do (their texels are 8-bit
    // values too); V8U8 copies and BORDER ones filter in floats as below.
    const std::int32_t w = std::int32_t(image.width), h = std::int32_t(image.height);
    std::int32_t ax0, ax1, ay0, ay1;
    if (std::uint32_t(x0) < std::uint32_t(w - 1) && std::uint32_t(y0) < std::uint32_t(h - 1)) {
      ax0 = x0, ax1 = x0 + 1, ay0 = y0, ay1 = y0 + 1;
    } else {
      ax0 = IAddress(x0, w, view.addressU), ax1 = IAddress(x0 + 1, w, view.addressU);
      ay0 = IAddress(y0, h, view.addressV), ay1 = IAddress(y0 + 1, h, view.addressV);
    }
    if ((ax0 | ax1 | ay0 | ay1) >= 0) {
      const std::uint32_t* r0 = decoded + std::size_t(ay0) * image.width;
      const std::uint32_t* r1 = decoded + std::size_t(ay1) * image.width;
      if (IDecodedInIntegers(view)) {
        IBilinear32(r0[ax0], r0[ax1], r1[ax0], r1[ax1], fu8, fv8, out);
        return;
      }
      if (view.signedUv) {
        float t[4][4];
        IDecodedToFloat(view, r0[ax0], t[0]);
        IDecodedToFloat(view, r0[ax1], t[1]);
        IDecodedToFloat(view, r1[ax0], t[2]);
        IDecodedToFloat(view, r1[ax1], t[3]);
        const __m128 top = ILerp(_mm_loadu_ps(t[0]), _mm_loadu_ps(t[1]), wu);
        const __m128 bottom = ILerp(_mm_loadu_ps(t[2]), _mm_loadu_ps(t[3]), wu);
        _mm_storeu_ps(out, ILerp(top, bottom, wv));
        return;
      }
      const __m128 top = ILerp(IArgbToVector(r0[ax0]), IArgbToVector(r0[ax1]), wu);
      const __m128 bottom = ILerp(IArgbToVector(r1[ax0]), IArgbToVector(r1[ax1]), wu);
      _mm_storeu_ps(out, ILerp(top, bottom, wv));
      return;
    }
  }
  float t00[4], t10[4], t01[4], t11[4];
  ITexel(view, image, decoded, x0, y0, t00);
  ITexel(view, image, decoded, x0 + 1, y0, t10);
  ITexel(view, image, decoded, x0, y0 + 1, t01);
  ITexel(view, image, decoded, x0 + 1, y0 + 1, t11);
  const __m128 top = ILerp(_mm_loadu_ps(t00), _mm_loadu_ps(t10), wu);
  const __m128 bottom = ILerp(_mm_loadu_ps(t01), _mm_loadu_ps(t11), wu);
  _mm_storeu_ps(out, ILerp(top, bottom, wv));
}

// Filters one face at (u, v) for the level-of-detail `lambda` (log2 of the
// texel footprint at level 0).
inline void ISampleFace(const GpuSamplerView& view, std::uint32_t face, float u, float v,
                        float lambda, float out[4]) {
  lambda += view.lodBias;
  if (!(lambda > 0.0f)) {
    IFilter(view, *view.levels[face][view.firstLevel], view.decoded[face][view.firstLevel], u, v,
            view.magFilter >= GPU_TEXF_LINEAR, out);
    return;
  }
  const bool linear = view.minFilter >= GPU_TEXF_LINEAR;
  if (view.mipFilter == GPU_TEXF_NONE) {
    IFilter(view, *view.levels[face][view.firstLevel], view.decoded[face][view.firstLevel], u, v,
            linear, out);
    return;
  }
  const float clamped = std::min(std::max(lambda, float(view.firstLevel)), float(view.lastLevel));
  if (view.mipFilter == GPU_TEXF_POINT) {
    const std::uint32_t level = std::min(std::uint32_t(clamped + 0.5f), view.lastLevel);
    IFilter(view, *view.levels[face][level], view.decoded[face][level], u, v, linear, out);
    return;
  }
  const std::uint32_t l0 = std::uint32_t(clamped);  // not negative
  const float f = clamped - float(l0);
  IFilter(view, *view.levels[face][l0], view.decoded[face][l0], u, v, linear, out);
  if (f > 0.0f && l0 < view.lastLevel) {
    float second[4];
    IFilter(view, *view.levels[face][l0 + 1], view.decoded[face][l0 + 1], u, v, linear,
            second);
    _mm_storeu_ps(out, ILerp(_mm_loadu_ps(out), _mm_loadu_ps(second), f));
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

inline void Sample2D(const GpuSamplerView& view, float u, float v, float dudx, float dvdx,
                     float dudy, float dvdy, float out[4]) {
  if (view.mipFilter == GPU_TEXF_NONE && view.magFilter == view.minFilter) {
    ISampleFace(view, 0, u, v, 0.0f, out);  // every level of detail reads the same
    return;
  }
  const float lambda =
      ILambda(dudx * view.width0, dvdx * view.height0, dudy * view.width0, dvdy * view.height0);
  ISampleFace(view, 0, u, v, lambda, out);
}

}  // namespace ISampler
