// Mip filters of the DXT formats: the source blocks are decoded into ARGB
// 8888 pixels, filtered, and each 4 x 4 output block is encoded again.
#include <cstring>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgmip.h"

namespace {

enum EIDxtRule { RULE_ONE_BIT, RULE_WEIGHTED, RULE_ALPHA, RULE_MEAN };

struct IDxtMipFormat {
  u32 blockBytes;
  u32 alphaEnc;   // for decoding and encoding
  u32 colorMode;  // for encoding
  bool premultiplied;
  EIDxtRule rule;
};

constexpr IDxtMipFormat s_dxt1 = {8, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN, false,
                                  RULE_ONE_BIT};
constexpr IDxtMipFormat s_dxt2 = {16, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED, true,
                                  RULE_WEIGHTED};
constexpr IDxtMipFormat s_dxt3 = {16, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN, false,
                                  RULE_WEIGHTED};
constexpr IDxtMipFormat s_dxt4 = {16, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED, true,
                                  RULE_WEIGHTED};
constexpr IDxtMipFormat s_dxt5 = {16, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, false,
                                  RULE_WEIGHTED};
constexpr IDxtMipFormat s_dxta = {8, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_ALPHA_ONLY, false,
                                  RULE_ALPHA};
constexpr IDxtMipFormat s_dxtl = {16, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, false, RULE_MEAN};

// Decodes one source block with the filters' own rules: plain colours,
// premultiplied ones turned back to straight colour with truncation.
template <const IDxtMipFormat& F>
void IDecode(u32 pixels[16], const u8* block) {
  u32 mode =
      F.colorMode == IMG_DXT_COLOR_ALPHA_ONLY ? IMG_DXT_COLOR_ALPHA_ONLY : IMG_DXT_COLOR_PLAIN;
  ImgDxtDecodeBlock(pixels, block, F.alphaEnc, mode);
  if (F.premultiplied) {
    for (u32 i = 0; i < 16; ++i)
      pixels[i] = ImgColorUnpremultiply(pixels[i]);
  }
}

u32 IChan(u32 c, u32 shift) {
  return (c >> shift) & 0xFF;
}

u32 IMean(const u32* px, u32 n, u32 firstShift, u32 lastShift) {
  u32 out = 0;
  for (u32 shift = firstShift; shift <= lastShift; shift += 8) {
    u32 sum = 0;
    for (u32 i = 0; i < n; ++i)
      sum += IChan(px[i], shift);
    out |= (sum + n / 2) / n << shift;
  }
  return out;
}

template <const IDxtMipFormat& F>
u32 ICombine(const u32* px, u32 n) {
  switch (F.rule) {
    case RULE_WEIGHTED:
      return n == 4 ? ImgMipAverage4(px[0], px[1], px[2], px[3]) : ImgMipAverage2(px[0], px[1]);
    case RULE_ALPHA:
      return IMean(px, n, 24, 24);
    case RULE_MEAN:
      return IMean(px, n, 0, 24);
    case RULE_ONE_BIT:
      break;
  }
  bool equal = true;
  for (u32 i = 1; i < n; ++i)
    equal = equal && (px[i] >> 24) == (px[0] >> 24);
  if (equal)
    return IMean(px, n, 0, 16) | (px[0] & 0xFF000000);
  if (n == 2)
    return (px[0] >> 24) ? px[0] : px[1];
  u32 t = 0, out = 0;
  for (u32 i = 0; i < n; ++i)
    t += (px[i] >> 24) ? 1 : 0;
  for (u32 shift = 0; shift <= 16; shift += 8) {
    u32 sum = 0;
    for (u32 i = 0; i < n; ++i)
      if (px[i] >> 24)
        sum += IChan(px[i], shift);
    out |= sum / t << shift;
  }
  return out | (t >= 2 ? 0xFF000000 : 0);
}

template <const IDxtMipFormat& F, EImgMipOp Op>
void IShrink(u8* dst, u32 dstPitch, const Coord2u* nextDims, const u8* src, u32 srcPitch) {
  const u32 nx = nextDims->x, ny = nextDims->y;
  const u32 srcWidth = Op == IMG_MIP_SHRINK_Y ? nx : 2 * nx;
  if (!dstPitch)
    dstPitch = (nx + 3) / 4 * F.blockBytes;
  if (!srcPitch)
    srcPitch = (srcWidth + 3) / 4 * F.blockBytes;
  const u32 blocksX = Op == IMG_MIP_SHRINK_Y ? 1 : 2;
  const u32 blocksY = Op == IMG_MIP_SHRINK_X ? 1 : 2;
  u32 decoded[16] = {};
  for (u32 r = 0; 4 * r < ny; ++r) {
    u8* out = dst + size_t(r) * dstPitch;
    for (u32 c = 0; 4 * c < nx; ++c) {
      u32 pixels[16];
      for (u32 by = 0; by < blocksY; ++by) {
        for (u32 bx = 0; bx < blocksX; ++bx) {
          bool inside =
              (blocksX == 1 || 4 * c + 2 * bx < nx) && (blocksY == 1 || 4 * r + 2 * by < ny);
          u32 srcCol = blocksX == 2 ? 2 * c + bx : c;
          u32 srcRow = blocksY == 2 ? 2 * r + by : r;
          if (inside)
            IDecode<F>(decoded, src + size_t(srcRow) * srcPitch + size_t(srcCol) * F.blockBytes);
          if (Op == IMG_MIP_SHRINK_XY) {
            for (u32 oy = 0; oy < 2; ++oy)
              for (u32 ox = 0; ox < 2; ++ox) {
                const u32* s = decoded + 8 * oy + 2 * ox;
                u32 px[4] = {s[0], s[1], s[4], s[5]};
                pixels[(2 * by + oy) * 4 + 2 * bx + ox] = ICombine<F>(px, 4);
              }
          } else if (Op == IMG_MIP_SHRINK_X) {
            for (u32 y = 0; y < 4; ++y)
              for (u32 ox = 0; ox < 2; ++ox) {
                const u32* s = decoded + 4 * y + 2 * ox;
                u32 px[2] = {s[0], s[1]};
                pixels[y * 4 + 2 * bx + ox] = ICombine<F>(px, 2);
              }
          } else {
            for (u32 oy = 0; oy < 2; ++oy)
              for (u32 x = 0; x < 4; ++x) {
                const u32* s = decoded + 8 * oy + x;
                u32 px[2] = {s[0], s[4]};
                pixels[(2 * by + oy) * 4 + x] = ICombine<F>(px, 2);
              }
          }
        }
      }
      u32 words[4];
      u32 count = 0;
      ImgDxtEncodeBlock(words, &count, pixels, F.alphaEnc, F.colorMode);
      memcpy(out, words, size_t(count) * 4);
      out += F.blockBytes;
    }
  }
}

template <const IDxtMipFormat& F>
struct IDxtFilter : ImgMipFilter {
  explicit IDxtFilter(GrPixelFormat format)
      : ImgMipFilter(format, &IShrink<F, IMG_MIP_SHRINK_XY>, &IShrink<F, IMG_MIP_SHRINK_X>,
                     &IShrink<F, IMG_MIP_SHRINK_Y>) {}
};

IDxtFilter<s_dxt1> s_mipDxt1(GR_FORMAT_DXT1);
IDxtFilter<s_dxt2> s_mipDxt2(GR_FORMAT_DXT2);
IDxtFilter<s_dxt3> s_mipDxt3(GR_FORMAT_DXT3);
IDxtFilter<s_dxt4> s_mipDxt4(GR_FORMAT_DXT4);
IDxtFilter<s_dxt5> s_mipDxt5(GR_FORMAT_DXT5);
IDxtFilter<s_dxta> s_mipDxta(GR_FORMAT_DXTA);
IDxtFilter<s_dxtl> s_mipDxtl(GR_FORMAT_DXTL);

}  // namespace

void ImgMipLinkDxt() {}
