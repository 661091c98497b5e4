// The facade's path functions: they take the map in slot 5 and forward to
// its navigation mesh or path map.
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"
#include "engine/map/props/props.h"

namespace {

MapContext* IGetMap() {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  return map;
}

}  // namespace

void MapFindPathPoints(const MapPathPoint& from, const MapPathPoint& to, float range, u32 maxCount,
                       u32* countOut, MapPathPoint* points) {
  ASSERTMSG(maxCount, "maxCount");
  *countOut = 0;
  MapContext* map = IGetMap();
  if (!map)
    return;
  const float dx = to.x - from.x, dy = to.y - from.y;
  if (dx * dx + dy * dy <= 1.1920929e-7f) {
    points[0] = to;
    *countOut = 1;
    return;
  }
  if (PeIsLoaded(map->pathEngine)) {
    PeFindPath(map->pathEngine, from, to, 0, range, maxCount, countOut, points);
    return;
  }
  if (!map->path)
    return;
  // Straight when nothing is in the way.
  const float len = std::sqrt(dx * dx + dy * dy);
  const float unit[2] = {dx / len, dy / len};
  u32 count = 0;
  PathDir(map->path, from, unit, len + 0.5f, 1, maxCount, &count, points);
  if (count > 0) {
    const MapPathPoint& last = points[count - 1];
    if (std::hypot(last.x - from.x, last.y - from.y) >= len && last.plane == to.plane &&
        PathIsPointOnPlane(map->path, map->params, to)) {
      points[count - 1] = to;
      while (count > 1 && points[count - 2].x == points[count - 1].x &&
             points[count - 2].y == points[count - 1].y) {
        points[count - 2].plane = to.plane;
        --count;
      }
      *countOut = count;
      return;
    }
  }
  PathFind(map->path, from, to, range, maxCount, countOut, points);
}

void MapFindDirection(const MapPathPoint& from, const Coord3f& direction, u32 flags, u32 maxCount,
                      u32* countOut, MapPathPoint* points) {
  ASSERTMSG(maxCount, "maxCount");
  ASSERTMSG(countOut, "pathCount");
  ASSERTMSG(points, "pathArray");
  *countOut = 0;
  MapContext* map = IGetMap();
  if (!map)
    return;
  const float dir[2] = {direction.x, direction.y};
  if (PeIsLoaded(map->pathEngine)) {
    PeFindDirection(map->pathEngine, from, dir, flags, maxCount, countOut, points);
    return;
  }
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  if (len == 0.0f) {
    points[0] = from;
    *countOut = 1;
    return;
  }
  if (!map->path)
    return;
  const float unit[2] = {dir[0] / len, dir[1] / len};
  PathDir(map->path, from, unit, len + 0.5f, flags, maxCount, countOut, points);
  ASSERTMSG(*countOut <= maxCount, "*pathCount <= maxCount");
}

bool MapIsPathInSync() {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsInSync(map->path);
}

void MapTogglePathDebug(bool value) {
  MapContext* map = IGetMap();
  if (map && map->path)
    PathToggleDebug(map->path, value);
}

float MapQueryObstacle(const MapPathPoint& from, const float velocity[2], float radius,
                       float centreOut[2], float* radiusOut) {
  centreOut[0] = centreOut[1] = 0.0f;
  *radiusOut = 0.0f;
  const MapContext* map = IGetMap();
  if (!map || !map->path)
    return -1.0f;
  const PathMovement movement{from, {velocity[0], velocity[1]}, radius};
  return PathQueryObstacle(map->path, map->params, movement, centreOut, radiusOut);
}

bool MapIsPointOnPath(const MapPathPoint& point) {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsPointOnPlane(map->path, map->params, point);
}

bool MapIsPointPathable(const MapPathPoint& point) {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsPointPathable(map->path, point);
}

void MapSetPropPathing(u32 propId, u32 layer, bool enable) {
  MapContext* map = IGetMap();
  if (!map || !map->props || !map->path)
    return;
  const s32 index = PropFindById(map->props, propId);
  if (index < 0)
    return;
  const u32 plane = PathGetPropPlane(map->path, u32(index), layer);
  if (!plane)
    return;
  if (enable)
    PathEnablePlane(map->path, plane);
  else
    PathDisablePlane(map->path, plane);
}
