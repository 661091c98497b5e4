// Pixel formats: the format enumeration, the constant description of each
// format, level-chain geometry, single-pixel conversion and the constant
// channel-precision and alpha tables every converter uses.
#pragma once

#include "base/rtl/types.h"

// Dimensions of an image level.
struct Coord2u {
  u32 x;
  u32 y;
};

// A rectangle; x1 and y1 are exclusive.
struct Rect2u {
  u32 x0;
  u32 y0;
  u32 x1;
  u32 y1;
};

enum GrPixelFormat : u32 {
  GR_FORMAT_ARGB_8888,
  GR_FORMAT_XRGB_8888,
  GR_FORMAT_ARGB_4444,
  GR_FORMAT_ARGB_1555,
  GR_FORMAT_RGB_888,
  GR_FORMAT_RGB_565,
  GR_FORMAT_RGB_555,
  GR_FORMAT_R_32F,
  GR_FORMAT_AL_88,
  GR_FORMAT_AL_44,
  GR_FORMAT_AL_8,
  GR_FORMAT_L_8,
  GR_FORMAT_A_8,
  GR_FORMAT_P_8,
  GR_FORMAT_VU_88,
  GR_FORMAT_DXT1,
  GR_FORMAT_DXT2,
  GR_FORMAT_DXT3,
  GR_FORMAT_DXT4,
  GR_FORMAT_DXT5,
  GR_FORMAT_DXTA,
  GR_FORMAT_DXTL,
  GR_FORMAT_DXTN,
  GR_FORMATS
};

// Classification flags.
constexpr u32 IMG_FMT_COMPRESSED = 0x1;
constexpr u32 IMG_FMT_PACKED_COLOR = 0x2;
constexpr u32 IMG_FMT_PACKED_LUMINANCE = 0x4;
constexpr u32 IMG_FMT_PALETTED = 0x8;
constexpr u32 IMG_FMT_COLOR = 0x10;
constexpr u32 IMG_FMT_ALPHA = 0x20;
constexpr u32 IMG_FMT_ALPHA_1BIT = 0x40;
constexpr u32 IMG_FMT_ALPHA_SMOOTH = 0x80;
constexpr u32 IMG_FMT_LUMINANCE = 0x100;
constexpr u32 IMG_FMT_NORMAL_DXT = 0x200;
constexpr u32 IMG_FMT_BUMP = 0x400;

u32 ImgFmtClassify(GrPixelFormat format);
const char16_t* ImgFmtGetName(GrPixelFormat format);
u32 ImgFmtGetBitCount(GrPixelFormat format);
u32 ImgFmtGetAlphaBits(GrPixelFormat format);
Coord2u* ImgFmtGetBlockSize(Coord2u* blockSize, GrPixelFormat format);
// Masks in the order blue, green, red, alpha.
u32* ImgFmtGetMasks(u32 masks[4], GrPixelFormat format);
GrPixelFormat ImgFmtFromMasks(const u32 masks[4], bool luminance);
u32 ImgFmtConvertPixel(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 value);

u32 ImgCalcLevelCount(const Coord2u& dims);
// The dimensions of mip level `level`: each side halved that many times, at
// least 1.
inline Coord2u ImgCalcLevelDims(const Coord2u& dims, u32 level) {
  return {level < 32 && dims.x >> level ? dims.x >> level : 1,
          level < 32 && dims.y >> level ? dims.y >> level : 1};
}
// Bytes of one level; the product is formed in 64 bits (saturating).
u64 ImgCalcLevelSize64(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 level);
u32 ImgCalcLevelSize(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 level);
u32 ImgCalcFormatLevelSize(GrPixelFormat format, const Coord2u& dims, u32 level);

u32 ImgColorUnpremultiply(u32 value);

// Check the constant tables against their formulas; they run once before
// main and report a mismatch through the assertion handler.
void ImgPrecCheck();
void ImgAlphaCheck();

// Channel precision table: widening rows (bit replication) and narrowing rows.
extern const u32 (&g_imgPrecTable)[1104];
constexpr u32 IMG_PREC_UP_5_4 = 0;
constexpr u32 IMG_PREC_UP_6_4 = 16;
constexpr u32 IMG_PREC_UP_8_4 = 32;
constexpr u32 IMG_PREC_DN_4_5 = 48;
constexpr u32 IMG_PREC_UP_6_5 = 80;
constexpr u32 IMG_PREC_UP_8_5 = 112;
constexpr u32 IMG_PREC_DN_4_6 = 144;
constexpr u32 IMG_PREC_DN_5_6 = 208;
constexpr u32 IMG_PREC_UP_8_6 = 272;
constexpr u32 IMG_PREC_DN_4_8 = 336;
constexpr u32 IMG_PREC_DN_5_8 = 592;
constexpr u32 IMG_PREC_DN_6_8 = 848;

// Alpha weighting: [k][v] for k = 0..15, with [k][v] + [15 - k][v] = v.
extern const u32 (&g_alphaBlendTable)[16][256];
// A 4-bit alpha widened into the alpha byte of an ARGB 8888 value.
extern const u32 g_alphaExpandTable[16];

inline u32 ImgUp4(u32 v) {
  return g_imgPrecTable[IMG_PREC_UP_8_4 + v];
}
inline u32 ImgUp5(u32 v) {
  return g_imgPrecTable[IMG_PREC_UP_8_5 + v];
}
inline u32 ImgUp6(u32 v) {
  return g_imgPrecTable[IMG_PREC_UP_8_6 + v];
}
inline u32 ImgDn4(u32 v) {
  return g_imgPrecTable[IMG_PREC_DN_4_8 + v];
}
inline u32 ImgDn5(u32 v) {
  return g_imgPrecTable[IMG_PREC_DN_5_8 + v];
}
inline u32 ImgDn6(u32 v) {
  return g_imgPrecTable[IMG_PREC_DN_6_8 + v];
}
