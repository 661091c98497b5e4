// Visibility bitmaps: which cells of a 400 x 400 window around the camera's
// terrain chunk the camera can see (view) and where the water surface can be
// seen (reflection). Each frame MapVisUpdate casts horizon rays over a grid
// of cell heights (rebuilt only when the window moves by a chunk, through a
// 26 x 26 chunk cache), clips the result to the ground footprint of the view
// and reduces it to four coarser levels; a level-L bit covers 2^L x 2^L
// cells, a level-4 bit one terrain chunk. Readers take the words through
// MapGetVisLevel. The state is process-wide and lives until exit; one map
// uses it at a time, on the map's thread. Heights are z values, down is
// positive. Every check here guards the module's own arithmetic: the window
// is clipped to the terrain the map holds, so file data cannot push a read
// past the height grid.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grcull.h"

namespace ITerrain {
class CTerrain;
}
struct MapVisData;

constexpr u32 MAP_CX = 400;
constexpr u32 MAP_CY = 400;
constexpr u32 MAP_CX_DWORDS = 13;
constexpr float VIS_CELL_SIZE = 192.0f;
constexpr u32 MAP_CHUNK_SIZE = 32;
constexpr u32 CAMERA_CHUNK_X = 12;
constexpr u32 CAMERA_CHUNK_Y = 12;
constexpr u32 BLOCKS_PER_CHUNK_X = 16;
constexpr u32 BLOCKS_PER_CHUNK_Y = 16;
constexpr u32 VIS_LEVELS = 5;
constexpr u32 VIS_TYPE_VIEW = 0;
constexpr u32 VIS_TYPE_REFLECT = 1;
constexpr u32 VIS_TYPES = 2;
constexpr float VIS_DEFAULT_HEIGHT_BIAS = 240.0f;

// What the update reads of the map: its rectangle {x0, y0, x1, y1}, its
// terrain (null reads as flat ground at z = 0) and its visibility heights
// (null when the map has none).
struct MapVisSource {
  const float* rect;
  const ITerrain::CTerrain* terrain;
  const MapVisData* visData;
};

// Forgets the chunk cache, the eye and the grid; the height bias returns to
// 240. Called when a map is created.
void MapVisReset();
void MapVisSetHeightBias(float bias);
// Refinement of cell tops by the map's visibility heights (on by default).
void MapVisSetRefinement(bool enabled);
bool MapVisGetRefinement();

// The per-frame update with the footprint of the current view; without a
// graphics device the whole window counts as in view.
void MapVisUpdate(const MapVisSource& source, float camX, float camY, float camZ, float reflectZ,
                  bool* changed, bool* reflectionVisible);
// The same with a given footprint: MAP_CY ranges of 192-unit grid columns
// (from world 0) for grid rows rt - 400 .. rt - 1, rt = round(originWorldY /
// 192); null covers every column.
void MapVisUpdateWithFootprint(const MapVisSource& source, float camX, float camY, float camZ,
                               float reflectZ, const GrCullRowRange* footprint, bool* changed,
                               bool* reflectionVisible);

// The first word of a level array and, when asked, its end.
const u32* MapGetVisLevel(u32 visType, u32 level, const u32** term);
// Bit (c, r) of a level array: cell c of row r, counted in that level's
// cells (r < 400 >> level; c < 400 >> level, or up to the row's last word,
// whose bits past the cells are 0).
bool MapVisGetLevelBit(u32 visType, u32 level, u32 c, u32 r);
// Sets every bit of every level, so that a frame culls nothing.
void MapVisSetAllVisible();

// The window's first vertex (multiples of 32, may be negative) and the
// camera's cell in it, as of the last update.
void MapVisGetWindow(s32* originX, s32* originY, u32* cameraCellX, u32* cameraCellY);

// What the debug view reads of the last update: the window, the part of it
// on the map (vertex units, x0, y0, x1, y1), the camera cell and the water
// line the rays used.
struct MapVisWindowState {
  s32 originX, originY;
  float originWorldX, originWorldY;
  s32 intersection[4];
  u32 cameraCellX, cameraCellY;
  float reflectZ;
};
void MapVisGetWindowState(MapVisWindowState* out);
// Cell (c, r) of the height grid (c, r < 400): its raised top and its bottom.
void MapVisGetCellHeights(u32 c, u32 r, float* top, float* bottom);
// Whether the last cast's rays of a family reached cell (c, r), before the
// footprint clip.
bool MapVisGetRayBit(u32 visType, u32 c, u32 r);

// Level 4 of a family as 25 rows around chunk (chunkX, chunkY), counted in
// chunks from the map rectangle's north-west corner: row r is chunk row
// chunkY - 12 + r, bit (dx + 12) chunk column chunkX + dx. The terrain
// centres its rows on its own camera chunk, which leaves the window's centre
// when the camera is outside the map (the window's camera is clamped to
// it). Chunks outside the window read as visible: nothing was decided about
// them, and a hole in the ground is worse than a chunk drawn too many.
constexpr u32 VIS_CHUNK_ROWS = 25;
void MapVisGetChunkRows(u32 visType, s64 chunkX, s64 chunkY, u32 rows[VIS_CHUNK_ROWS]);

// A row cursor on a byte grid stored as 32 x 32-byte tiles, tile-row-major.
struct MapByteGridCursor {
  const u8* tiles;
  u32 tilesPerRow;
  u32 tileCount;
  const u8* position;  // out: the byte of (x, y)
  u32 span;            // out: bytes to the tile's edge or the row's end
};
// Positions the cursor on (x, y); a tile index past the tile count restarts
// at (0, 0).
void MapByteGridSeek(MapByteGridCursor* cursor, u32 x, u32 y);
