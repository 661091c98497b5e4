// The explored-area reveal: the world map shows only what the player has
// explored. The character client keeps one bit per block of 32 x 32 map
// pixels; this module reads that grid in one place (the map window's
// markers use the same layout) and turns it into two things that share one
// neighbourhood rule, so revealed areas fade over one block: the geometry
// of a detail chunk (16 x 16 block quads whose corners carry a coverage
// value the chunk material reads a ramp with) and the alpha of the DXT3
// satellite textures (one 4 x 4 pixel block per exploration block).
//
// Event-pump thread only; the grid is read when called.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtexture.h"

constexpr u32 GMMAP_BLOCK_PIXELS = 32;     // map pixels across an exploration block
constexpr u32 GMMAP_CHUNK_PIXELS = 512;    // map pixels across a detail chunk
constexpr u32 GMMAP_CHUNK_BLOCKS = 16;     // blocks across a chunk
constexpr u32 GMMAP_DXT_BLOCK = 4;         // satellite pixels across a DXT block
constexpr u32 GMMAP_REVEAL_VERTICES = 1024;
constexpr u32 GMMAP_REVEAL_INDICES = 1536;

// The exploration grid: blocks across (a multiple of 32; 0: no grid) and
// down, and rows of across / 32 words.
struct GmMapExploreGrid {
  u32 across = 0, down = 0;
  const u32* bits = nullptr;
};
// The character client's grid.
GmMapExploreGrid GmMapGetExploreGrid();
// The bit of block (x, y) counted from the grid's first word: x + y * across
// (bit index & 31 of word index / 32). Inside the grid only.
u32 GmMapExploreBitIndex(const GmMapExploreGrid& grid, u32 x, u32 y);
// Whether a block is explored; blocks outside the grid and every block
// without a grid are not.
bool GmMapIsExplored(const GmMapExploreGrid& grid, s32 x, s32 y);
// The 9 blocks around (column, row): bit 3 * (row offset + 1) + (column
// offset + 1); bit 4 is the block itself.
u32 GmMapGetExploreNeighbours(const GmMapExploreGrid& grid, s32 column, s32 row);

// How much of each corner of a block is revealed: 0, 0.25, 0.5, 0.75 or 1.
struct GmMapCorners {
  float topLeft, topRight, bottomLeft, bottomRight;
};
GmMapCorners GmMapCornerCoverage(u32 mask);

// The reveal mesh of the chunk whose top left map pixel is (x0, y0) and
// whose first block is (blockX, blockY): 16 x 16 block quads, vertices
// {x, -y, 0, u, v, coverage, coverage} in the map view's space.
struct GmMapRevealVertex {
  float x, y, z, u, v, s, t;
};
void GmMapBuildRevealVertices(float x0, float y0, const GmMapExploreGrid& grid, s32 blockX,
                              s32 blockY, std::vector<GmMapRevealVertex>* vertices,
                              std::vector<u16>* indices);
HGrGeoset GmMapBuildRevealGeoset(float x0, float y0, const GmMapExploreGrid& grid, s32 blockX,
                                 s32 blockY);

// The chunks a reveal around `rect` (map pixels) touches: columns c0 up to,
// not including, c1, rows r0 up to r1 (not yet clipped to the chunk grid).
void GmMapRevealChunkRange(const float rect[4], s32* c0, s32* c1, s32* r0, s32* r1);
// The satellite pixels a reveal around `rect` touches, with `scale` map
// pixels per satellite pixel.
void GmMapRevealSatelliteRect(const float rect[4], float scale, s32 out[4]);

// One alpha upload into a satellite texture.
struct GmMapAlphaUpload {
  u32 column, row;   // the satellite texture
  u32 x, y;          // the upload's top left in satellite pixels
  u32 width, height; // powers of two, 4 .. texture size
};
// The uploads that update satellite pixels rect (x0, y0, x1, y1) of a
// satellite of `columns` x `rows` textures of `size` pixels.
std::vector<GmMapAlphaUpload> GmMapPlanAlphaUploads(const s32 rect[4], u32 columns, u32 rows,
                                                    u32 size);
// Fills the alpha halves of a DXT3 image of width x height pixels whose top
// left pixel is satellite pixel (x, y); the colour halves stay as they are.
void GmMapFillRevealAlpha(const GmMapExploreGrid& grid, u32 x, u32 y, u32 width, u32 height,
                          u8* blocks);
// Writes the revealed alpha over satellite pixels `rect` into the textures
// (row-major, columns x rows of `size` pixels); only their alpha changes.
void GmMapUpdateSatelliteAlpha(const GmMapExploreGrid& grid, const s32 rect[4],
                               const HGrTexture* textures, u32 columns, u32 rows, u32 size);
