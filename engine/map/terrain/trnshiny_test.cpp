#include "engine/map/terrain/trnshiny.h"

#include "engine/map/terrain/trntest_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnShiny, ConstantsOfTheSettings) {
  const TrnShinyConstants c = TrnShinyConstantsFor(0.75f, 4.0f, 2.0f, 50.0f);
  const struct {
    const char* what;
    const float* got;
    float want[4];
  } rows[] = {
      {"scale", c.scale, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"strength", c.strength, {0.75f, 0.75f, 0.75f, 0.75f}},
      {"height", c.height, {-0.01f, 0, 0, 0}},
      {"normal scale", c.normalScale, {2.0f, 0, 0, 0}},
      {"one", c.one, {1, 0, 0, 0}},
      {"step", c.step, {-0.472f, 17.857141f, -2, 3}},
  };
  for (const auto& r : rows)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(r.got[k], r.want[k]) << r.what << " " << k;
  // Scale and height 0 give 0 rather than infinities.
  const TrnShinyConstants zero = TrnShinyConstantsFor(1.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(zero.scale[0], 0.0f);
  EXPECT_EQ(zero.height[0], 0.0f);
}

TEST(TrnShiny, WeightFadesAboveTheShinyHeight) {
  // Height 100: s = (z * -0.005 - 0.472) * 17.857141, so the weight is full
  // up to z = -94.4 (s = 0) and gone from z = -105.6 (s = 1) upwards.
  const struct {
    float z, weight;
  } cases[] = {{0.0f, 0.5f}, {-94.4f, 0.5f}, {-100.0f, 0.25f}, {-105.6f, 0.0f}, {-500.0f, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(TrnShinyWeight(0.5f, 100.0f, c.z), c.weight, 1e-4f) << c.z;
}

TEST(TrnShiny, WhichChunksAreShiny) {
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  // Chunk (0, 0) lies between z -300 and -200 (high ground), chunk (1, 0)
  // at z 0.
  for (u32 y = 0; y <= 64; ++y)
    for (u32 x = 0; x <= 64; ++x)
      t->mapMgr.heights.At(x, y) = x <= 32 ? -200.0f - float(y % 2) * 100.0f : 0.0f;
  t->mapMgr.ChunkRangesUpdateAll();
  const struct {
    const char* what;
    float strength, height;
    bool high, low;
  } cases[] = {
      {"strength 0 is never shiny", 0.0f, 1000.0f, false, false},
      {"a shiny height above the high ground", 1.0f, 300.0f, true, true},
      {"between the two", 1.0f, 100.0f, false, true},
      {"at the low ground's level", 1.0f, 0.0f, false, true},
      {"below every chunk", 1.0f, -10.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrnTexSetShiny(t, nullptr, c.strength, 1.0f, 1.0f, c.height);
    EXPECT_EQ(TrnTexChunkIsShiny(t, {0, 0}), c.high);
    EXPECT_EQ(TrnTexChunkIsShiny(t, {1, 0}), c.low);
  }
  EXPECT_FALSE(TrnTexChunkIsShiny(t, {5, 0})) << "outside the grid";
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
