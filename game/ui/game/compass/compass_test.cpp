// The compass's geometry and projection, the markers' alphas, the arc's
// buttons and images, knots and the stroke spline: tables of cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/ui/game/compass/compassaicontrol.h"
#include "game/ui/game/compass/compasscanvas.h"
#include "game/ui/game/compass/compassint.h"
#include "game/ui/game/compass/compassmarker.h"
#include "game/ui/game/compass/compasstarget.h"

namespace {

TEST(CompassGeometry, LayerRectAndMeasure) {
  struct Case {
    float w, h;
    float side;
    float rect[4];
  } cases[] = {
      {100, 110, 100, {0, 10, 100, 110}},
      {200, 110, 100, {0, 10, 100, 110}},  // wider: the disc keeps h / 1.1
      {100, 200, 100, {0, 100, 181.818f, 200}},
      {0, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CompassGeometry g = CompassComputeGeometry(c.w, c.h);
    EXPECT_FLOAT_EQ(g.side, c.side) << c.w << " x " << c.h;
    for (u32 i = 0; i < 4; ++i)
      EXPECT_NEAR(g.rect[i], c.rect[i], 1e-3) << c.w << " x " << c.h << " [" << i << "]";
  }
  struct Measure {
    float w, h, outW, outH;
  } measures[] = {
      {100, 200, 100, 110}, {200, 110, 100, 110}, {100, 110, 100, 110}, {50, 1000, 50, 55},
  };
  for (const Measure& m : measures) {
    float out[2];
    CompassMeasure(m.w, m.h, out);
    EXPECT_FLOAT_EQ(out[0], m.outW) << m.w << " x " << m.h;
    EXPECT_FLOAT_EQ(out[1], m.outH) << m.w << " x " << m.h;
  }
}

TEST(CompassGeometry, ProjectionNorthUpAndTurned) {
  const float rect[4] = {0, 10, 100, 110};
  const float centre[2] = {1000, -2000};
  const float north[2] = {0, 1}, east[2] = {1, 0};
  struct Case {
    const char* name;
    float dx, dy;
    const float* rotation;
    float u, v;  // of the rect
    bool inside;
  } cases[] = {
      {"4500 ahead, north up", 0, 4500, north, 0.5f, 0.90625f, true},
      {"4501 ahead", 0, 4501, north, 0.5f, 0.906340f, false},
      {"4500 east, north up", 4500, 0, north, 0.90625f, 0.5f, true},
      {"4500 east, facing east: ahead", 4500, 0, east, 0.5f, 0.90625f, true},
      {"4500 north, facing east: left", 0, 4500, east, 0.09375f, 0.5f, true},
      {"the centre", 0, 0, east, 0.5f, 0.5f, true},
  };
  for (const Case& c : cases) {
    const CompassPoint p = CompassProject(centre[0] + c.dx, centre[1] + c.dy, centre, c.rotation,
                                          COMPASS_RADIUS, rect);
    EXPECT_NEAR(p.x / 100, c.u, 1e-5) << c.name;
    EXPECT_NEAR(p.y / 100, c.v, 1e-5) << c.name;
    EXPECT_EQ(p.inside, c.inside) << c.name;
    // Back through the inverse (the point in frame coordinates).
    const float q[2] = {p.x, p.y + rect[1]};
    float world[2];
    CompassPointToWorld(q, rect, centre, c.rotation, world);
    EXPECT_NEAR(world[0], centre[0] + c.dx, 0.05) << c.name;
    EXPECT_NEAR(world[1], centre[1] + c.dy, 0.05) << c.name;
  }
  // Outside points pinned to the rim keep their bearing.
  const CompassPoint far = CompassProjectClamped(centre[0], centre[1] + 90000, centre, north,
                                                 COMPASS_RIM_RADIUS, rect);
  EXPECT_NEAR(far.x, 50, 1e-4);
  EXPECT_NEAR(far.y, (0.5f + COMPASS_RIM_RADIUS) * 100, 1e-4);
}

TEST(CompassMarkers, AlphaByDistanceAndHover) {
  struct Case {
    float units;
    bool hovered;
    u32 alpha;
  } cases[] = {
      {3000, false, 158}, {4000, false, 172}, {4501, false, 191}, {20000, false, 191},
      {3000, true, 255},  {0, false, 0},      {500, false, 70},
  };
  for (const Case& c : cases) {
    const float g = c.units * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
    EXPECT_EQ(CompassMarkerAlpha(g, c.hovered), c.alpha) << c.units << (c.hovered ? " hovered" : "");
  }
}

TEST(CompassArc, ButtonsByAngleAndImages) {
  const float side = 256;
  // A point on the band's middle radius (108/256) at u (x offset / radius).
  auto at = [&](float u) {
    const float r = 108.0f / 256, dx = u * r, dy = -std::sqrt(r * r - dx * dx);
    return std::array<float, 2>{(dx + 0.5f) * side, (dy + 0.5f) * side};
  };
  struct Case {
    const char* name;
    std::array<float, 2> point;
    bool anyPlaced;
    u32 button;
    bool clear;
  } cases[] = {
      {"flag 0", at(-0.4f), false, 0, false},
      {"flag 1", at(-0.1f), false, 1, false},
      {"flag 2", at(0.2f), false, 2, false},
      {"flag 3", at(0.5f), false, 3, false},
      {"clear all with a flag placed", at(0.75f), true, COMPASS_FLAG_NONE, true},
      {"clear all with none placed", at(0.75f), false, COMPASS_FLAG_NONE, false},
      {"left of the arc", at(-0.7f), true, COMPASS_FLAG_NONE, false},
      {"the upper half", {128, 128 + 108}, true, COMPASS_FLAG_NONE, false},
      {"the centre", {128, 128}, true, COMPASS_FLAG_NONE, false},
  };
  for (const Case& c : cases) {
    const CompassButtonHit hit = CompassAiControlButtonAt(c.point.data(), side, c.anyPlaced);
    EXPECT_EQ(hit.button, c.button) << c.name;
    EXPECT_EQ(hit.clear, c.clear) << c.name;
  }
  EXPECT_TRUE(CompassAiControlInBand(at(-0.7f).data(), side));
  struct Image {
    u32 i;
    bool available, hovered, placed, dragged;
    u32 cell;
  } images[] = {
      {2, false, true, true, true, 22},  {1, true, true, false, false, 5},
      {1, true, true, true, false, 13},  {3, true, true, false, true, 15},
      {0, true, false, false, true, 16}, {2, true, false, true, false, 10},
      {3, true, false, false, false, 3},
  };
  for (const Image& m : images)
    EXPECT_EQ(CompassAiControlButtonImage(m.i, m.available, m.hovered, m.placed, m.dragged),
              m.cell)
        << m.i << m.available << m.hovered << m.placed << m.dragged;
  EXPECT_EQ(CompassAiControlClearImage(false, true), 26u);
  EXPECT_EQ(CompassAiControlClearImage(true, false), 24u);
  EXPECT_EQ(CompassAiControlClearImage(true, true), 25u);
}

TEST(CompassCanvas, KnotsAndSpline) {
  struct Case {
    float x, y;
    s32 kx, ky;
  } cases[] = {
      {0, 0, 0, 0},           {47, -49, 0, -1},        {96 * 300, -96 * 300, 300, -300},
      {-96, 96, -1, 1},       {1e9f, -1e9f, 32767, -32768},
  };
  for (const Case& c : cases) {
    s32 k[2];
    CompassWorldToKnot(c.x, c.y, k);
    EXPECT_EQ(k[0], c.kx) << c.x;
    EXPECT_EQ(k[1], c.ky) << c.y;
  }
  // The span passes through both ends with the Catmull-Rom tangents.
  const float p0[2] = {0, 0}, p1[2] = {10, 0}, p2[2] = {20, 10}, p3[2] = {30, 10};
  float c[4][2];
  CompassSplineCoefficients(p0, p1, p2, p3, c);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(c[3][i], p1[i]);
    EXPECT_FLOAT_EQ(c[0][i] + c[1][i] + c[2][i] + c[3][i], p2[i]);
    EXPECT_FLOAT_EQ(c[2][i], (p2[i] - p0[i]) / 2);
    EXPECT_FLOAT_EQ(3 * c[0][i] + 2 * c[1][i] + c[2][i], (p3[i] - p1[i]) / 2);
  }
}

TEST(CompassQuest, ArrowOnTheRimAndMarkerInside) {
  const float north[2] = {0, 1};
  // 10000 units north: the arrow on the rim pointing up, pulsing 1.4..1.6.
  const float k = COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
  float lo = 10, hi = 0;
  for (float spin = 0; spin < 6.3f; spin += 0.01f) {
    const CompassQuestLook look = CompassQuestGetLook(0, 10000 * k, north, spin);
    EXPECT_TRUE(look.arrow);
    EXPECT_NEAR(look.v, COMPASS_RADIUS, 1e-5);
    EXPECT_NEAR(look.angle, 1.5707963f, 1e-5);
    lo = std::fmin(lo, look.pulse);
    hi = std::fmax(hi, look.pulse);
  }
  EXPECT_NEAR(lo, 1.4f, 1e-3);
  EXPECT_NEAR(hi, 1.6f, 1e-3);
  const CompassQuestLook near = CompassQuestGetLook(0, 200 * k, north, 1);
  EXPECT_FALSE(near.arrow);
  EXPECT_EQ(near.alpha, u32(200 * k * 255 / 0.1015625f));
  EXPECT_EQ(CompassQuestGetLook(0, 2000 * k, north, 1).alpha, 255u);
  // The quest effect fades in over 0.1 s and out over the last 0.1 s.
  EXPECT_EQ(CompassQuestEffectAlpha(0), 0u);
  EXPECT_EQ(CompassQuestEffectAlpha(0.5f), 216u);
  EXPECT_EQ(CompassQuestEffectAlpha(1.0f), 0u);
}

// The effect swells and shrinks again over its second; long frames (a
// loading hitch, a slow machine) never take its size to 0 or below.
TEST(CompassQuest, TheEffectsSizeStaysAboveZeroWhateverTheFrameTime) {
  for (float dt : {0.016f, 0.1f, 0.3f, 0.45f, 0.5f, 0.7f, 1.0f, 3.0f}) {
    MathSmooth1 scale{0.5f, 0.0001f, 0, 0};
    float largest = 0;
    for (float t = 0; t <= 1.0f + dt; t += dt) {
      const float s = CompassQuestEffectScale(&scale, std::fmin(t, 1.0f), dt);
      EXPECT_GT(s, 0.0f) << "frame time " << dt << ", t " << t;
      largest = std::fmax(largest, s);
    }
    EXPECT_LE(largest, 1.0f + 1e-4f) << dt;
  }
  // A frame time the clock got wrong (backwards, not a number) between
  // ordinary frames of each half.
  for (float bad : {-0.5f, -3.0f, std::nanf(""), INFINITY}) {
    for (float t : {0.2f, 0.8f}) {
      MathSmooth1 scale{0.5f, 0.0001f, 0, 0};
      CompassQuestEffectScale(&scale, t, 0.1f);
      EXPECT_GT(CompassQuestEffectScale(&scale, t, bad), 0.0f) << bad << " at " << t;
      EXPECT_GT(CompassQuestEffectScale(&scale, t, 0.1f), 0.0f) << "after " << bad;
    }
  }
}

}  // namespace
