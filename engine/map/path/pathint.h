// Inside the path map: the records of the Bloated Path chunk, the loaded
// object with its lookup tables, and the geometry shared by the builder and
// the queries.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/map/path/path.h"

constexpr u32 PATH_NO_PROP = 0xFFFFFFFF;
// The largest map side the path map accepts, in 96-unit tiles (a little
// more than the 255 environment cells of 1536 units a map may have).
constexpr u32 PATH_MAX_GRID = 4096;
// Most path cells one plane's build grid may hold; a finer subdivision is
// lowered until the grid fits.
constexpr u64 PATH_MAX_CELLS = u64(1) << 26;
// The lookup buckets are squares of 4 x 4 tiles.
constexpr float PATH_BUCKET = 4.0f * PATH_TILE;
// Most (trapezoid, bucket) pairs a loaded map may index: this many plus
// PATH_BUCKETS_PER_TRAP per trapezoid. Trapezoids of one plane do not
// overlap, so a real map stays below this; a damaged chunk of stacked
// map-wide trapezoids must not size (or overflow) the index.
constexpr u64 PATH_MAX_BUCKET_ENTRIES = u64(1) << 26;
constexpr u64 PATH_BUCKETS_PER_TRAP = 4;

struct PathPlane {
  u32 propIndex;  // PATH_NO_PROP for the terrain
  u32 layer;
  float z;
  u32 firstTrap;
  u32 trapCount;
};

// y0 < y1; the left and right x at y0 and at y1.
struct PathTrap {
  u32 plane;
  float y0, y1;
  float xl0, xr0;
  float xl1, xr1;
};

// Two trapezoids that touch along the portal segment (x0, y0)-(x1, y1).
struct PathLink {
  u32 a, b;
  float x0, y0, x1, y1;
};

// Everything the Bloated chunk holds.
struct PathMapData {
  u32 flags = 0;
  float rect[4]{};
  float cell = PATH_TILE;
  float agentRadius = 0.0f;
  std::vector<PathPlane> planes;
  std::vector<PathTrap> traps;
  std::vector<PathLink> links;
  std::vector<PathCircle> obstacles;
};

void PathWriteData(const PathMapData& data, TArray<u8>* out);

struct MapPath {
  u32 words[4]{};
  std::vector<MapPathPoint> starts;
  PathMapData data;
  std::vector<u8> disabled;  // per plane
  // Links of each trapezoid: linkIndex[linkStart[t] .. linkStart[t + 1]).
  std::vector<u32> linkStart;
  std::vector<u32> linkIndex;
  // The tile map's size, and the trapezoids overlapping each bucket (row 0
  // at the south edge).
  u32 tileDims[2]{};
  u32 bucketDims[2]{};
  std::vector<u32> bucketStart;
  std::vector<u32> bucket;
  // A* scratch, stamped per query so it is never cleared.
  struct Node {
    u32 stamp;
    u32 parent;  // link index, or ~0u at the start
    float g;
    float x, y;  // where the search entered the trapezoid
    bool closed;
  };
  struct Open {
    float f;
    u32 trap;
    // A min-heap on f; ties go to the lower trapezoid, so searches repeat.
    bool operator<(const Open& o) const { return f > o.f || (f == o.f && trap > o.trap); }
  };
  mutable std::vector<Node> nodes;
  mutable std::vector<Open> open;
  mutable u32 stamp = 0;
  bool debug = false;
  HHandle debugModel = 0;
};

// --- geometry -------------------------------------------------------------

inline float PathTrapLeft(const PathTrap& t, float y) {
  return t.xl0 + (t.xl1 - t.xl0) * ((y - t.y0) / (t.y1 - t.y0));
}
inline float PathTrapRight(const PathTrap& t, float y) {
  return t.xr0 + (t.xr1 - t.xr0) * ((y - t.y0) / (t.y1 - t.y0));
}
bool PathTrapContains(const PathTrap& t, float x, float y);
// The point of the trapezoid nearest to (x, y) (exact for rectangles, close
// for slanted sides).
void PathTrapClamp(const PathTrap& t, float* x, float* y);
void PathTrapCentre(const PathTrap& t, float* x, float* y);

// The trapezoid of `plane` that holds (x, y), or ~0u. `anyPlane` ignores
// the plane.
u32 PathLocate(const MapPath* path, float x, float y, u32 plane, bool anyPlane = false);
// The trapezoid of `plane` nearest to (x, y) within `limit` units, with the
// point moved onto it; ~0u when none, or when the plane is disabled and
// `enabledOnly` is set.
u32 PathLocateNearest(const MapPath* path, float* x, float* y, u32 plane, float limit,
                      bool enabledOnly);
inline bool PathPlaneUsable(const MapPath* path, u32 plane) {
  return plane < path->disabled.size() && !path->disabled[plane];
}
