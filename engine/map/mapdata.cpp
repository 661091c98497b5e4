// The chunk pipeline: the chunk table, the map types' chunk lists, and the
// procedures that run over a chunk list (create, load, destroy, convert).
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/services/riff.h"
#include "engine/event/event.h"
#include "engine/map/collision/mapcoll.h"
#include "engine/map/cubemap/mapcube.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envimport.h"
#include "engine/map/locations/maploc.h"
#include "engine/map/mapint.h"
#include "engine/map/maplight.h"
#include "engine/map/mapterrain.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/path/pathhooks.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/sightbuild.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/occluders/mapoccluders.h"
#include "engine/map/shore/mapshore.h"
#include "engine/map/water/mapwater.h"
#include "engine/map/zones/zones.h"

namespace {

constexpr u32 CONVERT_GROWTH = 0x20000;

const char16_t* const s_chunkNames[MAP_CHUNKIDS] = {
    u"Header",      u"Editor (old)", u"Terrain",   u"Zones",          u"Props",
    u"Obsolete (1)", u"Water",       u"Mission",   u"Path",           u"Environment",
    u"Locations",   u"Obsolete (2)", u"Map Parameters", u"Editor",    u"Collision",
    u"Light",       u"Shore",        u"Sight",     u"Sound",          u"CubeMap",
    u"VisData",     u"Occluders",    u"PathEngine"};
const char16_t* const s_stageText[MAP_STAGES] = {u"Raw", u"Stripped", u"Bloated"};
const char16_t* const s_typeText[MAP_CHUNK_TYPES] = {u"Data", u"Dependencies"};

struct MapTypeInfo {
  const MapChunkEntry* chunks;
  u32 count;
  u32 stage;
  u32 riffType;
};

constexpr u32 ND = MAP_CHUNK_NO_DEPENDENCIES;
const MapChunkEntry s_clientChunks[] = {
    {0, 0},  {12, 0}, {4, 0},  {3, 0},  {14, 0}, {19, 0}, {2, 0},  {7, 0},  {6, 0}, {8, 0},
    {9, 0},  {10, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}};
const MapChunkEntry s_editChunks[] = {
    {0, 0},  {12, 0}, {1, 0},  {4, 0},  {3, 0},  {14, 0}, {19, 0}, {2, 0},  {7, 0},  {6, 0}, {8, 0},
    {9, 0},  {10, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}, {13, 0}};
const MapChunkEntry s_serverChunks[] = {{0, 0}, {12, 0}, {4, ND}, {2, ND}, {7, 0},
                                        {8, 0}, {10, 0}, {17, 0}, {22, 0}};

const MapTypeInfo s_typeInfo[MAP_TYPES] = {
    {s_clientChunks, std::size(s_clientChunks), MAP_STAGE_BLOAT, MAP_RIFF_TYPE_CLIENT},
    {s_editChunks, std::size(s_editChunks), MAP_STAGE_RAW, MAP_RIFF_TYPE_OTHER},
    {s_serverChunks, std::size(s_serverChunks), MAP_STAGE_BLOAT, MAP_RIFF_TYPE_OTHER},
    {s_editChunks, std::size(s_editChunks), MAP_STAGE_BLOAT, MAP_RIFF_TYPE_OTHER},
};

// --- hooks -----------------------------------------------------------------

// Content hooks work in the Bloated stage only.
bool IStageIsBloated(u32 stage) {
  if (stage == MAP_STAGE_BLOAT)
    return true;
  ASSERTMSG(false, "No valid case for switch variable 'stage'");
  return false;
}

}  // namespace

bool MapStageIsBloated(u32 stage) {
  return IStageIsBloated(stage);
}

namespace {

bool HeaderLoad(u32, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                const char16_t*, MsProgress*, MapContext*) {
  return MapHeaderCheck(bytes, data);
}

void ParamsCreate(float width, float height, u32, u32, MsProgress*, MapContext* map) {
  MapParamsCreate(&map->params, width, height);
}
bool ParamsLoad(u32, const char16_t* fileName, u32, unsigned_ptr, u32 bytes, const u8* data,
                const char16_t*, MsProgress*, MapContext* map) {
  return MapParamsLoad(&map->params, fileName, bytes, data);
}
// The bloat state's copy is unmasked with a fixed name. A chunk that does
// not read fails the conversion: every later kind depends on the rectangle.
bool ParamsBloat(u32 target, u32, u32 bytes, const u8* data, const char16_t*,
                 MapBloatState* state, MsProgress*, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  MsPutBytes(out, data, bytes);
  return MapParamsLoad(&state->params, u"FILT", bytes, data);
}

void MissionCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  MapMissionInit(&map->mission);
}
bool MissionLoad(u32, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                 const char16_t*, MsProgress*, MapContext* map) {
  return MapMissionLoad(&map->mission, bytes, data);
}

void LocationsCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->locations, "!map->locations");
  map->locations = LocCreate();
  ASSERTMSG(map->locations, "map->locations");
}
void LocationsDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  LocDestroy(map->locations);
  map->locations = nullptr;
}
bool LocationsLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                   const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->locations = LocLoad(bytes, data);
  return map->locations != nullptr;
}
bool LocationsBloat(u32 target, u32 type, u32 bytes, const u8* data, const char16_t*,
                    MapBloatState*, MsProgress*, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  if (type == MAP_TYPE_SERVER) {
    ASSERTMSG(false, "Only clients can bloat client maps");
    return false;
  }
  return LocBloat(bytes, data, out);
}

void LightCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->light, "!map->light");
  map->light = MapLightCreate();
}
void LightDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapLightDestroy(map->light);
  map->light = nullptr;
}
bool LightLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->light = MapLightCreate();
  if (MapLightLoad(map->light, bytes, data))
    return true;
  MapLightDestroy(map->light);
  map->light = nullptr;
  return false;
}

void CollisionCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->collision, "!map->collision");
  map->collision = CollCreate();
}
void CollisionDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  CollDestroy(map->collision);
  map->collision = nullptr;
}
// A client map keeps an empty object: the lines only feed the path bloat.
bool CollisionLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                   const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->collision = CollLoad(bytes, data, false);
  return map->collision != nullptr;
}
bool CollisionBloat(u32 target, u32 type, u32 bytes, const u8* data, const char16_t*,
                    MapBloatState* state, MsProgress*, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  if (type != MAP_TYPE_CLIENT && type != MAP_TYPE_EDIT_BLOATED) {
    ASSERTMSG(false, "Cannot bloat server collision data");
    return false;
  }
  MsPutBytes(out, data, bytes);
  CollDestroy(state->collision);
  state->collision = CollLoad(bytes, data, true);
  return state->collision != nullptr;
}

void VisDataCreate(float, float, u32, u32, MsProgress*, MapContext*) {}
void VisDataDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapVisDataFree(map->visData);
  map->visData = nullptr;
}
// A VisData chunk that does not read leaves the map without one.
bool VisDataLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                 const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->visData = MapVisDataLoad(map->params.rect, bytes, data);
  if (map->visData && std::isfinite(map->visData->heightBias))
    MapVisSetHeightBias(map->visData->heightBias);
  return true;
}

// The terrain: a flat default over the map rectangle when the map has no
// Terrain chunk, otherwise the imported one. The bloat imports what it
// wrote, for the kinds after it that read the ground.
ITerrain::TrnRectF ITerrainRect(const float rect[4]) {
  return {rect[0], rect[1], rect[2], rect[3]};
}
void TerrainCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  if (map->terrain)
    ITerrain::TrnDestroy(map->terrain);
  map->terrain = ITerrain::TrnCreate(ITerrainRect(map->params.rect), 0);
  ZnSetTerrain(map->zones, map->terrain);
}
void TerrainDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage) || !map->terrain)
    return;
  ITerrain::TrnDestroy(map->terrain);
  map->terrain = nullptr;
}
bool TerrainLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                 const char16_t* names, MsProgress* progress, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->terrain =
      ITerrain::TrnImport(ITerrainRect(map->params.rect), 0, bytes, data, names, progress);
  ZnSetTerrain(map->zones, map->terrain);
  return map->terrain != nullptr;
}
bool TerrainBloat(u32 target, u32, u32 bytes, const u8* data, const char16_t* names,
                  MapBloatState* state, MsProgress* progress, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  const ITerrain::TrnRectF rect = ITerrainRect(state->params.rect);
  if (!ITerrain::TrnBloat(rect, bytes, data, progress, out))
    return false;
  if (state->terrain)
    ITerrain::TrnDestroy(state->terrain);
  state->terrain = ITerrain::TrnImport(rect, 0, out->Count(), out->Ptr(), names, progress);
  ZnSetTerrain(state->zones, state->terrain);
  return state->terrain != nullptr;
}

// The environment: the built-in one when the map has no Environment chunk.
void EnvironmentCreate(float width, float height, u32, u32 stage, MsProgress*,
                       MapContext* map) {
  if (!IStageIsBloated(stage) || map->environment)
    return;
  const float* params = map->params.rect;
  const bool hasRect = params[2] > params[0] && params[3] > params[1];
  const float rect[4] = {hasRect ? params[0] : 0.0f, hasRect ? params[1] : 0.0f,
                         hasRect ? params[2] : width, hasRect ? params[3] : height};
  map->environment = EnvCreateDefault(rect);
}
void EnvironmentDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  EnvDestroy(map->environment);
  map->environment = nullptr;
}
// The chunk keeps one form in every stage: only the loaded map reads it.
bool EnvironmentLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                     const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return true;
  map->environment = EnvLoad(map->params.rect, bytes, data, names);
  if (!map->environment)
    return false;
  EnvSetTerrain(map->environment, map->terrain);
  ASSERTMSG(map->zones, "map->zones");
  ZnSetEnvironment(map->zones, map->environment);
  return true;
}

// The ambient sound: an empty object when the map has none. The chunk has
// one form in every stage, so the bloat copies it unchanged.
void SoundCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage) || map->sound)
    return;
  map->sound = MapSoundCreate();
}
void SoundDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapSoundDestroy(map->sound);
  map->sound = nullptr;
}
bool SoundLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return true;
  map->sound = MapSoundImport(bytes, data, names);
  return map->sound != nullptr;
}

// Cube-map probes: an empty list when the map has no CubeMap chunk.
void CubeMapCreate(float, float, u32, u32, MsProgress*, MapContext* map) {
  ASSERTMSG(!map->cubeMap, "!map->cubeMap");
  map->cubeMap = MapCubeMapCreate();
}
void CubeMapDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapCubeMapDestroy(map->cubeMap);
  map->cubeMap = nullptr;
}
bool CubeMapLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                 const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  // Texture names without probes (an empty data chunk is not kept): no probes.
  map->cubeMap = bytes ? MapCubeMapLoad(bytes, data) : MapCubeMapCreate();
  return map->cubeMap != nullptr;
}

// Props: none when the map has no Props chunk. The bloat converts the
// chunk, then imports what it wrote with the collision data kept, for the
// path and sight builds that follow.
void PropsCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  ASSERTMSG(!map->props, "!map->props");
  map->props = PropCreate(map->params.rect);
}
void PropsDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  PropDestroy(map->props);
  map->props = nullptr;
}
bool PropsLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->props = PropImport(map->params.rect, bytes, data, names, false);
  return map->props != nullptr;
}
bool PropsBloat(u32 target, u32, u32 bytes, const u8* data, const char16_t* names,
                MapBloatState* state, MsProgress* progress, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  progress->PushTask(0.9f);
  const bool bloated = PropBloat(bytes, data, names, progress, out);
  progress->PopTask();
  if (!bloated)
    return false;
  progress->PushTask(0.1f);
  PropDestroy(state->props);
  state->props = PropImport(state->params.rect, out->Count(), out->Ptr(), names, true);
  progress->PopTask();
  return state->props != nullptr;
}

// Line of sight: no solids when the map has no Sight chunk. The bloat
// builds the chunk from the props converted before it.
void SightCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  ASSERTMSG(!map->sight, "!map->sight");
  map->sight = StCreate(map->params.words, map->params.rect);
}
void SightDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  StDestroy(map->sight);
  map->sight = nullptr;
}
bool SightLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->sight = StImport(map->params.words, map->params.rect, bytes, data);
  return map->sight != nullptr;
}
bool SightBloat(u32 target, u32, u32 bytes, const u8* data, const char16_t*,
                MapBloatState* state, MsProgress*, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  return StBloat(state->params.rect, bytes, data, state->props, state->zones, out);
}

// The Water chunk has one form in every stage: only the loaded map reads it.
// A map without one gets the default water.
void WaterCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (IStageIsBloated(stage))
    map->water = MapWaterCreateDefault();
}
void WaterDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapWaterDestroy(map->water);
  map->water = nullptr;
}
bool WaterLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return true;
  map->water = MapWaterCreate(bytes, data, names);
  return map->water != nullptr;
}

// Occluders are read only by the loaded map; the bloat copies the chunk.
void OccludersCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (IStageIsBloated(stage))
    map->occluders = MapOccludersCreate();
}
void OccludersDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapOccludersDestroy(map->occluders);
  map->occluders = nullptr;
}
bool OccludersLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
                   const char16_t*, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return true;
  map->occluders = MapOccludersLoad(bytes, data);
  return map->occluders != nullptr;
}

// Shorelines are read only by the loaded map; the bloat copies the chunk.
void ShoreCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (IStageIsBloated(stage))
    map->shore = MapShoreCreate(map->params.rect);
}
void ShoreDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  MapShoreDestroy(map->shore);
  map->shore = nullptr;
}
bool ShoreLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return true;
  map->shore = MapShoreLoad(map->params.rect, bytes, data, names);
  return map->shore != nullptr;
}

// Ground cover: an empty zones object when the map has no Zones chunk. The
// bloat converts the chunk, then imports what it wrote for the terrain,
// sight and path builds that follow.
void ZonesCreate(float, float, u32, u32 stage, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return;
  ASSERTMSG(!map->zones, "!map->zones");
  map->zones = ZnCreate(map->params.rect, map->params.flags);
}
void ZonesDestroy(u32 stage, MapContext* map) {
  if (!IStageIsBloated(stage) || !map->zones)
    return;
  ZnDestroy(map->zones);
  map->zones = nullptr;
}
bool ZonesLoad(u32 stage, const char16_t*, u32, unsigned_ptr, u32 bytes, const u8* data,
               const char16_t* names, MsProgress*, MapContext* map) {
  if (!IStageIsBloated(stage))
    return false;
  map->zones = ZnImport(map->params.rect, map->params.flags, bytes, data, names);
  return map->zones != nullptr;
}
bool ZonesBloat(u32 target, u32, u32 bytes, const u8* data, const char16_t* names,
                MapBloatState* state, MsProgress*, TArray<u8>* out) {
  if (target != MAP_STAGE_BLOAT)
    return true;
  if (!ZnBloat(state->params.rect, state->params.flags, bytes, data, out))
    return false;
  if (state->zones)
    ZnDestroy(state->zones);
  state->zones = ZnImport(state->params.rect, state->params.flags, out->Count(), out->Ptr(), names);
  ZnSetTerrain(state->zones, state->terrain);
  return state->zones != nullptr;
}

constexpr MapChunkHooks NO_HOOKS{nullptr, nullptr, nullptr, nullptr};

const MapChunkHooks s_hooks[MAP_CHUNKIDS] = {
    {nullptr, nullptr, HeaderLoad, nullptr},                          // Header
    NO_HOOKS,                                                         // Editor (old)
    {TerrainCreate, TerrainDestroy, TerrainLoad, TerrainBloat},       // Terrain
    {ZonesCreate, ZonesDestroy, ZonesLoad, ZonesBloat},               // Zones
    {PropsCreate, PropsDestroy, PropsLoad, PropsBloat},               // Props
    NO_HOOKS,                                                         // Obsolete (1)
    {WaterCreate, WaterDestroy, WaterLoad, nullptr},                  // Water
    {MissionCreate, nullptr, MissionLoad, nullptr},                   // Mission
    {MapPathCreateHook, MapPathDestroyHook, MapPathLoadHook, MapPathBloatHook},  // Path
    {EnvironmentCreate, EnvironmentDestroy, EnvironmentLoad, nullptr},  // Environment
    {LocationsCreate, LocationsDestroy, LocationsLoad, LocationsBloat},  // Locations
    NO_HOOKS,                                                         // Obsolete (2)
    {ParamsCreate, nullptr, ParamsLoad, ParamsBloat},                 // Map Parameters
    NO_HOOKS,                                                         // Editor
    {CollisionCreate, CollisionDestroy, CollisionLoad, CollisionBloat},  // Collision
    {LightCreate, LightDestroy, LightLoad, nullptr},                  // Light
    {ShoreCreate, ShoreDestroy, ShoreLoad, nullptr},                  // Shore
    {SightCreate, SightDestroy, SightLoad, SightBloat},               // Sight
    {SoundCreate, SoundDestroy, SoundLoad, nullptr},                  // Sound
    {CubeMapCreate, CubeMapDestroy, CubeMapLoad, nullptr},            // CubeMap
    {VisDataCreate, VisDataDestroy, VisDataLoad, nullptr},            // VisData
    {OccludersCreate, OccludersDestroy, OccludersLoad, nullptr},      // Occluders
    {MapNavMeshCreateHook, MapNavMeshDestroyHook, MapNavMeshLoadHook, nullptr},  // PathEngine
};

// --- pipeline helpers --------------------------------------------------------

// A map image must be a container of type 1 or 3 whose last chunk ends
// where the image ends: the container reader drops a chunk cut short, and a
// map missing its tail would load with parts of it silently gone.
bool IImageAccepted(u32 bytes, const void* data, const char16_t* fileName) {
  const u32 riffType = RiffGetType(bytes, data);
  const char16_t* problem = nullptr;
  if (riffType != MAP_RIFF_TYPE_OTHER && riffType != MAP_RIFF_TYPE_CLIENT) {
    problem = u"Map '%s' is not a valid riff type";
  } else {
    const u8* image = static_cast<const u8*>(data);
    u64 at = RIFF_HEADER_BYTES;
    while (at + RIFF_CHUNK_HEADER_BYTES <= bytes)
      at += RIFF_CHUNK_HEADER_BYTES + u64(ByteGet32(image + at + 4));
    if (at != bytes)
      problem = u"Map '%s' ends inside a chunk";
  }
  if (!problem)
    return true;
  CFileRefName ref;
  FileRefName(&ref, fileName);
  LogPrintf(2, problem, ref.Get());
  return false;
}

// Reads the Dependencies twin of a kind into `names` (emptied first). False
// when it exists and does not parse.
bool IReadDependencies(HRiff riff, u32 kind, u32 stage, MapNameList* names) {
  names->SetCount(0);
  const u32 id = MapChunkId(kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage);
  u32 bytes = 0;
  const void* data = RiffLockChunk(riff, id, &bytes);
  if (!data)
    return true;
  const bool read = MapPathRead(bytes, data, names);
  RiffUnlockChunk(riff, id);
  if (read)
    names->Push(0);
  return read;
}

void IDestroyChunks(MapContext* map, u32 count) {
  const MapTypeInfo& info = s_typeInfo[map->type];
  for (u32 i = count; i-- > 0;) {
    const MapChunkHooks& hooks = s_hooks[info.chunks[i].id];
    if (hooks.destroy)
      hooks.destroy(info.stage, map);
  }
}

}  // namespace

u32 MapChunkId(u32 kind, u32 chunkType, u32 stage) {
  ASSERTMSG(kind < (1u << TYPE_SHIFT), "baseId < (1 << TYPE_SHIFT)");
  ASSERTMSG(stage < 16, "stage < 16");
  return kind | chunkType << TYPE_SHIFT | stage << MAP_STAGE_SHIFT;
}

const char16_t* MapChunkName(u32 kind) {
  ASSERTMSG(kind < MAP_CHUNKIDS, "ptr->id < arrsize(s_chunkInfo)");
  return kind < MAP_CHUNKIDS ? s_chunkNames[kind] : u"";
}

const char16_t* MapStageName(u32 stage) {
  return stage < MAP_STAGES ? s_stageText[stage] : u"";
}

const char16_t* MapChunkTypeName(u32 chunkType) {
  return chunkType < MAP_CHUNK_TYPES ? s_typeText[chunkType] : u"";
}

const MapChunkEntry* MapTypeChunks(u32 type, u32* count) {
  ASSERTMSG(type < MAP_TYPES, "type < MAP_TYPES");
  *count = s_typeInfo[type].count;
  return s_typeInfo[type].chunks;
}

const MapChunkHooks& MapGetChunkHooks(u32 kind) {
  ASSERTMSG(kind < MAP_CHUNKIDS, "ptr->id < arrsize(s_chunkInfo)");
  return s_hooks[kind];
}

bool MapLogAllowed() {
  return !EventContextIsCapture();
}

bool MapHeaderCheck(u32 bytes, const u8* data) {
  if (!data || bytes < MAP_HEADER_BYTES || ByteGet32(data) != MAP_HEADER_MAGIC)
    return false;
  const u32 version = ByteGet32(data + 4);
  if (version == MAP_HEADER_VERSION)
    return true;
  LogPrintf(2, u"Map incorrect header version (found %u, expected %u)", version,
            MAP_HEADER_VERSION);
  return false;
}

void MapLogChunk(u32 severity, const char16_t* fileName, const char16_t* what,
                 const char16_t* chunkName, u32 stage, u32 chunkType) {
  ASSERTMSG(stage < MAP_STAGES, "mapStage < arrsize(s_stageText)");
  ASSERTMSG(chunkType < MAP_CHUNK_TYPES, "chunkType < arrsize(s_typeText)");
  CFileRefName ref;
  FileRefName(&ref, fileName);
  LogPrintf(severity, u"Map '%s' %s chunk '%s %s %s'", ref.Get(), what, chunkName,
            MapStageName(stage), MapChunkTypeName(chunkType));
}

bool MapPathRead(u32 bytes, const void* data, MapNameList* names) {
  const u32 kept = names->Count();
  const u8* p = static_cast<const u8*>(data);
  if (!p || bytes < 5) {
    LogPrintf(2, u"MapPath: Invalid size");
    return false;
  }
  const u32 signature = ByteGet32(p);
  if (signature != MAP_PATH_SIGNATURE && signature != MAP_PATH_SIGNATURE_OLD) {
    LogPrintf(2, u"MapPath: Invalid signature (expected %x, found %x)", MAP_PATH_SIGNATURE,
              signature);
    return false;
  }
  if (p[4] != MAP_PATH_VERSION) {
    LogPrintf(2, u"MapPath: Invalid version (found %u, expected %u)", u32(p[4]),
              u32(MAP_PATH_VERSION));
    return false;
  }
  // Names start at an odd offset: read them a character at a time. A name
  // without its terminator before the end is not part of the list.
  u32 at = 5;
  for (;;) {
    u32 length = 0;
    bool terminated = false;
    while (at + 2 * (length + 1) <= bytes) {
      if (ByteGet16(p + at + 2 * length) == 0) {
        terminated = true;
        break;
      }
      ++length;
    }
    if (!terminated)
      return true;
    const u32 start = names->Count();
    for (u32 i = 0; i < length; ++i)
      names->Push(char16_t(ByteGet16(p + at + 2 * i)));
    names->Push(0);
    at += 2 * (length + 1);
    if (length < 1 || length > MAP_PATH_MAX_NAME) {
      CFileRefName ref;
      FileRefName(&ref, names->Ptr() + start);
      LogPrintf(2, u"MapPath: Invalid filename '%s'", ref.Get());
      names->SetCount(kept);
      return false;
    }
  }
}

void MapPathWrite(const MapNameList& names, TArray<u8>* buffer) {
  MsPut32(buffer, MAP_PATH_SIGNATURE);
  MsPut8(buffer, MAP_PATH_VERSION);
  const char16_t* cursor = names.Ptr();
  const char16_t* end = names.Term();
  while (cursor < end && *cursor) {
    u32 length = 0;
    while (cursor + length < end && cursor[length])
      ++length;
    ASSERTMSG(length <= MAP_PATH_MAX_NAME, "pathValid");
    for (u32 i = 0; i <= length && cursor + i < end; ++i)
      MsPut16(buffer, cursor[i]);
    cursor += length + 1;
  }
}

MapContext* MapDataCreate(u32 type, float width, float height, MsProgress* progress) {
  ASSERTMSG(type < MAP_TYPES, "type < MAP_TYPES");
  MapContext* map = MapContextInit();
  map->type = type;
  const MapTypeInfo& info = s_typeInfo[type];
  for (u32 i = 0; i < info.count; ++i) {
    progress->PushTask(1.0f / float(info.count));
    const MapChunkHooks& hooks = s_hooks[info.chunks[i].id];
    if (hooks.create)
      hooks.create(width, height, type, info.stage, progress, map);
    progress->PopTask();
  }
  return map;
}

MapContext* MapDataLoad(u32 type, const char16_t* fileName, unsigned_ptr loadParam, u32 bytes,
                        const void* data, MsProgress* progress) {
  ASSERTMSG(type < MAP_TYPES, "type < MAP_TYPES");
  ASSERTMSG(fileName, "filename");
  ASSERTMSG(bytes, "dataBytes");
  ASSERTMSG(data, "data");
  if (!IImageAccepted(bytes, data, fileName))
    return nullptr;
  HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, data);
  if (!riff)
    return nullptr;
  MapNameList names(4096);
  MapContext* map = MapContextInit();
  map->type = type;
  const MapTypeInfo& info = s_typeInfo[type];
  for (u32 i = 0; i < info.count; ++i) {
    const u32 kind = info.chunks[i].id;
    const MapChunkHooks& hooks = s_hooks[kind];
    ASSERTMSG(hooks.load, "info.load");
    progress->PushTask(1.0f / float(info.count));
    const char16_t* what = nullptr;
    u32 failedType = MAP_CHUNK_TYPE_DATA;
    if (!IReadDependencies(riff, kind, info.stage, &names)) {
      what = u"corrupt";
      failedType = MAP_CHUNK_TYPE_DEPENDENCIES;
    } else {
      const u32 id = MapChunkId(kind, MAP_CHUNK_TYPE_DATA, info.stage);
      u32 chunkBytes = 0;
      const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, id, &chunkBytes));
      if (!chunk && !names.Count()) {
        if (hooks.create) {
          const float* rect = map->params.rect;
          hooks.create(rect[2] - rect[0], rect[3] - rect[1], type, info.stage, progress, map);
        } else {
          what = u"missing";
        }
      } else {
        const bool loaded =
            hooks.load && hooks.load(info.stage, fileName, type, loadParam, chunkBytes, chunk,
                                     names.Count() ? names.Ptr() : nullptr, progress, map);
        if (!loaded)
          what = u"corrupt";
      }
      if (chunk)
        RiffUnlockChunk(riff, id);
    }
    if (what) {
      MapLogChunk(2, fileName, what, MapChunkName(kind), info.stage, failedType);
      progress->PopTask();
      IDestroyChunks(map, i);
      MapContextFree(map);
      HandleClose(riff);
      return nullptr;
    }
    progress->PopTask();
  }
  HandleClose(riff);
  MapParamsApplyLevel(map->params);
  return map;
}

void MapDataDestroy(MapContext* map) {
  ASSERTMSG(map, "map");
  if (!map)
    return;
  MapParamsResetLevel();
  IDestroyChunks(map, s_typeInfo[map->type].count);
  MapContextFree(map);
}

bool MapDataConvert(const char16_t* fileName, u32 bytes, const void* data, u32 type, u32 target,
                    MsProgress* progress, TArray<u8>* out) {
  ASSERTMSG(fileName, "filename");
  ASSERTMSG(bytes, "dataBytes");
  ASSERTMSG(data, "data");
  ASSERTMSG(type < MAP_TYPES, "mapType < MAP_TYPES");
  ASSERTMSG(target < MAP_STAGES, "mapStage < MAP_STAGES");
  ASSERTMSG(type != MAP_TYPE_EDIT || target == MAP_STAGE_RAW,
            "mapType != MAP_TYPE_EDIT || mapStage == MAP_STAGE_RAW");
  ASSERTMSG(out, "buffer");
  if (!IImageAccepted(bytes, data, fileName))
    return false;
  const u32 source = target ? target - 1 : 0;
  const MapTypeInfo& info = s_typeInfo[type];
  HRiff src = RiffOpen(RIFF_OPEN_NO_COPY, bytes, data);
  if (!src)
    return false;
  HRiff dst = RiffCreate(info.riffType);
  ASSERTMSG(dst, "dstRiff");
  MapBloatState state{};
  MapNameList names(128);
  bool ok = true;
  for (u32 i = 0; i < info.count && ok; ++i) {
    const u32 kind = info.chunks[i].id;
    const MapChunkHooks& hooks = s_hooks[kind];
    progress->PushTask(1.0f / float(info.count));
    const char16_t* what = nullptr;
    u32 failedType = MAP_CHUNK_TYPE_DATA;
    names.SetCount(0);
    if (!(info.chunks[i].flags & MAP_CHUNK_NO_DEPENDENCIES) &&
        !IReadDependencies(src, kind, source, &names)) {
      what = u"corrupt";
      failedType = MAP_CHUNK_TYPE_DEPENDENCIES;
    } else {
      const u32 srcId = MapChunkId(kind, MAP_CHUNK_TYPE_DATA, source);
      u32 chunkBytes = 0;
      const u8* chunk = static_cast<const u8*>(RiffLockChunk(src, srcId, &chunkBytes));
      if (!chunk && !names.Count()) {
        if (!hooks.create)
          what = u"missing";
      } else {
        const u32 dstId = MapChunkId(kind, MAP_CHUNK_TYPE_DATA, target);
        TArray<u8>* buffer = RiffLockChunkWrite(dst, dstId);
        ASSERTMSG(buffer, "dstBuffer");
        bool converted = true;
        if (hooks.bloat) {
          converted = hooks.bloat(target, type, chunkBytes, chunk,
                                  names.Count() ? names.Ptr() : nullptr, &state, progress, buffer);
          if (converted && !buffer->Count())
            MsPutBytes(buffer, chunk, chunkBytes);
        } else {
          MsPutBytes(buffer, chunk, chunkBytes);
        }
        RiffUnlockChunkWrite(dst, dstId);
        if (!converted) {
          what = u"corrupt";
        } else if (names.Count()) {
          const u32 depId = MapChunkId(kind, MAP_CHUNK_TYPE_DEPENDENCIES, target);
          MapPathWrite(names, RiffLockChunkWrite(dst, depId));
          RiffUnlockChunkWrite(dst, depId);
        }
      }
      if (chunk)
        RiffUnlockChunk(src, srcId);
    }
    if (what) {
      MapLogChunk(2, fileName, what, MapChunkName(kind), source, failedType);
      ok = false;
    }
    progress->PopTask();
  }
  if (ok)
    RiffWrite(dst, out);
  // The objects the bloat hooks built for later kinds.
  CollDestroy(state.collision);
  PropDestroy(state.props);
  if (state.zones)
    ZnDestroy(state.zones);
  if (state.terrain)
    ITerrain::TrnDestroy(state.terrain);
  HandleClose(src);
  HandleClose(dst);
  return ok;
}

bool MapReBloat(u32 fileId, u32 type, u32 bytes, const void* data, TArray<u8>* out,
                MsProgress* progress) {
  char16_t name[3];
  FileIdToName(fileId, name);
  out->SetCount(0);
  if (!MapDataConvert(name, bytes, data, type, MAP_STAGE_BLOAT, progress, out))
    return false;
  u32 error = 0;
  HFile file = FileOpenArchiveId(nullptr, fileId, 1, FILE_OPEN_WRITE, &error);
  if (file) {
    const bool written = FileWrite(file, out->Ptr(), out->Count(), &error);
    HandleClose(file);
    if (written)
      return true;
  }
  if (MapLogAllowed()) {
    CFileRefName ref;
    FileRefName(&ref, name);
    LogPrintf(2, u"Map '%s' could not be opened for writing", ref.Get());
  }
  return false;
}
