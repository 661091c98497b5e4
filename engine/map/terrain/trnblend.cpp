// Corner order, cell layers, the DXT1 block compositor and the blend phases.
#include "engine/map/terrain/trnblend.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grimage.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trntiletex.h"

namespace ITerrain {
namespace {

constexpr u32 DXT1_BLOCK_BYTES = 8;
constexpr u8 VARIANT_SLOT[4] = {12, 2, 5, 8};

const TrnTransition TRANSITIONS[16] = {
    {{0x8000, 0}},  {{0x8003, -1}}, {{1, -1}},      {{0x8000, -1}},
    {{0x8001, -1}}, {{2, -1}},      {{0x8001, 1}},  {{2, 1}},
    {{3, -1}},      {{0x8003, 3}},  {{0x8002, -1}}, {{0x8000, 3}},
    {{0, -1}},      {{0, 0x8003}},  {{0, 1}},       {{0x8002, 2}},
};

// Blend costs by level b: blocks per cell row, units per 1024 blocks, cell
// rows per step.
constexpr s64 BLOCKS_PER_ROW[4] = {2048, 512, 128, 32};
constexpr s64 KILOBLOCK_COST[4] = {700, 748, 983, 1147};
constexpr u32 ROWS_PER_STEP[4] = {1, 4, 16, 32};
constexpr s64 MIPS_COST = 265;

bool Opaque(const u8* block) {
  if (!block)
    return false;
  for (u32 i = 0; i < 8; ++i)
    if (block[i] != 0xFF)
      return false;
  return true;
}

bool Transparent(const u8* block) {
  if (!block)
    return true;
  for (u32 i = 0; i < 8; ++i)
    if (block[i])
      return false;
  return true;
}

u32 Alpha4(const u8* block, u32 texel) {
  return (block[texel / 2] >> (4 * (texel & 1))) & 15;
}

u16 Pack565(const u8 c[3]) {
  return static_cast<u16>(c[0] << 11 | c[1] << 5 | c[2]);
}

// Tile ids and types of the corners of cell (x, y).
void CellCorners(const CTerrain* terrain, u32 x, u32 y, u8 tiles[4], u8 types[4]) {
  const CMapMgr& m = terrain->mapMgr;
  for (u32 k = 0; k < 4; ++k) {
    tiles[k] = m.tileIds.At(x + (k & 1), y + (k >> 1));
    ASSERTMSG(tiles[k] < m.tileTypes.size(), "index < m_count");
    types[k] = m.tileTypes[tiles[k]];
  }
}

// The variant of a cell: the grid's value, else a random one; the
// generator advances for every cell.
u32 CellVariant(CTerrain* terrain, u32 x, u32 y) {
  const u32 random = MinStdNext(&TrnTexWork(terrain).rng) & 3;
  const u32 grid = terrain->mapMgr.variants.empty() ? 0 : terrain->mapMgr.Variant(x, y);
  return grid ? grid : random;
}

void AverageLevel(u8* const* bits, u32 size, u32 level) {
  const u32 dstSide = std::max(1u, size >> level), srcSide = std::max(1u, size >> (level - 1));
  const u32 dstBlocks = std::max(1u, dstSide / 4), srcBlocks = std::max(1u, srcSide / 4);
  for (u32 by = 0; by < dstBlocks; ++by)
    for (u32 bx = 0; bx < dstBlocks; ++bx) {
      // The source texels under this block: 8 x 8, or fewer at the tail.
      u8 src[8][8][3] = {};
      const u32 n = std::min(8u, srcSide);
      for (u32 sy = 0; sy < 2; ++sy)
        for (u32 sx = 0; sx < 2; ++sx) {
          const u32 cx = bx * 2 + sx, cy = by * 2 + sy;
          if (cx >= srcBlocks || cy >= srcBlocks)
            continue;
          u8 rgb[16][3];
          TrnDecodeColors565(bits[level - 1] + (cy * srcBlocks + cx) * DXT1_BLOCK_BYTES, rgb);
          for (u32 t = 0; t < 16; ++t)
            std::memcpy(src[sy * 4 + t / 4][sx * 4 + t % 4], rgb[t], 3);
        }
      u8 out[16][3] = {};
      for (u32 t = 0; t < 16; ++t) {
        const u32 x = std::min(t % 4, n / 2 - (n > 1 ? 1 : 0)) * 2,
                  y = std::min(t / 4, n / 2 - (n > 1 ? 1 : 0)) * 2;
        const u32 x1 = std::min(x + 1, n - 1), y1 = std::min(y + 1, n - 1);
        for (u32 c = 0; c < 3; ++c)
          out[t][c] = static_cast<u8>(
              (src[y][x][c] + src[y][x1][c] + src[y1][x][c] + src[y1][x1][c]) >> 2);
      }
      TrnEncodeDxt1(out, bits[level] + (by * dstBlocks + bx) * DXT1_BLOCK_BYTES);
    }
}

}  // namespace

const TrnTransition& TrnTransitionRow(u32 mask) {
  ASSERT(mask < 16);
  return TRANSITIONS[mask & 15];
}

u8 TrnCornerOrder(const u8 t[4]) {
  struct Item {
    u32 value, corner;
  };
  Item m{t[0], 0}, p{t[1], 1};
  if (m.value > p.value)
    std::swap(m, p);
  Item x{t[2], 2}, y{t[3], 3};
  if (m.value > x.value)
    std::swap(m, x);
  if (m.value > y.value)
    std::swap(m, y);
  if (p.value > x.value)
    std::swap(p, x);
  Item second = p;
  if (p.value > y.value) {
    second = y;
    y = p;
  }
  Item third = x, fourth = y;
  if (x.value > y.value) {
    third = y;
    fourth = x;
  }
  return static_cast<u8>(m.corner | second.corner << 2 | third.corner << 4 | fourth.corner << 6);
}

void TrnCellBuildLayers(const u8 tiles[4], const u8 types[4], u8 order, TrnCellLayers* out) {
  *out = TrnCellLayers{};
  u32 c[4];
  for (u32 k = 0; k < 4; ++k)
    c[k] = (order >> (2 * k)) & 3;
  out->tile[0] = tiles[c[0]];
  out->count = 1;
  u32 k = 1;
  while (k < 4 && types[c[k]] == types[c[0]])
    ++k;
  while (k < 4) {
    const u8 type = types[c[k]];
    u8 mask = 0;
    const u8 tile = tiles[c[k]];
    for (; k < 4 && types[c[k]] == type; ++k)
      mask = static_cast<u8>(mask | 1u << c[k]);
    if (out->count < 3) {
      out->tile[out->count] = tile;
      out->mask[out->count] = mask;
      ++out->count;
    }
  }
}

void TrnDecodeColors565(const u8 half[8], u8 rgb[16][3]) {
  u32 pal[4][3];
  for (u32 e = 0; e < 2; ++e) {
    const u32 v = u32(half[2 * e]) | u32(half[2 * e + 1]) << 8;
    pal[e][0] = v >> 11;
    pal[e][1] = (v >> 5) & 63;
    pal[e][2] = v & 31;
  }
  for (u32 ch = 0; ch < 3; ++ch) {
    pal[2][ch] = (2 * pal[0][ch] + pal[1][ch] + 1) / 3;
    pal[3][ch] = (pal[0][ch] + 2 * pal[1][ch] + 1) / 3;
  }
  for (u32 t = 0; t < 16; ++t) {
    const u32 index = (half[4 + t / 4] >> (2 * (t % 4))) & 3;
    for (u32 ch = 0; ch < 3; ++ch)
      rgb[t][ch] = static_cast<u8>(pal[index][ch]);
  }
}

void TrnEncodeDxt1(const u8 rgb[16][3], u8 out[8]) {
  s32 key[16];
  for (u32 t = 0; t < 16; ++t)
    key[t] = rgb[t][2] + 5 * rgb[t][1] + 3 * rgb[t][0];
  // Ties: the lowest position x * 4 + y for the minimum, the highest for
  // the maximum.
  u32 lo = 0, hi = 0;
  s32 minKey = 0x7FFFFFFF, maxKey = -1;
  for (u32 x = 0; x < 4; ++x)
    for (u32 y = 0; y < 4; ++y) {
      const u32 t = y * 4 + x;
      if (key[t] < minKey) {
        minKey = key[t];
        lo = t;
      }
      if (key[t] >= maxKey) {
        maxKey = key[t];
        hi = t;
      }
    }
  const s32 r = maxKey - minKey;
  const s32 ur = r ? std::min(0x30000 / r, 0xFFFF) : 1;
  const s32 hr = r ? 0x8000 / ur : 0x8000;
  const u16 a = Pack565(rgb[lo]), b = Pack565(rgb[hi]);
  const bool aFirst = a >= b;
  // Palette entry of each step: A, one third, two thirds, B'.
  static const u8 A_FIRST[4] = {0, 2, 3, 1}, B_FIRST[4] = {1, 3, 2, 0};
  const u8* entry = aFirst ? A_FIRST : B_FIRST;
  u32 indices = 0;
  for (u32 t = 0; t < 16; ++t) {
    // Signed 16-bit lanes: the high half of the product of two s16 values.
    const s32 lane = static_cast<s16>(static_cast<u16>(key[t] - minKey + hr));
    const s32 factor = static_cast<s16>(static_cast<u16>(ur));
    const s32 step = std::clamp((lane * factor) >> 16, 0, 3);
    indices |= u32(entry[step]) << (2 * t);
  }
  const u16 c0 = aFirst ? a : b, c1 = aFirst ? b : a;
  out[0] = static_cast<u8>(c0);
  out[1] = static_cast<u8>(c0 >> 8);
  out[2] = static_cast<u8>(c1);
  out[3] = static_cast<u8>(c1 >> 8);
  for (u32 i = 0; i < 4; ++i)
    out[4 + i] = static_cast<u8>(indices >> (8 * i));
}

void TrnBlendBlock(const u8* base, const u8* upper1, const u8* upper2, u8 out[8]) {
  const u8* start;
  if (Opaque(upper2)) {
    std::memcpy(out, upper2 + 8, 8);
    return;
  }
  if (!Transparent(upper2)) {
    start = Opaque(upper1) ? upper1 : base;
  } else if (Opaque(upper1)) {
    std::memcpy(out, upper1 + 8, 8);
    return;
  } else if (!Transparent(upper1)) {
    start = base;
  } else {
    std::memcpy(out, base + 8, 8);
    return;
  }
  u8 c[16][3];
  TrnDecodeColors565(start + 8, c);
  const u8* layers[3] = {base, upper1, upper2};
  u32 from = start == base ? 1 : 2;
  for (u32 l = from; l < 3; ++l) {
    const u8* layer = layers[l];
    if (Transparent(layer))
      continue;
    u8 lc[16][3];
    TrnDecodeColors565(layer + 8, lc);
    for (u32 t = 0; t < 16; ++t) {
      const u32 w = Alpha4(layer, t) * 17;
      for (u32 ch = 0; ch < 3; ++ch)
        c[t][ch] = static_cast<u8>(((w * lc[t][ch] + (255 - w) * c[t][ch]) * 258) >> 16);
    }
  }
  TrnEncodeDxt1(c, out);
}

void TrnTexSeedCell(CTerrain* terrainPtr, TrnChunkCoord chunk) {
  MinStdSeed(&TrnTexWork(terrainPtr).rng, (chunk.x << 16) ^ chunk.y);
}

void TrnTexSortCorners(CTerrain* terrainPtr, TrnChunkCoord chunk) {
  CTexWork& w = TrnTexWork(terrainPtr);
  if (w.orderChunk == chunk)
    return;
  ASSERTMSG(!terrainPtr->mapMgr.tileTypes.empty(), "tileTypes");
  for (u32 cy = 0; cy < CHUNK_SIZE; ++cy)
    for (u32 cx = 0; cx < CHUNK_SIZE; ++cx) {
      u8 tiles[4], types[4];
      CellCorners(terrainPtr, chunk.x * CHUNK_SIZE + cx, chunk.y * CHUNK_SIZE + cy, tiles, types);
      w.order[cy * CHUNK_SIZE + cx] = TrnCornerOrder(types);
    }
  w.orderChunk = chunk;
}

bool TrnTexBlendLoPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget) {
  CTexWork& w = TrnTexWork(terrainPtr);
  CChunk* chunk = terrainPtr->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk, "chunk");
  TrnTexSortCorners(terrainPtr, task->coord);
  const u32 level = TrnTexBuiltLevel(chunk);
  const u32 size = 1024u >> level;
  const u32 mip = task->step >> 16, b = level + mip;
  const s64 cost =
      std::min<s64>(1000, (BLOCKS_PER_ROW[b] * KILOBLOCK_COST[b] * ROWS_PER_STEP[b]) >> 10);
  if (cost > *budget)
    return false;
  *budget -= cost;
  if (task->step == 0) {
    TrnTexSeedCell(terrainPtr, task->coord);
    ASSERTMSG(!w.loRes, "!m_loResBuffer");
    w.loRes = GrImageAlloc(GR_FORMAT_DXT1, {size, size}, GrImageCalcLevelCount({size, size}),
                           nullptr);
  }
  const u32 h = 8u >> b, pitchBlocks = CHUNK_SIZE * h;
  u32 row = task->step & 0xFFFF;
  const u32 rowEnd = std::min(CHUNK_SIZE, row + ROWS_PER_STEP[b]);
  CTileCache& cache = w.cache;
  for (; row < rowEnd; ++row)
    for (u32 cx = 0; cx < CHUNK_SIZE; ++cx) {
      const u32 x = task->coord.x * CHUNK_SIZE + cx, y = task->coord.y * CHUNK_SIZE + row;
      u8 tiles[4], types[4];
      CellCorners(terrainPtr, x, y, tiles, types);
      const u32 v = CellVariant(terrainPtr, x, y);
      TrnCellLayers layers;
      TrnCellBuildLayers(tiles, types, w.order[row * CHUNK_SIZE + cx], &layers);
      const u8* source[3] = {};
      for (u32 l = 0; l < layers.count; ++l) {
        const u32 id = layers.tile[l];
        const CTileTexture* entry = id < cache.byId.size() ? cache.byId[id] : nullptr;
        if (!entry)
          entry = cache.byId.empty() ? nullptr : cache.byId[0];
        if (!entry)
          continue;
        const u32 slot = l == 0 ? VARIANT_SLOT[v] : layers.mask[l];
        source[l] = &entry->slots[TrnTileSlotBlock(b, slot) * DXT3_BLOCK_BYTES];
      }
      if (!source[0])
        continue;
      u8* dst = w.loRes[mip];
      for (u32 j = 0; j < h; ++j)
        for (u32 i = 0; i < h; ++i) {
          const u32 offset = (j * h + i) * DXT3_BLOCK_BYTES;
          TrnBlendBlock(source[0] + offset, source[1] ? source[1] + offset : nullptr,
                        source[2] ? source[2] + offset : nullptr,
                        dst + ((row * h + j) * pitchBlocks + cx * h + i) * DXT1_BLOCK_BYTES);
        }
    }
  if (row < CHUNK_SIZE) {
    task->step = (mip << 16) | row;
  } else if (b < 3) {
    TrnTexSeedCell(terrainPtr, task->coord);
    task->step = (mip + 1) << 16;
  } else {
    task->phase = 4;
    task->step = 0;
  }
  return true;
}

bool TrnTexBlendLoMips(CTerrain* terrainPtr, TrnTask* task, s64* budget) {
  CTexWork& w = TrnTexWork(terrainPtr);
  CChunk* chunk = terrainPtr->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk && w.loRes, "m_loResBuffer");
  if (MIPS_COST > *budget)
    return false;
  *budget -= MIPS_COST;
  const u32 level = TrnTexBuiltLevel(chunk), size = 1024u >> level;
  const u32 levels = GrImageCalcLevelCount({size, size});
  for (u32 i = 4 - level; i < levels; ++i)
    AverageLevel(w.loRes, size, i);
  task->phase = 5;
  task->step = 0;
  return true;
}

void TrnTexBlendHiCell(CTerrain* terrainPtr, const u8 tiles[4], u8 order, u32 variant,
                       TrnFullVertex* vertices) {
  const CTileCache& cache = TrnTexWork(terrainPtr).cache;
  const CTileAtlas& a = cache.atlas;
  const CMapMgr& m = terrainPtr->mapMgr;
  u8 types[4];
  for (u32 k = 0; k < 4; ++k)
    types[k] = tiles[k] < m.tileTypes.size() ? m.tileTypes[tiles[k]] : 0;
  TrnCellLayers layers;
  TrnCellBuildLayers(tiles, types, order, &layers);
  // Layer words: tile and quadrant code; the base takes the variant's
  // quadrant, each upper run one layer per code of its transition row.
  u32 count = 0;
  u32 tile[3] = {}, code[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  tile[count] = layers.tile[0];
  code[count++] = variant & 3;
  for (u32 l = 1; l < layers.count; ++l) {
    const TrnTransition& row = TrnTransitionRow(layers.mask[l]);
    for (u32 k = 0; k < 2 && row.code[k] >= 0 && count < 3; ++k) {
      tile[count] = layers.tile[l];
      code[count++] = static_cast<u32>(row.code[k]);
    }
  }
  for (u32 k = 0; k < 3; ++k) {
    float uv[4][2];
    const CTileTexture* entry =
        code[k] != 0xFFFF && tile[k] < cache.byId.size() ? cache.byId[tile[k]] : nullptr;
    if (!entry) {
      for (u32 c = 0; c < 4; ++c) {
        uv[c][0] = a.blankU + ((c & 1) ? a.texelU : 0.0f);
        uv[c][1] = a.blankV + ((c & 2) ? a.texelV : 0.0f);
      }
    } else {
      const u32 q = code[k] & 3;
      const float u0 = entry->atlasU + a.quadU[q], v0 = entry->atlasV + a.quadV[q];
      const bool turned = (code[k] & TRN_TURNED) != 0;
      for (u32 c = 0; c < 4; ++c) {
        const u32 corner = turned ? 3 - c : c;
        uv[c][0] = u0 + ((corner & 1) ? a.extentU : 0.0f);
        uv[c][1] = v0 + ((corner & 2) ? a.extentV : 0.0f);
      }
    }
    for (u32 c = 0; c < 4; ++c) {
      vertices[c].tileUv[k][0] = uv[c][0];
      vertices[c].tileUv[k][1] = uv[c][1];
    }
  }
}

void TrnTexBlendHiChunk(CTerrain* terrainPtr, TrnChunkCoord chunk, TrnFullVertex* vertices) {
  TrnTexSeedCell(terrainPtr, chunk);
  for (u32 cy = 0; cy < CHUNK_SIZE; ++cy)
    for (u32 cx = 0; cx < CHUNK_SIZE; ++cx, vertices += 4) {
      const u32 x = chunk.x * CHUNK_SIZE + cx, y = chunk.y * CHUNK_SIZE + cy;
      u8 tiles[4], types[4];
      CellCorners(terrainPtr, x, y, tiles, types);
      const u32 v = CellVariant(terrainPtr, x, y);
      TrnTexBlendHiCell(terrainPtr, tiles, TrnCornerOrder(types), v, vertices);
    }
}

}  // namespace ITerrain
