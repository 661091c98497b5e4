// Segment hits against the full-resolution ground, cell normals and the
// conversions between world positions, vertices and terrain elements.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/services/spatial/gridwalker.h"

namespace ITerrain {
namespace {

constexpr float MAX_SEGMENT = 40000.0f;

// The fraction where the segment crosses the plane from its front side.
bool PlaneHit(const GrPlane& n, const TrnVec3& p0, const TrnVec3& p1, const float d[3],
              float* t) {
  if (n.nx * d[0] + n.ny * d[1] + n.nz * d[2] > 0)
    return false;
  const float s0 = n.nx * p0.x + n.ny * p0.y + n.nz * p0.z + n.d;
  const float s1 = n.nx * p1.x + n.ny * p1.y + n.nz * p1.z + n.d;
  if ((s0 > 0 && s1 > 0) || (s0 < 0 && s1 < 0))
    return false;
  *t = s0 == s1 ? 0.0f : s0 / (s0 - s1);
  return *t >= 0;
}

// The first hit inside one chunk, walking its cells from p0.
bool ChunkHit(const CTerrain* terrain, u32 cx, u32 cy, const TrnVec3& p0, const TrnVec3& p1,
              const float d[3], float* tOut) {
  TrnBox3 box;
  TrnChunkGetBounds(terrain, cx, cy, &box);
  auto overlaps = [](float a, float b, float lo, float hi) {
    return std::max(std::min(a, b), lo) <= std::min(std::max(a, b), hi);
  };
  if (!overlaps(p0.x, p1.x, box.x0, box.x1) || !overlaps(p0.y, p1.y, box.y0, box.y1) ||
      !overlaps(p0.z, p1.z, box.z0, box.z1))
    return false;
  auto cellHit = [&](u32 ci, u32 cj) {
    const u32 i = cx * CHUNK_SIZE + ci, j = cy * CHUNK_SIZE + cj;
    const float x = terrain->mapRect.x0 + XY_DIST * static_cast<float>(i);
    const float y = terrain->mapRect.y1 - XY_DIST * static_cast<float>(j);
    const Coord3f a{x, y, terrain->Height(i, j)};
    const Coord3f b{x + XY_DIST, y, terrain->Height(i + 1, j)};
    const Coord3f c{x, y - XY_DIST, terrain->Height(i, j + 1)};
    const Coord3f dd{x + XY_DIST, y - XY_DIST, terrain->Height(i + 1, j + 1)};
    GrPlane plane;
    float t;
    GrCalcTriangleNormal(&plane, a, b, c);
    if (PlaneHit(plane, p0, p1, d, &t)) {
      const float hx = p0.x + t * (p1.x - p0.x), hy = p0.y + t * (p1.y - p0.y);
      if (hx >= a.x && hy <= a.y && hy - b.y >= hx - b.x) {
        *tOut = t;
        return true;
      }
    }
    GrCalcTriangleNormal(&plane, b, dd, c);
    if (PlaneHit(plane, p0, p1, d, &t)) {
      const float hx = p0.x + t * (p1.x - p0.x), hy = p0.y + t * (p1.y - p0.y);
      if (hx <= b.x && hy >= dd.y && hy - c.y <= hx - c.x) {
        *tOut = t;
        return true;
      }
    }
    return false;
  };
  if (p0.x == p1.x && p0.y == p1.y) {
    // A vertical segment meets one cell; one on a chunk's north or east edge
    // (which the walk counts as outside) takes the cell inside the chunk.
    const u32 ci = std::min(MathFloorToUnsigned((p0.x - box.x0) / XY_DIST), CHUNK_SIZE - 1);
    const u32 cj = std::min(MathFloorToUnsigned((box.y1 - p0.y) / XY_DIST), CHUNK_SIZE - 1);
    return cellHit(ci, cj);
  }
  CGridWalker walker;
  const float bounds[4] = {box.x0, box.y0, box.x1, box.y1};
  const u32 cells[2] = {CHUNK_SIZE, CHUNK_SIZE};
  walker.Init(bounds, cells);
  if (!walker.Start({p0.x, p0.y}, {p1.x, p1.y}))
    return false;
  do {
    if (cellHit(walker.m_cell[0], walker.m_cell[1]))
      return true;
  } while (walker.Step());
  return false;
}

}  // namespace

bool TrnChunkWalkStart(const CTerrain* terrain, const TrnVec3& p0, const TrnVec3& p1,
                       CGridWalker* walker) {
  const TrnRectF& r = terrain->mapRect;
  const float bounds[4] = {r.x0, r.y0, r.x1, r.y1};
  const u32 cells[2] = {terrain->gridDims.x, terrain->gridDims.y};
  walker->Init(bounds, cells);
  return walker->Start({p0.x, p0.y}, {p1.x, p1.y});
}

bool TrnIntersectSegmentFraction(const CTerrain* terrain, const TrnVec3& p0, const TrnVec3& p1,
                                 float* fraction) {
  ASSERTMSG(terrain, "terrain");
  *fraction = 0;
  const TrnRectF& r = terrain->mapRect;
  CGridWalker walker;
  if (!TrnChunkWalkStart(terrain, p0, p1, &walker))
    return false;
  const float v[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  float d[3] = {0, 0, 0};
  if (v[0] != 0 || v[1] != 0 || v[2] != 0)
    MathNormalize3Fast(d, v);
  bool water = false;
  float tw = 0;
  if (terrain->flags & 0x1) {
    const GrPlane plane{0, 0, -1, 0};
    float t;
    if (PlaneHit(plane, p0, p1, d, &t)) {
      const float hx = p0.x + t * v[0], hy = p0.y + t * v[1];
      if (hx >= r.x0 && hx < r.x1 && hy >= r.y0 && hy < r.y1) {
        water = true;
        tw = t;
      }
    }
  }
  do {
    float t;
    if (ChunkHit(terrain, walker.m_cell[0], walker.m_cell[1], p0, p1, d, &t)) {
      *fraction = water ? std::min(t, tw) : t;
      return true;
    }
  } while (walker.Step());
  if (water)
    *fraction = tw;
  return water;
}

bool TrnIntersectSegment(const CTerrain* terrain, const TrnVec3& start, const TrnVec3& direction,
                         float* length) {
  ASSERTMSG(terrain, "terrain");
  const float l = std::min(*length, MAX_SEGMENT);
  const TrnVec3 end{start.x + direction.x * l, start.y + direction.y * l,
                    start.z + direction.z * l};
  float t;
  if (!TrnIntersectSegmentFraction(terrain, start, end, &t))
    return false;
  *length = t * l;
  return true;
}

void TrnQueryNormalAt(const CTerrain* terrainPtr, float x, float y, TrnVec3* normal) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  const TrnRectF& r = terrainPtr->mapRect;
  // The cell under the point, clamped into the terrain so that a point on
  // or past the east and south edges reads the last cell.
  auto clampCells = [](float v, u32 cells) {
    return !(v >= 0.0f) ? 0.0f : std::min(v, static_cast<float>(cells));  // NaN reads cell 0
  };
  const float fx = clampCells((x - r.x0) / XY_DIST, terrainPtr->dims.x);
  const float fy = clampCells((r.y1 - y) / XY_DIST, terrainPtr->dims.y);
  const u32 i = std::min(static_cast<u32>(fx), terrainPtr->dims.x - 1);
  const u32 j = std::min(static_cast<u32>(fy), terrainPtr->dims.y - 1);
  const float dx = (fx - static_cast<float>(i)) * XY_DIST;
  const float dy = (fy - static_cast<float>(j)) * XY_DIST;
  const float a = terrainPtr->Height(i, j), b = terrainPtr->Height(i + 1, j);
  const float c = terrainPtr->Height(i, j + 1), d = terrainPtr->Height(i + 1, j + 1);
  // The triangle that holds the point: (B, D, C) past the B-C diagonal.
  const float v[3] = {dx + dy > XY_DIST ? d - c : b - a, dx + dy > XY_DIST ? b - d : a - c,
                      -XY_DIST};
  float n[3];
  MathNormalize3Fast(n, v);
  *normal = {n[0], n[1], n[2]};
}

void TrnQueryNormal(const CTerrain* terrainPtr, const TrnCircle& circle, TrnVec3* normal) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  ASSERTMSG(circle.radius >= 0, "circle.radius >= 0");
  const float rad = circle.radius;
  if (rad < XY_DIST) {
    TrnQueryNormalAt(terrainPtr, circle.x, circle.y, normal);
    return;
  }
  const TrnRectF& r = terrainPtr->mapRect;
  const float left = std::max(circle.x - rad, r.x0), right = std::min(circle.x + rad, r.x1);
  const float bottom = std::max(circle.y - rad, r.y0), top = std::min(circle.y + rad, r.y1);
  if (!(left < right && bottom < top)) {
    // A circle off the map: the normal of the nearest cell.
    TrnQueryNormalAt(terrainPtr, circle.x, circle.y, normal);
    return;
  }
  u32 i0 = std::max(1u, MathFloorToUnsigned((left - r.x0) / XY_DIST));
  u32 i1 = MathCeilToUnsigned((right - r.x0) / XY_DIST);
  u32 j0 = std::max(1u, MathFloorToUnsigned((r.y1 - top) / XY_DIST));
  u32 j1 = MathCeilToUnsigned((r.y1 - bottom) / XY_DIST);
  i1 = std::min(i1, terrainPtr->dims.x);
  j1 = std::min(j1, terrainPtr->dims.y);
  if (i1 == terrainPtr->dims.x)
    i1 = terrainPtr->dims.x - 1;
  if (j1 == terrainPtr->dims.y)
    j1 = terrainPtr->dims.y - 1;
  if (i0 >= i1 || j0 >= j1) {
    TrnQueryNormalAt(terrainPtr, circle.x, circle.y, normal);
    return;
  }
  float sum[3] = {0, 0, 0};
  const float r2 = rad * rad;
  for (u32 j = j0; j < j1; ++j)
    for (u32 i = i0; i < i1; ++i) {
      const float dx = r.x0 + XY_DIST * static_cast<float>(i) - circle.x;
      const float dy = r.y1 - XY_DIST * static_cast<float>(j) - circle.y;
      const float w = 1.0f - (dx * dx + dy * dy) / r2;
      if (w < 0)
        continue;
      const float hr = terrainPtr->Height(i + 1, j), hl = terrainPtr->Height(i - 1, j);
      const float hu = terrainPtr->Height(i, j - 1), hd = terrainPtr->Height(i, j + 1);
      const float v[3] = {192.0f * (hr - hl), 192.0f * (hu - hd), -36864.0f};
      float n[3];
      MathNormalize3Fast(n, v);
      for (u32 k = 0; k < 3; ++k)
        sum[k] += w * n[k];
    }
  float len2 = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
  if (!(len2 > 0)) {
    TrnQueryNormalAt(terrainPtr, circle.x, circle.y, normal);
    return;
  }
  MathFastRsqrt(&len2);
  *normal = {sum[0] * len2, sum[1] * len2, sum[2] * len2};
}

void TrnGetElementDims(u32 element, float dims[2]) {
  switch (element) {
    case 0:
      dims[0] = dims[1] = CHUNK_WORLD_SIZE;
      break;
    case 1:
      dims[0] = dims[1] = XY_DIST;
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'element'");
      dims[0] = dims[1] = 0;
  }
}

bool TrnWorldToVertex(const CTerrain* terrainPtr, float x, float y, TrnChunkCoord* coord) {
  ASSERTMSG(coord, "coord");
  const float dx = x - terrainPtr->mapRect.x0, dy = terrainPtr->mapRect.y1 - y;
  const float half = XY_DIST / 2;
  if (!(dx >= -half && dy >= -half && dx < static_cast<float>(terrainPtr->dims.x) * XY_DIST + half &&
        dy < static_cast<float>(terrainPtr->dims.y) * XY_DIST + half))
    return false;
  coord->x = static_cast<u32>(std::max(0, MathRoundToInt(dx / XY_DIST)));
  coord->y = static_cast<u32>(std::max(0, MathRoundToInt(dy / XY_DIST)));
  return true;
}

bool TrnWorldToVertexRect(const CTerrain* terrain, const TrnRectF& worldRect, u32 alignment,
                          TrnRect* vertexRect, TrnChunkCoord* centre, TrnChunkCoord* counts) {
  ASSERTMSG(terrain, "terrain");
  ASSERTMSG(vertexRect, "vertexRect");
  ASSERTMSG(worldRect.x1 >= worldRect.x0, "worldRect.x1 >= worldRect.x0");
  ASSERTMSG(worldRect.y1 >= worldRect.y0, "worldRect.y1 >= worldRect.y0");
  ASSERTMSG(MathBitCount(alignment) == 1, "MathBitCount(alignment) == 1");
  const TrnRectF& m = terrain->mapRect;
  // Snapped around its centre to whole cells of the world grid.
  const float hx = (worldRect.x1 - worldRect.x0) / 2, hy = (worldRect.y1 - worldRect.y0) / 2;
  const float cx = static_cast<float>(MathRoundToInt((worldRect.x0 + hx) / XY_DIST)) * XY_DIST;
  const float cy = static_cast<float>(MathRoundToInt((worldRect.y0 + hy) / XY_DIST)) * XY_DIST;
  const float left = cx - hx, right = cx + hx, bottom = cy - hy, top = cy + hy;
  if (counts)
    *counts = {static_cast<u32>(MathRoundToInt(right / XY_DIST) - MathRoundToInt(left / XY_DIST) + 1),
               static_cast<u32>(MathRoundToInt(top / XY_DIST) - MathRoundToInt(bottom / XY_DIST) + 1)};
  // Clipped to the map; a rectangle beside it leaves an empty one.
  const float l = std::max(left, m.x0), r = std::min(right, m.x1);
  const float b = std::max(bottom, m.y0), t = std::min(top, m.y1);
  if (!(l <= r && b <= t)) {
    *vertexRect = {0, 0, 0, 0};
  } else {
    *vertexRect = {MathRoundToUnsigned((l - m.x0) / XY_DIST), MathRoundToUnsigned((m.y1 - t) / XY_DIST),
                   MathRoundToUnsigned((r - m.x0) / XY_DIST) + 1,
                   MathRoundToUnsigned((m.y1 - b) / XY_DIST) + 1};
  }
  if (alignment > 1) {
    vertexRect->x0 &= ~(alignment - 1);
    vertexRect->y0 &= ~(alignment - 1);
    vertexRect->x1 = std::min((vertexRect->x1 + alignment - 1) & ~(alignment - 1), terrain->dims.x);
    vertexRect->y1 = std::min((vertexRect->y1 + alignment - 1) & ~(alignment - 1), terrain->dims.y);
  }
  if (centre)
    *centre = {static_cast<u32>(std::max(0, MathRoundToInt((cx - m.x0) / XY_DIST))),
               static_cast<u32>(std::max(0, MathRoundToInt((m.y1 - cy) / XY_DIST)))};
  return vertexRect->x0 < vertexRect->x1 && vertexRect->y0 < vertexRect->y1;
}

void TrnGetVertexRect(TrnRect* rect, const CTerrain* terrainPtr) {
  *rect = {0, 0, terrainPtr->dims.x + 1, terrainPtr->dims.y + 1};
}

}  // namespace ITerrain
