// The parts of the map file's Terrain chunk that decode without the map's
// chunk pipeline: the two header forms, the bit-packed byte lists of the
// stripped form, and copying chunk-ordered layers into the tiled grids.
//
// Terrain chunk data start with TERRAIN_CHUNK_MAGIC and TERRAIN_CHUNK_VERSION
// (two u32), then tagged sub-chunks in a fixed order; layers are stored in
// chunk order (chunk by chunk from the north-west, 32 rows of 32 inside
// each). Every reader here takes data from a downloaded file: it checks
// lengths and values and fails instead of reading past the end or trusting
// a size. Pure functions; any thread.
#pragma once

#include <cstring>
#include <vector>

#include "engine/map/terrain/trngrid.h"

namespace ITerrain {

constexpr u32 TERRAIN_CHUNK_MAGIC = 0x87821134;
constexpr u32 TERRAIN_CHUNK_VERSION = 17;
constexpr u32 TERRAIN_BLOATED_HEADER_BYTES = 26;
constexpr u32 TERRAIN_STRIPPED_HEADER_BYTES = 9;

// Sub-chunk tags in their order in the chunk.
enum : u8 {
  TRN_TAG_HEADER = 0,
  TRN_TAG_HEIGHTS = 1,
  TRN_TAG_TILE_IDS = 2,
  TRN_TAG_VARIANTS = 3,  // also the optional shine settings after the shadows
  TRN_TAG_TILE_TYPES = 4,
  TRN_TAG_TILE_FLAGS = 5,
  TRN_TAG_SHADOWS = 7,
  TRN_TAG_INTENSITY = 9,
  TRN_TAG_END = 255,
};

// The header in its bloated form.
struct TrnChunkHeader {
  TrnDims dims;
  float viewDistance;
  float lightAngle;
  u16 shadowColor;
  float ambient;
  float diffuse;
};

bool TrnReadBloatedHeader(const u8* p, size_t length, TrnChunkHeader* out);
void TrnWriteBloatedHeader(const TrnChunkHeader& header, u8 out[TERRAIN_BLOATED_HEADER_BYTES]);
// Unpacks the 9-byte stripped header; false when the fixed bits (2 in bits
// 6-7, 96 in bits 8-15) do not match.
bool TrnReadStrippedHeader(const u8* p, size_t length, TrnChunkHeader* out);
// The checks the import makes: at most 4096 cells per axis and none empty,
// multiples of 32, a view distance not below 0 and a light angle in
// 0..pi/2. Logs what it refuses.
bool TrnValidateHeader(const TrnChunkHeader& header);

// Stripped light angle code c: c / 254 * pi / 2 (as the stored float).
float TrnLightAngleFromCode(u32 code);

// The stripped bit-packed list: 8-bit count, then (when not 0) a 3-bit width
// and the values, padded to a byte. False, cursor unchanged, when the list
// runs past `end` or its width is 0.
bool TrnReadPackedList(const u8** cursor, const u8* end, std::vector<u8>* values);

// Copies dims.x * dims.y values in chunk order into a grid created for
// dims and fills its border (the last column and row repeat their
// neighbours).
template <class T>
void TrnGridFromChunkOrder(const T* values, CTiledGrid<T>* grid) {
  const TrnDims d = grid->Dims();
  for (u32 cy = 0; cy < d.y / 32; ++cy)
    for (u32 cx = 0; cx < d.x / 32; ++cx, values += 1024)
      std::memcpy(grid->Tile(cy * grid->TilesPerRow() + cx), values, 1024 * sizeof(T));
  grid->FillBorder();
}

// The first tile id at or past `tileCount` in a chunk-ordered layer, or -1.
// Tile ids index the tile table, so the import refuses such a layer.
long TrnFindBadTileId(const u8* ids, size_t count, u32 tileCount);

}  // namespace ITerrain
