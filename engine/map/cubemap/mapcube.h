// Cube maps: the map's environment probes, each a point with a cube texture
// of the surroundings seen from there. Shiny props and terrain take the
// texture of the probe nearest to them; character models may take the
// first probe's. The probes come from the map's CubeMap chunk (Bloated
// stage only) and never change after loading. The chunk is file data: a
// record or image that runs past the end fails the load, and a probe image
// that cannot be read becomes a white cube with a log line.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/grtexture.h"

constexpr u32 MAP_CUBEMAP_SIGNATURE = 0x45425543;  // the bytes "CUBE"
constexpr u32 MAP_CUBEMAP_VERSION = 2;
constexpr u32 MAP_CUBEMAP_PROBE_BYTES = 20;
constexpr u32 MAP_CUBEMAP_FLAG_FIRST = 1;  // the first probe's texture is offered to models

struct MapCubeProbe {
  float x, y, z;
  HGrTexture texture;
  u32 flags;
};

struct MapCubeMaps {
  TArray<MapCubeProbe> probes{12};
  HGrTexture defaultTexture = nullptr;  // grey, made on the first query without probes
};

MapCubeMaps* MapCubeMapCreate();
// The probes of a chunk's data, or null when the data do not read.
MapCubeMaps* MapCubeMapLoad(u32 bytes, const u8* data);
// Accepts null.
void MapCubeMapDestroy(MapCubeMaps* cubeMap);
// The texture of the nearest probe (the first among equals), or the grey
// default cube when there are none. The object keeps the handle.
HGrTexture MapCubeMapGetNearest(MapCubeMaps* cubeMap, const float point[3]);
// Selector 1: a new handle of the first probe's texture when its flags
// offer it; null otherwise. The caller closes what it gets.
HGrTexture MapCubeMapGetTexture(const MapCubeMaps* cubeMap, u32 selector);

// Facade: the same for the map in slot 5 (null without a map).
HGrTexture MapGetNearestCubeMap(const float point[3]);
HGrTexture MapGetCubeMapTexture(u32 selector);
