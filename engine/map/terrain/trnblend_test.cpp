#include "engine/map/terrain/trnblend.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trntiletex.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

using Rgb = std::array<u32, 3>;

// A DXT3 block of one alpha for all texels and colours c0, c1 with indices
// taken from `indexSeed`.
std::array<u8, 16> Dxt3(u32 alpha, u16 c0, u16 c1, u32 indexSeed) {
  std::array<u8, 16> b{};
  for (u32 i = 0; i < 8; ++i)
    b[i] = static_cast<u8>(alpha | alpha << 4);
  b[8] = static_cast<u8>(c0);
  b[9] = static_cast<u8>(c0 >> 8);
  b[10] = static_cast<u8>(c1);
  b[11] = static_cast<u8>(c1 >> 8);
  for (u32 i = 0; i < 4; ++i)
    b[12 + i] = static_cast<u8>(indexSeed * 37 + i * 91);
  return b;
}

Rgb Unpack(u16 c) {
  return {u32(c >> 11), u32((c >> 5) & 63), u32(c & 31)};
}

// Reference: the four-colour palette of a colour half and texel t's colour.
Rgb TexelColour(const u8* half, u32 t) {
  const Rgb a = Unpack(u16(half[0] | half[1] << 8)), b = Unpack(u16(half[2] | half[3] << 8));
  const u32 index = (half[4 + t / 4] >> (2 * (t % 4))) & 3;
  Rgb c;
  for (u32 k = 0; k < 3; ++k) {
    const u32 pal[4] = {a[k], b[k], (2 * a[k] + b[k] + 1) / 3, (a[k] + 2 * b[k] + 1) / 3};
    c[k] = pal[index];
  }
  return c;
}

u32 Key(const Rgb& c) {
  return c[2] + 5 * c[1] + 3 * c[0];
}

// The colour every texel must show after encoding: the step of its key
// between the extreme keys, as a plain integer division when the range is
// at least 7 and step 0 otherwise.
void ReferenceEncode(const std::array<Rgb, 16>& in, std::array<Rgb, 16>* out) {
  // Ties: the first texel in column order is the minimum, the last the
  // maximum.
  u32 lo = 0, hi = 0;
  for (u32 x = 0; x < 4; ++x)
    for (u32 y = 0; y < 4; ++y) {
      const u32 t = y * 4 + x;
      if (Key(in[t]) < Key(in[lo]))
        lo = t;
      if (Key(in[t]) >= Key(in[hi]))
        hi = t;
    }
  const u32 r = Key(in[hi]) - Key(in[lo]);
  for (u32 t = 0; t < 16; ++t) {
    u32 step = 0;
    if (r >= 7) {
      const u32 ur = 0x30000 / r, hr = 0x8000 / ur;
      step = std::min(3u, ((Key(in[t]) - Key(in[lo]) + hr) * ur) >> 16);
    }
    for (u32 k = 0; k < 3; ++k) {
      const u32 a = in[lo][k], b = in[hi][k];
      // One third and two thirds of the way, rounded as the palette does.
      const u32 v[4] = {a, (2 * a + b + 1) / 3, (a + 2 * b + 1) / 3, b};
      (*out)[t][k] = v[step];
    }
  }
}

u32 AlphaOf(const u8* block, u32 t) {
  return (block[t / 2] >> (4 * (t & 1))) & 15;
}

TEST(TrnBlend, CornerOrderListsCornersByType) {
  const struct {
    std::array<u8, 4> types;
    u8 order;
  } cases[] = {
      {{0, 1, 1, 0}, 0x6C},  // corners 0, 3, 2, 1
      {{0, 0, 0, 0}, 0xE4},  // 0, 1, 2, 3
      {{3, 2, 1, 0}, 0x1B},  // 3, 2, 1, 0
      {{1, 0, 2, 3}, 0xE1},  // 1, 0, 2, 3
      {{2, 2, 1, 1}, 0x4E},  // 2, 3, 0, 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrnCornerOrder(c.types.data()), c.order)
        << int(c.types[0]) << int(c.types[1]) << int(c.types[2]) << int(c.types[3]);
}

TEST(TrnBlend, CellLayersAreRunsOfEqualType) {
  const struct {
    std::array<u8, 4> tiles, types;
    u32 count;
    std::array<u8, 3> layerTiles, masks;
  } cases[] = {
      {{4, 4, 4, 4}, {1, 1, 1, 1}, 1, {4, 0, 0}, {0, 0, 0}},
      {{0, 5, 5, 0}, {0, 1, 1, 0}, 2, {0, 5, 0}, {0, 6, 0}},
      {{0, 1, 2, 2}, {0, 1, 2, 2}, 3, {0, 1, 2}, {0, 2, 12}},
      // More than three layers: the first three are kept.
      {{0, 1, 2, 3}, {0, 1, 2, 3}, 3, {0, 1, 2}, {0, 2, 4}},
  };
  for (const auto& c : cases) {
    TrnCellLayers layers;
    TrnCellBuildLayers(c.tiles.data(), c.types.data(), TrnCornerOrder(c.types.data()), &layers);
    EXPECT_EQ(layers.count, c.count);
    for (u32 l = 0; l < layers.count; ++l) {
      EXPECT_EQ(layers.tile[l], c.layerTiles[l]) << l;
      EXPECT_EQ(layers.mask[l], c.masks[l]) << l;
    }
  }
}

// The compositor against a reference built here from the blend and encode
// rules, over layers of every kind: opaque, partly transparent, empty.
TEST(TrnBlend, BlockCompositionMatchesTheReference) {
  for (u32 seed = 0; seed < 200; ++seed) {
    const u32 alpha1 = seed % 3 == 0 ? 15 : seed % 3 == 1 ? 0 : 1 + seed % 14;
    const u32 alpha2 = seed % 5 == 0 ? 15 : seed % 5 < 3 ? 0 : 1 + (seed * 7) % 14;
    const auto base = Dxt3(15, u16(seed * 2654435761u), u16(seed * 40503u + 7), seed);
    auto upper1 = Dxt3(alpha1, u16(seed * 97 + 1234), u16(seed * 31 + 99), seed + 1);
    auto upper2 = Dxt3(alpha2, u16(seed * 13 + 4321), u16(seed * 17), seed + 2);
    upper1[3] = static_cast<u8>(upper1[3] & 0xF0);  // one texel of another alpha
    u8 out[8];
    TrnBlendBlock(base.data(), upper1.data(), upper2.data(), out);
    // Upper 1 is never opaque: its texel 6 is transparent.
    const bool opaque2 = alpha2 == 15, empty2 = alpha2 == 0;
    if (opaque2 || (empty2 && alpha1 == 0)) {
      const u8* copied = opaque2 ? upper2.data() : base.data();
      EXPECT_EQ(std::memcmp(out, copied + 8, 8), 0) << seed;
      continue;
    }
    std::array<Rgb, 16> c;
    for (u32 t = 0; t < 16; ++t)
      c[t] = TexelColour(base.data() + 8, t);
    const u8* layers[2] = {upper1.data(), upper2.data()};
    for (const u8* layer : layers) {
      if (layer == upper2.data() && empty2)
        continue;
      for (u32 t = 0; t < 16; ++t) {
        const Rgb lc = TexelColour(layer + 8, t);
        const u32 w = AlphaOf(layer, t) * 17;
        for (u32 k = 0; k < 3; ++k)
          c[t][k] = ((w * lc[k] + (255 - w) * c[t][k]) * 258) >> 16;
      }
    }
    std::array<Rgb, 16> expected;
    ReferenceEncode(c, &expected);
    for (u32 t = 0; t < 16; ++t)
      EXPECT_EQ(TexelColour(out, t), expected[t]) << seed << " texel " << t;
    const u16 c0 = u16(out[0] | out[1] << 8), c1 = u16(out[2] | out[3] << 8);
    EXPECT_GE(c0, c1) << "four-colour order";
  }
}

TEST(TrnBlend, FastPathsCopyColourHalves) {
  const auto base = Dxt3(15, 0x1234, 0x0042, 1);
  const auto opaque = Dxt3(15, 0xF800, 0x07E0, 2);
  const auto empty = Dxt3(0, 0xFFFF, 0xFFFF, 3);
  const struct {
    const u8 *upper1, *upper2, *expected;
  } cases[] = {
      {empty.data(), opaque.data(), opaque.data()},
      {opaque.data(), empty.data(), opaque.data()},
      {empty.data(), empty.data(), base.data()},
      {nullptr, nullptr, base.data()},
  };
  for (const auto& c : cases) {
    u8 out[8];
    TrnBlendBlock(base.data(), c.upper1, c.upper2, out);
    EXPECT_EQ(std::memcmp(out, c.expected + 8, 8), 0);
  }
}

TEST(TrnBlend, NarrowKeyRangeComesOutFlat) {
  // Keys 0 and 5: pure blue 0 and 5 out of 31.
  u8 rgb[16][3] = {};
  for (u32 t = 0; t < 16; ++t)
    rgb[t][2] = static_cast<u8>(t % 2 ? 5 : 0);
  rgb[9][2] = 0;
  u8 out[8];
  TrnEncodeDxt1(rgb, out);
  u8 decoded[16][3];
  TrnDecodeColors565(out, decoded);
  for (u32 t = 0; t < 16; ++t)
    EXPECT_EQ(decoded[t][2], 0) << t;
}

// A 64 x 64 terrain with two tile textures (solid entries with their colour
// changed) whose texture task composes the chunk's colour image.
class TrnBlendTerrain : public ::testing::Test {
 protected:
  void SetUp() override {
    m_terrain = TrnTestHillyTerrain(64, 64);
    TrnTestPaintTiles(m_terrain, [](u32 x, u32 y) { return (x / 3 + y / 5) % 2; });
    TrnTexSetTileTextures(m_terrain, 0, nullptr);
    CTileCache& cache = m_terrain->tex.work->cache;
    // Tile 1 shows its slot number in its colours, so the slot a texel came
    // from can be read back.
    m_tile1.name = u"numbered";
    m_tile1.slots.resize(TILE_SLOT_BLOCKS * DXT3_BLOCK_BYTES);
    for (u32 level = 0; level < TILE_LEVELS; ++level)
      for (u32 s = 0; s < TILE_SLOTS; ++s) {
        const u32 side = 8u >> level;
        const auto block = Dxt3(s == 12 || s == 2 || s == 5 || s == 8 ? 15 : 7,
                                u16(s << 11 | 0x20), u16(s << 11 | 0x20), 0);
        for (u32 i = 0; i < side * side; ++i)
          std::memcpy(&m_tile1.slots[(TrnTileSlotBlock(level, s) + i) * DXT3_BLOCK_BYTES],
                      block.data(), DXT3_BLOCK_BYTES);
      }
    cache.byId.push_back(&m_tile1);
  }
  void TearDown() override {
    m_terrain->tex.work->cache.byId.pop_back();
    TrnDestroy(m_terrain);
  }
  // Runs phases 0, 3 and 4 of a texture task over chunk (0, 0) at `level`.
  std::vector<u8> Compose(u32 level) {
    CChunk* chunk = m_terrain->chunks.GetOrCreateChunk({0, 0});
    chunk->builtTexLevel = static_cast<s32>(level);
    TrnTask task{0, {0, 0}, 3, 0};
    TrnTexSortCorners(m_terrain, task.coord);
    s64 budget = 1000000;
    while (task.phase == 3)
      EXPECT_TRUE(TrnTexBlendLoPhase(m_terrain, &task, &budget));
    EXPECT_TRUE(TrnTexBlendLoMips(m_terrain, &task, &budget));
    EXPECT_EQ(task.phase, 5u);
    CTexWork& w = *m_terrain->tex.work;
    const u32 side = 1024u >> level;
    std::vector<u8> image(w.loRes[0], w.loRes[0] + (side / 4) * (side / 4) * 8);
    TrnTexFreeBuffers(m_terrain);
    return image;
  }

  CTerrain* m_terrain = nullptr;
  CTileTexture m_tile1;
};

TEST_F(TrnBlendTerrain, TheSameChunkComposesIdenticallyTwice) {
  for (u32 level : {3u, 2u}) {
    const std::vector<u8> first = Compose(level), second = Compose(level);
    EXPECT_EQ(first, second) << level;
  }
}

// Cells of tile 0 only show the solid white base; cells with a tile-1
// corner show the slot of their mask; cells of tile 1 only show its base
// variant slot, which the variant grid forces.
TEST_F(TrnBlendTerrain, CellsShowTheirBaseVariantAndTransitionSlots) {
  TrnTestPaintTiles(m_terrain, [](u32 x, u32) { return x >= 16; });
  for (u8& v : m_terrain->mapMgr.variants)
    v = 0xAA;  // variant 2 everywhere: slot 5
  const std::vector<u8> image = Compose(3);  // one block per cell, 32 x 32 blocks
  auto slotOf = [&](u32 cx, u32 cy) {
    const u8* b = &image[(cy * 32 + cx) * 8];
    return u32(b[1] >> 3);
  };
  EXPECT_EQ(u16(image[0] | image[1] << 8), 0xFFFF) << "tile 0 alone: white";
  EXPECT_EQ(slotOf(20, 3), 5u) << "variant 2 forces slot 5";
  // Cell 15: corners 1 and 3 carry tile 1, the upper layer has mask 10.
  // Slot 10 is half transparent over white: its red channel lies between.
  const u8* edge = &image[(3 * 32 + 15) * 8];
  const u32 red = u32(edge[1] >> 3);
  EXPECT_GT(red, 10u);
  EXPECT_LT(red, 31u);
}

}  // namespace
}  // namespace ITerrain
