// The light map of a chunk: from the vertex intensities, the chunk's shadow
// bits and its mask of wholly shadowed cells, one byte per light texel at
// the chunk's level of detail (n = 8 >> level texels per cell side), then a
// DXT5 texture whose colour is the shadow colour and whose alpha is
// 255 - light.
//
// The shadow bit map is 272 x 272 bits (34 bytes per row, most significant
// bit first) with a border of one cell (8 bits) on every side; cell (cx, cy)
// of the chunk owns bits cx * 8 + 8 .. + 15 of rows cy * 8 + 8 .. + 15. Bit
// cy * 32 + cx of the 128-byte mask (most significant first within a byte)
// marks a cell wholly in shadow. All arithmetic is integer. Everything runs
// on the map's thread.
#pragma once

#include "base/rtl/handle.h"
#include "engine/map/terrain/terrain.h"

namespace ITerrain {

// The n x n light texels (row-major, `pitch` apart) of one cell at `level`
// from its corner intensities I00, I10, I01, I11, attenuated by the shadow
// bits around it; a masked cell is all 0.
void TrnLightCell(u32 level, const u8 corners[4], const u8* shadowBits, u32 cx, u32 cy,
                  bool masked, u8* out, u32 pitch);
// One DXT5 block of 16 light values (row-major): alpha 255 - light,
// colour the shadow colour.
void TrnLightEncodeBlock(const u8 light[16], u16 shadowColor, u8 out[16]);

// Texture phases 1 and 2; false when the budget did not allow the step.
bool TrnTexShadowPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget);
bool TrnTexLightPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget);

// A new handle on the light texture of the chunk holding the cell, or null;
// *level (optional) receives the chunk's level of detail (0 without a chunk).
HHandle TrnGetLightTexture(CTerrain* terrainPtr, TrnChunkCoord cell, u32* level);

}  // namespace ITerrain
