#include "engine/services/spatial/partition.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

using IPartition::Tag;

namespace {

constexpr const char* TAG_TYPE_NAME = "IPartition::Tag";
// Chunks are 32 tiles; the visibility arrays cover 12 chunks on each side of
// the origin chunk.
constexpr u32 CHUNK_TILES_LOG2 = 5;
constexpr s32 VIS_CHUNKS_BEFORE = 12;
constexpr u32 VIS_TILES_WIDE = 400;

bool RectEmpty(const u8 r[4]) {
  return r[0] >= r[2] || r[1] >= r[3];
}

bool InRect(const u8 r[4], u32 column, u32 row) {
  return column >= r[0] && column < r[2] && row >= r[1] && row < r[3];
}

void ZeroRect(u8 r[4]) {
  r[0] = r[1] = r[2] = r[3] = 0;
}

void ResetEntry(PartitionEntry* entry) {
  ZeroRect(entry->rect);
  entry->stamps[0] = entry->stamps[1] = -1;
}

}  // namespace

PartitionEntry::PartitionEntry() : tags(LINK_OFFSET(Tag, objectLink)) {}

PartitionCell::PartitionCell() : tags(LINK_OFFSET(Tag, cellLink)), rect{0, 0, 0, 0} {}

CPartition::CPartition() : m_results(64) {
  BlockPoolInit(&m_tagPool);
}

CPartition::~CPartition() {
  Destroy();
}

bool PartitionBoundsFit(const float bounds[4], u32 chunkTilesXy) {
  const float inv = 1.0f / (static_cast<float>(chunkTilesXy) * PARTITION_TILE_SIZE);
  for (u32 axis = 0; axis < 2; ++axis) {
    const float cells = (bounds[axis + 2] - bounds[axis]) * inv;
    if (!std::isfinite(bounds[axis]) || !std::isfinite(bounds[axis + 2]) || !(cells >= 0.0f) ||
        !(cells < 255.5f))
      return false;
  }
  return true;
}

void CPartition::Create(const float bounds[4], u32 chunkTilesXy) {
  ASSERT(MathIsPow2(chunkTilesXy));
  ASSERT(chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY);
  ASSERT(chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS)));
  float cellSize = static_cast<float>(chunkTilesXy) * PARTITION_TILE_SIZE;
  if (m_created)
    RemoveAll();
  else
    m_created = 1;
  float inv = 1.0f / cellSize;
  u32 dimsX = MathRoundToUnsigned((bounds[2] - bounds[0]) * inv);
  u32 dimsY = MathRoundToUnsigned((bounds[3] - bounds[1]) * inv);
  ASSERTMSG(dimsX < 256, "m_dims.x < 256");
  ASSERTMSG(dimsY < 256, "m_dims.y < 256");
  std::copy(bounds, bounds + 4, m_bounds);
  m_invCellSize = inv;
  m_dims[0] = dimsX;
  m_dims[1] = dimsY;
  m_gridRect[0] = m_gridRect[1] = 0;
  m_gridRect[2] = m_dims[0];
  m_gridRect[3] = m_dims[1];

  m_cells.reset(new PartitionCell[CellCount()]);
  float top = bounds[3];
  for (u32 row = 0; row < m_dims[1]; ++row) {
    float left = bounds[0];
    for (u32 column = 0; column < m_dims[0]; ++column) {
      float* r = Cell(column, row)->rect;
      r[0] = left;
      r[1] = top - cellSize;
      r[2] = left + cellSize;
      r[3] = top;
      left += cellSize;
    }
    top -= cellSize;
  }
}

void CPartition::Destroy() {
  // Every owner's entry is reset before the tags go, so no object is left
  // pointing into freed tags.
  RemoveAll();
  m_results.Free();
  BlockPoolDestroy(&m_tagPool);
  m_cells.reset();
  m_dims[0] = m_dims[1] = 0;
  m_created = 0;
}

void CPartition::FreeTag(Tag* tag) {
  tag->~Tag();  // unlinks both links
  BlockPoolFree(&m_tagPool, tag);
}

void CPartition::CellRect(u8 out[4], const float c[4]) const {
  // The grid holds a rounded count of cells; a rectangle reaching past the
  // last whole cell is clamped to the grid instead of naming cells beyond it.
  u32 x0 = MathFloorToUnsigned((c[0] - m_bounds[0]) * m_invCellSize);
  u32 y0 = MathFloorToUnsigned((m_bounds[3] - c[3]) * m_invCellSize);
  u32 x1 = MathCeilToUnsigned((c[2] - m_bounds[0]) * m_invCellSize);
  u32 y1 = MathCeilToUnsigned((m_bounds[3] - c[1]) * m_invCellSize);
  out[0] = static_cast<u8>(std::min(x0, m_dims[0]));
  out[1] = static_cast<u8>(std::min(y0, m_dims[1]));
  out[2] = static_cast<u8>(std::min(x1, m_dims[0]));
  out[3] = static_cast<u8>(std::min(y1, m_dims[1]));
  if (RectEmpty(out))
    ZeroRect(out);
}

namespace {

// The world rectangle clipped to the bounds; false when nothing is left.
bool ClipToBounds(float out[4], const float rect[4], const float bounds[4]) {
  out[0] = std::max(rect[0], bounds[0]);
  out[1] = std::max(rect[1], bounds[1]);
  out[2] = std::min(rect[2], bounds[2]);
  out[3] = std::min(rect[3], bounds[3]);
  return out[0] < out[2] && out[1] < out[3];
}

}  // namespace

void CPartition::GetTileRect(u32 out[4], const float rect[4]) const {
  float clipped[4];
  u8 cells[4] = {0, 0, 0, 0};
  if (ClipToBounds(clipped, rect, m_bounds))
    CellRect(cells, clipped);
  for (int i = 0; i < 4; ++i)
    out[i] = cells[i];
}

void CPartition::InsertRect(void* object, const float rect[4]) {
  ASSERT(m_created);
  float clipped[4];
  if (!ClipToBounds(clipped, rect, m_bounds)) {
    Remove(object);
    return;
  }
  PartitionEntry* entry = Entry(object);
  u8 n[4];
  CellRect(n, clipped);
  u8 o[4];
  std::copy(entry->rect, entry->rect + 4, o);
  if (std::equal(n, n + 4, o))
    return;

  u8 x[4] = {std::max(o[0], n[0]), std::max(o[1], n[1]), std::min(o[2], n[2]),
             std::min(o[3], n[3])};
  if (RectEmpty(x) || std::equal(x, x + 4, o)) {
    if (!RectEmpty(o))
      Remove(object);
    if (!RectEmpty(n))
      InsertTiles(object, entry, n);
  } else {
    // Only the strips that differ: the old columns and rows outside the
    // overlap go, then the new ones arrive.
    auto removeStrip = [&](u8 x0, u8 y0, u8 x1, u8 y1) {
      u8 strip[4] = {x0, y0, x1, y1};
      if (!RectEmpty(strip))
        RemoveTiles(entry, strip);
    };
    auto insertStrip = [&](u8 x0, u8 y0, u8 x1, u8 y1) {
      u8 strip[4] = {x0, y0, x1, y1};
      if (!RectEmpty(strip))
        InsertTiles(object, entry, strip);
    };
    removeStrip(o[0], o[1], x[0], o[3]);
    removeStrip(x[2], o[1], o[2], o[3]);
    removeStrip(x[0], o[1], x[2], x[1]);
    removeStrip(x[0], x[3], x[2], o[3]);
    insertStrip(n[0], n[1], x[0], n[3]);
    insertStrip(x[2], n[1], n[2], n[3]);
    insertStrip(x[0], n[1], x[2], x[1]);
    insertStrip(x[0], x[3], x[2], n[3]);
  }
  if (RectEmpty(n))
    ZeroRect(entry->rect);
  else
    std::copy(n, n + 4, entry->rect);
}

void CPartition::InsertCircle(void* object, float x, float y, float radius) {
  float rect[4] = {x - radius, y - radius, x + radius, y + radius};
  InsertRect(object, rect);
}

void CPartition::InsertTiles(void* object, PartitionEntry* entry, const u8 rect[4]) {
  ASSERT(rect[2] <= m_dims[0] && rect[3] <= m_dims[1]);
  for (u32 row = rect[1]; row < rect[3]; ++row) {
    for (u32 column = rect[0]; column < rect[2]; ++column) {
      Tag* tag = new (BlockPoolAlloc(&m_tagPool, sizeof(Tag), TAG_TYPE_NAME)) Tag();
      tag->owner = object;
      tag->column = static_cast<u8>(column);
      tag->row = static_cast<u8>(row);
      entry->tags.LinkTail(tag);
      Cell(column, row)->tags.LinkTail(tag);
    }
  }
}

void CPartition::RemoveTiles(PartitionEntry* entry, const u8 rect[4]) {
  for (Tag* tag = entry->tags.Head(); tag;) {
    Tag* next = entry->tags.Next(tag);
    if (InRect(rect, tag->column, tag->row))
      FreeTag(tag);
    tag = next;
  }
  if (entry->tags.Empty())
    ResetEntry(entry);
}

void CPartition::Remove(void* object) {
  ASSERT(m_created);
  PartitionEntry* entry = Entry(object);
  ResetEntry(entry);
  while (Tag* tag = entry->tags.Head())
    FreeTag(tag);
}

void CPartition::RemoveAll() {
  if (!m_created)
    return;
  for (u32 i = 0; i < CellCount(); ++i) {
    PartitionCell* cell = &m_cells[i];
    while (Tag* tag = cell->tags.Head()) {
      ResetEntry(Entry(tag->owner));
      FreeTag(tag);
    }
  }
}

void CPartition::Query(const u32 rect[4]) {
  ASSERT(m_created);
  u32 x0 = std::max(rect[0], m_gridRect[0]);
  u32 y0 = std::max(rect[1], m_gridRect[1]);
  u32 x1 = std::min(rect[2], m_gridRect[2]);
  u32 y1 = std::min(rect[3], m_gridRect[3]);
  m_results.Clear();
  if (x0 >= x1 || y0 >= y1)
    return;
  for (u32 row = y0; row < y1; ++row) {
    for (u32 column = x0; column < x1; ++column) {
      PartitionCell* cell = Cell(column, row);
      if (!cell->tags.Empty())
        m_results.Push(cell);
    }
  }
}

void CPartition::MapRect(s32 out[4], const u32 rect[4], const s32 originChunk[2], u32 level) {
  u32 shift = 4 - level;  // cells per chunk = 1 << shift
  s32 mask = (1 << shift) - 1;
  for (int axis = 0; axis < 2; ++axis) {
    s32 c = static_cast<s32>(rect[axis]);
    s32 mapped = (c & mask) + (((c >> shift) - originChunk[axis] + VIS_CHUNKS_BEFORE) << shift);
    mapped = std::max(mapped, 0);
    out[axis] = mapped;
    out[axis + 2] = static_cast<s32>(rect[axis + 2]) + mapped - c;
  }
}

void PartitionQueryPoint(CPartition* p, const float point[3], const u32* firstBits,
                         const u32* secondBits) {
  ASSERT(p->IsCreated());
  p->m_results.Clear();
  const float* b = p->m_bounds;
  float px = std::min(std::max(point[0], b[0]), b[2] - 1);
  float py = std::min(std::max(point[1], b[1]), b[3] - 1);
  u32 tx = MathFloorToUnsigned((px - b[0]) / PARTITION_TILE_SIZE);
  u32 ty = MathFloorToUnsigned((b[3] - py) / PARTITION_TILE_SIZE);
  s32 chunk[2] = {static_cast<s32>(tx >> CHUNK_TILES_LOG2), static_cast<s32>(ty >> CHUNK_TILES_LOG2)};
  u32 cx = tx >> (p->m_level + 1);
  u32 cy = ty >> (p->m_level + 1);

  u32 r = p->m_queryRadius;
  u32 window[4] = {cx > r ? cx - r : 0, cy > r ? cy - r : 0, std::min(cx + r, p->m_dims[0]),
                   std::min(cy + r, p->m_dims[1])};
  window[0] = std::max(window[0], p->m_gridRect[0]);
  window[1] = std::max(window[1], p->m_gridRect[1]);
  window[2] = std::min(window[2], p->m_gridRect[2]);
  window[3] = std::min(window[3], p->m_gridRect[3]);
  if (window[0] >= window[2] || window[1] >= window[3])
    return;

  s32 mapped[4];
  CPartition::MapRect(mapped, window, chunk, p->m_level);
  s32 side = static_cast<s32>(VIS_TILES_WIDE >> p->m_level);
  u32 rowWords = (static_cast<u32>(side) + 31) >> 5;
  for (u32 row = window[1]; row < window[3]; ++row) {
    s32 bitRow = mapped[1] + static_cast<s32>(row - window[1]);
    for (u32 column = window[0]; column < window[2]; ++column) {
      s32 bitColumn = mapped[0] + static_cast<s32>(column - window[0]);
      // A cell beyond the arrays' 25 chunks has no bit: it is not visible.
      if (bitRow >= side || bitColumn >= side)
        continue;
      size_t word = size_t(bitRow) * rowWords + (u32(bitColumn) >> 5);
      u32 bit = 1u << (bitColumn & 31);
      u32 flags = ((firstBits[word] & bit) ? PARTITION_VIS_FIRST : 0) |
                  ((secondBits[word] & bit) ? PARTITION_VIS_SECOND : 0);
      PartitionCell* cell = p->Cell(column, row);
      if (!flags || cell->tags.Empty())
        continue;
      cell->visibility = flags;
      p->m_results.Push(cell);
    }
  }
}
