#include "engine/gr/img/imgmem.h"

#include "base/os/exe/memory.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u64 PTR = sizeof(void*);

u64 Offset(const void* block, const void* p) {
  return static_cast<const u8*>(p) - static_cast<const u8*>(block);
}

TEST(ImgMem, LayoutOfAllocatedImages) {
  struct Row {
    GrPixelFormat format;
    Coord2u dims;
    u32 levels;
    bool wantPalette;
    u32 expectedLevels;
    u32 slots;
    u32 levelSizes[10];  // level 0 first
  };
  const Row rows[] = {
      {GR_FORMAT_ARGB_8888,
       {256, 256},
       0,
       false,
       9,
       14,
       {256 * 256 * 4, 128 * 128 * 4, 64 * 64 * 4, 32 * 32 * 4, 16 * 16 * 4, 8 * 8 * 4, 64, 16, 4}},
      {GR_FORMAT_P_8, {4, 4}, 1, true, 1, 12, {16}},
      {GR_FORMAT_L_8, {4, 4}, 1, true, 1, 12, {16}},
      {GR_FORMAT_DXT1, {8, 8}, 0, false, 4, 12, {32, 8, 8, 8}},
      // Odd level sizes are rounded up to 4 bytes each.
      {GR_FORMAT_RGB_888, {4, 1}, 0, false, 3, 12, {12, 6, 3}},
      {GR_FORMAT_ARGB_4444, {64, 2}, 3, false, 3, 12, {256, 64, 32}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    u32* palette = reinterpret_cast<u32*>(1);
    u8** bits = ImgMemAlloc(row.format, row.dims, row.levels, row.wantPalette ? &palette : nullptr);
    ASSERT_NE(bits, nullptr);
    bool paletted = row.format == GR_FORMAT_P_8;
    u64 tableBytes = row.slots * PTR;
    u64 paletteBytes = paletted && row.wantPalette ? 1024 : 0;
    if (row.wantPalette) {
      if (paletted)
        EXPECT_EQ(Offset(bits, palette), tableBytes);
      else
        EXPECT_EQ(palette, nullptr);
    }
    // Smallest level first, each on a 4-byte boundary.
    u64 offset = tableBytes + paletteBytes;
    for (u32 level = row.expectedLevels; level-- > 0;) {
      EXPECT_EQ(Offset(bits, bits[level]), offset) << level;
      offset += (row.levelSizes[level] + 3) & ~3u;
    }
    for (u32 slot = row.expectedLevels; slot < row.slots; ++slot)
      EXPECT_EQ(bits[slot], nullptr) << slot;
    EXPECT_GE(MemSize(bits), offset);
    EXPECT_EQ(ImgMemValidate(bits, row.format, row.dims, row.levels, palette), 1u);
    FREE(bits);
  }
}

TEST(ImgMem, ValidateRejectsOtherLayouts) {
  const Coord2u dims = {256, 256};
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, 0, nullptr);
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_8888, dims, 0, nullptr), 1u);
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_8888, {128, 128}, 0, nullptr), 0u);
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_4444, dims, 0, nullptr), 0u);
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_8888, dims, 4, nullptr), 0u);
  EXPECT_EQ(ImgMemValidate(nullptr, GR_FORMAT_ARGB_8888, dims, 0, nullptr), 0u);
  bits[12] = bits[0];
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_8888, dims, 0, nullptr), 0u);
  FREE(bits);

  // A foreign block of the right size but without a level table.
  void* foreign = ALLOCZERO(4096);
  EXPECT_EQ(ImgMemValidate(static_cast<u8**>(foreign), GR_FORMAT_L_8, {4, 4}, 0, nullptr), 0u);
  FREE(foreign);
}

TEST(ImgMem, CubeLayout) {
  const Coord2u dims = {8, 8};
  u8*** faces = ImgMemAllocCube(GR_FORMAT_DXT5, dims, 0);
  ASSERT_NE(faces, nullptr);
  // Levels 8x8, 4x4, 2x2, 1x1: 64 + 16 + 16 + 16 bytes; 12 slots.
  u64 tableBytes = 12 * PTR;
  u64 faceBytes = tableBytes + 112;
  for (u32 f = 0; f < 6; ++f) {
    EXPECT_EQ(Offset(faces, faces[f]), 6 * PTR + f * faceBytes);
    EXPECT_EQ(Offset(faces[f], faces[f][3]), tableBytes);
    EXPECT_EQ(Offset(faces[f], faces[f][0]), tableBytes + 48);
    EXPECT_EQ(faces[f][4], nullptr);
  }
  EXPECT_EQ(ImgMemValidateCube(faces, GR_FORMAT_DXT5, dims, 0), 1u);
  EXPECT_EQ(ImgMemValidateCube(faces, GR_FORMAT_DXT5, {16, 16}, 0), 0u);
  faces[5][7] = faces[5][0];
  EXPECT_EQ(ImgMemValidateCube(faces, GR_FORMAT_DXT5, dims, 0), 0u);
  FREE(faces);
  EXPECT_ASSERT(ImgMemAllocCube(GR_FORMAT_P_8, dims, 0),
                "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
}

TEST(ImgMem, ResizeKeepsTheSmallerLevels) {
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {256, 256}, 0, nullptr);
  for (u32 level = 0; level < 9; ++level)
    memset(bits[level], int(level + 1),
           ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, {256, 256}, level));

  // Growing by a new level 0: the old levels move down one place.
  u8** grown = ImgMemResize(bits, GR_FORMAT_ARGB_8888, {512, 512}, 0);
  ASSERT_NE(grown, nullptr);
  for (u32 level = 1; level < 10; ++level)
    EXPECT_EQ(grown[level][0], level) << level;
  EXPECT_EQ(grown[10], nullptr);
  EXPECT_EQ(ImgMemValidate(grown, GR_FORMAT_ARGB_8888, {512, 512}, 0, nullptr), 1u);

  // Dropping level 0 again.
  u8** shrunk = ImgMemResize(grown, GR_FORMAT_ARGB_8888, {256, 256}, 9);
  ASSERT_NE(shrunk, nullptr);
  for (u32 level = 0; level < 9; ++level)
    EXPECT_EQ(shrunk[level][0], level + 1) << level;
  EXPECT_EQ(shrunk[9], nullptr);
  EXPECT_EQ(ImgMemResize(shrunk, GR_FORMAT_ARGB_8888, {256, 256}, 0), shrunk);
  FREE(shrunk);

  // A table without spare slots for the new count moves to a new block.
  u8** small = ImgMemAlloc(GR_FORMAT_L_8, {1 << 7, 1 << 7}, 0, nullptr);
  memset(small[0], 0x5A, 128 * 128);
  u8** big = ImgMemResize(small, GR_FORMAT_L_8, {1 << 13, 1}, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big[6][0], 0x5A);
  EXPECT_EQ(ImgMemValidate(big, GR_FORMAT_L_8, {1 << 13, 1}, 0, nullptr), 1u);
  FREE(big);
}

TEST(ImgMem, OversizedImagesAreRefusedBeforeAllocating) {
  struct Row {
    GrPixelFormat format;
    Coord2u dims;
  };
  const Row rows[] = {
      {GR_FORMAT_ARGB_8888, {65536, 65536}},
      {GR_FORMAT_DXT5, {0xFFFFFFFF, 0xFFFFFFFF}},
      {GR_FORMAT_L_8, {0x80000000, 1}},
      {GR_FORMAT_RGB_888, {0x40000000, 0x40000000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(ImgMemAlloc(row.format, row.dims, 0, nullptr), nullptr);
    EXPECT_EQ(ImgMemAlloc(row.format, row.dims, 1, nullptr), nullptr);
    EXPECT_EQ(ImgMemAllocCube(row.format, row.dims, 1), nullptr);
  }
  // Six faces can exceed the limit when one face does not.
  EXPECT_EQ(ImgMemAllocCube(GR_FORMAT_ARGB_8888, {16384, 16384}, 1), nullptr);

  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {4, 4}, 0, nullptr);
  EXPECT_EQ(ImgMemResize(bits, GR_FORMAT_ARGB_8888, {65536, 65536}, 0), nullptr);
  EXPECT_EQ(ImgMemValidate(bits, GR_FORMAT_ARGB_8888, {4, 4}, 0, nullptr), 1u);
  FREE(bits);
}

TEST(ImgMem, CallerErrors) {
  EXPECT_ASSERT(ImgMemAlloc(GR_FORMATS, {4, 4}, 0, nullptr), "format < GR_FORMATS");
  EXPECT_ASSERT(ImgMemAllocBits(8, {3, 1}, {4, 4}, 0, nullptr), "MathIsPow2(blockSize.x)");
  EXPECT_ASSERT(ImgMemAlloc(GR_FORMAT_L_8, {0, 4}, 0, nullptr), "dims.x");
  u64 table, palette, data;
  EXPECT_ASSERT(ImgMemCalcLayout(8, {1, 1}, {4, 4}, 3, 3, false, &table, &palette, &data),
                "levelSlots > levels");
}

}  // namespace
