// Ground cover: the zones object of a map and its public functions.
//
// Contract: the zones object holds the map's zone definitions, the model
// tables beside them, the zones (polygons carrying a definition) and the
// placement map, which keeps for each of five levels (chunks of 96 to 1536
// units) a window of chunks around the camera whose placements are
// generated when they enter it and released when they leave. Placements are
// never stored: each chunk is filled from a generator seeded by its level,
// its coordinates and the zone's seed, so a chunk always holds the same
// placements. `ZnImport` reads the Bloated Zones chunk and `ZnBloat`
// converts the Stripped one; both refuse damaged data with a log line
// (null or false, never an assertion). Everything runs on the map's thread;
// every frame must update (`ZnUpdate`) before it renders (`ZnRender`).
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

namespace ITerrain {
class CTerrain;
}
struct MapZones;
struct MapEnvironment;

constexpr u32 ZONES_CHUNK_MAGIC = 0x59220320;
constexpr u32 ZONES_CHUNK_VERSION = 10;
constexpr u32 ZONE_MAX_VERTICES = 100;

// A placement as handed to the sight and path builds.
struct ZnPlacement {
  const char16_t* modelName;  // valid while the zones object lives
  float position[3];
  float forward[3];
  float up[3];
  float radius;  // scale x the model's collision radius
  float scale;
};

// An empty zones object for a live map over mapRect {x0, y0, x1, y1}.
MapZones* ZnCreate(const float mapRect[4], u32 mapFlags);
// Keeps the map's environment with the zones (not owned).
void ZnSetEnvironment(MapZones* zones, const MapEnvironment* environment);
// The zones of a Bloated Zones chunk; fileNames are the chunk's dependency
// names (consecutive strings ending with an empty one, or null). Null when
// the chunk does not read.
MapZones* ZnImport(const float mapRect[4], u32 mapFlags, u32 length, const u8* data,
                   const char16_t* fileNames);
// Converts a Stripped Zones chunk, appending the Bloated one (with the
// coverage bitmaps it computes) to `buffer`. False when it does not read.
bool ZnBloat(const float mapRect[4], u32 mapFlags, u32 length, const u8* data,
             TArray<u8>* buffer);
void ZnDestroy(MapZones* zones);

// The map's terrain, which the population reads (null: no ground cover).
void ZnSetTerrain(MapZones* zones, ITerrain::CTerrain* terrain);
// While updates are suspended no see-through fade starts.
void ZnEnableUpdates(MapZones* zones, bool enable);
// The range factor of zones objects created afterwards (below 1 becomes 1).
void ZnSetRangeFactor(u32 factor);
u32 ZnGetRangeFactor();

// The per-frame update: moves the level windows with the camera and
// rebuilds the visible lists when the camera or the focus moved.
void ZnUpdate(MapZones* zones, const float camera[3], const float focus[3]);
// Submits the visible ground cover of a pass (0 normal, 1 reflection).
// wind is the environment's wind strength, frame a value that changes every
// frame.
void ZnRender(MapZones* zones, u32 pass, float dt, float wind, u32 frame, TArray<HHandle>* models);
// Appends every placement of the map at levels minMipLevel .. 4 (placements
// of radius 0 left out with skipZero); the windows around the camera hold
// the same placements afterwards.
void ZnGetPlacements(MapZones* zones, u32 minMipLevel, bool skipZero,
                     std::vector<ZnPlacement>* placements);
