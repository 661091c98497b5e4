// Zone geometry: the shuffled-edge BSP per zone, point, disc and segment
// tests over it, and the coverage bitmap built from those tests.
#include "engine/map/zones/zonegeom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"

namespace IZones {

namespace {

// Splits s at parameter t: `first` starts at s's origin, `second` ends at s's end.
void SplitSegment(const ZoneSegment& s, float t, ZoneSegment* first, ZoneSegment* second) {
  float fx = s.dx * t, fy = s.dy * t;
  *first = {s.ox, s.oy, fx, fy};
  *second = {s.ox + fx, s.oy + fy, s.dx - fx, s.dy - fy};
}

// The parameter along s where it meets the node's line; false when parallel.
bool IntersectNode(const ZoneSegment& s, const BspNode& n, float* t) {
  const float so[2] = {s.ox, s.oy}, sd[2] = {s.dx, s.dy};
  const float no[2] = {n.ox, n.oy}, nd[2] = {n.dx, n.dy};
  float tn;
  return MathIntersectLines2(so, sd, no, nd, t, &tn);
}

}  // namespace

CZoneSet::CZoneSet(const float mapRect[4]) { std::copy(mapRect, mapRect + 4, m_mapRect); }

float CZoneSet::Side(s32 node, float px, float py) const {
  const BspNode& n = m_nodes[node];
  return (px - n.ox) * n.dy - (py - n.oy) * n.dx;
}

void CZoneSet::Bounds(const Zone* zone, float rect[4]) const {
  const float* v = &m_vertices[static_cast<size_t>(zone->firstVertex) * 2];
  rect[0] = rect[2] = v[0];
  rect[1] = rect[3] = v[1];
  for (u32 i = 1; i < zone->vertexCount; ++i) {
    rect[0] = std::min(rect[0], v[i * 2]);
    rect[1] = std::min(rect[1], v[i * 2 + 1]);
    rect[2] = std::max(rect[2], v[i * 2]);
    rect[3] = std::max(rect[3], v[i * 2 + 1]);
  }
}

s32 CZoneSet::NewNode(const ZoneSegment& s) {
  m_nodes.push_back({s.ox, s.oy, s.dx, s.dy, -1, -1});
  return static_cast<s32>(m_nodes.size() - 1);
}

Zone* CZoneSet::AddZone(CZoneDefs* defs, u32 defId, u32 vertexCount, const float* vertices,
                        u32 seed, float altitude, u32 coverageOffset,
                        const s32 coverageRect[4]) {
  if (vertexCount < 3) {
    LogPrintf(1, u"Zones: zone with %u vertices refused", vertexCount);
    return nullptr;
  }
  const size_t coords = static_cast<size_t>(vertexCount) * 2;
  for (size_t i = 0; i < coords; ++i) {
    if (!std::isfinite(vertices[i])) {
      LogPrintf(1, u"Zones: zone with a vertex that is not a number refused");
      return nullptr;
    }
  }
  ZoneDef* def = nullptr;
  if (defId != 0) {
    def = defs->Get(defId);
    if (!def) {
      LogPrintf(1, u"Zones: zone names definition #%u, which does not exist", defId);
      return nullptr;
    }
  }
  if (coverageOffset != ZONE_BUILD_COVERAGE && !StoredCoverageFits(coverageRect, coverageOffset)) {
    LogPrintf(1, u"Zones: zone coverage lies outside the coverage bytes");
    return nullptr;
  }

  auto zone = std::make_unique<Zone>();
  zone->seed = seed;
  zone->altitude = altitude;
  zone->vertexCount = vertexCount;
  zone->firstVertex = static_cast<u32>(m_vertices.size() / 2);
  m_vertices.insert(m_vertices.end(), vertices, vertices + coords);
  BuildBsp(zone.get());
  if (coverageOffset == ZONE_BUILD_COVERAGE) {
    BuildCoverage(zone.get());
  } else {
    zone->coverageOffset = coverageOffset;
    std::copy(coverageRect, coverageRect + 4, zone->coverageRect);
  }
  if (def) {
    zone->def = def;
    CZoneDefs::AddRef(def);
  }
  m_zones.push_back(std::move(zone));
  return m_zones.back().get();
}

bool CZoneSet::StoredCoverageFits(const s32 r[4], u32 offset) const {
  s64 width = static_cast<s64>(r[2]) - r[0];
  s64 height = static_cast<s64>(r[3]) - r[1];
  if (width < 0 || height < 0 || width % 4 != 0)
    return false;
  u64 bytes = static_cast<u64>(width / 4) * static_cast<u64>(height);
  return static_cast<u64>(offset) + bytes <= m_coverage.size();
}

constexpr u32 ZONE_PARTITION_TILES = 16;

bool CZoneSet::CreatePartition() {
  const float cell = ZONE_PARTITION_TILES * PARTITION_TILE_SIZE;
  float cellsX = (m_mapRect[2] - m_mapRect[0]) / cell;
  float cellsY = (m_mapRect[3] - m_mapRect[1]) / cell;
  if (!(cellsX >= 0.5f && cellsY >= 0.5f && cellsX < 255.5f && cellsY < 255.5f)) {
    LogPrintf(1, u"Zones: the map rectangle gives no zone partition");
    return false;
  }
  m_partition.m_entryOffset = static_cast<s32>(offsetof(Zone, partition));
  m_partition.Create(m_mapRect, ZONE_PARTITION_TILES);
  return true;
}

void CZoneSet::RegisterZone(Zone* zone) {
  if (!m_partition.IsCreated())
    return;
  float rect[4];
  Bounds(zone, rect);
  m_partition.InsertRect(zone, rect);
}

void CZoneSet::QueryZones(const u32 cellRect[4], std::vector<Zone*>* out) {
  out->clear();
  if (!m_partition.IsCreated())
    return;
  m_partition.Query(cellRect);
  // The counter wraps past the largest stamp without reaching -1, the
  // stamp of a zone no query has returned.
  m_queryCounter = m_queryCounter == INT32_MAX ? 0 : m_queryCounter + 1;
  const s32 stamp = m_queryCounter;
  for (u32 i = 0; i < m_partition.m_results.Count(); ++i) {
    PartitionCell* cell = m_partition.m_results[i];
    for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
      auto* zone = static_cast<Zone*>(tag->owner);
      if (zone->queryStamp == stamp)
        continue;
      zone->queryStamp = stamp;
      out->push_back(zone);
    }
  }
}

CZoneSet::~CZoneSet() {
  if (m_partition.IsCreated())
    m_partition.RemoveAll();
}

void CZoneSet::ClearZones(CZoneDefs* defs) {
  for (const auto& zone : m_zones) {
    if (zone->def)
      CZoneDefs::Release(zone->def);
    if (m_partition.IsCreated())
      m_partition.Remove(zone.get());
  }
  m_zones.clear();
  defs->ReleaseUnused();
}

void CZoneSet::Compact() {
  m_nodes.shrink_to_fit();
  m_coverage.shrink_to_fit();
  m_vertices.shrink_to_fit();
}

void CZoneSet::BuildBsp(Zone* zone) {
  const u32 n = zone->vertexCount;
  ASSERT(n > 2);
  const float* v = &m_vertices[static_cast<size_t>(zone->firstVertex) * 2];
  auto edge = [&](u32 i) {
    u32 j = i + 1 == n ? 0 : i + 1;
    return ZoneSegment{v[i * 2], v[i * 2 + 1], v[j * 2] - v[i * 2], v[j * 2 + 1] - v[i * 2 + 1]};
  };

  MinStd rng;
  MinStdSeed(&rng, 0);
  std::vector<u32> order(n - 1);
  for (u32 i = 0; i < n - 1; ++i)
    order[i] = i;
  for (u32 i = 0; i < n - 1; ++i)
    std::swap(order[i], order[MinStdNext(&rng) % (n - 1)]);

  zone->bspRoot = NewNode(edge(order[0]));
  for (u32 i = 1; i < n - 1; ++i)
    InsertEdge(zone->bspRoot, edge(order[i]));
  InsertEdge(zone->bspRoot, edge(n - 1));
}

void CZoneSet::InsertEdge(s32 root, const ZoneSegment& edge) {
  m_workStack.clear();
  m_workStack.push_back({root, edge});
  while (!m_workStack.empty()) {
    Work w = m_workStack.back();
    m_workStack.pop_back();
    s32 c = w.node;
    const ZoneSegment s = w.segment;
    for (;;) {
      float t;
      if (IntersectNode(s, m_nodes[c], &t) && t > 0.0001f && t < 0.9999f) {
        ZoneSegment atOrigin, atEnd;
        SplitSegment(s, t, &atOrigin, &atEnd);
        bool originBack = Side(c, s.ox, s.oy) < 0;
        const ZoneSegment& front = originBack ? atEnd : atOrigin;
        const ZoneSegment& back = originBack ? atOrigin : atEnd;
        if (m_nodes[c].front < 0) {
          s32 node = NewNode(front);
          m_nodes[c].front = node;
        } else {
          m_workStack.push_back({m_nodes[c].front, front});
        }
        if (m_nodes[c].back < 0) {
          s32 node = NewNode(back);
          m_nodes[c].back = node;
        } else {
          m_workStack.push_back({m_nodes[c].back, back});
        }
        break;
      }
      bool toBack = Side(c, s.ox + s.dx * 0.5f, s.oy + s.dy * 0.5f) <= 0;
      s32 child = toBack ? m_nodes[c].back : m_nodes[c].front;
      if (child < 0) {
        s32 node = NewNode(s);
        (toBack ? m_nodes[c].back : m_nodes[c].front) = node;
        break;
      }
      c = child;
    }
  }
}

bool CZoneSet::PointInZone(const Zone* zone, float px, float py) const {
  s32 c = zone->bspRoot;
  for (;;) {
    if (Side(c, px, py) <= 0) {
      if (m_nodes[c].back < 0)
        return false;
      c = m_nodes[c].back;
    } else {
      if (m_nodes[c].front < 0)
        return true;
      c = m_nodes[c].front;
    }
  }
}

bool CZoneSet::DiscInZone(const Zone* zone, float px, float py, float radius) {
  m_discStack.clear();
  m_discStack.push_back(zone->bspRoot);
  const float r2 = radius * radius;
  while (!m_discStack.empty()) {
    s32 c = m_discStack.back();
    m_discStack.pop_back();
    while (c >= 0) {
      const BspNode& n = m_nodes[c];
      float bx = px - n.ox, by = py - n.oy;
      float recip = n.dx * n.dx + n.dy * n.dy;
      MathFastRecip(&recip);
      float k = (by * n.dy + bx * n.dx) * recip;
      float vx = bx - n.dx * k, vy = by - n.dy * k;
      if (r2 > vx * vx + vy * vy) {
        if (n.front < 0 || n.back < 0)
          return false;
        m_discStack.push_back(n.front);
        m_discStack.push_back(n.back);
        break;
      }
      if (Side(c, px, py) <= 0) {
        if (n.back < 0)
          return false;
        c = n.back;
      } else {
        c = n.front;  // none: this branch is inside
      }
    }
  }
  return true;
}

ZoneSegmentClass CZoneSet::ClassifySegment(const Zone* zone, const ZoneSegment& segment) {
  ZoneSegmentClass result = {false, true};
  m_workStack.clear();
  m_workStack.push_back({zone->bspRoot, segment});
  while (!m_workStack.empty()) {
    Work w = m_workStack.back();
    m_workStack.pop_back();
    s32 c = w.node;
    const ZoneSegment s = w.segment;
    while (c >= 0) {
      const BspNode& n = m_nodes[c];
      float a = Side(c, s.ox, s.oy);
      float b = Side(c, s.ox + s.dx, s.oy + s.dy);
      float t;
      if (((a < 0 && b > 0) || (b < 0 && a > 0)) && IntersectNode(s, n, &t)) {
        ZoneSegment atOrigin, atEnd;
        SplitSegment(s, t, &atOrigin, &atEnd);
        const ZoneSegment& front = a < 0 ? atEnd : atOrigin;
        const ZoneSegment& back = a < 0 ? atOrigin : atEnd;
        if (n.front < 0)
          result.someInside = true;
        else
          m_workStack.push_back({n.front, front});
        if (n.back < 0)
          result.allInside = false;
        else
          m_workStack.push_back({n.back, back});
        break;
      }
      if (a > 0) {
        if (n.front < 0)
          result.someInside = true;
        c = n.front;
      } else {
        if (n.back < 0)
          result.allInside = false;
        c = n.back;
      }
    }
  }
  return result;
}

void CZoneSet::BuildCoverage(Zone* zone) {
  float b[4];
  Bounds(zone, b);
  float x0 = std::max(m_mapRect[0], b[0]), y0 = std::max(m_mapRect[1], b[1]);
  float x1 = std::min(m_mapRect[2], b[2]), y1 = std::min(m_mapRect[3], b[3]);
  zone->coverageOffset = static_cast<u32>(m_coverage.size());
  std::fill(zone->coverageRect, zone->coverageRect + 4, 0);
  // A zone outside the map rectangle (or a map rectangle that is not a
  // rectangle) keeps an empty bitmap.
  if (!(x0 <= x1 && y0 <= y1))
    return;
  // A map rectangle far beyond any map's size gives no bitmap either
  // (and no cell numbers past the range of s32).
  const float limit = ZONE_MAX_COVERAGE_CELLS * ZONE_CELL_SIZE;
  if (!(std::fabs(x0) < limit && std::fabs(x1) < limit && std::fabs(y0) < limit &&
        std::fabs(y1) < limit))
    return;
  s32 cx0 = static_cast<s32>(std::floor(x0 / ZONE_CELL_SIZE));
  s32 cy0 = static_cast<s32>(std::floor(y0 / ZONE_CELL_SIZE));
  s32 cx1 = static_cast<s32>(std::ceil(x1 / ZONE_CELL_SIZE));
  s32 cy1 = static_cast<s32>(std::ceil(y1 / ZONE_CELL_SIZE));
  s32 width = (cx1 - cx0 + 3) & ~3;
  s32 height = cy1 - cy0;
  zone->coverageRect[0] = cx0;
  zone->coverageRect[1] = cy0;
  zone->coverageRect[2] = cx0 + width;
  zone->coverageRect[3] = cy1;
  const size_t rowBytes = static_cast<size_t>(width / 4);
  m_coverage.resize(m_coverage.size() + rowBytes * static_cast<size_t>(height), 0);

  for (s32 cy = cy0; cy < cy1; ++cy) {
    for (s32 cx = cx0; cx < cx0 + width; ++cx) {
      const float X = cx * ZONE_CELL_SIZE, Y = cy * ZONE_CELL_SIZE, S = ZONE_CELL_SIZE;
      const ZoneSegment edges[4] = {
          {X, Y, S, 0},          // bottom
          {X, Y + S, S, 0},      // top
          {X, Y + S, 0, -S},     // left
          {X + S, Y + S, 0, -S}, // right
      };
      u8 code = 0;
      bool allInside = true;
      bool crossed = false;
      for (const ZoneSegment& e : edges) {
        ZoneSegmentClass k = ClassifySegment(zone, e);
        if (k.someInside && !k.allInside) {
          crossed = true;
          break;
        }
        allInside = allInside && k.allInside;
      }
      if (crossed)
        code = ZONE_COVER_BOUNDARY;
      else if (allInside)
        code = ZONE_COVER_INSIDE;
      else
        code = PointInZone(zone, X, Y) ? ZONE_COVER_BOUNDARY : ZONE_COVER_OUTSIDE;
      s32 col = cx - cx0;
      size_t at = zone->coverageOffset + static_cast<size_t>(cy - cy0) * rowBytes + col / 4;
      m_coverage[at] |= static_cast<u8>(code << (6 - 2 * (col % 4)));
    }
  }
}

u8 CZoneSet::CoverageCode(const Zone* zone, s32 cx, s32 cy) const {
  const s32* r = zone->coverageRect;
  if (cx < r[0] || cx >= r[2] || cy < r[1] || cy >= r[3])
    return ZONE_COVER_OUTSIDE;
  s32 col = cx - r[0];
  size_t at = zone->coverageOffset + static_cast<size_t>(cy - r[1]) * ((r[2] - r[0]) / 4) + col / 4;
  return (m_coverage[at] >> (6 - 2 * (col % 4))) & 3;
}

}  // namespace IZones
