// The terrain's map store: everything it knows per vertex, per cell and per
// chunk apart from built geometry.
//
// Heights (world z, smaller is higher), tile ids and light intensity are
// tiled grids over the (dims.x + 1) x (dims.y + 1) vertices; the tile table
// (flags and types, one per tile id) says what a tile id means; every chunk
// has its height range, its run-length shadow data and a 128-byte mask of
// wholly shadowed cells; every cell has a two-bit texture variant. The store
// belongs to its terrain and owns all of these. Readers that take bytes from
// a file (shadow table, variant grid) check every length and fail instead of
// reading past the end.
#pragma once

#include <vector>

#include "engine/map/terrain/trngrid.h"
#include "engine/map/terrain/trnshadow.h"

namespace ITerrain {

struct TrnHeightRange {
  float minimum, maximum;
};

class CShadowTable {
 public:
  void Create(u32 chunksX, u32 chunksY);
  // Every chunk gets the encoding of an all-lit map and a clear mask.
  void SetDefault();
  // Per chunk: u32 size, the run-length bytes, the 128 mask bytes.
  void Write(std::vector<u8>* out) const;
  // Reads the layout Write produces; false (table unchanged) when an entry
  // would run past `end`.
  bool Read(const u8* cursor, const u8* end);
  // Bytes the records take in the layout Write produces.
  size_t RecordBytes() const {
    size_t bytes = m_entries.size() * (4 + SHADOW_MASK_BYTES);
    for (const Entry& e : m_entries)
      bytes += e.size;
    return bytes;
  }
  // Decodes chunk (cx, cy) into a 9248-byte bit map.
  bool Decode(u32 cx, u32 cy, u8* bits) const;

  u32 DataSize(u32 cx, u32 cy) const { return m_entries[Index(cx, cy)].size; }
  const u8* Data(u32 cx, u32 cy) const { return m_data.data() + m_entries[Index(cx, cy)].offset; }
  u8* Mask(u32 cx, u32 cy) { return &m_masks[static_cast<size_t>(Index(cx, cy)) * SHADOW_MASK_BYTES]; }
  const u8* Mask(u32 cx, u32 cy) const {
    return &m_masks[static_cast<size_t>(Index(cx, cy)) * SHADOW_MASK_BYTES];
  }

 private:
  // Data are kept as offsets into m_data, so the entries survive its growth.
  struct Entry {
    u32 size;
    u32 offset;
  };
  u32 Index(u32 cx, u32 cy) const { return cy * m_chunksX + cx; }

  u32 m_chunksX = 0, m_chunksY = 0;
  std::vector<Entry> m_entries;
  std::vector<u8> m_masks;
  std::vector<u8> m_data;
};

class CMapMgr {
 public:
  void Create(TrnDims dims);
  void Destroy();

  TrnDims dims{0, 0};
  CTiledGrid<float> heights;
  std::vector<TrnHeightRange> chunkRanges;  // row-major over the chunk grid
  CTiledGrid<u8> tileIds;
  std::vector<u32> tileFlags;
  std::vector<u8> tileTypes;
  CTiledGrid<u8> intensity;
  CShadowTable shadows;
  std::vector<u8> variants;  // dims.x / 4 bytes per row, two bits per cell

  u32 GetTileCount() const { return static_cast<u32>(tileTypes.size()); }
  void SetTileFlags(u32 count, const u32* values) { tileFlags.assign(values, values + count); }
  void SetTileTypes(u32 count, const u8* values) { tileTypes.assign(values, values + count); }
  // Height range of every chunk of the chunk rectangle (x1, y1 exclusive).
  void ChunkRangesUpdate(TrnRect chunks);
  void ChunkRangesUpdateAll();
  // Reads dims.x * dims.y / 4 bytes in chunk order into the row-major
  // variant grid; false (nothing read) when fewer remain.
  bool VariantGridRead(const u8** cursor, const u8* end);
  u32 Variant(u32 x, u32 y) const {
    return (variants[(static_cast<size_t>(y) * dims.x + x) / 4] >> (2 * (x % 4))) & 3;
  }
};

}  // namespace ITerrain
