// The full-shadow query: a point's chunk light texture read at the point.
#include <cmath>

#include "engine/gr/grtexture.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntables.h"

namespace ITerrain {

bool TrnIsPointInShadow(CTerrain* terrainPtr, float x, float y) {
  const TrnRectF& r = terrainPtr->mapRect;
  if (!(r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1))
    return false;
  constexpr float CHUNK_RECIP = 1.0f / float(CHUNK_SIZE * 96);
  const float fx = (x - r.x0) * CHUNK_RECIP, fy = (r.y1 - y) * CHUNK_RECIP;
  const float cx = std::floor(fx), cy = std::floor(fy);
  const TrnChunkCoord cell{u32(cx) * CHUNK_SIZE, u32(cy) * CHUNK_SIZE};
  // The product may round a point just inside the edge onto the next chunk.
  if (terrainPtr->type != TERRAIN_TYPE_CLIENT || cell.x >= terrainPtr->dims.x ||
      cell.y >= terrainPtr->dims.y)
    return false;
  u32 level = 0;
  HHandle texture = TrnGetLightTexture(terrainPtr, cell, &level);
  if (!texture)
    return false;
  const ImgUv uv{fx - cx, fy - cy};
  const u32 alpha = GrTextureSampleAlpha(texture, uv, level <= 1 ? 2 - level : 0);
  HandleClose(texture);
  return alpha == 255;
}

}  // namespace ITerrain
