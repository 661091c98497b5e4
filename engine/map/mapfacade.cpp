// The facade other subsystems use to ask the map. Queries whose sub-objects
// (props, path map, sight solids) this build does not yet hold
// answer "no map data": false, zero outputs, no path.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/sight/mapsight.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/model/mdlapi.h"

namespace {

constexpr float TERRAIN_CELL = 96.0f;

// Process-wide preferences: they outlive map changes.
u32 s_prefVisDebug = 0;
u32 s_prefReflections = 2;
u32 s_prefTexQuality = 3;
bool s_highDetail = false;

// The facade's functions need a map.
MapContext* IGetMap() {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  return map;
}

}  // namespace

void MapGetRect(float rect[4]) {
  const MapContext* map = IGetMap();
  for (u32 i = 0; i < 4; ++i)
    rect[i] = map ? map->params.rect[i] : 0.0f;
}

u32 MapGetMissionId() {
  const MapContext* map = IGetMap();
  return map ? map->missionId : 0;
}

void MapSetMissionId(u32 missionId) {
  if (MapContext* map = IGetMap())
    map->missionId = missionId;
}

void MapGetMissionPoint(Coord3f* a, Coord3f* b) {
  const MapContext* map = IGetMap();
  if (!map) {
    *a = *b = {0.0f, 0.0f, 0.0f};
    return;
  }
  MapMissionGetPoints(map->mission, a, b);
}

const void* MapGetMissionEntry(u32 startType, u32 index) {
  const MapContext* map = IGetMap();
  return map ? MapMissionGetEntry(map->mission, startType, index) : nullptr;
}

u32 MapGetMissionCount(u32 startType) {
  const MapContext* map = IGetMap();
  return map ? MapMissionGetCount(map->mission, startType) : 0;
}

bool MapQueryAltitude(const MapPathPoint& point, float radius, float* altitudeOut,
                      Coord3f* normalOut) {
  const MapContext* map = IGetMap();
  if (altitudeOut)
    *altitudeOut = 0.0f;
  if (normalOut)
    *normalOut = {0.0f, 0.0f, -1.0f};
  if (!map)
    return false;
  float x = point.x;
  float y = point.y;
  MapClampToRect(map->params.rect, point.plane, &x, &y);
  // Plane 0 is the terrain; the prop planes join when props land.
  if (!map->terrain)
    return false;
  ITerrain::TrnVec3 normal{};
  float altitude = 0.0f;
  if (!ITerrain::TrnQueryAltitude(map->terrain, {x, y, radius}, &altitude, &normal))
    return false;
  if (altitudeOut)
    *altitudeOut = altitude;
  if (normalOut)
    *normalOut = {normal.x, normal.y, normal.z};
  return true;
}

bool MapClampToRect(const float r[4], u32 plane, float* x, float* y) {
  if (!(*x < r[0] || *y < r[1] || *x > r[2] || *y > r[3]))
    return false;
  LogPrintf(2, u"MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)",
            double(*x), double(*y), plane, double(r[0]), double(r[1]), double(r[2]),
            double(r[3]));
  const float mx = std::min(1.0f, r[2] - r[0]);
  const float my = std::min(1.0f, r[3] - r[1]);
  *x = std::clamp(*x, r[0] + mx, std::max(r[0] + mx, r[2] - mx));
  *y = std::clamp(*y, r[1] + my, std::max(r[1] + my, r[3] - my));
  return true;
}

float MapGetAltitude(const MapPathPoint& point, float radius) {
  float altitude = 0.0f;
  MapQueryAltitude(point, radius, &altitude, nullptr);
  return altitude;
}

bool MapIntersectSegment(const Coord3f&, const Coord3f&, Coord3f* hitOut, u32* planeOut) {
  IGetMap();
  *hitOut = {0.0f, 0.0f, 0.0f};
  if (planeOut)
    *planeOut = 0;
  return false;
}

u32 MapGetSurfaceType(const MapPathPoint&) {
  IGetMap();
  return 0;
}

// The terrain's share (flag 0x10) joins when the terrain answers segment
// queries; the sight solids answer here. `parameter` is the radius of a
// swept query (0 for a plain one).
s32 MapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                     u32 parameter) {
  if (fraction)
    *fraction = 1.0f;
  if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2])
    return 0;
  MapContext* map = IGetMap();
  if (!map || !map->sight)
    return 0;
  return StIsLineOfSight(map->sight, from, to, flags, fraction, float(parameter)) ? 1 : 0;
}

float MapFindPath(const MapPathPoint& a, const MapPathPoint& b, float maxDistance, bool straight) {
  IGetMap();
  // The point on the higher plane (then the larger y) goes first, so both
  // orders of a pair search the same way.
  const bool aFirst = a.plane != b.plane ? a.plane > b.plane : a.y >= b.y;
  const MapPathPoint& first = aFirst ? a : b;
  const MapPathPoint& second = aFirst ? b : a;
  const float dx = second.x - first.x;
  const float dy = second.y - first.y;
  float length = dx * dx + dy * dy;
  if ((first.plane == second.plane && length <= 1.0f) || straight) {
    MathFastSqrt(&length);
  } else {
    // No path map in this build: no path.
    length = maxDistance + 1.0f;
  }
  return std::min(length, maxDistance + 1.0f);
}

u32 MapGetPref(u32 pref) {
  switch (pref) {
    case MAP_PREF_VIS_DEBUG:
      return s_prefVisDebug;
    case MAP_PREF_REFLECTIONS:
      return s_prefReflections;
    case MAP_PREF_TEX_QUALITY:
      return s_prefTexQuality;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'pref'");
      return s_prefTexQuality;
  }
}

void MapSetPref(u32 pref, u32 value) {
  switch (pref) {
    case MAP_PREF_VIS_DEBUG:
      s_prefVisDebug = value;
      break;
    case MAP_PREF_REFLECTIONS:
      s_prefReflections = value;
      break;
    case MAP_PREF_TEX_QUALITY:
      s_prefTexQuality = value;
      break;
    case MAP_PREF_HIGH_DETAIL: {
      const bool on = value != 0;
      if (on == s_highDetail)
        break;
      s_highDetail = on;
      // The scale factors of the environment, zones, props and terrain join
      // here with their modules; the counted model switches move once.
      ModelSetFullAnimationRate(on);
      ModelSetAlwaysAnimate(on);
      break;
    }
    default:
      break;
  }
}

void MapGetElementDims(u32 element, float dims[2]) {
  switch (element) {
    case 0:
      dims[0] = dims[1] = CHUNK_DIMS;
      break;
    case 1:
      dims[0] = dims[1] = TERRAIN_CELL;
      break;
    default:
      ASSERTMSG(false, "element < MAP_ELEMENTS");
      dims[0] = dims[1] = 0.0f;
      break;
  }
}
