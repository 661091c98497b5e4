#include "engine/map/terrain/trntiletex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// A block whose texel i has alpha i and colour index i mod 4.
void NumberedBlock(u8 b[DXT3_BLOCK_BYTES], u16 c0, u16 c1) {
  for (u32 i = 0; i < 8; ++i)
    b[i] = static_cast<u8>((2 * i) | (2 * i + 1) << 4);
  b[8] = static_cast<u8>(c0);
  b[9] = static_cast<u8>(c0 >> 8);
  b[10] = static_cast<u8>(c1);
  b[11] = static_cast<u8>(c1 >> 8);
  for (u32 i = 0; i < 4; ++i)
    b[12 + i] = 0b11100100;  // indices 0, 1, 2, 3
}

u32 Alpha(const u8* b, u32 texel) {
  return (b[texel / 2] >> (4 * (texel % 2))) & 15;
}
u32 Index(const u8* b, u32 texel) {
  return (b[12 + texel / 4] >> (2 * (texel % 4))) & 3;
}

TEST(TrnTileTex, TurningABlockReversesItsTexels) {
  u8 block[DXT3_BLOCK_BYTES], turned[DXT3_BLOCK_BYTES], back[DXT3_BLOCK_BYTES];
  NumberedBlock(block, 0x1234, 0xABCD);
  TrnTileTurnBlock(block, turned);
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_EQ(Alpha(turned, i), 15 - i) << i;
    EXPECT_EQ(Index(turned, i), (15 - i) % 4) << i;
  }
  EXPECT_EQ(std::memcmp(turned + 8, block + 8, 4), 0) << "colours stay";
  TrnTileTurnBlock(turned, back);
  EXPECT_EQ(std::memcmp(back, block, DXT3_BLOCK_BYTES), 0);
}

TEST(TrnTileTex, AverageColourOfTheSmallestLevel) {
  const struct {
    u16 c0, c1;
    u8 index;
    u16 expected;
  } cases[] = {
      {0xF800, 0xF800, 0, 0xF800},  // uniformly red
      {0xFFFF, 0x0000, 0, 0xFFFF},  // colour 0
      {0xFFFF, 0x0000, 1, 0x0000},  // colour 1
      // Two thirds white: 170 in every channel.
      {0xFFFF, 0x0000, 2, static_cast<u16>(21 << 11 | 42 << 5 | 21)},
      {0xFFFF, 0x0000, 3, static_cast<u16>(10 << 11 | 21 << 5 | 10)},
  };
  for (const auto& c : cases) {
    u8 block[DXT3_BLOCK_BYTES] = {};
    block[8] = static_cast<u8>(c.c0);
    block[9] = static_cast<u8>(c.c0 >> 8);
    block[10] = static_cast<u8>(c.c1);
    block[11] = static_cast<u8>(c.c1 >> 8);
    block[12] = c.index;
    EXPECT_EQ(TrnTileAverageColor(block), c.expected) << int(c.index);
  }
  u8 solid[DXT3_BLOCK_BYTES];
  TrnTileSolidBlock(solid);
  EXPECT_EQ(TrnTileAverageColor(solid), 0xFFFF);
  EXPECT_EQ(Alpha(solid, 9), 15u);
}

TEST(TrnTileTex, ConvertedFilesRoundTripAndDamagedOnesAreRefused) {
  TArray<u8> file;
  for (u32 i = 0; i < 100; ++i)
    file.Push(static_cast<u8>(i));
  EXPECT_FALSE(TrnTileFileIsConverted(file.Ptr(), file.Count()));
  const std::vector<u8> slots(300, 0x5A);
  TrnTileFileAppendDerived(&file, 100, slots.data(), u32(slots.size()), 0xF800);
  ASSERT_TRUE(TrnTileFileIsConverted(file.Ptr(), file.Count()));
  TrnTileFileParts parts;
  ASSERT_TRUE(TrnTileFileRead(u"tile", file.Ptr(), file.Count(), &parts));
  EXPECT_EQ(parts.imageBytes, 100u);
  EXPECT_EQ(parts.slots.Count(), 300u);
  EXPECT_EQ(parts.slots[299], 0x5A);
  EXPECT_TRUE(parts.hasColor);
  EXPECT_EQ(parts.color, 0xF800);

  // The magic with a non-zero word before it: a plain file.
  std::vector<u8> plain(file.Ptr(), file.Ptr() + file.Count());
  plain[plain.size() - 8] = 1;
  EXPECT_FALSE(TrnTileFileIsConverted(plain.data(), u32(plain.size())));
  EXPECT_FALSE(TrnTileFileIsConverted(plain.data(), 11));

  // An offset past the data, and a container that is not one.
  QvLogCapture log;
  std::vector<u8> damaged(file.Ptr(), file.Ptr() + file.Count());
  damaged[damaged.size() - 12] = 0xFF;
  damaged[damaged.size() - 11] = 0xFF;
  EXPECT_FALSE(TrnTileFileRead(u"tile", damaged.data(), u32(damaged.size()), &parts));
  std::vector<u8> shifted(file.Ptr(), file.Ptr() + file.Count());
  shifted[shifted.size() - 12] = 90;  // inside the image
  EXPECT_FALSE(TrnTileFileRead(u"tile", shifted.data(), u32(shifted.size()), &parts));
  const std::vector<std::string> lines = log.Take();
  auto logged = [&](const std::string& text) {
    return std::count(lines.begin(), lines.end(), text);
  };
  EXPECT_EQ(logged("Terrain texture 'tile': converted data outside the file"), 1);
  EXPECT_EQ(logged("Terrain texture 'tile': converted data unreadable"), 1);
}

}  // namespace
}  // namespace ITerrain
