// Ground-cover zone geometry: polygons, their BSP trees and coverage bitmaps.
//
// Contract: a zone is a polygon of 3 or more vertices, ordered so its
// interior lies on the front side of every edge (side = (p - o) x d > 0 for
// an edge from o with direction d), carrying a definition, a seed and an
// altitude. `CZoneSet` keeps the vertices, BSP nodes and coverage bytes of
// all zones in three shared arrays. A zone's BSP is built from its edges in
// an order shuffled by a generator with a fixed seed, so one polygon always
// gives the same tree. The coverage bitmap classifies 192-unit cells as 0
// outside, 1 boundary or 3 inside, two bits per cell, first cell in the top
// bits, each row a whole number of bytes (width rounded up to 4 cells). A
// zone wholly outside the map rectangle gets an empty bitmap. Queries reuse
// the set's work stacks and allocate nothing once they have grown.
// `AddZone` refuses, with a log line, what a damaged chunk could hold (too
// few vertices, an unknown definition, a stored bitmap outside the bytes).
#pragma once

#include <memory>
#include <vector>

#include "base/rtl/types.h"
#include "engine/map/zones/zonedefs.h"
#include "engine/services/spatial/partition.h"

namespace IZones {

constexpr float ZONE_CELL_SIZE = 192.0f;
// Coverage cells from the origin along either axis beyond which a zone gets
// an empty bitmap (a map of 255 partition cells spans 2040 coverage cells).
constexpr float ZONE_MAX_COVERAGE_CELLS = 65536.0f;

enum ZoneCoverage : u8 {
  ZONE_COVER_OUTSIDE = 0,
  ZONE_COVER_BOUNDARY = 1,
  ZONE_COVER_INSIDE = 3,
};

struct BspNode {
  float ox, oy, dx, dy;
  s32 front;  // -1 for none
  s32 back;
};

struct Zone {
  u32 coverageOffset = 0;
  s32 coverageRect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in cells
  s32 bspRoot = -1;
  ZoneDef* def = nullptr;
  PartitionEntry partition;  // the zone's cells in the set's partition
  s32 queryStamp = -1;
  u32 seed = 0;
  float altitude = 0;
  u32 vertexCount = 0;
  u32 firstVertex = 0;
};

// A segment from (ox, oy) with direction (dx, dy).
struct ZoneSegment {
  float ox, oy, dx, dy;
};

struct ZoneSegmentClass {
  bool someInside;
  bool allInside;
};

constexpr u32 ZONE_BUILD_COVERAGE = 0xFFFFFFFFu;

class CZoneSet {
 public:
  // mapRect: x0, y0, x1, y1 of the map in world units.
  explicit CZoneSet(const float mapRect[4]);
  ~CZoneSet();
  CZoneSet(const CZoneSet&) = delete;
  CZoneSet& operator=(const CZoneSet&) = delete;

  // vertices: vertexCount (x, y) pairs. With coverageOffset
  // ZONE_BUILD_COVERAGE the bitmap is built and appended; otherwise the
  // stored offset and rectangle are taken (checked against the coverage
  // bytes set before). A non-zero defId binds that definition of `defs`.
  Zone* AddZone(CZoneDefs* defs, u32 defId, u32 vertexCount, const float* vertices, u32 seed,
                float altitude, u32 coverageOffset, const s32 coverageRect[4]);
  // Live maps only: the partition over the map rectangle (cells of 16
  // tiles) that finds the zones near a place. False, logged, when the map
  // rectangle gives no grid of at most 255 x 255 cells.
  bool CreatePartition();
  // Enters a zone over its vertices' (unclipped) bounding rectangle.
  void RegisterZone(Zone* zone);
  // The zones in a partition cell rectangle {x0, y0, x1, y1}, each once.
  void QueryZones(const u32 cellRect[4], std::vector<Zone*>* out);
  CPartition* Partition() { return m_partition.IsCreated() ? &m_partition : nullptr; }
  // Drops the zones and their definitions' references, then releases the
  // definitions nothing refers to.
  void ClearZones(CZoneDefs* defs);
  void Compact();

  bool PointInZone(const Zone* zone, float px, float py) const;
  bool DiscInZone(const Zone* zone, float px, float py, float radius);
  ZoneSegmentClass ClassifySegment(const Zone* zone, const ZoneSegment& segment);
  // The code of a cell; outside the zone's bitmap rectangle it is outside.
  u8 CoverageCode(const Zone* zone, s32 cx, s32 cy) const;

  // Set before adding zones with stored bitmaps, which are checked against it.
  void SetCoverageBytes(const u8* bytes, size_t length) { m_coverage.assign(bytes, bytes + length); }
  const std::vector<u8>& GetCoverageBytes() const { return m_coverage; }
  const std::vector<float>& GetVertices() const { return m_vertices; }
  const std::vector<BspNode>& GetNodes() const { return m_nodes; }
  const std::vector<std::unique_ptr<Zone>>& Zones() const { return m_zones; }

 private:
  struct Work {
    s32 node;
    ZoneSegment segment;
  };
  float Side(s32 node, float px, float py) const;
  s32 NewNode(const ZoneSegment& s);
  // The bounding rectangle {x0, y0, x1, y1} of the zone's vertices.
  void Bounds(const Zone* zone, float rect[4]) const;
  void BuildBsp(Zone* zone);
  void InsertEdge(s32 root, const ZoneSegment& edge);
  void BuildCoverage(Zone* zone);
  bool StoredCoverageFits(const s32 rect[4], u32 offset) const;

  float m_mapRect[4];
  std::vector<float> m_vertices;
  std::vector<BspNode> m_nodes;
  std::vector<u8> m_coverage;
  std::vector<std::unique_ptr<Zone>> m_zones;
  CPartition m_partition;
  s32 m_queryCounter = -1;
  std::vector<Work> m_workStack;
  std::vector<s32> m_discStack;
};

}  // namespace IZones
