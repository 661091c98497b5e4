// Fixed shapes of a terrain chunk, computed once and then only read.
//
// A chunk is 32 x 32 cells with 33 x 33 vertices. Its quadtree has 1365 boxes
// numbered breadth first (box 0 the chunk, children of box i are 4i + 1 (NW),
// 4i + 2 (NE), 4i + 3 (SW), 4i + 4 (SE)); boxes 0..340 can be split. Inside a
// leaf box a binary triangle tree is numbered heap-like (0 and 1 the two
// halves along the NE-SW diagonal, children of n are 2n + 2 and 2n + 3). All
// coordinates here are cells with y growing southward. TrnTables() builds the
// tables on first use (the program's start-up touches it) and the result is
// immutable, so any thread may read it.
#pragma once

#include "base/rtl/types.h"

namespace ITerrain {

constexpr u32 CHUNK_SIZE = 32;
constexpr u32 CHUNK_SIZE_LOG2 = 5;
constexpr float XY_DIST = 96.0f;
constexpr float CHUNK_WORLD_SIZE = 3072.0f;
constexpr u32 CHUNK_VERTS = CHUNK_SIZE + 1;          // 33 per side
constexpr u32 CHUNK_VERTEX_COUNT = 33 * 33;          // 1089
constexpr u32 BOX_COUNT = 1365;
constexpr u32 SPLITTABLE_BOXES = 341;                // (4^5 - 1) / 3
constexpr u32 TRI_NODES = 4 * 32 * 32 - 2;           // 4094 nodes of a 32-cell box
constexpr u32 TRI_LEVELS = 11;
constexpr u32 PATH_CODES = 1365;

// Box edge bits: the sides of the chunk a box touches.
constexpr u8 BOX_EDGE_WEST = 1;
constexpr u8 BOX_EDGE_EAST = 2;
constexpr u8 BOX_EDGE_NORTH = 4;
constexpr u8 BOX_EDGE_SOUTH = 8;

// Directions of a neighbour; the opposite is d ^ 1.
enum Direction : u32 { DIR_WEST = 0, DIR_EAST = 1, DIR_NORTH = 2, DIR_SOUTH = 3, DIRECTIONS = 4 };

// Edge types of the triangulation: bit 0x10 vertical, 0x20 horizontal.
constexpr u32 EDGE_LEFT = 17;
constexpr u32 EDGE_RIGHT = 18;
constexpr u32 EDGE_TOP = 36;
constexpr u32 EDGE_BOTTOM = 40;
constexpr u32 EDGE_VERTICAL = 0x10;
constexpr u32 EDGE_HORIZONTAL = 0x20;

struct TrnXY {
  u8 x, y;
};

struct TrnTableSet {
  // Boxes.
  u8 boxSize[BOX_COUNT];
  TrnXY boxOrigin[BOX_COUNT];
  u16 boxNeighbour[DIRECTIONS][BOX_COUNT];  // same-size box across each side (wraps)
  u8 boxEdgeBits[BOX_COUNT];
  u16 boxBitOffset[BOX_COUNT];              // first triangle bit in the 4096-bit map
  u8 boxStartOffset[BOX_COUNT];             // first child = 4i + 1 + offset
  u16 boxNext[BOX_COUNT];                   // successor on its level's path
  // Triangle trees of a 32-cell box.
  u16 triVerts[TRI_NODES][3];               // vertex numbers (a, b, c); a the right angle
  u16 triPartner[TRI_NODES];
  u8 triFlags[TRI_NODES];                   // 1 when a side lies on the box boundary
  u8 triSize[TRI_NODES];
  TrnXY vertCoord[CHUNK_VERTEX_COUNT];      // vertex number -> cell coordinate
  u16 vertIndex[CHUNK_VERTEX_COUNT];        // y * 33 + x -> vertex number
  u16 pathNodes[PATH_CODES][2];
  // Arithmetic tables.
  float texCoord[CHUNK_VERTS];
  u32 lightDivisor[256];
  u16 recipA[440][4];
  u16 recipB[440][4];
  u16 counterC[440][4];
};

// The tables, built on the first call.
const TrnTableSet& TrnTables();

// Level of a triangle node (0 for nodes 0 and 1, 10 for the last level).
inline u32 TrnNodeLevel(u32 node) {
  u32 level = 0;
  while ((2u << (level + 1)) - 2 <= node)
    ++level;
  return level;
}

// Vertex number of chunk vertex (x, y), 0 <= x, y <= 32.
inline u16 TrnVertexNumber(u32 x, u32 y) {
  return TrnTables().vertIndex[y * CHUNK_VERTS + x];
}

// The edge on which the base of a node lies for a box in the given quarter
// ((box - 1) mod 4) by node parity; 0 for an invalid quarter.
u32 TrnQuarterEdge(u32 quarter, u32 node);

}  // namespace ITerrain
