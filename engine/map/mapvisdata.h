// Visibility heights: per terrain chunk, run-length coded heights of its 256
// visibility cells that lower the cell tops the visibility module computes.
// A map without the chunk (or with one that does not read) simply has none.
// The blocks come from files: the decoder stops at the end of the stored
// bytes and at cell 256 instead of running past either.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 MAP_VISDATA_MAGIC = 0x44534956;  // the bytes "VISD"
constexpr u32 MAP_VISDATA_CELLS = 256;          // 16 x 16 cells per terrain chunk
constexpr u32 MAP_VISDATA_NONE = 0xFFFFFFFF;
// More terrain chunks per axis than any map holds (4096 cells of 96 units).
constexpr double MAP_VISDATA_MAX_CHUNKS = 128.0;

struct MapVisData {
  u32 columns;
  u32 rows;
  float heightBias;
  TArray<u8> heights;
};

// Null when the chunk does not read.
MapVisData* MapVisDataLoad(const float rect[4], u32 bytes, const u8* data);
void MapVisDataFree(MapVisData* visData);
// Lowers (smaller z) the cell tops of chunk (cx, cy) where the stored heights
// say so. False when the block is damaged (it stops where the damage is).
bool MapVisDataRefine(const MapVisData* visData, u32 cx, u32 cy, float tops[MAP_VISDATA_CELLS]);
