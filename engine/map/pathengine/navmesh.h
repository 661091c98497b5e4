// The navigation-mesh adapter of a map (the PathEngine chunk): a mesh of
// walkable polygons built offline with Recast and queried with Detour. When
// a map carries one, it answers the map's altitude, path-point and
// direction queries in place of the terrain, the props and the path map.
//
// The chunk holds our header (u32 magic "NMSH", u32 version 1, u32 size of
// the tile) followed by one Detour navigation-mesh tile in the library's
// own layout. Detour trusts the tile it is given, so `PeLoad` first checks
// every count, index and offset of the tile against its size and refuses
// (logged) what does not fit; only then is it handed to the library.
//
// World and mesh axes: the world's x (east), y (north) and z (down) are the
// mesh's x, z and -y (Detour's y points up).
#pragma once

#include "base/rtl/types.h"
#include "engine/map/map.h"

struct MapPathEngine;

constexpr u32 PE_MAGIC = 0x48534D4E;  // "NMSH"
constexpr u32 PE_VERSION = 1;
constexpr u32 PE_HEADER_BYTES = 12;

// An adapter without a mesh.
MapPathEngine* PeCreate();
// An adapter holding the chunk's mesh, or null (logged) when the chunk does
// not read.
MapPathEngine* PeLoad(u32 bytes, const u8* data);
void PeDestroy(MapPathEngine* adapter);  // accepts null
bool PeIsLoaded(const MapPathEngine* adapter);

// The mesh's altitude (z, down is positive) at the point's x and y; false
// where the mesh has no polygon.
bool PeQueryAltitude(MapPathEngine* adapter, const MapPathPoint& point, float* altitudeOut);

// Path points over the mesh from `from` to `to`, excluding the start and
// ending at the goal (plane 0): count 0 when either end is off the mesh, the
// two are not connected, or the path is longer than `range` (range <= 0:
// any length). No flags are defined.
void PeFindPath(MapPathEngine* adapter, const MapPathPoint& from, const MapPathPoint& to,
                u32 flags, float range, u32 maxCount, u32* countOut, MapPathPoint* points);
// A walk from `from` along `direction` (its length is the distance) that
// slides along the mesh's edges: the end point, count 0 when `from` is off
// the mesh. No flags are defined.
void PeFindDirection(MapPathEngine* adapter, const MapPathPoint& from, const float direction[2],
                     u32 flags, u32 maxCount, u32* countOut, MapPathPoint* points);
