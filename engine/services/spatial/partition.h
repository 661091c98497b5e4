// The spatial partition: a uniform grid of at most 255 x 255 cells laid over
// a rectangle of the world's x/y plane (rows count down from the top edge,
// the largest y). An object kept in it embeds a PartitionEntry at the
// partition's entry offset and holds one Tag in every cell its rectangle
// touches; a move changes only the strips of cells that differ. Queries fill
// one reused result array with the non-empty cells of a cell rectangle (or
// of a window around a point, filtered by two visibility bit arrays); the
// caller walks each cell's tags. An object must leave the partition before
// it is freed, since cells point to its tags. One thread per partition; no
// locks.
#pragma once

#include <memory>

#include "base/rtl/array.h"
#include "base/rtl/blockpool.h"
#include "base/rtl/list.h"
#include "base/rtl/types.h"

// A map tile is 96 world units; a cell is chunkTilesXy tiles wide and high.
constexpr float PARTITION_TILE_SIZE = 96.0f;
// Visibility bits cover 2 x 2 tiles each, in 5 detail levels.
constexpr u32 MAP_VIS_TILES_PER_BIT_XY_LOG2 = 1;
constexpr u32 MAP_VIS_TILES_PER_BIT_XY = 1u << MAP_VIS_TILES_PER_BIT_XY_LOG2;
constexpr u32 MAP_VIS_MIP_LEVELS = 5;
// Visibility flags a point query writes into the cells it returns.
constexpr u32 PARTITION_VIS_FIRST = 1;
constexpr u32 PARTITION_VIS_SECOND = 2;

namespace IPartition {

// One cell's membership of one object.
struct Tag {
  void* owner;
  u8 column;
  u8 row;
  TLink objectLink;  // in the owner's PartitionEntry::tags
  TLink cellLink;    // in the cell's PartitionCell::tags
};

}  // namespace IPartition

// Embedded in every object kept in a partition, at the partition's entry
// offset.
struct PartitionEntry {
  PartitionEntry();
  TList<IPartition::Tag> tags;  // through Tag::objectLink
  u8 rect[4] = {0, 0, 0, 0};    // {x0, y0, x1, y1}, half-open; zero when no tags
  s32 stamps[2] = {-1, -1};     // the owner's query stamps; -1 after leaving
};

struct PartitionCell {
  PartitionCell();
  TList<IPartition::Tag> tags;  // through Tag::cellLink
  float rect[4];                // {left, bottom, right, top}
  u32 visibility = 0;           // PARTITION_VIS_* from the last point query
};

// Whether Create takes the bounds {x0, y0, x1, y1} (which may come from a
// file): finite, not inside out, and fewer than 256 cells along each axis.
bool PartitionBoundsFit(const float bounds[4], u32 chunkTilesXy);

class CPartition {
 public:
  CPartition();
  ~CPartition();
  CPartition(const CPartition&) = delete;
  CPartition& operator=(const CPartition&) = delete;

  // Builds the grid over bounds {x0, y0, x1, y1}; chunkTilesXy is 2, 4, 8,
  // 16 or 32. A second call first removes every object.
  void Create(const float bounds[4], u32 chunkTilesXy);
  bool IsCreated() const { return m_created != 0; }
  // Removes every object and frees the cells, tags and results.
  void Destroy();

  // Tags the object in exactly the cells its rectangle {x0, y0, x1, y1}
  // touches; a rectangle outside the bounds removes it.
  void InsertRect(void* object, const float rect[4]);
  void InsertCircle(void* object, float x, float y, float radius);
  // One tag per cell of a cell rectangle that lies inside the grid.
  void InsertTiles(void* object, PartitionEntry* entry, const u8 rect[4]);
  // Removes the object's tags inside a cell rectangle.
  void RemoveTiles(PartitionEntry* entry, const u8 rect[4]);
  void Remove(void* object);
  void RemoveAll();

  // The cell rectangle of a world rectangle, clamped to the grid; all zero
  // when empty.
  void GetTileRect(u32 out[4], const float rect[4]) const;
  // Fills the results with the non-empty cells of a cell rectangle, row by
  // row from the top.
  void Query(const u32 rect[4]);
  // A cell rectangle in the coordinates of the visibility bit arrays, which
  // cover 25 x 25 chunks centred on the origin chunk.
  static void MapRect(s32 out[4], const u32 rect[4], const s32 originChunk[2], u32 level);

  PartitionEntry* Entry(void* object) const {
    return reinterpret_cast<PartitionEntry*>(static_cast<u8*>(object) + m_entryOffset);
  }
  PartitionCell* Cell(u32 column, u32 row) { return &m_cells[row * m_dims[0] + column]; }
  u32 CellCount() const { return m_dims[0] * m_dims[1]; }

  u32 m_created = 0;
  u32 m_dims[2] = {0, 0};       // cells along x and y
  float m_invCellSize = 0;
  u32 m_gridRect[4] = {0, 0, 0, 0};
  float m_bounds[4] = {0, 0, 0, 0};
  std::unique_ptr<PartitionCell[]> m_cells;  // row-major, m_dims[0] x m_dims[1]
  CBlockPool m_tagPool;
  s32 m_entryOffset = 0;        // where objects embed their PartitionEntry
  TArray<PartitionCell*> m_results;
  u32 m_queryStamp = 0;         // advanced by users; never by the partition
  u32 m_queryRadius = 0;        // cells, for PartitionQueryPoint
  u32 m_level = 0;              // visibility level, for PartitionQueryPoint

 private:
  void CellRect(u8 out[4], const float clipped[4]) const;
  void FreeTag(IPartition::Tag* tag);
};

// Fills the partition's results with the non-empty cells within its query
// radius of the point (z is not read) that either visibility bit array
// marks; each returned cell gets its PARTITION_VIS_* flags. The arrays are
// row-major with ((400 >> level) + 31) >> 5 words a row.
void PartitionQueryPoint(CPartition* partition, const float point[3], const u32* firstBits,
                         const u32* secondBits);
