// Light-map rows, the per-level shadow filters and the DXT5 light texture.
#include "engine/map/terrain/trnlightmap.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/grimage.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

constexpr s64 ROW_COST[4] = {1500, 1300, 210, 125};
constexpr s64 COMPRESS_COST[4] = {1000, 601, 151, 38};
constexpr s64 SHADOW_COST = 300;
constexpr u32 COMPRESS_STEP = 0x10000;
constexpr u32 DXT5_BLOCK_BYTES = 16;

// Shadow bit of column c, row r of a cell (-1 and 8 reach into the border).
struct CellBits {
  const u8* map;
  s32 x0, y0;
  u32 operator()(s32 c, s32 r) const {
    const u32 col = static_cast<u32>(x0 + c), row = static_cast<u32>(y0 + r);
    return (map[row * SHADOW_PITCH + (col >> 3)] >> (7 - (col & 7))) & 1;
  }
};

constexpr u32 K[3] = {1, 2, 1};  // weights of offsets -1, 0, 1

u32 Weight(u32 level, const CellBits& bit, s32 i, s32 j, u32* total) {
  u32 w = 0;
  switch (level) {
    case 0:
      *total = 16;
      for (s32 b = -1; b <= 1; ++b)
        for (s32 a = -1; a <= 1; ++a)
          w += K[a + 1] * K[b + 1] * bit(i + a, j + b);
      return w;
    case 1:
      *total = 64;
      for (s32 b = -1; b <= 1; ++b)
        for (s32 a = -1; a <= 1; ++a) {
          const s32 g = 2 * (i + a), h = 2 * (j + b);
          const u32 count = bit(g, h) + bit(g + 1, h) + bit(g, h + 1) + bit(g + 1, h + 1);
          w += K[a + 1] * K[b + 1] * count;
        }
      return w;
    case 2:
      *total = 16;
      for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 4; ++c)
          w += bit(4 * i + c, 4 * j + r);
      return w;
    default:
      *total = 64;
      for (s32 r = 0; r < 8; ++r)
        for (s32 c = 0; c < 8; ++c)
          w += bit(c, r);
      return w;
  }
}

bool MaskBit(const u8* mask, u32 cx, u32 cy) {
  const u32 bit = cy * CHUNK_SIZE + cx;
  return (mask[bit >> 3] >> (7 - (bit & 7))) & 1;
}

bool LightRows(CTerrain* terrain, TrnTask* task, CChunk* chunk, s64* budget) {
  CTexWork& w = TrnTexWork(terrain);
  const u32 level = TrnTexBuiltLevel(chunk), n = 8u >> level, pitch = 256u >> level;
  const s64 cost = std::min<s64>(1000, ROW_COST[level]);
  if (cost > *budget)
    return false;
  *budget -= cost;
  const u32 rows = level == 0 ? 16 : 32;
  const u32 first = task->step * rows;
  const u8* mask = terrain->mapMgr.shadows.Mask(task->coord.x, task->coord.y);
  const CTiledGrid<u8>& intensity = terrain->mapMgr.intensity;
  for (u32 cy = first; cy < first + rows; ++cy)
    for (u32 cx = 0; cx < CHUNK_SIZE; ++cx) {
      const u32 x = task->coord.x * CHUNK_SIZE + cx, y = task->coord.y * CHUNK_SIZE + cy;
      const u8 corners[4] = {intensity.At(x, y), intensity.At(x + 1, y), intensity.At(x, y + 1),
                             intensity.At(x + 1, y + 1)};
      TrnLightCell(level, corners, w.shadowBits, cx, cy, MaskBit(mask, cx, cy),
                   &w.lightBuffer[cy * n * pitch + cx * n], pitch);
    }
  task->step = first + rows >= CHUNK_SIZE ? COMPRESS_STEP : task->step + 1;
  return true;
}

bool LightCompress(CTerrain* terrain, TrnTask* task, CChunk* chunk, s64* budget) {
  CTexWork& w = TrnTexWork(terrain);
  const u32 level = TrnTexBuiltLevel(chunk), size = 256u >> level, pitch = size;
  if (COMPRESS_COST[level] > *budget)
    return false;
  *budget -= COMPRESS_COST[level];
  ASSERTMSG(!w.lightMap, "!m_lightMap");
  const u32 levels = GrImageCalcLevelCount({size, size});
  w.lightMap = GrImageAlloc(GR_FORMAT_DXT5, {size, size}, levels, nullptr);
  u8* buf = w.lightBuffer.data();
  for (u32 l = 0; l < levels; ++l) {
    const u32 blocks = std::max(1u, (size >> l) / 4);
    for (u32 by = 0; by < blocks; ++by)
      for (u32 bx = 0; bx < blocks; ++bx) {
        u8 v[16];
        for (u32 r = 0; r < 4; ++r)
          std::memcpy(v + 4 * r, buf + (by * 4 + r) * pitch + bx * 4, 4);
        for (u32 r = 0; r < 2; ++r)
          for (u32 c = 0; c < 2; ++c) {
            const u32 s = v[8 * r + 2 * c] + v[8 * r + 2 * c + 1] + v[8 * r + 2 * c + 4] +
                          v[8 * r + 2 * c + 5];
            buf[(2 * by + r) * pitch + 2 * bx + c] = static_cast<u8>(s >> 2);
          }
        TrnLightEncodeBlock(v, terrain->tex.shadowColor,
                            w.lightMap[l] + (by * blocks + bx) * DXT5_BLOCK_BYTES);
      }
  }
  task->phase = w.fullDetail ? 5 : 3;
  task->step = 0;
  return true;
}

}  // namespace

void TrnLightCell(u32 level, const u8 corners[4], const u8* shadowBits, u32 cx, u32 cy,
                  bool masked, u8* out, u32 pitch) {
  const u32 n = 8u >> level;
  if (masked) {
    for (u32 j = 0; j < n; ++j)
      std::memset(out + j * pitch, 0, n);
    return;
  }
  const u32 i00 = corners[0], i10 = corners[1], i01 = corners[2], i11 = corners[3];
  const CellBits bit{shadowBits, static_cast<s32>(cx * 8 + 8), static_cast<s32>(cy * 8 + 8)};
  for (u32 j = 0; j < n; ++j)
    for (u32 i = 0; i < n; ++i) {
      u32 v;
      if (i + j <= n)
        v = ((n - i - j) * i00 + i * i10 + j * i01 + n / 2) / n;
      else
        v = ((i + j - n) * i11 + (n - j) * i10 + (n - i) * i01 + n / 2) / n;
      u32 total = 1;
      const u32 w = Weight(level, bit, static_cast<s32>(i), static_cast<s32>(j), &total);
      out[j * pitch + i] = static_cast<u8>(((total - w) * v) / total);
    }
}

void TrnLightEncodeBlock(const u8 light[16], u16 shadowColor, u8 out[16]) {
  u32 lo = 255, hi = 0;
  for (u32 t = 0; t < 16; ++t) {
    lo = std::min<u32>(lo, light[t]);
    hi = std::max<u32>(hi, light[t]);
  }
  if (hi < lo)
    lo = hi = 0;
  static const u8 INDEX[8] = {0, 2, 3, 4, 5, 6, 7, 1};
  const u32 r = hi == lo ? 0 : 0x70000 / (hi - lo);
  u64 indices = 0;
  for (u32 t = 0; t < 16; ++t) {
    const u32 q = (r * (light[t] - lo) + 32768) >> 16;
    indices |= u64(INDEX[std::min(q, 7u)]) << (3 * t);
  }
  out[0] = static_cast<u8>(255 - lo);
  out[1] = static_cast<u8>(255 - hi);
  for (u32 i = 0; i < 6; ++i)
    out[2 + i] = static_cast<u8>(indices >> (8 * i));
  out[8] = out[10] = static_cast<u8>(shadowColor);
  out[9] = out[11] = static_cast<u8>(shadowColor >> 8);
  std::memset(out + 12, 0, 4);
}

bool TrnTexShadowPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget) {
  CChunk* chunk = terrainPtr->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk, "chunk");
  if (SHADOW_COST > *budget)
    return false;
  *budget -= SHADOW_COST;
  CTexWork& w = TrnTexWork(terrainPtr);
  if (!TrnShadowDecode(terrainPtr, task->coord.x, task->coord.y, w.shadowBits)) {
    std::memset(w.shadowBits, 0, sizeof(w.shadowBits));
    LogPrintfAnsi(2, "Shadow decompression failure");
  }
  task->phase = 2;
  task->step = 0;
  return true;
}

bool TrnTexLightPhase(CTerrain* terrainPtr, TrnTask* task, s64* budget) {
  CChunk* chunk = terrainPtr->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk, "chunk");
  if (task->step < COMPRESS_STEP)
    return LightRows(terrainPtr, task, chunk, budget);
  ASSERTMSG(task->step < 2 * COMPRESS_STEP, "No valid case for switch variable 'task->step'");
  return LightCompress(terrainPtr, task, chunk, budget);
}

HHandle TrnGetLightTexture(CTerrain* terrainPtr, TrnChunkCoord cell, u32* level) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  ASSERTMSG(cell.x < terrainPtr->dims.x && cell.y < terrainPtr->dims.y,
            "coord.x < terrainPtr->dims.x && coord.y < terrainPtr->dims.y");
  const CChunk* chunk = terrainPtr->chunks.GetChunk({cell.x / CHUNK_SIZE, cell.y / CHUNK_SIZE});
  if (level)
    *level = chunk ? static_cast<u32>(std::max(chunk->builtTexLevel, 0)) : 0;
  return chunk && chunk->aux ? HandleDuplicate(chunk->aux) : nullptr;
}

}  // namespace ITerrain
