#include "game/ui/game/map/gmmapreveal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexmod.h"
#include "game/char/charcli.h"

namespace {

constexpr GR_FVF REVEAL_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(2);
constexpr u32 REVEAL_GEOSET_FLAGS = 3;
constexpr u32 ALPHA_TEXTURE_FLAGS = 50;
constexpr float CHUNK_MARGIN = 128;    // map pixels around a reveal
constexpr float SATELLITE_MARGIN = 16; // satellite pixels around a reveal
constexpr u32 DXT3_BLOCK_BYTES = 16;
constexpr float RAMP[4] = {0, 0.25f, 0.5f, 0.75f};

float Bit(u32 mask, u32 bit) {
  return float((mask >> bit) & 1);
}

}  // namespace

GmMapExploreGrid GmMapGetExploreGrid() {
  const u32* dims = CharCliGetMapDims();
  GmMapExploreGrid grid;
  if (dims[0]) {
    grid.across = dims[0];
    grid.down = dims[1];
    grid.bits = CharCliGetMapBits();
  }
  return grid;
}

u32 GmMapExploreBitIndex(const GmMapExploreGrid& grid, u32 x, u32 y) {
  ASSERT(x < grid.across && y < grid.down);
  return x + y * grid.across;
}

bool GmMapIsExplored(const GmMapExploreGrid& grid, s32 x, s32 y) {
  if (!grid.across || !grid.bits || x < 0 || y < 0 || u32(x) >= grid.across ||
      u32(y) >= grid.down)
    return false;
  const u32 index = GmMapExploreBitIndex(grid, u32(x), u32(y));
  return (grid.bits[index >> 5] >> (index & 31)) & 1;
}

u32 GmMapGetExploreNeighbours(const GmMapExploreGrid& grid, s32 column, s32 row) {
  u32 mask = 0;
  for (s32 dy = -1; dy <= 1; ++dy)
    for (s32 dx = -1; dx <= 1; ++dx)
      if (GmMapIsExplored(grid, column + dx, row + dy))
        mask |= 1u << (3 * (dy + 1) + (dx + 1));
  return mask;
}

GmMapCorners GmMapCornerCoverage(u32 m) {
  return {(Bit(m, 0) + Bit(m, 1) + Bit(m, 3) + Bit(m, 4)) / 4,
          (Bit(m, 1) + Bit(m, 2) + Bit(m, 4) + Bit(m, 5)) / 4,
          (Bit(m, 3) + Bit(m, 4) + Bit(m, 6) + Bit(m, 7)) / 4,
          (Bit(m, 4) + Bit(m, 5) + Bit(m, 7) + Bit(m, 8)) / 4};
}

void GmMapBuildRevealVertices(float x0, float y0, const GmMapExploreGrid& grid, s32 blockX,
                              s32 blockY, std::vector<GmMapRevealVertex>* vertices,
                              std::vector<u16>* indices) {
  vertices->clear();
  indices->clear();
  vertices->reserve(GMMAP_REVEAL_VERTICES);
  indices->reserve(GMMAP_REVEAL_INDICES);
  const float b = float(GMMAP_BLOCK_PIXELS), n = float(GMMAP_CHUNK_BLOCKS);
  for (u32 i = 0; i < GMMAP_CHUNK_BLOCKS; ++i)
    for (u32 j = 0; j < GMMAP_CHUNK_BLOCKS; ++j) {
      const GmMapCorners c =
          GmMapCornerCoverage(GmMapGetExploreNeighbours(grid, blockX + s32(j), blockY + s32(i)));
      const float left = x0 + float(j) * b, top = -(y0 + float(i) * b);
      const float u0 = float(j) / n, u1 = float(j + 1) / n;
      const float v0 = float(i) / n, v1 = float(i + 1) / n;
      const u16 k = u16(vertices->size());
      vertices->push_back({left, top, 0, u0, v0, c.topLeft, c.topLeft});
      vertices->push_back({left + b, top, 0, u1, v0, c.topRight, c.topRight});
      vertices->push_back({left, top - b, 0, u0, v1, c.bottomLeft, c.bottomLeft});
      vertices->push_back({left + b, top - b, 0, u1, v1, c.bottomRight, c.bottomRight});
      const u16 quad[6] = {k, u16(k + 3), u16(k + 2), k, u16(k + 1), u16(k + 3)};
      indices->insert(indices->end(), quad, quad + 6);
    }
}

HGrGeoset GmMapBuildRevealGeoset(float x0, float y0, const GmMapExploreGrid& grid, s32 blockX,
                                 s32 blockY) {
  std::vector<GmMapRevealVertex> vertices;
  std::vector<u16> indices;
  GmMapBuildRevealVertices(x0, y0, grid, blockX, blockY, &vertices, &indices);
  // The geoset takes over blocks of the allocator.
  static_assert(REVEAL_GEOSET_FLAGS == (GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES));
  auto* v = static_cast<GmMapRevealVertex*>(
      MemAlloc(vertices.size() * sizeof(GmMapRevealVertex), 0, __FILE__, __LINE__));
  auto* i = static_cast<u16*>(MemAlloc(indices.size() * sizeof(u16), 0, __FILE__, __LINE__));
  std::copy(vertices.begin(), vertices.end(), v);
  std::copy(indices.begin(), indices.end(), i);
  return GrGeosetCreate(u32(vertices.size()), REVEAL_FVF, v, u32(indices.size()), i,
                        REVEAL_GEOSET_FLAGS);
}

void GmMapRevealChunkRange(const float rect[4], s32* c0, s32* c1, s32* r0, s32* r1) {
  const float chunk = float(GMMAP_CHUNK_PIXELS);
  *c0 = std::max(0, s32(std::floor((rect[0] - CHUNK_MARGIN) / chunk)));
  *c1 = s32(std::ceil((rect[2] + CHUNK_MARGIN) / chunk));
  *r0 = std::max(0, s32(std::floor((rect[1] - CHUNK_MARGIN) / chunk)));
  *r1 = s32(std::ceil((rect[3] + CHUNK_MARGIN) / chunk));
}

void GmMapRevealSatelliteRect(const float rect[4], float scale, s32 out[4]) {
  out[0] = s32(std::floor(std::max(0.0f, rect[0] / scale - SATELLITE_MARGIN)));
  out[1] = s32(std::floor(std::max(0.0f, rect[1] / scale - SATELLITE_MARGIN)));
  out[2] = s32(std::ceil(rect[2] / scale + SATELLITE_MARGIN));
  out[3] = s32(std::ceil(rect[3] / scale + SATELLITE_MARGIN));
}

std::vector<GmMapAlphaUpload> GmMapPlanAlphaUploads(const s32 rect[4], u32 columns, u32 rows,
                                                    u32 size) {
  std::vector<GmMapAlphaUpload> uploads;
  if (!columns || !rows || size < GMMAP_DXT_BLOCK)
    return uploads;
  const s64 x0 = std::max<s64>(0, rect[0]) & ~s64(3), y0 = std::max<s64>(0, rect[1]) & ~s64(3);
  const s64 x1 = rect[2], y1 = rect[3];
  const s64 totalWidth = s64(columns) * size, totalHeight = s64(rows) * size;
  auto extent = [size](s64 length) {
    u32 e = u32(std::clamp<s64>(length, 1, size));
    if (!MathIsPow2(e))
      e = MathRoundUpPow2(e);
    return std::clamp<u32>(e, GMMAP_DXT_BLOCK, size);
  };
  for (u32 row = 0; row < rows; ++row)
    for (u32 column = 0; column < columns; ++column) {
      const s64 tx0 = s64(column) * size, ty0 = s64(row) * size;
      const s64 tx1 = tx0 + size, ty1 = ty0 + size;
      if (x0 >= tx1 || x1 <= tx0 || y0 >= ty1 || y1 <= ty0)
        continue;
      s64 sx = std::max(x0, tx0), sy = std::max(y0, ty0);
      const u32 width = extent(std::min(x1, tx1) - sx);
      const u32 height = extent(std::min(y1, ty1) - sy);
      if (sx + width > totalWidth)
        sx = totalWidth - width;
      if (sy + height > totalHeight)
        sy = totalHeight - height;
      uploads.push_back({column, row, u32(sx), u32(sy), width, height});
    }
  return uploads;
}

void GmMapFillRevealAlpha(const GmMapExploreGrid& grid, u32 x, u32 y, u32 width, u32 height,
                          u8* blocks) {
  const u32 blocksAcross = width / GMMAP_DXT_BLOCK, blocksDown = height / GMMAP_DXT_BLOCK;
  for (u32 by = 0; by < blocksDown; ++by)
    for (u32 bx = 0; bx < blocksAcross; ++bx) {
      u8* block = blocks + (size_t(by) * blocksAcross + bx) * DXT3_BLOCK_BYTES;
      const u32 mask = GmMapGetExploreNeighbours(grid, s32(x / GMMAP_DXT_BLOCK + bx),
                                                 s32(y / GMMAP_DXT_BLOCK + by));
      u32 words[2] = {0, 0};
      if (mask) {
        const GmMapCorners c = GmMapCornerCoverage(mask);
        for (u32 i = 0; i < 4; ++i) {
          const float l = c.topLeft * (1 - RAMP[i]) + c.bottomLeft * RAMP[i];
          const float r = c.topRight * (1 - RAMP[i]) + c.bottomRight * RAMP[i];
          for (u32 j = 0; j < 4; ++j) {
            const float a = l + (r - l) * RAMP[j];
            const u32 nibble = u32(std::floor(a * 15));
            const u32 pixel = i * 4 + j;
            words[pixel / 8] |= nibble << (4 * (pixel % 8));
          }
        }
      }
      std::memcpy(block, words, sizeof(words));
    }
}

void GmMapUpdateSatelliteAlpha(const GmMapExploreGrid& grid, const s32 rect[4],
                               const HGrTexture* textures, u32 columns, u32 rows, u32 size) {
  for (const GmMapAlphaUpload& up : GmMapPlanAlphaUploads(rect, columns, rows, size)) {
    HGrTexture dest = textures[up.row * columns + up.column];
    if (!dest)
      continue;
    const Coord2u dims{up.width, up.height};
    u8** bits = GrImageAlloc(GR_FORMAT_DXT3, dims, 1, nullptr);
    std::memset(bits[0], 0, size_t(up.width / 4) * (up.height / 4) * DXT3_BLOCK_BYTES);
    GmMapFillRevealAlpha(grid, up.x, up.y, up.width, up.height, bits[0]);
    HGrTexture alpha = GrTextureCreate(bits, GR_FORMAT_DXT3, dims, 1, ALPHA_TEXTURE_FLAGS);
    GrImageFree(bits);
    if (!alpha)
      continue;
    GrTextureCopy(dest, {up.x - up.column * size, up.y - up.row * size}, alpha,
                  GR_BLT_PRESERVE_DEST_RGB);
    HandleClose(alpha);
  }
}
