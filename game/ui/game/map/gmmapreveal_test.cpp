#include "game/ui/game/map/gmmapreveal.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexmod.h"
#include "game/ui/game/map/gmmaptest_util.h"

namespace {

// A grid of `across` x `down` blocks with the listed blocks explored.
struct TestGrid {
  TestGrid(u32 across, u32 down, std::initializer_list<std::pair<u32, u32>> explored)
      : words(across / 32 * down) {
    grid.across = across, grid.down = down;
    for (auto [x, y] : explored)
      words[y * (across / 32) + x / 32] |= 1u << (x & 31);
    grid.bits = words.data();
  }
  std::vector<u32> words;
  GmMapExploreGrid grid;
};

TEST(GmMapReveal, BlocksAreReadRowByRowInWordsOfThirtyTwo) {
  // Row 1 starts at word 2 of a 64-block grid.
  const TestGrid t(64, 3, {{33, 0}, {5, 1}, {63, 2}});
  struct Case {
    s32 x, y;
    bool explored;
  };
  const Case cases[] = {{33, 0, true}, {1, 0, false}, {5, 1, true},  {37, 0, false},
                        {63, 2, true}, {64, 0, false}, {-1, 0, false}, {5, 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(GmMapIsExplored(t.grid, c.x, c.y), c.explored) << c.x << ", " << c.y;
  EXPECT_EQ(GmMapExploreBitIndex(t.grid, 5, 1), 69u);
}

TEST(GmMapReveal, CornerCoverageComesFromTheBlocksAround) {
  const TestGrid lone(32, 8, {{3, 3}});
  const TestGrid full(32, 4, {});
  TestGrid all(32, 4, {});
  for (u32& w : all.words)
    w = 0xFFFFFFFF;
  const GmMapExploreGrid none;
  struct Case {
    const char* what;
    const GmMapExploreGrid* grid;
    s32 x, y;
    GmMapCorners want;
  };
  const Case cases[] = {
      {"a lone explored block", &lone.grid, 3, 3, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"its neighbour to the right", &lone.grid, 4, 3, {0.25f, 0, 0.25f, 0}},
      {"its neighbour below and left", &lone.grid, 2, 4, {0, 0.25f, 0, 0}},
      {"an interior block", &all.grid, 5, 2, {1, 1, 1, 1}},
      {"the top left block fades at the map edge", &all.grid, 0, 0, {0.25f, 0.5f, 0.5f, 1}},
      {"the bottom right block", &all.grid, 31, 3, {1, 0.5f, 0.5f, 0.25f}},
      {"nothing explored", &full.grid, 5, 2, {0, 0, 0, 0}},
      {"no grid", &none, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GmMapCorners got = GmMapCornerCoverage(GmMapGetExploreNeighbours(*c.grid, c.x, c.y));
    EXPECT_EQ(got.topLeft, c.want.topLeft);
    EXPECT_EQ(got.topRight, c.want.topRight);
    EXPECT_EQ(got.bottomLeft, c.want.bottomLeft);
    EXPECT_EQ(got.bottomRight, c.want.bottomRight);
  }
}

class GmMapRevealClientTest : public GmMapTest {};

TEST_F(GmMapRevealClientTest, TheCharacterClientsGridIsReadAsItIs) {
  EXPECT_EQ(GmMapGetExploreGrid().across, 0u);  // no grid: every block hidden
  EXPECT_FALSE(GmMapIsExplored(GmMapGetExploreGrid(), 0, 0));
  CharProgress& progress = ICharGetState()->progress;
  progress.dims[0] = 64, progress.dims[1] = 2;
  progress.explored = {0, 0, 0, 1u << 7};
  const GmMapExploreGrid grid = GmMapGetExploreGrid();
  EXPECT_TRUE(GmMapIsExplored(grid, 39, 1));
  EXPECT_FALSE(GmMapIsExplored(grid, 7, 1));
}

TEST(GmMapReveal, AChunksMeshHasOneQuadPerBlockWithItsCornersCoverage) {
  // The chunk at (1, 0): blocks 16..31 across; block (17, 2) explored.
  const TestGrid t(64, 32, {{17, 2}});
  std::vector<GmMapRevealVertex> v;
  std::vector<u16> indices;
  GmMapBuildRevealVertices(512, 0, t.grid, 16, 0, &v, &indices);
  ASSERT_EQ(v.size(), GMMAP_REVEAL_VERTICES);
  ASSERT_EQ(indices.size(), GMMAP_REVEAL_INDICES);
  // Block row 2, column 1 of the chunk: quad 33, its first vertex 132.
  const u32 k = (2 * 16 + 1) * 4;
  const GmMapRevealVertex& tl = v[k];
  EXPECT_EQ(tl.x, 512 + 32.0f);
  EXPECT_EQ(tl.y, -64.0f);
  EXPECT_EQ(tl.u, 1 / 16.0f);
  EXPECT_EQ(tl.v, 2 / 16.0f);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(v[k + i].s, 0.25f) << i;
    EXPECT_EQ(v[k + i].t, 0.25f) << i;
  }
  EXPECT_EQ(v[k + 3].x, 512 + 64.0f);
  EXPECT_EQ(v[k + 3].y, -96.0f);
  EXPECT_EQ(std::vector<u16>(indices.begin() + 33 * 6, indices.begin() + 34 * 6),
            (std::vector<u16>{u16(k), u16(k + 3), u16(k + 2), u16(k), u16(k + 1), u16(k + 3)}));
  // Far from it everything is hidden.
  EXPECT_EQ(v[0].s, 0.0f);
}

TEST(GmMapReveal, ARevealTouchesTheChunksAndSatelliteAroundIt) {
  const float rect[4] = {1000, 600, 1104, 704};
  s32 c0, c1, r0, r1;
  GmMapRevealChunkRange(rect, &c0, &c1, &r0, &r1);
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(c1, 3);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 2);
  s32 satellite[4];
  GmMapRevealSatelliteRect(rect, 8, satellite);
  EXPECT_EQ(satellite[0], 109);  // 125 - 16
  EXPECT_EQ(satellite[1], 59);
  EXPECT_EQ(satellite[2], 154);
  EXPECT_EQ(satellite[3], 104);
  const float corner[4] = {10, 10, 20, 20};
  GmMapRevealSatelliteRect(corner, 8, satellite);
  EXPECT_EQ(satellite[0], 0);
}

TEST(GmMapReveal, AlphaUploadsArePowersOfTwoInsideTheSatellite) {
  struct Case {
    const char* what;
    s32 rect[4];
    u32 columns, rows, size;
    std::vector<GmMapAlphaUpload> want;
  };
  const Case cases[] = {
      {"20 pixels wide becomes 32, from the block boundary", {9, 10, 29, 14}, 2, 1, 64,
       {{0, 0, 8, 8, 32, 8}}},
      {"near the right edge the start moves left", {100, 0, 128, 4}, 2, 1, 64,
       {{1, 0, 96, 0, 32, 4}}},
      {"a narrow strip at the right edge", {122, 0, 126, 4}, 2, 1, 64, {{1, 0, 120, 0, 8, 4}}},
      {"across two textures", {60, 0, 70, 4}, 2, 1, 64,
       {{0, 0, 60, 0, 4, 4}, {1, 0, 64, 0, 8, 4}}},
      {"at the bottom edge the start moves up", {0, 52, 4, 63}, 1, 1, 64,
       {{0, 0, 0, 48, 4, 16}}},
      {"outside every texture", {200, 0, 210, 4}, 2, 1, 64, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GmMapAlphaUpload> got =
        GmMapPlanAlphaUploads(c.rect, c.columns, c.rows, c.size);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].column, c.want[i].column);
      EXPECT_EQ(got[i].row, c.want[i].row);
      EXPECT_EQ(got[i].x, c.want[i].x);
      EXPECT_EQ(got[i].y, c.want[i].y);
      EXPECT_EQ(got[i].width, c.want[i].width);
      EXPECT_EQ(got[i].height, c.want[i].height);
    }
  }
}

// ---- the satellite's alpha, texel by texel ----

std::vector<u32> Decode(const u8* dxt3, Coord2u dims) {
  std::vector<u32> argb(dims.x * dims.y);
  u8* dest[1] = {reinterpret_cast<u8*>(argb.data())};
  const u8* source[1] = {dxt3};
  GrImageConvert(dest, nullptr, GR_FORMAT_ARGB_8888, source, nullptr, GR_FORMAT_DXT3, dims, 1, 0);
  return argb;
}

TEST_F(GmMapDeviceTest, ARevealChangesOnlyTheAlphaOfTheUploadedBlocks) {
  GrTextureSetModificationLimit(false);
  constexpr u32 SIZE = 64;
  // A satellite of one texture, 16 x 16 blocks; a coloured picture, half
  // transparent everywhere.
  std::vector<u32> picture(SIZE * SIZE);
  for (u32 y = 0; y < SIZE; ++y)
    for (u32 x = 0; x < SIZE; ++x)
      picture[y * SIZE + x] = 0x80000000 | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 4 & 0xFF);
  u8** dxt = GrImageAlloc(GR_FORMAT_DXT3, {SIZE, SIZE}, 1, nullptr);
  const u8* source[1] = {reinterpret_cast<const u8*>(picture.data())};
  GrImageConvert(dxt, nullptr, GR_FORMAT_DXT3, source, nullptr, GR_FORMAT_ARGB_8888,
                 {SIZE, SIZE}, 1, 0);
  HGrTexture picturedTexture = GrTextureCreate(dxt, GR_FORMAT_DXT3, {SIZE, SIZE}, 1, 0x40);
  HGrTexture satellite = GrTextureCreateBlank(GR_FORMAT_DXT3, {SIZE, SIZE}, 1, 368);
  GrTextureCopy(satellite, {0, 0}, picturedTexture, 0);
  HandleClose(picturedTexture);
  auto* data = static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(satellite)->m_data);
  ASSERT_NE(data->m_bits, nullptr);
  const std::vector<u32> before = Decode(data->m_bits[0], {SIZE, SIZE});
  GrImageFree(dxt);

  // Blocks (3, 3) and (4, 3) explored; a 20-pixel update from (9, 9)
  // uploads 32 x 32 pixels from (8, 8).
  const TestGrid t(32, 16, {{3, 3}, {4, 3}});
  const s32 rect[4] = {9, 9, 29, 29};
  GmMapUpdateSatelliteAlpha(t.grid, rect, &satellite, 1, 1, SIZE);
  const std::vector<u32> after = Decode(data->m_bits[0], {SIZE, SIZE});
  const float ramp[4] = {0, 0.25f, 0.5f, 0.75f};
  for (u32 y = 0; y < SIZE; ++y)
    for (u32 x = 0; x < SIZE; ++x) {
      SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
      const u32 was = before[y * SIZE + x], now = after[y * SIZE + x];
      ASSERT_EQ(now & 0xFFFFFF, was & 0xFFFFFF);  // the colour is kept
      u32 alpha = was >> 24;
      if (x >= 8 && x < 40 && y >= 8 && y < 40) {
        const GmMapCorners c =
            GmMapCornerCoverage(GmMapGetExploreNeighbours(t.grid, s32(x / 4), s32(y / 4)));
        const float w = ramp[x % 4], h = ramp[y % 4];
        const float l = c.topLeft * (1 - h) + c.bottomLeft * h;
        const float r = c.topRight * (1 - h) + c.bottomRight * h;
        alpha = u32(std::floor((l + (r - l) * w) * 15)) * 17;
      }
      ASSERT_EQ(now >> 24, alpha);
    }
  // Inside the explored pair the blocks are partly shown.
  EXPECT_EQ(after[14 * SIZE + 16] >> 24, 119u);  // floor(0.5 * 15) = 7
  HandleClose(satellite);
  GrTextureSetModificationLimit(true);
}

}  // namespace
