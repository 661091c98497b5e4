#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/map/terrain/trnvec.h"

namespace ITerrain {
namespace {

using Pt = TrnV3;

bool InsideCircle(Pt p, float r2) {
  return p.x * p.x + p.y * p.y < r2;
}

// O (in the frame of p) lies inside the triangle when it is on the inner
// side of every edge.
bool PointInTriangle(const Pt p[3], float ox, float oy) {
  for (u32 k = 0; k < 3; ++k) {
    Pt a = p[k], b = p[(k + 1) % 3];
    float cz = (b.x - a.x) * (oy - a.y) - (b.y - a.y) * (ox - a.x);
    if (cz > 0)
      return false;
  }
  return true;
}

// Tests one triangle (x, y relative to the circle's centre) against the
// circle; lowers *altitude and adds to *normalSum when given.
bool TestTriangle(const Pt p[3], float r, float* altitude, TrnVec3* normalSum) {
  const float r2 = r * r;
  float m = std::numeric_limits<float>::infinity();
  bool touched = false;
  for (u32 k = 0; k < 3; ++k) {
    Pt s = p[k], e = p[(k + 1) % 3];
    Pt v = TrnSub(e, s);
    if (InsideCircle(s, r2) && InsideCircle(e, r2)) {
      m = std::fmin(m, std::fmin(s.z, e.z));
      touched = true;
      continue;
    }
    float a = v.x * v.x + v.y * v.y;
    float b = 2 * (s.x * v.x + s.y * v.y);
    float c = s.x * s.x + s.y * s.y - r2;
    float disc = b * b - 4 * a * c;
    if (disc < 0 || a == 0)
      continue;
    float root = std::sqrt(disc);
    for (float t : {(-b + root) / (2 * a), (-b - root) / (2 * a)}) {
      if (t >= 0 && t <= 1) {
        m = std::fmin(m, s.z + t * v.z);
        touched = true;
      }
    }
  }
  Pt n = TrnCross(TrnSub(p[2], p[1]), TrnSub(p[0], p[1]));
  float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  MathFastRsqrt(&len2);
  n = {n.x * len2, n.y * len2, n.z * len2};
  bool vertexInside = false;
  if (!touched) {
    for (u32 k = 0; k < 3; ++k)
      vertexInside = vertexInside || InsideCircle(p[k], r2);
    if (vertexInside) {
      if (altitude)
        *altitude = std::fmin(*altitude, std::fmin(p[0].z, std::fmin(p[1].z, p[2].z)));
    } else if (!PointInTriangle(p, 0, 0)) {
      return false;
    }
  }
  if (altitude && !vertexInside) {
    *altitude = std::fmin(*altitude, m);
    float d = -(n.x * p[0].x + n.y * p[0].y + n.z * p[0].z);
    if (n.x == 0 && n.y == 0) {
      *altitude = std::fmin(*altitude, p[0].z);
    } else {
      float g = std::sqrt(n.x * n.x + n.y * n.y);
      float z1 = -(d + r * g) / n.z, z2 = -(d - r * g) / n.z;
      float sign = z1 < z2 ? 1.0f : -1.0f;
      float qz = std::fmin(z1, z2);
      float qx = sign * r * n.x / g, qy = sign * r * n.y / g;
      if (!touched || PointInTriangle(p, qx, qy))
        *altitude = std::fmin(*altitude, qz);
    }
  }
  if (normalSum) {
    normalSum->x += n.x;
    normalSum->y += n.y;
    normalSum->z += n.z;
  }
  return true;
}

// The cells of a circle, clipped to the map: columns col0 .. col1 - 1 and
// rows row0 .. row1 - 1. False when the circle misses the terrain.
struct CellRect {
  u32 col0, col1, row0, row1;
};

bool CircleCells(const CTerrain* terrain, const TrnCircle& circle, float r, CellRect* cells) {
  const TrnRectF& rect = terrain->mapRect;
  float L = std::fmax(circle.x - r, rect.x0), R = std::fmin(circle.x + r, rect.x1);
  float B = std::fmax(circle.y - r, rect.y0), T = std::fmin(circle.y + r, rect.y1);
  if (!(L < R) || !(B < T))
    return false;
  cells->col0 = MathFloorToUnsigned((L - rect.x0) / XY_DIST);
  cells->col1 = std::min(MathCeilToUnsigned((R - rect.x0) / XY_DIST), terrain->dims.x);
  cells->row0 = MathFloorToUnsigned((rect.y1 - T) / XY_DIST);
  cells->row1 = std::min(MathCeilToUnsigned((rect.y1 - B) / XY_DIST), terrain->dims.y);
  return true;
}

// Vertex (i, j) relative to the circle's centre in x and y.
Pt RelativeVertex(const CTerrain* terrain, const TrnCircle& circle, u32 i, u32 j) {
  return {terrain->mapRect.x0 + XY_DIST * static_cast<float>(i) - circle.x,
          terrain->mapRect.y1 - XY_DIST * static_cast<float>(j) - circle.y,
          terrain->Height(i, j)};
}

// The full-resolution triangles of the cells of chunk (cx, cy) that are
// also in the circle's cells, row by row.
bool FullResolutionChunk(const CTerrain* terrain, const TrnCircle& circle, float r,
                         const CellRect& cells, u32 cx, u32 cy, float* altitude,
                         TrnVec3* normalSum) {
  bool found = false;
  const u32 ry0 = std::max(cells.row0, cy * 32), ry1 = std::min(cells.row1, cy * 32 + 32);
  const u32 cx0 = std::max(cells.col0, cx * 32), cx1 = std::min(cells.col1, cx * 32 + 32);
  for (u32 j = ry0; j < ry1; ++j) {
    for (u32 i = cx0; i < cx1; ++i) {
      const Pt a = RelativeVertex(terrain, circle, i, j);
      const Pt b = RelativeVertex(terrain, circle, i + 1, j);
      const Pt c = RelativeVertex(terrain, circle, i, j + 1);
      const Pt d = RelativeVertex(terrain, circle, i + 1, j + 1);
      const Pt abc[3] = {a, b, c};
      const Pt bdc[3] = {b, d, c};
      found |= TestTriangle(abc, r, altitude, normalSum);
      found |= TestTriangle(bdc, r, altitude, normalSum);
    }
  }
  return found;
}

// The water plane rule and the neutral answer: ground below z = 0 under a
// terrain with creation flag 0x1 answers the plane; nothing found answers 0.
bool Finish(const CTerrain* terrain, bool found, float* altitude, TrnVec3* normal) {
  if (altitude) {
    if (*altitude > 0 && (terrain->flags & 0x1)) {
      *altitude = 0;
      if (normal)
        *normal = {0, 0, -1};
      return true;
    }
    if (!found)
      *altitude = 0;
  }
  return found;
}

// Box b of a chunk against the circle, in coordinates relative to its
// centre. A box whose corners all lie inside is covered: it lowers the
// altitude by its highest ground (a cell by its corners, a larger box by
// its peak vertex) and is not descended.
enum class BoxHit { MISS, TOUCH, COVERED };

BoxHit TestBox(const CTerrain* terrain, const CChunk* chunk, const TrnCircle& circle, float r,
               u32 box, float* altitude) {
  const TrnTableSet& t = TrnTables();
  const u32 bx = t.boxOrigin[box].x, by = t.boxOrigin[box].y, s = t.boxSize[box];
  const float left = chunk->west + XY_DIST * static_cast<float>(bx) - circle.x;
  const float top = chunk->north - XY_DIST * static_cast<float>(by) - circle.y;
  const float right = left + XY_DIST * static_cast<float>(s);
  const float bottom = top - XY_DIST * static_cast<float>(s);
  const float r2 = r * r;
  const bool inside[4] = {InsideCircle({left, top, 0}, r2), InsideCircle({right, top, 0}, r2),
                          InsideCircle({left, bottom, 0}, r2),
                          InsideCircle({right, bottom, 0}, r2)};
  const u32 i0 = chunk->x * CHUNK_SIZE + bx, j0 = chunk->y * CHUNK_SIZE + by;
  if (inside[0] && inside[1] && inside[2] && inside[3]) {
    if (s == 1) {
      *altitude = std::fmin(*altitude, std::fmin(std::fmin(terrain->Height(i0, j0),
                                                           terrain->Height(i0 + 1, j0)),
                                                 std::fmin(terrain->Height(i0, j0 + 1),
                                                           terrain->Height(i0 + 1, j0 + 1))));
    } else {
      const TrnXY peak = t.vertCoord[chunk->boxData->peaks[box]];
      *altitude = std::fmin(*altitude, terrain->Height(chunk->x * CHUNK_SIZE + peak.x,
                                                       chunk->y * CHUNK_SIZE + peak.y));
    }
    return BoxHit::COVERED;
  }
  if (inside[0] || inside[1] || inside[2] || inside[3])
    return BoxHit::TOUCH;
  return std::fmin(right, r) > std::fmax(left, -r) && std::fmax(bottom, -r) < std::fmin(top, r)
             ? BoxHit::TOUCH
             : BoxHit::MISS;
}

// Triangle n of leaf box b, relative to the circle's centre, in the
// winding of the full-resolution triangles.
void LodTriangle(const CTerrain* terrain, const CChunk* chunk, const TrnCircle& circle, u32 box,
                 u32 node, Pt p[3]) {
  const TrnTableSet& t = TrnTables();
  const u32 shift = CHUNK_SIZE_LOG2 - static_cast<u32>(__builtin_ctz(t.boxSize[box]));
  for (u32 k = 0; k < 3; ++k) {
    const TrnXY v = t.vertCoord[t.triVerts[node][k]];
    p[k] = RelativeVertex(terrain, circle,
                          chunk->x * CHUNK_SIZE + t.boxOrigin[box].x + (v.x >> shift),
                          chunk->y * CHUNK_SIZE + t.boxOrigin[box].y + (v.y >> shift));
  }
  // (A, B, C) of a cell turns clockwise seen from above with y north.
  if ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x) > 0)
    std::swap(p[1], p[2]);
}

// The triangles of a leaf box the level of detail currently shows; split
// triangles are only tested for touching.
bool LodLeaf(const CTerrain* terrain, const CChunk* chunk, const CBoxMap& map,
             const TrnCircle& circle, float r, u32 box, float* altitude) {
  u16* stack = static_cast<u16*>(TrnStackGet(1));
  constexpr u32 CAPACITY = TRN_STACK_BYTES / sizeof(u16);
  u32 depth = 0;
  stack[depth++] = 1;
  stack[depth++] = 0;
  bool found = false;
  while (depth) {
    const u32 node = stack[--depth];
    const bool split = map.IsTriSplit(box, node);
    Pt p[3];
    LodTriangle(terrain, chunk, circle, box, node, p);
    if (!TestTriangle(p, r, split ? nullptr : altitude, nullptr))
      continue;
    if (split) {
      ASSERT(depth + 2 <= CAPACITY);
      stack[depth++] = static_cast<u16>(2 * node + 3);
      stack[depth++] = static_cast<u16>(2 * node + 2);
    } else {
      found = true;
    }
  }
  return found;
}

// The boxes of a built chunk the circle touches, down to the leaves of
// its current split map.
bool LodChunk(const CTerrain* terrain, const CChunk* chunk, const TrnCircle& circle, float r,
              float* altitude) {
  const CBoxMap& map = chunk->boxMaps[chunk->current];
  u16* stack = static_cast<u16*>(TrnStackGet(0));
  constexpr u32 CAPACITY = TRN_STACK_BYTES / sizeof(u16);
  u32 depth = 0;
  if (map.IsBoxSplit(0)) {
    for (u32 c = 4; c >= 1; --c)
      stack[depth++] = static_cast<u16>(c);
  } else {
    stack[depth++] = 0;
  }
  bool found = false;
  while (depth) {
    const u32 box = stack[--depth];
    const BoxHit hit = TestBox(terrain, chunk, circle, r, box, altitude);
    if (hit == BoxHit::MISS)
      continue;
    if (hit == BoxHit::COVERED) {
      found = true;
      continue;
    }
    if (box < SPLITTABLE_BOXES && map.IsBoxSplit(box)) {
      ASSERT(depth + 4 <= CAPACITY);
      for (u32 c = 4; c >= 1; --c)
        stack[depth++] = static_cast<u16>(4 * box + c);
      continue;
    }
    found |= LodLeaf(terrain, chunk, map, circle, r, box, altitude);
  }
  return found;
}

}  // namespace

bool TrnQueryAltitude(const CTerrain* terrain, const TrnCircle& circle, float* altitude,
                      TrnVec3* normal) {
  ASSERT(terrain);
  ASSERT(circle.radius >= 0);
  const float r = circle.radius > 1 ? circle.radius : 1;
  CellRect cells;
  if (!CircleCells(terrain, circle, r, &cells)) {
    if (altitude)
      *altitude = 0;
    if (normal)
      *normal = {0, 0, 0};
    return false;
  }
  if (altitude)
    *altitude = std::numeric_limits<float>::infinity();
  TrnVec3 sum{0, 0, 0};
  bool found = false;
  for (u32 cy = cells.row0 / 32; cy < (cells.row1 + 31) / 32; ++cy)
    for (u32 cx = cells.col0 / 32; cx < (cells.col1 + 31) / 32; ++cx)
      found |= FullResolutionChunk(terrain, circle, r, cells, cx, cy, altitude,
                                   normal ? &sum : nullptr);
  if (normal) {
    float len2 = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z;
    if (found && len2 > 0) {
      MathFastRsqrt(&len2);
      *normal = {sum.x * len2, sum.y * len2, sum.z * len2};
    } else {
      *normal = {0, 0, 0};
    }
  }
  return Finish(terrain, found, altitude, normal);
}

bool TrnQueryAltitudeLod(CTerrain* terrainPtr, const TrnCircle& circle, float* altitude) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  ASSERTMSG(circle.radius >= 0, "circle.radius >= 0");
  float local = 0;
  if (!altitude)
    altitude = &local;
  const float r = circle.radius > 1 ? circle.radius : 1;
  CellRect cells;
  if (!CircleCells(terrainPtr, circle, r, &cells)) {
    *altitude = 0;
    return false;
  }
  // Walk stacks 0 (boxes) and 1 (triangles) for the query's duration.
  const TrnStackHold boxes(0), triangles(1);
  *altitude = std::numeric_limits<float>::infinity();
  bool found = false;
  for (u32 cy = cells.row0 / 32; cy < (cells.row1 + 31) / 32; ++cy) {
    for (u32 cx = cells.col0 / 32; cx < (cells.col1 + 31) / 32; ++cx) {
      CChunk* chunk = terrainPtr->chunks.GetChunk({cx, cy});
      if (chunk)
        RunUntilTriangulated(terrainPtr, chunk, 3);
      if (chunk && chunk->IsBuilt() && chunk->boxData)
        found |= LodChunk(terrainPtr, chunk, circle, r, altitude);
      else
        found |= FullResolutionChunk(terrainPtr, circle, r, cells, cx, cy, altitude, nullptr);
    }
  }
  return Finish(terrainPtr, found, altitude, nullptr);
}

}  // namespace ITerrain
