// Inside the map module: the map object, the records of the small chunks and
// the chunk hooks the pipeline calls. Code outside engine/map uses map.h.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/mapchunk.h"
#include "engine/map/services/msprogress.h"

// Sub-objects whose modules live in their own folders; the map only holds
// and forwards their pointers.
namespace ITerrain {
class CTerrain;
}
struct MapZones;
struct MapProps;
struct MapWater;
struct MapOverlayManager;
struct MapPath;
struct MapPathEngine;
struct MapEnvironment;
struct MapShore;
struct MapSight;
struct MapSound;
struct MapCubeMaps;
struct MapOccluders;
struct MapLocations;
struct MapLight;
struct MapCollision;
struct MapVisData;

constexpr float CHUNK_DIMS = 3072.0f;  // world units of a terrain chunk
constexpr float MAP_DEFAULT_SIZE = 6144.0f;

// Map parameters: rectangle x0, y0, x1, y1; flags with the format level in
// the top byte; four words for the path map and the line-of-sight object.
struct MapParams {
  float rect[4];
  u32 flags;
  u32 words[4];
};
constexpr u32 MAP_PARAMS_MAGIC = 0x5943eeef;
constexpr u8 MAP_PARAMS_VERSION = 2;
constexpr u32 MAP_PARAMS_RECORD_BYTES = 36;
constexpr u32 MAP_FLAG_LEVEL3 = 0x20;  // set whenever the format level is 3 or more
inline u32 MapParamsLevel(u32 flags) {
  return flags >> 24;
}

// Mission data: three start lists and the loading-screen view.
constexpr u32 MAP_MISSION_START_TYPES = 3;
struct MapMissionStart {
  float x;
  float y;
  float angle;  // radians
  u32 value;
};
struct MapMission {
  TArray<MapMissionStart> starts[MAP_MISSION_START_TYPES]{TArray<MapMissionStart>(16),
                                                          TArray<MapMissionStart>(16),
                                                          TArray<MapMissionStart>(16)};
  Coord3f pointA;  // eye of the loading-screen view
  Coord3f pointB;  // its target
};
constexpr u32 MAP_MISSION_MAGIC = 0x40010020;
constexpr u8 MAP_MISSION_VERSION = 10;

struct MapContext {
  u32 type = MAP_TYPE_CLIENT;
  MapParams params{};
  MapLocations* locations = nullptr;
  MapMission mission;
  MapPath* path = nullptr;
  MapPathEngine* pathEngine = nullptr;
  MapProps* props = nullptr;
  MapSight* sight = nullptr;
  ITerrain::CTerrain* terrain = nullptr;
  MapCollision* collision = nullptr;
  u32 missionId = 0;
  u32 frameCounter = 0;
  Coord3f view[3]{};  // eye, target, up of the last MapUpdate
  bool updatesSuspended = false;
  u32 updateFlags = 0;
  MapCubeMaps* cubeMap = nullptr;
  bool pathDebugShown = false;
  MapOverlayManager* overlays = nullptr;  // made by MapContextInit
  MapEnvironment* environment = nullptr;
  MapLight* light = nullptr;
  u32 renderFlags = ~0u;
  TArray<HHandle> renderModels{64};
  MapOccluders* occluders = nullptr;
  MapShore* shore = nullptr;
  MapSound* sound = nullptr;
  MapVisData* visData = nullptr;
  MapWater* water = nullptr;
  MapZones* zones = nullptr;
};

// Update flags.
constexpr u32 MAP_UPDATE_VIEW_CACHED = 1;
constexpr u32 MAP_UPDATE_DEVICE_RESET = 2;
// Render flags.
constexpr u32 MAP_RENDER_OVERLAYS = 1;
constexpr u32 MAP_RENDER_REFLECTION = 2;

// The map in slot 5 of the calling thread's property context, or null.
MapContext* MapGetContext();
MapContext* MapContextInit();
void MapContextFree(MapContext* map);

// The state shared by the bloat hooks of one conversion.
struct MapBloatState {
  MapParams params;
  MapProps* props;
  MapZones* zones;
  ITerrain::CTerrain* terrain;
  MapCollision* collision;
};

// A file-name list as chunk hooks receive it: names one after another, each
// with its terminator, and one more 0 after the last.
using MapNameList = TArray<char16_t>;

// Chunk hooks. A hook may be null; the pipeline's table is in mapdata.cpp.
struct MapChunkHooks {
  void (*create)(float width, float height, u32 type, u32 stage, MsProgress* progress,
                 MapContext* map);
  void (*destroy)(u32 stage, MapContext* map);
  bool (*load)(u32 stage, const char16_t* fileName, u32 type, unsigned_ptr loadParam, u32 bytes,
               const u8* data, const char16_t* names, MsProgress* progress, MapContext* map);
  bool (*bloat)(u32 target, u32 type, u32 bytes, const u8* data, const char16_t* names,
                MapBloatState* state, MsProgress* progress, TArray<u8>* out);
};
const MapChunkHooks& MapGetChunkHooks(u32 kind);
// Content hooks work in the Bloated stage only: true for it, any other stage
// is reported as a programming error.
bool MapStageIsBloated(u32 stage);

// The pipeline (mapdata.cpp).
MapContext* MapDataCreate(u32 type, float width, float height, MsProgress* progress);
MapContext* MapDataLoad(u32 type, const char16_t* fileName, unsigned_ptr loadParam, u32 bytes,
                        const void* data, MsProgress* progress);
void MapDataDestroy(MapContext* map);
bool MapDataConvert(const char16_t* fileName, u32 bytes, const void* data, u32 type, u32 target,
                    MsProgress* progress, TArray<u8>* out);
bool MapReBloat(u32 fileId, u32 type, u32 bytes, const void* data, TArray<u8>* out,
                MsProgress* progress);
void MapLogChunk(u32 severity, const char16_t* fileName, const char16_t* what,
                 const char16_t* chunkName, u32 stage, u32 chunkType);
bool MapPathRead(u32 bytes, const void* data, MapNameList* names);
void MapPathWrite(const MapNameList& names, TArray<u8>* buffer);
bool MapHeaderCheck(u32 bytes, const u8* data);

// Whether load messages are logged (not while events are recorded or played).
bool MapLogAllowed();

// Map parameters (mapparams.cpp).
void MapParamsCreate(MapParams* params, float width, float height);
bool MapParamsLoad(MapParams* params, const char16_t* fileName, u32 bytes, const u8* data);
void MapParamsApplyLevel(const MapParams& params);
void MapParamsResetLevel();
u32 MapParamsMask(const char16_t* fileName);

// Mission data (mapmission.cpp).
void MapMissionInit(MapMission* mission);
bool MapMissionLoad(MapMission* mission, u32 bytes, const u8* data);
void MapMissionGetPoints(const MapMission& mission, Coord3f* a, Coord3f* b);
const MapMissionStart* MapMissionGetEntry(const MapMission& mission, u32 type, u32 index);
u32 MapMissionGetCount(const MapMission& mission, u32 type);

// Moves a point outside the map rectangle (logged) to 1 unit inside it;
// true when it was moved. A point on the edge is inside.
bool MapClampToRect(const float rect[4], u32 plane, float* x, float* y);
