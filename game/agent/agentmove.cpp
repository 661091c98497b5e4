// The movement model: path moves along the route the map facade finds,
// direction walks along the walkable polyline ahead, start delays made up
// for, corrections that glide or snap.
//
// A route is the point a move starts from followed by the facade's points.
// Each point of the path map's routes carries the plane it lies on, and a
// point where the route crosses onto another plane carries the plane beyond:
// so the stretch from one point to the next lies on the plane of the point
// it starts from, and an agent takes a point's plane when it reaches it.
// Distance along the route is kept in double precision from the start of
// the move, so a long walk in small steps arrives when it should.
#include <algorithm>
#include <cmath>

#include "game/agent/agentint.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/map.h"

namespace {

constexpr u32 ROUTE_CAPACITY = AGENT_PATH_POINTS + 1;
// New looks one update may take along an open way (a huge step or speed
// from the server ends there instead of looping).
constexpr u32 DIR_LOOKS_PER_UPDATE = 8;

MapPathPoint IMapPoint(const AgentPoint& p) {
  return MapPathPoint{p.x, p.y, p.plane, 0};
}

void IRouteBegin(AgentMotion* m) {
  m->route[0] = m->point;
  m->route[0].word = 0;
  m->lengths[0] = 0.0;
  m->routeCount = 1;
  m->travelled = 0.0;
}

void IRouteAdd(AgentMotion* m, float x, float y, u32 plane) {
  if (m->routeCount >= ROUTE_CAPACITY)
    return;
  const AgentPoint& last = m->route[m->routeCount - 1];
  const double step = std::hypot(double(x) - last.x, double(y) - last.y);
  m->route[m->routeCount] = AgentPoint{x, y, plane, 0};
  m->lengths[m->routeCount] = m->lengths[m->routeCount - 1] + step;
  ++m->routeCount;
}

double IRouteLength(const AgentMotion* m) {
  return m->lengths[m->routeCount - 1];
}

void ISetMoving(AgentMotion* m, const AgentPoint& from, const AgentPoint& to) {
  const float d[2] = {to.x - from.x, to.y - from.y};
  IAgentSetUnit(m->facing, d);
  m->velocity[0] = m->facing[0] * m->speed;
  m->velocity[1] = m->facing[1] * m->speed;
}

void IStand(AgentMotion* m) {
  m->mode = AGENT_MOTION_IDLE;
  m->velocity[0] = m->velocity[1] = 0.0f;
}

// Puts the agent where the distance travelled takes it along the route;
// false when that is the route's end (the agent stands on its last point).
bool IRoutePlace(AgentMotion* m) {
  const u32 last = m->routeCount - 1;
  if (!last || m->travelled >= m->lengths[last]) {
    m->point = m->route[last];
    if (last)
      ISetMoving(m, m->route[last - 1], m->route[last]);
    return false;
  }
  u32 i = 0;
  while (i + 1 < last && m->lengths[i + 1] <= m->travelled)
    ++i;
  const AgentPoint& a = m->route[i];
  const AgentPoint& b = m->route[i + 1];
  const double span = m->lengths[i + 1] - m->lengths[i];
  const double t = span > 0.0 ? (m->travelled - m->lengths[i]) / span : 1.0;
  m->point.x = float(a.x + (double(b.x) - a.x) * t);
  m->point.y = float(a.y + (double(b.y) - a.y) * t);
  m->point.plane = a.plane;
  m->point.word = 0;
  ISetMoving(m, a, b);
  return true;
}

// A new look along the walk's direction from where the agent stands.
void IDirSample(AgentMotion* m) {
  IRouteBegin(m);
  MapPathPoint points[AGENT_PATH_POINTS];
  u32 count = 0;
  const Coord3f reach{m->dir[0] * AGENT_DIR_REACH, m->dir[1] * AGENT_DIR_REACH, 0.0f};
  const bool map = MapIsCreated();
  if (map)
    MapFindDirection(IMapPoint(m->point), reach, 0, AGENT_PATH_POINTS, &count, points);
  if (!map) {
    // No map: the way is open.
    IRouteAdd(m, m->point.x + reach.x, m->point.y + reach.y, m->point.plane);
  }
  for (u32 i = 0; i < count; ++i)
    IRouteAdd(m, points[i].x, points[i].y, points[i].plane);
  m->blocked = IRouteLength(m) < AGENT_DIR_REACH - 1.0f;
  m->sampleMs = 0;
}

void IAdvance(AgentMotion* m, double distance, u32 ms) {
  if (m->mode == AGENT_MOTION_PATH) {
    m->travelled += distance;
    if (!IRoutePlace(m))
      IStand(m);
    return;
  }
  // A direction walk: stops at the end of a blocked look, looks again at
  // the end of an open one and every resample period.
  m->sampleMs += ms;
  m->travelled += distance;
  for (u32 looks = 0; !IRoutePlace(m); ++looks) {
    if (m->blocked || looks == DIR_LOOKS_PER_UPDATE) {
      IStand(m);
      return;
    }
    const double left = m->travelled - IRouteLength(m);
    IDirSample(m);
    m->travelled = left;
  }
  if (m->sampleMs >= AGENT_DIR_RESAMPLE_MS && !m->blocked)
    IDirSample(m);
}

}  // namespace

bool IAgentSetUnit(float out[2], const float v[2]) {
  const double len = std::hypot(double(v[0]), double(v[1]));
  if (!(len > 0.0) || !std::isfinite(len))
    return false;
  out[0] = float(v[0] / len);
  out[1] = float(v[1] / len);
  return true;
}

void IAgentMotionPlace(AgentMotion* m, const AgentPoint& point, const float facing[2]) {
  m->point = point;
  m->correction[0] = m->correction[1] = 0.0f;
  m->correctionLeftMs = 0;
  IAgentSetUnit(m->facing, facing);
  IStand(m);
}

void IAgentMotionPath(AgentMotion* m, const AgentPoint& goal, u32 lagMs) {
  IRouteBegin(m);
  MapPathPoint points[AGENT_PATH_POINTS];
  u32 count = 0;
  if (MapIsCreated())
    MapFindPathPoints(IMapPoint(m->point), IMapPoint(goal), 0.0f, AGENT_PATH_POINTS, &count,
                      points);
  if (!count) {
    // No map, or no way the search sees: the server decides where agents
    // go, so the straight line it is.
    IRouteAdd(m, goal.x, goal.y, goal.plane);
  }
  for (u32 i = 0; i < count; ++i)
    IRouteAdd(m, points[i].x, points[i].y, points[i].plane);
  m->mode = AGENT_MOTION_PATH;
  IAdvance(m, double(m->speed) * lagMs / 1000.0, lagMs);
}

void IAgentMotionDir(AgentMotion* m, const float dir[2], u32 lagMs) {
  if (!IAgentSetUnit(m->dir, dir))
    return;
  m->mode = AGENT_MOTION_DIR;
  IDirSample(m);
  IAdvance(m, double(m->speed) * lagMs / 1000.0, lagMs);
}

void IAgentMotionStop(AgentMotion* m) {
  IStand(m);
}

void IAgentMotionCorrect(AgentMotion* m, const AgentPoint& point, const float facing[2]) {
  const float error = std::hypot(point.x - m->point.x, point.y - m->point.y);
  const bool samePlane = point.plane == m->point.plane;
  if (samePlane && error < AGENT_CORRECTION_MIN) {
    // Close enough: only the facing.
  } else if (samePlane && error < AGENT_CORRECTION_GLIDE) {
    // The visible point stays where it is and glides onto the new one.
    AgentPoint visible;
    IAgentMotionVisible(m, &visible);
    m->point = point;
    m->correction[0] = visible.x - point.x;
    m->correction[1] = visible.y - point.y;
    m->correctionLeftMs = AGENT_CORRECTION_DECAY_MS;
  } else {
    m->point = point;
    m->correction[0] = m->correction[1] = 0.0f;
    m->correctionLeftMs = 0;
  }
  IAgentSetUnit(m->facing, facing);
  IStand(m);
}

void IAgentMotionUpdate(AgentMotion* m, u32 ms) {
  m->correctionLeftMs = m->correctionLeftMs > ms ? m->correctionLeftMs - ms : 0;
  if (m->mode != AGENT_MOTION_IDLE)
    IAdvance(m, double(m->speed) * ms / 1000.0, ms);
}

void IAgentMotionVisible(const AgentMotion* m, AgentPoint* out) {
  *out = m->point;
  if (m->correctionLeftMs) {
    const float share = float(m->correctionLeftMs) / float(AGENT_CORRECTION_DECAY_MS);
    out->x += m->correction[0] * share;
    out->y += m->correction[1] * share;
  }
}
