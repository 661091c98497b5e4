// Terrain triangles under a shape, as the level of detail draws them: the
// overlay circle and quad (collected into a position-only geoset that is
// rebuilt only when its vertices change) and the ground profile under a
// segment.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grgeoset.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/services/spatial/gridwalker.h"

namespace ITerrain {
namespace {

// The module's overlay vertices; three make a triangle.
std::vector<TrnVec3> s_overlay;

// The line query's profile and the triangles of one chunk it reads.
std::vector<TrnVec3> s_line;
std::vector<TrnVec3> s_tris;

// At most this many vertices fit one 16-bit index list.
constexpr u32 MAX_OVERLAY_VERTICES = 16383;

struct Pt2 {
  float x, y;
};

// What an overlay shape tests: a box of cells (world rectangle) and a
// triangle (world corners).
struct Shape {
  virtual bool TouchesBox(float left, float bottom, float right, float top) const = 0;
  virtual bool TouchesTriangle(const TrnVec3 p[3]) const = 0;
  virtual ~Shape() = default;
};

bool InsideTriangle(const TrnVec3 p[3], Pt2 o) {
  // Either winding: the point is on the same side of (or on) every edge.
  bool neg = false, pos = false;
  for (u32 k = 0; k < 3; ++k) {
    const TrnVec3& a = p[k];
    const TrnVec3& b = p[(k + 1) % 3];
    const float z = (b.x - a.x) * (o.y - a.y) - (b.y - a.y) * (o.x - a.x);
    neg |= z < 0;
    pos |= z > 0;
  }
  return !(neg && pos);
}

struct Circle final : Shape {
  float cx, cy, r;
  bool TouchesBox(float left, float bottom, float right, float top) const override {
    return std::max(left, cx - r) < std::min(right, cx + r) &&
           std::max(bottom, cy - r) < std::min(top, cy + r);
  }
  bool TouchesTriangle(const TrnVec3 p[3]) const override {
    const float r2 = r * r;
    for (u32 k = 0; k < 3; ++k) {
      const float dx = p[k].x - cx, dy = p[k].y - cy;
      if (dx * dx + dy * dy < r2)
        return true;
    }
    if (InsideTriangle(p, {cx, cy}))
      return true;
    for (u32 k = 0; k < 3; ++k) {
      const float origin[2] = {p[k].x, p[k].y};
      const float dir[2] = {p[(k + 1) % 3].x - p[k].x, p[(k + 1) % 3].y - p[k].y};
      const float centre[2] = {cx, cy};
      if (MathIntersectSegmentCircle(origin, dir, centre, r))
        return true;
    }
    return false;
  }
};

struct Quad final : Shape {
  Pt2 q[4];
  // Strictly right of every edge a -> b (clockwise with y north).
  bool Inside(Pt2 p) const {
    for (u32 k = 0; k < 4; ++k) {
      const Pt2 a = q[k], b = q[(k + 1) % 4];
      if (!((b.y - a.y) * (p.x - a.x) > (p.y - a.y) * (b.x - a.x)))
        return false;
    }
    return true;
  }
  bool TouchesBox(float left, float bottom, float right, float top) const override {
    for (u32 k = 0; k < 4; ++k) {
      const Pt2 a = q[k], b = q[(k + 1) % 4];
      // Slab test of the edge against the box, inclusive.
      float t0 = 0, t1 = 1;
      const float d[2] = {b.x - a.x, b.y - a.y}, o[2] = {a.x, a.y};
      const float lo[2] = {left, bottom}, hi[2] = {right, top};
      bool miss = false;
      for (u32 axis = 0; axis < 2 && !miss; ++axis) {
        if (d[axis] == 0) {
          miss = o[axis] < lo[axis] || o[axis] > hi[axis];
          continue;
        }
        float ta = (lo[axis] - o[axis]) / d[axis], tb = (hi[axis] - o[axis]) / d[axis];
        if (ta > tb)
          std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        miss = t0 > t1;
      }
      if (!miss)
        return true;
    }
    return Inside({right, top});
  }
  bool TouchesTriangle(const TrnVec3 p[3]) const override {
    for (u32 k = 0; k < 4; ++k) {
      const float qa[2] = {q[k].x, q[k].y};
      const float qd[2] = {q[(k + 1) % 4].x - q[k].x, q[(k + 1) % 4].y - q[k].y};
      for (u32 e = 0; e < 3; ++e) {
        const float ta[2] = {p[e].x, p[e].y};
        const float td[2] = {p[(e + 1) % 3].x - p[e].x, p[(e + 1) % 3].y - p[e].y};
        if (MathSegmentsIntersect2(qa, qd, ta, td))
          return true;
      }
    }
    return InsideTriangle(p, q[0]) || Inside({p[0].x, p[0].y});
  }
};

// A 2-D segment from a to a + d.
struct Segment final : Shape {
  Pt2 a, d;
  bool TouchesBox(float left, float bottom, float right, float top) const override {
    float t0 = 0, t1 = 1;
    const float o[2] = {a.x, a.y}, dd[2] = {d.x, d.y};
    const float lo[2] = {left, bottom}, hi[2] = {right, top};
    for (u32 axis = 0; axis < 2; ++axis) {
      if (dd[axis] == 0) {
        if (o[axis] < lo[axis] || o[axis] > hi[axis])
          return false;
        continue;
      }
      float ta = (lo[axis] - o[axis]) / dd[axis], tb = (hi[axis] - o[axis]) / dd[axis];
      if (ta > tb)
        std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      if (t0 > t1)
        return false;
    }
    return true;
  }
  bool TouchesTriangle(const TrnVec3 p[3]) const override {
    if (InsideTriangle(p, a) || InsideTriangle(p, {a.x + d.x, a.y + d.y}))
      return true;
    const float sa[2] = {a.x, a.y}, sd[2] = {d.x, d.y};
    for (u32 e = 0; e < 3; ++e) {
      const float ta[2] = {p[e].x, p[e].y};
      const float td[2] = {p[(e + 1) % 3].x - p[e].x, p[(e + 1) % 3].y - p[e].y};
      if (MathSegmentsIntersect2(sa, sd, ta, td))
        return true;
    }
    return false;
  }
};

TrnVec3 Vertex(const CTerrain* terrain, u32 i, u32 j) {
  return {terrain->mapRect.x0 + XY_DIST * static_cast<float>(i),
          terrain->mapRect.y1 - XY_DIST * static_cast<float>(j), terrain->Height(i, j)};
}

// The triangles the level of detail currently shows in a built chunk.
void CollectCurrent(const CTerrain* terrain, const CChunk* chunk, const Shape& shape,
                    std::vector<TrnVec3>* out) {
  const TrnTableSet& t = TrnTables();
  const CBoxMap& map = chunk->boxMaps[chunk->current];
  const u32 bx = chunk->x * CHUNK_SIZE, by = chunk->y * CHUNK_SIZE;
  u32 boxes[64];
  u32 depth = 0;
  auto boxTouches = [&](u32 b) {
    const float left = chunk->west + XY_DIST * t.boxOrigin[b].x;
    const float top = chunk->north - XY_DIST * t.boxOrigin[b].y;
    const float side = XY_DIST * t.boxSize[b];
    return shape.TouchesBox(left, top - side, left + side, top);
  };
  if (map.IsBoxSplit(0)) {
    for (u32 c = 4; c >= 1; --c)
      boxes[depth++] = c;
  } else {
    boxes[depth++] = 0;
  }
  while (depth) {
    const u32 b = boxes[--depth];
    if (!boxTouches(b))
      continue;
    if (b < SPLITTABLE_BOXES && map.IsBoxSplit(b)) {
      for (u32 c = 4; c >= 1; --c)
        boxes[depth++] = 4 * b + c;
      continue;
    }
    // A leaf box: its triangle tree, node 0 taken first.
    const u32 shift = CHUNK_SIZE_LOG2 - static_cast<u32>(__builtin_ctz(t.boxSize[b]));
    u32 nodes[2 * TRI_LEVELS + 2];
    u32 nd = 0;
    nodes[nd++] = 1;
    nodes[nd++] = 0;
    while (nd) {
      const u32 n = nodes[--nd];
      TrnVec3 p[3];
      for (u32 k = 0; k < 3; ++k) {
        const TrnXY v = t.vertCoord[t.triVerts[n][k]];
        p[k] = Vertex(terrain, bx + t.boxOrigin[b].x + (v.x >> shift),
                      by + t.boxOrigin[b].y + (v.y >> shift));
      }
      if (!shape.TouchesTriangle(p))
        continue;
      if (map.IsTriSplit(b, n)) {
        nodes[nd++] = 2 * n + 3;
        nodes[nd++] = 2 * n + 2;
      } else {
        out->insert(out->end(), p, p + 3);
      }
    }
  }
}

// Whole cells of a chunk without a record: A, B, C and D, B, C.
void CollectCells(const CTerrain* terrain, u32 cx, u32 cy, const Shape& shape,
                  std::vector<TrnVec3>* out) {
  const TrnTableSet& t = TrnTables();
  const float west = terrain->mapRect.x0 + CHUNK_WORLD_SIZE * static_cast<float>(cx);
  const float north = terrain->mapRect.y1 - CHUNK_WORLD_SIZE * static_cast<float>(cy);
  u32 boxes[64];
  u32 depth = 0;
  for (u32 c = 4; c >= 1; --c)
    boxes[depth++] = c;
  while (depth) {
    const u32 b = boxes[--depth];
    const float left = west + XY_DIST * t.boxOrigin[b].x;
    const float top = north - XY_DIST * t.boxOrigin[b].y;
    const float side = XY_DIST * t.boxSize[b];
    if (!shape.TouchesBox(left, top - side, left + side, top))
      continue;
    if (t.boxSize[b] > 1) {
      for (u32 c = 4; c >= 1; --c)
        boxes[depth++] = 4 * b + c;
      continue;
    }
    const u32 i = cx * CHUNK_SIZE + t.boxOrigin[b].x, j = cy * CHUNK_SIZE + t.boxOrigin[b].y;
    const TrnVec3 a = Vertex(terrain, i, j), bb = Vertex(terrain, i + 1, j);
    const TrnVec3 c = Vertex(terrain, i, j + 1), d = Vertex(terrain, i + 1, j + 1);
    out->insert(out->end(), {a, bb, c, d, bb, c});
  }
}

// The chunk rectangle under a world rectangle, within the active one.
TrnRect ChunkRect(const CTerrain* terrain, float x0, float y0, float x1, float y1) {
  const TrnRectF& m = terrain->mapRect;
  TrnRect r{MathFloorToUnsigned((x0 - m.x0) / CHUNK_WORLD_SIZE),
            MathFloorToUnsigned((m.y1 - y1) / CHUNK_WORLD_SIZE),
            MathCeilToUnsigned((x1 - m.x0) / CHUNK_WORLD_SIZE),
            MathCeilToUnsigned((m.y1 - y0) / CHUNK_WORLD_SIZE)};
  const TrnRect& a = terrain->update->active;
  r.x0 = std::max(r.x0, a.x0);
  r.y0 = std::max(r.y0, a.y0);
  r.x1 = std::min(r.x1, a.x1);
  r.y1 = std::min(r.y1, a.y1);
  return r;
}

void Collect(CTerrain* terrain, TrnRect rect, const Shape& shape) {
  s_overlay.clear();
  for (u32 y = rect.y0; y < rect.y1; ++y)
    for (u32 x = rect.x0; x < rect.x1; ++x) {
      CChunk* chunk = terrain->chunks.GetChunk({x, y});
      if (chunk) {
        RunUntilTriangulated(terrain, chunk, 3);
        if (chunk->IsBuilt()) {
          CollectCurrent(terrain, chunk, shape, &s_overlay);
          continue;
        }
      }
      CollectCells(terrain, x, y, shape, &s_overlay);
    }
}

void EmptyEnd(HHandle* geoset, u32* key, u32* changed) {
  *key = 0;
  HandleCloseSafe(*geoset);
  *geoset = nullptr;
  *changed = 1;
}

void CommonEnd(HHandle* geoset, u32* key, u32* changed) {
  if (s_overlay.empty()) {
    EmptyEnd(geoset, key, changed);
    return;
  }
  if (s_overlay.size() > MAX_OVERLAY_VERTICES) {
    // One 16-bit index list holds the first whole triangles.
    LogPrintfAnsi(1, "Terrain: overlay of %u vertices limited to %u",
                  static_cast<u32>(s_overlay.size()), MAX_OVERLAY_VERTICES);
    s_overlay.resize(MAX_OVERLAY_VERTICES / 3 * 3);
  }
  const u32 count = static_cast<u32>(s_overlay.size());
  const u32 k = HashData32(s_overlay.data(), s_overlay.size() * sizeof(TrnVec3)) ^ count;
  if (k == *key && *geoset) {
    *changed = 0;
    return;
  }
  *key = k;
  HandleCloseSafe(*geoset);
  std::vector<u16> indices((count + 1) & ~1u);
  for (u32 i = 0; i < count; ++i)
    indices[i] = static_cast<u16>(i);
  *geoset = GrGeosetCreate(count, GR_FVF_POSITION, s_overlay.data(), count, indices.data(), 0);
  *changed = 1;
}

// The overlay of a shape whose bounding box is {x0, y0, x1, y1}: the box
// clipped to the map, its chunks within the active rectangle collected.
void QueryShape(CTerrain* terrain, float x0, float y0, float x1, float y1, const Shape& shape,
                HHandle* geoset, u32* key, u32* changed) {
  const TrnRectF& m = terrain->mapRect;
  x0 = std::max(x0, m.x0);
  x1 = std::min(x1, m.x1);
  y0 = std::max(y0, m.y0);
  y1 = std::min(y1, m.y1);
  if (!(x0 < x1 && y0 < y1)) {
    EmptyEnd(geoset, key, changed);
    return;
  }
  const TrnRect rect = ChunkRect(terrain, x0, y0, x1, y1);
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) {
    EmptyEnd(geoset, key, changed);
    return;
  }
  Collect(terrain, rect, shape);
  CommonEnd(geoset, key, changed);
}

void CheckTerrain(const CTerrain* terrainPtr) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
}

}  // namespace

const std::vector<TrnVec3>& TrnOverlayVertices() {
  return s_overlay;
}

void TrnQueryOverlayCircle(CTerrain* terrainPtr, const TrnCircle& circle, HHandle* geoset,
                           u32* key, u32* changed) {
  CheckTerrain(terrainPtr);
  s_overlay.clear();
  if (!(circle.radius > 0)) {
    EmptyEnd(geoset, key, changed);
    return;
  }
  Circle shape;
  shape.cx = circle.x;
  shape.cy = circle.y;
  shape.r = circle.radius;
  QueryShape(terrainPtr, circle.x - circle.radius, circle.y - circle.radius,
             circle.x + circle.radius, circle.y + circle.radius, shape, geoset, key, changed);
}

void TrnQueryOverlayQuad(CTerrain* terrainPtr, const float quad[4][2], HHandle* geoset, u32* key,
                         u32* changed) {
  CheckTerrain(terrainPtr);
  s_overlay.clear();
  Quad shape;
  float x0 = quad[0][0], x1 = quad[0][0], y0 = quad[0][1], y1 = quad[0][1];
  for (u32 k = 0; k < 4; ++k) {
    shape.q[k] = {quad[k][0], quad[k][1]};
    x0 = std::min(x0, quad[k][0]);
    x1 = std::max(x1, quad[k][0]);
    y0 = std::min(y0, quad[k][1]);
    y1 = std::max(y1, quad[k][1]);
  }
  QueryShape(terrainPtr, x0, y0, x1, y1, shape, geoset, key, changed);
}

void TrnOverlayReleaseScratch() {
  s_overlay.clear();
  s_overlay.shrink_to_fit();
  s_line.clear();
  s_line.shrink_to_fit();
  s_tris.clear();
  s_tris.shrink_to_fit();
}

namespace {

// The height at (x, y) on the plane of a triangle (its x, y not collinear).
float PlaneHeight(const TrnVec3 p[3], float x, float y) {
  const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, az = p[1].z - p[0].z;
  const double bx = p[2].x - p[0].x, by = p[2].y - p[0].y, bz = p[2].z - p[0].z;
  const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  if (nz == 0)
    return p[0].z;
  return static_cast<float>(p[0].z - (nx * (x - p[0].x) + ny * (y - p[0].y)) / nz);
}

struct LinePoint {
  float t;
  TrnVec3 p;
};

// The drawn triangles of a chunk under a shape: the level of detail's when
// the chunk is built, whole cells otherwise.
void ChunkTriangles(CTerrain* terrain, u32 cx, u32 cy, const Shape& shape,
                    std::vector<TrnVec3>* out) {
  out->clear();
  CChunk* chunk = terrain->chunks.GetChunk({cx, cy});
  if (chunk) {
    RunUntilTriangulated(terrain, chunk, 3);
    if (chunk->IsBuilt()) {
      CollectCurrent(terrain, chunk, shape, out);
      return;
    }
  }
  CollectCells(terrain, cx, cy, shape, out);
}

// The drawn ground height at a point of the chunk.
bool DrawnHeight(CTerrain* terrain, u32 cx, u32 cy, float x, float y, float* z) {
  Segment point;
  point.a = {x, y};
  point.d = {0, 0};
  ChunkTriangles(terrain, cx, cy, point, &s_tris);
  for (size_t i = 0; i + 2 < s_tris.size(); i += 3)
    if (InsideTriangle(&s_tris[i], {x, y})) {
      *z = PlaneHeight(&s_tris[i], x, y);
      return true;
    }
  return false;
}

}  // namespace

bool TrnQueryLine(CTerrain* terrainPtr, const TrnVec3& p0, const TrnVec3& p1,
                  std::vector<TrnVec3>* lineVertices) {
  CheckTerrain(terrainPtr);
  ASSERTMSG(lineVertices, "lineVertices");
  const TrnRectF& m = terrainPtr->mapRect;
  CGridWalker walker;
  const bool walked = TrnChunkWalkStart(terrainPtr, p0, p1, &walker);
  s_line.clear();
  if (walked) {
    // Where the segment enters the terrain, on the drawn ground.
    const Pt2 start{walker.m_position.x, walker.m_position.y};
    float z = 0;
    DrawnHeight(terrainPtr, walker.m_cell[0], walker.m_cell[1], start.x, start.y, &z);
    s_line.push_back({start.x, start.y, z});
    Segment seg;
    seg.a = {p0.x, p0.y};
    seg.d = {p1.x - p0.x, p1.y - p0.y};
    std::vector<LinePoint> crossings;
    do {
      const u32 cx = walker.m_cell[0], cy = walker.m_cell[1];
      if (!terrainPtr->chunks.GetChunk({cx, cy}))
        continue;
      ChunkTriangles(terrainPtr, cx, cy, seg, &s_tris);
      // Every crossing of the segment with a triangle edge, in order along
      // the segment; the heights run along the edges.
      crossings.clear();
      const float sa[2] = {seg.a.x, seg.a.y}, sd[2] = {seg.d.x, seg.d.y};
      for (size_t i = 0; i + 2 < s_tris.size(); i += 3)
        for (u32 e = 0; e < 3; ++e) {
          const TrnVec3& a = s_tris[i + e];
          const TrnVec3& b = s_tris[i + (e + 1) % 3];
          const float ea[2] = {a.x, a.y}, ed[2] = {b.x - a.x, b.y - a.y};
          float te, ts;
          if (!MathIntersectLines2(ea, ed, sa, sd, &te, &ts) || te < 0 || te > 1 || ts < 0 ||
              ts > 1)
            continue;
          crossings.push_back({ts, {a.x + te * ed[0], a.y + te * ed[1], a.z + te * (b.z - a.z)}});
        }
      std::sort(crossings.begin(), crossings.end(),
                [](const LinePoint& l, const LinePoint& r) { return l.t < r.t; });
      for (const LinePoint& c : crossings)
        s_line.push_back(c.p);
    } while (walker.Step());
    // The end point, when it lies on a chunk that has a record.
    if (p1.x >= m.x0 && p1.x < m.x1 && p1.y > m.y0 && p1.y <= m.y1) {
      const u32 cx = std::min(MathFloorToUnsigned((p1.x - m.x0) / CHUNK_WORLD_SIZE),
                              terrainPtr->gridDims.x - 1);
      const u32 cy = std::min(MathFloorToUnsigned((m.y1 - p1.y) / CHUNK_WORLD_SIZE),
                              terrainPtr->gridDims.y - 1);
      float z = 0;
      if (terrainPtr->chunks.GetChunk({cx, cy}) &&
          DrawnHeight(terrainPtr, cx, cy, p1.x, p1.y, &z))
        s_line.push_back({p1.x, p1.y, z});
    }
  }
  // Near-duplicates (shared edges, corners) are dropped; the last stays.
  if (s_line.size() <= 2) {
    lineVertices->insert(lineVertices->end(), s_line.begin(), s_line.end());
  } else {
    for (size_t i = 0; i + 1 < s_line.size(); ++i) {
      const TrnVec3 &a = s_line[i], &b = s_line[i + 1];
      if (std::fabs(a.x - b.x) > 0.1f || std::fabs(a.y - b.y) > 0.1f || std::fabs(a.z - b.z) > 0.1f)
        lineVertices->push_back(a);
    }
    lineVertices->push_back(s_line.back());
  }
  if (lineVertices->size() < 2)
    *lineVertices = {{p0.x, p0.y, 0}, {p1.x, p1.y, 0}};
  return walked;
}

}  // namespace ITerrain
