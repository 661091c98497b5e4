#include "engine/map/terrain/trnmapmgr.h"

#include <cstring>
#include <limits>

#include "base/rtl/bytes.h"

namespace ITerrain {

void CShadowTable::Create(u32 chunksX, u32 chunksY) {
  m_chunksX = chunksX;
  m_chunksY = chunksY;
  size_t count = static_cast<size_t>(chunksX) * chunksY;
  m_entries.assign(count, Entry{0, 0});
  m_masks.assign(count * SHADOW_MASK_BYTES, 0);
  m_data.clear();
}

void CShadowTable::SetDefault() {
  static const u8 lit[SHADOW_MAP_BYTES] = {};
  m_data.clear();
  m_data.reserve(SHADOW_MAP_BYTES);
  TrnShadowEncodeAppend(lit, SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS, &m_data);
  for (Entry& e : m_entries)
    e = Entry{static_cast<u32>(m_data.size()), 0};
  std::fill(m_masks.begin(), m_masks.end(), 0);
}

void CShadowTable::Write(std::vector<u8>* out) const {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    u8 size[4];
    BytePut32(size, m_entries[i].size);
    out->insert(out->end(), size, size + 4);
    const u8* data = m_data.data() + m_entries[i].offset;
    out->insert(out->end(), data, data + m_entries[i].size);
    const u8* mask = &m_masks[i * SHADOW_MASK_BYTES];
    out->insert(out->end(), mask, mask + SHADOW_MASK_BYTES);
  }
}

bool CShadowTable::Read(const u8* cursor, const u8* end) {
  size_t count = m_entries.size();
  // Check the whole layout before touching the table.
  const u8* p = cursor;
  for (size_t i = 0; i < count; ++i) {
    if (end - p < 4)
      return false;
    u32 size = ByteGet32(p);
    p += 4;
    if (static_cast<size_t>(end - p) < static_cast<size_t>(size) + SHADOW_MASK_BYTES)
      return false;
    p += static_cast<size_t>(size) + SHADOW_MASK_BYTES;
  }
  m_data.clear();
  m_data.reserve(static_cast<size_t>(end - cursor) - 4 * count);
  p = cursor;
  for (size_t i = 0; i < count; ++i) {
    u32 size = ByteGet32(p);
    p += 4;
    m_entries[i] = Entry{size, static_cast<u32>(m_data.size())};
    m_data.insert(m_data.end(), p, p + size);
    p += size;
    std::memcpy(&m_masks[i * SHADOW_MASK_BYTES], p, SHADOW_MASK_BYTES);
    p += SHADOW_MASK_BYTES;
  }
  m_data.shrink_to_fit();
  return true;
}

bool CShadowTable::Decode(u32 cx, u32 cy, u8* bits) const {
  const Entry& e = m_entries[Index(cx, cy)];
  return TrnShadowDecodeRows(m_data.data() + e.offset, e.size, bits, SHADOW_BITS, SHADOW_PITCH,
                             SHADOW_BITS);
}

void CMapMgr::Create(TrnDims d) {
  dims = d;
  heights.Create(d);
  chunkRanges.assign(static_cast<size_t>(d.x / 32) * (d.y / 32), TrnHeightRange{0, 0});
  tileIds.Create(d);
  tileFlags.clear();
  tileTypes.clear();
  intensity.Create(d);
  shadows.Create(d.x / 32, d.y / 32);
  variants.assign(static_cast<size_t>(d.x) * d.y / 4, 0);
}

void CMapMgr::Destroy() {
  heights.Destroy();
  tileIds.Destroy();
  intensity.Destroy();
  chunkRanges.clear();
  tileFlags.clear();
  tileTypes.clear();
  shadows.Create(0, 0);
  variants.clear();
}

void CMapMgr::ChunkRangesUpdate(TrnRect chunks) {
  const u32 gridX = dims.x / 32;
  for (u32 cy = chunks.y0; cy < chunks.y1; ++cy) {
    for (u32 cx = chunks.x0; cx < chunks.x1; ++cx) {
      float lo = std::numeric_limits<float>::infinity();
      float hi = -std::numeric_limits<float>::infinity();
      CTiledGridIter<float> it;
      it.Init(&heights, {cx * 32, cy * 32, cx * 32 + 33, cy * 32 + 33});
      for (u32 i = 0; i < 33 * 33; ++i, it.Next()) {
        float h = it.Value();
        lo = h < lo ? h : lo;
        hi = h > hi ? h : hi;
      }
      chunkRanges[static_cast<size_t>(cy) * gridX + cx] = TrnHeightRange{lo, hi};
    }
  }
}

void CMapMgr::ChunkRangesUpdateAll() {
  ChunkRangesUpdate({0, 0, dims.x / 32, dims.y / 32});
}

bool CMapMgr::VariantGridRead(const u8** cursor, const u8* end) {
  size_t need = static_cast<size_t>(dims.x) * dims.y / 4;
  if (static_cast<size_t>(end - *cursor) < need)
    return false;
  const u8* src = *cursor;
  const size_t rowBytes = dims.x / 4;
  for (u32 band = 0; band < dims.y / 32; ++band)
    for (u32 tile = 0; tile < dims.x / 32; ++tile)
      for (u32 r = 0; r < 32; ++r, src += 8)
        std::memcpy(&variants[(static_cast<size_t>(band) * 32 + r) * rowBytes + tile * 8], src, 8);
  *cursor += need;
  return true;
}

}  // namespace ITerrain
