#include "engine/gr/img/imgblt.h"

#include <cstring>
#include <vector>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"
#include "tools/testing/qvtest.h"

namespace imgblt_test {

namespace {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// An image block that frees itself.
struct Image {
  Image(GrPixelFormat f, Coord2u d, u32 levels = 0, bool palette = false) : format(f), dims(d) {
    bits = ImgMemAlloc(f, d, levels, palette ? &pal : nullptr);
    count = 0;
    while (bits[count])
      ++count;
  }
  ~Image() { FREE(bits); }
  u32 Width(u32 level) const { return std::max(1u, dims.x >> level); }
  u32 Height(u32 level) const { return std::max(1u, dims.y >> level); }
  u32& Px(u32 level, u32 x, u32 y) {
    return reinterpret_cast<u32*>(bits[level])[y * Width(level) + x];
  }
  void FillArgb(u32 seed) {
    for (u32 level = 0; level < count; ++level)
      for (u32 y = 0; y < Height(level); ++y)
        for (u32 x = 0; x < Width(level); ++x)
          Px(level, x, y) = Argb(255, (x * 13 + seed) & 0xFF, (y * 17 + level * 40) & 0xFF, seed);
  }
  GrPixelFormat format;
  Coord2u dims;
  u8** bits;
  u32* pal = nullptr;
  u32 count;
};

TEST(ImgBltPasses, DirectOrThroughArgb) {
  struct Row {
    GrPixelFormat dest;
    GrPixelFormat source;
    u32 flags;
    bool palettesEqual;
    bool direct;
  };
  const Row rows[] = {
      {GR_FORMAT_RGB_565, GR_FORMAT_RGB_565, 0, true, true},
      {GR_FORMAT_P_8, GR_FORMAT_P_8, 0, true, true},
      {GR_FORMAT_P_8, GR_FORMAT_P_8, 0, false, false},
      {GR_FORMAT_P_8, GR_FORMAT_P_8, GR_BLT_BLEND, false, true},
      {GR_FORMAT_RGB_565, GR_FORMAT_R_32F, 0, true, false},
      {GR_FORMAT_DXT1, GR_FORMAT_DXT5, 3, true, true},
      {GR_FORMAT_DXT3, GR_FORMAT_DXT5, 3, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dest << " " << row.source << " " << row.flags);
    const ImgBlitter *one, *two;
    ImgBltChoosePasses(row.dest, row.source, row.flags, row.palettesEqual, &one, &two);
    ASSERT_NE(one, nullptr);
    if (row.direct) {
      EXPECT_EQ(two, nullptr);
      EXPECT_EQ(one, ImgBltFind(row.dest, row.source, row.flags));
    } else {
      EXPECT_EQ(one, ImgBltFind(GR_FORMAT_ARGB_8888, row.source, 0));
      EXPECT_EQ(two, ImgBltFind(row.dest, GR_FORMAT_ARGB_8888, row.flags));
    }
  }
  const ImgBlitter *one, *two;
  EXPECT_ASSERT(ImgBltChoosePasses(GR_FORMAT_R_32F, GR_FORMAT_ARGB_8888, 0, true, &one, &two),
                "*passTwo");
}

TEST(ImgBltLevels, ConvertsEveryLevelAndCountsPasses) {
  Image src(GR_FORMAT_ARGB_8888, {8, 2});
  ASSERT_EQ(src.count, 4u);
  src.FillArgb(7);
  struct Row {
    GrPixelFormat dest;
    u32 passes;
  };
  for (Row row : {Row{GR_FORMAT_ARGB_8888, 1}, Row{GR_FORMAT_RGB_565, 1}, Row{GR_FORMAT_L_8, 1}}) {
    Image dst(row.dest, {8, 2});
    u32 passes = 0;
    ImgBltLevels(dst.bits, nullptr, row.dest, nullptr, src.bits, nullptr, GR_FORMAT_ARGB_8888,
                 nullptr, {8, 2}, 4, 0, &passes);
    EXPECT_EQ(passes, row.passes);
    // Back to ARGB and compare with a per-level conversion of the source.
    Image back(GR_FORMAT_ARGB_8888, {8, 2});
    ImgBltLevels(back.bits, nullptr, GR_FORMAT_ARGB_8888, nullptr, dst.bits, nullptr, row.dest,
                 nullptr, {8, 2}, 4, 0, nullptr);
    for (u32 level = 0; level < 4; ++level)
      for (u32 y = 0; y < src.Height(level); ++y)
        for (u32 x = 0; x < src.Width(level); ++x) {
          u32 expected = ImgFmtConvertPixel(
              GR_FORMAT_ARGB_8888, row.dest,
              ImgFmtConvertPixel(row.dest, GR_FORMAT_ARGB_8888, src.Px(level, x, y)));
          if (row.dest == GR_FORMAT_L_8) {
            // The converters narrow by luma, the single-pixel rule by the mean.
            continue;
          }
          EXPECT_EQ(back.Px(level, x, y), expected) << level << " " << x << " " << y;
        }
  }

  // Palettes with equal contents at different addresses count as different:
  // the indices are re-encoded through ARGB 8888.
  Image p1(GR_FORMAT_P_8, {4, 4}, 1, true), p2(GR_FORMAT_P_8, {4, 4}, 1, true);
  for (u32 i = 0; i < 256; ++i)
    p1.pal[i] = p2.pal[i] = Argb(255, i, i, i);
  p1.pal[200] = p2.pal[200] = Argb(255, 8, 8, 8);  // a second entry for grey 8
  memset(p1.bits[0], 200, 16);
  u32 passes = 0;
  ImgBltLevels(p2.bits, p2.pal, GR_FORMAT_P_8, nullptr, p1.bits, p1.pal, GR_FORMAT_P_8, nullptr,
               {4, 4}, 1, 0, &passes);
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(p2.bits[0][0], 8);
  ImgBltLevels(p2.bits, p1.pal, GR_FORMAT_P_8, nullptr, p1.bits, p1.pal, GR_FORMAT_P_8, nullptr,
               {4, 4}, 1, 0, &passes);
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(p2.bits[0][0], 200);

  // R 32F has no packer: two passes to RGB 565, no route into R 32F.
  Image f(GR_FORMAT_R_32F, {2, 2}, 1), rgb(GR_FORMAT_RGB_565, {2, 2}, 1);
  float half = 0.5f;
  for (u32 i = 0; i < 4; ++i)
    memcpy(f.bits[0] + 4 * i, &half, 4);
  ImgBltLevels(rgb.bits, nullptr, GR_FORMAT_RGB_565, nullptr, f.bits, nullptr, GR_FORMAT_R_32F,
               nullptr, {2, 2}, 1, 0, &passes);
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(rgb.bits[0][0] | rgb.bits[0][1] << 8, 16 << 11 | 32 << 5 | 16);  // grey 127
  EXPECT_ASSERT(ImgBltLevels(f.bits, nullptr, GR_FORMAT_R_32F, nullptr, rgb.bits, nullptr,
                             GR_FORMAT_ARGB_8888, nullptr, {2, 2}, 1, 0, &passes),
                "*passTwo");
  EXPECT_ASSERT(ImgBltLevels(rgb.bits, nullptr, GR_FORMAT_RGB_565, nullptr, f.bits, nullptr,
                             GR_FORMAT_R_32F, nullptr, {2, 2}, 13, 0, &passes),
                "levels < MAX_LEVEL_COUNT");
  EXPECT_ASSERT(ImgBltLevels(p2.bits, nullptr, GR_FORMAT_P_8, nullptr, p1.bits, p1.pal,
                             GR_FORMAT_P_8, nullptr, {4, 4}, 1, 0, &passes),
                "destPalette");
}

TEST(ImgBltRect, LowerLevelsFollowTheRectangle) {
  // 16 x 16 source rectangle onto (8, 8) of a 16 x 16 destination, 5 levels:
  // clipped to 8 x 8; levels 0 to 3 are converted, level 4 starts half a
  // pixel off the source and is filtered from level 3.
  Image src(GR_FORMAT_ARGB_8888, {16, 16}), dst(GR_FORMAT_ARGB_8888, {16, 16});
  src.FillArgb(100);
  dst.FillArgb(3);
  Image before(GR_FORMAT_ARGB_8888, {16, 16});
  before.FillArgb(3);
  u32 passes = 0;
  ImgBlt(dst.bits, nullptr, GR_FORMAT_ARGB_8888, {8, 8}, {16, 16}, nullptr, src.bits, nullptr,
         GR_FORMAT_ARGB_8888, {0, 0, 16, 16}, {16, 16}, nullptr, 5, 0, &passes);
  EXPECT_EQ(passes, 1u);
  for (u32 level = 0; level < 4; ++level) {
    u32 start = 8 >> level, size = dst.Width(level);
    for (u32 y = 0; y < size; ++y)
      for (u32 x = 0; x < size; ++x) {
        bool inside = x >= start && y >= start;
        u32 expected = inside ? src.Px(level, x - start, y - start) : before.Px(level, x, y);
        EXPECT_EQ(dst.Px(level, x, y), expected) << level << " " << x << " " << y;
      }
  }
  EXPECT_EQ(dst.Px(4, 0, 0),
            ImgMipAverage4(dst.Px(3, 0, 0), dst.Px(3, 1, 0), dst.Px(3, 0, 1), dst.Px(3, 1, 1)));
}

TEST(ImgBltRect, PartlyCoveredEdgesAreFiltered) {
  // A 6 x 6 rectangle at (0, 0) of 8 x 8 images through 3 levels: level 1
  // converts 3 x 3 pixels; at level 2 the rectangle ends half-way through
  // pixel 1, so pixel (0, 0) is converted and the right and bottom edge
  // pixels are filtered from level 1.
  Image src(GR_FORMAT_ARGB_8888, {8, 8}), dst(GR_FORMAT_ARGB_8888, {8, 8});
  Image before(GR_FORMAT_ARGB_8888, {8, 8});
  src.FillArgb(200);
  dst.FillArgb(1);
  before.FillArgb(1);
  ImgBlt(dst.bits, nullptr, GR_FORMAT_ARGB_8888, {0, 0}, {8, 8}, nullptr, src.bits, nullptr,
         GR_FORMAT_ARGB_8888, {0, 0, 6, 6}, {8, 8}, nullptr, 3, 0, nullptr);
  for (u32 level = 0; level < 2; ++level) {
    u32 end = 6 >> level;
    for (u32 y = 0; y < dst.Height(level); ++y)
      for (u32 x = 0; x < dst.Width(level); ++x)
        EXPECT_EQ(dst.Px(level, x, y),
                  x < end && y < end ? src.Px(level, x, y) : before.Px(level, x, y))
            << level << " " << x << " " << y;
  }
  EXPECT_EQ(dst.Px(2, 0, 0), src.Px(2, 0, 0));
  for (auto [x, y] : {std::pair<u32, u32>{1, 0}, {0, 1}, {1, 1}})
    EXPECT_EQ(dst.Px(2, x, y),
              ImgMipAverage4(dst.Px(1, 2 * x, 2 * y), dst.Px(1, 2 * x + 1, 2 * y),
                             dst.Px(1, 2 * x, 2 * y + 1), dst.Px(1, 2 * x + 1, 2 * y + 1)))
        << x << " " << y;
}

TEST(ImgBltRect, BlockSourceOntoPixelDestination) {
  // A DXT1 source rectangle onto the same place of an ARGB destination
  // through 2 levels. At level 1 the source starts half a block in, so the
  // destination converts from the source's next whole block on (pixel 4) and
  // the strip before it (pixels 2 and 3) is filtered from level 0.
  struct Axis {
    u32 start, convert, end;  // level-1 exact start, first converted, end
  };
  struct Row {
    const char* what;
    Coord2u dims;
    Rect2u rect;
    Axis x, y;
  };
  const Row rows[] = {
      {"left strip", {32, 16}, {4, 0, 28, 8}, {2, 4, 14}, {0, 0, 4}},
      {"top strip", {16, 32}, {0, 4, 8, 28}, {0, 0, 4}, {2, 4, 14}},
      {"both", {32, 32}, {4, 4, 28, 28}, {2, 4, 14}, {2, 4, 14}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Image argb(GR_FORMAT_ARGB_8888, row.dims, 2);
    argb.FillArgb(50);
    Image src(GR_FORMAT_DXT1, row.dims, 2);
    ImgBltLevels(src.bits, nullptr, GR_FORMAT_DXT1, nullptr, argb.bits, nullptr,
                 GR_FORMAT_ARGB_8888, nullptr, row.dims, 2, 0, nullptr);
    Image decoded(GR_FORMAT_ARGB_8888, row.dims, 2);
    ImgBltLevels(decoded.bits, nullptr, GR_FORMAT_ARGB_8888, nullptr, src.bits, nullptr,
                 GR_FORMAT_DXT1, nullptr, row.dims, 2, 0, nullptr);

    Image dst(GR_FORMAT_ARGB_8888, row.dims, 2), before(GR_FORMAT_ARGB_8888, row.dims, 2);
    dst.FillArgb(9);
    before.FillArgb(9);
    ImgBlt(dst.bits, nullptr, GR_FORMAT_ARGB_8888, {row.rect.x0, row.rect.y0}, row.dims, nullptr,
           src.bits, nullptr, GR_FORMAT_DXT1, row.rect, row.dims, nullptr, 2, 0, nullptr);
    for (u32 y = 0; y < row.dims.y; ++y)
      for (u32 x = 0; x < row.dims.x; ++x) {
        bool inside = x >= row.rect.x0 && x < row.rect.x1 && y >= row.rect.y0 && y < row.rect.y1;
        EXPECT_EQ(dst.Px(0, x, y), inside ? decoded.Px(0, x, y) : before.Px(0, x, y))
            << x << " " << y;
      }
    for (u32 y = 0; y < dst.Height(1); ++y)
      for (u32 x = 0; x < dst.Width(1); ++x) {
        u32 expected = before.Px(1, x, y);
        bool touched = x >= row.x.start && x < row.x.end && y >= row.y.start && y < row.y.end;
        bool converted = x >= row.x.convert && y >= row.y.convert && touched;
        if (converted)
          expected = decoded.Px(1, x, y);
        else if (touched)
          expected = ImgMipAverage4(dst.Px(0, 2 * x, 2 * y), dst.Px(0, 2 * x + 1, 2 * y),
                                    dst.Px(0, 2 * x, 2 * y + 1), dst.Px(0, 2 * x + 1, 2 * y + 1));
        EXPECT_EQ(dst.Px(1, x, y), expected) << x << " " << y;
      }
  }
}

TEST(ImgBltRect, BlockDestinationAtLevelZero) {
  // ARGB 8888 (4, 0)-(28, 8) onto (4, 0) of a 32 x 16 DXT1 image: block
  // columns 1 to 6 of block rows 0 and 1 change, the rest stays.
  Image argb(GR_FORMAT_ARGB_8888, {32, 16}, 1);
  argb.FillArgb(77);
  Image dst(GR_FORMAT_DXT1, {32, 16}, 1);
  memset(dst.bits[0], 0x5A, 8 * 8 * 4);
  u32 passes = 0;
  ImgBlt(dst.bits, nullptr, GR_FORMAT_DXT1, {4, 0}, {32, 16}, nullptr, argb.bits, nullptr,
         GR_FORMAT_ARGB_8888, {4, 0, 28, 8}, {32, 16}, nullptr, 1, 0, &passes);
  EXPECT_EQ(passes, 1u);
  for (u32 by = 0; by < 4; ++by)
    for (u32 bx = 0; bx < 8; ++bx) {
      const u8* block = dst.bits[0] + by * 64 + bx * 8;
      bool changed = by < 2 && bx >= 1 && bx <= 6;
      if (!changed) {
        EXPECT_EQ(std::vector<u8>(block, block + 8), std::vector<u8>(8, 0x5A)) << bx << " " << by;
        continue;
      }
      u32 px[16], words[4], count;
      for (u32 i = 0; i < 16; ++i)
        px[i] = argb.Px(0, 4 * bx + i % 4, 4 * by + i / 4);
      ImgDxtEncodeBlock(words, &count, px, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
      EXPECT_EQ(memcmp(block, words, 8), 0) << bx << " " << by;
    }
}

TEST(ImgBltRect, CallerErrors) {
  Image a(GR_FORMAT_ARGB_8888, {16, 16}, 1), d(GR_FORMAT_DXT1, {16, 16}, 1);
  struct Row {
    const char* text;
    GrPixelFormat dest;
    Coord2u destPos;
    Coord2u destDims;
    Rect2u sourceRect;
    u32 levels;
    u32 flags;
  };
  const Row rows[] = {
      {"MathIsPow2(destDims.x)", GR_FORMAT_ARGB_8888, {0, 0}, {12, 16}, {0, 0, 4, 4}, 1, 0},
      {"destPos.x <= destDims.x", GR_FORMAT_ARGB_8888, {17, 0}, {16, 16}, {0, 0, 4, 4}, 1, 0},
      {"sourceRect.x1 >= sourceRect.x0", GR_FORMAT_ARGB_8888, {0, 0}, {16, 16}, {4, 0, 2, 4}, 1, 0},
      {"!(destRect.x0 & destBlockMaskX)", GR_FORMAT_DXT1, {2, 0}, {16, 16}, {0, 0, 4, 4}, 1, 0},
      {"!(destRect.y1 & destBlockMaskY)", GR_FORMAT_DXT1, {0, 0}, {16, 16}, {0, 0, 4, 6}, 1, 0},
      {"levels", GR_FORMAT_ARGB_8888, {0, 0}, {16, 16}, {0, 0, 4, 4}, 0, 0},
      {"level", GR_FORMAT_ARGB_8888, {0, 0}, {16, 16}, {0, 0, 0, 4}, 1, 0},
      {"!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || !(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA)",
       GR_FORMAT_DXT1,
       {0, 0},
       {16, 16},
       {0, 0, 4, 4},
       1,
       6},
  };
  for (const Row& row : rows) {
    Image& dest = row.dest == GR_FORMAT_DXT1 ? d : a;
    EXPECT_ASSERT(ImgBlt(dest.bits, nullptr, row.dest, row.destPos, row.destDims, nullptr, a.bits,
                         nullptr, GR_FORMAT_ARGB_8888, row.sourceRect, {16, 16}, nullptr,
                         row.levels, row.flags, nullptr),
                  row.text);
  }
}

}  // namespace

}  // namespace imgblt_test
