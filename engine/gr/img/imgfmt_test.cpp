#include "engine/gr/img/imgfmt.h"

#include <string>

#include "tools/testing/qvtest.h"

namespace imgfmt_test {

namespace {

// Bytes alpha, red, green, blue into an ARGB 8888 value.
constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

TEST(ImgFmt, DescriptionTable) {
  struct Row {
    GrPixelFormat format;
    const char16_t* name;
    u32 bits;
    u32 alphaBits;
    u32 block;
    u32 flags;
  };
  const Row rows[] = {
      {GR_FORMAT_ARGB_8888, u"ARGB 8888", 32, 8, 1, 0xB2},
      {GR_FORMAT_XRGB_8888, u"XRGB 8888", 32, 8, 1, 0x12},
      {GR_FORMAT_ARGB_1555, u"ARGB 1555", 16, 1, 1, 0x72},
      {GR_FORMAT_RGB_888, u"RGB 888", 24, 0, 1, 0x12},
      {GR_FORMAT_R_32F, u"R 32F", 32, 0, 1, 0x100},
      {GR_FORMAT_AL_8, u"AL 8", 8, 8, 1, 0x1A4},
      {GR_FORMAT_P_8, u"P 8", 8, 1, 1, 0x78},
      {GR_FORMAT_VU_88, u"VU 88", 16, 0, 1, 0x400},
      {GR_FORMAT_DXT1, u"DXT1", 4, 1, 4, 0x71},
      {GR_FORMAT_DXTA, u"DXTA", 4, 4, 4, 0xA1},
      {GR_FORMAT_DXTN, u"DXTN", 8, 0, 4, 0x201},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(std::u16string(ImgFmtGetName(row.format)), row.name);
    EXPECT_EQ(ImgFmtGetBitCount(row.format), row.bits);
    EXPECT_EQ(ImgFmtGetAlphaBits(row.format), row.alphaBits);
    EXPECT_EQ(ImgFmtClassify(row.format), row.flags);
    Coord2u block;
    EXPECT_EQ(ImgFmtGetBlockSize(&block, row.format), &block);
    EXPECT_EQ(block.x, row.block);
    EXPECT_EQ(block.y, row.block);
  }
  EXPECT_ASSERT(ImgFmtClassify(GR_FORMATS), "format < GR_FORMATS");
}

TEST(ImgFmt, MasksAndTheirInverse) {
  struct Row {
    GrPixelFormat format;
    u32 masks[4];
  };
  const Row rows[] = {
      {GR_FORMAT_ARGB_8888, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
      {GR_FORMAT_ARGB_4444, {0xF, 0xF0, 0xF00, 0xF000}},
      {GR_FORMAT_ARGB_1555, {0x1F, 0x3E0, 0x7C00, 0x8000}},
      {GR_FORMAT_RGB_565, {0x1F, 0x7E0, 0xF800, 0}},
      {GR_FORMAT_AL_88, {0, 0, 0xFF, 0xFF00}},
      {GR_FORMAT_AL_8, {0, 0, 0xFF, 0xFF}},
      {GR_FORMAT_A_8, {0, 0, 0, 0xFF}},
      {GR_FORMAT_VU_88, {0, 0xFF00, 0xFF, 0}},
      {GR_FORMAT_R_32F, {0, 0, 0, 0}},
      {GR_FORMAT_DXT5, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    u32 masks[4];
    EXPECT_EQ(ImgFmtGetMasks(masks, row.format), masks);
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(masks[c], row.masks[c]) << c;
  }

  // The lower format wins when two share their masks.
  const u32 xrgb[4] = {0xFF, 0xFF00, 0xFF0000, 0};
  EXPECT_EQ(ImgFmtFromMasks(xrgb, false), GR_FORMAT_XRGB_8888);
  const u32 al8[4] = {0, 0, 0xFF, 0xFF};
  EXPECT_EQ(ImgFmtFromMasks(al8, true), GR_FORMAT_AL_8);
  EXPECT_EQ(ImgFmtFromMasks(al8, false), GR_FORMATS);
  const u32 r565[4] = {0x1F, 0x7E0, 0xF800, 0};
  EXPECT_EQ(ImgFmtFromMasks(r565, false), GR_FORMAT_RGB_565);
  const u32 al88[4] = {0, 0, 0xFF, 0xFF00};
  EXPECT_EQ(ImgFmtFromMasks(al88, true), GR_FORMAT_AL_88);
}

TEST(ImgFmt, ConvertPixel) {
  struct Row {
    GrPixelFormat dest;
    GrPixelFormat source;
    u32 value;
    u32 expected;
  };
  const Row rows[] = {
      {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, Argb(0xFF, 0x80, 0x80, 0x80),
       16 << 11 | 32 << 5 | 16},
      {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, Argb(0x7F, 0xFF, 0xFF, 0xFF), 0x7FFF},
      {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, Argb(0x80, 0, 0, 0), 0x8000},
      {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, Argb(0xFF, 0, 0, 0xFF), 85},
      {GR_FORMAT_ARGB_8888, GR_FORMAT_L_8, 0x40, Argb(0xFF, 0x40, 0x40, 0x40)},
      {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_8, 0x40, Argb(0x40, 0x40, 0x40, 0x40)},
      {GR_FORMAT_ARGB_8888, GR_FORMAT_A_8, 0x40, Argb(0x40, 0xFF, 0xFF, 0xFF)},
      {GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888, Argb(0x12, 0x34, 0x56, 0x78), 0x345678},
      {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, 0x8F31, Argb(0x88, 0xFF, 0x33, 0x11)},
      {GR_FORMAT_ARGB_4444, GR_FORMAT_RGB_565, 0xFFFF, 0xFFFF},
      {GR_FORMAT_AL_44, GR_FORMAT_ARGB_8888, Argb(0xFF, 30, 60, 90), 0xF4},
      {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_88, 0x8020, Argb(0x80, 0x20, 0x20, 0x20)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dest << " from " << row.source);
    EXPECT_EQ(ImgFmtConvertPixel(row.dest, row.source, row.value), row.expected);
  }
  EXPECT_ASSERT(ImgFmtConvertPixel(GR_FORMAT_DXT1, GR_FORMAT_ARGB_8888, 0),
                "s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
  EXPECT_ASSERT(ImgFmtConvertPixel(GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, 0),
                "s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
  EXPECT_ASSERT(ImgFmtConvertPixel(GR_FORMATS, GR_FORMAT_ARGB_8888, 0), "destFormat < GR_FORMATS");
}

TEST(ImgFmt, LevelGeometry) {
  struct CountRow {
    u32 x, y, levels;
  };
  const CountRow counts[] = {{256, 64, 9}, {1, 1, 1},           {6, 1, 4},
                             {5, 5, 3},    {3, 1, 3},           {1, 2, 2},
                             {7, 2, 4},    {0x80000000, 1, 32}, {0xFFFFFFFF, 3, 33}};
  for (const CountRow& row : counts)
    EXPECT_EQ(ImgCalcLevelCount({row.x, row.y}), row.levels) << row.x << " x " << row.y;
  EXPECT_ASSERT(ImgCalcLevelCount({0, 4}), "dims.x");
  EXPECT_ASSERT(ImgCalcLevelCount({4, 0}), "dims.y");

  struct SizeRow {
    u32 bits;
    Coord2u block;
    Coord2u dims;
    u32 level;
    u32 size;
  };
  const SizeRow sizes[] = {
      {4, {4, 4}, {2, 2}, 0, 8},  {32, {1, 1}, {256, 256}, 8, 4}, {32, {1, 1}, {256, 256}, 20, 4},
      {8, {4, 4}, {8, 8}, 3, 16}, {24, {1, 1}, {5, 3}, 0, 45},    {16, {1, 1}, {5, 3}, 1, 4},
  };
  for (const SizeRow& row : sizes)
    EXPECT_EQ(ImgCalcLevelSize(row.bits, row.block, row.dims, row.level), row.size);
  // The product is formed in 64 bits.
  EXPECT_EQ(ImgCalcLevelSize64(32, {1, 1}, {65536, 65536}, 0), u64(1) << 34);
  EXPECT_EQ(ImgCalcLevelSize64(8, {4, 4}, {0xFFFFFFFF, 1}, 0), u64(0x100000000) * 4 * 1);
  EXPECT_ASSERT(ImgCalcLevelSize(32, {0, 1}, {4, 4}, 0), "multiple");
  EXPECT_ASSERT(ImgCalcLevelSize(32, {3, 1}, {4, 4}, 0), "MathIsPow2(multiple)");
  EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_DXT5, {1, 1}, 0), 16u);
}

TEST(ImgFmt, Unpremultiply) {
  EXPECT_EQ(ImgColorUnpremultiply(Argb(0x80, 0x40, 0x20, 0x10)), Argb(0x80, 0x7F, 0x3F, 0x1F));
  EXPECT_EQ(ImgColorUnpremultiply(Argb(0, 0x40, 0x20, 0x10)), Argb(0, 0x40, 0x20, 0x10));
  EXPECT_EQ(ImgColorUnpremultiply(Argb(0x10, 0x40, 0x10, 0x08)), Argb(0x10, 0xFF, 0xFF, 0x7F));
}

TEST(ImgFmt, ConstantTables) {
  ImgPrecCheck();
  ImgAlphaCheck();
  for (u32 v = 0; v < 256; ++v) {
    EXPECT_EQ(g_alphaBlendTable[15][v], v);
    EXPECT_EQ(g_alphaBlendTable[0][v], 0u);
  }
  EXPECT_EQ(g_alphaBlendTable[8][255], 136u);
  // Widening then narrowing gives every low-precision value back.
  for (u32 a = 0; a < 16; ++a)
    EXPECT_EQ(ImgDn4(ImgUp4(a)), a);
  for (u32 a = 0; a < 32; ++a)
    EXPECT_EQ(ImgDn5(ImgUp5(a)), a);
  for (u32 a = 0; a < 64; ++a)
    EXPECT_EQ(ImgDn6(ImgUp6(a)), a);
  EXPECT_EQ(g_imgPrecTable[IMG_PREC_UP_5_4 + 9], 0x13u);
  EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_4_5 + 31], 15u);
  EXPECT_EQ(g_imgPrecTable[IMG_PREC_UP_6_5 + 17], 0x23u);
  EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_5_6 + 63], 31u);
  EXPECT_EQ(g_alphaExpandTable[15], 0xFF000000u);
}

}  // namespace

}  // namespace imgfmt_test
