// The sight solids build run by the map bloat: the Sight chunk's Bloated
// form computed from the props and the ground cover of the map being
// bloated.
#pragma once

#include "base/rtl/array.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/mapsight.h"
#include "engine/map/zones/zones.h"

// The id of a ground-cover placement in the Sight chunk.
constexpr u32 SIGHT_ZONE_PLACEMENT_ID = 0xFFFFFFFF;
// The three blobs of the Sight chunk: a k-d tree over the map rectangle of
// every prop (without flag 0x80) and every ground-cover placement of level
// 1 and up whose model file has sight solids. Either source may be null.
void StBuild(const float mapRect[4], const Props* props, MapZones* zones, TArray<u8>* nodes,
             TArray<u8>* placements, TArray<u8>* models);
// Reads the Stripped chunk (header and end tag) and appends the Bloated one.
bool StBloat(const float mapRect[4], u32 bytes, const u8* data, const Props* props,
             MapZones* zones, TArray<u8>* out);
