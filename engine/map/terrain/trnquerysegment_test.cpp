#include <cmath>
#include <limits>
#include <random>

#include "base/rtl/log.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntest_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

struct P3 {
  double x, y, z;
};

// Every full-resolution triangle of the terrain, hit from above only: the
// least fraction along p0 -> p1 (Moller-Trumbore in doubles), or -1.
double BruteForceHit(const CTerrain* t, const TrnVec3& p0, const TrnVec3& p1) {
  const P3 o{p0.x, p0.y, p0.z}, v{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  double best = -1;
  auto tri = [&](P3 a, P3 b, P3 c) {
    const P3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    // The upper side: (b - a) x (c - a) points up (negative z).
    const P3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const double facing = n.x * v.x + n.y * v.y + n.z * v.z;
    if (facing >= 0)  // running away from the upper side
      return;
    const double tt = (n.x * (a.x - o.x) + n.y * (a.y - o.y) + n.z * (a.z - o.z)) / facing;
    if (tt < 0 || tt > 1)
      return;
    const P3 h{o.x + tt * v.x, o.y + tt * v.y, o.z + tt * v.z};
    // Inside by barycentric signs in x, y.
    auto side = [](P3 p, P3 q, P3 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const double s0 = side(a, b, h), s1 = side(b, c, h), s2 = side(c, a, h);
    const double eps = 1e-3;
    if ((s0 >= -eps && s1 >= -eps && s2 >= -eps) || (s0 <= eps && s1 <= eps && s2 <= eps))
      if (best < 0 || tt < best)
        best = tt;
  };
  for (u32 j = 0; j < t->dims.y; ++j)
    for (u32 i = 0; i < t->dims.x; ++i) {
      const double x = t->mapRect.x0 + 96.0 * i, y = t->mapRect.y1 - 96.0 * j;
      const P3 a{x, y, t->Height(i, j)}, b{x + 96, y, t->Height(i + 1, j)};
      const P3 c{x, y - 96, t->Height(i, j + 1)}, d{x + 96, y - 96, t->Height(i + 1, j + 1)};
      tri(a, b, c);
      tri(b, d, c);
    }
  return best;
}

TEST(TrnQuerySegment, HitsMatchABruteForceOverEveryTriangle) {
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> ux(t->mapRect.x0 - 500, t->mapRect.x1 + 500);
  std::uniform_real_distribution<float> uy(t->mapRect.y0 - 500, t->mapRect.y1 + 500);
  std::uniform_real_distribution<float> uz(-1500, 900);
  u32 hits = 0;
  for (u32 k = 0; k < 400; ++k) {
    TrnVec3 p0{ux(rng), uy(rng), uz(rng)}, p1{ux(rng), uy(rng), uz(rng)};
    if (k % 4 == 0)  // short, steep segments as picking and sight use them
      p1 = {p0.x + (ux(rng) - p0.x) * 0.05f, p0.y + (uy(rng) - p0.y) * 0.05f, 1200};
    float f = 0;
    const bool hit = TrnIntersectSegmentFraction(t, p0, p1, &f);
    const double ref = BruteForceHit(t, p0, p1);
    SCOPED_TRACE(k);
    ASSERT_EQ(hit, ref >= 0) << "reference " << ref;
    if (hit) {
      ++hits;
      const double len = std::sqrt(double(p1.x - p0.x) * (p1.x - p0.x) +
                                   double(p1.y - p0.y) * (p1.y - p0.y) +
                                   double(p1.z - p0.z) * (p1.z - p0.z));
      EXPECT_NEAR(f * len, ref * len, 0.5) << "units along the segment";
    } else {
      EXPECT_EQ(f, 0.0f);
    }
  }
  EXPECT_GT(hits, 50u);
  TrnDestroy(t);
}

TEST(TrnQuerySegment, FlatGroundWaterAndLengthLimit) {
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);  // flat at z = -100
  float f = 0;
  // Down through the ground at -100: (−100 − −1000) / 2000.
  EXPECT_TRUE(TrnIntersectSegmentFraction(t, {1000, 1000, -1000}, {1001, 1000, 1000}, &f));
  EXPECT_FLOAT_EQ(f, 0.45f);
  // The same segment upwards does not hit: the ground is hit from above.
  EXPECT_FALSE(TrnIntersectSegmentFraction(t, {1001, 1000, 1000}, {1000, 1000, -1000}, &f));
  EXPECT_EQ(f, 0.0f);
  // Vertical segments and segments off the map.
  EXPECT_TRUE(TrnIntersectSegmentFraction(t, {3000, 3000, -200}, {3000, 3000, 0}, &f));
  EXPECT_FLOAT_EQ(f, 0.5f);
  EXPECT_FALSE(TrnIntersectSegmentFraction(t, {-500, 3000, -200}, {-100, 3000, 0}, &f));
  // A shallow segment that passes only near the ground (the chunks' height
  // ranges must hold the default ground).
  EXPECT_TRUE(TrnIntersectSegmentFraction(t, {1000, 3010, -150}, {5000, 3010, -50}, &f));
  EXPECT_FLOAT_EQ(f, 0.5f);
  // On the corner where four chunks meet.
  EXPECT_TRUE(TrnIntersectSegmentFraction(t, {3072, 3072, -200}, {3072, 3072, 0}, &f));
  EXPECT_FLOAT_EQ(f, 0.5f);

  // At most 40000 units are examined: the ground 40100 units down the
  // direction is missed, 39900 is hit and the length is its distance.
  float length = 100000;
  EXPECT_FALSE(TrnIntersectSegment(t, {100, 100, -40200}, {0, 0, 1}, &length));
  length = 100000;
  ASSERT_TRUE(TrnIntersectSegment(t, {100, 100, -40000}, {0, 0, 1}, &length));
  EXPECT_NEAR(length, 39900.0f, 0.5f);
  TrnDestroy(t);

  // With the water flag, ground at z = 50 lies under water: the water plane
  // is hit at its own fraction.
  CTerrain* w = TrnCreate({0, 0, 6144, 6144}, 0x1);
  for (u32 y = 0; y <= w->dims.y; ++y)
    for (u32 x = 0; x <= w->dims.x; ++x)
      w->mapMgr.heights.At(x, y) = 50;
  w->mapMgr.ChunkRangesUpdateAll();
  ASSERT_TRUE(TrnIntersectSegmentFraction(w, {2000, 2000, -100}, {2000, 2000, 100}, &f));
  EXPECT_FLOAT_EQ(f, 0.5f);
  TrnDestroy(w);
}

TEST(TrnQueryNormal, PointAndCircleNormals) {
  CTerrain* flat = TrnCreate({0, 0, 6144, 6144}, 0);
  TrnVec3 n;
  TrnQueryNormalAt(flat, 1000, 1000, &n);
  EXPECT_NEAR(n.x, 0, 1e-6);
  EXPECT_NEAR(n.y, 0, 1e-6);
  EXPECT_NEAR(n.z, -1, 5e-3);
  TrnQueryNormal(flat, {3000, 3000, 500}, &n);
  EXPECT_NEAR(n.z, -1, 5e-3);
  TrnDestroy(flat);

  // On the hills, the point normal is the normal of the cell triangle that
  // holds the point (both halves of a cell).
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 64 * 96 - 1);
  for (u32 k = 0; k < 200; ++k) {
    const float px = u(rng), py = u(rng);
    const float x = t->mapRect.x0 + px, y = t->mapRect.y1 - py;
    const u32 i = u32(px / 96), j = u32(py / 96);
    const float dx = px - 96.0f * i, dy = py - 96.0f * j;
    const P3 a{0, 0, t->Height(i, j)}, b{96, 0, t->Height(i + 1, j)};
    const P3 c{0, -96, t->Height(i, j + 1)}, d{96, -96, t->Height(i + 1, j + 1)};
    const bool second = dx + dy > 96;
    const P3 p = second ? b : a, q = second ? d : b, r = c;
    // Upward normal of (p, q, r): (r - q) x (p - q).
    const P3 e{r.x - q.x, r.y - q.y, r.z - q.z}, f{p.x - q.x, p.y - q.y, p.z - q.z};
    P3 m{e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
    const double len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    TrnQueryNormalAt(t, x, y, &n);
    SCOPED_TRACE(k);
    EXPECT_NEAR(n.x, m.x / len, 5e-3);
    EXPECT_NEAR(n.y, m.y / len, 5e-3);
    EXPECT_NEAR(n.z, m.z / len, 5e-3);
  }
  // Below one cell of radius the circle answers the point normal.
  TrnVec3 point;
  TrnQueryNormalAt(t, 2000, 48000, &point);
  TrnQueryNormal(t, {2000, 48000, 50}, &n);
  EXPECT_EQ(n.x, point.x);
  EXPECT_EQ(n.y, point.y);
  EXPECT_EQ(n.z, point.z);
  // A wide circle is a unit vector that leans with the slope.
  TrnQueryNormal(t, {2000, 48000, 700}, &n);
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 3e-3);
  EXPECT_LT(n.z, 0);
  // Points off the map and NaN read the nearest cell, never past the grid.
  TrnQueryNormalAt(t, -1e9f, 1e9f, &n);
  EXPECT_LT(n.z, 0);
  TrnQueryNormalAt(t, std::numeric_limits<float>::quiet_NaN(), 0, &n);
  EXPECT_LT(n.z, 0);
  EXPECT_ASSERT(TrnQueryNormal(t, {0, 0, -1}, &n), "circle.radius >= 0");
  TrnDestroy(t);
}

TEST(TrnQueryBasic, VerticesAndElements) {
  CTerrain* t = TrnCreate({1000, 0, 1000 + 6144, 6144}, 0);
  const float x0 = 1000, y1 = 6144;
  const struct {
    float x, y;
    bool inside;
    u32 cx, cy;
  } cases[] = {
      {x0 - 47, y1, true, 0, 0},   {x0 - 49, y1, false, 0, 0},  {x0 + 50, y1 - 140, true, 1, 1},
      {x0 + 6144 + 47, 0, true, 64, 64}, {x0 + 6144 + 48, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    TrnChunkCoord v{99, 99};
    EXPECT_EQ(TrnWorldToVertex(t, c.x, c.y, &v), c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(v, (TrnChunkCoord{c.cx, c.cy})) << c.x << "," << c.y;
    }
  }
  TrnRect r;
  TrnGetVertexRect(&r, t);
  EXPECT_EQ(r.x1, 65u);
  EXPECT_EQ(r.y1, 65u);
  // A 300 x 300 rectangle around vertex (20, 30): snapped to the world
  // grid (the map's x0 is 1000, not on it), widened to multiples of 4.
  const float vx = x0 + 96 * 20, vy = y1 - 96 * 30;
  TrnRect vr;
  TrnChunkCoord centre, counts;
  ASSERT_TRUE(TrnWorldToVertexRect(t, {vx - 150, vy - 150, vx + 150, vy + 150}, 4, &vr, &centre,
                                   &counts));
  EXPECT_EQ(vr.x0 % 4, 0u);
  EXPECT_EQ(vr.y0 % 4, 0u);
  EXPECT_EQ(vr.x1 % 4, 0u);
  EXPECT_EQ(vr.y1 % 4, 0u);
  EXPECT_LE(vr.x0, 19u);
  EXPECT_GE(vr.x1, 22u);
  EXPECT_LE(vr.y0, 29u);
  EXPECT_GE(vr.y1, 32u);
  EXPECT_EQ(counts, (TrnChunkCoord{5, 5})) << "300 units span 5 grid lines here";
  // Without alignment: a rectangle of 4 x 4 cells covers 5 x 5 vertices.
  ASSERT_TRUE(TrnWorldToVertexRect(t, {x0 + 96 * 5, y1 - 96 * 9, x0 + 96 * 9, y1 - 96 * 5}, 1,
                                   &vr, &centre, nullptr));
  EXPECT_EQ(vr.x1 - vr.x0, 5u);
  EXPECT_EQ(vr.y1 - vr.y0, 5u);
  // Beside the map: empty.
  EXPECT_FALSE(TrnWorldToVertexRect(t, {x0 - 5000, 0, x0 - 4000, 100}, 1, &vr, nullptr, nullptr));
  EXPECT_ASSERT(TrnWorldToVertexRect(t, {0, 0, 10, 10}, 3, &vr, nullptr, nullptr),
                "MathBitCount(alignment) == 1");
  float dims[2];
  TrnGetElementDims(0, dims);
  EXPECT_EQ(dims[0], 3072.0f);
  TrnGetElementDims(1, dims);
  EXPECT_EQ(dims[1], 96.0f);
  EXPECT_ASSERT(TrnGetElementDims(2, dims), "No valid case for switch variable 'element'");
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
