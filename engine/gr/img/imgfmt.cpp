#include "engine/gr/img/imgfmt.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

namespace {

struct IFormatDesc {
  const char16_t* name;
  u32 bitCount;
  u32 alphaBits;
  u32 blockSide;
  u8 widths[4];  // blue, green, red, alpha
};

constexpr IFormatDesc s_formats[GR_FORMATS] = {
    {u"ARGB 8888", 32, 8, 1, {8, 8, 8, 8}}, {u"XRGB 8888", 32, 8, 1, {8, 8, 8, 0}},
    {u"ARGB 4444", 16, 4, 1, {4, 4, 4, 4}}, {u"ARGB 1555", 16, 1, 1, {5, 5, 5, 1}},
    {u"RGB 888", 24, 0, 1, {8, 8, 8, 0}},   {u"RGB 565", 16, 0, 1, {5, 6, 5, 0}},
    {u"RGB 555", 16, 0, 1, {5, 5, 5, 0}},   {u"R 32F", 32, 0, 1, {0, 0, 32, 0}},
    {u"AL 88", 16, 8, 1, {0, 0, 8, 8}},     {u"AL 44", 8, 4, 1, {0, 0, 4, 4}},
    {u"AL 8", 8, 8, 1, {0, 0, 8, 0}},       {u"L 8", 8, 0, 1, {0, 0, 8, 0}},
    {u"A 8", 8, 8, 1, {0, 0, 0, 8}},        {u"P 8", 8, 1, 1, {0, 0, 0, 0}},
    {u"VU 88", 16, 0, 1, {0, 0, 0, 0}},     {u"DXT1", 4, 1, 4, {0, 0, 0, 0}},
    {u"DXT2", 8, 4, 4, {0, 0, 0, 0}},       {u"DXT3", 8, 4, 4, {0, 0, 0, 0}},
    {u"DXT4", 8, 4, 4, {0, 0, 0, 0}},       {u"DXT5", 8, 4, 4, {0, 0, 0, 0}},
    {u"DXTA", 4, 4, 4, {0, 0, 0, 0}},       {u"DXTL", 8, 0, 4, {0, 0, 0, 0}},
    {u"DXTN", 8, 0, 4, {0, 0, 0, 0}},
};

constexpr u32 s_flags[GR_FORMATS] = {
    0xB2, 0x12, 0xB2,  0x72, 0x12, 0x12, 0x12, 0x100, 0x1A4, 0x1A4, 0x1A4, 0x104,
    0xA2, 0x78, 0x400, 0x71, 0xB1, 0xB1, 0xB1, 0xB1,  0xA1,  0x11,  0x201,
};

// Widening by bit replication: the value shifted up, its top bits repeated
// below (n is at least half of m for every row used).
constexpr u32 EqUp(u32 m, u32 n, u32 a) {
  return (a << (m - n)) | (a >> (2 * n - m));
}

constexpr u32 EqDn(u32 m, u32 n, u32 a) {
  return (a - (a >> m) + (1u << (n - m - 1))) >> (n - m);
}

struct IPrecRow {
  u32 first;
  u32 m;
  u32 n;
  bool up;
  const char* text;
};

constexpr IPrecRow s_precRows[] = {
    {IMG_PREC_UP_5_4, 5, 4, true, "g_imgPrecTable[offset] == EQ_UP(5, 4, a)"},
    {IMG_PREC_UP_6_4, 6, 4, true, "g_imgPrecTable[offset] == EQ_UP(6, 4, a)"},
    {IMG_PREC_UP_8_4, 8, 4, true, "g_imgPrecTable[offset] == EQ_UP(8, 4, a)"},
    {IMG_PREC_DN_4_5, 4, 5, false, "g_imgPrecTable[offset] == EQ_DN(4, 5, a)"},
    {IMG_PREC_UP_6_5, 6, 5, true, "g_imgPrecTable[offset] == EQ_UP(6, 5, a)"},
    {IMG_PREC_UP_8_5, 8, 5, true, "g_imgPrecTable[offset] == EQ_UP(8, 5, a)"},
    {IMG_PREC_DN_4_6, 4, 6, false, "g_imgPrecTable[offset] == EQ_DN(4, 6, a)"},
    {IMG_PREC_DN_5_6, 5, 6, false, "g_imgPrecTable[offset] == EQ_DN(5, 6, a)"},
    {IMG_PREC_UP_8_6, 8, 6, true, "g_imgPrecTable[offset] == EQ_UP(8, 6, a)"},
    {IMG_PREC_DN_4_8, 4, 8, false, "g_imgPrecTable[offset] == EQ_DN(4, 8, a)"},
    {IMG_PREC_DN_5_8, 5, 8, false, "g_imgPrecTable[offset] == EQ_DN(5, 8, a)"},
    {IMG_PREC_DN_6_8, 6, 8, false, "g_imgPrecTable[offset] == EQ_DN(6, 8, a)"},
};

constexpr u32 IPrecValue(const IPrecRow& row, u32 a) {
  return row.up ? EqUp(row.m, row.n, a) : EqDn(row.m, row.n, a);
}

struct IPrecTable {
  u32 v[1104];
};

constexpr IPrecTable IBuildPrec() {
  IPrecTable t{};
  for (const IPrecRow& row : s_precRows)
    for (u32 a = 0; a < (1u << row.n); ++a)
      t.v[row.first + a] = IPrecValue(row, a);
  return t;
}

struct IBlendTable {
  u32 v[16][256];
};

constexpr IBlendTable IBuildBlend() {
  IBlendTable t{};
  for (u32 a = 0; a < 8; ++a)
    for (u32 v = 0; v < 256; ++v) {
      t.v[a][v] = (v * a + 8) / 15;
      t.v[15 - a][v] = v - t.v[a][v];
    }
  return t;
}

constexpr IPrecTable s_prec = IBuildPrec();
constexpr IBlendTable s_blend = IBuildBlend();

bool IFormatValid(GrPixelFormat format) {
  ASSERT(format < GR_FORMATS);
  return format < GR_FORMATS;
}

u32 IMaskOfWidth(u32 width) {
  return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

void IWidthsToMasks(u32 masks[4], GrPixelFormat format) {
  if (format == GR_FORMAT_AL_8) {
    masks[0] = 0, masks[1] = 0, masks[2] = 0xFF, masks[3] = 0xFF;
    return;
  }
  if (format == GR_FORMAT_VU_88) {
    masks[0] = 0, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0;
    return;
  }
  if (format == GR_FORMAT_R_32F) {
    masks[0] = masks[1] = masks[2] = masks[3] = 0;
    return;
  }
  u32 shift = 0;
  for (int c = 0; c < 4; ++c) {
    u32 width = s_formats[format].widths[c];
    masks[c] = width ? IMaskOfWidth(width) << shift : 0;
    shift += width;
  }
}

u32 IWiden(u32 width, u32 field) {
  switch (width) {
    case 0:
      return 255;
    case 1:
      return field ? 255 : 0;
    case 4:
      return ImgUp4(field);
    case 5:
      return ImgUp5(field);
    case 6:
      return ImgUp6(field);
    default:
      return field & 0xFF;
  }
}

u32 INarrow(u32 width, u32 byte) {
  switch (width) {
    case 1:
      return byte >> 7;
    case 4:
      return ImgDn4(byte);
    case 5:
      return ImgDn5(byte);
    case 6:
      return ImgDn6(byte);
    default:
      return byte;
  }
}

struct IStartupChecks {
  IStartupChecks() {
    ImgPrecCheck();
    ImgAlphaCheck();
  }
} s_startupChecks;

}  // namespace

const u32 (&g_imgPrecTable)[1104] = s_prec.v;
const u32 (&g_alphaBlendTable)[16][256] = s_blend.v;
const u32 g_alphaExpandTable[16] = {
    0x00000000, 0x11000000, 0x22000000, 0x33000000, 0x44000000, 0x55000000, 0x66000000, 0x77000000,
    0x88000000, 0x99000000, 0xAA000000, 0xBB000000, 0xCC000000, 0xDD000000, 0xEE000000, 0xFF000000,
};

u32 ImgFmtClassify(GrPixelFormat format) {
  return IFormatValid(format) ? s_flags[format] : 0;
}

const char16_t* ImgFmtGetName(GrPixelFormat format) {
  return IFormatValid(format) ? s_formats[format].name : u"";
}

u32 ImgFmtGetBitCount(GrPixelFormat format) {
  return IFormatValid(format) ? s_formats[format].bitCount : 0;
}

u32 ImgFmtGetAlphaBits(GrPixelFormat format) {
  return IFormatValid(format) ? s_formats[format].alphaBits : 0;
}

Coord2u* ImgFmtGetBlockSize(Coord2u* blockSize, GrPixelFormat format) {
  u32 side = IFormatValid(format) ? s_formats[format].blockSide : 1;
  blockSize->x = side;
  blockSize->y = side;
  return blockSize;
}

u32* ImgFmtGetMasks(u32 masks[4], GrPixelFormat format) {
  if (IFormatValid(format))
    IWidthsToMasks(masks, format);
  return masks;
}

GrPixelFormat ImgFmtFromMasks(const u32 masks[4], bool luminance) {
  u32 wanted = luminance ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
  for (u32 f = 0; f < GR_FORMATS; ++f) {
    if (!(s_flags[f] & wanted))
      continue;
    u32 have[4];
    IWidthsToMasks(have, GrPixelFormat(f));
    if (have[0] == masks[0] && have[1] == masks[1] && have[2] == masks[2] && have[3] == masks[3])
      return GrPixelFormat(f);
  }
  return GR_FORMATS;
}

u32 ImgFmtConvertPixel(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 value) {
  ASSERT(destFormat < GR_FORMATS);
  ASSERT(sourceFormat < GR_FORMATS);
  if (destFormat >= GR_FORMATS || sourceFormat >= GR_FORMATS)
    return 0;
  ASSERT(s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));
  ASSERT(s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));

  // Unpack into bytes blue, green, red, alpha.
  u32 bytes[4];
  u32 shift = 0;
  for (int c = 0; c < 4; ++c) {
    u32 width = s_formats[sourceFormat].widths[c];
    u32 field = width ? (value >> shift) & IMaskOfWidth(width) : 0;
    bytes[c] = IWiden(width, field);
    shift += width;
  }
  if (sourceFormat == GR_FORMAT_AL_8)
    bytes[3] = bytes[2];

  bool sourceLum = s_flags[sourceFormat] & IMG_FMT_PACKED_LUMINANCE;
  bool destLum = s_flags[destFormat] & IMG_FMT_PACKED_LUMINANCE;
  if (sourceLum && !destLum) {
    bytes[0] = bytes[1] = bytes[2];
  } else if (destLum && !sourceLum) {
    u32 l = (bytes[0] + bytes[1] + bytes[2]) / 3;
    bytes[0] = bytes[1] = bytes[2] = l;
  }

  u32 result = 0;
  shift = 0;
  for (int c = 0; c < 4; ++c) {
    u32 width = s_formats[destFormat].widths[c];
    if (width)
      result |= INarrow(width, bytes[c]) << shift;
    shift += width;
  }
  return result;
}

u32 ImgCalcLevelCount(const Coord2u& dims) {
  ASSERT(dims.x);
  ASSERT(dims.y);
  u32 m = std::max(dims.x, dims.y);
  if (!m)
    return 0;
  u32 h = 31 - __builtin_clz(m);
  u32 count = h + 1;
  if (h > 0 && !MathIsPow2(m) && (m & (1u << (h - 1))))
    ++count;
  return count;
}

u64 ImgCalcLevelSize64(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 level) {
  for (u32 multiple : {blockSize.x, blockSize.y}) {
    ASSERT(multiple);
    ASSERT(MathIsPow2(multiple));
  }
  u64 w = level < 32 ? std::max<u64>(1, dims.x >> level) : 1;
  u64 h = level < 32 ? std::max<u64>(1, dims.y >> level) : 1;
  w = (w + blockSize.x - 1) & ~u64(blockSize.x - 1);
  h = (h + blockSize.y - 1) & ~u64(blockSize.y - 1);
  // Up to 2^64 pixels times 32 bits: formed wider and saturated, so that
  // an impossible size never wraps to a small one.
  unsigned __int128 bytes = (unsigned __int128)(w * h) * bitCount / 8;
  if (w && h > ~u64(0) / w)
    return ~u64(0);
  return bytes > ~u64(0) ? ~u64(0) : u64(bytes);
}

u32 ImgCalcLevelSize(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 level) {
  return u32(ImgCalcLevelSize64(bitCount, blockSize, dims, level));
}

u32 ImgCalcFormatLevelSize(GrPixelFormat format, const Coord2u& dims, u32 level) {
  if (!IFormatValid(format))
    return 0;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgCalcLevelSize(s_formats[format].bitCount, block, dims, level);
}

u32 ImgColorUnpremultiply(u32 value) {
  u32 a = value >> 24;
  if (!a)
    return value;
  u32 result = value & 0xFF000000;
  for (u32 shift = 0; shift < 24; shift += 8) {
    u32 c = (value >> shift) & 0xFF;
    result |= std::min(255u, c * 255 / a) << shift;
  }
  return result;
}

void ImgPrecCheck() {
  for (const IPrecRow& row : s_precRows)
    for (u32 a = 0; a < (1u << row.n); ++a)
      ASSERTMSG(g_imgPrecTable[row.first + a] == IPrecValue(row, a), row.text);
}

void ImgAlphaCheck() {
  for (u32 alpha = 0; alpha < 8; ++alpha)
    for (u32 value = 0; value < 256; ++value) {
      ASSERTMSG(g_alphaBlendTable[alpha][value] == (value * alpha + 0x8) / 0xf,
                "g_alphaBlendTable[alpha][value] == (value * alpha + 0x8) / 0xf");
      ASSERTMSG(g_alphaBlendTable[0xf - alpha][value] == value - g_alphaBlendTable[alpha][value],
                "g_alphaBlendTable[0xf - alpha][value] == value - g_alphaBlendTable[alpha][value]");
    }
  for (u32 alpha = 0; alpha < 16; ++alpha)
    ASSERTMSG(g_alphaExpandTable[alpha] == 0x11000000 * alpha,
              "g_alphaExpandTable[alpha] == 0x11000000 * alpha");
}
