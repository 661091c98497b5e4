// Zone geometry: coverage bitmaps, the BSP's point, disc and segment tests,
// determinism of the tree, and refusal of what a damaged chunk could hold.
#include "engine/map/zones/zonegeom.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tools/testing/qvlog.h"

namespace zonegeom_test {

namespace {

using namespace IZones;

const float MAP_RECT[4] = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};

// An axis-aligned rectangle, vertices ordered so its interior is on the
// front side of every edge.
std::vector<float> Box(float x0, float y0, float x1, float y1) {
  return {x0, y0, x0, y1, x1, y1, x1, y0};
}

Zone* Add(CZoneSet& set, CZoneDefs& defs, const std::vector<float>& v) {
  return set.AddZone(&defs, 0, static_cast<u32>(v.size() / 2), v.data(), 7, 0.0f,
                     ZONE_BUILD_COVERAGE, nullptr);
}

std::vector<std::string> CoverageRows(const CZoneSet& set, const Zone* z) {
  std::vector<std::string> rows;
  for (s32 cy = z->coverageRect[1]; cy < z->coverageRect[3]; ++cy) {
    std::string row;
    for (s32 cx = z->coverageRect[0]; cx < z->coverageRect[2]; ++cx)
      row += static_cast<char>('0' + set.CoverageCode(z, cx, cy));
    rows.push_back(row);
  }
  return rows;
}

TEST(ZoneGeom, SquareZoneCoverage) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  Zone* z = Add(set, defs, Box(100, 100, 700, 700));
  ASSERT_NE(z, nullptr);
  const s32 rect[4] = {0, 0, 4, 4};
  EXPECT_EQ(std::vector<s32>(z->coverageRect, z->coverageRect + 4),
            std::vector<s32>(rect, rect + 4));
  EXPECT_EQ(z->coverageOffset, 0u);
  EXPECT_EQ(set.GetCoverageBytes().size(), 4u);
  EXPECT_EQ(CoverageRows(set, z), (std::vector<std::string>{"1111", "1331", "1331", "1111"}));
  // Bytes: first cell in the top bits.
  EXPECT_EQ(set.GetCoverageBytes(), (std::vector<u8>{0x55, 0x7D, 0x7D, 0x55}));
}

TEST(ZoneGeom, CoverageShapesAndClipping) {
  struct Case {
    const char* what;
    std::vector<float> vertices;
    std::vector<s32> rect;
    std::vector<std::string> rows;
    const float* mapRect = nullptr;
  };
  const float huge[4] = {-1e30f, -1e30f, 1e30f, 1e30f};
  const Case cases[] = {
      // Two cells wide: four columns stored, the extra two classified (outside).
      {"narrow", Box(200, 200, 500, 300), {1, 1, 5, 2}, {"1100"}},
      // Smaller than a cell, touching no cell edge: its corner is outside.
      {"tiny", Box(250, 250, 300, 300), {1, 1, 5, 2}, {"0000"}},
      // Three cells wide: the middle one inside, the rounded column outside.
      {"three", Box(10, 10, 566, 566), {0, 0, 4, 3}, {"1110", "1310", "1110"}},
      // A triangle whose diagonal cuts a corner of cell (1, 1).
      {"triangle", {10, 10, 10, 380, 380, 10}, {0, 0, 4, 2}, {"1100", "1100"}},
      // A triangle whose diagonal passes through that cell's corner only.
      {"triangle at a corner", {10, 10, 10, 370, 370, 10}, {0, 0, 4, 2}, {"1100", "1000"}},
      // Edges lying on cell lines are on the back side of their own nodes:
      // a cell whose edges run along the zone's edges is not counted inside.
      {"aligned", Box(0, 0, 576, 576), {0, 0, 4, 3}, {"0000", "0310", "0110"}},
      // Wholly outside the map rectangle: an empty bitmap.
      {"outside", Box(7000, 7000, 7500, 7500), {0, 0, 0, 0}, {}},
      // Half over the map's edge: the rectangle is clipped at 6144 (cell
      // 32), the columns added by rounding are classified against the
      // whole polygon.
      {"clipped", Box(5900, 0, 6500, 100), {30, 0, 34, 1}, {"1111"}},
      {"clipped short", Box(5900, 0, 6144, 100), {30, 0, 34, 1}, {"1100"}},
      // A zone and map rectangle far beyond any map: an empty bitmap.
      {"far away", Box(-1e20f, 0, 1e20f, 100), {0, 0, 0, 0}, {}, huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZoneDefs defs;
    CZoneSet set(c.mapRect ? c.mapRect : MAP_RECT);
    Zone* z = Add(set, defs, c.vertices);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::vector<s32>(z->coverageRect, z->coverageRect + 4), c.rect);
    EXPECT_EQ(CoverageRows(set, z), c.rows);
    EXPECT_EQ(set.GetCoverageBytes().size(), c.rows.size() * (c.rect[2] - c.rect[0]) / 4);
  }
}

TEST(ZoneGeom, CoverageOfSeveralZonesIsAppended) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  Zone* a = Add(set, defs, Box(100, 100, 700, 700));
  Zone* b = Add(set, defs, Box(-1000, -1000, -500, -100));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->coverageOffset, 4u);
  EXPECT_EQ(CoverageRows(set, a), (std::vector<std::string>{"1111", "1331", "1331", "1111"}));
  // Cells -6 .. -3 along x, -6 .. -1 along y: negative cells round outwards.
  EXPECT_EQ(std::vector<s32>(b->coverageRect, b->coverageRect + 4),
            (std::vector<s32>{-6, -6, -2, 0}));
  EXPECT_EQ(set.GetCoverageBytes().size(), 4u + 6u);
  EXPECT_EQ(set.CoverageCode(b, -4, -3), ZONE_COVER_INSIDE);
  EXPECT_EQ(set.CoverageCode(b, -3, -3), ZONE_COVER_BOUNDARY);
  // Outside the bitmap's rectangle is outside.
  EXPECT_EQ(set.CoverageCode(a, 10, 10), ZONE_COVER_OUTSIDE);
  EXPECT_EQ(set.CoverageCode(a, -1, 0), ZONE_COVER_OUTSIDE);
}

TEST(ZoneGeom, PointDiscAndSegmentTests) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  // An L shape: the square 0..600 without its top-right quarter 300..600.
  const std::vector<float> l = {0, 0, 0, 600, 300, 600, 300, 300, 600, 300, 600, 0};
  Zone* z = Add(set, defs, l);
  ASSERT_NE(z, nullptr);

  struct PointCase {
    float x, y;
    bool inside;
  };
  const PointCase points[] = {
      {150, 150, true}, {450, 150, true}, {150, 450, true}, {450, 450, false},
      {-1, 300, false}, {700, 100, false}, {300, -5, false},
  };
  for (const PointCase& p : points)
    EXPECT_EQ(set.PointInZone(z, p.x, p.y), p.inside) << p.x << ", " << p.y;

  struct DiscCase {
    float x, y, r;
    bool inside;
  };
  const DiscCase discs[] = {
      {150, 150, 100, true},
      {150, 150, 160, false},  // over the bottom and left edges
      {450, 150, 100, true},
      {450, 450, 10, false},   // centre outside
      {250, 250, 60, false},   // reaches into the notch
  };
  for (const DiscCase& d : discs)
    EXPECT_EQ(set.DiscInZone(z, d.x, d.y, d.r), d.inside) << d.x << ", " << d.y << " r " << d.r;

  struct SegmentCase {
    ZoneSegment s;
    bool someInside, allInside;
  };
  const SegmentCase segments[] = {
      {{100, 100, 100, 0}, true, true},       // wholly inside
      {{400, 400, 100, 50}, false, false},    // wholly outside, in the notch
      {{-100, 100, 300, 0}, true, false},     // enters over the left edge
      {{100, 450, 400, 0}, true, false},      // leaves into the notch
      {{100, 150, 400, 0}, true, true},       // crosses below the notch
  };
  for (const SegmentCase& c : segments) {
    ZoneSegmentClass k = set.ClassifySegment(z, c.s);
    EXPECT_EQ(k.someInside, c.someInside) << c.s.ox << ", " << c.s.oy;
    EXPECT_EQ(k.allInside, c.allInside) << c.s.ox << ", " << c.s.oy;
  }
}

TEST(ZoneGeom, SegmentOnANodeLineGoesToTheBack) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  Zone* z = Add(set, defs, Box(0, 0, 600, 600));
  ASSERT_NE(z, nullptr);
  // Along the left edge (side 0 at both ends): on the back side, outside.
  ZoneSegmentClass k = set.ClassifySegment(z, {0, 100, 0, 200});
  EXPECT_FALSE(k.someInside);
  EXPECT_FALSE(k.allInside);
  EXPECT_FALSE(set.PointInZone(z, 0, 300));
}

TEST(ZoneGeom, SamePolygonGivesTheSameTree) {
  const std::vector<float> poly = {0, 0, -50, 400, 100, 900, 600, 950, 900, 500, 700, 80, 300, -40};
  std::vector<std::vector<BspNode>> trees;
  std::vector<std::vector<u8>> coverage;
  for (int run = 0; run < 2; ++run) {
    CZoneDefs defs;
    CZoneSet set(MAP_RECT);
    ASSERT_NE(Add(set, defs, poly), nullptr);
    trees.push_back(set.GetNodes());
    coverage.push_back(set.GetCoverageBytes());
  }
  ASSERT_EQ(trees[0].size(), trees[1].size());
  ASSERT_GE(trees[0].size(), 7u);
  for (size_t i = 0; i < trees[0].size(); ++i) {
    const BspNode &a = trees[0][i], &b = trees[1][i];
    EXPECT_TRUE(a.ox == b.ox && a.oy == b.oy && a.dx == b.dx && a.dy == b.dy &&
                a.front == b.front && a.back == b.back)
        << "node " << i;
  }
  EXPECT_EQ(coverage[0], coverage[1]);
  // Every leaf's answer agrees with a plain crossing-number test.
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  Zone* z = Add(set, defs, poly);
  const size_t n = poly.size() / 2;
  for (float y = -100; y < 1000; y += 37) {
    for (float x = -100; x < 1000; x += 41) {
      bool inside = false;
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = poly[i * 2], yi = poly[i * 2 + 1], xj = poly[j * 2], yj = poly[j * 2 + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
          inside = !inside;
      }
      EXPECT_EQ(set.PointInZone(z, x, y), inside) << x << ", " << y;
    }
  }
}

TEST(ZoneGeom, PartitionFindsEachNearZoneOnce) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);  // 8 x 8 cells of 1536 units
  ASSERT_TRUE(set.CreatePartition());
  // Spans four partition cells around the origin.
  Zone* middle = Add(set, defs, Box(-100, -100, 100, 100));
  // Wholly in the bottom-left cell.
  Zone* corner = Add(set, defs, Box(-6000, -6000, -5000, -5000));
  // Reaches over the map's edge: registered over the part inside.
  Zone* edge = Add(set, defs, Box(6000, -200, 7000, 200));
  ASSERT_TRUE(middle && corner && edge);
  for (Zone* z : {middle, corner, edge})
    set.RegisterZone(z);

  struct Case {
    u32 rect[4];
    std::vector<Zone*> found;
  };
  // Rows count down from the top edge: row 7 is the bottom one.
  const Case cases[] = {
      {{0, 0, 8, 8}, {}},  // filled below: every zone once
      {{3, 3, 5, 5}, {middle}},
      {{0, 7, 1, 8}, {corner}},
      {{7, 3, 8, 5}, {edge}},
      {{1, 1, 2, 2}, {}},
  };
  std::vector<Zone*> found;
  for (size_t i = 0; i < std::size(cases); ++i) {
    set.QueryZones(cases[i].rect, &found);
    if (i == 0) {
      EXPECT_EQ(found.size(), 3u);
      continue;
    }
    EXPECT_EQ(found, cases[i].found) << "case " << i;
  }
  // Cleared zones leave the partition.
  set.ClearZones(&defs);
  set.QueryZones(cases[0].rect, &found);
  EXPECT_TRUE(found.empty());
}

TEST(ZoneGeom, DamagedZonesAreRefusedWithALogLine) {
  CZoneDefs defs;
  CZoneSet set(MAP_RECT);
  const float two[4] = {0, 0, 100, 100};
  const float nan[6] = {0, 0, 0, 100, std::numeric_limits<float>::quiet_NaN(), 0};
  const std::vector<float> box = Box(0, 0, 100, 100);
  const u8 bytes[4] = {0, 0, 0, 0};
  set.SetCoverageBytes(bytes, 4);
  const s32 fits[4] = {0, 0, 4, 4};
  const s32 tooTall[4] = {0, 0, 4, 5};
  const s32 oddWidth[4] = {0, 0, 3, 1};
  const s32 inverted[4] = {4, 0, 0, 1};

  struct Case {
    const char* line;
    std::function<Zone*()> add;
  };
  const Case cases[] = {
      {"Zones: zone with 2 vertices refused",
       [&] { return set.AddZone(&defs, 0, 2, two, 0, 0, ZONE_BUILD_COVERAGE, nullptr); }},
      {"Zones: zone with a vertex that is not a number refused",
       [&] { return set.AddZone(&defs, 0, 3, nan, 0, 0, ZONE_BUILD_COVERAGE, nullptr); }},
      {"Zones: zone names definition #4, which does not exist",
       [&] { return set.AddZone(&defs, 4, 4, box.data(), 0, 0, ZONE_BUILD_COVERAGE, nullptr); }},
      {"Zones: zone coverage lies outside the coverage bytes",
       [&] { return set.AddZone(&defs, 0, 4, box.data(), 0, 0, 1, fits); }},
      {"Zones: zone coverage lies outside the coverage bytes",
       [&] { return set.AddZone(&defs, 0, 4, box.data(), 0, 0, 0, tooTall); }},
      {"Zones: zone coverage lies outside the coverage bytes",
       [&] { return set.AddZone(&defs, 0, 4, box.data(), 0, 0, 0, oddWidth); }},
      {"Zones: zone coverage lies outside the coverage bytes",
       [&] { return set.AddZone(&defs, 0, 4, box.data(), 0, 0, 0, inverted); }},
  };
  for (const Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(c.add(), nullptr) << c.line;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(set.Zones().empty());
  // A stored bitmap that fits is taken as it is.
  Zone* z = set.AddZone(&defs, 0, 4, box.data(), 0, 0, 0, fits);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(set.GetCoverageBytes().size(), 4u);
}

}  // namespace

}  // namespace zonegeom_test
