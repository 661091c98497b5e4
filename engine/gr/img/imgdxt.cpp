#include "engine/gr/img/imgdxt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgfmt.h"

namespace {

struct IYcc {
  u32 y;
  u32 cb;
  u32 cr;
};

IYcc IToYcc(u32 c) {
  u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return {13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 8388480,
          32897 * r - 29881 * g - 3015 * b + 8388480};
}

u32 IClampByte(s64 v) {
  return u32(std::clamp<s64>(v, 0, 255));
}

// Back to red, green, blue: the products need more than 32 bits, and the
// floor division by 2^32 is an arithmetic shift of the signed sum.
void IFromYcc(const u32 ycc[3], u32 rgb[3]) {
  s64 y = ycc[0], cb = ycc[1], cr = ycc[2];
  rgb[0] = IClampByte(((65536 * y + 103197 * cr + 1906311168LL) >> 32) - 202);
  rgb[1] = IClampByte(((65536 * y - 12272 * cb - 30688 * cr + 3896508416LL) >> 32) + 83);
  rgb[2] = IClampByte(((65536 * y + 121613 * cb + 2041577472LL) >> 32) - 238);
}

u32 IAbsDiff(u32 a, u32 b) {
  return a > b ? a - b : b - a;
}

u32 IYccError(const IYcc& a, const IYcc& b) {
  return 2 * IAbsDiff(a.y, b.y) + IAbsDiff(a.cb, b.cb) + IAbsDiff(a.cr, b.cr);
}

u32 IExpand565(u32 c) {
  return 0xFF000000 | ImgUp5((c >> 11) & 31) << 16 | ImgUp6((c >> 5) & 63) << 8 | ImgUp5(c & 31);
}

u32 IChannel(u32 c, u32 shift) {
  return (c >> shift) & 0xFF;
}

constexpr u32 IMG_DXT_RGB_MASK = 0x00FFFFFF;

// Quantisation thresholds used when no pixel takes part.
constexpr u8 s_thresholds5[31] = {4,   12,  20,  28,  37,  45,  53,  61,  70,  78,  86,
                                  94,  103, 111, 119, 127, 136, 144, 152, 161, 169, 177,
                                  185, 194, 202, 210, 218, 227, 235, 243, 251};
constexpr u8 s_thresholds6[63] = {2,   6,   10,  14,  18,  22,  26,  30,  34,  38,  42,  46,  50,
                                  54,  58,  62,  67,  71,  75,  79,  83,  87,  91,  95,  99,  103,
                                  107, 111, 115, 119, 123, 127, 132, 136, 140, 144, 148, 152, 156,
                                  160, 164, 168, 172, 176, 180, 184, 188, 193, 197, 201, 205, 209,
                                  213, 217, 221, 225, 229, 233, 237, 241, 245, 249, 253};

template <size_t N>
u32 IQuantise(const u8 (&thresholds)[N], u32 v) {
  u32 q = 0;
  while (q < N && thresholds[q] <= v)
    ++q;
  return q;
}

struct ICandidate {
  u32 c0;
  u32 c1;
  u32 indices;
  u64 error;
  s32 sums[3];  // blue, green, red
};

struct IColorFit {
  u32 count;
  bool threeColor;
  bool part[16];
  IYcc ycc[16];
  const u32* pixels;
};

void IAssignIndices(const IColorFit& fit, ICandidate* cand) {
  u32 palette[4];
  ImgDxtColorPalette(palette, cand->c0, cand->c1, false);
  if (cand->c0 != cand->c1)
    ASSERTMSG((cand->c0 > cand->c1) == (!fit.threeColor),
              "(endpoint[0] > endpoint[1]) == (!transparent)");
  IYcc entries[4];
  for (int e = 0; e < 4; ++e)
    entries[e] = IToYcc(palette[e]);
  u32 usable = fit.threeColor ? 3 : 4;
  cand->indices = 0;
  cand->error = 0;
  cand->sums[0] = cand->sums[1] = cand->sums[2] = 0;
  for (int i = 0; i < 16; ++i) {
    u32 index = 3;
    if (fit.part[i]) {
      u32 best = IYccError(fit.ycc[i], entries[0]);
      index = 0;
      for (u32 e = 1; e < usable; ++e) {
        u32 err = IYccError(fit.ycc[i], entries[e]);
        if (err < best)
          best = err, index = e;
      }
      cand->error += best;
      for (int c = 0; c < 3; ++c)
        cand->sums[c] += s32(IChannel(fit.pixels[i], 8 * c)) - s32(IChannel(palette[index], 8 * c));
    }
    cand->indices |= index << (2 * i);
  }
}

// Keeps colour 0 below colour 1 exactly in three-colour mode.
void IOrderEndpoints(ICandidate* cand, bool threeColor) {
  if ((cand->c0 < cand->c1) != threeColor)
    std::swap(cand->c0, cand->c1);
}

void IFitEndpoints(const IColorFit& fit, ICandidate* cand) {
  u32 mins[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, maxs[3] = {0, 0, 0};
  u32 values[16][3];
  for (int i = 0; i < 16; ++i) {
    if (!fit.part[i])
      continue;
    values[i][0] = fit.ycc[i].y, values[i][1] = fit.ycc[i].cb, values[i][2] = fit.ycc[i].cr;
    for (int a = 0; a < 3; ++a) {
      mins[a] = std::min(mins[a], values[i][a]);
      maxs[a] = std::max(maxs[a], values[i][a]);
    }
  }
  u32 ranges[3] = {2 * (maxs[0] - mins[0]), maxs[1] - mins[1], maxs[2] - mins[2]};
  int axis = 0;
  if (ranges[1] > ranges[axis])
    axis = 1;
  if (ranges[2] > ranges[axis])
    axis = 2;

  u32 ends[2][3];
  ends[0][axis] = mins[axis];
  ends[1][axis] = maxs[axis];
  u64 sumK = 0;
  for (int i = 0; i < 16; ++i)
    if (fit.part[i])
      sumK += values[i][axis];
  double n = fit.count;
  double meanK = double(sumK) / n;
  for (int other = 0; other < 3; ++other) {
    if (other == axis)
      continue;
    u64 sumV = 0;
    for (int i = 0; i < 16; ++i)
      if (fit.part[i])
        sumV += values[i][other];
    double meanV = double(sumV) / n;
    double sxx = 0, sxy = 0;
    for (int i = 0; i < 16; ++i) {
      if (!fit.part[i])
        continue;
      double dk = double(values[i][axis]) - meanK;
      sxx += dk * dk;
      sxy += dk * double(values[i][other]);
    }
    double slope = 0;
    if (sxx >= 1) {
      slope = sxy / sxx;
      if (std::fabs(slope) > 100)
        slope = 0;
    }
    double intercept = meanV - slope * meanK;
    for (int e = 0; e < 2; ++e) {
      double v = slope * double(e ? maxs[axis] : mins[axis]) + intercept;
      v = std::clamp(v, 0.0, 4294967295.0);
      ends[e][other] = u32(v);
    }
  }

  u32 rgb0[3], rgb1[3];
  IFromYcc(ends[0], rgb0);
  IFromYcc(ends[1], rgb1);
  cand->c0 = (31 * rgb0[0] / 255) << 11 | (63 * rgb0[1] / 255) << 5 | (31 * rgb0[2] / 255);
  cand->c1 = ((31 * rgb1[0] + 254) / 255) << 11 | ((63 * rgb1[1] + 254) / 255) << 5 |
             ((31 * rgb1[2] + 254) / 255);
  if (cand->c0 == cand->c1) {
    if ((cand->c1 & 31) == 31)
      cand->c0 -= 1;
    else
      cand->c1 += 1;
  }
  IOrderEndpoints(cand, fit.threeColor);
}

// Field units of blue, green and red in an RGB 565 value.
constexpr u32 s_fieldUnit[3] = {1, 32, 2048};
constexpr u32 s_fieldMask[3] = {0x001F, 0x07E0, 0xF800};

u32 IStepField(u32 color, int channel, bool up) {
  u32 mask = s_fieldMask[channel];
  u32 moved = up ? color + s_fieldUnit[channel] : color - s_fieldUnit[channel];
  return (color & ~mask) | (moved & mask);
}

}  // namespace

void ImgDxtColorPalette(u32 palette[4], u32 color0, u32 color1, bool oneBitAlpha) {
  u32 e0 = IExpand565(color0), e1 = IExpand565(color1);
  palette[0] = e0;
  palette[1] = e1;
  u32 p2 = 0, p3 = 0;
  for (u32 shift = 0; shift < 24; shift += 8) {
    u32 a = IChannel(e0, shift), b = IChannel(e1, shift);
    if (color0 > color1) {
      p2 |= ((2 * a + b + 1) / 3) << shift;
      p3 |= ((a + 2 * b + 1) / 3) << shift;
    } else {
      p2 |= ((a + b + 1) / 2) << shift;
      p3 |= ((a + b + 1) / 2) << shift;
    }
  }
  if (oneBitAlpha) {
    palette[2] = p2 | 0xFF000000;
    palette[3] = color0 > color1 ? p3 | 0xFF000000 : p3;
  } else {
    palette[0] &= IMG_DXT_RGB_MASK;
    palette[1] &= IMG_DXT_RGB_MASK;
    palette[2] = p2;
    palette[3] = p3;
  }
}

void ImgDxtInterpAlphaPalette(u32 palette[8], u32 a0, u32 a1) {
  palette[0] = a0;
  palette[1] = a1;
  if (a0 > a1) {
    for (u32 i = 2; i < 8; ++i)
      palette[i] = ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
  } else {
    for (u32 i = 2; i < 6; ++i)
      palette[i] = ((6 - i) * a0 + (i - 1) * a1 + 2) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
}

u64 ImgDxtInterpAlphaIndices(const u8* part) {
  u64 bits = 0;
  for (int b = 0; b < 6; ++b)
    bits |= u64(part[2 + b]) << (8 * b);
  return bits;
}

u32 ImgDxtEncodeInterpAlpha(u32 out[2], const u32 pixels[16]) {
  u32 lo = 255, hi = 0, loNZ = 255, hiNF = 0;
  for (int i = 0; i < 16; ++i) {
    u32 a = pixels[i] >> 24;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
    if (a)
      loNZ = std::min(loNZ, a);
    if (a != 255)
      hiNF = std::max(hiNF, a);
  }
  u32 a0, a1;
  u64 indices = 0;
  if (loNZ < hiNF && 7 * (hiNF - loNZ) >= 5 * (hi - lo)) {
    static constexpr u32 remapTable[8] = {1, 7, 6, 5, 4, 3, 2, 0};
    a0 = hi;
    a1 = lo;
    for (int i = 0; i < 16; ++i) {
      u32 a = pixels[i] >> 24;
      u32 index = ((hi - lo) / 14 + a - lo) * 7 / (hi - lo);
      ASSERTMSG(index < ArrSize(remapTable), "index < arrsize(remapTable)");
      indices |= u64(remapTable[std::min<u32>(index, 7)]) << (3 * i);
    }
  } else {
    static constexpr u32 remapTable[6] = {0, 2, 3, 4, 5, 1};
    u32 e = std::min(loNZ, 254u);
    u32 f = std::max(e + 1, hiNF);
    a0 = e;
    a1 = f;
    for (int i = 0; i < 16; ++i) {
      u32 a = pixels[i] >> 24;
      u32 code;
      if (a == 0) {
        code = 6;
      } else if (a == 255) {
        code = 7;
      } else {
        u32 index = ((f - e) / 10 + a - e) * 5 / (f - e);
        ASSERT(index <= 5);
        code = remapTable[std::min<u32>(index, 5)];
      }
      indices |= u64(code) << (3 * i);
    }
  }
  out[0] = a0 | a1 << 8 | u32(indices & 0xFFFF) << 16;
  out[1] = u32(indices >> 16);
  return out[0];
}

void ImgDxtDecodeInterpAlpha(u32 pixels[16], const void* part) {
  const u8* bytes = static_cast<const u8*>(part);
  u32 palette[8];
  ImgDxtInterpAlphaPalette(palette, bytes[0], bytes[1]);
  u64 indices = ImgDxtInterpAlphaIndices(bytes);
  for (int i = 0; i < 16; ++i)
    pixels[i] = (pixels[i] & IMG_DXT_RGB_MASK) | palette[(indices >> (3 * i)) & 7] << 24;
}

void ImgDxtAlphaBlock(u32 out[2], u32 alpha) {
  ASSERT(alpha <= 0xff);
  alpha &= 0xFF;
  out[0] = alpha | alpha << 8;
  out[1] = 0;
}

void ImgDxtEncodeColor(u32 out[2], const u32 pixels[16], u32 alphaThreshold) {
  IColorFit fit{};
  fit.pixels = pixels;
  for (int i = 0; i < 16; ++i) {
    fit.part[i] = (pixels[i] >> 24) >= alphaThreshold;
    if (fit.part[i]) {
      ++fit.count;
      fit.ycc[i] = IToYcc(pixels[i]);
    }
  }
  fit.threeColor = fit.count < 16;

  if (!fit.count) {
    u32 c = pixels[0];
    u32 q = IQuantise(s_thresholds5, IChannel(c, 16)) << 11 |
            IQuantise(s_thresholds6, IChannel(c, 8)) << 5 | IQuantise(s_thresholds5, c & 0xFF);
    u32 c1 = q ? q : 1;
    u32 c0 = q ? q - 1 : 0;
    out[0] = c0 | c1 << 16;
    out[1] = 0xFFFFFFFF;
    return;
  }

  ICandidate cand;
  IFitEndpoints(fit, &cand);
  ICandidate result{};
  bool haveBest = false;
  u64 goodEnough = u64(fit.count) << 19;
  u32 t = 0;
  for (;;) {
    IAssignIndices(fit, &cand);
    if (!haveBest || cand.error < result.error) {
      result = cand;
      haveBest = true;
      if (cand.error < goodEnough)
        break;
      if (t > 0)
        --t;
    }
    u32 channel = t / 2;
    if (channel == 3)
      break;
    bool up = result.sums[channel] >= 1;
    cand = result;
    if (t % 2)
      cand.c1 = IStepField(result.c1, int(channel), up);
    else
      cand.c0 = IStepField(result.c0, int(channel), up);
    IOrderEndpoints(&cand, fit.threeColor);
    ++t;
  }
  out[0] = result.c0 | result.c1 << 16;
  out[1] = result.indices;
}

void ImgDxtEncodeBlock(u32 out[4], u32* resultCount, u32 pixels[16], u32 alphaEnc, u32 colorMode) {
  *resultCount = 0;
  if (colorMode == IMG_DXT_COLOR_NORMALISED)
    for (int i = 0; i < 16; ++i) {
      u32 c = pixels[i];
      u32 m = std::max({IChannel(c, 0), IChannel(c, 8), IChannel(c, 16)});
      pixels[i] = (c & IMG_DXT_RGB_MASK) | m << 24;
    }

  u8 alphaPart[8] = {};
  if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT) {
    u64 bits = 0;
    for (int i = 0; i < 16; ++i)
      bits |= u64(((pixels[i] >> 24) * 15 + 128) / 255) << (4 * i);
    out[0] = u32(bits);
    out[1] = u32(bits >> 32);
    *resultCount = 2;
  } else if (alphaEnc == IMG_DXT_ALPHA_INTERP) {
    ImgDxtEncodeInterpAlpha(out, pixels);
    *resultCount = 2;
  }
  if (colorMode == IMG_DXT_COLOR_ALPHA_ONLY)
    return;
  if (*resultCount)
    memcpy(alphaPart, out, 8);

  if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED || colorMode == IMG_DXT_COLOR_NORMALISED) {
    if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT) {
      u64 bits;
      memcpy(&bits, alphaPart, 8);
      for (int i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & IMG_DXT_RGB_MASK) | g_alphaExpandTable[(bits >> (4 * i)) & 15];
    } else if (alphaEnc == IMG_DXT_ALPHA_INTERP) {
      ImgDxtDecodeInterpAlpha(pixels, alphaPart);
    }
    for (int i = 0; i < 16; ++i) {
      u32 c = pixels[i];
      u32 a = c >> 24;
      u32 rgb = 0;
      for (u32 shift = 0; shift < 24; shift += 8) {
        u32 v = IChannel(c, shift);
        if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED)
          v = (v * a + 128) / 255;
        else
          v = a ? std::min(255u, (v * 255 + a / 2) / a) : 0;
        rgb |= v << shift;
      }
      pixels[i] = (c & 0xFF000000) | rgb;
    }
  }

  u32* colorOut = out + *resultCount;
  ImgDxtEncodeColor(colorOut, pixels, alphaEnc == IMG_DXT_ALPHA_ONE_BIT ? 128 : 0);
  *resultCount += 2;
}

u32 ImgDxtUnpremultiplyRounded(u32 c) {
  u32 a = c >> 24;
  if (!a)
    return c;
  u32 rgb = 0;
  for (u32 shift = 0; shift < 24; shift += 8)
    rgb |= std::min(255u, (IChannel(c, shift) * 255 + a / 2) / a) << shift;
  return (c & 0xFF000000) | rgb;
}

void ImgDxtDecodeBlock(u32 pixels[16], const void* block, u32 alphaEnc, u32 colorMode) {
  const u8* bytes = static_cast<const u8*>(block);
  u32 colors[4] = {0, 0, 0, 0};
  u32 indices = 0;
  switch (alphaEnc) {
    case IMG_DXT_ALPHA_ONE_BIT:
    case IMG_DXT_ALPHA_EXPLICIT:
    case IMG_DXT_ALPHA_INTERP:
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'alphaEnc'");
      return;
  }
  if (colorMode != IMG_DXT_COLOR_ALPHA_ONLY) {
    const u8* colorPart = alphaEnc == IMG_DXT_ALPHA_ONE_BIT ? bytes : bytes + 8;
    u32 words[2];
    memcpy(words, colorPart, 8);
    ImgDxtColorPalette(colors, words[0] & 0xFFFF, words[0] >> 16,
                       alphaEnc == IMG_DXT_ALPHA_ONE_BIT);
    indices = words[1];
  }
  for (int i = 0; i < 16; ++i)
    pixels[i] = colors[(indices >> (2 * i)) & 3];
  if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT) {
    u64 bits;
    memcpy(&bits, bytes, 8);
    for (int i = 0; i < 16; ++i)
      pixels[i] |= g_alphaExpandTable[(bits >> (4 * i)) & 15];
  } else if (alphaEnc == IMG_DXT_ALPHA_INTERP) {
    ImgDxtDecodeInterpAlpha(pixels, bytes);
  }
  if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED) {
    for (int i = 0; i < 16; ++i)
      pixels[i] = ImgDxtUnpremultiplyRounded(pixels[i]);
  } else if (colorMode == IMG_DXT_COLOR_NORMALISED) {
    for (int i = 0; i < 16; ++i) {
      u32 c = pixels[i], a = c >> 24, rgb = 0;
      for (u32 shift = 0; shift < 24; shift += 8)
        rgb |= ((IChannel(c, shift) * a + 128) / 255) << shift;
      pixels[i] = 0xFF000000 | rgb;
    }
  }
}

void ImgDxtColorBlock(u32 out[2], u32 color, bool allowThreeColor) {
  // Per channel (red, green, blue): widths 5, 6, 5.
  static constexpr u32 widths[3] = {5, 6, 5};
  static constexpr u32 shifts[3] = {16, 8, 0};
  u32 near[3], far[3];
  u32 sum = 0, count = 0;
  for (int c = 0; c < 3; ++c) {
    u32 v = IChannel(color, shifts[c]);
    u32 w = widths[c];
    u32 lo = (v - (v >> w)) >> (8 - w);
    auto expand = [w](u32 q) { return (q << (8 - w)) | (q >> (2 * w - 8)); };
    u32 h = (v - expand(lo)) * 12 / (expand(lo + 1) - expand(lo));
    if (h <= 1) {
      near[c] = far[c] = lo;
    } else if (h <= 5) {
      near[c] = lo, far[c] = lo + 1;
    } else if (h <= 9) {
      near[c] = lo + 1, far[c] = lo;
    } else {
      near[c] = far[c] = lo + 1;
    }
    if (near[c] != far[c]) {
      sum += near[c] == lo ? h : 12 - h;
      ++count;
    }
  }
  u32 p = count ? (sum + count / 2) / count : 0;
  bool three = allowThreeColor && (p == 5 || p == 6 || !count);
  u32 a = near[0] << 11 | near[1] << 5 | near[2];
  u32 b = far[0] << 11 | far[1] << 5 | far[2];
  if (!count && !three) {
    if (b == 0xFFFF) {
      a -= 1;
      p = 12;
    } else {
      b += 1;
      p = 0;
    }
  }
  u32 c0 = a, c1 = b;
  if ((a <= b) != three) {
    c0 = b, c1 = a;
    p = 12 - p;
  }
  u32 index;
  if (three)
    index = 2;
  else if (p <= 1)
    index = 0;
  else if (p <= 5)
    index = 2;
  else if (p <= 9)
    index = 3;
  else
    index = 1;
  out[0] = c0 | c1 << 16;
  out[1] = index * 0x55555555u;
}
