// Baked terrain light: the intensity of a vertex from its neighbours' heights
// and one light direction, and the run-length codec of the one-bit shadow
// maps (one per chunk, 272 x 272 bits: 256 x 256 light texels and a border
// of one cell).
//
// Shadow rows are coded independently as run bytes that alternate clear and
// set runs, starting clear: 1..254 is that many bits and a toggle, 255 is 254
// bits without a toggle, 0 is an empty run (only first in a row whose first
// bit is set). Decoding refuses data that end early or overshoot a row.
// Pure functions; any thread.
#pragma once

#include <vector>

#include "base/rtl/types.h"

namespace ITerrain {

constexpr u32 SHADOW_BITS = 272;       // bits per row and rows per chunk
constexpr u32 SHADOW_PITCH = 34;       // bytes per row
constexpr u32 SHADOW_MAP_BYTES = SHADOW_PITCH * SHADOW_BITS;  // 9248
constexpr u32 SHADOW_MASK_BYTES = 128; // full-shadow cell mask of a chunk

// Encodes `rows` rows of `width` bits (`pitch` bytes apart). Bytes beyond
// `capacity` are dropped; *size is the number written.
void TrnShadowEncode(const u8* bits, u32 width, u32 pitch, u32 rows, u32 capacity, u8* out,
                     u32* size);
// Appends the encoding to `out` (no capacity limit).
void TrnShadowEncodeAppend(const u8* bits, u32 width, u32 pitch, u32 rows, std::vector<u8>* out);
// Decodes into `bits` (rows x pitch bytes, cleared first); false when the
// data end before the last row or a row's runs do not add up to `width`.
bool TrnShadowDecodeRows(const u8* data, u32 size, u8* bits, u32 width, u32 pitch, u32 rows);

struct TrnLightDir {
  float x, y, z;
};
// (cos e, 0, sin e) for the light's elevation angle e.
TrnLightDir TrnLightDirFromAngle(float elevation);

// Intensity 0..255 of a vertex from its height and its four neighbours
// (previous row, previous column, next column, next row).
u8 TrnIntensityAt(float centre, float up, float left, float right, float down, TrnLightDir light);
// Intensity of every vertex of a row-major w x h height grid; a neighbour
// outside the grid takes the centre's height.
void TrnBakeIntensityGrid(u32 w, u32 h, TrnLightDir light, const float* heights, u8* out);
// Heights in chunk order (32 x 32 tiles) in, intensity bytes appended in the
// same chunk order.
void TrnIntensityBakeAll(u32 dimsX, u32 dimsY, TrnLightDir light, const float* chunkOrderHeights,
                         std::vector<u8>* out);

}  // namespace ITerrain
