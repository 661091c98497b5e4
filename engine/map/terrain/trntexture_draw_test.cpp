// A small textured terrain patch drawn by the software graphics device
// through the Direct3D 9-class back end and compared with its golden
// pictures (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): one chunk of
// flat ground painted with two tiles, seen from above, fully lit and with
// half of it in shadow; a shiny chunk beside a plain one, at low
// resolution and at full detail, in both reflection forms; and the debug
// display's ribbons over a corner of a chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/trnshiny.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/mapwrite/tilewrite.h"

namespace ITerrain {
namespace {

constexpr u32 kSide = 128;

HHandle s_cube = nullptr;  // the cube map every shiny chunk of these tests reflects

HHandle TestCubeMap(const float*) {
  return s_cube;
}

class TrnTextureDraw : public DxCoreTest {
 protected:
  void Store(const char16_t* path, const std::vector<u8>& data) {
    TrnTestStoreFile(m_io.get(), FileOpen(path, FILE_OPEN_WRITE, nullptr), data);
  }
  // Chunks of flat ground at full light (heights given per vertex), each
  // with a round patch of grass on sand.
  // Stores the two tile files, sand and grass, and gives them to the
  // terrain.
  void SetTiles(CTerrain* t) {
    const char16_t* const tiles[2] = {u"/game/tiles/sand.attx", u"/game/tiles/grass.attx"};
    const u16 sand[4] = {0xE6AB, 0xDE8A, 0xE68B, 0xE6AC};
    const u16 grass[4] = {0x2C65, 0x3C47, 0x3466, 0x3C68};
    Store(tiles[0], MapWriteTileTexture(sand));
    Store(tiles[1], MapWriteTileTexture(grass));
    TrnTexSetTileTextures(t, 2, tiles);
  }
  CTerrain* PaintedChunks(u32 chunks = 1, float (*height)(u32 x) = nullptr) {
    CTerrain* t = TrnCreate({0, 0, 3072.0f * float(chunks), 3072}, 0);
    TrnTestPaintTiles(t, [](u32 x, u32 y) {
      const s32 dx = s32(x % 32) - 16, dy = s32(y) - 16;
      return dx * dx + dy * dy < 100;
    });
    t->mapMgr.heights.FillFullTiles(5.0f);
    t->mapMgr.heights.FillBorder();
    if (height)
      for (u32 y = 0; y <= t->dims.y; ++y)
        for (u32 x = 0; x <= t->dims.x; ++x)
          t->mapMgr.heights.At(x, y) = height(x);
    t->mapMgr.ChunkRangesUpdateAll();
    SetTiles(t);
    return t;
  }
  CTerrain* PaintedChunk() { return PaintedChunks(); }
  // Textures the chunks and draws them from above, lit as the map's light
  // stage lights it: a white sun straight above, ambient 0.35. The camera
  // is far enough for low-resolution chunks unless `near`; the picture is
  // `side` pixels high and as wide as the chunks.
  std::vector<u32> Draw(CTerrain* t, bool near = false, u32 side = kSide) {
    TrnSetWorkLevel(t, 2);
    const float width = 3072.0f * float(t->gridDims.x);
    const float camera[3] = {width / 2, near ? 1536.0f : 1536.0f + 12000.0f, -3000};
    TrnUpdate(t, camera, camera, 1);
    Flush(t);
    TArray<HHandle> models;
    TrnRender(t, nullptr, &models);
    EXPECT_EQ(models.Count(), t->gridDims.x);
    // Ground from 20 units above zero down to 20 below lies inside the
    // projection's depth.
    return Picture(t, models, {0, 0, width, 3072}, side * t->gridDims.x, side, 20);
  }
  // The models seen straight down over the world rectangle `view`, heights
  // from -reach to +reach inside the projection's depth, lit as above.
  std::vector<u32> Picture(CTerrain* t, const TArray<HHandle>& models, const GrRect& view, u32 w,
                           u32 side, float reach) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, reach});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, view, 2 * reach);
    for (u32 i = 0; i < models.Count(); ++i)
      GrModelSetTransform(models[i]);
    const u8 white[3] = {255, 255, 255};
    const float overhead[3] = {0, 0, 1};
    TrnSetLightConstants(t, white, 1.0f, white, 0.35f, overhead);
    HGrLight sun = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    GrLightSetDirection(sun, {0, 0, 1}, true);
    GrLightEnable(sun);
    std::vector<u32> pixels(w * side);
    for (int frame = 0; frame < 2; ++frame) {
      GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF000000);
      GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
      EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {w, side}, pixels.data()));
      GrDeviceEndFrame(device);
    }
    HandleClose(sun);
    return pixels;
  }
  // The painted chunk drawn with its west half in shadow.
  std::vector<u32> DrawHalfShadowed() {
    CTerrain* t = PaintedChunk();
    for (u32 y = 0; y <= 32; ++y)
      for (u32 x = 0; x <= 32; ++x)
        t->mapMgr.intensity.At(x, y) = x < 16 ? 20 : 255;
    std::vector<u32> pixels = Draw(t);
    TrnDestroy(t);
    return pixels;
  }
  // Mean of red + green + blue over the columns x0 .. x1 - 1 of a picture
  // `width` pixels wide.
  static double MeanBrightness(const std::vector<u32>& pixels, u32 x0, u32 x1,
                               u32 width = kSide) {
    u64 sum = 0, n = 0;
    for (u32 y = 0; y < pixels.size() / width; ++y)
      for (u32 x = x0; x < x1; ++x, ++n) {
        const u32 p = pixels[y * width + x];
        sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
      }
    return double(sum) / double(n);
  }
  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
};

TEST_F(TrnTextureDraw, TwoTilesBlendOnAChunk) {
  if (!SetUpDevice(kSide, kSide))
    return;
  CTerrain* t = PaintedChunk();
  const std::vector<u32> pixels = Draw(t);
  TrnDestroy(t);
  DxExpectGolden(pixels, kSide, kSide, "terrain_two_tiles");
}

// The same chunk with its west half in shadow (low vertex intensity): the
// light texture darkens it towards the ambient colour through the chunk's
// lit material data, and leaves the east half lit.
TEST_F(TrnTextureDraw, TheShadowedHalfIsDarker) {
  if (!SetUpDevice(kSide, kSide))
    return;
  const std::vector<u32> pixels = DrawHalfShadowed();
  const double shadowed = MeanBrightness(pixels, 8, kSide / 2 - 16);
  const double lit = MeanBrightness(pixels, kSide / 2 + 16, kSide - 8);
  EXPECT_GT(lit, 0.0);
  EXPECT_LT(shadowed, lit * 0.6) << "shadowed " << shadowed << ", lit " << lit;
  DxExpectGolden(pixels, kSide, kSide, "terrain_lit_half_shadow");
}

// A device without pixel programs cannot run the lit material data: the
// chunk draws its colour texture alone, both halves alike.
TEST_F(TrnTextureDraw, WithoutPixelProgramsTheColourTextureStandsAlone) {
  if (DxTestOnGpu())
    GTEST_SKIP() << "the software device's fixed-function tier";
  config.adapters[0].tier = 1;
  if (!SetUpDevice(kSide, kSide))
    return;
  const std::vector<u32> pixels = DrawHalfShadowed();
  const double shadowed = MeanBrightness(pixels, 8, kSide / 2 - 16);
  const double lit = MeanBrightness(pixels, kSide / 2 + 16, kSide - 8);
  EXPECT_GT(lit, 0.0);
  EXPECT_NEAR(shadowed, lit, lit * 0.1);
}

// Two chunks side by side, the west one low enough to be shiny (its lowest
// ground is below the shiny height), the east one not: the west one adds
// the cube map over its lit colour, through the vertex normals at texture
// quality 2 and through the shiny texture's normals from quality 3, at low
// resolution and at full detail (where the east chunk draws the full-detail
// lit material data).
TEST_F(TrnTextureDraw, AShinyChunkBesideAPlainOne) {
  struct Case {
    const char* golden;
    u32 quality;
    bool near;  // full-detail chunks
  };
  const Case cases[] = {
      {"terrain_shiny_lo_reflect", 2, false},
      {"terrain_shiny_lo_bump", 3, false},
      {"terrain_shiny_hi_reflect", 2, true},
      {"terrain_shiny_hi_bump", 3, true},
  };
  constexpr u32 side = 64;
  if (!SetUpDevice(2 * side, side))
    return;
  // A cube map of six colours, so the picture shows which way the ground
  // reflects: east blue, west grey, north white, south dark blue, below
  // brown, above light blue (world z grows downwards).
  const u32 colours[6] = {0xFF2050FF, 0xFF808080, 0xFFFFFFFF, 0xFF101060, 0xFF604020, 0xFF80C0FF};
  u8*** faces = ImgMemAllocCube(GR_FORMAT_ARGB_8888, {4, 4}, 1);
  for (u32 f = 0; f < 6; ++f)
    for (u32 i = 0; i < 16; ++i)
      std::memcpy(faces[f][0] + 4 * i, &colours[f], 4);
  s_cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, {4, 4}, 1,
                               GR_TEXTURE_TRANSFER_OWNERSHIP);
  handles.push_back(s_cube);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // Heights grow downwards: the west chunk's ground lies at 10 below
    // zero, the east chunk's at 15 above; a shiny height of 12 takes the
    // west chunk only, at the full strength of 0.5.
    CTerrain* t = PaintedChunks(2, [](u32 x) { return x < 32 ? 10.0f : -15.0f; });
    TrnTexSetQuality(t, c.quality);
    TrnTexSetShiny(t, nullptr, 0.5f, 512.0f, 1.0f, 12.0f);
    TrnTexSetCubeMapSource(t, TestCubeMap);
    ASSERT_TRUE(TrnTexChunkIsShiny(t, {0, 0}));
    ASSERT_FALSE(TrnTexChunkIsShiny(t, {1, 0}));
    const std::vector<u32> pixels = Draw(t, c.near, side);
    for (u32 x = 0; x < 2; ++x) {
      const CChunk* chunk = t->chunks.GetChunk({x, 0});
      ASSERT_NE(chunk, nullptr);
      EXPECT_EQ(chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL), c.near) << "chunk " << x;
    }
    TrnDestroy(t);
    const double shiny = MeanBrightness(pixels, 4, side - 8, 2 * side);
    const double plain = MeanBrightness(pixels, side + 8, 2 * side - 4, 2 * side);
    EXPECT_GT(shiny, plain + 60) << "the reflection adds to the shiny chunk";
    DxExpectGolden(pixels, 2 * side, side, c.golden);
  }
}

// Without a cube map to reflect (no map names one) a shiny chunk draws as
// a plain one: both chunks of the pair above look alike.
TEST_F(TrnTextureDraw, WithoutACubeMapAShinyChunkDrawsPlain) {
  constexpr u32 side = 64;
  if (!SetUpDevice(2 * side, side))
    return;
  CTerrain* t = PaintedChunks(2, [](u32 x) { return x < 32 ? 10.0f : -15.0f; });
  TrnTexSetShiny(t, nullptr, 0.5f, 512.0f, 1.0f, 12.0f);
  ASSERT_TRUE(TrnTexChunkIsShiny(t, {0, 0}));
  const std::vector<u32> pixels = Draw(t, false, side);
  TrnDestroy(t);
  const double west = MeanBrightness(pixels, 4, side - 8, 2 * side);
  const double east = MeanBrightness(pixels, side + 8, 2 * side - 4, 2 * side);
  EXPECT_GT(east, 0.0);
  EXPECT_NEAR(west, east, east * 0.05);
}

// The debug display over the ground: the corner of chunk (1, 1) of a 3 x 3
// terrain, where its green north and west edge ribbons meet and its blue
// middle row and column cross.
TEST_F(TrnTextureDraw, DebugRibbonsOverTheGround) {
  constexpr u32 side = 128;
  if (!SetUpDevice(side, side))
    return;
  // Flat sand at -100.
  CTerrain* t = TrnCreate({0, 0, 3 * 3072.0f, 3 * 3072.0f}, 0);
  TrnTestPaintTiles(t, [](u32, u32) { return 0; });
  SetTiles(t);
  TrnToggleDebug(t);
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {4608, 4608, -3000};
  TrnUpdate(t, camera, camera, 1);
  Flush(t);
  TArray<HHandle> models;
  TrnRender(t, nullptr, &models);
  EXPECT_EQ(models.Count(), 18u);
  // Chunk (1, 1) spans x 3072 to 6144 and y 3072 to 6144 (north).
  const std::vector<u32> pixels = Picture(t, models, {2688, 4224, 4992, 6528}, side, side, 200);
  TrnDestroy(t);
  DxExpectGolden(pixels, side, side, "terrain_debug_ribbons");
}

}  // namespace
}  // namespace ITerrain
