#include "engine/gr/img/imgadj.h"

#include <cstring>
#include <vector>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace {

using imgtest::Argb;
using imgtest::Image;

ImgColorMatrix Identity() {
  ImgColorMatrix m;
  ImgColorMatrixIdentity(&m);
  return m;
}

TEST(ImgAdjust, BrightnessAndContrast) {
  struct Row {
    const char* what;
    float brightness, contrast;
    u32 in, out;
  };
  const Row rows[] = {
      {"brightness 0.5 adds 128", 0.5f, 1.0f, Argb(0x80, 0x10, 0x20, 0x30),
       Argb(0x80, 0x90, 0xA0, 0xB0)},
      {"contrast 0 gives 128", 0.0f, 0.0f, Argb(0x12, 0xFF, 0x00, 0x37),
       Argb(0x12, 0x80, 0x80, 0x80)},
      {"results clamp", 0.5f, 1.0f, Argb(0xFF, 0xF0, 0x00, 0x90), Argb(0xFF, 0xFF, 0x80, 0xFF)},
      {"contrast pivots about 128", 0.0f, 2.0f, Argb(0, 0x90, 0x70, 0x80),
       Argb(0, 0xA0, 0x60, 0x80)},
  };
  for (const Row& row : rows) {
    u32 pixel = row.in;
    u8* levels[1] = {reinterpret_cast<u8*>(&pixel)};
    ImgColorMatrix m = Identity();
    ImgAdjustBrightnessContrast(row.brightness, row.contrast, &m);
    ImgAdjustApply(levels, GR_FORMAT_ARGB_8888, {1, 1}, 1, &m);
    EXPECT_EQ(row.out, pixel) << row.what;
  }
}

TEST(ImgAdjust, IdentityKeepsDecodedColours) {
  const GrPixelFormat formats[] = {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444,
                                   GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_888,   GR_FORMAT_RGB_565,
                                   GR_FORMAT_RGB_555,   GR_FORMAT_AL_88,     GR_FORMAT_AL_44,
                                   GR_FORMAT_L_8,       GR_FORMAT_DXT1,      GR_FORMAT_DXT2,
                                   GR_FORMAT_DXT3,      GR_FORMAT_DXT4,      GR_FORMAT_DXT5};
  u32 seed = 1;
  for (GrPixelFormat format : formats) {
    Image image(format, {8, 8}, 0);
    image.Randomise(seed++);
    // The colour half of DXT2 to DXT5 blocks is read in four-colour mode,
    // which the recolouring keeps (colour 0 > colour 1).
    if (format >= GR_FORMAT_DXT2)
      for (u32 l = 0; l < image.levels; ++l)
        for (u32 b = 0; b < image.LevelBytes(l) / 16; ++b)
          image.bits[l][16 * b + 9] |= 0x80, image.bits[l][16 * b + 11] &= 0x7F;
    std::vector<std::vector<u32>> before;
    for (u32 l = 0; l < image.levels; ++l)
      before.push_back(image.Decode(l));
    ImgColorMatrix m = Identity();
    ImgAdjustApply(image.bits, format, image.dims, image.levels, &m);
    for (u32 l = 0; l < image.levels; ++l)
      EXPECT_EQ(before[l], image.Decode(l)) << format << " level " << l;
  }
  // RGB 555 loses its bit 15; a DXT5 block with colour 0 < colour 1 has its
  // endpoints exchanged and every index's low bit flipped.
  u16 pixel = 0x8123;
  u8* levels[1] = {reinterpret_cast<u8*>(&pixel)};
  ImgColorMatrix m = Identity();
  ImgAdjustApply(levels, GR_FORMAT_RGB_555, {1, 1}, 1, &m);
  EXPECT_EQ(0x0123, pixel);
  u32 block[4] = {0, 0, 0xF800001F, 0x1B1B1B1B};
  levels[0] = reinterpret_cast<u8*>(block);
  ImgAdjustApply(levels, GR_FORMAT_DXT5, {4, 4}, 1, &m);
  EXPECT_EQ(0x001FF800u, block[2]);
  EXPECT_EQ(0x1B1B1B1Bu ^ 0x55555555u, block[3]);
}

TEST(ImgAdjust, Dxt1Modes) {
  // A four-colour block whose endpoints become equal ends with all indices 0.
  u32 block[2] = {0x0800F800, 0x12345678};
  u8* levels[1] = {reinterpret_cast<u8*>(block)};
  ImgColorMatrix m = Identity();
  ImgAdjustScaleRgb(0, 0, 0, &m);
  ImgAdjustApply(levels, GR_FORMAT_DXT1, {4, 4}, 1, &m);
  EXPECT_EQ(0u, block[0]);
  EXPECT_EQ(0u, block[1]);
  // A three-colour block stays three-colour; its index-3 texels stay transparent.
  u32 three[2] = {0xF800001F, 0xC0C0C0C6};  // colour 0 blue < colour 1 red
  levels[0] = reinterpret_cast<u8*>(three);
  m = Identity();
  ImgAdjustScaleRgb(1, 1, 0, &m);  // red becomes black, below blue: the endpoints swap
  ImgAdjustApply(levels, GR_FORMAT_DXT1, {4, 4}, 1, &m);
  EXPECT_LE(three[0] & 0xFFFF, three[0] >> 16);
  u32 pixels[16];
  ImgDxtDecodeBlock(pixels, three, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
  for (u32 i = 0; i < 16; ++i)
    EXPECT_EQ(((0xC0C0C0C6u >> (2 * i)) & 3) == 3 ? 0u : 255u, pixels[i] >> 24) << i;
  // Texels on the blue endpoint stay blue, those on the red one are black.
  EXPECT_EQ(0xFF0000FFu, pixels[2]);
  EXPECT_EQ(0xFF000000u, pixels[1]);
}

TEST(ImgAdjust, HueSaturationAndLuminance) {
  u32 pixel = Argb(0xFF, 0xC0, 0x40, 0x20);
  u8* levels[1] = {reinterpret_cast<u8*>(&pixel)};
  ImgColorMatrix m = Identity();
  ImgAdjustHueSaturation(0, 1, 1, &m);
  ImgAdjustApply(levels, GR_FORMAT_ARGB_8888, {1, 1}, 1, &m);
  EXPECT_NEAR(0xC0, int((pixel >> 16) & 255), 1);
  EXPECT_NEAR(0x40, int((pixel >> 8) & 255), 1);
  EXPECT_NEAR(0x20, int(pixel & 255), 1);
  m = Identity();
  ImgAdjustHueSaturation(1.0f, 0, 1, &m);  // no saturation: grey
  ImgAdjustApply(levels, GR_FORMAT_ARGB_8888, {1, 1}, 1, &m);
  EXPECT_NEAR(int((pixel >> 16) & 255), int(pixel & 255), 1);
  EXPECT_NEAR(int((pixel >> 8) & 255), int(pixel & 255), 1);
  // Luminance formats take the luma of the result; AL 88 keeps its alpha.
  u16 al = 0x7710;
  levels[0] = reinterpret_cast<u8*>(&al);
  m = Identity();
  ImgAdjustBrightnessContrast(0.25f, 1, &m);
  ImgAdjustApply(levels, GR_FORMAT_AL_88, {1, 1}, 1, &m);
  EXPECT_EQ(0x7750, al);
}

TEST(ImgAdjust, Refusals) {
  u32 pixel = 0x12345678;
  u8* levels[1] = {reinterpret_cast<u8*>(&pixel)};
  ImgColorMatrix m = Identity();
  EXPECT_ASSERT(ImgAdjustApply(levels, GR_FORMAT_R_32F, {1, 1}, 1, &m), "adj");
  EXPECT_ASSERT(ImgAdjustApply(levels, GR_FORMAT_A_8, {1, 1}, 1, &m),
                "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)");
  EXPECT_EQ(0x12345678u, pixel);
}

}  // namespace
