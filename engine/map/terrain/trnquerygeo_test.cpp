#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

using Tri = std::array<std::array<float, 3>, 3>;

// A triangle with its corners in a fixed order, so that lists compare as
// sets.
Tri Sorted(Tri t) {
  std::sort(t.begin(), t.end());
  return t;
}

std::vector<Tri> Triangles(const std::vector<TrnVec3>& v) {
  std::vector<Tri> out;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    Tri t;
    for (u32 k = 0; k < 3; ++k)
      t[k] = {v[i + k].x, v[i + k].y, v[i + k].z};
    out.push_back(Sorted(t));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The triangles the chunks draw (their installed index lists), in world
// coordinates.
std::vector<Tri> DrawnTriangles(const CTerrain* terrain) {
  const TrnTableSet& t = TrnTables();
  std::vector<Tri> out;
  const TrnRect& a = terrain->update->active;
  for (CChunkIter it(&terrain->chunks, a); !it.Done(); it.Next()) {
    const CChunk* c = it.Chunk();
    for (size_t i = 0; i + 2 < c->indices.size(); i += 3) {
      Tri tri;
      for (u32 k = 0; k < 3; ++k) {
        const TrnXY v = t.vertCoord[c->indices[i + k]];
        const u32 x = c->x * 32 + v.x, y = c->y * 32 + v.y;
        tri[k] = {terrain->mapRect.x0 + 96.0f * x, terrain->mapRect.y1 - 96.0f * y,
                  terrain->Height(x, y)};
      }
      out.push_back(Sorted(tri));
    }
  }
  return out;
}

// Separating axes of two convex polygons in x, y (doubles): true when they
// overlap with more than a sliver.
bool Overlap(const std::vector<std::array<double, 2>>& a,
             const std::vector<std::array<double, 2>>& b) {
  for (const auto* poly : {&a, &b})
    for (size_t i = 0; i < poly->size(); ++i) {
      const auto& p = (*poly)[i];
      const auto& q = (*poly)[(i + 1) % poly->size()];
      const double nx = q[1] - p[1], ny = p[0] - q[0];
      double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
      for (const auto& v : a) {
        amin = std::min(amin, v[0] * nx + v[1] * ny);
        amax = std::max(amax, v[0] * nx + v[1] * ny);
      }
      for (const auto& v : b) {
        bmin = std::min(bmin, v[0] * nx + v[1] * ny);
        bmax = std::max(bmax, v[0] * nx + v[1] * ny);
      }
      if (amax <= bmin + 1e-3 || bmax <= amin + 1e-3)
        return false;
    }
  return true;
}

double DistToTriangle(const Tri& t, double x, double y) {
  std::vector<std::array<double, 2>> tri;
  for (const auto& v : t)
    tri.push_back({v[0], v[1]});
  // Inside: distance 0.
  bool neg = false, pos = false;
  for (u32 k = 0; k < 3; ++k) {
    const auto &a = tri[k], &b = tri[(k + 1) % 3];
    const double z = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    neg |= z < 0;
    pos |= z > 0;
  }
  if (!(neg && pos))
    return 0;
  double best = 1e300;
  for (u32 k = 0; k < 3; ++k) {
    const auto &a = tri[k], &b = tri[(k + 1) % 3];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    double s = ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy);
    s = std::clamp(s, 0.0, 1.0);
    best = std::min(best, std::hypot(a[0] + s * dx - x, a[1] + s * dy - y));
  }
  return best;
}

struct OverlayWorld {
  OverlayWorld() {
    TrnSetPref(2, 1);
    terrain = TrnTestHillyTerrain(4 * 32, 4 * 32);
    TrnSetPref(2, 2);
    terrain->update->viewRadius = 8;
    TrnSetWorkLevel(terrain, 2);
    const float camera[3] = {terrain->mapRect.x0 + 3000, terrain->mapRect.y1 - 5000, -800};
    TrnUpdate(terrain, camera, camera, 1);
  }
  ~OverlayWorld() {
    if (geoset)
      HandleClose(geoset);
    TrnDestroy(terrain);
  }
  CTerrain* terrain;
  HHandle geoset = nullptr;
  u32 key = 0, changed = 0;
};

// The circle query returns exactly the drawn triangles the circle touches,
// whatever its size and place (tree walk against a flat list).
TEST(TrnQueryGeo, CircleCollectsTheDrawnTrianglesItTouches) {
  OverlayWorld w;
  const std::vector<Tri> drawn = DrawnTriangles(w.terrain);
  ASSERT_GT(drawn.size(), 100u);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ux(w.terrain->mapRect.x0, w.terrain->mapRect.x1);
  std::uniform_real_distribution<float> uy(w.terrain->mapRect.y0, w.terrain->mapRect.y1);
  std::uniform_real_distribution<float> ur(20, 1500);
  for (u32 k = 0; k < 40; ++k) {
    const TrnCircle c{ux(rng), uy(rng), ur(rng)};
    TrnQueryOverlayCircle(w.terrain, c, &w.geoset, &w.key, &w.changed);
    std::vector<Tri> expected;
    for (const Tri& t : drawn)
      if (DistToTriangle(t, c.x, c.y) < c.radius - 0.01)
        expected.push_back(t);
    std::sort(expected.begin(), expected.end());
    const std::vector<Tri> got = Triangles(TrnOverlayVertices());
    // Triangles that only graze the circle may go either way.
    std::vector<Tri> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    for (const Tri& t : extra)
      EXPECT_LT(DistToTriangle(t, c.x, c.y), c.radius + 0.01) << k;
    EXPECT_TRUE(missing.empty()) << k << ": " << missing.size() << " of " << expected.size();
    EXPECT_EQ(w.geoset != nullptr, !got.empty()) << k;
  }
}

TEST(TrnQueryGeo, QuadCollectsTheDrawnTrianglesItOverlaps) {
  OverlayWorld w;
  const std::vector<Tri> drawn = DrawnTriangles(w.terrain);
  const float x = w.terrain->mapRect.x0 + 2500, y = w.terrain->mapRect.y1 - 4000;
  // Clockwise with y north: a rotated rectangle.
  const float quad[4][2] = {{x, y}, {x + 900, y + 300}, {x + 1300, y - 900}, {x + 400, y - 1200}};
  TrnQueryOverlayQuad(w.terrain, quad, &w.geoset, &w.key, &w.changed);
  std::vector<std::array<double, 2>> q;
  for (const auto& c : quad)
    q.push_back({c[0], c[1]});
  std::vector<Tri> expected;
  for (const Tri& t : drawn) {
    std::vector<std::array<double, 2>> tri{{t[0][0], t[0][1]}, {t[1][0], t[1][1]}, {t[2][0], t[2][1]}};
    if (Overlap(q, tri))
      expected.push_back(t);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_GT(expected.size(), 10u);
  EXPECT_EQ(Triangles(TrnOverlayVertices()), expected);
  EXPECT_EQ(w.changed, 1u);
  EXPECT_NE(w.geoset, nullptr);
}

TEST(TrnQueryGeo, GeosetIsKeptWhileNothingChanges) {
  OverlayWorld w;
  const TrnCircle c{w.terrain->mapRect.x0 + 3000, w.terrain->mapRect.y1 - 5000, 400};
  TrnQueryOverlayCircle(w.terrain, c, &w.geoset, &w.key, &w.changed);
  ASSERT_NE(w.geoset, nullptr);
  EXPECT_EQ(w.changed, 1u);
  const HHandle first = w.geoset;
  const u32 key = w.key;
  TrnQueryOverlayCircle(w.terrain, c, &w.geoset, &w.key, &w.changed);
  EXPECT_EQ(w.changed, 0u);
  EXPECT_EQ(w.geoset, first);
  EXPECT_EQ(w.key, key);
  // A ray down the middle meets the overlay's triangles.
  float dist = 1e9f;
  EXPECT_TRUE(GrGeosetIntersectRay(w.geoset, {c.x, c.y, -5000}, {0, 0, 1}, 0, &dist));

  // Radius 0 and a circle beyond the active rectangle: no geoset, key 0.
  for (const TrnCircle& none : {TrnCircle{c.x, c.y, 0}, TrnCircle{c.x + 1e6f, c.y, 300}}) {
    w.changed = 0;
    TrnQueryOverlayCircle(w.terrain, none, &w.geoset, &w.key, &w.changed);
    EXPECT_EQ(w.geoset, nullptr);
    EXPECT_EQ(w.key, 0u);
    EXPECT_EQ(w.changed, 1u);
  }
}

TEST(TrnQueryGeo, ChunksWithoutARecordGiveWholeCells) {
  CTerrain* t = TrnTestHillyTerrain(64, 64);
  t->update->active = {0, 0, 2, 2};  // no chunk built
  HHandle geoset = nullptr;
  u32 key = 0, changed = 0;
  const float cx = t->mapRect.x0 + 96 * 10 + 48, cy = t->mapRect.y1 - 96 * 10 - 48;
  TrnQueryOverlayCircle(t, {cx, cy, 40}, &geoset, &key, &changed);
  const std::vector<TrnVec3>& v = TrnOverlayVertices();
  ASSERT_EQ(v.size(), 6u) << "one cell";
  const float x = t->mapRect.x0 + 960, y = t->mapRect.y1 - 960;
  const float expected[6][3] = {{x, y, t->Height(10, 10)},           {x + 96, y, t->Height(11, 10)},
                                {x, y - 96, t->Height(10, 11)},      {x + 96, y - 96, t->Height(11, 11)},
                                {x + 96, y, t->Height(11, 10)},      {x, y - 96, t->Height(10, 11)}};
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].z, expected[i][2]) << i;
  }
  // Spanning a chunk corner: whole cells from all four chunks.
  TrnQueryOverlayCircle(t, {t->mapRect.x0 + 3072, t->mapRect.y1 - 3072, 150}, &geoset, &key,
                        &changed);
  EXPECT_EQ(TrnOverlayVertices().size() % 6, 0u);
  EXPECT_EQ(TrnOverlayVertices().size(), 16u * 6) << "4 x 4 cells around the corner";
  HandleClose(geoset);
  TrnDestroy(t);
}

// The drawn height at (x, y) from the flat list of drawn triangles, or NaN.
double DrawnHeightAt(const std::vector<Tri>& drawn, double x, double y) {
  for (const Tri& t : drawn) {
    const double x0 = std::min({t[0][0], t[1][0], t[2][0]}), x1 = std::max({t[0][0], t[1][0], t[2][0]});
    const double y0 = std::min({t[0][1], t[1][1], t[2][1]}), y1 = std::max({t[0][1], t[1][1], t[2][1]});
    if (x < x0 - 1e-3 || x > x1 + 1e-3 || y < y0 - 1e-3 || y > y1 + 1e-3 ||
        DistToTriangle(t, x, y) > 1e-3)
      continue;
    const double ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1], az = t[1][2] - t[0][2];
    const double bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1], bz = t[2][2] - t[0][2];
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    return t[0][2] - (nx * (x - t[0][0]) + ny * (y - t[0][1])) / nz;
  }
  return std::nan("");
}

// A drawn triangle edge that the segment a -> b crosses more than a unit
// after a and more than 0.1 before b, or "".
std::string SkippedCrossing(const std::vector<Tri>& drawn, const TrnVec3& a, const TrnVec3& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double length = std::hypot(dx, dy);
  for (const Tri& t : drawn) {
    if (std::max({t[0][0], t[1][0], t[2][0]}) < std::min(a.x, b.x) ||
        std::min({t[0][0], t[1][0], t[2][0]}) > std::max(a.x, b.x) ||
        std::max({t[0][1], t[1][1], t[2][1]}) < std::min(a.y, b.y) ||
        std::min({t[0][1], t[1][1], t[2][1]}) > std::max(a.y, b.y))
      continue;
    for (u32 k = 0; k < 3; ++k) {
      const double ex = double(t[(k + 1) % 3][0]) - t[k][0], ey = double(t[(k + 1) % 3][1]) - t[k][1];
      const double denom = dx * ey - dy * ex;
      if (denom == 0)
        continue;
      const double wx = t[k][0] - double(a.x), wy = t[k][1] - double(a.y);
      const double s = (wx * ey - wy * ex) / denom, e = (wx * dy - wy * dx) / denom;
      if (e >= 0 && e <= 1 && s * length > 1.01 && (1 - s) * length > 0.1)
        return "an edge at " + std::to_string(s * length) + " of " + std::to_string(length);
    }
  }
  return "";
}

// The profile follows the drawn surface: every point after the start lies
// on it, and the walk skips no crossing more than a unit after the last.
TEST(TrnQueryLine, ProfileFollowsTheDrawnSurface) {
  OverlayWorld w;
  const std::vector<Tri> drawn = DrawnTriangles(w.terrain);
  const TrnRectF& m = w.terrain->mapRect;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ux(m.x0 - 800, m.x1 + 800), uy(m.y0 - 800, m.y1 + 800);
  u32 walked = 0;
  for (u32 k = 0; k < 30; ++k) {
    const TrnVec3 p0{ux(rng), uy(rng), 0}, p1{ux(rng), uy(rng), 0};
    std::vector<TrnVec3> line;
    const bool ok = TrnQueryLine(w.terrain, p0, p1, &line);
    SCOPED_TRACE(k);
    ASSERT_GE(line.size(), 2u);
    if (!ok) {
      EXPECT_EQ(line.size(), 2u);
      continue;
    }
    ++walked;
    // It starts where the segment enters the map, on the highest ground
    // within a unit of there, unless a crossing within 0.1 follows (at the
    // map's edge): that one takes its place.
    const TrnRectF& r = w.terrain->mapRect;
    float highest = 0;
    TrnQueryAltitudeLod(w.terrain, {line[0].x, line[0].y, 0}, &highest);
    const bool start = line[0].z == highest;
    if (p0.x >= r.x0 && p0.x < r.x1 && p0.y >= r.y0 && p0.y < r.y1) {
      EXPECT_TRUE(start);
      EXPECT_EQ(line[0].x, p0.x);
      EXPECT_EQ(line[0].y, p0.y);
    }
    for (size_t i = start ? 1 : 0; i < line.size(); ++i) {
      const double z = DrawnHeightAt(drawn, line[i].x, line[i].y);
      ASSERT_FALSE(std::isnan(z)) << i;
      EXPECT_NEAR(line[i].z, z, 0.05) << i;
    }
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const TrnVec3 &a = line[i], &b = line[i + 1];
      EXPECT_TRUE(std::fabs(a.x - b.x) > 0.1f || std::fabs(a.y - b.y) > 0.1f ||
                  std::fabs(a.z - b.z) > 0.1f)
          << i;
      EXPECT_EQ(SkippedCrossing(drawn, a, b), "") << "between " << i << " and " << i + 1;
    }
  }
  EXPECT_GT(walked, 10u);
}

// Ground rising eastward by one unit a cell (z = -x / 96) over two chunks,
// texture quality 1 and the camera on their shared edge so that both are
// split into their cells: the profile along cell row 1 meets each cell's
// diagonal (6 units from its north edge, 90 east of its west edge) and each
// cell edge.
TEST(TrnQueryLine, CrossingsTheStartAndTheEnd) {
  TrnSetPref(2, 1);
  CTerrain* t = TrnCreate({0, 0, 6144, 3072}, 0);
  TrnSetPref(2, 2);
  for (u32 y = 0; y <= t->dims.y; ++y)
    for (u32 x = 0; x <= t->dims.x; ++x)
      t->mapMgr.heights.At(x, y) = -float(x);
  t->mapMgr.ChunkRangesUpdateAll();
  t->update->viewRadius = 8;
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {3072, 2950, -500};
  TrnUpdate(t, camera, camera, 1);
  ASSERT_TRUE(t->chunks.GetChunk({0, 0})->FlagTest(CHUNK_FLAG_FULLY_SPLIT));
  ASSERT_TRUE(t->chunks.GetChunk({1, 0})->FlagTest(CHUNK_FLAG_FULLY_SPLIT));
  const auto at = [](float x) { return TrnVec3{x, 2970, -x / 96}; };
  struct Case {
    const char* what;
    float x0, x1;
    std::vector<TrnVec3> line;
  } cases[] = {
      // The start is the highest ground within a unit: one unit east.
      {"inside one triangle", 100, 150, {{100, 2970, -101.0f / 96}, at(150)}},
      {"ends 2 units past the diagonal", 100, 188, {{100, 2970, -101.0f / 96}, at(186)}},
      {"ends 5 units past the diagonal", 100, 191, {{100, 2970, -101.0f / 96}, at(186), at(191)}},
      {"two cells",
       100,
       300,
       {{100, 2970, -101.0f / 96}, at(186), at(192), at(282), at(288), at(300)}},
      // Entering at the map's west edge: the start a unit inside the map is
      // within 0.1 of the edge's crossing and gives way to it.
      {"from beside the map", -50, 150, {at(0), at(90), at(96), at(150)}},
      // Into the second chunk, ending inside its first triangle.
      {"into the next chunk",
       3000,
       3090,
       {{3000, 2970, -3001.0f / 96}, at(3066), at(3072), at(3090)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrnVec3> line;
    EXPECT_TRUE(TrnQueryLine(t, {c.x0, 2970, 0}, {c.x1, 2970, 0}, &line));
    ASSERT_EQ(line.size(), c.line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      EXPECT_NEAR(line[i].x, c.line[i].x, 1e-3) << i;
      EXPECT_NEAR(line[i].y, c.line[i].y, 1e-3) << i;
      EXPECT_NEAR(line[i].z, c.line[i].z, 1e-4) << i;
    }
  }
  TrnDestroy(t);
}

// Circles too small to cover a whole cell rest on the triangles the chunks
// draw: the least z of the drawn surface over the disk.
TEST(TrnAltitudeLod, SmallCirclesRestOnTheDrawnSurface) {
  OverlayWorld w;
  const std::vector<Tri> drawn = DrawnTriangles(w.terrain);
  const TrnRectF& m = w.terrain->mapRect;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ux(m.x0 + 100, m.x1 - 100), uy(m.y0 + 100, m.y1 - 100);
  for (u32 k = 0; k < 40; ++k) {
    const TrnCircle c{ux(rng), uy(rng), k % 3 == 0 ? 0.0f : (k % 3 == 1 ? 20.0f : 60.0f)};
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
    const double r = std::max(1.0f, c.radius);
    // Only the triangles whose bounds meet the circle's can hold a vertex
    // inside it or a point of its rim; the 4000 rim points then search a
    // handful of triangles rather than the whole map's (in drawn order, so
    // each point finds the same triangle), which kept this test for many
    // minutes in the sanitizer build.
    std::vector<Tri> near;
    for (const Tri& t : drawn)
      if (std::max({t[0][0], t[1][0], t[2][0]}) >= c.x - r - 1 &&
          std::min({t[0][0], t[1][0], t[2][0]}) <= c.x + r + 1 &&
          std::max({t[0][1], t[1][1], t[2][1]}) >= c.y - r - 1 &&
          std::min({t[0][1], t[1][1], t[2][1]}) <= c.y + r + 1)
        near.push_back(t);
    double expected = 1e300;
    for (const Tri& t : near)
      for (const auto& v : t)
        if (std::hypot(v[0] - c.x, v[1] - c.y) < r)
          expected = std::min<double>(expected, v[2]);
    for (u32 s = 0; s < 4000; ++s) {
      const double a = 6.283185307179586 * s / 4000;
      expected = std::min(expected, DrawnHeightAt(near, c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    float altitude = 0;
    ASSERT_TRUE(TrnQueryAltitudeLod(w.terrain, c, &altitude));
    EXPECT_LE(altitude, expected + 0.01);
    EXPECT_GE(altitude, expected - 0.2);
  }
}

TEST(TrnQueryLine, FlatGroundAndSegmentsOffTheMap) {
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  t->update->viewRadius = 8;
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {3000, 3000, -500};
  TrnUpdate(t, camera, camera, 1);
  std::vector<TrnVec3> line;
  ASSERT_TRUE(TrnQueryLine(t, {100, 200, 0}, {5000, 1300, 0}, &line));
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(line.front().x, 100.0f);
  EXPECT_NEAR(line.back().x, 5000.0f, 0.01f);
  EXPECT_NEAR(line.back().y, 1300.0f, 0.01f);
  for (const TrnVec3& v : line)
    EXPECT_NEAR(v.z, -100.0f, 1e-3f);
  // Entirely beside the map: false and the two ends at height 0.
  line.clear();
  EXPECT_FALSE(TrnQueryLine(t, {-900, 100, 0}, {-100, 5000, 0}, &line));
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].x, -900.0f);
  EXPECT_EQ(line[0].z, 0.0f);
  EXPECT_EQ(line[1].y, 5000.0f);
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
