#include "engine/gr/img/imgconv.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgdxt.h"
#include "tools/testing/qvtest.h"

namespace imgconv_test {

namespace {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

using Triple = std::tuple<u32, u32, u32>;  // source, destination, flags

const GrPixelFormat kAll[] = {
    GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555,
    GR_FORMAT_RGB_888,   GR_FORMAT_RGB_565,   GR_FORMAT_RGB_555,   GR_FORMAT_R_32F,
    GR_FORMAT_AL_88,     GR_FORMAT_AL_44,     GR_FORMAT_AL_8,      GR_FORMAT_L_8,
    GR_FORMAT_A_8,       GR_FORMAT_P_8,       GR_FORMAT_VU_88,     GR_FORMAT_DXT1,
    GR_FORMAT_DXT2,      GR_FORMAT_DXT3,      GR_FORMAT_DXT4,      GR_FORMAT_DXT5,
    GR_FORMAT_DXTA,      GR_FORMAT_DXTL,      GR_FORMAT_DXTN};

// The complete list of converters the library must register.
std::set<Triple> ExpectedRegistry() {
  using F = GrPixelFormat;
  const F A = GR_FORMAT_ARGB_8888;
  std::set<Triple> s;
  auto add = [&](F src, F dst, u32 flags) {
    EXPECT_TRUE(s.insert({src, dst, flags}).second) << src << " " << dst << " " << flags;
  };
  for (F f : kAll)
    add(f, A, 0);
  for (F f : kAll)
    if (f != A && f != GR_FORMAT_R_32F)
      add(A, f, 0);
  for (F f : kAll)
    if (f != A)
      add(f, f, 0);
  const std::pair<F, F> further0[] = {
      {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT5}, {GR_FORMAT_L_8, GR_FORMAT_RGB_565},
      {GR_FORMAT_A_8, GR_FORMAT_ARGB_4444},  {GR_FORMAT_P_8, GR_FORMAT_RGB_888},
      {GR_FORMAT_DXT1, GR_FORMAT_ARGB_1555}, {GR_FORMAT_DXT1, GR_FORMAT_RGB_565},
      {GR_FORMAT_DXT1, GR_FORMAT_L_8},       {GR_FORMAT_DXT1, GR_FORMAT_A_8},
      {GR_FORMAT_DXT1, GR_FORMAT_DXT3},      {GR_FORMAT_DXT1, GR_FORMAT_DXT5},
      {GR_FORMAT_DXT2, GR_FORMAT_ARGB_4444}, {GR_FORMAT_DXT3, GR_FORMAT_ARGB_4444},
      {GR_FORMAT_DXT3, GR_FORMAT_DXT1},      {GR_FORMAT_DXT4, GR_FORMAT_ARGB_4444},
      {GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444}, {GR_FORMAT_DXT5, GR_FORMAT_DXT3},
      {GR_FORMAT_DXTA, GR_FORMAT_ARGB_4444}, {GR_FORMAT_DXTA, GR_FORMAT_DXT5},
      {GR_FORMAT_DXTL, GR_FORMAT_RGB_565},   {GR_FORMAT_DXTL, GR_FORMAT_DXT1}};
  for (auto [src, dst] : further0)
    add(src, dst, 0);
  add(A, A, 1);
  for (F f : kAll)
    if (f != A && f != GR_FORMAT_R_32F && f != GR_FORMAT_VU_88 && f != GR_FORMAT_DXTN) {
      add(A, f, 1);
      add(f, f, 1);
    }
  add(GR_FORMAT_VU_88, GR_FORMAT_VU_88, 1);
  add(GR_FORMAT_ARGB_4444, GR_FORMAT_DXT5, 1);
  add(GR_FORMAT_DXT2, GR_FORMAT_DXT1, 1);
  add(GR_FORMAT_DXT2, GR_FORMAT_DXT3, 1);
  add(GR_FORMAT_DXT3, GR_FORMAT_DXT1, 1);
  add(A, GR_FORMAT_DXT1, 2);
  for (F f : {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5,
              GR_FORMAT_DXTA, GR_FORMAT_DXTL})
    add(A, f, 3);
  for (F f : {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5})
    add(f, f, 3);
  add(GR_FORMAT_DXT2, GR_FORMAT_DXT3, 3);
  add(GR_FORMAT_DXT5, GR_FORMAT_DXT1, 3);
  for (F f : {GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_DXT5}) {
    add(A, f, 4);
    add(f, f, 4);
  }
  add(GR_FORMAT_DXTA, GR_FORMAT_DXT3, 4);
  add(GR_FORMAT_DXTA, GR_FORMAT_DXT5, 4);
  add(GR_FORMAT_DXT5, GR_FORMAT_DXT5, 5);
  return s;
}

TEST(ImgBltRegistry, HoldsExactlyTheConverterList) {
  std::set<Triple> expected = ExpectedRegistry();
  EXPECT_EQ(expected.size(), 154u);
  std::multiset<Triple> found;
  ImgBltForEach(
      [](const ImgBlitter& b, void* param) {
        static_cast<std::multiset<Triple>*>(param)->insert(
            {b.sourceFormat, b.destFormat, b.bltFlags});
      },
      &found);
  EXPECT_EQ(found.size(), expected.size());
  for (const Triple& t : expected)
    EXPECT_EQ(found.count(t), 1u) << "source " << std::get<0>(t) << " dest " << std::get<1>(t)
                                  << " flags " << std::get<2>(t);
  for (const Triple& t : found)
    EXPECT_TRUE(expected.count(t)) << "unexpected source " << std::get<0>(t) << " dest "
                                   << std::get<1>(t) << " flags " << std::get<2>(t);
  // Lookups compare all three fields.
  const ImgBlitter* b = ImgBltFind(GR_FORMAT_DXT5, GR_FORMAT_DXT5, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->key, ((u32(GR_FORMAT_DXT5) << 3 | GR_FORMAT_DXT5) << 3) | 5);
  EXPECT_EQ(ImgBltFind(GR_FORMAT_R_32F, GR_FORMAT_ARGB_8888, 0), nullptr);
}

// ---- Test images -------------------------------------------------------------

constexpr u32 W = 8, H = 8;

// An 8 x 8 ARGB image of four 4 x 4 blocks: an opaque ramp, a transparent
// block, an alpha ramp and a 0/255 alpha pattern; `variant` changes colours.
std::vector<u32> TestImage(u32 variant) {
  std::vector<u32> px(W * H);
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) {
      u32 r = 40 + x * 18 + variant * 20;
      u32 g = 30 + y * 24;
      u32 b = 200 - x * 9 - y * 11 - variant * 10;
      u32 a;
      u32 block = (y / 4) * 2 + x / 4;
      if (variant & 1)
        block ^= 3;
      switch (block) {
        case 0:
          a = 255;
          break;
        case 1:
          a = 0;
          break;
        case 2:
          a = ((x % 4) + 4 * (y % 4)) * 17;
          break;
        default:
          a = (x + y) & 1 ? 255 : 0;
          break;
      }
      px[y * W + x] = Argb(a, r, g, b);
    }
  return px;
}

// A palette with alphas 0 and 255 only, covering the colour cube coarsely.
const u32* TestPalette() {
  static u32 pal[256];
  for (u32 i = 0; i < 256; ++i)
    pal[i] = Argb(i % 9 == 4 ? 0 : 255, (i & 7) * 36, ((i >> 3) & 7) * 36, (i >> 6) * 85);
  return pal;
}

u32 RowBytes(GrPixelFormat f) {
  Coord2u block;
  ImgFmtGetBlockSize(&block, f);
  return W / block.x * block.y * block.x * ImgFmtGetBitCount(f) / 8;
}

u32 ImageBytes(GrPixelFormat f) {
  return ImgCalcFormatLevelSize(f, {W, H}, 0);
}

const u32* PaletteFor(GrPixelFormat f) {
  return f == GR_FORMAT_P_8 ? TestPalette() : nullptr;
}

void RunConverter(const ImgBlitter* b, std::vector<u8>& dest, const std::vector<u8>& source) {
  GrPixelFormat df = GrPixelFormat(b->destFormat), sf = GrPixelFormat(b->sourceFormat);
  u8* inverse = df == GR_FORMAT_P_8 ? ImgPalCreateInverse(TestPalette()) : nullptr;
  Coord2u size = {W, H};
  b->Convert(dest.data(), PaletteFor(df), inverse, RowBytes(df), source.data(), PaletteFor(sf),
             RowBytes(sf), &size);
  if (inverse)
    ImgPalFreeInverse(inverse);
}

// The test image in any format that ARGB 8888 can be written into.
std::vector<u8> ImageIn(GrPixelFormat f, u32 variant) {
  std::vector<u32> argb = TestImage(variant);
  std::vector<u8> bytes(W * H * 4);
  memcpy(bytes.data(), argb.data(), bytes.size());
  if (f == GR_FORMAT_ARGB_8888)
    return bytes;
  std::vector<u8> out(ImageBytes(f));
  if (f == GR_FORMAT_R_32F) {
    for (u32 i = 0; i < W * H; ++i) {
      float v = float((argb[i] >> 8) & 0xFF) / 255.0f + (i % 3 == 0 ? 1.0f : 0.0f);
      memcpy(&out[4 * i], &v, 4);
    }
    return out;
  }
  RunConverter(ImgBltFind(f, GR_FORMAT_ARGB_8888, 0), out, bytes);
  return out;
}

std::vector<u32> Decoded(GrPixelFormat f, const std::vector<u8>& bytes) {
  std::vector<u8> out(W * H * 4);
  RunConverter(ImgBltFind(GR_FORMAT_ARGB_8888, f, 0), out, bytes);
  std::vector<u32> px(W * H);
  memcpy(px.data(), out.data(), out.size());
  return px;
}

struct Tolerance {
  u32 source, dest, flags;
  int color;  // largest colour difference allowed (-1: colour not compared)
  int alpha;
  const char* why;
};

// Direct converters that are not meant to equal the route through ARGB 8888
// bit for bit. Everything else must match it exactly.
const Tolerance kTolerances[] = {
    {GR_FORMAT_XRGB_8888, GR_FORMAT_XRGB_8888, 1, -1, 0,
     "the direct blend weights by the source's fourth byte; the route reads it as opaque"},
    {GR_FORMAT_DXT1, GR_FORMAT_DXT1, 4, -1, 0,
     "the transparency rewrite shows opaque pixels in the destination's smaller endpoint"},
    {GR_FORMAT_DXTA, GR_FORMAT_DXTA, 1, -1, 255,
     "a plain copy: the source's alpha replaces the destination's instead of the larger one"},
    {GR_FORMAT_DXT4, GR_FORMAT_DXT4, 1, 64, 0,
     "the stored premultiplied colour is added as it is, which darkens it where the "
     "destination is transparent; the route un-premultiplies first"},
};

// A DXT destination written by the two paths may differ by the encoder's
// error on colours it re-encodes.
constexpr int kDxtColorTolerance = 24;
constexpr int kDxtAlphaTolerance = 18;

// A colour channel as it shows over black.
u32 Shown(u32 c, u32 shift) {
  return (((c >> shift) & 0xFF) * (c >> 24) + 127) / 255;
}

bool IsDxt(u32 f) {
  return ImgFmtClassify(GrPixelFormat(f)) & IMG_FMT_COMPRESSED;
}

TEST(ImgBltRegistry, EveryConverterMatchesTheRouteThroughArgb) {
  struct Param {
    std::vector<const ImgBlitter*> all;
  } param;
  ImgBltForEach([](const ImgBlitter& b, void* p) { static_cast<Param*>(p)->all.push_back(&b); },
                &param);
  int compared = 0;
  for (const ImgBlitter* b : param.all) {
    GrPixelFormat df = GrPixelFormat(b->destFormat), sf = GrPixelFormat(b->sourceFormat);
    const ImgBlitter* one = ImgBltFind(GR_FORMAT_ARGB_8888, sf, 0);
    const ImgBlitter* two = ImgBltFind(df, GR_FORMAT_ARGB_8888, b->bltFlags);
    if (!one || !two || df == GR_FORMAT_R_32F)
      continue;  // no route to compare with
    SCOPED_TRACE(testing::Message()
                 << "source " << sf << " dest " << df << " flags " << b->bltFlags);
    for (u32 variant = 0; variant < 4; ++variant) {
      std::vector<u8> source = ImageIn(sf, variant);
      std::vector<u8> direct = ImageIn(df, variant + 1);
      std::vector<u8> routed = direct;
      RunConverter(b, direct, source);
      std::vector<u8> scratch(W * H * 4);
      RunConverter(one, scratch, source);
      RunConverter(two, routed, scratch);

      int colorTol = 0, alphaTol = 0;
      if (IsDxt(df)) {
        colorTol = kDxtColorTolerance;
        alphaTol = kDxtAlphaTolerance;
      }
      for (const Tolerance& t : kTolerances)
        if (t.source == sf && t.dest == df && t.flags == b->bltFlags)
          colorTol = t.color, alphaTol = t.alpha;
      std::vector<u32> a = Decoded(df, direct), r = Decoded(df, routed);
      int worstColor = 0, worstAlpha = 0;
      for (u32 i = 0; i < W * H; ++i) {
        worstAlpha = std::max(worstAlpha, std::abs(int(a[i] >> 24) - int(r[i] >> 24)));
        // Colour is compared as shown, that is weighted by its alpha.
        if (colorTol >= 0) {
          for (u32 shift = 0; shift < 24; shift += 8)
            worstColor =
                std::max(worstColor, std::abs(int(Shown(a[i], shift)) - int(Shown(r[i], shift))));
        }
      }
      if (colorTol >= 0) {
        EXPECT_LE(worstColor, colorTol) << "variant " << variant;
      }
      EXPECT_LE(worstAlpha, alphaTol) << "variant " << variant;
      // Byte for byte too, except where bytes carry no channel (the fourth
      // byte of XRGB 8888) or several indices show one colour (P 8).
      if (!IsDxt(df) && colorTol == 0 && alphaTol == 0 && df != GR_FORMAT_P_8 &&
          df != GR_FORMAT_XRGB_8888) {
        EXPECT_EQ(direct, routed) << "variant " << variant;
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

}  // namespace

}  // namespace imgconv_test
