// The facade other subsystems use to ask the map: each query takes the map
// from slot 5 and forwards to the sub-object that answers it (terrain,
// props, sight solids, path map or navigation mesh). Asking without a map
// is asserted; the answer is then "no map data": false, zero outputs, no
// path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/occluders/mapoccluders.h"
#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/mapsight.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/water/mapwater.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcluster.h"

namespace {


// Process-wide preferences: they outlive map changes.
u32 s_prefVisDebug = 0;
u32 s_prefReflections = 2;
bool s_highDetail = false;

// The facade's functions need a map.
MapContext* IGetMap() {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  return map;
}

// The preferences come from the game's saved options, a file: a value the
// terrain does not take is refused here, as the terrain asserts on it.
bool IPrefInRange(u32 pref, u32 value, u32 term) {
  if (value < term)
    return true;
  LogPrintf(2, u"MapSetPref() refused value %u for preference %u (it takes 0..%u)", value, pref,
            term - 1);
  return false;
}

// A vertex rectangle inside the terrain's grid (vertices 0..dims), not
// inside out; the terrain asserts on any other.
bool IVertexRectInGrid(const ITerrain::CTerrain* terrain, const ITerrain::TrnRect& rect) {
  return rect.x0 <= rect.x1 && rect.y0 <= rect.y1 && rect.x1 <= terrain->dims.x + 1 &&
         rect.y1 <= terrain->dims.y + 1;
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
  // A navigation mesh is the map's only ground when it has one.
  if (PeIsLoaded(map->pathEngine)) {
    float altitude = 0.0f;
    const bool found = PeQueryAltitude(map->pathEngine, point, &altitude);
    if (altitudeOut)
      *altitudeOut = altitude;
    return found;
  }
  float x = point.x;
  float y = point.y;
  MapClampToRect(map->params.rect, point.plane, &x, &y);
  ITerrain::TrnVec3 normal{0.0f, 0.0f, -1.0f};
  float altitude = 0.0f;
  const bool found = map->terrain && ITerrain::TrnQueryAltitude(map->terrain, {x, y, radius},
                                                                &altitude, &normal);
  if (!found)
    altitude = 0.0f;
  if (altitudeOut)
    *altitudeOut = altitude;
  if (point.plane == 0) {
    if (normalOut && found)
      *normalOut = {normal.x, normal.y, normal.z};
    return found;
  }
  // A prop plane: the higher (smaller z) of the terrain and the prop's
  // walkable layer, whose normal is taken as straight up.
  if (!altitudeOut)
    return found;
  u32 propIndex = 0;
  u32 layer = 0;
  if (!map->path || !map->props || !PathGetProp(map->path, point.plane, &propIndex, &layer))
    return false;
  float propAltitude = 0.0f;
  if (!PropQueryAltitude(map->props, propIndex, layer, {x, y, altitude}, radius, &propAltitude))
    return false;
  *altitudeOut = std::min(altitude, propAltitude);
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

bool MapIntersectSegment(const Coord3f& start, const Coord3f& direction, Coord3f* hitOut,
                         u32* planeOut) {
  const MapContext* map = IGetMap();
  *hitOut = {0.0f, 0.0f, 0.0f};
  if (planeOut)
    *planeOut = 0;
  if (!map)
    return false;
  // Range along the direction, in direction lengths; each hit shortens it,
  // so the terrain only wins when it is nearer than the prop.
  float t = 25000.0f;
  bool hit = false;
  u32 propIndex = 0;
  u32 propLayer = 0;
  if (map->props &&
      PropIntersectSegment(map->props, start, direction, &t, &propIndex, &propLayer)) {
    hit = true;
    if (planeOut)
      *planeOut = map->path ? PathGetPropPlane(map->path, propIndex, propLayer - 1) : 0;
  }
  if (map->terrain && ITerrain::TrnIntersectSegment(map->terrain, {start.x, start.y, start.z},
                                                     {direction.x, direction.y, direction.z},
                                                     &t)) {
    hit = true;
    if (planeOut)
      *planeOut = 0;
  }
  if (hit)
    *hitOut = {start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t};
  return hit;
}

bool MapIntersectProps(const Coord3f& start, const Coord3f& direction, float* distance,
                       u32* indexOut) {
  const MapContext* map = IGetMap();
  *indexOut = 0;
  if (!map || !map->props)
    return false;
  bool hit = false;
  const u32 count = PropGetCount(map->props);
  for (u32 i = 0; i < count; ++i) {
    // The cheap cylinder first, with a copy so only model hits lower the
    // distance; the last model hit is the nearest.
    float bound = *distance;
    if (PropIntersectBounds(map->props, i, start, direction, &bound) &&
        PropIntersectModel(map->props, i, start, direction, distance)) {
      *indexOut = i;
      hit = true;
    }
  }
  return hit;
}

bool MapIntersectTerrain(const Coord3f& start, const Coord3f& direction, float* distance) {
  const MapContext* map = IGetMap();
  if (!map || !map->terrain)
    return false;
  return ITerrain::TrnIntersectSegment(map->terrain, {start.x, start.y, start.z},
                                       {direction.x, direction.y, direction.z}, distance);
}

bool MapQueryTerrainLine(const Coord3f& start, const Coord3f& end, std::vector<Coord3f>* vertices) {
  const MapContext* map = IGetMap();
  if (!map || !map->terrain) {
    vertices->clear();
    vertices->push_back({start.x, start.y, 0.0f});
    vertices->push_back({end.x, end.y, 0.0f});
    return false;
  }
  // The camera asks every frame: one scratch profile, kept with its room,
  // so that a caller reusing its own list allocates nothing.
  static std::vector<ITerrain::TrnVec3> s_line;
  s_line.clear();
  const bool walked = ITerrain::TrnQueryLine(map->terrain, {start.x, start.y, start.z},
                                             {end.x, end.y, end.z}, &s_line);
  for (const ITerrain::TrnVec3& v : s_line)
    vertices->push_back({v.x, v.y, v.z});
  return walked;
}

void MapGetTerrainVertexRect(u32 rect[4]) {
  const MapContext* map = IGetMap();
  ITerrain::TrnRect r{0, 0, 0, 0};
  if (map && map->terrain)
    ITerrain::TrnGetVertexRect(&r, map->terrain);
  rect[0] = r.x0;
  rect[1] = r.y0;
  rect[2] = r.x1;
  rect[3] = r.y1;
}

void MapQueryTerrainNormal(const MapPathPoint& point, float radius, Coord3f* normalOut) {
  const MapContext* map = IGetMap();
  *normalOut = {0.0f, 0.0f, -1.0f};
  if (!map || !map->terrain || point.plane != 0)
    return;
  ITerrain::TrnVec3 n;
  ITerrain::TrnQueryNormal(map->terrain, {point.x, point.y, std::max(0.0f, radius)}, &n);
  *normalOut = {n.x, n.y, n.z};
}

u32 MapGetSurfaceType(const MapPathPoint& point) {
  const MapContext* map = IGetMap();
  if (!map)
    return 0;
  if (point.plane > 0) {
    // On a prop: the surface its model file names; none before the model
    // is made.
    u32 index = 0, layer = 0;
    // The path map comes from a file: a prop index past the props is none.
    if (!map->path || !map->props || !PathGetProp(map->path, point.plane, &index, &layer) ||
        index >= PropGetCount(map->props))
      return 0;
    HModel model = PropGetModel(map->props, index);
    if (!model)
      return 0;
    const u32 flags = ModelGetFileRecordFlags(model);
    HandleClose(model);
    return flags & 0x100 ? 28 : flags & 0x10 ? 40 : flags & 0x80 ? 12 : 0;
  }
  if (!map->terrain)
    return 0;
  ITerrain::TrnChunkCoord vertex;
  if (!ITerrain::TrnWorldToVertex(map->terrain, point.x, point.y, &vertex))
    return 0;
  // The last vertex row and column read the cell before them.
  const u32 x = std::min(vertex.x, map->terrain->dims.x - 1);
  const u32 y = std::min(vertex.y, map->terrain->dims.y - 1);
  const u32 flags = ITerrain::TrnGetTileFlags(map->terrain, x, y) & 0x3C;
  return flags ? flags : 4;
}

// The sight solids answer, and the terrain blocks too with flag 0x10;
// the nearer hit gives the fraction. `parameter` is the radius of a swept
// query (0 for a plain one).
s32 MapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                     u32 parameter) {
  if (fraction)
    *fraction = 1.0f;
  if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2])
    return 0;
  MapContext* map = IGetMap();
  if (!map)
    return 0;
  const bool blocked =
      map->sight && StIsLineOfSight(map->sight, from, to, flags, fraction, float(parameter));
  if ((flags & 0x10) && map->terrain) {
    float t = 0.0f;
    if (ITerrain::TrnIntersectSegmentFraction(map->terrain, {from[0], from[1], from[2]},
                                              {to[0], to[1], to[2]}, &t) &&
        (!blocked || !fraction || t < *fraction)) {
      if (fraction)
        *fraction = t;
      return 1;
    }
  }
  return blocked ? 1 : 0;
}

float MapFindPath(const MapPathPoint& a, const MapPathPoint& b, float maxDistance, bool straight) {
  const MapContext* map = IGetMap();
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
    // The walking length along at most 20 path points; no path is longer
    // than any limit.
    MapPathPoint points[20];
    u32 count = 0;
    if (map && map->path)
      PathFind(map->path, first, second, maxDistance + 500.0f, 20, &count, points);
    length = maxDistance + 1.0f;
    if (count > 0) {
      length = std::hypot(points[0].x - first.x, points[0].y - first.y);
      for (u32 i = 0; i + 1 < count; ++i)
        length += std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
      length += std::hypot(second.x - points[count - 1].x, second.y - points[count - 1].y);
    }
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
      return u32(ITerrain::TrnGetPref(MAP_PREF_TEX_QUALITY));
    default:
      ASSERTMSG(false, "No valid case for switch variable 'pref'");
      return u32(ITerrain::TrnGetPref(MAP_PREF_TEX_QUALITY));
  }
}

void MapSetPref(u32 pref, u32 value) {
  switch (pref) {
    case MAP_PREF_VIS_DEBUG:
      s_prefVisDebug = value;
      break;
    case MAP_PREF_REFLECTIONS:
      if (!IPrefInRange(pref, value, ITerrain::MAP_PREF_REFLECTIONS_TERM))
        break;
      s_prefReflections = value;
      ITerrain::TrnSetPref(pref, s32(value));
      break;
    case MAP_PREF_TEX_QUALITY:
      // Kept by the terrain alone: MapGetPref reads it back from there.
      if (IPrefInRange(pref, value, ITerrain::MAP_PREF_TEX_QUALITY_TERM))
        ITerrain::TrnSetPref(pref, s32(value));
      break;
    case MAP_PREF_HIGH_DETAIL: {
      const bool on = value != 0;
      if (on == s_highDetail)
        break;
      s_highDetail = on;
      // Everything reaches further: fog, ground cover, props and terrain
      // detail; the counted model switches move once each way.
      const MapContext* map = MapGetContext();
      EnvSetFogScale(on ? 1.55f : 1.0f);
      ZnSetRangeFactor(on ? 2 : 1);
      PropSetDistanceScale(on ? 2.0f : 1.0f);
      ITerrain::TrnSetRadiusFactor(on ? 2 : 1);
      ITerrain::TrnSetLodScale(map ? map->terrain : nullptr, on ? 10.0f : 1.0f);
      ModelSetFullAnimationRate(on);
      ModelSetAlwaysAnimate(on);
      break;
    }
    default:
      break;
  }
}

void MapGetElementDims(u32 element, float dims[2]) {
  if (element >= MAP_ELEMENTS) {
    ASSERTMSG(false, "element < MAP_ELEMENTS");
    dims[0] = dims[1] = 0.0f;
    return;
  }
  ITerrain::TrnGetElementDims(element, dims);
}

float MapQueryTerrainAltitude(float x, float y, float radius) {
  const MapContext* map = IGetMap();
  float altitude = 0.0f;
  const bool found = map && map->terrain &&
                     ITerrain::TrnQueryAltitude(map->terrain, {x, y, radius}, &altitude, nullptr);
  ASSERTMSG(found, "found");
  return altitude;
}

void MapSetTerrainVisible(bool visible) {
  if (MapContext* map = IGetMap(); map && map->terrain)
    ITerrain::TrnSetVisible(map->terrain, visible ? 1 : 0);
}

void MapSetTerrainWorkLevel(u32 budget) {
  if (MapContext* map = IGetMap(); map && map->terrain)
    ITerrain::TrnSetWorkLevel(map->terrain, budget);
}

void MapApplyTerrainPrefs() {
  // Needs no map: without one there is nothing to apply.
  if (MapContext* map = MapGetContext(); map && map->terrain)
    ITerrain::TrnApplyPrefs(map->terrain);
}

void MapToggleTerrainDebug() {
  if (MapContext* map = IGetMap(); map && map->terrain)
    ITerrain::TrnToggleDebug(map->terrain);
}

const u32* MapGetTerrainTileTable(u32* count) {
  const MapContext* map = IGetMap();
  *count = 0;
  return map && map->terrain ? ITerrain::TrnGetTileTable(map->terrain, count) : nullptr;
}

const u16* MapGetTerrainTileTextures(u32* count) {
  const MapContext* map = IGetMap();
  *count = 0;
  return map && map->terrain ? ITerrain::TrnGetTileColors(map->terrain, count) : nullptr;
}

HHandle MapGetTerrainLightTexture(ITerrain::TrnChunkCoord cell) {
  MapContext* map = IGetMap();
  // Cells come from positions the game was handed: one off the grid has
  // no texture.
  if (!map || !map->terrain || cell.x >= map->terrain->dims.x || cell.y >= map->terrain->dims.y)
    return nullptr;
  return ITerrain::TrnGetLightTexture(map->terrain, cell, nullptr);
}

bool MapGetTerrainHeightIter(ITerrain::CTiledGridIter<float>* iter,
                             const ITerrain::TrnRect& vertexRect) {
  const MapContext* map = IGetMap();
  if (!map || !map->terrain || !IVertexRectInGrid(map->terrain, vertexRect))
    return false;
  ITerrain::TrnHeightIterInit(iter, map->terrain, vertexRect);
  return true;
}

bool MapGetTerrainTileIter(ITerrain::CTiledGridIter<u8>* iter, const ITerrain::TrnRect& rect) {
  const MapContext* map = IGetMap();
  if (!map || !map->terrain || !IVertexRectInGrid(map->terrain, rect))
    return false;
  ITerrain::TrnTileIterInit(iter, map->terrain, rect);
  return true;
}

bool MapGetTerrainVertices(const ITerrain::TrnRectF& worldRect, u32 alignment,
                           ITerrain::TrnRect* vertexRect, ITerrain::TrnChunkCoord* centre,
                           ITerrain::TrnChunkCoord* counts) {
  ASSERTMSG(vertexRect, "vertexRect");
  const MapContext* map = IGetMap();
  if (!vertexRect || !map || !map->terrain)
    return false;
  // An inside-out rectangle, or one reaching past any map (or not a
  // number), covers no vertex: the terrain rounds its centre and sides to
  // whole cells, which holds up to a quarter of its range each way.
  constexpr float WORLD_REACH = float(0x1FFFFF) * ITerrain::XY_DIST / 4;
  auto near = [](float v) { return std::fabs(v) <= WORLD_REACH; };  // false for NaN
  const bool inRange =
      near(worldRect.x0) && near(worldRect.y0) && near(worldRect.x1) && near(worldRect.y1);
  if (!inRange || worldRect.x1 < worldRect.x0 || worldRect.y1 < worldRect.y0) {
    *vertexRect = {0, 0, 0, 0};
    return false;
  }
  return ITerrain::TrnWorldToVertexRect(map->terrain, worldRect, alignment, vertexRect, centre,
                                        counts);
}

u32 MapGetWaterKind() {
  const MapContext* map = IGetMap();
  return map && map->environment ? EnvGetWaterKind(map->environment) : 0;
}

float MapGetWaterLevel() {
  const MapContext* map = IGetMap();
  return map && map->water ? MapWaterGetLevel(map->water) : 0.0f;
}

void MapCyclePropDisplayMode() {
  if (MapContext* map = IGetMap(); map && map->props)
    PropCycleVisMode(map->props);
}

void MapPlayPropAnimation(u32 propId, u32 sequence, u32 flags) {
  MapContext* map = IGetMap();
  const s32 index = map && map->props ? PropFindById(map->props, propId) : -1;
  if (index >= 0)
    PropPlayAnimation(map->props, u32(index), sequence, flags);
}

void MapResetPropTexture(u32 propId, u32 blitId) {
  MapContext* map = IGetMap();
  const s32 index = map && map->props ? PropFindById(map->props, propId) : -1;
  if (index >= 0)
    PropResetTexture(map->props, u32(index), blitId);
}

void MapSetPropColor(u32 propId, const float colour[5]) {
  MapContext* map = IGetMap();
  const s32 index = map && map->props ? PropFindById(map->props, propId) : -1;
  if (index >= 0)
    PropSetColor(map->props, u32(index), colour);
}

void MapSetPropTextureCallback(u32 propId, u32 userValue, PropTextureCallback function) {
  MapContext* map = IGetMap();
  const s32 index = map && map->props ? PropFindById(map->props, propId) : -1;
  if (index >= 0)
    PropSetTextureCallback(map->props, u32(index), userValue, function);
}

const char16_t* MapGetPropName(u32 index) {
  const MapContext* map = IGetMap();
  return map && map->props ? PropGetName(map->props, index) : nullptr;
}

void MapToggleVisData() {
  MapVisSetRefinement(!MapVisGetRefinement());
  MapVisReset();
}

void MapToggleOccluderRendering() {
  if (MapContext* map = IGetMap())
    MapOccludersToggleRendering(map->occluders);
}
