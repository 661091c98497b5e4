// Map locations: two lists of points (x, y as stored, a value and an angle)
// that the game reads by list. The Stripped chunk packs the value and angle
// into codes; the bloat expands them into the 16-byte records the client
// loads. Readers refuse short or mismatching data; nothing asserts on it.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 MAP_LOC_MAGIC = 0x090923f8;
constexpr u32 MAP_LOC_LISTS = 2;
constexpr u32 MAP_LOC_STRIP_RECORD_BYTES = 11;
constexpr u32 MAP_LOC_BLOAT_RECORD_BYTES = 16;
constexpr float MAP_LOC_VALUE_SCALE = 0.9999847412109375f;  // 65535 / 65536
constexpr float MAP_LOC_ANGLE_SCALE = 0.024543693f;         // 2 pi / 256

struct MapLocation {
  u32 x;  // as stored
  u32 y;
  float value;
  float angle;
};

struct MapLocations {
  TArray<MapLocation> lists[MAP_LOC_LISTS]{TArray<MapLocation>(16), TArray<MapLocation>(16)};
};

MapLocations* LocCreate();
void LocDestroy(MapLocations* locations);
// The Bloated chunk as an object, or null when it does not read.
MapLocations* LocLoad(u32 bytes, const u8* data);
// Stripped chunk to Bloated chunk.
bool LocBloat(u32 bytes, const u8* data, TArray<u8>* out);
