#include "engine/map/terrain/trntexstate.h"

#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnTexState, ShadowColourIsDarkenedAndPacked) {
  const struct {
    u8 b, g, r;
    u16 rgb565;
  } cases[] = {
      {0, 0, 255, 0x2800},    // m = 1: red becomes 38, R5 = 5
      {0, 0, 0, 0x0000},      // black stays black
      {30, 30, 30, 0x20E4},   // below 0.15: unchanged, 30 -> R5 4, G6 7, B5 4
      {255, 255, 255, 0x2925},  // white: 38 in every channel, G6 9
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrnShadowColorFromRgb(c.b, c.g, c.r), c.rgb565) << int(c.b) << "," << int(c.g) << ","
                                                              << int(c.r);
}

TEST(TrnTexState, LightConstantsFollowTheEnvironmentLight) {
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  const u8 white[3] = {255, 255, 255};
  const float overhead[3] = {0, 0, 1};
  TrnSetLightConstants(t, white, 1.0f, white, 0.5f, overhead);
  for (u32 c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(t->tex.lightAmbient[c], 0.5f);
    EXPECT_FLOAT_EQ(t->tex.lightDiffusePlusAmbient[c], 1.0f);
  }
  EXPECT_EQ(t->tex.lightAmbient[3], 1.0f);
  // Blue, green, red in; red, green, blue out; the main light weighted by
  // its height in the sky.
  const u8 mainBgr[3] = {0, 0, 255}, secondaryBgr[3] = {255, 0, 0};
  const float low[3] = {0.8f, 0, 0.6f};
  TrnSetLightConstants(t, mainBgr, 0.5f, secondaryBgr, 0.2f, low);
  EXPECT_FLOAT_EQ(t->tex.lightAmbient[0], 0.0f);
  EXPECT_FLOAT_EQ(t->tex.lightAmbient[2], 0.2f);
  EXPECT_FLOAT_EQ(t->tex.lightDiffusePlusAmbient[0], 0.3f);
  EXPECT_FLOAT_EQ(t->tex.lightDiffusePlusAmbient[1], 0.0f);
  EXPECT_FLOAT_EQ(t->tex.lightDiffusePlusAmbient[2], 0.2f);
  TrnDestroy(t);
}

// The setters relight the chunks around the camera: light and texture
// tasks for each built chunk, and the light task rebakes the intensity.
TEST(TrnTexState, SettersRelightTheActiveChunks) {
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {t->mapRect.x0 + 3000, t->mapRect.y1 - 3000, -500};
  TrnUpdate(t, camera, camera, 1);
  ASSERT_EQ(t->tasks.Total(), 0u);
  const u8 before = t->mapMgr.intensity.At(10, 10);
  TrnTexSetLightAngle(t, 1.5f);
  EXPECT_FLOAT_EQ(t->tex.lightDir.z, std::sin(1.5f));
  EXPECT_EQ(t->tasks.Count(TASK_LIGHT), 4u);
  EXPECT_EQ(t->tasks.Count(TASK_TEXTURE), 4u);
  Flush(t);
  EXPECT_EQ(t->tasks.Total(), 0u);
  EXPECT_NE(t->mapMgr.intensity.At(10, 10), before) << "a steeper light changes the bake";
  TrnTexSetShadowColorRgb(t, 0, 0, 255);
  EXPECT_EQ(t->tex.shadowColor, 0x2800);
  EXPECT_EQ(t->tasks.Count(TASK_LIGHT), 4u);
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
