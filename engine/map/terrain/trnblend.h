// Terrain texture blending: every cell blends the tiles of its four
// corners. The tile of lowest type is the opaque base (shape: the cell's
// variant quadrant); each higher type is laid over it with the transition
// shape that covers exactly the corners of that type, taken from the tile's
// own slot image (low resolution) or from its quadrants in the atlas (full
// detail).
//
// Corner k of cell (x, y) is vertex (x + (k & 1), y + (k >> 1)); a corner
// mask has bit k for corner k. The corner order byte lists the corners in
// ascending type, two bits each, lowest first. The low-resolution path
// composes a DXT1 colour texture per chunk on the CPU, block by block, in
// budgeted steps of the texture task; the full-detail path only writes
// three texture-coordinate sets per cell vertex. Cells that would need more
// than three layers (invalid data) keep their first three. Everything runs
// on the map's thread.
#pragma once

#include "base/rtl/types.h"
#include "engine/map/terrain/terrain.h"

namespace ITerrain {

constexpr s32 TRN_TURNED = 0x8000;

// The quadrant codes of a corner mask: a quadrant number, plus TRN_TURNED
// when it is turned by 180 degrees; -1 for none.
struct TrnTransition {
  s32 code[2];
};
const TrnTransition& TrnTransitionRow(u32 mask);

// The corner order byte of four tile types.
u8 TrnCornerOrder(const u8 types[4]);

// The layers of one cell: tile id and corner mask (base: mask 0), up to
// three. `variant` is the base's variant (0..3).
struct TrnCellLayers {
  u32 count = 0;
  u8 tile[3] = {};
  u8 mask[3] = {};
};
void TrnCellBuildLayers(const u8 tiles[4], const u8 types[4], u8 order, TrnCellLayers* out);

// Composes one DXT1 block from up to three DXT3 blocks (null: fully
// transparent).
void TrnBlendBlock(const u8* base, const u8* upper1, const u8* upper2, u8 out[8]);
// The 16 colours of a DXT1 or DXT3 colour half in 5-6-5 units, four-colour.
void TrnDecodeColors565(const u8 colorHalf[8], u8 rgb[16][3]);
// DXT1 encoding of 16 colours in 5-6-5 units.
void TrnEncodeDxt1(const u8 rgb[16][3], u8 out[8]);

// Texture phases 0, 3 and 4; false when the budget did not allow the step.
void TrnTexSortCorners(CTerrain* terrainPtr, TrnChunkCoord chunk);
bool TrnTexBlendLoPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget);
bool TrnTexBlendLoMips(CTerrain* terrainPtr, TrnTask* task, s64* budget);
// Seeds the texture generator for a pass over a chunk.
void TrnTexSeedCell(CTerrain* terrainPtr, TrnChunkCoord chunk);
// The three layer coordinate sets of a full-detail cell's four vertices
// (NW, NE, SW, SE): corner tile ids, order byte, the variant grid value.
void TrnTexBlendHiCell(CTerrain* terrainPtr, const u8 tiles[4], u8 order, u32 variant,
                       TrnFullVertex* vertices);
// The layer coordinates of every cell of a full-detail chunk (four vertices
// per cell, cells row by row), with the generator seeded for the chunk.
void TrnTexBlendHiChunk(CTerrain* terrainPtr, TrnChunkCoord chunk, TrnFullVertex* vertices);

}  // namespace ITerrain
