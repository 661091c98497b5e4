// Ground-cover fading and cluster helpers: atlas packing, cluster opacity
// with distance, the distance fade of coarse placements and the return to
// full opacity after a see-through fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/zones/znint.h"
#include "tools/testing/qvlog.h"

namespace znrender_test {

namespace {

using namespace IZones;

TEST(ZnRender, PackTexturesPlacesEachTextureInABlockOfItsClass) {
  struct Case {
    std::vector<std::vector<u32>> sizes;
    std::vector<u32> atlas;
    std::vector<std::vector<u32>> offsets;
  };
  const Case cases[] = {
      {{{64, 64}}, {64, 64}, {{0, 0}}},
      {{{64, 64}, {64, 64}}, {128, 64}, {{0, 0}, {64, 0}}},
      {{{64, 64}, {32, 32}}, {128, 64}, {{0, 0}, {64, 0}}},
      // 1024 x 512 lies outside the accepted sizes: one 8 x 8 block.
      {{{1024, 512}}, {8, 8}, {{0, 0}}},
      // The largest class goes first; two 16 x 8 share the other 16 x 16
      // block, one above the other.
      {{{16, 8}, {16, 8}, {16, 16}}, {32, 16}, {{16, 0}, {16, 8}, {0, 0}}},
      {{}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<u32> flat, offsets(c.sizes.size() * 2, 99);
    for (const auto& s : c.sizes)
      flat.insert(flat.end(), s.begin(), s.end());
    u32 atlas[2];
    ZonePackTextures(u32(c.sizes.size()), reinterpret_cast<const u32(*)[2]>(flat.data()), atlas,
                     reinterpret_cast<u32(*)[2]>(offsets.data()));
    EXPECT_EQ(std::vector<u32>(atlas, atlas + 2), c.atlas);
    for (size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(std::vector<u32>(&offsets[2 * i], &offsets[2 * i + 2]), c.offsets[i]) << i;
  }
  // Two atlases' worth of area: logged, every texture at the corner.
  QvLogCapture log;
  std::vector<u32> sizes;
  for (u32 i = 0; i < 40; ++i)
    sizes.insert(sizes.end(), {512, 512});
  std::vector<u32> offsets(sizes.size(), 7);
  u32 atlas[2];
  ZonePackTextures(40, reinterpret_cast<const u32(*)[2]>(sizes.data()), atlas,
                   reinterpret_cast<u32(*)[2]>(offsets.data()));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Maximum groundcover texture budget exceeded"});
  EXPECT_EQ(std::vector<u32>(atlas, atlas + 2), std::vector<u32>({2048, 2048}));
  EXPECT_EQ(offsets, std::vector<u32>(sizes.size(), 0));
}

// Models sharing one texture may list it at different sizes: the texture
// takes the largest, so the model listing it largest stays in its block
// whichever model comes last.
TEST(ZnRender, SharedTextureTakesTheLargestBlockItsModelsList) {
  struct Case {
    std::vector<std::vector<u32>> modelBlocks;
    std::vector<u32> texIndex;
    std::vector<std::vector<u32>> texBlocks;
  };
  const Case cases[] = {
      {{{64, 64}, {32, 32}}, {0, 0}, {{64, 64}}},
      {{{32, 32}, {64, 64}}, {0, 0}, {{64, 64}}},
      {{{32, 16}, {64, 32}, {16, 16}}, {0, 0, 0}, {{64, 32}}},
      {{{64, 64}, {32, 32}}, {0, 1}, {{64, 64}, {32, 32}}},
      // A texture no model uses keeps the smallest block.
      {{{32, 32}}, {1}, {{8, 8}, {32, 32}}},
  };
  for (const Case& c : cases) {
    std::vector<u32> flat;
    for (const auto& b : c.modelBlocks)
      flat.insert(flat.end(), b.begin(), b.end());
    std::vector<u32> blocks(2 * c.texBlocks.size(), 99);
    ZoneSharedTextureBlocks(u32(c.modelBlocks.size()), reinterpret_cast<const u32(*)[2]>(flat.data()),
                            c.texIndex.data(), u32(c.texBlocks.size()),
                            reinterpret_cast<u32(*)[2]>(blocks.data()));
    for (size_t t = 0; t < c.texBlocks.size(); ++t)
      EXPECT_EQ(std::vector<u32>(&blocks[2 * t], &blocks[2 * t + 2]), c.texBlocks[t])
          << c.modelBlocks.size() << " models, texture " << t;
  }
}

TEST(ZnRender, ClusterOpacityFadesOverTheLastTilesOfTheRange) {
  EXPECT_EQ(ZoneClusterOpacity(2000.0f * 2000.0f, 1), 69);
  EXPECT_EQ(ZoneClusterOpacity(1000.0f * 1000.0f, 1), 255);
  EXPECT_EQ(ZoneClusterOpacity(2209.0f * 2209.0f, 1), 0);
}

// A zones object with one definition of a level-1 layer (fade class 2) and
// a level-2 layer (fade class 0), and placements of them.
struct Fixture {
  Fixture() {
    const u32 fadeClass[2] = {2, 0}, layerModels[2] = {1, 1}, flags[2] = {0, 0};
    const float spacing[2] = {12, 30}, keepOut[2] = {0, 0}, density[2] = {1, 1},
                scale[2] = {0, 0}, probability[2] = {1, 1};
    const u8 pattern[2] = {4, 4};
    const std::u16string names[2] = {u"bush", u"tree"};
    ZoneDefColumns c{2,     fadeClass,   spacing, keepOut, density, scale, pattern,
                     layerModels, 2, probability, flags, names};
    def = zones.defs.Create(0, c);
  }
  Placement At(u32 layer, float x) {
    Placement p{};
    p.def = def;
    p.layer = &def->layers[layer];
    p.mipLevel = u8(p.layer->level);
    p.position[0] = x;
    p.opacity = 1.0f;
    p.fadeTimer = ZONE_FADE_TIMER;
    return p;
  }
  const float rect[4] = {-20000, -20000, 20000, 20000};
  MapZones zones{rect, 0, true};
  ZoneDef* def;
};

TEST(ZnRender, DistanceFadeOfCoarsePlacements) {
  Fixture f;
  ASSERT_NE(f.def, nullptr);
  ASSERT_EQ(f.def->layers[1].level, 2u);
  EXPECT_EQ(f.def->layers[1].fadeStart, 6796.0f);
  EXPECT_EQ(f.def->layers[0].fadeStart, 2416.0f);
  const float camera[3] = {0, 0, 0}, focus[3] = {0, 100, 0};
  f.zones.placement->Update(camera, focus);
  CPlacementMap& map = *f.zones.placement;
  // (7296 - 7000) / (7296 - 6796), the distance from the fast square root.
  EXPECT_NEAR(map.InitialOpacity(f.At(1, 7000.0f)), 0.592f, 0.005f);
  EXPECT_EQ(map.InitialOpacity(f.At(1, 7296.0f)), 0.0f);
  EXPECT_EQ(map.InitialOpacity(f.At(1, 100.0f)), 1.0f);
  // Within its fade start a level-1 placement is always opaque.
  Placement bush = f.At(0, 100.0f);
  bush.opacity = 0.3f;
  map.UpdateOpacity(&bush, 0.1f, nullptr, 0);
  EXPECT_EQ(bush.opacity, 1.0f);
}

TEST(ZnRender, SeeThroughFadeReturnsAfterHalfASecond) {
  Fixture f;
  const float camera[3] = {0, 0, 0}, focus[3] = {0, 100, 0};
  f.zones.placement->Update(camera, focus);
  // A tree faded to the floor that no longer hides the focus: its timer
  // climbs to 0.5 s (four frames of 1/8 s), then it returns to full
  // opacity within 0.2 s (two frames).
  Placement tree = f.At(1, 500.0f);
  tree.opacity = 0.2f;
  tree.fadeTimer = 0.0f;
  u32 frames = 0;
  while (tree.opacity < 1.0f && frames < 100) {
    f.zones.placement->UpdateOpacity(&tree, 0.125f, nullptr, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 4u + 2u);
  EXPECT_EQ(tree.fadeTimer, ZONE_FADE_TIMER);
}

}  // namespace

}  // namespace znrender_test
