// A small textured terrain patch drawn by the software graphics device
// through the Direct3D 9-class back end and compared with its golden
// pictures (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): one chunk of
// flat ground painted with two tiles, seen from above, fully lit and with
// half of it in shadow.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/mapwrite/tilewrite.h"

namespace ITerrain {
namespace {

constexpr u32 kSide = 128;

class TrnTextureDraw : public DxCoreTest {
 protected:
  void Store(const char16_t* path, const std::vector<u8>& data) {
    TrnTestStoreFile(m_io.get(), FileOpen(path, FILE_OPEN_WRITE, nullptr), data);
  }
  // One chunk of flat ground at full light, a round patch of grass on sand.
  CTerrain* PaintedChunk() {
    const char16_t* const tiles[2] = {u"/game/tiles/sand.attx", u"/game/tiles/grass.attx"};
    const u16 sand[4] = {0xE6AB, 0xDE8A, 0xE68B, 0xE6AC};
    const u16 grass[4] = {0x2C65, 0x3C47, 0x3466, 0x3C68};
    Store(tiles[0], MapWriteTileTexture(sand));
    Store(tiles[1], MapWriteTileTexture(grass));
    CTerrain* t = TrnCreate({0, 0, 3072, 3072}, 0);
    TrnTestPaintTiles(t, [](u32 x, u32 y) {
      const s32 dx = s32(x) - 16, dy = s32(y) - 16;
      return dx * dx + dy * dy < 100;
    });
    t->mapMgr.heights.FillFullTiles(5.0f);
    t->mapMgr.heights.FillBorder();
    t->mapMgr.ChunkRangesUpdateAll();
    TrnTexSetTileTextures(t, 2, tiles);
    return t;
  }
  // Textures the chunk and draws it from above, lit as the map's light
  // stage lights it: a white sun straight above, ambient 0.35.
  std::vector<u32> Draw(CTerrain* t) {
    TrnSetWorkLevel(t, 2);
    // Far enough that the chunk is a low-resolution one.
    const float camera[3] = {1536, 1536 + 12000, -3000};
    TrnUpdate(t, camera, camera, 1);
    Flush(t);
    TArray<HHandle> models;
    TrnRender(t, nullptr, &models);
    EXPECT_EQ(models.Count(), 1u);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 3072, 3072}, 10);
    for (u32 i = 0; i < models.Count(); ++i)
      GrModelSetTransform(models[i]);
    const u8 white[3] = {255, 255, 255};
    const float overhead[3] = {0, 0, 1};
    TrnSetLightConstants(t, white, 1.0f, white, 0.35f, overhead);
    HGrLight sun = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    GrLightSetDirection(sun, {0, 0, 1}, true);
    GrLightEnable(sun);
    std::vector<u32> pixels(kSide * kSide);
    for (int frame = 0; frame < 2; ++frame) {
      GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF000000);
      GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
      EXPECT_TRUE(
          GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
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
  // Mean of red + green + blue over the columns x0 .. x1 - 1.
  static double MeanBrightness(const std::vector<u32>& pixels, u32 x0, u32 x1) {
    u64 sum = 0, n = 0;
    for (u32 y = 0; y < kSide; ++y)
      for (u32 x = x0; x < x1; ++x, ++n) {
        const u32 p = pixels[y * kSide + x];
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

}  // namespace
}  // namespace ITerrain
