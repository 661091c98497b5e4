#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace imgmipdxt_test {

namespace {

using imgtest::Argb;
using imgtest::Image;

u32 Chan(u32 c, u32 shift) {
  return (c >> shift) & 255;
}

// The filter rule of each DXT format on decoded pixels.
u32 Reference(GrPixelFormat format, const u32* px, u32 n) {
  u32 out = 0;
  switch (format) {
    case GR_FORMAT_DXT1: {
      u32 opaque = 0;
      for (u32 i = 0; i < n; ++i)
        opaque += px[i] >> 24 ? 1 : 0;
      if (opaque == 0 || opaque == n) {
        for (u32 s = 0; s < 24; s += 8) {
          u32 sum = 0;
          for (u32 i = 0; i < n; ++i)
            sum += Chan(px[i], s);
          out |= (sum + n / 2) / n << s;
        }
        return out | (px[0] & 0xFF000000);
      }
      if (n == 2)
        return px[0] >> 24 ? px[0] : px[1];
      for (u32 s = 0; s < 24; s += 8) {
        u32 sum = 0;
        for (u32 i = 0; i < n; ++i)
          sum += px[i] >> 24 ? Chan(px[i], s) : 0;
        out |= sum / opaque << s;
      }
      return out | (opaque >= 2 ? 0xFF000000 : 0);
    }
    case GR_FORMAT_DXTA:
    case GR_FORMAT_DXTL:
      for (u32 s = format == GR_FORMAT_DXTA ? 24 : 0; s < 32; s += 8) {
        u32 sum = 0;
        for (u32 i = 0; i < n; ++i)
          sum += Chan(px[i], s);
        out |= (sum + n / 2) / n << s;
      }
      return out;
    default:
      return n == 4 ? ImgMipAverage4(px[0], px[1], px[2], px[3]) : ImgMipAverage2(px[0], px[1]);
  }
}

// A level decoded as the filters decode it: plain colours, premultiplied
// ones turned back to straight colour.
std::vector<u32> DecodePlain(const Image& image, u32 level) {
  const GrPixelFormat f = image.format;
  const u32 alphaEnc = f == GR_FORMAT_DXT1                            ? IMG_DXT_ALPHA_ONE_BIT
                       : (f == GR_FORMAT_DXT2 || f == GR_FORMAT_DXT3) ? IMG_DXT_ALPHA_EXPLICIT
                                                                      : IMG_DXT_ALPHA_INTERP;
  const u32 mode = f == GR_FORMAT_DXTA ? IMG_DXT_COLOR_ALPHA_ONLY : IMG_DXT_COLOR_PLAIN;
  const u32 blockBytes = (f == GR_FORMAT_DXT1 || f == GR_FORMAT_DXTA) ? 8 : 16;
  Coord2u d = image.LevelDims(level);
  u32 perRow = (d.x + 3) / 4;
  std::vector<u32> out(size_t(d.x) * d.y);
  for (u32 y = 0; y < d.y; ++y)
    for (u32 x = 0; x < d.x; ++x) {
      u32 pixels[16];
      ImgDxtDecodeBlock(pixels, image.bits[level] + ((y / 4) * perRow + x / 4) * blockBytes,
                        alphaEnc, mode);
      u32 p = pixels[(y % 4) * 4 + x % 4];
      if (f == GR_FORMAT_DXT2 || f == GR_FORMAT_DXT4)
        p = ImgColorUnpremultiply(p);
      out[y * d.x + x] = p;
    }
  return out;
}

// Smooth content that the block codec keeps close: everything changes along x.
std::vector<u32> Gradient(Coord2u d) {
  std::vector<u32> px(size_t(d.x) * d.y);
  for (u32 y = 0; y < d.y; ++y)
    for (u32 x = 0; x < d.x; ++x)
      px[y * d.x + x] = Argb(128 + x * 127 / d.x, 40 + 96 * x / d.x, 60 + 40 * x / d.x, 100);
  return px;
}

// Every generated level decodes close to the rule applied to the level above
// (within what re-encoding a block costs; a wrong block is far off).
TEST(ImgMipDxt, LevelsFollowTheFilterRules) {
  const GrPixelFormat formats[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                   GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL};
  const Coord2u sizes[] = {{16, 16}, {32, 8}, {4, 16}};
  for (GrPixelFormat format : formats) {
    for (Coord2u size : sizes) {
      Image image = imgtest::Encode(format, size, Gradient(size), 0);
      ImgMipGenerate(image.bits, format, size, nullptr, 1, image.levels);
      for (u32 l = 1; l < image.levels; ++l) {
        Coord2u prev = image.LevelDims(l - 1), next = image.LevelDims(l);
        std::vector<u32> above = DecodePlain(image, l - 1), level = DecodePlain(image, l);
        for (u32 y = 0; y < next.y; ++y) {
          for (u32 x = 0; x < next.x; ++x) {
            u32 px[4], n = 0;
            u32 xs = next.x < prev.x ? 2 : 1, ys = next.y < prev.y ? 2 : 1;
            for (u32 dy = 0; dy < ys; ++dy)
              for (u32 dx = 0; dx < xs; ++dx)
                px[n++] = above[(y * ys + dy) * prev.x + x * xs + dx];
            u32 want = Reference(format, px, n), got = level[y * next.x + x];
            ASSERT_NEAR(int(want >> 24), int(got >> 24), 12)
                << format << " " << size.x << "x" << size.y << " level " << l;
            // DXTL blocks hold brightness-normalised colours, whose plain
            // decoding is not smooth; their alpha is checked above.
            if (format == GR_FORMAT_DXTL)
              continue;
            // A DXT1 block with transparent pixels has only three colours.
            bool mixed = false;
            for (u32 by = y & ~3u; by < std::min(next.y, (y & ~3u) + 4); ++by)
              for (u32 bx = x & ~3u; bx < std::min(next.x, (x & ~3u) + 4); ++bx)
                mixed = mixed || !(level[by * next.x + bx] >> 24);
            if (format == GR_FORMAT_DXT1 && mixed)
              continue;
            for (u32 s = 0; s < 24; s += 8)
              ASSERT_NEAR(int(Chan(want, s)), int(Chan(got, s)), 24)
                  << format << " " << size.x << "x" << size.y << " level " << l << " at " << x
                  << "," << y;
          }
        }
      }
    }
  }
}

TEST(ImgMipDxt, BlockEdgeCases) {
  // DXT1 three-colour block: blue, red, their midpoint, transparent.
  auto dxt1 = [](std::vector<u32> idx) {
    u32 indices = 0;
    for (u32 i = 0; i < 16; ++i)
      indices |= idx[i % idx.size()] << (2 * i);
    std::vector<u32> block = {0xF800001F, indices};
    return block;
  };
  struct Row {
    const char* what;
    std::vector<u32> block;
    u32 expectedAlpha;
  };
  const Row rows[] = {
      {"two opaque of four are opaque", dxt1({0, 1, 3, 3, 3, 3, 3, 3}), 255},
      {"one opaque of four is transparent", dxt1({0, 3, 3, 3, 3, 3, 3, 3}), 0},
  };
  for (const Row& row : rows) {
    Image image(GR_FORMAT_DXT1, {2, 2}, 0);
    memcpy(image.bits[0], row.block.data(), 8);
    ImgMipGenerate(image.bits, GR_FORMAT_DXT1, {2, 2}, nullptr, 1, 2);
    u32 out = image.Decode(1)[0];
    EXPECT_EQ(row.expectedAlpha, out >> 24) << row.what;
    if (row.expectedAlpha) {
      EXPECT_NEAR(127, int(Chan(out, 16)), 8) << row.what;  // truncated mean of red and blue
    }
  }
  // DXTL averages alpha like any channel: 0, 0, 0, 255 give 64.
  Image dxtl(GR_FORMAT_DXTL, {2, 2}, 0);
  const u8 alpha[8] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};  // pixel 5 index 0, rest 1
  u8 block[16] = {};
  memcpy(block, alpha, 8);
  u64 idx = 0x249249249249ull & ~(u64(7) << 15);
  memcpy(block + 2, &idx, 6);
  memcpy(dxtl.bits[0], block, 16);
  ImgMipGenerate(dxtl.bits, GR_FORMAT_DXTL, {2, 2}, nullptr, 1, 2);
  EXPECT_EQ(64u, DecodePlain(dxtl, 1)[0] >> 24);
  // 4 x 4 to 2 x 2 reads only the first source block; the output pixels
  // outside the level repeat those it gives.
  Image small = imgtest::Encode(GR_FORMAT_DXT1, {4, 4}, Gradient({4, 4}), 0);
  ImgMipGenerate(small.bits, GR_FORMAT_DXT1, {4, 4}, nullptr, 1, 2);
  u32 pixels[16];
  ImgDxtDecodeBlock(pixels, small.bits[1], IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
  EXPECT_EQ(pixels[0], pixels[2]);
  EXPECT_EQ(pixels[5], pixels[15]);
}

}  // namespace

}  // namespace imgmipdxt_test
