// Tiled grids: the storage of every per-vertex layer of the terrain
// (heights, tile ids, intensity) and of other map layers.
//
// A grid created for d cells per axis holds (d.x + 1) x (d.y + 1) values in
// 32 x 32 tiles: (d.x / 32) x (d.y / 32) full tiles in one block, then the
// east-edge column and the south-edge row packed 32 tiles to a block. Every
// value is addressed the same way, full tile or edge tile:
//   tile[(y / 32) * tilesPerRow + x / 32] + (y % 32) * 32 + x % 32.
// The grid owns its storage; iterators hold a pointer to the grid and must
// not outlive it. Single-threaded, like the terrain that owns it.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/types.h"

namespace ITerrain {

struct TrnDims {
  u32 x, y;
};

struct TrnRect {
  u32 x0, y0, x1, y1;  // x1, y1 exclusive
};

template <class T>
class CTiledGrid {
 public:
  static constexpr u32 TILE = 32;
  static constexpr u32 TILE_CELLS = TILE * TILE;

  CTiledGrid() = default;
  CTiledGrid(const CTiledGrid&) = delete;
  CTiledGrid& operator=(const CTiledGrid&) = delete;

  void Create(TrnDims dims) {
    m_dims = dims;
    m_tilesPerRow = dims.x / TILE + 1;
    m_tileRows = dims.y / TILE + 1;
    u32 fullX = dims.x / TILE, fullY = dims.y / TILE;
    u32 eastBlocks = (fullY + 31) >> 5;
    u32 southBlocks = ((fullX + 31) >> 5) + (fullX % 32 == 0 ? 1 : 0);
    size_t full = static_cast<size_t>(fullX) * fullY * TILE_CELLS;
    size_t total = full + static_cast<size_t>(eastBlocks + southBlocks) * TILE_CELLS;
    m_storage.reset(new T[total]);
    std::memset(m_storage.get() + full, 0, (total - full) * sizeof(T));
    m_tiles.assign(static_cast<size_t>(m_tilesPerRow) * m_tileRows, nullptr);
    T* next = m_storage.get();
    T* east = m_storage.get() + full;
    T* south = east + static_cast<size_t>(eastBlocks) * TILE_CELLS;
    for (u32 j = 0; j < fullY; ++j) {
      for (u32 i = 0; i < fullX; ++i, next += TILE_CELLS)
        m_tiles[j * m_tilesPerRow + i] = next;
      m_tiles[j * m_tilesPerRow + fullX] = east + (j / 32) * TILE_CELLS + j % 32;
    }
    for (u32 i = 0; i <= fullX; ++i)
      m_tiles[fullY * m_tilesPerRow + i] = south + (i / 32) * TILE_CELLS + (i % 32) * TILE;
  }
  void Destroy() {
    m_storage.reset();
    m_tiles.clear();
    m_dims = {0, 0};
  }

  TrnDims Dims() const { return m_dims; }
  u32 TilesPerRow() const { return m_tilesPerRow; }
  u32 TileCount() const { return static_cast<u32>(m_tiles.size()); }
  T* Tile(u32 index) const { return m_tiles[index]; }
  // The first tile slot of the pointer array (iterators walk it).
  T* const* TileSlots() const { return m_tiles.data(); }

  T& At(u32 x, u32 y) {
    return m_tiles[(y / TILE) * m_tilesPerRow + x / TILE][(y % TILE) * TILE + x % TILE];
  }
  const T& At(u32 x, u32 y) const {
    return m_tiles[(y / TILE) * m_tilesPerRow + x / TILE][(y % TILE) * TILE + x % TILE];
  }
  // True for every vertex the grid holds: 0..dims inclusive.
  bool Contains(u32 x, u32 y) const { return x <= m_dims.x && y <= m_dims.y; }

  // Sets every value of the full tiles (not the edge column and row).
  void FillFullTiles(T value) {
    size_t full = static_cast<size_t>(m_dims.x / TILE) * (m_dims.y / TILE) * TILE_CELLS;
    std::fill(m_storage.get(), m_storage.get() + full, value);
  }

  // Copies the last real column into the east edge and then the last real
  // row into the south edge, so vertex column dims.x repeats dims.x - 1 and
  // row dims.y repeats dims.y - 1.
  void FillBorder() {
    if (m_dims.x == 0 || m_dims.y == 0)
      return;
    for (u32 y = 0; y < m_dims.y; ++y)
      At(m_dims.x, y) = At(m_dims.x - 1, y);
    for (u32 x = 0; x <= m_dims.x; ++x)
      At(x, m_dims.y) = At(x, m_dims.y - 1);
  }

 private:
  TrnDims m_dims{0, 0};
  u32 m_tilesPerRow = 0;
  u32 m_tileRows = 0;
  std::vector<T*> m_tiles;
  std::unique_ptr<T[]> m_storage;
};

// Row iterator over a rectangle of a tiled grid. Callers step it exactly
// (x1 - x0) * (y1 - y0) times; stepping past the last row wraps to the
// grid's origin.
template <class T>
class CTiledGridIter {
 public:
  void Init(const CTiledGrid<T>* grid, TrnRect rect) {
    m_grid = grid;
    m_rect = rect;
    Seek(rect.x0, rect.y0);
  }

  void Seek(u32 x, u32 y) {
    const u32 tilesPerRow = m_grid->TilesPerRow();
    u32 tile = x / 32 + (y / 32) * tilesPerRow;
    if (tile >= m_grid->TileCount()) {
      x = 0;
      y = 0;
      tile = 0;
    }
    m_x = x;
    m_y = y;
    m_span = std::min(m_rect.x1 > x ? m_rect.x1 - x : 0u, 32 - x % 32);
    ASSERTMSG(tile < m_grid->TileCount(), "index < m_count");
    m_slot = m_grid->TileSlots() + tile;
    m_cell = *m_slot + ((y % 32) * 32 + x % 32);
    m_last = m_cell + (m_span ? m_span - 1 : 0);
  }

  T& Value() const { return *m_cell; }
  u32 X() const { return m_x; }
  u32 Y() const { return m_y; }

  void Next() {
    if (m_cell != m_last) {
      ++m_cell;
      ++m_x;
      return;
    }
    ++m_x;
    if (m_x < m_rect.x1) {
      ++m_slot;
      m_span = std::min(m_rect.x1 - m_x, 32u);
      m_cell = *m_slot + (m_y % 32) * 32;
      m_last = m_cell + m_span - 1;
      return;
    }
    Seek(m_rect.x0, m_y + 1);
  }

 private:
  const CTiledGrid<T>* m_grid = nullptr;
  TrnRect m_rect{0, 0, 0, 0};
  u32 m_x = 0, m_y = 0;
  T* const* m_slot = nullptr;
  u32 m_span = 0;
  T* m_cell = nullptr;
  T* m_last = nullptr;
};

}  // namespace ITerrain
