// The Path and PathEngine chunk hooks: the path map is created empty when
// the map has no Path chunk, loaded from the Bloated chunk, and built by the
// bloat from the objects the earlier kinds left in the bloat state. The
// navigation mesh has one form in every stage and is copied by the bloat.
#include "engine/map/path/pathhooks.h"

#include "base/os/errdump/ederror.h"
#include "engine/map/collision/mapcoll.h"
#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

void MapPathGatherInput(const MapBloatState& state, PathBloatInput* input) {
  for (u32 i = 0; i < 4; ++i)
    input->rect[i] = state.params.rect[i];
  input->flags = state.params.flags;
  if (state.terrain) {
    ITerrain::TrnDims dims{};
    ITerrain::TrnCopyHeights(state.terrain, &dims, &input->heights);
    input->heightDims[0] = dims.x;
    input->heightDims[1] = dims.y;
  }
  if (state.collision) {
    TArray<MapCollSegment> segments;
    TArray<float> points;
    CollGetPathSegments(*state.collision, &segments, &points);
    input->segments.assign(segments.Ptr(), segments.Ptr() + segments.Count());
  }
  // The props' outlines: obstacle footprints (group 0) and walkable layers,
  // whose portal points carry the portal flag and the group beyond, so the
  // outlines alone give the build its portals; the props' separate list of
  // portal points repeats the ungrouped ones.
  if (state.props) {
    u32 groupCount = 0;
    const u16* groups = PropGetGroupTable(state.props, &groupCount);
    input->groupTable.assign(groups, groups + groupCount);
    std::vector<PropCollisionPoint> points;
    std::vector<PropPoint2> portals;
    PropGetPathPoints(state.props, &points, &portals);
    input->collisionPoints.reserve(points.size());
    for (const PropCollisionPoint& p : points)
      input->collisionPoints.push_back(
          {p.x, p.y, p.z, p.group, p.flags, p.portal, p.portalGroup});
  }
  // Ground cover from level 2 up blocks the ground around it; placements
  // without a collision radius are left out.
  if (state.zones) {
    std::vector<ZnPlacement> placements;
    ZnGetPlacements(state.zones, 2, true, &placements);
    input->placements.reserve(placements.size());
    for (const ZnPlacement& p : placements)
      input->placements.push_back({p.position[0], p.position[1], p.radius});
  }
}

void MapPathCreateHook(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->path, "!map->path");
  const MapPathPoint start{0.0f, 0.0f, 0, 0};
  map->path = PathCreate(map->params.words, 1, &start);
}

void MapPathDestroyHook(u32 stage, MapContext* map) {
  if (!MapStageIsBloated(stage))
    return;
  PathDestroy(map->path);
  map->path = nullptr;
}

bool MapPathLoadHook(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                     const char16_t*, MsProgress* progress, MapContext* map) {
  if (!MapStageIsBloated(stage))
    return false;
  map->path = PathLoad(map->params.words, bytes, data, progress);
  return map->path != nullptr;
}

bool MapPathBloatHook(u32 target, u32 type, u32 bytes, const u8* data, const char16_t*,
                      MapBloatState* state, MsProgress* progress, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  if (type == MAP_TYPE_SERVER) {
    ASSERTMSG(false, "Clients cannot bloat server maps");
    return false;
  }
  // The path map stands on the ground and goes round and over the props:
  // the Terrain and Props kinds come before it and leave their objects in
  // the bloat state. A map without props carries an empty Props chunk.
  if (!state->terrain || !state->props)
    return false;
  PathBloatInput input;
  MapPathGatherInput(*state, &input);
  return PathBloat(bytes, data, input, progress, out);
}

void MapNavMeshCreateHook(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->pathEngine, "!map->pathEngine");
  map->pathEngine = PeCreate();
}

void MapNavMeshDestroyHook(u32 stage, MapContext* map) {
  if (!MapStageIsBloated(stage))
    return;
  PeDestroy(map->pathEngine);
  map->pathEngine = nullptr;
}

bool MapNavMeshLoadHook(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                        const char16_t*, MsProgress*, MapContext* map) {
  if (!MapStageIsBloated(stage))
    return false;
  map->pathEngine = PeLoad(bytes, data);
  return map->pathEngine != nullptr;
}
