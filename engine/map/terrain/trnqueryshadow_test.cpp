// The full-shadow query over a chunk whose light texture is dark in its
// western half and lit in its eastern half.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/terrain/trnquery.h"

namespace ITerrain {
namespace {

// A 256 x 256 DXT5 light texture with every level: alpha 255 (no light)
// where x < half the width, else `eastAlpha`.
HHandle HalfDarkLightTexture(u8 eastAlpha) {
  const Coord2u dims{256, 256};
  const u32 levels = 9;
  u8** bits = GrImageAlloc(GR_FORMAT_DXT5, dims, levels, nullptr);
  for (u32 level = 0; level < levels; ++level) {
    const u32 side = 256 >> level, blocks = (side + 3) / 4;
    for (u32 by = 0; by < blocks; ++by)
      for (u32 bx = 0; bx < blocks; ++bx) {
        u8* block = bits[level] + (by * blocks + bx) * 16;
        std::memset(block, 0, 16);
        block[0] = block[1] = bx * 4 < side / 2 ? 255 : eastAlpha;
      }
  }
  return GrTextureCreate(bits, GR_FORMAT_DXT5, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP);
}

TEST(TrnQueryShadow, ReadsTheLightTextureOfThePointsChunk) {
  // Two chunks side by side; only the western one has a light texture.
  CTerrain* terrain = TrnCreate({0, 0, 6144, 3072}, 0);
  ASSERT_NE(terrain, nullptr);
  CChunk* chunk = terrain->chunks.GetOrCreateChunk({0, 0});
  chunk->aux = HalfDarkLightTexture(254);
  struct Case {
    float x, y;
    s32 level;
    bool shadowed;
  };
  const Case cases[] = {
      {100, 1500, 0, true},     // the dark half
      {1000, 3000, 0, true},    // near the north edge
      {2000, 1500, 0, false},   // almost dark, but some light
      {2000, 1500, 3, false},   // a coarse level samples the finest level
      {1000, 1500, 3, true},
      {4000, 1500, 0, false},   // a chunk without a light texture
      {-1, 1500, 0, false},     // west of the map
      {100, 3072, 0, false},    // the north edge is outside
      {6144, 1500, 0, false},   // the east edge is outside
  };
  for (const Case& c : cases) {
    chunk->builtTexLevel = c.level;
    EXPECT_EQ(TrnIsPointInShadow(terrain, c.x, c.y), c.shadowed) << c.x << ", " << c.y;
  }
  TrnDestroy(terrain);
}

}  // namespace
}  // namespace ITerrain
