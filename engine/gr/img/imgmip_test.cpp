#include "engine/gr/img/imgmip.h"

#include <cstring>
#include <vector>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace imgmip_test {

namespace {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Runs one filter step on explicit pixels; returns the output level.
template <typename T>
std::vector<T> Step(GrPixelFormat format, const std::vector<T>& src, Coord2u srcDims) {
  Coord2u next = {std::max(1u, srcDims.x / 2), std::max(1u, srcDims.y / 2)};
  std::vector<T> dst(next.x * next.y);
  std::vector<T> source = src;
  u8* levels[2] = {reinterpret_cast<u8*>(source.data()), reinterpret_cast<u8*>(dst.data())};
  ImgMipGenerate(levels, format, srcDims, nullptr, 1, 2);
  return dst;
}

TEST(ImgMip, FilterArithmetic) {
  struct Row {
    const char* what;
    GrPixelFormat format;
    Coord2u dims;
    std::vector<u32> src;
    u32 expected;
  };
  const Row rows[] = {
      {"ShrinkX weights colour by alpha",
       GR_FORMAT_ARGB_8888,
       {2, 1},
       {Argb(255, 200, 0, 0), Argb(0, 0, 0, 0)},
       Argb(127, 200, 0, 0)},
      {"equal alphas take the rounded mean",
       GR_FORMAT_ARGB_8888,
       {2, 2},
       {Argb(0, 1, 2, 3), Argb(0, 2, 2, 3), Argb(0, 2, 3, 3), Argb(0, 2, 3, 4)},
       Argb(0, 2, 3, 3)},
      {"ShrinkY",
       GR_FORMAT_ARGB_8888,
       {1, 2},
       {Argb(100, 10, 20, 30), Argb(100, 11, 21, 31)},
       Argb(100, 11, 21, 31)},
      {"mixed alphas over four",
       GR_FORMAT_ARGB_8888,
       {2, 2},
       {Argb(255, 255, 0, 0), Argb(1, 0, 255, 0), Argb(0, 0, 0, 255), Argb(0, 0, 0, 255)},
       Argb(64, 254, 0, 0)},
      {"XRGB weights by its top byte",
       GR_FORMAT_XRGB_8888,
       {2, 1},
       {Argb(3, 40, 0, 0), Argb(1, 0, 0, 0)},
       Argb(2, 30, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<u32> out = Step(row.format, row.src, row.dims);
    EXPECT_EQ(out[0], row.expected);
  }

  struct Row16 {
    const char* what;
    GrPixelFormat format;
    Coord2u dims;
    std::vector<u16> src;
    u16 expected;
  };
  const Row16 rows16[] = {
      {"1555 one opaque pixel: its colour, alpha off",
       GR_FORMAT_ARGB_1555,
       {2, 2},
       {0x8000 | 10 << 10 | 3, 0x7FFF, 0x1234, 0x0421},
       10 << 10 | 3},
      {"1555 two opaque pixels: truncated mean, alpha on",
       GR_FORMAT_ARGB_1555,
       {2, 2},
       {0x8000 | 10 << 10 | 3, 0x8000 | 13 << 10 | 4, 0x7FFF, 0x7FFF},
       0x8000 | 11 << 10 | 3},
      {"1555 two pixels, one opaque: copied",
       GR_FORMAT_ARGB_1555,
       {2, 1},
       {0x1234, 0x8765},
       0x8765},
      {"1555 equal alpha bits: rounded mean", GR_FORMAT_ARGB_1555, {2, 1}, {1, 2}, 2},
      {"555 never sets bit 15", GR_FORMAT_RGB_555, {2, 1}, {0xFFFF, 0xFFFF}, 0x7FFF},
      {"565 means each field at its width",
       GR_FORMAT_RGB_565,
       {2, 2},
       {0xFFFF, 0x0000, 0x0000, 0x0000},
       8 << 11 | 16 << 5 | 8},
      {"4444 weighted at 4 bits", GR_FORMAT_ARGB_4444, {2, 1}, {0xF00F, 0x10F0}, 0x800E},
      {"AL 88 weighs luminance by alpha", GR_FORMAT_AL_88, {2, 1}, {0xFF10, 0x0190}, 0x8010},
  };
  for (const Row16& row : rows16) {
    SCOPED_TRACE(row.what);
    std::vector<u16> out = Step(row.format, row.src, row.dims);
    EXPECT_EQ(out[0], row.expected);
  }

  std::vector<u8> rgb = {10, 20, 30, 11, 21, 31};
  std::vector<u8> out(3);
  u8* levels[2] = {rgb.data(), out.data()};
  ImgMipGenerate(levels, GR_FORMAT_RGB_888, {2, 1}, nullptr, 1, 2);
  EXPECT_EQ(out, (std::vector<u8>{11, 21, 31}));
}

TEST(ImgMip, ChainsOfNonSquareSizes) {
  // Every level of each chain is filled from the one before; 1-wide and
  // 1-high levels shrink along one axis only.
  struct Row {
    Coord2u dims;
    u32 levels;
  };
  const Row rows[] = {{{8, 2}, 4}, {{1, 8}, 4},  {{4, 1}, 3},
                      {{2, 1}, 2}, {{16, 4}, 5}, {{1, 1}, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dims.x << " x " << row.dims.y);
    ASSERT_EQ(ImgCalcLevelCount(row.dims), row.levels);
    u8** bits = ImgMemAlloc(GR_FORMAT_L_8, row.dims, 0, nullptr);
    // Level 0 holds 4 x + 24 y; every later level must hold the mean of the
    // level-0 pixels it covers.
    for (u32 y = 0; y < row.dims.y; ++y)
      for (u32 x = 0; x < row.dims.x; ++x)
        bits[0][y * row.dims.x + x] = u8(4 * x + 24 * y);
    memset(bits[row.levels - 1], 0xEE, 1);
    ImgMipGenerate(bits, GR_FORMAT_L_8, row.dims, nullptr, 1, row.levels);
    for (u32 level = 1; level < row.levels; ++level) {
      u32 w = std::max(1u, row.dims.x >> level), h = std::max(1u, row.dims.y >> level);
      u32 fx = row.dims.x / w, fy = row.dims.y / h;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          double mean = 4 * (x * fx + (fx - 1) / 2.0) + 24 * (y * fy + (fy - 1) / 2.0);
          EXPECT_NEAR(bits[level][y * w + x], mean, 1.0) << level << " " << x << " " << y;
        }
    }
    FREE(bits);
  }
}

TEST(ImgMip, PitchesAndProvidedLevels) {
  // 4 x 2 ARGB source with 8 bytes of padding per row; 2 x 1 output with 4.
  std::vector<u32> src(2 * 6, 0xABABABAB), dst(3, 0xCDCDCDCD);
  const u32 pixels[8] = {Argb(255, 0, 0, 0),  Argb(255, 4, 0, 0), Argb(255, 8, 0, 0),
                         Argb(255, 12, 0, 0), Argb(255, 0, 4, 0), Argb(255, 4, 4, 0),
                         Argb(255, 8, 4, 0),  Argb(255, 12, 4, 0)};
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 4; ++x)
      src[y * 6 + x] = pixels[y * 4 + x];
  u8* levels[2] = {reinterpret_cast<u8*>(src.data()), reinterpret_cast<u8*>(dst.data())};
  const u32 pitches[2] = {24, 12};
  ImgMipGenerate(levels, GR_FORMAT_ARGB_8888, {4, 2}, pitches, 1, 2);
  EXPECT_EQ(dst[0], Argb(255, 2, 2, 0));
  EXPECT_EQ(dst[1], Argb(255, 10, 2, 0));
  EXPECT_EQ(dst[2], 0xCDCDCDCDu);
  EXPECT_EQ(src[4], 0xABABABABu);

  // Provided equal to requested writes nothing.
  dst.assign(3, 0x11111111);
  ImgMipGenerate(levels, GR_FORMAT_ARGB_8888, {4, 2}, pitches, 2, 2);
  EXPECT_EQ(dst[0], 0x11111111u);
}

TEST(ImgMip, CallerErrors) {
  std::vector<u8> a(64), b(64), c(64);
  u8* levels[3] = {a.data(), b.data(), c.data()};
  EXPECT_ASSERT(ImgMipGenerate(levels, GR_FORMAT_P_8, {4, 4}, nullptr, 1, 2),
                "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
  EXPECT_ASSERT(ImgMipGenerate(levels, GR_FORMAT_L_8, {4, 4}, nullptr, 0, 2), "levelsProvided");
  EXPECT_ASSERT(ImgMipGenerate(levels, GR_FORMAT_L_8, {4, 4}, nullptr, 3, 2),
                "levelsProvided <= levelsRequested");
  for (GrPixelFormat f : {GR_FORMAT_R_32F, GR_FORMAT_VU_88, GR_FORMAT_DXTN})
    EXPECT_ASSERT(ImgMipGenerate(levels, f, {4, 4}, nullptr, 1, 2), "shrink");
  EXPECT_ASSERT(ImgMipGenerate(levels, GR_FORMAT_L_8, {6, 4}, nullptr, 1, 3),
                "(prevDims.x == 1) || !(prevDims.x & 1)");
  EXPECT_ASSERT(ImgMipGenerate(levels, GR_FORMAT_L_8, {1, 1}, nullptr, 1, 2),
                "prevDims.y > nextDims.y");
}

TEST(ImgMip, AverageHelpers) {
  EXPECT_EQ(ImgMipAverage2(Argb(255, 200, 0, 0), Argb(0, 0, 0, 0)), Argb(127, 200, 0, 0));
  EXPECT_EQ(ImgMipAverage4(Argb(9, 1, 1, 1), Argb(9, 2, 2, 2), Argb(9, 2, 2, 2), Argb(9, 2, 2, 2)),
            Argb(9, 2, 2, 2));
}

}  // namespace

}  // namespace imgmip_test
