#include "engine/gr/img/imgflip.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace {

using imgtest::Image;

// Where pixel (x, y) comes from after a flip of a w x h level.
u32 SourceOf(u32 x, u32 y, Coord2u d, u32 h, u32 v) {
  return (v ? d.y - 1 - y : y) * d.x + (h ? d.x - 1 - x : x);
}

TEST(ImgFlip, UncompressedLevelsMoveWholePixels) {
  const GrPixelFormat formats[] = {GR_FORMAT_L_8,       GR_FORMAT_RGB_565, GR_FORMAT_RGB_888,
                                   GR_FORMAT_ARGB_8888, GR_FORMAT_P_8,     GR_FORMAT_R_32F};
  const Coord2u sizes[] = {{5, 3}, {3, 1}, {1, 3}, {4, 4}, {2, 7}, {1, 1}};
  const u32 flags[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  u32 seed = 1;
  for (GrPixelFormat format : formats) {
    const u32 bytes = ImgFmtGetBitCount(format) / 8;
    for (Coord2u size : sizes) {
      for (const auto& f : flags) {
        Image image(format, size, 0);
        image.Randomise(seed++);
        std::vector<std::vector<u8>> before;
        for (u32 l = 0; l < image.levels; ++l)
          before.push_back(image.Level(l));
        ImgFlip(image.bits, format, size, image.levels, f[0], f[1]);
        for (u32 l = 0; l < image.levels; ++l) {
          Coord2u d = image.LevelDims(l);
          std::vector<u8> after = image.Level(l);
          for (u32 y = 0; y < d.y; ++y)
            for (u32 x = 0; x < d.x; ++x)
              ASSERT_EQ(0, memcmp(&after[(y * d.x + x) * bytes],
                                  &before[l][SourceOf(x, y, d, f[0], f[1]) * bytes], bytes))
                  << format << " " << d.x << "x" << d.y << " flags " << f[0] << f[1];
        }
      }
    }
  }
}

TEST(ImgFlip, NoFlagsChangesNothingAndPaddingIsKept) {
  Image image(GR_FORMAT_ARGB_8888, {4, 4}, 1);
  image.Randomise(3);
  std::vector<u8> before = image.Level(0);
  ImgFlip(image.bits, GR_FORMAT_ARGB_8888, image.dims, 1, 0, 0);
  EXPECT_EQ(before, image.Level(0));
  // A 3 x 2 level of 2-byte pixels with rows 8 bytes apart: bytes 6 and 7 stay.
  u8 rows[16];
  for (u32 i = 0; i < 16; ++i)
    rows[i] = u8(i);
  for (u32 h = 0; h < 2; ++h) {
    const ImgFlipper* flipper = ImgFlipFind({16, 1, h});
    ASSERT_TRUE(flipper);
    u8 level[16];
    memcpy(level, rows, 16);
    flipper->flip(level, {3, 2}, 8);
    const u8 expected[2][16] = {{4, 5, 2, 3, 0, 1, 6, 7, 12, 13, 10, 11, 8, 9, 14, 15},
                                {12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15}};
    EXPECT_EQ(0, memcmp(level, expected[h], 16)) << h;
  }
}

// Flipping DXT blocks is lossless: it decodes to the flipped decoded image.
TEST(ImgFlip, DxtBlockFlipsMatchDecodedFlips) {
  const GrPixelFormat formats[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                   GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL};
  const Coord2u sizes[] = {{16, 8}, {8, 16}, {12, 4}, {4, 4}, {8, 8}};
  const u32 flags[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  u32 seed = 40;
  for (GrPixelFormat format : formats) {
    for (Coord2u size : sizes) {
      for (const auto& f : flags) {
        Image image(format, size, size.x == 12 ? 1 : 0);
        image.Randomise(seed++);
        std::vector<std::vector<u32>> before;
        for (u32 l = 0; l < image.levels; ++l)
          before.push_back(image.Decode(l));
        ImgFlip(image.bits, format, size, image.levels, f[0], f[1]);
        for (u32 l = 0; l < image.levels; ++l) {
          Coord2u d = image.LevelDims(l);
          std::vector<u32> after = image.Decode(l);
          for (u32 y = 0; y < d.y; ++y)
            for (u32 x = 0; x < d.x; ++x)
              ASSERT_EQ(before[l][SourceOf(x, y, d, f[0], f[1])], after[y * d.x + x])
                  << format << " " << d.x << "x" << d.y << " flags " << f[0] << f[1] << " at " << x
                  << "," << y;
        }
      }
    }
  }
}

TEST(ImgFlip, DxtBlockLayouts) {
  // 8 x 8 DXT1 flipped vertically: block rows exchange, index words byte-reversed.
  Image dxt1(GR_FORMAT_DXT1, {8, 8}, 1);
  const u32 blocks[8] = {0x11112222, 0x0C0D0E0F, 0x33334444, 0x01020304,
                         0x55556666, 0x10203040, 0x77778888, 0xF0E0D0C0};
  memcpy(dxt1.bits[0], blocks, 32);
  ImgFlip(dxt1.bits, GR_FORMAT_DXT1, dxt1.dims, 1, 0, 1);
  const u32 vertical[8] = {0x55556666, 0x40302010, 0x77778888, 0xC0D0E0F0,
                           0x11112222, 0x0F0E0D0C, 0x33334444, 0x04030201};
  EXPECT_EQ(0, memcmp(dxt1.bits[0], vertical, 32));
  // Flipped horizontally: blocks exchange in each row, 2-bit fields reversed (0x0C -> 0x30).
  memcpy(dxt1.bits[0], blocks, 32);
  ImgFlip(dxt1.bits, GR_FORMAT_DXT1, dxt1.dims, 1, 1, 0);
  u32 out[8];
  memcpy(out, dxt1.bits[0], 32);
  EXPECT_EQ(0x33334444u, out[0]);
  EXPECT_EQ(0x11112222u, out[2]);
  EXPECT_EQ(0x3070B0F0u, out[3]);

  // 4 x 4 DXT5 flipped vertically: alpha rows and colour index bytes reversed.
  Image dxt5(GR_FORMAT_DXT5, {4, 4}, 1);
  const u8 block[16] = {200,  100,  0x01, 0x20, 0x03, 0x40, 0x05, 0x60,
                        0x34, 0x12, 0x78, 0x56, 0x01, 0x02, 0x03, 0x04};
  memcpy(dxt5.bits[0], block, 16);
  ImgFlip(dxt5.bits, GR_FORMAT_DXT5, dxt5.dims, 1, 0, 1);
  u64 before = 0, after = 0;
  memcpy(&before, block + 2, 6);
  memcpy(&after, dxt5.bits[0] + 2, 6);
  for (u32 r = 0; r < 4; ++r)
    EXPECT_EQ((before >> (12 * (3 - r))) & 0xFFF, (after >> (12 * r)) & 0xFFF) << r;
  const u8 tail[6] = {0x34, 0x12, 0x78, 0x56, 0x04, 0x03};
  EXPECT_EQ(0, memcmp(dxt5.bits[0] + 8, tail, 6));
  EXPECT_EQ(0x02, dxt5.bits[0][14]);
  EXPECT_EQ(0x01, dxt5.bits[0][15]);
  EXPECT_EQ(200, dxt5.bits[0][0]);
  EXPECT_EQ(100, dxt5.bits[0][1]);
}

TEST(ImgFlip, InBlockFlips) {
  // 3 x 2 flipped both ways: (0, 0) takes the bits of (2, 1); column 3 and rows 2, 3 keep theirs.
  u8 block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  u32 indices = 0;
  for (u32 i = 0; i < 16; ++i)
    indices |= (i & 3) << (2 * i);
  indices ^= 0x5A5AA5A5;
  memcpy(block + 4, &indices, 4);
  ImgFlipInBlockColor(block, {3, 2}, 1, 1);
  u32 after;
  memcpy(&after, block + 4, 4);
  auto field = [](u32 word, u32 x, u32 y) { return (word >> (2 * (4 * y + x))) & 3; };
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x) {
      bool inside = x < 3 && y < 2;
      EXPECT_EQ(field(indices, inside ? 2 - x : x, inside ? 1 - y : y), field(after, x, y))
          << x << "," << y;
    }
  // 1 x 1 and 1 x 3 flipped horizontally stay as they are.
  u8 copy[16];
  memset(copy, 0xA7, 16);
  copy[3] = 0x5C;
  u8 same[16];
  memcpy(same, copy, 16);
  ImgFlipInBlockInterp(copy, {1, 1}, 1, 1);
  ImgFlipInBlockInterp(copy, {1, 3}, 1, 0);
  EXPECT_EQ(0, memcmp(copy, same, 16));
  EXPECT_ASSERT(ImgFlipInBlockAlpha(copy, {0, 2}, 1, 0), "dims.x");
}

TEST(ImgFlip, LevelsBelowABlockGoThroughArgb) {
  // 8 x 32 DXT1 flipped horizontally: 8 x 32 and 4 x 16 block-wise, the 2 x 8
  // level and those after it re-encoded from flipped ARGB 8888 pixels.
  Image image(GR_FORMAT_DXT1, {8, 32}, 0);
  std::vector<u32> px(8 * 32);
  for (u32 i = 0; i < px.size(); ++i)
    px[i] = imgtest::Argb(255, (i % 8) * 30, (i / 8) * 8, 0);
  image = imgtest::Encode(GR_FORMAT_DXT1, {8, 32}, px, 0);
  std::vector<u32> level2 = image.Decode(2);
  ImgFlip(image.bits, GR_FORMAT_DXT1, image.dims, image.levels, 1, 0);
  std::vector<u32> after = image.Decode(2);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 2; ++x)
      for (u32 shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int((level2[y * 2 + 1 - x] >> shift) & 255),
                    int((after[y * 2 + x] >> shift) & 255), 8);
  EXPECT_ASSERT(ImgFlip(image.bits, GR_FORMAT_DXTN, image.dims, 1, 1, 0),
                "No valid case for switch variable 'format'");
}

}  // namespace
