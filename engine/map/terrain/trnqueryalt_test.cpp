#include <cmath>
#include <limits>
#include <vector>

#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// Surface height at a world point by brute force: the full-resolution
// triangle that holds it, found by its cell and the B-C diagonal.
float SurfaceAt(const CTerrain* t, double x, double y) {
  double u = (x - t->mapRect.x0) / 96.0, v = (t->mapRect.y1 - y) / 96.0;
  u32 i = std::min<u32>(static_cast<u32>(std::floor(u)), t->dims.x - 1);
  u32 j = std::min<u32>(static_cast<u32>(std::floor(v)), t->dims.y - 1);
  double fu = u - i, fv = v - j;
  double a = t->Height(i, j), b = t->Height(i + 1, j), c = t->Height(i, j + 1),
         d = t->Height(i + 1, j + 1);
  if (fu + fv <= 1)
    return static_cast<float>(a + (b - a) * fu + (c - a) * fv);
  return static_cast<float>(d + (c - d) * (1 - fu) + (b - d) * (1 - fv));
}

// The least z over the disk (clipped to the map): the surface's least value
// over a piecewise-linear field is at a vertex inside the disk or on the
// disk's boundary, which is sampled densely.
float ReferenceAltitude(const CTerrain* t, TrnCircle c) {
  double r = std::max(1.0f, c.radius);
  float best = std::numeric_limits<float>::infinity();
  auto inMap = [&](double x, double y) {
    return x >= t->mapRect.x0 && x <= t->mapRect.x1 && y >= t->mapRect.y0 && y <= t->mapRect.y1;
  };
  for (u32 j = 0; j <= t->dims.y; ++j)
    for (u32 i = 0; i <= t->dims.x; ++i) {
      double x = t->mapRect.x0 + 96.0 * i, y = t->mapRect.y1 - 96.0 * j;
      if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < r * r)
        best = std::min(best, t->Height(i, j));
    }
  const u32 samples = 20000;
  for (u32 k = 0; k < samples; ++k) {
    double a = 6.283185307179586 * k / samples;
    double x = c.x + r * std::cos(a), y = c.y + r * std::sin(a);
    if (inMap(x, y))
      best = std::min(best, SurfaceAt(t, x, y));
  }
  return best;
}

TEST(TrnAltitude, MatchesABruteForceReference) {
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  std::vector<TrnCircle> circles;
  u32 state = 7;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) % 100000) / 100000.0f;
  };
  for (u32 k = 0; k < 150; ++k) {
    float radius = k % 5 == 0 ? 0.0f : (k % 5 == 1 ? 20.0f : 30.0f + next() * 400.0f);
    circles.push_back({t->mapRect.x0 - 200 + next() * (96 * 64 + 400),
                       t->mapRect.y0 - 200 + next() * (96 * 64 + 400), radius});
  }
  for (const TrnCircle& c : circles) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
    float altitude = 123;
    bool found = TrnQueryAltitude(t, c, &altitude, nullptr);
    float expected = ReferenceAltitude(t, c);
    if (expected == std::numeric_limits<float>::infinity()) {
      EXPECT_FALSE(found);
      EXPECT_EQ(altitude, 0.0f);
      continue;
    }
    EXPECT_TRUE(found);
    // The boundary samples can only miss the exact least value by a little.
    EXPECT_LE(altitude, expected + 0.05f);
    EXPECT_GE(altitude, expected - 2.0f);
  }
  TrnDestroy(t);
}

TEST(TrnAltitude, FlatCellsPointsAndCorners) {
  CTerrain* t = TrnCreate({0, 0, 3072, 3072}, 0);
  struct Case {
    const char* what;
    TrnCircle circle;
    bool found;
    float altitude;
    TrnVec3 normal;
  } cases[] = {
      {"middle of a flat cell", {48, 3072 - 48, 0}, true, -100, {0, 0, -1}},
      {"radius 0 acts as 1", {500, 500, 0}, true, -100, {0, 0, -1}},
      {"top-left corner of the map", {0, 3072, 0}, true, -100, {0, 0, -1}},
      {"more than a unit outside", {-1.5f, 500, 0}, false, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float altitude = 55;
    TrnVec3 n{9, 9, 9};
    EXPECT_EQ(TrnQueryAltitude(t, c.circle, &altitude, &n), c.found);
    EXPECT_FLOAT_EQ(altitude, c.altitude);
    EXPECT_NEAR(n.x, c.normal.x, 1e-3);
    EXPECT_NEAR(n.y, c.normal.y, 1e-3);
    EXPECT_NEAR(n.z, c.normal.z, 1e-2);
  }
  EXPECT_ASSERT(TrnQueryAltitude(t, {0, 0, -1}, nullptr, nullptr), "circle.radius >= 0");
  TrnDestroy(t);
}

// One chunk of level ground at the given height.
CTerrain* LevelChunk(float height, u32 flags) {
  CTerrain* t = TrnCreate({0, 0, 3072, 3072}, flags);
  for (u32 y = 0; y <= 32; ++y)
    for (u32 x = 0; x <= 32; ++x)
      t->mapMgr.heights.At(x, y) = height;
  return t;
}

TEST(TrnAltitude, TiltedHalfCellAndRidge) {
  CTerrain* t = LevelChunk(0, 0);
  t->mapMgr.heights.At(1, 1) = 96;  // D of cell (0, 0)
  float altitude;
  TrnVec3 n;
  // Inside (A, B, C), away from the diagonal: level.
  ASSERT_TRUE(TrnQueryAltitude(t, {20, 3072 - 20, 5}, &altitude, &n));
  EXPECT_FLOAT_EQ(altitude, 0);
  EXPECT_NEAR(n.z, -1, 1e-2);
  // Inside (B, D, C): the least z of the tilted plane within the circle.
  // There z = 96 * (fu + fv - 1); at the centre (0.75, 0.75) it is 48 and
  // the circle reaches 5 units towards the diagonal: 48 - 5 * 96 * sqrt 2 / 96.
  ASSERT_TRUE(TrnQueryAltitude(t, {72, 3072 - 72, 5}, &altitude, &n));
  EXPECT_NEAR(altitude, 48 - 5 * std::sqrt(2.0f), 0.01);
  // A ridge: the circle answers the ridge top, not the ground under its centre.
  for (u32 y = 0; y <= 32; ++y)
    t->mapMgr.heights.At(10, y) = -500;
  ASSERT_TRUE(TrnQueryAltitude(t, {10 * 96 + 150, 1500, 200}, &altitude, nullptr));
  EXPECT_FLOAT_EQ(altitude, -500);
  TrnDestroy(t);
}

TEST(TrnAltitude, WaterPlaneCoversLowGround) {
  CTerrain* t = LevelChunk(25, 0x1);
  float altitude;
  TrnVec3 n;
  EXPECT_TRUE(TrnQueryAltitude(t, {500, 500, 10}, &altitude, &n));
  EXPECT_EQ(altitude, 0);
  EXPECT_EQ(n.z, -1);
  TrnDestroy(t);
}

// Random circles over and around a terrain of the given cells.
std::vector<TrnCircle> RandomCircles(const CTerrain* t, u32 count, u32 seed) {
  std::vector<TrnCircle> circles;
  u32 state = seed;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) % 100000) / 100000.0f;
  };
  const float w = t->mapRect.x1 - t->mapRect.x0, h = t->mapRect.y1 - t->mapRect.y0;
  for (u32 k = 0; k < count; ++k) {
    float radius = k % 5 == 0 ? 0.0f : (k % 5 == 1 ? 20.0f : 30.0f + next() * 1200.0f);
    circles.push_back({t->mapRect.x0 - 200 + next() * (w + 400),
                       t->mapRect.y0 - 200 + next() * (h + 400), radius});
  }
  return circles;
}

// Where the grid holds no chunk record the level-of-detail form walks the
// full-resolution cells: the same answers, the flat-cell, corner, outside
// and water-plane cases included.
TEST(TrnAltitudeLod, WithoutChunkRecordsItAnswersAsTheFullResolution) {
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  for (const TrnCircle& c : RandomCircles(t, 100, 7)) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
    float full = 1, lod = 2;
    EXPECT_EQ(TrnQueryAltitudeLod(t, c, &lod), TrnQueryAltitude(t, c, &full, nullptr));
    EXPECT_EQ(lod, full);
  }
  TrnDestroy(t);

  struct Case {
    const char* what;
    float height;
    u32 flags;
    TrnCircle circle;
    bool found;
    float altitude;
  } cases[] = {
      {"middle of a flat cell", -100, 0, {48, 3072 - 48, 0}, true, -100},
      {"radius 0 acts as 1", -100, 0, {500, 500, 0}, true, -100},
      {"top-left corner of the map", -100, 0, {0, 3072, 0}, true, -100},
      {"more than a unit outside", -100, 0, {-1.5f, 500, 0}, false, 0},
      {"ground below the water plane", 25, 0x1, {500, 500, 10}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTerrain* level = LevelChunk(c.height, c.flags);
    float altitude = 55;
    EXPECT_EQ(TrnQueryAltitudeLod(level, c.circle, &altitude), c.found);
    EXPECT_EQ(altitude, c.altitude);
    EXPECT_ASSERT(TrnQueryAltitudeLod(level, {0, 0, -1}, nullptr), "circle.radius >= 0");
    TrnDestroy(level);
  }
}

// A chunk split into its cells shows the full-resolution triangles, and a
// box the circle covers answers its peak, the highest of its vertices: the
// answers of the full-resolution form over that chunk.
TEST(TrnAltitudeLod, AChunkSplitIntoCellsAnswersAsTheFullResolution) {
  TrnSetPref(2, 1);
  CTerrain* t = TrnTestHillyTerrain(96, 96);
  TrnSetPref(2, 2);
  t->update->viewRadius = 8;
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {t->mapRect.x0 + 4608, t->mapRect.y1 - 4608, -800};
  TrnUpdate(t, camera, camera, 1);
  const CChunk* middle = t->chunks.GetChunk({1, 1});
  ASSERT_TRUE(middle->FlagTest(CHUNK_FLAG_FULLY_SPLIT));
  u32 state = 3;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) % 100000) / 100000.0f;
  };
  for (u32 k = 0; k < 60; ++k) {
    // Inside the middle chunk, up to a radius that covers boxes of 8 cells.
    const float radius = k % 4 == 0 ? 0.0f : next() * 700.0f;
    const float margin = radius + 2;
    const TrnCircle c{middle->west + margin + next() * (3072 - 2 * margin),
                      middle->north - margin - next() * (3072 - 2 * margin), radius};
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
    float full = 1, lod = 2;
    ASSERT_TRUE(TrnQueryAltitude(t, c, &full, nullptr));
    ASSERT_TRUE(TrnQueryAltitudeLod(t, c, &lod));
    // The tables list a triangle's corners in their own order: the plane's
    // last bits may differ.
    EXPECT_NEAR(lod, full, 1e-4f * std::max(1.0f, std::fabs(full)));
  }
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
