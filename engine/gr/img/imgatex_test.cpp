#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgflip.h"
#include "engine/gr/img/imgscale.h"
#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace {

using imgtest::Argb;
using imgtest::Image;
using imgtest::Rng;

constexpr u32 kLevel0 = 12;  // offset of the first level record

std::vector<u8> WriteAtex(const Image& image, u32 signature = IMG_ATEX_SIGNATURE) {
  ImgFileData data;
  EXPECT_EQ(1u, ImgAtexWrite(image.bits, image.format, image.dims, image.levels, signature, data));
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

Image ReadAtex(const std::vector<u8>& file) {
  ImgFileInfo info;
  if (!ImgAtexProbe(file.data(), u32(file.size()), &info))
    return Image();
  Image image(info.format, info.dims, info.levels);
  EXPECT_TRUE(ImgAtexRead(file.data(), u32(file.size()), info, image.bits, nullptr));
  return image;
}

void SetBlock(Image& image, u32 index, const std::vector<u32>& words) {
  memcpy(image.bits[0] + index * words.size() * 4, words.data(), words.size() * 4);
}

std::vector<u32> Block(const Image& image, u32 index, u32 words) {
  std::vector<u32> out(words);
  memcpy(out.data(), image.bits[0] + index * words * 4, words * 4);
  return out;
}

TEST(ImgAtex, RawPartsAreGroupedByKind) {
  Image image(GR_FORMAT_DXT5, {8, 4}, 1);
  const std::vector<u32> b0 = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  const std::vector<u32> b1 = {0x55555555, 0x66666666, 0x77777777, 0x88888888};
  SetBlock(image, 0, b0);
  SetBlock(image, 1, b1);
  std::vector<u8> file = WriteAtex(image);
  ASSERT_EQ(kLevel0 + 8 + 32, file.size());
  EXPECT_EQ(40u, ImgLoadLe32(&file[kLevel0]));
  EXPECT_EQ(0u, ImgLoadLe32(&file[kLevel0 + 4]));
  const u32 expected[8] = {b0[0], b0[1], b1[0], b1[1], b0[2], b1[2], b0[3], b1[3]};
  for (u32 i = 0; i < 8; ++i)
    EXPECT_EQ(expected[i], ImgLoadLe32(&file[kLevel0 + 8 + 4 * i])) << i;
  Image back = ReadAtex(file);
  EXPECT_EQ(image.Level(0), back.Level(0));
}

TEST(ImgAtex, CodedPasses) {
  struct Row {
    const char* what;
    GrPixelFormat format;
    u32 flag;
    std::vector<u32> common;  // most blocks
    std::vector<u32> other;   // every fifth block
    std::vector<u32> readCommon;
  };
  u32 white[2];
  ImgDxtColorBlock(white, 0xFFFFFFFF, false);
  const Row rows[] = {
      {"transparent DXT1 blocks come back canonical",
       GR_FORMAT_DXT1,
       ATEX_FLAG_TRANSPARENT,
       {0x20001234, 0xFFFFFFFF},
       {0x1234F000, 0x0F0F0F0F},
       {0xFFFFFFFE, 0xFFFFFFFF}},
      {"zero explicit alpha",
       GR_FORMAT_DXT3,
       ATEX_FLAG_ALPHA4,
       {0, 0, 0x12345678, 0x9ABCDEF0},
       {0x11111111, 0x01010101, 0x12345678, 0x9ABCDEF0},
       {0, 0, 0x12345678, 0x9ABCDEF0}},
      {"constant explicit alpha",
       GR_FORMAT_DXT2,
       ATEX_FLAG_ALPHA4,
       {0x77777777, 0x77777777, 0x12345678, 0x9ABCDEF0},
       {0x11111111, 0x01010101, 0x12345678, 0x9ABCDEF0},
       {0x77777777, 0x77777777, 0x12345678, 0x9ABCDEF0}},
      {"constant interpolated alpha becomes the constant part",
       GR_FORMAT_DXT5,
       ATEX_FLAG_ALPHA8,
       {0x92496450, 0x24924924, 0x12345678, 0x9ABCDEF0},
       {0x12345678, 0x12345678, 0x12345678, 0x9ABCDEF0},
       {0}},
      {"constant colour",
       GR_FORMAT_DXTN,
       ATEX_FLAG_COLOR,
       {0x12345678, 0x9ABCDEF0, white[0], white[1]},
       {0x12345678, 0x9ABCDEF0, 0x12345678, 0x9ABCDEF0},
       {0x12345678, 0x9ABCDEF0, white[0], white[1]}},
  };
  for (const Row& row : rows) {
    Image image(row.format, {32, 32}, 1);
    for (u32 i = 0; i < 64; ++i)
      SetBlock(image, i, i % 5 ? row.common : row.other);
    std::vector<u8> file = WriteAtex(image);
    EXPECT_EQ(row.flag, ImgLoadLe32(&file[kLevel0 + 4])) << row.what;
    EXPECT_LT(file.size(), kLevel0 + 8 + image.LevelBytes(0)) << row.what;
    Image back = ReadAtex(file);
    ASSERT_TRUE(back.bits) << row.what;
    std::vector<u32> common = row.readCommon;
    if (row.flag == ATEX_FLAG_ALPHA8) {
      // The constant part for the alpha its indices (all 1) select.
      u32 palette[8];
      ImgDxtInterpAlphaPalette(palette, 0x50, 0x64);
      u32 part[2];
      ImgDxtAlphaBlock(part, palette[1]);
      common = {part[0], part[1], row.common[2], row.common[3]};
    }
    for (u32 i = 0; i < 64; ++i)
      EXPECT_EQ(i % 5 ? common : row.other, Block(back, i, u32(row.common.size())))
          << row.what << " block " << i;
  }
}

TEST(ImgAtex, ShortBitStreamReadsAsZeros) {
  // One pass flagged but only its header value present: run codes of 17
  // blocks that leave them, so every block keeps its raw part.
  Image image(GR_FORMAT_DXTA, {8, 8}, 1);
  ImgFileData f;
  ImgPutLe32(f, IMG_ATEX_SIGNATURE);
  ImgPutBytes(f, "DXTA", 4);
  ImgPutLe16(f, 8);
  ImgPutLe16(f, 8);
  ImgPutLe32(f, 8 + 4 + 32);
  ImgPutLe32(f, ATEX_FLAG_ALPHA8);
  ImgPutLe32(f, 0x7F000000);
  for (u32 i = 0; i < 8; ++i)
    ImgPutLe32(f, 0x01010101 * (i + 1));
  std::vector<u8> file(f.Ptr(), f.Ptr() + f.Count());
  Image back = ReadAtex(file);
  ASSERT_TRUE(back.bits);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ((std::vector<u32>{0x01010101 * (2 * i + 1), 0x01010101 * (2 * i + 2)}),
              Block(back, i, 2));
  // Raw words past the record's end read as 0.
  ImgStoreLe32(&file[kLevel0], 8 + 4 + 8);
  file.resize(kLevel0 + 8 + 4 + 8);
  back = ReadAtex(file);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ((std::vector<u32>{0, 0}), Block(back, 3, 2));
}

TEST(ImgAtex, TerrainBordersAreMirrored) {
  Image image(GR_FORMAT_DXT3, {256, 256}, 1);
  image.Randomise(21);
  std::vector<u8> file = WriteAtex(image, IMG_ATTX_SIGNATURE);
  EXPECT_EQ(ATEX_FLAG_TERRAIN_BORDERS, ImgLoadLe32(&file[kLevel0 + 4]));
  EXPECT_EQ(kLevel0 + 8 + (4096 - 960) * 16, file.size());
  Image back = ReadAtex(file);
  ASSERT_TRUE(back.bits);
  struct Row {
    u32 x, y, sx, sy;
  };
  const Row rows[] = {{0, 0, 3, 3},     {1, 5, 2, 5},     {31, 40, 28, 40}, {32, 33, 35, 34},
                      {10, 62, 10, 61}, {63, 63, 60, 60}, {5, 5, 5, 5}};
  for (const Row& r : rows) {
    std::vector<u32> expected = Block(image, r.sy * 64 + r.sx, 4);
    bool column = r.x != r.sx, row = r.y != r.sy;
    ImgFlipInBlockExplicit(reinterpret_cast<u8*>(expected.data()), {4, 4}, column, row);
    EXPECT_EQ(expected, Block(back, r.y * 64 + r.x, 4)) << r.x << "," << r.y;
  }
  // The same image as ATEX, or a terrain file of another size, keeps every block.
  EXPECT_EQ(image.Level(0), ReadAtex(WriteAtex(image)).Level(0));
  Image small(GR_FORMAT_DXT3, {128, 128}, 1);
  small.Randomise(22);
  EXPECT_EQ(small.Level(0), ReadAtex(WriteAtex(small, IMG_ATTX_SIGNATURE)).Level(0));
}

// Real content: transparent, constant and noisy regions, encoded from pixels.
std::vector<u32> Regions(Coord2u dims, u32 seed) {
  Rng rng(seed);
  std::vector<u32> px(size_t(dims.x) * dims.y);
  for (u32 y = 0; y < dims.y; ++y)
    for (u32 x = 0; x < dims.x; ++x) {
      u32& p = px[size_t(y) * dims.x + x];
      if (x < dims.x / 4)
        p = 0;
      else if (x < dims.x / 2)
        p = Argb(0x80, 0x40, 0x90, 0x20);
      else if (y < dims.y / 2)
        p = Argb(0xFF, 0x12, 0x34, 0x56);
      else
        p = rng.Next();
    }
  return px;
}

TEST(ImgAtex, EveryFormatRereadsAsWritten) {
  const GrPixelFormat formats[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                   GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL, GR_FORMAT_DXTN};
  const Coord2u dims = {64, 32};
  for (GrPixelFormat format : formats) {
    for (u32 signature : {IMG_ATEX_SIGNATURE, IMG_ATTX_SIGNATURE}) {
      Image image = imgtest::Encode(format, dims, Regions(dims, format), 0);
      std::vector<u8> file = WriteAtex(image, signature);
      Image back = ReadAtex(file);
      ASSERT_TRUE(back.bits) << format;
      ASSERT_EQ(image.levels, back.levels);
      // What was read writes the same file again.
      EXPECT_EQ(file, WriteAtex(back, signature)) << format;
      for (u32 l = 0; l < image.levels; ++l) {
        std::vector<u32> a = image.Decode(l), b = back.Decode(l);
        for (size_t i = 0; i < a.size(); ++i) {
          ASSERT_EQ(a[i] >> 24, b[i] >> 24) << format << " level " << l << " pixel " << i;
          if ((a[i] >> 24) < 128)
            continue;
          for (u32 shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((a[i] >> shift) & 255), int((b[i] >> shift) & 255), 16)
                << format << " level " << l << " pixel " << i;
        }
      }
    }
  }
}

TEST(ImgAtex, ProbeRejectsMalformedHeaders) {
  Image image(GR_FORMAT_DXT1, {4, 4}, 0);
  image.Randomise(3);
  const std::vector<u8> good = WriteAtex(image);
  ImgFileInfo info;
  ASSERT_TRUE(ImgAtexProbe(good.data(), u32(good.size()), &info));
  EXPECT_EQ(3u, info.levels);
  struct Row {
    const char* what;
    u32 offset;
    u32 value;
    u32 bytes;  // 1, 2 or 4
  };
  const Row rows[] = {
      {"signature", 0, 0x58455442, 4},
      {"format code", 4, 0x36545844, 4},
      {"zero width", 8, 0, 2},
      {"record of 8 bytes", kLevel0, 8, 4},
      {"record past the end", kLevel0, 9999, 4},
      {"flags of 32", kLevel0 + 4, 32, 4},
  };
  for (const Row& row : rows) {
    std::vector<u8> bad = good;
    for (u32 i = 0; i < row.bytes; ++i)
      bad[row.offset + i] = u8(row.value >> (8 * i));
    EXPECT_FALSE(ImgAtexProbe(bad.data(), u32(bad.size()), &info)) << row.what;
  }
  // A level header cut short, and data below 20 bytes.
  std::vector<u8> cut(good.begin(), good.end() - 12);
  EXPECT_FALSE(ImgAtexProbe(cut.data(), u32(cut.size()), &info));
  EXPECT_FALSE(ImgAtexProbe(good.data(), 19, &info));
  // Bytes after a complete chain are ignored.
  std::vector<u8> longer = good;
  longer.insert(longer.end(), {1, 2, 3});
  ASSERT_TRUE(ImgAtexProbe(longer.data(), u32(longer.size()), &info));
  EXPECT_EQ(3u, info.levels);
}

TEST(ImgAtex, BloatCompletesTheChain) {
  const Coord2u dims = {64, 32};
  Image base = imgtest::Encode(GR_FORMAT_DXT1, dims, Regions(dims, 5), 1);
  const std::vector<u8> file = WriteAtex(base);
  ImgFileData once;
  ASSERT_EQ(1u, ImgAtexBloat(u32(file.size()), file.data(), once, nullptr));
  std::vector<u8> full(once.Ptr(), once.Ptr() + once.Count());
  Image back = ReadAtex(full);
  ASSERT_TRUE(back.bits);
  EXPECT_EQ(7u, back.levels);
  const Image read = ReadAtex(file);
  EXPECT_EQ(read.Level(0), back.Level(0));
  // Level 1 is level 0 scaled in ARGB 8888 and encoded again.
  Image argb(GR_FORMAT_ARGB_8888, dims, 2);
  std::vector<u32> decoded = read.Decode(0);
  ImgScaleBicubic(reinterpret_cast<u32*>(argb.bits[1]), {32, 16}, decoded.data(), dims, 1.0f);
  Image expected(GR_FORMAT_DXT1, {32, 16}, 1);
  const u8* src[1] = {argb.bits[1]};
  ImgBltLevels(expected.bits, nullptr, GR_FORMAT_DXT1, nullptr, src, nullptr, GR_FORMAT_ARGB_8888,
               nullptr, {32, 16}, 1, 0, nullptr);
  EXPECT_EQ(expected.Level(0), back.Level(1));

  // Step by step: one call per step, the same file at the end.
  ImgAtexBloatParam* job = nullptr;
  ImgFileData stepped;
  u32 calls = 0;
  while (ImgAtexBloat(u32(file.size()), file.data(), stepped, &job) && job)
    ++calls;
  EXPECT_EQ(nullptr, job);
  EXPECT_EQ(1u + 6 + 6, calls);  // read, six scaled and six converted levels
  EXPECT_EQ(full, std::vector<u8>(stepped.Ptr(), stepped.Ptr() + stepped.Count()));

  // Data that is no image fails at once and leaves no job.
  const u8 junk[32] = {'A', 'T', 'E', 'X'};
  EXPECT_EQ(0u, ImgAtexBloat(sizeof(junk), junk, stepped, &job));
  EXPECT_EQ(nullptr, job);
}

}  // namespace
