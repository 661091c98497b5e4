// Map helpers shared by the map window, the world map, the location tags,
// the info panel, the compass and the frontier lines: which locations a
// player may travel to, where a mission lies on its world map, conversions
// between world units and map pixels, and two geometry builders (the tile
// grid and the edge fade band).
//
// Everything here is stateless: it reads the mission constant table and the
// character, mission and guild clients when called, on the thread that
// pumps the client's event context. A map pixel is 96 world units; map y
// grows downward. The builders return handles the caller owns.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"

constexpr float GMMAP_WORLD_UNITS_PER_PIXEL = 96.0f;
// Mission record flags the map reads.
constexpr u32 GMMAP_FLAG_BLOCKED = 0x20;
constexpr u32 GMMAP_FLAG_HIDDEN = 0x10000;
constexpr u32 GMMAP_FLAG_MISSION_MAP_VIEW = 0x40000;  // mission-map image, no path trail
constexpr u32 GMMAP_FLAG_HAS_SUCCESSOR = 0x8000000;
// Mission types the travel rules tell apart.
constexpr u32 GMMAP_TYPE_GUILD_HALL = 4;
// Travel flag bits.
constexpr u32 GMMAP_TRAVEL = 0x1;
constexpr u32 GMMAP_EXPLORABLE = 0x2;
constexpr u32 GMMAP_TAG = 0x4;
// Territory sides of world 2; GMMAP_SIDE_NONE: nobody holds it.
constexpr u32 GMMAP_TERRITORY_WORLD = 2;
constexpr u32 GMMAP_SIDE_NONE = 4;
// The quest target rises this far above a location point (map pixels).
constexpr float GMMAP_QUEST_TARGET_RISE = 35.0f;

// A rectangle in map pixels (or in the map view's flipped space, where the
// builders say so). Empty when it has no width or no height.
struct GmMapRect {
  float x0, y0, x1, y1;
};
struct GmMapPoint {
  float x, y;
};

bool GmMapRectIsEmpty(const GmMapRect& rect);
// A point is unknown when x is infinite.
bool GmMapPointIsKnown(const GmMapPoint& point);
GmMapPoint GmMapPointUnknown();

// True for observers, and on a map that shows its mission-map image: the
// record names one, the map flags carry GMMAP_FLAG_MISSION_MAP_VIEW and the
// map is not an outpost.
bool GmMapIsRestricted();
bool GmMapShowsPathTrail(u32 mapKind, u32 flags);

// Where a mission lies on its world map: on a game map its game rectangle,
// or the outpost rectangle when that is all zero; in an outpost the other
// way round.
GmMapRect GmMapGetMissionRect(u32 mission);
// A world point (world units) as a map point, with the current map's
// rectangle placed on `missionRect`; an empty rectangle gives its corner.
GmMapPoint GmMapWorldToMap(const GmMapRect& missionRect, float worldX, float worldY);
// The same with the current map's world rectangle given.
GmMapPoint GmMapWorldToMapIn(const float worldRect[4], const GmMapRect& missionRect, float worldX,
                             float worldY);
// Where the quest marker of a quest whose marker lies on `questMap` points
// on this world's map; unknown when there is no such map, on another world
// or when nothing places it.
GmMapPoint GmMapGetQuestTargetPoint(const GmMapRect& missionRect, u32 questMap);
// The mission of the active quest's marker, MISSIONS when none is active.
u32 GmMapGetActiveQuestMap();

// GMMAP_TRAVEL, GMMAP_EXPLORABLE and GMMAP_TAG of a location; *locked says
// whether the player has yet to unlock it. A record with a successor is
// judged by the successor's record.
u32 GmMapGetTravelFlags(u32 mission, bool* locked);

// The ports the player may travel to from the map info panel of `world`
// (below WORLDS); empty for observers.
void GmMapGetPortList(u32 world, std::vector<u32>* list);

// The side (0 or 1) that holds a world-2 location, GMMAP_SIDE_NONE for
// nobody and every other world.
u32 GmMapGetTerritorySide(u32 mission);
// The team colour index a side is drawn in.
u32 GmMapSideToTeamColour(u32 side);

// ---- geometry ----

// One tile of a tile grid: its corners in the map view's space (y up) and
// its texture coordinates.
struct GmMapTile {
  float x0, yTop, x1, yBottom;
  float u0, v0, u1, v1;
};
// The tiles of a grid of `columns` x `rows` textures of `texWidth` x
// `texHeight` texels over `rect` (map view space: x0 left, y1 top), row by
// row from the top left. `share` texels of each texture repeat its
// neighbour's edge (1 for seamless tiles).
std::vector<GmMapTile> GmMapLayoutTileGrid(const GmMapRect& rect, u32 columns, u32 rows,
                                           u32 texWidth, u32 texHeight, u32 share);
// One model, a quad submodel per tile taking materials[i] in row-major
// order; null when a size is 0.
HGrModel GmMapBuildTileGrid(const GmMapRect& rect, u32 columns, u32 rows, u32 texWidth,
                            u32 texHeight, u32 share, const HGrMaterial* materials);

// The edge fade: a band `width` wide along the inside of `rect` that fades
// from opaque at the edge to clear inside, and the area between `rect` and
// `outer` filled opaque. Vertices are {x, y, z, u, v}.
constexpr u32 GMMAP_EDGE_VERTICES = 16;
constexpr u32 GMMAP_EDGE_INDICES = 48;
constexpr u32 GMMAP_EDGE_RAMP = 32;  // texels of the fade ramp
struct GmMapEdgeVertex {
  float x, y, z, u, v;
};
void GmMapBuildEdgeVertices(const GmMapRect& rect, float width, const GmMapRect& outer,
                            GmMapEdgeVertex vertices[GMMAP_EDGE_VERTICES],
                            u16 indices[GMMAP_EDGE_INDICES]);
HGrGeoset GmMapBuildEdgeGeoset(const GmMapRect& rect, float width, const GmMapRect& outer);
HGrModel GmMapCreateEdgeModel(const GmMapRect& rect, float width, const GmMapRect& outer);
// Replaces only the geometry.
void GmMapUpdateEdgeModel(HGrModel model, const GmMapRect& rect, float width,
                          const GmMapRect& outer);
