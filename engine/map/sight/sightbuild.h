// The sight solids build run by the map bloat: the Sight chunk's Bloated
// form computed from the props of the map being bloated.
#pragma once

#include "base/rtl/array.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/mapsight.h"

// The three blobs of the Sight chunk: a k-d tree over the map rectangle of
// every prop (without flag 0x80) whose model file has sight solids.
void StBuild(const float mapRect[4], const Props* props, TArray<u8>* nodes,
             TArray<u8>* placements, TArray<u8>* models);
// Reads the Stripped chunk (header and end tag) and appends the Bloated one.
bool StBloat(const float mapRect[4], u32 bytes, const u8* data, const Props* props,
             TArray<u8>* out);
