// Terrain triangles under a shape, as the level of detail draws them: the
// overlay circle and quad (collected into a position-only geoset that is
// rebuilt only when its vertices change) and the ground profile under a
// segment, walked from triangle to triangle.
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

// The line query's profile.
std::vector<TrnVec3> s_line;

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
}

namespace {

// ---- the line query: a walk from triangle to triangle ----

constexpr u32 LINE_STEPS = 1000;          // steps in one chunk before the walk is a fault
constexpr float LINE_MIN_REMAINING = 10;  // squared length left below which a chunk's walk ends
constexpr float COLLINEAR = 0.0001f;

struct LineTriangle {
  u32 box, node;
  bool operator==(const LineTriangle&) const = default;
};

// Corner k of triangle `node` of leaf box `box`, in cells of the chunk.
TrnXY TriangleCorner(u32 box, u32 node, u32 k) {
  const TrnTableSet& t = TrnTables();
  const u32 shift = CHUNK_SIZE_LOG2 - static_cast<u32>(__builtin_ctz(t.boxSize[box]));
  const TrnXY v = t.vertCoord[t.triVerts[node][k]];
  return {static_cast<u8>(t.boxOrigin[box].x + (v.x >> shift)),
          static_cast<u8>(t.boxOrigin[box].y + (v.y >> shift))};
}

// A local position (x east, y south, from the chunk's north-west corner)
// lies inside or on the triangle.
bool TriangleHolds(u32 box, u32 node, float lx, float ly) {
  double cross[3];
  for (u32 k = 0; k < 3; ++k) {
    const TrnXY a = TriangleCorner(box, node, k), b = TriangleCorner(box, node, (k + 1) % 3);
    const double ax = XY_DIST * a.x, ay = XY_DIST * a.y;
    const double bx = XY_DIST * b.x, by = XY_DIST * b.y;
    cross[k] = (bx - ax) * (ly - ay) - (by - ay) * (lx - ax);
  }
  return (cross[0] >= 0 && cross[1] >= 0 && cross[2] >= 0) ||
         (cross[0] <= 0 && cross[1] <= 0 && cross[2] <= 0);
}

// The leaf box and the current triangle of the chunk's split map under a
// local position (bounds inclusive).
LineTriangle LineLeaf(const CBoxMap& map, float lx, float ly) {
  const TrnTableSet& t = TrnTables();
  u16* stack = static_cast<u16*>(TrnStackGet(0));
  u32 depth = 0;
  u32 box = 0;
  if (map.IsBoxSplit(0)) {
    bool found = false;
    for (u32 c = 1; c <= 4; ++c)
      stack[depth++] = static_cast<u16>(c);
    while (depth) {
      box = stack[--depth];
      const float x0 = XY_DIST * t.boxOrigin[box].x, y0 = XY_DIST * t.boxOrigin[box].y;
      const float side = XY_DIST * t.boxSize[box];
      if (lx < x0 || lx > x0 + side || ly < y0 || ly > y0 + side)
        continue;
      found = true;
      if (box >= SPLITTABLE_BOXES || !map.IsBoxSplit(box))
        break;
      depth = 0;
      for (u32 c = 1; c <= 4; ++c)
        stack[depth++] = static_cast<u16>(4 * box + c);
    }
    ASSERTMSG(found, "found");
  }
  u32 nodes[2 * TRI_LEVELS + 2];
  u32 nd = 0;
  nodes[nd++] = 0;
  nodes[nd++] = 1;
  while (nd) {
    const u32 node = nodes[--nd];
    if (!TriangleHolds(box, node, lx, ly))
      continue;
    if (!map.IsTriSplit(box, node))
      return {box, node};
    nodes[nd++] = 2 * node + 3;
    nodes[nd++] = 2 * node + 2;
  }
  return {box, 0};
}

// Where a segment P -> P + V meets an edge A -> A + E (x and y): the
// parameters t along the segment and s along the edge, both within [0, 1].
// A parallel edge counts only when it lies on the segment's line; it then
// spans an interval, entered at its least t and left at its greatest.
struct EdgeCrossing {
  bool counted = false;
  float tIn = 0, sIn = 0, tOut = 0, sOut = 0;
};

EdgeCrossing CrossEdge(double px, double py, double vx, double vy, double ax, double ay,
                       double ex, double ey) {
  EdgeCrossing c;
  const double wx = ax - px, wy = ay - py;
  const double denom = vx * ey - vy * ex;
  if (denom != 0) {
    const double t = (wx * ey - wy * ex) / denom;
    const double s = (wx * vy - wy * vx) / denom;
    if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
      c.counted = true;
      c.tIn = c.tOut = static_cast<float>(t);
      c.sIn = c.sOut = static_cast<float>(s);
    }
    return c;
  }
  if ((ex == 0 && ey == 0) || (vx == 0 && vy == 0))
    return c;
  // Collinear within the tolerance, measured across the edge's main axis.
  const bool edgeAlongX = std::fabs(ex) >= std::fabs(ey);
  const double across = edgeAlongX ? ay + (px - ax) * ey / ex - py : ax + (py - ay) * ex / ey - px;
  if (std::fabs(across) > COLLINEAR)
    return c;
  const auto alongEdge = [&](double x, double y) {
    return edgeAlongX ? (x - ax) / ex : (y - ay) / ey;
  };
  const bool segmentAlongX = std::fabs(vx) >= std::fabs(vy);
  const auto alongSegment = [&](double x, double y) {
    return segmentAlongX ? (x - px) / vx : (y - py) / vy;
  };
  const double s0 = alongEdge(px, py), s1 = alongEdge(px + vx, py + vy);
  if (std::max(s0, s1) < 0 || std::min(s0, s1) > 1)
    return c;
  double t0 = alongSegment(ax, ay), t1 = alongSegment(ax + ex, ay + ey);
  if (t0 > t1)
    std::swap(t0, t1);
  t0 = std::clamp(t0, 0.0, 1.0);
  t1 = std::clamp(t1, 0.0, 1.0);
  c.counted = true;
  c.tIn = static_cast<float>(t0);
  c.tOut = static_cast<float>(t1);
  c.sIn = static_cast<float>(std::clamp(alongEdge(px + t0 * vx, py + t0 * vy), 0.0, 1.0));
  c.sOut = static_cast<float>(std::clamp(alongEdge(px + t1 * vx, py + t1 * vy), 0.0, 1.0));
  return c;
}

// The segment's walk over one chunk: from P (where it enters) along V,
// triangle by triangle, appending where it crosses into each triangle and
// where it ends inside one.
void LineChunk(const CTerrain* terrain, const CChunk* chunk, TrnVec3 p, TrnVec3 v) {
  const CBoxMap& map = chunk->boxMaps[chunk->current];
  const float west = chunk->west, north = chunk->north;
  const auto local = [&](const TrnVec3& at, float* lx, float* ly) {
    *lx = std::clamp(at.x - west, 0.0f, CHUNK_WORLD_SIZE);
    *ly = std::clamp(north - at.y, 0.0f, CHUNK_WORLD_SIZE);
  };
  const auto corner = [&](const LineTriangle& tri, u32 k) {
    const TrnXY c = TriangleCorner(tri.box, tri.node, k);
    return TrnVec3{west + XY_DIST * c.x, north - XY_DIST * c.y,
                   terrain->Height(chunk->x * CHUNK_SIZE + c.x, chunk->y * CHUNK_SIZE + c.y)};
  };
  float lx, ly;
  local(p, &lx, &ly);
  LineTriangle tri = LineLeaf(map, lx, ly);
  for (u32 loop = 0; v.x * v.x + v.y * v.y >= LINE_MIN_REMAINING; ++loop) {
    if (loop >= LINE_STEPS) {
      ASSERTMSG(loop < LINE_STEPS, "loop < 1000");
      return;
    }
    const TrnVec3 c[3] = {corner(tri, 0), corner(tri, 1), corner(tri, 2)};
    // Edge e runs from corner e to corner e + 1; the entry has the least t,
    // the exit the greatest, edges taken in the order 2, 1, 0.
    EdgeCrossing cross[3];
    int entry = -1, exit = -1;
    for (int e = 2; e >= 0; --e) {
      const TrnVec3& a = c[e];
      const TrnVec3& b = c[(e + 1) % 3];
      cross[e] = CrossEdge(p.x, p.y, v.x, v.y, a.x, a.y, b.x - a.x, b.y - a.y);
      if (!cross[e].counted)
        continue;
      if (entry < 0 || cross[e].tIn < cross[entry].tIn)
        entry = e;
      if (exit < 0 || cross[e].tOut > cross[exit].tOut)
        exit = e;
    }
    if (entry < 0) {
      // The segment ends inside the triangle: its end on the triangle's plane.
      const TrnVec3 e0 = {c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
      const TrnVec3 e1 = {c[2].x - c[1].x, c[2].y - c[1].y, c[2].z - c[1].z};
      const double nx = double(e0.y) * e1.z - double(e0.z) * e1.y;
      const double ny = double(e0.z) * e1.x - double(e0.x) * e1.z;
      const double nz = double(e0.x) * e1.y - double(e0.y) * e1.x;
      const float x = p.x + v.x, y = p.y + v.y;
      const float z = nz != 0 ? static_cast<float>(c[0].z - (nx * (x - c[0].x) +
                                                              ny * (y - c[0].y)) / nz)
                              : c[0].z;
      s_line.push_back({x, y, z});
      return;
    }
    const auto onEdge = [&](int e, float s) {
      const TrnVec3& a = c[e];
      const TrnVec3& b = c[(e + 1) % 3];
      return TrnVec3{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
    };
    s_line.push_back(onEdge(entry, cross[entry].sIn));
    const float exitT = cross[exit].tOut;
    const TrnVec3 out = onEdge(exit, cross[exit].sOut);
    // Only a walk that starts on an edge (where it enters the chunk) meets
    // two edges here; every later triangle is entered one unit on and adds
    // its exit as its only crossing, so this exit is kept now.
    if (exitT > cross[entry].tIn)
      s_line.push_back(out);
    p = {out.x, out.y, 0};
    v = {v.x * (1 - exitT), v.y * (1 - exitT), 0};
    // One unit on, into the next triangle.
    float length2 = v.x * v.x + v.y * v.y;
    if (!(length2 > 0))
      return;
    MathFastRsqrt(&length2);
    const float ux = v.x * length2, uy = v.y * length2;
    p = {p.x + ux, p.y + uy, 0};
    v = {v.x - ux, v.y - uy, 0};
    if (p.x < west || p.x > west + CHUNK_WORLD_SIZE || p.y > north ||
        p.y < north - CHUNK_WORLD_SIZE)
      return;
    local(p, &lx, &ly);
    const LineTriangle next = LineLeaf(map, lx, ly);
    if (exitT >= 0 && !(next == tri)) {
      tri = next;
    } else if (exitT > 0) {
      p = {p.x + v.x, p.y + v.y, 0};
      v = {0, 0, 0};
    }
    // Else the segment entered the chunk on this triangle's edge and ends
    // inside it: the next step appends its end.
  }
}

// Where the segment p0 -> p1 enters a chunk's rectangle (x and y); false
// when it does not cross it.
bool ChunkEntry(const CChunk* chunk, const TrnVec3& p0, const TrnVec3& p1, TrnVec3* entry) {
  const double d[2] = {double(p1.x) - p0.x, double(p1.y) - p0.y};
  const double o[2] = {p0.x, p0.y};
  const double lo[2] = {chunk->west, double(chunk->north) - CHUNK_WORLD_SIZE};
  const double hi[2] = {double(chunk->west) + CHUNK_WORLD_SIZE, chunk->north};
  double t0 = 0, t1 = 1;
  for (u32 axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis])
        return false;
      continue;
    }
    double ta = (lo[axis] - o[axis]) / d[axis], tb = (hi[axis] - o[axis]) / d[axis];
    if (ta > tb)
      std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1)
      return false;
  }
  *entry = {static_cast<float>(o[0] + t0 * d[0]), static_cast<float>(o[1] + t0 * d[1]), 0};
  return true;
}

}  // namespace

bool TrnQueryLine(CTerrain* terrainPtr, const TrnVec3& p0, const TrnVec3& p1,
                  std::vector<TrnVec3>* lineVertices) {
  CheckTerrain(terrainPtr);
  ASSERTMSG(lineVertices, "lineVertices");
  CGridWalker walker;
  const bool walked = std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) &&
                      std::isfinite(p1.y) && TrnChunkWalkStart(terrainPtr, p0, p1, &walker);
  s_line.clear();
  if (walked) {
    // Where the segment enters the terrain, on the highest ground there.
    const TrnVec3 start{walker.m_position.x, walker.m_position.y, 0};
    float z = 0;
    TrnQueryAltitudeLod(terrainPtr, {start.x, start.y, 0}, &z);
    s_line.push_back({start.x, start.y, z});
    const TrnStackHold boxes(0);
    do {
      CChunk* chunk = terrainPtr->chunks.GetChunk({walker.m_cell[0], walker.m_cell[1]});
      if (!chunk)
        continue;
      RunUntilTriangulated(terrainPtr, chunk, 3);
      TrnVec3 p;
      if (!ChunkEntry(chunk, p0, p1, &p))
        continue;
      LineChunk(terrainPtr, chunk, p, {p1.x - p.x, p1.y - p.y, 0});
    } while (walker.Step());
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
  if (lineVertices->size() < 2) {
    lineVertices->clear();
    lineVertices->push_back({p0.x, p0.y, 0});
    lineVertices->push_back({p1.x, p1.y, 0});
  }
  return walked;
}

}  // namespace ITerrain
