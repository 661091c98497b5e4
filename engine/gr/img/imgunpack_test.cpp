#include "engine/gr/img/imgunpack.h"

#include <cstring>
#include <vector>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace {

// A DXT5 block whose every texel has the given 3-bit code.
std::vector<u8> Dxt5(u32 a0, u32 a1, u32 code) {
  std::vector<u8> block(16, 0);
  block[0] = u8(a0);
  block[1] = u8(a1);
  u64 indices = 0;
  for (u32 i = 0; i < 16; ++i)
    indices |= u64(code) << (3 * i);
  memcpy(&block[2], &indices, 6);
  return block;
}

TEST(ImgSample, Dxt5Alpha) {
  struct Row {
    u32 a0, a1, code, alpha;
  };
  const Row rows[] = {{200, 100, 2, 186}, {100, 200, 2, 120}, {100, 200, 6, 0},
                      {100, 200, 7, 255}, {100, 200, 0, 100}, {100, 200, 1, 200}};
  for (const Row& row : rows) {
    std::vector<u8> block = Dxt5(row.a0, row.a1, row.code);
    EXPECT_EQ(row.alpha, ImgSampleDxt5(block.data(), GR_FORMAT_DXT5, {4, 4}, {0.3f, 0.6f}))
        << row.a0 << " " << row.a1 << " " << row.code;
  }
  // uv (1, 1) of a 64 x 64 level is texel (63, 63), the last texel of block 255.
  std::vector<u8> level(256 * 16, 0);
  level[255 * 16] = 77;
  level[255 * 16 + 1] = 200;
  level[255 * 16 + 7] = 0xE0;  // texel 15 has code 7: 255 in a block with a0 <= a1
  EXPECT_EQ(255u, ImgSampleDxt5(level.data(), GR_FORMAT_DXT5, {64, 64}, {1, 1}));
  EXPECT_EQ(0u, ImgSampleDxt5(level.data(), GR_FORMAT_DXT5, {64, 64}, {0, 0}));
  // A level narrower than a block: its second block row follows the first.
  std::vector<u8> narrow(2 * 16, 0);
  narrow[16] = 9;
  EXPECT_EQ(9u, ImgSampleDxt5(narrow.data(), GR_FORMAT_DXT5, {2, 8}, {0, 1}));
  // Failed checks give 255.
  EXPECT_ASSERT(EXPECT_EQ(255u, ImgSampleDxt5(level.data(), GR_FORMAT_DXT1, {4, 4}, {0, 0})),
                "format == GR_FORMAT_DXT5");
  EXPECT_ASSERT(ImgSampleDxt5(level.data(), GR_FORMAT_DXT5, {4, 4}, {1.5f, 0}),
                "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1");
  EXPECT_ASSERT(ImgSampleDxt5(nullptr, GR_FORMAT_DXT5, {4, 4}, {0, 0}), "bits");
}

TEST(ImgUnpack, AlphaHalves) {
  struct Row {
    u32 key, in, out;
  };
  const Row rows[] = {{1, 0x00, 0x00}, {1, 0x40, 0x80}, {1, 0x7F, 0xFE},
                      {1, 0x80, 0xFF}, {1, 0xFF, 0xFF}, {0, 0x7F, 0x00},
                      {0, 0x80, 0x00}, {0, 0xC0, 0x80}, {0, 0xFF, 0xFE}};
  for (const Row& row : rows) {
    u32 pixel = row.in << 24 | 0x123456;
    u8* levels[1] = {reinterpret_cast<u8*>(&pixel)};
    ImgUnpack(levels, GR_FORMAT_ARGB_8888, {1, 1}, 1, row.key);
    EXPECT_EQ(row.out << 24 | 0x123456, pixel) << row.key << " " << row.in;
  }
  // DXT5: the alpha half is re-encoded from the mapped alphas; a0 = 0 is left alone.
  std::vector<u8> block = Dxt5(0x40, 0x40, 0);
  memcpy(&block[8], "colour!!", 8);
  u8* levels[1] = {block.data()};
  ImgUnpack(levels, GR_FORMAT_DXT5, {4, 4}, 1, 1);
  u32 pixels[16] = {};
  ImgDxtDecodeInterpAlpha(pixels, block.data());
  for (u32 p : pixels)
    EXPECT_EQ(0x80u, p >> 24);
  EXPECT_EQ(0, memcmp(&block[8], "colour!!", 8));
  std::vector<u8> zero = Dxt5(0, 0x90, 7);
  std::vector<u8> same = zero;
  levels[0] = zero.data();
  ImgUnpack(levels, GR_FORMAT_DXT5, {4, 4}, 1, 0);
  EXPECT_EQ(same, zero);
}

// DXT1's one-bit alpha maps onto itself for either key, in the four-colour
// mode (c0 > c1, opaque) and in the three-colour mode (c0 <= c1, index 3
// transparent): the blocks come out as they went in. A format without an
// unpacker (DXT3 here, as an image file may hold) is logged and left alone.
TEST(ImgUnpack, Dxt1AndFormatsWithoutUnpacker) {
  struct Row {
    GrPixelFormat format;
    const char* bytes;
  };
  const Row rows[] = {{GR_FORMAT_DXT1, "\x00\xF8\x1F\x00\xE4\x1B\x4E\xB1"},
                      {GR_FORMAT_DXT1, "\x1F\x00\x00\xF8\xFF\xE4\x1B\x33"},
                      {GR_FORMAT_DXT3, "alpha!!!colour!!"}};
  for (const Row& row : rows) {
    for (u32 key : {0u, 1u}) {
      const size_t size = row.format == GR_FORMAT_DXT1 ? 8 : 16;
      std::vector<u8> block(row.bytes, row.bytes + size);
      const std::vector<u8> before = block;
      u8* levels[1] = {block.data()};
      ImgUnpack(levels, row.format, {4, 4}, 1, key);
      EXPECT_EQ(before, block) << u32(row.format) << " key " << key;
    }
  }
}

}  // namespace
