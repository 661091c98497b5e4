// The path map of a map: where characters can walk and how to get from one
// point to another. The walkable surface is a set of planes (plane 0 is the
// terrain, every other plane one walkable layer of a prop, such as a bridge
// deck) made of trapezoids with parallel edges of constant y; neighbouring
// trapezoids of one plane share a stretch of such an edge, and links join
// trapezoids of two planes across a portal segment. `PathBloat` builds the
// map once, when a map file is bloated, from the terrain heights, the props'
// collision outlines and portals, the ground-cover placements and the
// collision lines; `PathLoad` reads what it wrote. Path queries run A* over
// the trapezoids and pull the corridor they find taut (funnel), so a path
// bends only at obstacle corners. A plane can be disabled (a closed door, a
// raised gadget) and is avoided by the very next query.
//
// The Path chunk comes from a file and is checked field by field: a chunk
// that does not read is refused with a "Path:" log line and the load hook
// fails. Everything runs on the map's thread: the queries of one path map
// share its search scratch, so they run one at a time.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/map/collision/mapcoll.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/services/msprogress.h"

struct MapPath;

// --- the path source data (the Stripped Path chunk) --------------------------

constexpr u32 PATH_SOURCE_MAGIC = 0x53485450;  // "PTHS"
constexpr u32 PATH_SOURCE_VERSION = 1;
constexpr u32 PATH_SOURCE_BYTES = 20;
constexpr u32 PATH_MAX_SUBDIVISION = 8;

// How the bloat rasterises the walkable surface: each 96-unit terrain cell
// is split into subdivision x subdivision path cells; obstacles are grown by
// the agent radius; a terrain cell whose corners differ by more than the
// step height is too steep to walk.
struct PathSource {
  u32 subdivision;
  float agentRadius;
  float maxStep;
};
// Reads and checks the source data; false (logged) when they do not read.
bool PathSourceRead(u32 bytes, const u8* data, PathSource* source);

// --- what the bloat reads from the map being bloated ---------------------------

// A collision point of the props' outlines: a world position, the group of
// the outline it belongs to (0: an obstacle footprint; otherwise a walkable
// prop layer), flags (PATH_POINT_CLOSE ends an outline, PATH_POINT_PORTAL
// makes this point and the next a portal) and, for a portal, its number and
// the group beyond it (0: the terrain).
constexpr u32 PATH_POINT_CLOSE = 0x2;
constexpr u32 PATH_POINT_PORTAL = 0x4;
struct PathCollPoint {
  float x;
  float y;
  float z;
  u32 group;
  u32 flags;
  u16 portal;
  u16 portalGroup;
};

// A circle no one walks through (a ground-cover placement such as a tree).
struct PathCircle {
  float x;
  float y;
  float radius;
};

// Everything the bloat reads, gathered by the caller from the map objects.
// The terrain heights are the vertex grid of the terrain from the map
// rectangle's north-west corner, row-major, rows running south, 96 units
// apart; the last vertex row and column are not included.
struct PathBloatInput {
  float rect[4];  // x0, y0, x1, y1
  u32 flags;      // the map parameters' flags word
  u32 heightDims[2];
  std::vector<float> heights;
  // Group number -> prop index (entry 0 unused).
  std::vector<u16> groupTable;
  std::vector<PathCollPoint> collisionPoints;
  std::vector<PathCircle> placements;
  std::vector<MapCollSegment> segments;
};

// --- the path map (the Bloated Path chunk) ------------------------------------

constexpr u32 PATH_MAGIC = 0x42485450;  // "PTHB"
constexpr u32 PATH_VERSION = 1;
constexpr u32 PATH_HEADER_BYTES = 52;
constexpr u32 PATH_PLANE_BYTES = 20;
constexpr u32 PATH_TRAP_BYTES = 28;
constexpr u32 PATH_LINK_BYTES = 24;
constexpr u32 PATH_OBSTACLE_BYTES = 12;
// Header flag: the sources did not agree (the terrain grid does not cover
// the map rectangle); the map still works, but is reported out of sync.
constexpr u32 PATH_FLAG_MISMATCH = 0x1;
constexpr float PATH_TILE = 96.0f;

// Writes the Bloated Path chunk built from the source data and the map's
// objects. False (logged) when the source data do not read or the map
// rectangle is unusable; the output is then left empty.
bool PathBloat(u32 bytes, const u8* data, const PathBloatInput& input, MsProgress* progress,
               TArray<u8>* out);

// An empty path map (nothing walkable) carrying the map parameters' four
// words and the start points.
MapPath* PathCreate(const u32 words[4], u32 startCount, const MapPathPoint* starts);
// The path map of a Bloated Path chunk, or null (logged) when it does not
// read.
MapPath* PathLoad(const u32 words[4], u32 bytes, const u8* data, MsProgress* progress);
void PathDestroy(MapPath* path);  // accepts null

// False when the chunk was built from sources that did not agree.
bool PathIsInSync(const MapPath* path);

// The debug display: a translucent model of every trapezoid.
void PathToggleDebug(MapPath* path, bool value);
void PathCollectDebugModel(MapPath* path, TArray<HHandle>* models);

// One byte per 96-unit tile of the map rectangle, row 0 at the north edge:
// 1 where the centre of the tile is walkable on any plane, else 0.
void PathGetTileMap(const MapPath* path, u32 dims[2], std::vector<u8>* tiles);

// The path from `from` to `to`: up to maxCount points (x, y, plane),
// excluding the start and ending at the goal, with a point wherever the path
// changes plane. A goal off the walkable surface is replaced by the nearest
// walkable point of its plane. Count 0 when there is no path, when the start
// is not walkable, or when the path is longer than `range` (range <= 0: any
// length).
void PathFind(const MapPath* path, const MapPathPoint& from, const MapPathPoint& to, float range,
              u32 maxCount, u32* countOut, MapPathPoint* points);

// A straight walk from `from` along the unit direction for `distance` units,
// over its plane and across portals onto other planes; it stops where the
// way is blocked. The points are one per plane change and the end point;
// count 0 when `from` is not walkable. No flags are defined: the walk is
// the same for every value.
void PathDir(const MapPath* path, const MapPathPoint& from, const float direction[2],
             float distance, u32 flags, u32 maxCount, u32* countOut, MapPathPoint* points);

// A body of `radius` at `from` moving by `velocity` units per second: the
// time in seconds until it meets an obstacle circle or leaves the map
// rectangle, with the obstacle's centre and radius (the edge crossing and
// radius 0 for the rectangle); a negative time when neither happens.
struct PathMovement {
  MapPathPoint from;
  float velocity[2];
  float radius;
};
float PathQueryObstacle(const MapPath* path, const MapParams& params, const PathMovement& movement,
                        float centreOut[2], float* radiusOut);

// The prop index and 0-based layer that own a plane; false for plane 0 and
// planes the map does not have.
bool PathGetProp(const MapPath* path, u32 plane, u32* propIndex, u32* layer);
// The plane of a prop layer, 0 when it has none.
u32 PathGetPropPlane(const MapPath* path, u32 propIndex, u32 layer);
void PathEnablePlane(MapPath* path, u32 plane);
void PathDisablePlane(MapPath* path, u32 plane);
bool PathIsPlaneEnabled(const MapPath* path, u32 plane);

// Whether the point lies inside the map rectangle and in a trapezoid of its
// own plane.
bool PathIsPointOnPlane(const MapPath* path, const MapParams& params, const MapPathPoint& point);
// Whether the point lies in a trapezoid of any plane.
bool PathIsPointPathable(const MapPath* path, const MapPathPoint& point);

// The plane and trapezoid counts (tests and the debug display).
u32 PathGetPlaneCount(const MapPath* path);
u32 PathGetTrapCount(const MapPath* path);
