#include "engine/gr/grimage.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace {

struct Image {
  u8** bits = nullptr;
  u32* palette = nullptr;
  ~Image() { GrImageFree(bits); }
};

TEST(GrImage, WritersAreChosenByTheExtensionOfTheName) {
  Image image;
  image.bits = GrImageAlloc(GR_FORMAT_RGB_888, {8, 8}, 1, nullptr);
  std::memset(image.bits[0], 0x33, 8 * 8 * 3);
  struct Case {
    const char16_t* name;
    bool written;
    const char* magic;  // the first bytes of the file
  };
  const Case cases[] = {
      {u"shot.BMP", true, "BM"},  {u"dir.x/shot.bmp", true, "BM"}, {u"shot.rle", true, "BM"},
      {u"bmp", true, "BM"},       {u"shot.gif", false, ""},        {u"shotbmp", false, ""},
      {u"shot.", false, ""},
  };
  for (const Case& c : cases) {
    TArray<u8> data;
    data.Push(9);  // emptied first
    u32 result = GrImageWrite(data, c.name, image.bits, nullptr, GR_FORMAT_RGB_888, {8, 8}, 1);
    EXPECT_EQ(result != 0, c.written);
    if (c.written) {
      ASSERT_GE(data.Count(), 2u);
      EXPECT_EQ(0, std::memcmp(data.Ptr(), c.magic, 2));
    }
  }
  // A run-length BMP of a paletted image is shorter than the plain one.
  Image paletted;
  paletted.bits = GrImageAlloc(GR_FORMAT_P_8, {16, 16}, 1, &paletted.palette);
  std::memset(paletted.bits[0], 7, 256);
  std::memset(paletted.palette, 0xFF, 1024);
  TArray<u8> plain, rle;
  GrImageWrite(plain, u"a.bmp", paletted.bits, paletted.palette, GR_FORMAT_P_8, {16, 16}, 1);
  GrImageWrite(rle, u"a.rle", paletted.bits, paletted.palette, GR_FORMAT_P_8, {16, 16}, 1);
  EXPECT_LT(rle.Count(), plain.Count());
}

// A paletted PCX file whose palette does or does not carry alpha.
std::vector<u8> PalettedFile(u32 alpha) {
  u32* palette = nullptr;
  u8** bits = GrImageAlloc(GR_FORMAT_P_8, {8, 8}, 1, &palette);
  for (u32 i = 0; i < 256; ++i) palette[i] = (alpha << 24) | (i * 0x010101);
  for (u32 i = 0; i < 64; ++i) bits[0][i] = u8(i);
  TArray<u8> data;
  EXPECT_NE(GrImageWrite(data, u"p.bmp", bits, palette, GR_FORMAT_P_8, {8, 8}, 1), 0u);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

TEST(GrImage, ReadingByContentMakesPalettedImagesDirect) {
  const std::vector<u8> file = PalettedFile(255);
  Image image;
  GrPixelFormat format;
  Coord2u dims;
  u32 levels = 0;
  ASSERT_TRUE(GrImageRead(u32(file.size()), file.data(), &image.bits, nullptr, &format, &dims,
                          &levels));
  EXPECT_EQ(format, GR_FORMAT_RGB_888);
  EXPECT_EQ(dims.x, 8u);
  EXPECT_EQ(levels, 1u);
  // The block holds the full chain, so a texture can adopt it.
  EXPECT_TRUE(ImgMemValidate(image.bits, format, dims, 4, nullptr));
  EXPECT_EQ(image.bits[0][3 * 5], 5);  // pixel 5 through the palette

  // Asking for the format only still decides it by the palette.
  ASSERT_TRUE(GrImageRead(u32(file.size()), file.data(), nullptr, nullptr, &format, nullptr,
                          nullptr));
  EXPECT_EQ(format, GR_FORMAT_RGB_888);

  // With the palette asked for the image stays paletted.
  Image paletted;
  ASSERT_TRUE(GrImageRead(u32(file.size()), file.data(), &paletted.bits, &paletted.palette,
                          &format, nullptr, nullptr));
  EXPECT_EQ(format, GR_FORMAT_P_8);
  EXPECT_NE(paletted.palette, nullptr);
}

TEST(GrImage, UnknownContentClearsEveryOutput) {
  const u8 junk[16] = {1, 2, 3};
  const std::vector<u8> file = PalettedFile(255);
  struct Case {
    const void* data;
    u32 bytes;
  };
  for (const Case& c : {Case{nullptr, 0}, Case{junk, sizeof(junk)}, Case{file.data(), 0},
                        Case{file.data(), 20}}) {
    u8** bits = reinterpret_cast<u8**>(1);
    GrPixelFormat format = GR_FORMAT_DXT1;
    Coord2u dims = {3, 3};
    u32 levels = 3;
    EXPECT_FALSE(GrImageRead(c.bytes, c.data, &bits, nullptr, &format, &dims, &levels));
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(format, GR_FORMATS);
    EXPECT_EQ(dims.x, 0u);
    EXPECT_EQ(levels, 0u);
  }
  EXPECT_FALSE(GrImageReadFile(u"/nowhere/at/all.bmp", nullptr, nullptr, nullptr, nullptr,
                               nullptr));
}

TEST(GrImage, DdsReaderTakesOnlyCubeMaps) {
  Image image;
  image.bits = GrImageAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 0, nullptr);
  TArray<u8> data;
  ASSERT_NE(GrImageWrite(data, u"a.dds", image.bits, nullptr, GR_FORMAT_ARGB_8888, {8, 8}, 0), 0u);
  u8*** faces = reinterpret_cast<u8***>(1);
  GrPixelFormat format = GR_FORMAT_DXT1;
  EXPECT_FALSE(GrImageReadDds(data.Count(), data.Ptr(), &faces, &format, nullptr, nullptr));
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(format, GR_FORMATS);
}

TEST(GrImage, BlitsIntoCompressedImagesMustBeBlockAligned) {
  Image dest, source;
  dest.bits = GrImageAlloc(GR_FORMAT_DXT1, {16, 16}, 1, nullptr);
  source.bits = GrImageAlloc(GR_FORMAT_DXT1, {16, 16}, 1, nullptr);
  std::memset(dest.bits[0], 0, 128);
  std::memset(source.bits[0], 0xAB, 128);
  EXPECT_ASSERT(GrImageBlt(dest.bits, nullptr, GR_FORMAT_DXT1, {2, 0}, {16, 16}, source.bits,
                           nullptr, GR_FORMAT_DXT1, {0, 0, 4, 4}, {16, 16}, 1, 0),
                "!((destPos.x | destDims.x) & (destBlock.x - 1))");
  for (u32 i = 0; i < 128; ++i) ASSERT_EQ(dest.bits[0][i], 0) << i;
  GrImageBlt(dest.bits, nullptr, GR_FORMAT_DXT1, {4, 0}, {16, 16}, source.bits, nullptr,
             GR_FORMAT_DXT1, {0, 0, 4, 4}, {16, 16}, 1, 0);
  EXPECT_EQ(dest.bits[0][8], 0xAB);  // the second block of the first row
  EXPECT_EQ(dest.bits[0][0], 0);
}

TEST(GrImage, MipGenerationFillsTheMissingLevels) {
  Image image;
  image.bits = GrImageAlloc(GR_FORMAT_RGB_565, {256, 256}, 0, nullptr);
  const u32 levels = GrImageCalcLevelCount({256, 256});
  ASSERT_EQ(levels, 9u);
  for (u32 l = 0; l < levels; ++l) {
    u32 side = 256 >> l;
    std::memset(image.bits[l], l ? 0 : 0xFF, side * side * 2);
  }
  GrImageGenerateMips(image.bits, nullptr, GR_FORMAT_RGB_565, {256, 256}, 1, 0, 0.5f);
  for (u32 l = 1; l < levels; ++l) {
    EXPECT_EQ(image.bits[l][0], 0xFF) << l;
    EXPECT_EQ(image.bits[l][1], 0xFF) << l;
  }
}

TEST(GrImage, ScalingConvertsThroughArgb) {
  Image dest, source;
  source.bits = GrImageAlloc(GR_FORMAT_XRGB_8888, {4, 4}, 1, nullptr);
  for (u32 i = 0; i < 16; ++i) reinterpret_cast<u32*>(source.bits[0])[i] = 0xFF00FF00;
  dest.bits = GrImageAlloc(GR_FORMAT_RGB_565, {8, 8}, 1, nullptr);
  GrImageScale(dest.bits, nullptr, GR_FORMAT_RGB_565, {8, 8}, source.bits, nullptr,
               GR_FORMAT_XRGB_8888, {4, 4}, 0.5f);
  for (u32 i = 0; i < 64; ++i) ASSERT_EQ(reinterpret_cast<u16*>(dest.bits[0])[i], 0x07E0) << i;
}

}  // namespace
