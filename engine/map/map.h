// The map: the world a character stands in, one map object per property
// context (slot 5), built from one map file of the data archive or as a flat
// default map. Callers never hold the object: every function here works on
// the map in slot 5 of the calling thread's context, and everything runs on
// that thread without locks. The frame order is MapUpdate, then
// MapRenderReflection, then MapRender; the two render passes only collect
// graphics models. Map files come from file servers and a local cache, so a
// damaged file is refused with a log line and replaced by the default map;
// nothing asserts on file data. Most facade functions need a map (asking
// without one is asserted); without one they answer "no map data" (false,
// zero outputs).
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/services/msprogress.h"

struct MapContext;
namespace ITerrain {
template <typename T>
class CTiledGridIter;
struct TrnRect;
struct TrnRectF;
struct TrnChunkCoord;
}  // namespace ITerrain

// A point on the walkable surface: x, y, and the path plane (0 = terrain).
struct MapPathPoint {
  float x;
  float y;
  u32 plane;
  u32 extra;
};

// --- lifecycle ---------------------------------------------------------------

// Loads the named map (a file id name or a disk path; "(null)" asks for the
// default map) into slot 5, falling back to the 6144 x 6144 default map when
// the file cannot be loaded even after one re-bloat. False only when not
// even the default map could be built.
bool MapCreate(const char16_t* fileName, unsigned_ptr loadParam, MsProgressProc callback,
               unsigned_ptr user);
// The map of a file (stream 1, re-bloated once from stream 0 when it does
// not load), or null. Does not touch slot 5.
MapContext* MapLoadFile(const char16_t* fileName, u32 type, unsigned_ptr loadParam,
                        MsProgress* progress);
void MapDestroy();
bool MapIsCreated();
void MapSuspendUpdates();
void MapResumeUpdates();

// Expands a downloaded Stripped map image into stream 1 of its archive file.
// `out` (optional) receives the Bloated image.
bool MapBloat(u32 fileId, u32 bytes, const void* data, TArray<u8>* out, MsProgressProc callback,
              unsigned_ptr user);
// Converts a downloaded terrain tile texture (a 256 x 256 DXT3 image) into
// the converted tile file the terrain reads. False (out empty, logged) for
// anything else. Needs no map; any thread.
bool MapBloatTerrainTexture(u32 size, const u8* data, std::vector<u8>* out);

// --- the frame ---------------------------------------------------------------

void MapUpdate(float seconds, const Coord3f& eye, const Coord3f& target, const Coord3f& up,
               Coord3f* dirOut);
void MapRenderReflection(float seconds, u32 extraCount, const HHandle* extraModels);
// Appends the map's models for the main pass. True when the water reflection
// can be seen.
bool MapRender(float seconds, TArray<HHandle>* models, TArray<HHandle>* extra, bool* clearOut,
               u32* clearColorOut);
void MapRenderPreview(const Coord3f& eye, const Coord3f& target, const Coord3f& up,
                      HHandle renderTarget);

// --- queries and control -----------------------------------------------------

void MapGetRect(float rect[4]);
u32 MapGetMissionId();
void MapSetMissionId(u32 missionId);
void MapGetMissionPoint(Coord3f* a, Coord3f* b);
// The start entry (x, y, angle, value as 16 bytes), or null past the end.
const void* MapGetMissionEntry(u32 startType, u32 index);
u32 MapGetMissionCount(u32 startType);

// The ground height (z, down is positive) under a circle. A point outside
// the map rectangle is logged and answered 1 unit inside it.
bool MapQueryAltitude(const MapPathPoint& point, float radius, float* altitudeOut,
                      Coord3f* normalOut);
float MapGetAltitude(const MapPathPoint& point, float radius);
// The first thing the segment start .. start + direction * 25000 hits: a
// prop's collision layer (planeOut its path plane, 0 when the layer has
// none) or the terrain (planeOut 0).
bool MapIntersectSegment(const Coord3f& start, const Coord3f& direction, Coord3f* hitOut,
                         u32* planeOut);
// Picking: the nearest prop drawn this frame whose graphics models the ray
// hits within *distance, which the hit lowers; indexOut its prop index.
bool MapIntersectProps(const Coord3f& start, const Coord3f& direction, float* distance,
                       u32* indexOut);
// The terrain alone: start + direction * min(*distance, 40000); on a hit
// *distance becomes the hit's distance in direction lengths.
bool MapIntersectTerrain(const Coord3f& start, const Coord3f& direction, float* distance);
// Appends the drawn ground profile under start -> end (x, y only); false
// when the segment misses the terrain.
bool MapQueryTerrainLine(const Coord3f& start, const Coord3f& end, std::vector<Coord3f>* vertices);
// Every terrain vertex: {0, 0, dims.x + 1, dims.y + 1}.
void MapGetTerrainVertexRect(u32 rect[4]);
// The ground normal under a circle; (0, 0, -1) on a prop plane.
void MapQueryTerrainNormal(const MapPathPoint& point, float radius, Coord3f* normalOut);
// The footstep surface kind: the tile flags 0x3C of the nearest terrain
// vertex, 4 when none is set, 0 off the terrain; on a prop plane, from the
// flags of the prop's model file (28, 40, 12 or 0; 0 before its model is
// made).
u32 MapGetSurfaceType(const MapPathPoint& point);
// Non-zero when the segment is blocked; *fraction says where (0..1).
s32 MapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                     u32 parameter);
// Walking length between two points, at most maxDistance + 1.
float MapFindPath(const MapPathPoint& a, const MapPathPoint& b, float maxDistance, bool straight);
// Path points from `from` towards `to` (at most maxCount, excluding the
// start): over the navigation mesh when the map has one, else a straight
// walk when nothing is in the way, else a path search within `range`.
void MapFindPathPoints(const MapPathPoint& from, const MapPathPoint& to, float range, u32 maxCount,
                       u32* countOut, MapPathPoint* points);
// A walk from `from` along `direction` (its x and y length is the distance).
void MapFindDirection(const MapPathPoint& from, const Coord3f& direction, u32 flags, u32 maxCount,
                      u32* countOut, MapPathPoint* points);
bool MapIsPathInSync();
void MapTogglePathDebug(bool value);
// Seconds until a body of `radius` at `from` moving by `velocity` per second
// meets an obstacle or the map's edge (negative: never), with the
// obstacle's centre and radius.
float MapQueryObstacle(const MapPathPoint& from, const float velocity[2], float radius,
                       float centreOut[2], float* radiusOut);
bool MapIsPointOnPath(const MapPathPoint& point);
bool MapIsPointPathable(const MapPathPoint& point);
// Toggles a terrain overlay that paints the walkable tiles of the path map
// red.
void MapRenderPathDebug();
// The overlay's RGB 565 pixels: each pixel of the power-of-two image
// (dstDims, at least srcDims) red in proportion to the walkable tiles it
// covers; full red (0x7800) over walkable tiles only.
void MapPathDebugImage(const u32 srcDims[2], const u8* tiles, const u32 dstDims[2], u16* pixels);
// Opens (enable) or closes a walkable layer (0-based) of the prop the game
// names by `propId` (a door, a gadget's deck): paths avoid a closed layer
// at once. An id the map lacks, or a layer without a path plane, does
// nothing.
void MapSetPropPathing(u32 propId, u32 layer, bool enable);

// Map preferences: process-wide, they outlive map changes. Reflections
// (0..3) and texture quality (0..4) go on to the terrain, which keeps the
// texture quality MapGetPref reads; a value past those ranges (saved
// options are a file) is refused with a log line and changes nothing.
constexpr u32 MAP_PREF_VIS_DEBUG = 0;
constexpr u32 MAP_PREF_REFLECTIONS = 1;
constexpr u32 MAP_PREF_TEX_QUALITY = 2;
constexpr u32 MAP_PREF_HIGH_DETAIL = 3;
u32 MapGetPref(u32 pref);
void MapSetPref(u32 pref, u32 value);

// Element 0: a terrain chunk, 1: a terrain cell.
constexpr u32 MAP_ELEMENTS = 2;
void MapGetElementDims(u32 element, float dims[2]);

// The environment (forwarded to the map's environment; nothing without a
// map). Fireworks: the four particle rows' texture names, a sky texture to
// preload, an optional sound and the palette (0 warm, else cool).
struct EnvLightValues;
constexpr u32 MAP_ENV_VALUES_CURRENT = 0;
constexpr u32 MAP_ENV_VALUES_GLOBAL = 1;
void MapEnvFade(u32 fromTag, u32 toTag, float seconds);
void MapFireworksStart(const char16_t* const textures[4], const char16_t* skyTexture,
                       const char16_t* sound, s32 palette);
void MapFireworksStop();
// Set MAP_ENV_VALUES_CURRENT (the blended light) or _GLOBAL; false without
// a map.
bool MapGetEnvironmentValues(u32 set, EnvLightValues* out);
// 0 the global light zone, 1 the camera light's (agents), 2 the world's.
void MapSelectLightZone(u32 zone);

// --- the terrain, water and display controls -----------------------------------

// The ground height under a circle that must lie on the terrain (asserts
// otherwise).
float MapQueryTerrainAltitude(float x, float y, float radius);
void MapSetTerrainVisible(bool visible);
// Budget index below 3: work levels 3000, 5000 and 5000000 units.
void MapSetTerrainWorkLevel(u32 budget);
// Hands the current preferences to the terrain; nothing without a map.
void MapApplyTerrainPrefs();
void MapToggleTerrainDebug();
// The terrain's tile table (tile id -> type and flags) and its tile
// textures' mean colours (RGB 565), with their counts.
const u32* MapGetTerrainTileTable(u32* count);
const u16* MapGetTerrainTileTextures(u32* count);
// A new handle on the light texture of the terrain chunk holding the cell
// (close it), or null (also for a cell off the terrain's grid).
HHandle MapGetTerrainLightTexture(ITerrain::TrnChunkCoord cell);
// Iterators over the terrain's vertex heights and cell tile ids; false,
// the iterator untouched, without a terrain or for a rectangle inside out
// or past the grid's vertices (0..dims).
bool MapGetTerrainHeightIter(ITerrain::CTiledGridIter<float>* iter,
                             const ITerrain::TrnRect& vertexRect);
bool MapGetTerrainTileIter(ITerrain::CTiledGridIter<u8>* iter, const ITerrain::TrnRect& rect);
// The terrain vertices that cover a world rectangle (see
// TrnWorldToVertexRect); false when none, and for an inside-out one or one
// reaching past any map (or not a number).
bool MapGetTerrainVertices(const ITerrain::TrnRectF& worldRect, u32 alignment,
                           ITerrain::TrnRect* vertexRect, ITerrain::TrnChunkCoord* centre,
                           ITerrain::TrnChunkCoord* counts);
// The environment's water kind (0..3) and the water surface's height.
u32 MapGetWaterKind();
float MapGetWaterLevel();
// Display controls for development: the props' display mode (6, 0..5), the
// visibility heights' refinement (the visibility module restarts), and
// occluder drawing (only logged in this program).
void MapCyclePropDisplayMode();
// The model file name of a prop (by index) once it has been drawn, else null.
const char16_t* MapGetPropName(u32 index);
// The prop the game names by `propId` plays an animation (kept for a model
// made later) or has a blit texture reset; an id the map lacks does nothing.
void MapPlayPropAnimation(u32 propId, u32 sequence, u32 flags);
void MapResetPropTexture(u32 propId, u32 blitId);
// The prop's texture takes a colour {brightness, contrast, hue, saturation,
// value}, or a callback named by `userValue` (0: none) that edits it; both
// apply at once to a drawn prop, else when its model is made.
void MapSetPropColor(u32 propId, const float colour[5]);
void MapSetPropTextureCallback(u32 propId, u32 userValue,
                               void (*function)(HHandle texture, u32 userValue, bool blit2));
void MapToggleVisData();
void MapToggleOccluderRendering();
