// Path queries: A* over the trapezoids (through their shared edges and the
// portals between planes), the corridor pulled taut with the funnel
// algorithm, straight walks, and the time until a movement meets an
// obstacle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/map/path/pathint.h"

namespace {

constexpr u32 NONE = ~0u;

struct Vec2 {
  float x, y;
};

float ILength(float dx, float dy) {
  return std::sqrt(dx * dx + dy * dy);
}

// > 0 when c lies left of the line a -> b.
float ICross(const Vec2& a, const Vec2& b, const Vec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool IEqual(const Vec2& a, const Vec2& b) {
  return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

u32 IOther(const PathLink& l, u32 t) {
  return l.a == t ? l.b : l.a;
}

// The point of the link's portal nearest to (x, y).
Vec2 IPortalPoint(const PathLink& l, float x, float y) {
  const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((x - l.x0) * dx + (y - l.y0) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return {l.x0 + dx * t, l.y0 + dy * t};
}

// Where the search enters a trapezoid through a portal: where the line
// from its current point to the goal crosses the portal, or the end of the
// portal nearest to that line. Straight lines keep the estimated lengths
// close to the pulled path's, so few trapezoids are searched.
Vec2 IEntryPoint(const PathLink& l, float x, float y, const Vec2& goal) {
  const float sx = l.x1 - l.x0, sy = l.y1 - l.y0;
  const float rx = goal.x - x, ry = goal.y - y;
  const float den = rx * sy - ry * sx;
  if (std::fabs(den) > 1e-9f) {
    // The portal parameter of the crossing with the (unbounded) line.
    float u = ((l.x0 - x) * ry - (l.y0 - y) * rx) / den;
    u = std::clamp(u, 0.0f, 1.0f);
    return {l.x0 + sx * u, l.y0 + sy * u};
  }
  return IPortalPoint(l, goal.x, goal.y);
}

// A* from trapezoid `start` to `goal`; the corridor's links in order, or
// false when the goal cannot be reached within `range`.
bool ISearch(const MapPath* path, u32 start, Vec2 from, u32 goal, Vec2 to, float range,
             std::vector<u32>* corridor) {
  const PathMapData& d = path->data;
  if (++path->stamp == 0) {
    for (MapPath::Node& n : path->nodes)
      n.stamp = 0;
    path->stamp = 1;
  }
  const u32 stamp = path->stamp;
  std::vector<MapPath::Open>& open = path->open;
  open.clear();
  MapPath::Node& first = path->nodes[start];
  first = {stamp, NONE, 0.0f, from.x, from.y, false};
  open.push_back({ILength(to.x - from.x, to.y - from.y), start});
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end());
    const u32 t = open.back().trap;
    open.pop_back();
    MapPath::Node& node = path->nodes[t];
    if (node.closed)
      continue;
    node.closed = true;
    if (t == goal)
      break;
    for (u32 k = path->linkStart[t]; k < path->linkStart[t + 1]; ++k) {
      const u32 li = path->linkIndex[k];
      const PathLink& link = d.links[li];
      const u32 next = IOther(link, t);
      if (!PathPlaneUsable(path, d.traps[next].plane))
        continue;
      MapPath::Node& n = path->nodes[next];
      if (n.stamp == stamp && n.closed)
        continue;
      const Vec2 p = IEntryPoint(link, node.x, node.y, to);
      const float g = node.g + ILength(p.x - node.x, p.y - node.y);
      const float h = ILength(to.x - p.x, to.y - p.y);
      if (range > 0.0f && g + h > range)
        continue;
      if (n.stamp == stamp && n.g <= g)
        continue;
      n = {stamp, li, g, p.x, p.y, false};
      open.push_back({g + h, next});
      std::push_heap(open.begin(), open.end());
    }
  }
  const MapPath::Node& end = path->nodes[goal];
  if (end.stamp != stamp || !end.closed)
    return false;
  corridor->clear();
  for (u32 t = goal; path->nodes[t].parent != NONE;) {
    const u32 li = path->nodes[t].parent;
    corridor->push_back(li);
    t = IOther(d.links[li], t);
  }
  std::reverse(corridor->begin(), corridor->end());
  return true;
}

struct Portal {
  Vec2 left, right;
  u32 plane;        // the plane beyond the portal
  bool planeChange;
};

// The portals of a corridor, each oriented left and right as seen walking
// from the trapezoid before it into the one after it.
std::vector<Portal> IPortals(const MapPath* path, u32 start, const std::vector<u32>& corridor) {
  const PathMapData& d = path->data;
  std::vector<Portal> portals;
  u32 t = start;
  for (u32 li : corridor) {
    const PathLink& l = d.links[li];
    const u32 next = IOther(l, t);
    Vec2 ca, cb;
    PathTrapCentre(d.traps[t], &ca.x, &ca.y);
    PathTrapCentre(d.traps[next], &cb.x, &cb.y);
    const Vec2 p{l.x0, l.y0}, q{l.x1, l.y1};
    // The side of the portal the walk comes from decides which end is left.
    const float side = (q.x - p.x) * (ca.y - cb.y) - (q.y - p.y) * (ca.x - cb.x);
    Portal portal{side < 0.0f ? p : q, side < 0.0f ? q : p, d.traps[next].plane,
                  d.traps[next].plane != d.traps[t].plane};
    portals.push_back(portal);
    t = next;
  }
  return portals;
}

struct Corner {
  Vec2 at;
  u32 plane;
};

// The funnel algorithm: the shortest line from `from` to `to` through every
// portal in turn.
std::vector<Corner> IFunnel(Vec2 from, Vec2 to, u32 startPlane, u32 goalPlane,
                            const std::vector<Portal>& inner) {
  std::vector<Portal> portals;
  portals.reserve(inner.size() + 2);
  portals.push_back({from, from, startPlane, false});
  portals.insert(portals.end(), inner.begin(), inner.end());
  portals.push_back({to, to, goalPlane, false});

  std::vector<Corner> corners;
  Vec2 apex = from, left = from, right = from;
  size_t apexIndex = 0, leftIndex = 0, rightIndex = 0;
  size_t i = 1;
  // A side that swung across the other makes the other's end a corner; the
  // funnel starts again from there.
  const auto turnAt = [&](Vec2 corner, size_t index) {
    apex = left = right = corner;
    apexIndex = leftIndex = rightIndex = index;
    corners.push_back({apex, portals[apexIndex].plane});
    i = apexIndex + 1;
  };
  while (i < portals.size()) {
    const Vec2 l = portals[i].left, r = portals[i].right;
    if (ICross(apex, right, r) >= 0.0f) {
      if (!IEqual(apex, right) && ICross(apex, left, r) >= 0.0f) {
        turnAt(left, leftIndex);
        continue;
      }
      right = r;
      rightIndex = i;
    }
    if (ICross(apex, left, l) <= 0.0f) {
      if (!IEqual(apex, left) && ICross(apex, right, l) <= 0.0f) {
        turnAt(right, rightIndex);
        continue;
      }
      left = l;
      leftIndex = i;
    }
    ++i;
  }
  if (corners.empty() || !IEqual(corners.back().at, to))
    corners.push_back({to, goalPlane});
  else
    corners.back().plane = goalPlane;
  return corners;
}

// Where segment a -> b crosses segment p -> q, as the parameter along a -> b.
bool ICrossing(Vec2 a, Vec2 b, Vec2 p, Vec2 q, float* t) {
  const float rx = b.x - a.x, ry = b.y - a.y, sx = q.x - p.x, sy = q.y - p.y;
  const float den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-9f)
    return false;
  const float u = ((p.x - a.x) * ry - (p.y - a.y) * rx) / den;
  *t = ((p.x - a.x) * sy - (p.y - a.y) * sx) / den;
  return *t >= -1e-4f && *t <= 1.0f + 1e-4f && u >= -1e-4f && u <= 1.0f + 1e-4f;
}

// Adds a point where the line crosses each portal onto another plane, and
// gives every corner the plane it lies on.
std::vector<Corner> IMarkPlanes(Vec2 from, u32 startPlane, const std::vector<Corner>& corners,
                                const std::vector<Portal>& portals) {
  std::vector<Corner> out;
  Vec2 at = from;
  u32 plane = startPlane;
  size_t c = 0;
  for (const Portal& portal : portals) {
    if (!portal.planeChange)
      continue;
    // The leg that crosses this portal.
    for (; c < corners.size(); ++c) {
      float t = 0.0f;
      if (ICrossing(at, corners[c].at, portal.left, portal.right, &t)) {
        const Vec2 x{at.x + (corners[c].at.x - at.x) * t, at.y + (corners[c].at.y - at.y) * t};
        plane = portal.plane;
        if (!IEqual(x, corners[c].at) && !IEqual(x, at))
          out.push_back({x, plane});
        else if (IEqual(x, at) && !out.empty())
          out.back().plane = plane;
        at = x;
        break;
      }
      out.push_back({corners[c].at, plane});
      at = corners[c].at;
    }
  }
  for (; c < corners.size(); ++c)
    out.push_back({corners[c].at, plane});
  if (!out.empty())
    out.back().plane = corners.back().plane;
  return out;
}

void IEmit(const std::vector<Corner>& corners, u32 maxCount, u32* countOut, MapPathPoint* points) {
  const u32 n = std::min<u32>(maxCount, u32(corners.size()));
  for (u32 i = 0; i < n; ++i)
    points[i] = {corners[i].at.x, corners[i].at.y, corners[i].plane, 0};
  *countOut = n;
}

}  // namespace

void PathFind(const MapPath* path, const MapPathPoint& from, const MapPathPoint& to, float range,
              u32 maxCount, u32* countOut, MapPathPoint* points) {
  ASSERT(path && countOut && (points || !maxCount));
  *countOut = 0;
  const PathMapData& d = path->data;
  Vec2 a{from.x, from.y}, b{to.x, to.y};
  // One standing on a plane just disabled may still walk off it.
  const u32 start = PathLocateNearest(path, &a.x, &a.y, from.plane, d.cell, false);
  if (start == NONE)
    return;
  const float goalLimit = range > 0.0f ? range : 1e30f;
  const u32 goal = PathLocateNearest(path, &b.x, &b.y, to.plane, goalLimit, true);
  if (goal == NONE)
    return;
  std::vector<u32> corridor;
  if (!ISearch(path, start, a, goal, b, range, &corridor))
    return;
  const std::vector<Portal> portals = IPortals(path, start, corridor);
  const std::vector<Corner> corners =
      IFunnel(a, b, d.traps[start].plane, d.traps[goal].plane, portals);
  const std::vector<Corner> marked = IMarkPlanes(a, d.traps[start].plane, corners, portals);
  if (range > 0.0f) {
    float length = 0.0f;
    Vec2 at = a;
    for (const Corner& c : marked) {
      length += ILength(c.at.x - at.x, c.at.y - at.y);
      at = c.at;
    }
    if (length > range)
      return;
  }
  IEmit(marked, maxCount, countOut, points);
}

void PathDir(const MapPath* path, const MapPathPoint& from, const float direction[2],
             float distance, u32, u32 maxCount, u32* countOut, MapPathPoint* points) {
  ASSERT(path && countOut && (points || !maxCount));
  *countOut = 0;
  const PathMapData& d = path->data;
  u32 t = PathLocate(path, from.x, from.y, from.plane);
  if (t == NONE || !(distance >= 0.0f))
    return;
  const Vec2 dir{direction[0], direction[1]};
  Vec2 at{from.x, from.y};
  float left = distance;
  std::vector<Corner> out;
  // Each step leaves the current trapezoid through one edge; the guard
  // stops a walk that bounces between trapezoids sharing a corner.
  for (u32 guard = 0; guard <= d.traps.size() + 4; ++guard) {
    const PathTrap& trap = d.traps[t];
    // How far the ray stays inside the trapezoid: clip against its four
    // sides (bottom, top, left, right).
    float exit = left;
    const Vec2 corners[4] = {{trap.xl0, trap.y0}, {trap.xr0, trap.y0}, {trap.xr1, trap.y1},
                             {trap.xl1, trap.y1}};
    for (u32 k = 0; k < 4; ++k) {
      const Vec2 p = corners[k], q = corners[(k + 1) % 4];
      // Inside is left of each counter-clockwise edge.
      const float nx = -(q.y - p.y), ny = q.x - p.x;
      const float denom = nx * dir.x + ny * dir.y;
      if (denom >= 0.0f)
        continue;
      const float s = -(nx * (at.x - p.x) + ny * (at.y - p.y)) / denom;
      exit = std::min(exit, std::max(0.0f, s));
    }
    // A portal onto another plane that the ray crosses before it leaves
    // the trapezoid takes the walk onto that plane where it crosses.
    u32 across = NONE;
    for (u32 k = path->linkStart[t]; k < path->linkStart[t + 1]; ++k) {
      const PathLink& l = d.links[path->linkIndex[k]];
      const u32 other = IOther(l, t);
      if (d.traps[other].plane == trap.plane || !PathPlaneUsable(path, d.traps[other].plane))
        continue;
      float s = 0.0f;
      const Vec2 end{at.x + dir.x * exit, at.y + dir.y * exit};
      if (exit <= 0.0f || !ICrossing(at, end, {l.x0, l.y0}, {l.x1, l.y1}, &s))
        continue;
      const float walked = std::clamp(s, 0.0f, 1.0f) * exit;
      if (walked <= 1e-3f)
        continue;
      const Vec2 x{at.x + dir.x * walked, at.y + dir.y * walked};
      const u32 onto =
          PathLocate(path, x.x + dir.x * 0.01f, x.y + dir.y * 0.01f, d.traps[other].plane);
      if (onto != NONE) {
        exit = walked;
        across = onto;
      }
    }
    at = {at.x + dir.x * exit, at.y + dir.y * exit};
    left -= exit;
    if (across != NONE) {
      out.push_back({at, d.traps[across].plane});
      t = across;
      continue;
    }
    if (left <= 1e-4f)
      break;
    // The trapezoid beyond: a linked one that holds a point just ahead.
    const Vec2 ahead{at.x + dir.x * 0.01f, at.y + dir.y * 0.01f};
    u32 next = NONE;
    for (u32 k = path->linkStart[t]; k < path->linkStart[t + 1] && next == NONE; ++k) {
      const PathLink& l = d.links[path->linkIndex[k]];
      const u32 other = IOther(l, t);
      if (!PathPlaneUsable(path, d.traps[other].plane) ||
          !PathTrapContains(d.traps[other], ahead.x, ahead.y))
        continue;
      const Vec2 p = IPortalPoint(l, at.x, at.y);
      if (ILength(p.x - at.x, p.y - at.y) <= d.cell)
        next = other;
    }
    if (next == NONE)
      break;
    if (d.traps[next].plane != d.traps[t].plane)
      out.push_back({at, d.traps[next].plane});
    t = next;
  }
  if (out.empty() || !IEqual(out.back().at, at))
    out.push_back({at, d.traps[t].plane});
  IEmit(out, maxCount, countOut, points);
}

float PathQueryObstacle(const MapPath* path, const MapParams& params, const PathMovement& m,
                        float centreOut[2], float* radiusOut) {
  ASSERT(path && centreOut && radiusOut);
  const float vx = m.velocity[0], vy = m.velocity[1];
  const float px = m.from.x, py = m.from.y;
  float best = -1.0f;
  centreOut[0] = centreOut[1] = 0.0f;
  *radiusOut = 0.0f;
  const float speed2 = vx * vx + vy * vy;
  for (const PathCircle& c : path->data.obstacles) {
    const float r = c.radius + m.radius;
    const float ox = px - c.x, oy = py - c.y;
    const float cc = ox * ox + oy * oy - r * r;
    float t;
    if (cc <= 0.0f) {
      t = 0.0f;  // already touching
    } else {
      if (speed2 <= 0.0f)
        continue;
      const float bb = ox * vx + oy * vy;
      const float disc = bb * bb - speed2 * cc;
      if (bb >= 0.0f || disc < 0.0f)
        continue;
      t = (-bb - std::sqrt(disc)) / speed2;
    }
    if (best < 0.0f || t < best) {
      best = t;
      centreOut[0] = c.x;
      centreOut[1] = c.y;
      *radiusOut = c.radius;
    }
  }
  // Leaving the map rectangle.
  const float* r = params.rect;
  float edge = -1.0f;
  if (vx > 0.0f)
    edge = (r[2] - px) / vx;
  else if (vx < 0.0f)
    edge = (r[0] - px) / vx;
  if (vy != 0.0f) {
    const float ty = vy > 0.0f ? (r[3] - py) / vy : (r[1] - py) / vy;
    edge = edge < 0.0f ? ty : std::min(edge, ty);
  }
  if (edge >= 0.0f && (best < 0.0f || edge < best)) {
    best = edge;
    centreOut[0] = px + vx * edge;
    centreOut[1] = py + vy * edge;
    *radiusOut = 0.0f;
  }
  return best;
}
