#include "engine/gr/img/imgdxt.h"

#include <cstring>
#include <vector>

#include "tools/testing/qvtest.h"

namespace imgdxt_test {

namespace {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// A block from its words.
std::vector<u8> Block(std::initializer_list<u32> words) {
  std::vector<u8> bytes(words.size() * 4);
  memcpy(bytes.data(), words.begin(), bytes.size());
  return bytes;
}

// Colour-part words: endpoints and the indices of pixels 0, 1, 2, ... (the
// rest 0).
u32 ColorWord0(u32 c0, u32 c1) {
  return c0 | c1 << 16;
}
u32 Indices(std::initializer_list<u32> first) {
  u32 bits = 0, i = 0;
  for (u32 index : first)
    bits |= index << (2 * i++);
  return bits;
}

TEST(ImgDxtDecode, ColorPaletteModes) {
  struct Row {
    const char* what;
    u32 c0, c1;
    u32 alphaEnc;
    u32 expected[4];  // pixels 0..3 on indices 0..3
  };
  const Row rows[] = {
      {"four-colour white to black",
       0xFFFF,
       0,
       IMG_DXT_ALPHA_ONE_BIT,
       {Argb(255, 255, 255, 255), Argb(255, 0, 0, 0), Argb(255, 170, 170, 170),
        Argb(255, 85, 85, 85)}},
      {"equal endpoints are three-colour",
       0x07E0,
       0x07E0,
       IMG_DXT_ALPHA_ONE_BIT,
       {Argb(255, 0, 255, 0), Argb(255, 0, 255, 0), Argb(255, 0, 255, 0), Argb(0, 0, 255, 0)}},
      {"three-colour keeps the mid colour under alpha 0",
       0x001F,
       0xF800,
       IMG_DXT_ALPHA_ONE_BIT,
       {Argb(255, 0, 0, 255), Argb(255, 255, 0, 0), Argb(255, 128, 0, 128), Argb(0, 128, 0, 128)}},
      {"rounded thirds",
       0x0841,
       0x0000,
       IMG_DXT_ALPHA_ONE_BIT,
       {Argb(255, 8, 8, 8), Argb(255, 0, 0, 0), Argb(255, 5, 5, 5), Argb(255, 3, 3, 3)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<u8> block = Block({ColorWord0(row.c0, row.c1), Indices({0, 1, 2, 3})});
    u32 px[16];
    ImgDxtDecodeBlock(px, block.data(), row.alphaEnc, IMG_DXT_COLOR_PLAIN);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(px[i], row.expected[i]) << i;
  }
}

TEST(ImgDxtDecode, ExplicitAlpha) {
  // Nibble i on pixel i; the colour part is three-colour (c0 < c1), whose
  // index 3 is the mid colour with the pixel's own alpha.
  std::vector<u8> block = Block({0x76543210, 0xFEDCBA98, ColorWord0(0x001F, 0xF800), 0xFFFFFFFF});
  u32 px[16];
  ImgDxtDecodeBlock(px, block.data(), IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
  for (u32 i = 0; i < 16; ++i)
    EXPECT_EQ(px[i], Argb(17 * i, 128, 0, 128)) << i;
}

TEST(ImgDxtDecode, InterpolatedAlpha) {
  struct Row {
    u32 a0, a1;
    u32 index;
    u32 alpha;
  };
  const Row rows[] = {
      {0, 0, 7, 255},    {0, 0, 6, 0},      {255, 0, 1, 0},     {255, 0, 0, 255},
      {200, 60, 2, 180}, {200, 60, 7, 80},  {60, 200, 2, 88},   {60, 200, 5, 172},
      {60, 200, 6, 0},   {60, 200, 7, 255}, {100, 100, 3, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.a0 << " " << row.a1 << " index " << row.index);
    // Every pixel on the same index.
    u64 indices = 0;
    for (int i = 0; i < 16; ++i)
      indices |= u64(row.index) << (3 * i);
    u32 part[2] = {row.a0 | row.a1 << 8 | u32(indices & 0xFFFF) << 16, u32(indices >> 16)};
    u32 px[16];
    for (u32& p : px)
      p = 0x00123456;
    ImgDxtDecodeInterpAlpha(px, part);
    for (u32 p : px)
      EXPECT_EQ(p, row.alpha << 24 | 0x123456);
  }
}

TEST(ImgDxtDecode, ColorModes) {
  // DXT5 layout: alpha 0x80 everywhere, colour c0 = white-ish, c1 = 0.
  std::vector<u8> block = Block({0x8080, 0, ColorWord0(0xFFFF, 0x0000), Indices({0, 1, 2})});
  u32 px[16];
  ImgDxtDecodeBlock(px, block.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED);
  EXPECT_EQ(px[0], Argb(0x80, 255, 255, 255));  // stored colour above its alpha saturates
  EXPECT_EQ(px[1], Argb(0x80, 0, 0, 0));
  EXPECT_EQ(px[2], Argb(0x80, 255, 255, 255));  // 170 * 255 / 128 saturates too
  ImgDxtDecodeBlock(px, block.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NORMALISED);
  EXPECT_EQ(px[0], Argb(255, 128, 128, 128));
  EXPECT_EQ(px[2], Argb(255, 85, 85, 85));
  ImgDxtDecodeBlock(px, block.data(), IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_ALPHA_ONLY);
  EXPECT_EQ(px[0], Argb(0x80, 0, 0, 0));

  // Alpha 0 keeps the stored colour when premultiplied.
  std::vector<u8> clear = Block({0, 0, ColorWord0(0x8410, 0x0000), 0});
  ImgDxtDecodeBlock(px, clear.data(), IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED);
  EXPECT_EQ(px[0], Argb(0, 132, 130, 132));
  EXPECT_ASSERT(ImgDxtDecodeBlock(px, clear.data(), 0, 0),
                "No valid case for switch variable 'alphaEnc'");
}

// Fixed pixel blocks whose encodings are pinned.
struct PinnedBlock {
  const char* what;
  u32 alphaEnc;
  u32 colorMode;
  u32 count;
  u32 words[4];
};

void FillPixels(int which, u32 px[16]) {
  for (u32 i = 0; i < 16; ++i) {
    switch (which) {
      case 0:  // opaque colour ramp
        px[i] = Argb(255, 16 * i, 255 - 16 * i, 8 * i);
        break;
      case 1:  // two pixels below the one-bit threshold
        px[i] = Argb(i == 5 || i == 10 ? 0x10 : 0xFF, 200 - 9 * i, 40 + 7 * i, 90);
        break;
      case 2:  // alpha ramp over a grey ramp
        px[i] = Argb(17 * i, 0x80 + 3 * i, 0x60 + 3 * i, 0x40 + 3 * i);
        break;
      case 3:  // one opaque colour
        px[i] = 0xFF5A7B9C;
        break;
      case 4:  // nothing reaches the one-bit threshold
        px[i] = 0x7F123456;
        break;
      default:  // alpha steps 0, 85, 170, 255 per column, red per row
        px[i] = Argb((i % 4) * 85, (i / 4) * 60, 0x30, 0x80);
        break;
    }
  }
}

TEST(ImgDxtEncode, PinnedOutputs) {
  struct Row {
    int pixels;
    PinnedBlock pin;
  };
  const Row rows[] = {
      {0, {"DXT1 ramp", 1, 0, 2, {0x07C0E88E, 0x02AAFFD5}}},
      {1, {"DXT1 with transparent pixels", 1, 0, 2, {0xC14B4C4B, 0x003AAE55}}},
      {2, {"DXT5 alpha and grey ramps", 3, 0, 4, {0x6FC900FF, 0x0126E4B7, 0x8307AC6E, 0x0AAAFFD5}}},
      {3, {"DXT1 single colour", 1, 0, 2, {0x53D25BF3, 0xAAAAAAAA}}},
      {4, {"DXT1 fully transparent", 1, 0, 2, {0x11AB11AA, 0xFFFFFFFF}}},
      {2, {"DXT3", 2, 0, 4, {0x76543210, 0xFEDCBA98, 0x8307AC6E, 0x0AAAFFD5}}},
      {2, {"DXT2", 2, 1, 4, {0x76543210, 0xFEDCBA98, 0x0820B46D, 0x0AAFFF55}}},
      {2, {"DXT4", 3, 1, 4, {0x6FC900FF, 0x0126E4B7, 0x0000B46D, 0x0AAFFF55}}},
      {5, {"DXTL", 3, 2, 4, {0x924980B4, 0x00024924, 0x031FFABB, 0x0000FF55}}},
      {0, {"DXTA of opaque pixels", 3, 3, 2, {0xFFFFFFFE, 0xFFFFFFFF}}},
      {5, {"DXT5 alpha steps", 3, 0, 4, {0x6E46AA55, 0xE46E46E4, 0x016FB190, 0x00AAFF55}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pin.what);
    u32 px[16];
    FillPixels(row.pixels, px);
    u32 out[4] = {0, 0, 0, 0}, count = 99;
    ImgDxtEncodeBlock(out, &count, px, row.pin.alphaEnc, row.pin.colorMode);
    ASSERT_EQ(count, row.pin.count);
    for (u32 w = 0; w < count; ++w)
      EXPECT_EQ(out[w], row.pin.words[w]) << w;
  }
}

TEST(ImgDxtEncode, ColorEncoderProperties) {
  // A single opaque colour still gets two distinct endpoints, four-colour.
  for (u32 color : {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF7F7F7Fu, 0xFFFF00FFu}) {
    u32 px[16], out[2];
    for (u32& p : px)
      p = color;
    ImgDxtEncodeColor(out, px, 0);
    EXPECT_GT(out[0] & 0xFFFF, out[0] >> 16) << std::hex << color;
  }
  // Any pixel under the threshold forces three-colour mode, c0 <= c1, and
  // exactly those pixels take index 3.
  for (u32 seed = 1; seed < 40; ++seed) {
    u32 px[16], out[2];
    u32 state = seed * 2654435761u;
    for (u32 i = 0; i < 16; ++i) {
      state = state * 1664525u + 1013904223u;
      px[i] = state;
    }
    px[seed % 16] &= 0x7FFFFFFF;
    ImgDxtEncodeColor(out, px, 128);
    EXPECT_LE(out[0] & 0xFFFF, out[0] >> 16) << seed;
    for (u32 i = 0; i < 16; ++i)
      EXPECT_EQ(((out[1] >> (2 * i)) & 3) == 3, (px[i] >> 24) < 128) << seed << " " << i;
  }
}

TEST(ImgDxtEncode, InterpolatedAlphaModes) {
  struct Row {
    const char* what;
    std::vector<u32> alphas;  // repeated over the 16 pixels
    u32 a0, a1;
  };
  const Row rows[] = {
      {"wide intermediate spread: eight values", {0, 17, 238, 255}, 255, 0},
      {"0 and 255 with a narrow middle: six values", {0, 100, 120, 255}, 100, 120},
      {"only 0 and 255", {0, 255}, 254, 255},
      {"one value", {77}, 77, 78},
      {"intermediates only", {10, 20, 200}, 200, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    u32 px[16];
    for (u32 i = 0; i < 16; ++i)
      px[i] = row.alphas[i % row.alphas.size()] << 24 | 0x445566;
    u32 out[2];
    EXPECT_EQ(ImgDxtEncodeInterpAlpha(out, px), out[0]);
    EXPECT_EQ(out[0] & 0xFF, row.a0);
    EXPECT_EQ((out[0] >> 8) & 0xFF, row.a1);
    // 0 and 255 are always exact; other values land near their own.
    u32 decoded[16];
    memcpy(decoded, px, sizeof px);
    ImgDxtDecodeInterpAlpha(decoded, out);
    for (u32 i = 0; i < 16; ++i) {
      u32 want = px[i] >> 24, got = decoded[i] >> 24;
      if (want == 0 || want == 255)
        EXPECT_EQ(got, want) << i;
      else
        EXPECT_NEAR(int(got), int(want), 20) << i;
      EXPECT_EQ(decoded[i] & 0xFFFFFF, 0x445566u);
    }
  }
}

TEST(ImgDxtEncode, ExplicitAlphaRounding) {
  struct Row {
    u32 alpha;
    u32 nibble;
  };
  const Row rows[] = {{255, 15}, {128, 8}, {0, 0}, {8, 0}, {9, 1}, {127, 7}};
  for (const Row& row : rows) {
    u32 px[16], out[4], count;
    for (u32& p : px)
      p = row.alpha << 24;
    ImgDxtEncodeBlock(out, &count, px, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
    EXPECT_EQ(out[0], row.nibble * 0x11111111u) << row.alpha;
  }
}

TEST(ImgDxtConstantBlocks, ColorBlock) {
  u32 out[2];
  ImgDxtColorBlock(out, 0xFFFFFFFF, false);
  EXPECT_EQ(out[0], 0xFFFEFFFFu);
  EXPECT_EQ(out[1], 0u);
  // Red and blue 136, green 132: each halfway between two representable
  // values, so the three-colour mid entry shows it.
  ImgDxtColorBlock(out, Argb(0, 136, 132, 136), true);
  EXPECT_LE(out[0] & 0xFFFF, out[0] >> 16);
  EXPECT_EQ(out[1], 0xAAAAAAAAu);
  ImgDxtColorBlock(out, Argb(0, 136, 132, 136), false);
  EXPECT_GT(out[0] & 0xFFFF, out[0] >> 16);

  // Every colour reaches a colour that reproduces itself within three builds,
  // and the first build is close to the colour asked for.
  for (u32 allow = 0; allow < 2; ++allow)
    for (u32 v = 0; v < (1u << 24); v += 0x010307) {
      u32 color = v, first = 0;
      bool settled = false;
      for (int build = 0; build < 4 && !settled; ++build) {
        ImgDxtColorBlock(out, color, allow);
        u32 px[16];
        ImgDxtDecodeBlock(px, out, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
        u32 shown = px[0] & 0xFFFFFF;
        if (build == 0)
          first = shown;
        settled = shown == color;
        color = shown;
      }
      EXPECT_TRUE(settled) << std::hex << v;
      for (u32 shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((first >> shift) & 0xFF), int((v >> shift) & 0xFF), 4) << std::hex << v;
    }
}

TEST(ImgDxtConstantBlocks, AlphaBlock) {
  u32 out[2];
  ImgDxtAlphaBlock(out, 0x9C);
  EXPECT_EQ(out[0], 0x9C9Cu);
  EXPECT_EQ(out[1], 0u);
  EXPECT_ASSERT(ImgDxtAlphaBlock(out, 0x100), "alpha <= 0xff");
}

}  // namespace

}  // namespace imgdxt_test
