#include "engine/gr/img/imgfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace imgfile_test {

namespace {

using imgtest::Argb;
using imgtest::Image;
using imgtest::Rng;

std::vector<u8> Bytes(const ImgFileData& data) {
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

std::vector<u8> Write(const char* name, const Image& image, u32 maxLevels = 1) {
  ImgFileData data;
  EXPECT_EQ(
      1u, ImgFileWrite(data, name, image.bits, image.palette, image.format, image.dims, maxLevels))
      << name << " " << image.format;
  return Bytes(data);
}

// Reads a file by content, keeping the palette.
Image Read(const std::vector<u8>& file) {
  Image image;
  u32* palette = nullptr;
  if (!ImgFileRead(file.data(), u32(file.size()), &image.bits, &palette, &image.format, &image.dims,
                   &image.levels))
    return image;
  image.palette = palette;
  return image;
}

void ExpectSameImage(const Image& a, const Image& b, const std::string& what) {
  ASSERT_TRUE(b.bits) << what;
  EXPECT_EQ(a.format, b.format) << what;
  EXPECT_EQ(a.dims.x, b.dims.x) << what;
  EXPECT_EQ(a.dims.y, b.dims.y) << what;
  ASSERT_EQ(a.levels, b.levels) << what;
  for (u32 l = 0; l < a.levels; ++l)
    EXPECT_EQ(a.Level(l), b.Level(l)) << what << " level " << l;
  if (a.palette) {
    ASSERT_TRUE(b.palette) << what;
    EXPECT_EQ(0, memcmp(a.palette, b.palette, 1024)) << what;
  }
}

struct RoundTrip {
  const char* name;
  GrPixelFormat format;
  Coord2u dims;
  u32 levels;
};

// Every writer with every format it carries, read back by content.
const RoundTrip kRoundTrips[] = {
    {"a.bmp", GR_FORMAT_XRGB_8888, {5, 3}, 1}, {"a.bmp", GR_FORMAT_RGB_888, {7, 2}, 1},
    {"a.bmp", GR_FORMAT_RGB_565, {3, 3}, 1},   {"a.bmp", GR_FORMAT_RGB_555, {9, 1}, 1},
    {"a.bmp", GR_FORMAT_P_8, {6, 5}, 1},       {"a.rle", GR_FORMAT_P_8, {33, 7}, 1},
    {"a.pcx", GR_FORMAT_RGB_888, {17, 4}, 1},  {"a.pcx", GR_FORMAT_L_8, {3, 9}, 1},
    {"a.pcx", GR_FORMAT_P_8, {64, 2}, 1},      {"a.dcx", GR_FORMAT_P_8, {16, 8}, 0},
    {"a.dcx", GR_FORMAT_RGB_888, {4, 16}, 3},  {"a.dcx", GR_FORMAT_L_8, {8, 8}, 0},
    {"a.psd", GR_FORMAT_ARGB_8888, {5, 4}, 1}, {"a.psd", GR_FORMAT_RGB_888, {4, 5}, 1},
    {"a.psd", GR_FORMAT_L_8, {3, 3}, 1},       {"a.psd", GR_FORMAT_P_8, {8, 2}, 1},
    {"a.tga", GR_FORMAT_ARGB_8888, {6, 3}, 1}, {"a.tga", GR_FORMAT_ARGB_1555, {5, 5}, 1},
    {"a.tga", GR_FORMAT_RGB_888, {3, 7}, 1},   {"a.tga", GR_FORMAT_RGB_555, {4, 4}, 1},
    {"a.tga", GR_FORMAT_L_8, {9, 2}, 1},       {"a.tga", GR_FORMAT_A_8, {2, 9}, 1},
    {"a.tga", GR_FORMAT_P_8, {16, 16}, 1},     {"a.dds", GR_FORMAT_ARGB_8888, {8, 4}, 0},
    {"a.dds", GR_FORMAT_XRGB_8888, {4, 4}, 0}, {"a.dds", GR_FORMAT_ARGB_4444, {8, 8}, 2},
    {"a.dds", GR_FORMAT_ARGB_1555, {2, 8}, 0}, {"a.dds", GR_FORMAT_RGB_888, {4, 2}, 0},
    {"a.dds", GR_FORMAT_RGB_565, {16, 16}, 0}, {"a.dds", GR_FORMAT_RGB_555, {1, 1}, 0},
    {"a.dds", GR_FORMAT_AL_88, {4, 4}, 0},     {"a.dds", GR_FORMAT_AL_44, {4, 4}, 0},
    {"a.dds", GR_FORMAT_AL_8, {4, 4}, 0},      {"a.dds", GR_FORMAT_L_8, {8, 2}, 0},
    {"a.dds", GR_FORMAT_A_8, {2, 2}, 0},       {"a.dds", GR_FORMAT_VU_88, {4, 8}, 0},
    {"a.dds", GR_FORMAT_DXT1, {16, 8}, 0},     {"a.dds", GR_FORMAT_DXT2, {8, 8}, 0},
    {"a.dds", GR_FORMAT_DXT3, {4, 4}, 0},      {"a.dds", GR_FORMAT_DXT4, {8, 4}, 0},
    {"a.dds", GR_FORMAT_DXT5, {32, 32}, 0},    {"a.dds", GR_FORMAT_DXTA, {8, 8}, 0},
    {"a.dds", GR_FORMAT_DXTL, {4, 16}, 0},     {"a.dds", GR_FORMAT_DXTN, {8, 8}, 0},
    {"a.atex", GR_FORMAT_DXT1, {16, 8}, 0},    {"a.atex", GR_FORMAT_DXT2, {8, 8}, 0},
    {"a.atex", GR_FORMAT_DXT3, {8, 16}, 0},    {"a.atex", GR_FORMAT_DXT4, {4, 4}, 0},
    {"a.atex", GR_FORMAT_DXT5, {32, 8}, 0},    {"a.atex", GR_FORMAT_DXTA, {8, 8}, 0},
    {"a.atex", GR_FORMAT_DXTL, {16, 16}, 0},   {"a.atex", GR_FORMAT_DXTN, {8, 4}, 0},
    {"a.attx", GR_FORMAT_DXT3, {256, 256}, 1}, {"a.attx", GR_FORMAT_DXT5, {8, 8}, 0},
};

TEST(ImgFile, WriteThenReadGivesTheSameImage) {
  u32 seed = 1;
  for (const RoundTrip& row : kRoundTrips) {
    Image image(row.format, row.dims, row.levels);
    image.Randomise(seed++);
    // Terrain borders are rebuilt from their neighbours, so give them that form.
    std::vector<u8> file = Write(row.name, image, image.levels);
    Image back = Read(file);
    if (!strcmp(row.name, "a.attx") && row.dims.x == 256) {
      // Border blocks are not stored: a second write of what was read is
      // the same file and reads back the same.
      std::vector<u8> again = Write(row.name, back, back.levels);
      EXPECT_EQ(file, again);
      continue;
    }
    ExpectSameImage(image, back, std::string(row.name) + " " + std::to_string(row.format));
  }
}

TEST(ImgFile, WritersRefuseWhatTheyDoNotCarry) {
  struct Row {
    const char* name;
    GrPixelFormat format;
    u32 levels;
  };
  const Row rows[] = {
      {"a.bmp", GR_FORMAT_ARGB_8888, 1}, {"a.bmp", GR_FORMAT_L_8, 1},
      {"a.bmp", GR_FORMAT_RGB_888, 2},   {"a.pcx", GR_FORMAT_ARGB_8888, 1},
      {"a.psd", GR_FORMAT_RGB_565, 1},   {"a.tga", GR_FORMAT_XRGB_8888, 1},
      {"a.tga", GR_FORMAT_DXT1, 1},      {"a.dds", GR_FORMAT_P_8, 1},
      {"a.raw", GR_FORMAT_P_8, 1},       {"a.atex", GR_FORMAT_ARGB_8888, 1},
      {"a.jpg", GR_FORMAT_ARGB_8888, 1}, {"a.jpg", GR_FORMAT_RGB_888, 1},
      {"a.gif", GR_FORMAT_RGB_888, 1},
  };
  for (const Row& row : rows) {
    Image image(row.format, {4, 4}, 0);
    image.Randomise(7);
    ImgFileData data;
    ImgPutLe32(data, 0x12345678);
    EXPECT_EQ(0u, ImgFileWrite(data, row.name, image.bits, image.palette, row.format, image.dims,
                               row.levels))
        << row.name << " " << row.format;
  }
  // A width of 65536 cannot be written in the texture format; nothing is touched.
  Image wide(GR_FORMAT_DXT1, {65536, 4}, 1);
  ImgFileData data;
  ImgPutLe32(data, 0x12345678);
  EXPECT_EQ(0u, ImgAtexWrite(wide.bits, GR_FORMAT_DXT1, wide.dims, 1, IMG_ATEX_SIGNATURE, data));
  EXPECT_EQ(4u, data.Count());
}

TEST(ImgFile, ExtensionsAndRawOutput) {
  Image image(GR_FORMAT_RGB_565, {3, 2}, 1);
  image.Randomise(3);
  ImgFileData data;
  // Case is ignored, the last dot counts, and a name without a dot is its extension.
  for (const char* name : {"Shot.BMP", "x.tga.raw", "raw"}) {
    EXPECT_EQ(1u, ImgFileWrite(data, name, image.bits, nullptr, image.format, image.dims, 1));
  }
  EXPECT_EQ(image.Level(0), Bytes(data));  // the raw dump is level 0 as it is
}

// Every prefix and many corruptions of every file type: a failed read or a
// read of the stated size, never a fault.
TEST(ImgFile, TruncatedAndCorruptedFilesAreHandled) {
  u32 seed = 100;
  for (const RoundTrip& row : kRoundTrips) {
    if (row.dims.x * row.dims.y > 1024)
      continue;
    Image image(row.format, row.dims, row.levels);
    image.Randomise(seed++);
    std::vector<u8> file = Write(row.name, image, image.levels);
    for (size_t n = 0; n < file.size(); ++n) {
      std::vector<u8> cut(file.begin(), file.begin() + n);
      Image back = Read(cut);
      if (back.bits) {
        EXPECT_LE(back.levels, ImgCalcLevelCount(back.dims));
      }
    }
    Rng rng(seed);
    for (u32 k = 0; k < 300; ++k) {
      std::vector<u8> bad = file;
      for (u32 flips = 1 + rng.Next() % 4; flips; --flips)
        bad[rng.Next() % bad.size()] = u8(rng.Next());
      Image back = Read(bad);
      (void)back;
    }
  }
}

TEST(ImgFile, TruncationThatLosesPixelsIsRejected) {
  struct Row {
    const char* name;
    GrPixelFormat format;
  };
  // Formats whose headers give the pixel data's size.
  const Row rows[] = {{"a.bmp", GR_FORMAT_RGB_888}, {"a.tga", GR_FORMAT_ARGB_8888},
                      {"a.psd", GR_FORMAT_RGB_888}, {"a.dds", GR_FORMAT_DXT5},
                      {"a.atex", GR_FORMAT_DXT3},   {"a.pcx", GR_FORMAT_P_8}};
  for (const Row& row : rows) {
    Image image(row.format, {16, 16}, 1);
    image.Randomise(11);
    std::vector<u8> file = Write(row.name, image);
    // Cut the last 40 bytes: inside the pixels for the uncompressed formats,
    // inside the level record for the texture format, the palette for PCX.
    file.resize(file.size() - 40);
    EXPECT_FALSE(Read(file).bits) << row.name;
  }
}

// ---- Hostile files: a few bytes that claim a huge image ----

// A texture file of `records` level records of one data byte each.
std::vector<u8> TinyAtex(const char* code, u32 side, u32 records) {
  ImgFileData f;
  ImgPutLe32(f, IMG_ATEX_SIGNATURE);
  ImgPutBytes(f, code, 4);
  ImgPutLe16(f, side);
  ImgPutLe16(f, side);
  for (u32 n = 0; n < records; ++n) {
    ImgPutLe32(f, 9);
    ImgPutLe32(f, ATEX_FLAG_COLOR);
    ImgPut8(f, 0);
  }
  return Bytes(f);
}

// A paletted PCX page with one coded byte per line.
void PutTinyPcxPage(ImgFileData& f, Coord2u dims) {
  u8 header[128] = {10, 5, 1, 8};
  ImgStoreLe16(header + 8, dims.x - 1);
  ImgStoreLe16(header + 10, dims.y - 1);
  header[65] = 1;
  ImgStoreLe16(header + 66, dims.x);
  ImgStoreLe16(header + 68, 1);
  ImgPutBytes(f, header, sizeof(header));
  for (u32 y = 0; y < dims.y; ++y)
    ImgPut8(f, 0xFF);  // a run of 63
  ImgPut8(f, 12);
  for (u32 i = 0; i < 768; ++i)
    ImgPut8(f, 0);
}

// A DCX file of every page of a side x side image's chain.
std::vector<u8> TinyDcx(u32 side) {
  const u32 pages = ImgCalcLevelCount({side, side});
  ImgFileData f;
  ImgPutLe32(f, 0x3ADE68B1);
  for (u32 n = 0; n <= pages; ++n)
    ImgPutLe32(f, 0);
  for (u32 n = 0; n < pages; ++n) {
    ImgStoreLe32(f.Ptr() + 4 + 4 * n, f.Count());
    PutTinyPcxPage(f, ImgCalcLevelDims({side, side}, n));
  }
  return Bytes(f);
}

// A run-length TGA whose few packets cover a small part of the image.
std::vector<u8> TinyRleTga(bool mapped, u32 side, u32 packets) {
  u8 header[18] = {};
  header[1] = mapped ? 1 : 0;
  header[2] = u8((mapped ? 1 : 2) | 8);
  if (mapped) {
    ImgStoreLe16(header + 5, 256);
    header[7] = 24;
  }
  ImgStoreLe16(header + 12, side);
  ImgStoreLe16(header + 14, side);
  header[16] = mapped ? 8 : 24;
  ImgFileData f;
  ImgPutBytes(f, header, sizeof(header));
  for (u32 i = 0; mapped && i < 768; ++i)
    ImgPut8(f, u8(i));
  const u32 pixelBytes = mapped ? 1 : 3;
  for (u32 k = 0; k < packets; ++k) {
    ImgPut8(f, 0xFF);  // 128 repeats
    for (u32 b = 0; b < pixelBytes; ++b)
      ImgPut8(f, u8(k + b));
  }
  return Bytes(f);
}

// An 8-bit run-length BMP that ends its bitmap at once.
std::vector<u8> TinyRle8Bmp(u32 side) {
  const u32 dataOffset = 14 + 40 + 1024, bytes = dataOffset + 4;
  ImgFileData f;
  ImgPutLe16(f, 0x4D42);
  ImgPutLe32(f, bytes);
  ImgPutLe32(f, 0);
  ImgPutLe32(f, dataOffset);
  ImgPutLe32(f, 40);
  ImgPutLe32(f, side);
  ImgPutLe32(f, side);
  ImgPutLe16(f, 1);
  ImgPutLe16(f, 8);
  ImgPutLe32(f, 1);  // 8-bit run-length coding
  ImgPutLe32(f, 4);
  ImgPutLe32(f, 0);
  ImgPutLe32(f, 0);
  ImgPutLe32(f, 256);
  ImgPutLe32(f, 256);
  for (u32 i = 0; i < 256; ++i)
    ImgPutLe32(f, i * 0x010101);
  const u8 data[4] = {0, 0, 0, 1};  // end of line, end of bitmap
  ImgPutBytes(f, data, sizeof(data));
  return Bytes(f);
}

// A run-length grey PSD whose rows are all empty.
std::vector<u8> TinyRlePsd(u32 side) {
  ImgFileData f;
  ImgPutBe32(f, 0x38425053);
  ImgPutBe16(f, 1);
  const u8 zeros[6] = {};
  ImgPutBytes(f, zeros, 6);
  ImgPutBe16(f, 1);
  ImgPutBe32(f, side);
  ImgPutBe32(f, side);
  ImgPutBe16(f, 8);
  ImgPutBe16(f, 1);
  for (u32 section = 0; section < 3; ++section)
    ImgPutBe32(f, 0);
  ImgPutBe16(f, 1);
  for (u32 y = 0; y < side; ++y)
    ImgPutBe16(f, 0);
  return Bytes(f);
}

// Files of a few kilobytes that claim images of hundreds of megabytes: every
// way of reading them fails before anything that size is allocated.
TEST(ImgFile, HostileSizesAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    std::vector<u8> file;
  };
  const Case cases[] = {
      {"ATEX 4096 x 4096 DXT1, 13 level records in 129 bytes", TinyAtex("DXT1", 4096, 13)},
      {"ATEX 40000 x 40000 DXT5 in 21 bytes", TinyAtex("DXT5", 40000, 1)},
      {"ATEX 16384 x 16384 DXT5 in 21 bytes", TinyAtex("DXT5", 16384, 1)},
      {"DCX of 13 paletted 4096 x 4096 pages", TinyDcx(4096)},
      {"colour-mapped RLE TGA 32896 x 32896", TinyRleTga(true, 32896, 900)},
      {"RLE TGA 20000 x 20000", TinyRleTga(false, 20000, 2400)},
      {"RLE8 BMP 30000 x 30000", TinyRle8Bmp(30000)},
      {"RLE PSD 20000 x 20000", TinyRlePsd(20000)},
  };
  LogQueue* log = LogQueueCreate(0);
  for (const Case& c : cases) {
    const u8* data = c.file.data();
    const u32 bytes = u32(c.file.size());
    ImgFileInfo info;
    EXPECT_FALSE(ImgFileProbe(data, bytes, &info)) << c.what;
    // The refusal is logged.
    u32 severity = 0;
    const char16_t* line = LogQueueGet(log, &severity);
    ASSERT_TRUE(line) << c.what;
    EXPECT_EQ(0u, std::u16string(line).find(u"Image: ")) << c.what;
    while (LogQueueGet(log, &severity)) {
    }
    u8** bits = nullptr;
    Coord2u dims;
    EXPECT_FALSE(ImgFileRead(data, bytes, &bits, nullptr, nullptr, &dims, nullptr)) << c.what;
    EXPECT_EQ(nullptr, bits) << c.what;
    MemFree(bits);
    ImgFileData out;
    EXPECT_EQ(0u, ImgAtexBloat(bytes, data, out, nullptr)) << c.what;
    while (LogQueueGet(log, &severity)) {
    }
  }
  LogQueueDestroy(log);
}

// Every reader takes IMG_FILE_MAX_SIDE pixels on a side and refuses one more.
TEST(ImgFile, EveryReaderKeepsToTheSideLimit) {
  struct Row {
    const char* name;
    GrPixelFormat format;
  };
  const Row rows[] = {{"a.atex", GR_FORMAT_DXT1}, {"a.bmp", GR_FORMAT_P_8},
                      {"a.rle", GR_FORMAT_P_8},   {"a.dcx", GR_FORMAT_L_8},
                      {"a.pcx", GR_FORMAT_L_8},   {"a.psd", GR_FORMAT_L_8},
                      {"a.tga", GR_FORMAT_L_8},   {"a.dds", GR_FORMAT_L_8}};
  for (const Row& row : rows) {
    for (u32 side : {IMG_FILE_MAX_SIDE, IMG_FILE_MAX_SIDE + 1}) {
      for (Coord2u dims : {Coord2u{side, 1}, Coord2u{1, side}}) {
        Image image(row.format, dims, 1);
        const std::vector<u8> file = Write(row.name, image);
        Image back = Read(file);
        EXPECT_EQ(side <= IMG_FILE_MAX_SIDE, back.bits != nullptr)
            << row.name << " " << dims.x << " x " << dims.y;
      }
    }
  }
}

// A 4096-wide image has 13 levels, one more than a converter call takes:
// reading a full paletted chain and completing a full texture chain
// convert level by level.
TEST(ImgFile, ThirteenLevelChainsAreConverted) {
  Image paletted(GR_FORMAT_P_8, {4096, 2}, 0);
  ASSERT_EQ(13u, paletted.levels);
  paletted.Randomise(5);
  const std::vector<u8> dcx = Write("a.dcx", paletted, 0);
  u8** bits = nullptr;
  GrPixelFormat format;
  u32 levels = 0;
  ASSERT_TRUE(ImgFileRead(dcx.data(), u32(dcx.size()), &bits, nullptr, &format, nullptr, &levels));
  EXPECT_EQ(13u, levels);
  EXPECT_EQ(GR_FORMAT_RGB_888, format);
  const u8* last = bits[12];
  const u32 expected = paletted.palette[paletted.bits[12][0]];
  EXPECT_EQ(expected & 0xFFFFFF, u32(last[0] | last[1] << 8 | last[2] << 16));
  MemFree(bits);

  Image texture(GR_FORMAT_DXT1, {4096, 2}, 0);
  const std::vector<u8> atex = Write("a.atex", texture, 0);
  ImgFileData out;
  EXPECT_EQ(1u, ImgAtexBloat(u32(atex.size()), atex.data(), out, nullptr));
  EXPECT_EQ(atex, Bytes(out));
}

TEST(ImgBmp, ReadsByBitCountAndMasks) {
  // A hand-built 2 x 2 file: 14 + 40 byte headers, optional masks, rows of 4 bytes padding.
  auto build = [](u32 bitCount, u32 compression, std::vector<u32> masks, u32 colorsUsed,
                  const std::vector<u8>& pixels) {
    ImgFileData f;
    u32 paletteBytes = bitCount == 8 ? 1024 : 0;
    u32 offset = 54 + u32(masks.size()) * 4 + paletteBytes;
    ImgPutLe16(f, 0x4D42);
    ImgPutLe32(f, offset + u32(pixels.size()));
    ImgPutLe32(f, 0);
    ImgPutLe32(f, offset);
    ImgPutLe32(f, 40);
    ImgPutLe32(f, 2);
    ImgPutLe32(f, 2);
    ImgPutLe16(f, 1);
    ImgPutLe16(f, bitCount);
    ImgPutLe32(f, compression);
    ImgPutLe32(f, u32(pixels.size()));
    ImgPutLe32(f, 0);
    ImgPutLe32(f, 0);
    ImgPutLe32(f, colorsUsed);
    ImgPutLe32(f, 0);
    for (u32 m : masks)
      ImgPutLe32(f, m);
    for (u32 i = 0; i < paletteBytes / 4; ++i)
      ImgPutLe32(f, i * 0x010101);
    ImgPutBytes(f, pixels.data(), u32(pixels.size()));
    return Bytes(f);
  };
  struct Row {
    const char* what;
    std::vector<u8> file;
    GrPixelFormat format;
    std::vector<u8> level;
  };
  const std::vector<u8> px32 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Row rows[] = {
      {"32-bit without bit fields is RGB 888",
       build(32, 0, {}, 0, px32),
       GR_FORMAT_RGB_888,
       {9, 10, 11, 13, 14, 15, 1, 2, 3, 5, 6, 7}},
      {"16-bit without bit fields is RGB 555",
       build(16, 0, {}, 0, {1, 2, 3, 4, 5, 6, 7, 8}),
       GR_FORMAT_RGB_555,
       {5, 6, 7, 8, 1, 2, 3, 4}},
      {"8-bit with colours used and empty masks is P 8",
       build(8, 3, {0, 0, 0}, 256, {1, 2, 0, 0, 3, 4, 0, 0}),
       GR_FORMAT_P_8,
       {3, 4, 1, 2}},
      {"bit fields of RGB 565",
       build(16, 3, {0xF800, 0x7E0, 0x1F}, 0, {1, 2, 3, 4, 5, 6, 7, 8}),
       GR_FORMAT_RGB_565,
       {5, 6, 7, 8, 1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    Image back = Read(row.file);
    ASSERT_TRUE(back.bits) << row.what;
    EXPECT_EQ(row.format, back.format) << row.what;
    EXPECT_EQ(row.level, back.Level(0)) << row.what;
  }
  // A file-size field that differs from the data is rejected.
  std::vector<u8> file = build(24, 0, {}, 0, std::vector<u8>(16, 7));
  file.push_back(0);
  EXPECT_FALSE(Read(file).bits);
}

TEST(ImgBmp, RunLengthCoding) {
  // Rows that code shorter than they are stored use run-length data.
  Image flat(GR_FORMAT_P_8, {40, 3}, 1);
  flat.Randomise(5);
  memset(flat.bits[0], 9, 120);
  u8* bottom = flat.bits[0] + 80;  // stored first
  bottom[0] = 1;
  bottom[1] = 2;
  std::vector<u8> file = Write("a.rle", flat);
  EXPECT_EQ(1u, ImgLoadLe32(file.data() + 30));
  EXPECT_EQ(1078u, ImgLoadLe32(file.data() + 10));
  // Bottom row first: two literals as runs of one, then a run of 38, end of line.
  const std::vector<u8> firstRow = {1, 1, 1, 2, 38, 9, 0, 0};
  EXPECT_TRUE(std::equal(firstRow.begin(), firstRow.end(), file.begin() + 1078));
  // A literal list of three or more is an absolute run with a pad byte when odd.
  bottom[2] = 3;
  file = Write("a.rle", flat);
  const std::vector<u8> absolute = {0, 3, 1, 2, 3, 0, 37, 9};
  EXPECT_TRUE(std::equal(absolute.begin(), absolute.end(), file.begin() + 1078));

  // Data that ends early leaves the missing rows at index 255.
  file.resize(1078 + 8 + 2);  // the bottom row and its end of line
  ImgStoreLe32(file.data() + 2, u32(file.size()));
  ImgStoreLe32(file.data() + 34, u32(file.size()) - 1078);
  Image back = Read(file);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ(std::vector<u8>(80, 255), std::vector<u8>(back.bits[0], back.bits[0] + 80));
  EXPECT_EQ(1, back.bits[0][80]);
  EXPECT_EQ(9, back.bits[0][119]);

  // Noise does not compress: an uncompressed file with its pixels at 1080.
  Image noise(GR_FORMAT_P_8, {16, 16}, 1);
  noise.Randomise(9);
  file = Write("a.rle", noise);
  EXPECT_EQ(0u, ImgLoadLe32(file.data() + 30));
  EXPECT_EQ(1080u, ImgLoadLe32(file.data() + 10));
}

TEST(ImgPcx, RunsAndPlaneLines) {
  Image image(GR_FORMAT_L_8, {3, 1}, 1);
  image.bits[0][0] = 200;
  image.bits[0][1] = 5;
  image.bits[0][2] = 5;
  std::vector<u8> file = Write("a.pcx", image);
  const std::vector<u8> coded = {193, 200, 194, 5};
  EXPECT_TRUE(std::equal(coded.begin(), coded.end(), file.begin() + 128));
  // A run that reaches past its plane line is cut there.
  Image rgb(GR_FORMAT_RGB_888, {2, 1}, 1);
  memset(rgb.bits[0], 0, 6);
  file = Write("a.pcx", rgb);
  file.resize(128);
  for (u8 b : {u8(192 | 5), u8(7), u8(192 | 4), u8(8), u8(9), u8(10)})
    file.push_back(b);
  Image back = Read(file);
  ASSERT_TRUE(back.bits);
  // Red plane 7 7 (the run of 5 cut), green 8 8, blue 9 10; bytes blue, green, red.
  EXPECT_EQ((std::vector<u8>{9, 8, 7, 10, 8, 7}), back.Level(0));
}

TEST(ImgDcx, PagesMustHalve) {
  Image image(GR_FORMAT_L_8, {8, 8}, 0);
  image.Randomise(2);
  std::vector<u8> file = Write("a.dcx", image, 0);
  ImgFileInfo info;
  ASSERT_TRUE(ImgDcxProbe(file.data(), u32(file.size()), &info));
  EXPECT_EQ(4u, info.levels);
  // Make the second page 4 x 3 instead of 4 x 4.
  u32 page = ImgLoadLe32(file.data() + 8);
  ImgStoreLe16(file.data() + page + 10, 2);
  EXPECT_FALSE(ImgDcxProbe(file.data(), u32(file.size()), &info));
}

TEST(ImgTga, WriterAndReaderForms) {
  // An opaque palette gets a 24-bit colour map; one with alpha a 32-bit map.
  Image paletted(GR_FORMAT_P_8, {4, 4}, 1);
  paletted.Randomise(4, true);
  EXPECT_EQ(24, Write("a.tga", paletted)[7]);
  paletted.palette[17] = 0x80123456;
  EXPECT_EQ(32, Write("a.tga", paletted)[7]);
  // Noise stays uncompressed, flat pixels are run-length coded.
  Image noise(GR_FORMAT_ARGB_8888, {8, 8}, 1);
  noise.Randomise(8);
  EXPECT_EQ(2, Write("a.tga", noise)[2]);
  memset(noise.bits[0], 0x33, 8 * 8 * 4);
  std::vector<u8> flat = Write("a.tga", noise);
  EXPECT_EQ(10, flat[2]);
  EXPECT_EQ(18u + 5 + 26, flat.size());  // 64 equal pixels: one run packet

  // Storage order: bit 5 clear and bit 4 set mirrors both ways.
  Image grey(GR_FORMAT_L_8, {3, 2}, 1);
  const u8 px[6] = {1, 2, 3, 4, 5, 6};
  memcpy(grey.bits[0], px, 6);
  std::vector<u8> file = Write("a.tga", grey);
  file[17] |= 0x10;
  Image back = Read(file);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ((std::vector<u8>{3, 2, 1, 6, 5, 4}), back.Level(0));
  file[17] |= 0x20;  // top-down and right to left: the bottom row stored first is on top
  EXPECT_EQ((std::vector<u8>{6, 5, 4, 3, 2, 1}), Read(file).Level(0));

  // A true-colour file with a colour map reads its pixels after the map.
  std::vector<u8> mapped(file.begin(), file.begin() + 18);
  mapped[1] = 1;
  mapped[5] = 2;  // two entries
  mapped[7] = 24;
  mapped[17] = 0;
  for (u8 b : {u8(0), u8(0), u8(0), u8(1), u8(1), u8(1)})
    mapped.push_back(b);
  for (u8 b : px)
    mapped.push_back(b);
  back = Read(mapped);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ((std::vector<u8>{4, 5, 6, 1, 2, 3}), back.Level(0));
}

TEST(ImgPsd, RunLengthAndChannels) {
  // Five channels, run-length coded rows: read as ARGB 8888 from the first four.
  ImgFileData f;
  ImgPutBe32(f, 0x38425053);
  ImgPutBe16(f, 1);
  for (int i = 0; i < 3; ++i)
    ImgPutBe16(f, 0);
  ImgPutBe16(f, 5);
  ImgPutBe32(f, 1);    // height
  ImgPutBe32(f, 130);  // width
  ImgPutBe16(f, 8);
  ImgPutBe16(f, 3);
  ImgPutBe32(f, 0);
  ImgPutBe32(f, 0);
  ImgPutBe32(f, 0);
  ImgPutBe16(f, 1);
  for (u32 c = 0; c < 5; ++c)
    ImgPutBe16(f, 4);
  for (u32 c = 0; c < 5; ++c) {
    ImgPut8(f, 128);  // 129 times
    ImgPut8(f, 10 + c);
    ImgPut8(f, 0);  // one literal
    ImgPut8(f, 20 + c);
  }
  Image back = Read(Bytes(f));
  ASSERT_TRUE(back.bits);
  EXPECT_EQ(GR_FORMAT_ARGB_8888, back.format);
  u32 first, last;
  memcpy(&first, back.bits[0], 4);
  memcpy(&last, back.bits[0] + 129 * 4, 4);
  EXPECT_EQ(Argb(13, 10, 11, 12), first);
  EXPECT_EQ(Argb(23, 20, 21, 22), last);
  // A row whose packets overrun its byte count is rejected.
  std::vector<u8> bad = Bytes(f);
  bad[40 + 1] = 3;
  EXPECT_FALSE(Read(bad).bits);
  // A grey file of no channels has no row table to read from.
  std::vector<u8> none = TinyRlePsd(4);
  ImgStoreLe16(none.data() + 12, 0);
  ImgFileInfo info;
  EXPECT_FALSE(ImgPsdProbe(none.data(), u32(none.size()), &info));
}

TEST(ImgDds, LevelsAndHeaders) {
  Image image(GR_FORMAT_DXT1, {4, 4}, 0);
  image.Randomise(12);
  std::vector<u8> file = Write("a.dds", image, 0);
  ImgFileInfo info;
  u32 surface = 9;
  // A header claiming more levels than the chain reads with the chain's length.
  ImgStoreLe32(file.data() + 28, 5);
  ASSERT_TRUE(ImgDdsProbe(file.data(), u32(file.size()), &info, &surface));
  EXPECT_EQ(3u, info.levels);
  EXPECT_EQ(IMG_DDS_SURFACE_PLAIN, surface);
  // Claiming 10 levels with the data of 2: reads 2.
  Image big(GR_FORMAT_ARGB_8888, {512, 2}, 0);
  big.Randomise(3);
  file = Write("a.dds", big, 0);
  ImgStoreLe32(file.data() + 28, 10);
  file.resize(128 + 512 * 2 * 4 + 256 * 4);
  ASSERT_TRUE(ImgDdsProbe(file.data(), u32(file.size()), &info, nullptr));
  EXPECT_EQ(2u, info.levels);
  // A cube map without all six faces is rejected.
  ImgStoreLe32(file.data() + 112, 0x200 | 0x7C00);
  EXPECT_FALSE(ImgDdsProbe(file.data(), u32(file.size()), &info, nullptr));
  // A header of 120 bytes puts the pixels at 124.
  Image small(GR_FORMAT_L_8, {2, 2}, 1);
  const u8 px[4] = {1, 2, 3, 4};
  memcpy(small.bits[0], px, 4);
  file = Write("a.dds", small);
  ImgStoreLe32(file.data() + 4, 120);
  file.erase(file.begin() + 124, file.begin() + 128);
  file.resize(128, 0);
  Image back = Read(file);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ((std::vector<u8>{1, 2, 3, 4}), back.Level(0));
  // Alpha only: flags 0x2 and the alpha mask.
  Image alpha(GR_FORMAT_A_8, {2, 2}, 1);
  file = Write("a.dds", alpha);
  EXPECT_EQ(0x2u, ImgLoadLe32(file.data() + 80));
  EXPECT_EQ(0xFFu, ImgLoadLe32(file.data() + 104));
}

TEST(ImgJpeg, EncodesScreenshots) {
  Image shot(GR_FORMAT_XRGB_8888, {33, 17}, 1);
  shot.Randomise(1);
  std::vector<u8> file = Write("shot.jpg", shot);
  ASSERT_GT(file.size(), 4u);
  EXPECT_EQ(0xFF, file[0]);
  EXPECT_EQ(0xD8, file[1]);
  EXPECT_EQ(0xD9, file.back());
  // The frame header carries the dimensions.
  auto sof = std::find(file.begin(), file.end() - 9, 0xC0);
  while (sof != file.end() - 9 && *(sof - 1) != 0xFF)
    sof = std::find(sof + 1, file.end() - 9, 0xC0);
  ASSERT_NE(file.end() - 9, sof);
  EXPECT_EQ(17u, ImgLoadBe16(&*sof + 4));
  EXPECT_EQ(33u, ImgLoadBe16(&*sof + 6));
  ImgFileData data;
  EXPECT_EQ(0u, ImgJpegEncode(shot.bits, nullptr, GR_FORMAT_XRGB_8888, {0, 0}, 1, data));
  EXPECT_EQ(0u, ImgJpegEncode(shot.bits, nullptr, GR_FORMAT_XRGB_8888, shot.dims, 2, data));
}

}  // namespace

namespace {

TEST(ImgDds, CubeFacesReadIntoAlignedFaceTables) {
  // Six 1 x 1 L 8 faces: faces whose data is not a whole number of pointers
  // still start on pointer boundaries.
  Image face(GR_FORMAT_L_8, {1, 1}, 1);
  face.bits[0][0] = 0;
  std::vector<u8> file = Write("a.dds", face);
  ImgStoreLe32(file.data() + 112, 0x200 | 0xFC00);
  file.resize(128);
  for (u8 f = 0; f < 6; ++f)
    file.push_back(u8(10 + f));
  ImgFileInfo info;
  u32 surface = 0;
  ASSERT_TRUE(ImgDdsProbe(file.data(), u32(file.size()), &info, &surface));
  EXPECT_EQ(IMG_DDS_SURFACE_CUBE, surface);
  u8*** faces = ImgMemAllocCube(info.format, info.dims, info.levels);
  ASSERT_TRUE(ImgDdsRead(file.data(), u32(file.size()), info, faces));
  for (u32 f = 0; f < 6; ++f) {
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(faces[f]) % sizeof(void*)) << f;
    EXPECT_EQ(10 + f, faces[f][0][0]);
  }
  EXPECT_TRUE(ImgMemValidateCube(faces, info.format, info.dims, info.levels));
  // Five faces of data: the sixth copy would run past the end.
  file.pop_back();
  EXPECT_FALSE(ImgDdsRead(file.data(), u32(file.size()), info, faces));
  MemFree(faces);
}

TEST(ImgDcx, PageOffsetsPastTheDataAreRejected) {
  Image image(GR_FORMAT_L_8, {2, 2}, 1);
  std::vector<u8> file = Write("a.dcx", image);
  ImgStoreLe32(file.data() + 4, u32(file.size()) + 100);
  ImgFileInfo info;
  EXPECT_FALSE(ImgDcxProbe(file.data(), u32(file.size()), &info));
}

}  // namespace

}  // namespace imgfile_test
