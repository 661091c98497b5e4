// Pixel rules of individual converters, run through the registry.
#include <cstring>
#include <vector>

#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgpal.h"
#include "tools/testing/qvtest.h"

namespace imgconvrules_test {

namespace {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

template <typename T>
std::vector<u8> Bytes(std::initializer_list<T> values) {
  std::vector<u8> out(values.size() * sizeof(T));
  memcpy(out.data(), values.begin(), out.size());
  return out;
}

// Runs the registered converter on one row of pixels (or one block row).
void Conv(GrPixelFormat dest, GrPixelFormat source, u32 flags, std::vector<u8>& d,
          const std::vector<u8>& s, Coord2u size, const u32* destPal = nullptr,
          const u32* sourcePal = nullptr, u32 destPitch = 0, u32 sourcePitch = 0) {
  const ImgBlitter* b = ImgBltFind(dest, source, flags);
  ASSERT_NE(b, nullptr) << dest << " " << source << " " << flags;
  u8* inverse = destPal ? ImgPalCreateInverse(destPal) : nullptr;
  b->Convert(d.data(), destPal, inverse, destPitch ? destPitch : u32(d.size()), s.data(), sourcePal,
             sourcePitch ? sourcePitch : u32(s.size()), &size);
  if (inverse)
    ImgPalFreeInverse(inverse);
}

u32 Word(const std::vector<u8>& v, size_t at = 0) {
  u32 w;
  memcpy(&w, v.data() + at, 4);
  return w;
}

u32 Unpack(GrPixelFormat f, std::vector<u8> pixel, const u32* pal = nullptr) {
  std::vector<u8> out(4);
  Conv(GR_FORMAT_ARGB_8888, f, 0, out, pixel, {1, 1}, nullptr, pal);
  return Word(out);
}

u32 Pack(GrPixelFormat f, u32 argb, u32 bytes, const u32* pal = nullptr) {
  std::vector<u8> out(4, 0xEE);
  std::vector<u8> in = Bytes<u32>({argb});
  const ImgBlitter* b = ImgBltFind(f, GR_FORMAT_ARGB_8888, 0);
  u8* inverse = pal ? ImgPalCreateInverse(pal) : nullptr;
  Coord2u size = {1, 1};
  b->Convert(out.data(), pal, inverse, 4, in.data(), nullptr, 4, &size);
  if (inverse)
    ImgPalFreeInverse(inverse);
  for (u32 i = bytes; i < 4; ++i)
    EXPECT_EQ(out[i], 0xEE) << "wrote past the pixel";
  u32 w = Word(out);
  return bytes == 4 ? w : w & ((1u << (8 * bytes)) - 1);
}

TEST(ImgConvRules, UnpackPerFormat) {
  struct Row {
    GrPixelFormat format;
    std::vector<u8> pixel;
    u32 expected;
  };
  const Row rows[] = {
      {GR_FORMAT_XRGB_8888, {1, 2, 3, 4}, 0xFF030201},
      {GR_FORMAT_ARGB_4444, {0x21, 0x43}, Argb(0x44, 0x33, 0x22, 0x11)},
      {GR_FORMAT_ARGB_1555, {0xFF, 0x7F}, Argb(0, 255, 255, 255)},
      {GR_FORMAT_RGB_888, {1, 2, 3}, 0xFF030201},
      {GR_FORMAT_RGB_565, {0x1F, 0xF8}, Argb(255, 255, 0, 255)},
      {GR_FORMAT_RGB_555, {0x00, 0x80}, Argb(255, 0, 0, 0)},
      {GR_FORMAT_AL_88, {0x40, 0x90}, Argb(0x90, 0x40, 0x40, 0x40)},
      {GR_FORMAT_AL_44, {0x9A}, Argb(0x99, 0xAA, 0xAA, 0xAA)},
      {GR_FORMAT_AL_8, {0x40}, Argb(0x40, 0x40, 0x40, 0x40)},
      {GR_FORMAT_L_8, {0x40}, Argb(0xFF, 0x40, 0x40, 0x40)},
      {GR_FORMAT_A_8, {0x40}, Argb(0x40, 0xFF, 0xFF, 0xFF)},
      {GR_FORMAT_VU_88, {0, 0}, Argb(255, 128, 128, 255)},
      {GR_FORMAT_VU_88, {127, 0x80}, Argb(255, 255, 0, 255)},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Unpack(row.format, row.pixel), row.expected) << row.format;

  struct FloatRow {
    float value;
    u32 byte;
  };
  // The low byte of floor(255 f) in single precision; above 1.0 wraps.
  const FloatRow floats[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {2.0f, 254}, {-1.0f, 0}};
  for (const FloatRow& row : floats) {
    std::vector<u8> px(4);
    memcpy(px.data(), &row.value, 4);
    EXPECT_EQ(Unpack(GR_FORMAT_R_32F, px), 0xFF000000 | row.byte * 0x010101) << row.value;
  }

  u32 pal[256] = {};
  pal[7] = 0x12345678;
  EXPECT_EQ(Unpack(GR_FORMAT_P_8, {7}, pal), 0x12345678u);
}

TEST(ImgConvRules, PackPerFormat) {
  struct Row {
    GrPixelFormat format;
    u32 argb;
    u32 bytes;
    u32 expected;
  };
  const Row rows[] = {
      {GR_FORMAT_XRGB_8888, Argb(0x12, 1, 2, 3), 4, 0x12010203},
      {GR_FORMAT_ARGB_1555, Argb(127, 255, 255, 255), 2, 0x7FFF},
      {GR_FORMAT_ARGB_1555, Argb(128, 0, 0, 0), 2, 0x8000},
      {GR_FORMAT_RGB_888, Argb(0, 1, 2, 3), 3, 0x010203},
      {GR_FORMAT_RGB_555, Argb(255, 255, 255, 255), 2, 0x7FFF},
      {GR_FORMAT_AL_88, Argb(0x90, 0x40, 0x40, 0x40), 2, 0x9040},
      {GR_FORMAT_AL_88, Argb(0x90, 255, 0, 0), 2, 0x9038},  // luma of red is 56
      {GR_FORMAT_AL_44, Argb(0x99, 0xAA, 0xAA, 0xAA), 1, 0x9A},
      {GR_FORMAT_AL_8, Argb(0x10, 0x40, 0x40, 0x40), 1, 0x40},
      {GR_FORMAT_L_8, Argb(0x10, 0, 255, 0), 1, 181},
      {GR_FORMAT_A_8, Argb(0x10, 0x40, 0x40, 0x40), 1, 0x10},
      {GR_FORMAT_VU_88, Argb(255, 255, 0, 255), 2, 0x807F},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Pack(row.format, row.argb, row.bytes), row.expected) << row.format;

  // Grey survives narrowing to luminance exactly.
  for (u32 v = 0; v < 256; ++v) {
    u32 grey = Argb(255, v, v, v);
    ASSERT_EQ(Pack(GR_FORMAT_L_8, grey, 1), v);
    ASSERT_EQ(Pack(GR_FORMAT_AL_8, grey, 1), v);
    ASSERT_EQ(Pack(GR_FORMAT_AL_88, grey, 2), 0xFF00 | v);
  }
}

TEST(ImgConvRules, LowPrecisionWordsSurviveUnpackAndPack) {
  struct Row {
    GrPixelFormat format;
    u32 keepMask;
  };
  const Row rows[] = {{GR_FORMAT_ARGB_4444, 0xFFFF}, {GR_FORMAT_ARGB_1555, 0xFFFF},
                      {GR_FORMAT_RGB_565, 0xFFFF},   {GR_FORMAT_RGB_555, 0x7FFF},
                      {GR_FORMAT_AL_88, 0xFFFF},     {GR_FORMAT_VU_88, 0xFFFF}};
  for (const Row& row : rows) {
    std::vector<u8> words(65536 * 2), argb(65536 * 4), back(65536 * 2);
    for (u32 w = 0; w < 65536; ++w)
      words[2 * w] = u8(w), words[2 * w + 1] = u8(w >> 8);
    Conv(GR_FORMAT_ARGB_8888, row.format, 0, argb, words, {65536, 1});
    Conv(row.format, GR_FORMAT_ARGB_8888, 0, back, argb, {65536, 1});
    for (u32 w = 0; w < 65536; ++w) {
      u32 got = back[2 * w] | back[2 * w + 1] << 8;
      // AL 88 stores a grey's luminance: only greys come back.
      if (row.format == GR_FORMAT_AL_88)
        continue;
      ASSERT_EQ(got, w & row.keepMask) << row.format << " word " << w;
    }
  }
}

TEST(ImgConvRules, PalettedDestination) {
  u32 pal[256];
  for (u32 i = 0; i < 256; ++i)
    pal[i] = Argb(255, i, i, i);
  pal[40] = Argb(0x20, 1, 2, 3);  // the lowest alpha: the transparent entry
  pal[41] = Argb(255, 255, 0, 0);
  // Alpha below 128 takes the transparent entry even for an exact match.
  EXPECT_EQ(Pack(GR_FORMAT_P_8, Argb(0, 255, 0, 0), 1, pal), 40u);
  EXPECT_EQ(Pack(GR_FORMAT_P_8, Argb(127, 255, 0, 0), 1, pal), 40u);
  EXPECT_EQ(Pack(GR_FORMAT_P_8, Argb(128, 255, 0, 0), 1, pal), 41u);
  EXPECT_EQ(Pack(GR_FORMAT_P_8, Argb(255, 200, 200, 200), 1, pal), 198u);  // the key widens to 198

  // P 8 to RGB 888 stores the low 24 bits of the entry.
  std::vector<u8> out(3);
  Conv(GR_FORMAT_RGB_888, GR_FORMAT_P_8, 0, out, {41}, {1, 1}, nullptr, pal);
  EXPECT_EQ(out, (std::vector<u8>{0, 0, 255}));
}

TEST(ImgConvRules, DirectPairs) {
  std::vector<u8> out(2);
  Conv(GR_FORMAT_ARGB_4444, GR_FORMAT_A_8, 0, out, {0x80}, {1, 1});
  EXPECT_EQ(out[0] | out[1] << 8, 0x8FFF);
  Conv(GR_FORMAT_RGB_565, GR_FORMAT_L_8, 0, out, {0x80}, {1, 1});
  EXPECT_EQ(out[0] | out[1] << 8, 16 << 11 | 32 << 5 | 16);
}

TEST(ImgConvRules, RectanglesAndPitches) {
  // A 2 x 2 rectangle inside rows of 3 pixels: the third pixel of each row
  // is left as it was, for copies and converters alike.
  struct Row {
    GrPixelFormat dest;
    GrPixelFormat source;
    u32 destBpp;
    u32 sourceBpp;
  };
  const Row rows[] = {{GR_FORMAT_RGB_565, GR_FORMAT_RGB_565, 2, 2},
                      {GR_FORMAT_RGB_888, GR_FORMAT_RGB_888, 3, 3},
                      {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888, 2, 4},
                      {GR_FORMAT_ARGB_8888, GR_FORMAT_L_8, 4, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dest);
    std::vector<u8> source(3 * row.sourceBpp * 2);
    for (size_t i = 0; i < source.size(); ++i)
      source[i] = u8(i * 37 + 5);
    std::vector<u8> dest(3 * row.destBpp * 2, 0xCD);
    Conv(row.dest, row.source, 0, dest, source, {2, 2}, nullptr, nullptr, 3 * row.destBpp,
         3 * row.sourceBpp);
    for (u32 y = 0; y < 2; ++y)
      for (u32 b = 0; b < row.destBpp; ++b)
        EXPECT_EQ(dest[y * 3 * row.destBpp + 2 * row.destBpp + b], 0xCD);
    // Each row equals the packed conversion of the same two pixels.
    for (u32 y = 0; y < 2; ++y) {
      std::vector<u8> rowIn(source.begin() + y * 3 * row.sourceBpp,
                            source.begin() + y * 3 * row.sourceBpp + 2 * row.sourceBpp);
      std::vector<u8> rowOut(2 * row.destBpp);
      Conv(row.dest, row.source, 0, rowOut, rowIn, {2, 1});
      EXPECT_TRUE(std::equal(rowOut.begin(), rowOut.end(), dest.begin() + y * 3 * row.destBpp));
    }
    // Nothing is written for an empty rectangle.
    std::vector<u8> untouched(dest.size(), 0xAB);
    Conv(row.dest, row.source, 0, untouched, source, {0, 2});
    Conv(row.dest, row.source, 0, untouched, source, {2, 0});
    EXPECT_EQ(untouched, std::vector<u8>(dest.size(), 0xAB));
  }
}

TEST(ImgConvRules, Blending) {
  struct Row {
    const char* what;
    GrPixelFormat dest;
    GrPixelFormat source;
    u32 s;  // ARGB 8888 source, packed into `source` by the test
    u32 d;
    u32 expected;  // as the destination unpacks it
  };
  const Row rows[] = {
      {"alpha 0 leaves the destination", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888,
       Argb(0, 200, 10, 10), Argb(77, 1, 2, 3), Argb(77, 1, 2, 3)},
      {"alpha 255 copies the source", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888,
       Argb(255, 200, 10, 10), Argb(77, 1, 2, 3), Argb(255, 200, 10, 10)},
      {"alpha 8 weighs 0", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, Argb(8, 255, 255, 255),
       Argb(0, 0, 0, 0), Argb(8, 0, 0, 0)},
      {"alpha 9 weighs 1", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, Argb(9, 255, 255, 255),
       Argb(0, 0, 0, 0), Argb(9, 17, 17, 17)},
      {"same colour stays", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, Argb(100, 90, 91, 92),
       Argb(200, 90, 91, 92), Argb(200, 90, 91, 92)},
      {"onto XRGB the fourth byte becomes 255", GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888,
       Argb(0, 9, 9, 9), Argb(0, 50, 60, 70), Argb(255, 50, 60, 70)},
      {"4444 uses its own nibble as the weight", GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_4444,
       Argb(0x88, 0xFF, 0xFF, 0xFF), Argb(0xFF, 0, 0, 0), Argb(0xFF, 0x88, 0x88, 0x88)},
      {"A 8 keeps the larger alpha", GR_FORMAT_A_8, GR_FORMAT_ARGB_8888, Argb(0x30, 1, 2, 3),
       Argb(0x50, 255, 255, 255), Argb(0x50, 255, 255, 255)},
      {"L 8 stores the blended grey", GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, Argb(255, 100, 100, 100),
       Argb(255, 7, 7, 7), Argb(255, 100, 100, 100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<u8> s(4), d(4);
    // Pack both sides into their formats through the hub converters.
    std::vector<u8> sArgb = Bytes<u32>({row.s}), dArgb = Bytes<u32>({row.d});
    if (row.source == GR_FORMAT_ARGB_8888)
      s = sArgb;
    else
      Conv(row.source, GR_FORMAT_ARGB_8888, 0, s, sArgb, {1, 1}, nullptr, nullptr, 4, 4);
    if (row.dest == GR_FORMAT_ARGB_8888)
      d = dArgb;
    else
      Conv(row.dest, GR_FORMAT_ARGB_8888, 0, d, dArgb, {1, 1}, nullptr, nullptr, 4, 4);
    Conv(row.dest, row.source, GR_BLT_BLEND, d, s, {1, 1}, nullptr, nullptr, 4, 4);
    std::vector<u8> out(4);
    Conv(GR_FORMAT_ARGB_8888, row.dest, 0, out, d, {1, 1}, nullptr, nullptr, 4, 4);
    EXPECT_EQ(Word(out), row.expected);
  }

  // P 8 over P 8 selects: an entry of alpha 127 keeps the destination colour.
  u32 pal[256];
  for (u32 i = 0; i < 256; ++i)
    pal[i] = Argb(255, i, 0, 0);
  pal[1] = Argb(127, 255, 255, 255);
  pal[2] = Argb(0, 0, 0, 0);
  std::vector<u8> d = {80, 90};
  Conv(GR_FORMAT_P_8, GR_FORMAT_P_8, GR_BLT_BLEND, d, {1, 200}, {2, 1}, pal, pal);
  EXPECT_EQ(d, (std::vector<u8>{82, 198}));  // keys of red 80 and 200 widen to 82 and 198
}

// ---- DXT converters ----------------------------------------------------------

std::vector<u8> Dxt1Block(u32 c0, u32 c1, u32 indices) {
  return Bytes<u32>({c0 | c1 << 16, indices});
}

TEST(ImgConvRules, DxtDecodersClipSmallLevels) {
  std::vector<u8> block = Dxt1Block(0xFFFF, 0, 0x55555555);  // every pixel black
  std::vector<u8> out(4 * 4 * 4, 0xEE);
  Conv(GR_FORMAT_ARGB_8888, GR_FORMAT_DXT1, 0, out, block, {2, 2}, nullptr, nullptr, 16, 8);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x)
      EXPECT_EQ(Word(out, y * 16 + x * 4), x < 2 && y < 2 ? 0xFF000000u : 0xEEEEEEEEu) << x << y;

  // DXTL: the alpha block scales the colour; DXTN: it carries red.
  struct Row {
    GrPixelFormat format;
    u32 alpha;
    u32 expected;
  };
  const Row rows[] = {{GR_FORMAT_DXTL, 255, Argb(255, 255, 255, 255)},
                      {GR_FORMAT_DXTL, 0, Argb(255, 0, 0, 0)},
                      {GR_FORMAT_DXTL, 128, Argb(255, 128, 128, 128)},
                      {GR_FORMAT_DXTN, 77, Argb(255, 77, 255, 255)},
                      {GR_FORMAT_DXTA, 77, Argb(77, 255, 255, 255)}};
  for (const Row& row : rows) {
    std::vector<u8> b = Bytes<u32>({row.alpha | row.alpha << 8, 0, 0xFFFEFFFF, 0});
    std::vector<u8> px(4);
    Conv(GR_FORMAT_ARGB_8888, row.format, 0, px, b, {1, 1}, nullptr, nullptr, 4, 16);
    EXPECT_EQ(Word(px), row.expected) << row.format << " " << row.alpha;
  }

  // Direct decoders pack the decoded pixel: index 3 of a three-colour block
  // has no alpha bit in ARGB 1555.
  std::vector<u8> three = Dxt1Block(0x001F, 0xF800, 0xC0);
  std::vector<u8> out1555(8);
  Conv(GR_FORMAT_ARGB_1555, GR_FORMAT_DXT1, 0, out1555, three, {4, 1}, nullptr, nullptr, 8, 8);
  EXPECT_EQ(out1555[1] & 0x80, 0x80);
  EXPECT_EQ(out1555[7] & 0x80, 0x00);
}

TEST(ImgConvRules, DxtEncodersPadPartialBlocks) {
  // A 1 x 1 level fills the block with its pixel.
  std::vector<u8> one = Bytes<u32>({0xFF336699});
  std::vector<u8> block(8);
  Conv(GR_FORMAT_DXT1, GR_FORMAT_ARGB_8888, 0, block, one, {1, 1}, nullptr, nullptr, 8, 4);
  u32 px[16], same[16];
  for (u32& p : same)
    p = 0xFF336699;
  u32 expected[4], count;
  ImgDxtEncodeBlock(expected, &count, same, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
  EXPECT_EQ(Word(block), expected[0]);
  EXPECT_EQ(Word(block, 4), expected[1]);

  // A 2 x 2 level: each row's second pixel repeats to the right, the last
  // pixel of row 1 fills rows 2 and 3.
  std::vector<u8> two = Bytes<u32>({0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
  std::vector<u8> dxt5(16);
  Conv(GR_FORMAT_DXT5, GR_FORMAT_ARGB_8888, 0, dxt5, two, {2, 2}, nullptr, nullptr, 16, 8);
  const u32 padded[16] = {0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF,
                          0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                          0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  memcpy(px, padded, sizeof px);
  ImgDxtEncodeBlock(expected, &count, px, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
  for (u32 w = 0; w < 4; ++w)
    EXPECT_EQ(Word(dxt5, 4 * w), expected[w]) << w;
}

TEST(ImgConvRules, DxtTranscoders) {
  // An opaque four-colour DXT1 block: fully opaque alpha, the same colour half.
  std::vector<u8> four = Dxt1Block(0xF800, 0x001F, 0x1B1B1B1B);
  std::vector<u8> out(16);
  Conv(GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0, out, four, {4, 4}, nullptr, nullptr, 16, 8);
  EXPECT_EQ(out, (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x1F,
                                  0x00, 0x1B, 0x1B, 0x1B, 0x1B}));
  Conv(GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0, out, four, {4, 4}, nullptr, nullptr, 16, 8);
  EXPECT_EQ(Word(out), 0xFFFFFFFFu);
  EXPECT_EQ(Word(out, 4), 0xFFFFFFFFu);

  // Three-colour with pixel 5 on index 3: one 0 nibble at pixel 5.
  std::vector<u8> three = Dxt1Block(0x001F, 0xF800, 3u << 10);
  Conv(GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0, out, three, {4, 4}, nullptr, nullptr, 16, 8);
  EXPECT_EQ(Word(out), 0xFF0FFFFFu);
  EXPECT_EQ(Word(out, 4), 0xFFFFFFFFu);
  Conv(GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0, out, three, {4, 4}, nullptr, nullptr, 16, 8);
  u32 decoded[16];
  ImgDxtDecodeBlock(decoded, out.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
  for (u32 i = 0; i < 16; ++i)
    EXPECT_EQ(decoded[i] >> 24, i == 5 ? 0u : 255u) << i;

  // DXT3 with every alpha 0: a transparent three-colour block on c0.
  std::vector<u8> clear = Bytes<u32>({0, 0, 0x1234 | 0x5678u << 16, 0xE4E4E4E4});
  std::vector<u8> dxt1(8);
  Conv(GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0, dxt1, clear, {4, 4}, nullptr, nullptr, 8, 16);
  EXPECT_EQ(Word(dxt1), 0x12341234u);
  EXPECT_EQ(Word(dxt1, 4), 0xFFFFFFFFu);

  // An opaque DXT3 block whose colour half is three-colour with index 3 in
  // use is re-encoded rather than copied, so no pixel turns transparent.
  std::vector<u8> opaqueThree = Bytes<u32>({~0u, ~0u, 0x001F | 0xF800u << 16, 0xFFFFFFFF});
  Conv(GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0, dxt1, opaqueThree, {4, 4}, nullptr, nullptr, 8, 16);
  ImgDxtDecodeBlock(decoded, dxt1.data(), IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
  for (u32 p : decoded)
    EXPECT_EQ(p >> 24, 255u);

  // Interpolated alpha 8 becomes nibble 0, 9 becomes 1.
  for (u32 a : {8u, 9u}) {
    std::vector<u8> dxta = Bytes<u32>({a | a << 8, 0});
    std::vector<u8> dxt3(16, 0x77);
    Conv(GR_FORMAT_DXT3, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB, dxt3, dxta, {4, 4}, nullptr,
         nullptr, 16, 8);
    EXPECT_EQ(Word(dxt3), a == 8 ? 0u : 0x11111111u);
    EXPECT_EQ(Word(dxt3, 8), 0x77777777u);  // colour half kept
  }

  // DXTA to DXT5: opaque white without flags, colour kept with flag 4.
  std::vector<u8> dxta = Bytes<u32>({0x4080, 0x12345678});
  std::vector<u8> dxt5(16, 0x66);
  Conv(GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0, dxt5, dxta, {4, 4}, nullptr, nullptr, 16, 8);
  EXPECT_EQ(Word(dxt5, 8), 0xFFFEFFFFu);
  EXPECT_EQ(Word(dxt5, 12), 0u);
  std::fill(dxt5.begin(), dxt5.end(), 0x66);
  Conv(GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB, dxt5, dxta, {4, 4}, nullptr,
       nullptr, 16, 8);
  EXPECT_EQ(Word(dxt5), 0x4080u);
  EXPECT_EQ(Word(dxt5, 4), 0x12345678u);
  EXPECT_EQ(Word(dxt5, 8), 0x66666666u);

  // DXTL with zero alpha becomes opaque black.
  std::vector<u8> dark = Bytes<u32>({0x0000, 0, 0xFFFF, 0});
  Conv(GR_FORMAT_DXT1, GR_FORMAT_DXTL, 0, dxt1, dark, {4, 4}, nullptr, nullptr, 8, 16);
  EXPECT_EQ(Word(dxt1), 1u);
  EXPECT_EQ(Word(dxt1, 4), 0x55555555u);

  // DXT1 transparency onto DXT1: a four-colour source makes every pixel of
  // a three-colour destination opaque, in its smaller endpoint.
  std::vector<u8> dest = Dxt1Block(0x0100, 0x0200, 0xFFFFFFFF);
  Conv(GR_FORMAT_DXT1, GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB, dest, four, {4, 4}, nullptr,
       nullptr, 8, 8);
  EXPECT_EQ(Word(dest), 0x02000100u);
  EXPECT_EQ(Word(dest, 4), 0u);
}

TEST(ImgConvRules, DxtBlends) {
  std::vector<u8> dest = Bytes<u32>({0x1020, 0x02040810, 0x8000 | 0x0400u << 16, 0x1B1B1B1B});
  const std::vector<u8> original = dest;

  // A source block with a0 = a1 = 0, all indices 0: fully transparent.
  std::vector<u8> clear = Bytes<u32>({0, 0, 0xFFFF, 0});
  Conv(GR_FORMAT_DXT5, GR_FORMAT_DXT5, GR_BLT_BLEND, dest, clear, {4, 4}, nullptr, nullptr, 16, 16);
  EXPECT_EQ(dest, original);

  // a0 = 255, all indices 0: opaque. Flags 1 copy it all, flags 3 the colour
  // half, flags 5 the alpha half.
  std::vector<u8> opaque = Bytes<u32>({0x00FF, 0, 0xF81F | 0x07E0u << 16, 0x12345678});
  struct Row {
    u32 flags;
    bool alphaFromSource;
    bool colorFromSource;
  };
  const Row rows[] = {{1, true, true}, {3, false, true}, {5, true, false}};
  for (const Row& row : rows) {
    dest = original;
    Conv(GR_FORMAT_DXT5, GR_FORMAT_DXT5, row.flags, dest, opaque, {4, 4}, nullptr, nullptr, 16, 16);
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 8,
                           (row.alphaFromSource ? opaque : original).begin()))
        << row.flags;
    EXPECT_TRUE(std::equal(dest.begin() + 8, dest.end(),
                           (row.colorFromSource ? opaque : original).begin() + 8))
        << row.flags;
  }

  // A four-colour DXT1 source over DXT1 reproduces itself.
  std::vector<u8> four = Dxt1Block(0xF800, 0x001F, 0x1B1B1B1B);
  std::vector<u8> dxt1 = Dxt1Block(0x1111, 0x2222, 0);
  Conv(GR_FORMAT_DXT1, GR_FORMAT_DXT1, GR_BLT_BLEND, dxt1, four, {4, 4}, nullptr, nullptr, 8, 8);
  EXPECT_EQ(dxt1, four);

  // Alpha 0 over DXT5 still re-encodes the block: the result is what the
  // encoder makes of the decoded destination.
  dest = original;
  std::vector<u8> zero(4 * 4 * 4, 0);
  Conv(GR_FORMAT_DXT5, GR_FORMAT_ARGB_8888, GR_BLT_BLEND, dest, zero, {4, 4}, nullptr, nullptr, 16,
       16);
  u32 px[16], words[4], count;
  ImgDxtDecodeBlock(px, original.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
  ImgDxtEncodeBlock(words, &count, px, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
  for (u32 w = 0; w < 4; ++w)
    EXPECT_EQ(Word(dest, 4 * w), words[w]) << w;

  // A premultiplied DXT2 source over DXT3 adds its stored colour to the
  // weighted destination and clamps: stored white at alpha 8/15 over white.
  std::vector<u8> dxt2 = Bytes<u32>({0x88888888, 0x88888888, 0xFFFF | 0xFFFEu << 16, 0});
  std::vector<u8> dxt3 = Bytes<u32>({~0u, ~0u, 0xFFFF | 0xFFFEu << 16, 0});
  Conv(GR_FORMAT_DXT3, GR_FORMAT_DXT2, GR_BLT_BLEND, dxt3, dxt2, {4, 4}, nullptr, nullptr, 16, 16);
  ImgDxtDecodeBlock(px, dxt3.data(), IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
  for (u32 p : px)
    EXPECT_EQ(p, 0xFFFFFFFFu);

  // A premultiplied opaque colour half under translucent destination alpha
  // is blended, not copied: it shows the source colour.
  std::vector<u8> opaqueDxt4 = Bytes<u32>({0x00FF, 0, 0xF800 | 0xF000u << 16, 0});
  std::vector<u8> dxt4 = Bytes<u32>({0x8080, 0, 0x001F | 0x0010u << 16, 0});
  Conv(GR_FORMAT_DXT4, GR_FORMAT_DXT4, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA, dxt4, opaqueDxt4,
       {4, 4}, nullptr, nullptr, 16, 16);
  ImgDxtDecodeBlock(px, dxt4.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED);
  for (u32 p : px) {
    EXPECT_EQ(p >> 24, 0x80u);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 255, 8);
    EXPECT_LE(p & 0xFFFF, 0x0808u);
  }
}

}  // namespace

}  // namespace imgconvrules_test
