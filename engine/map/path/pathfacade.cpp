// The facade's path functions: they take the map in slot 5 and forward to
// its navigation mesh or path map.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/trntexture.h"

namespace {

MapContext* IGetMap() {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  return map;
}

}  // namespace

void MapFindPathPoints(const MapPathPoint& from, const MapPathPoint& to, float range, u32 maxCount,
                       u32* countOut, MapPathPoint* points) {
  ASSERTMSG(maxCount, "maxCount");
  *countOut = 0;
  MapContext* map = IGetMap();
  if (!map)
    return;
  const float dx = to.x - from.x, dy = to.y - from.y;
  if (dx * dx + dy * dy <= 1.1920929e-7f) {
    points[0] = to;
    *countOut = 1;
    return;
  }
  if (PeIsLoaded(map->pathEngine)) {
    PeFindPath(map->pathEngine, from, to, 0, range, maxCount, countOut, points);
    return;
  }
  if (!map->path)
    return;
  // Straight when nothing is in the way.
  const float len = std::sqrt(dx * dx + dy * dy);
  const float unit[2] = {dx / len, dy / len};
  u32 count = 0;
  PathDir(map->path, from, unit, len + 0.5f, 1, maxCount, &count, points);
  if (count > 0) {
    const MapPathPoint& last = points[count - 1];
    if (std::hypot(last.x - from.x, last.y - from.y) >= len && last.plane == to.plane &&
        PathIsPointOnPlane(map->path, map->params, to)) {
      points[count - 1] = to;
      while (count > 1 && points[count - 2].x == points[count - 1].x &&
             points[count - 2].y == points[count - 1].y) {
        points[count - 2].plane = to.plane;
        --count;
      }
      *countOut = count;
      return;
    }
  }
  PathFind(map->path, from, to, range, maxCount, countOut, points);
}

void MapFindDirection(const MapPathPoint& from, const Coord3f& direction, u32 flags, u32 maxCount,
                      u32* countOut, MapPathPoint* points) {
  ASSERTMSG(maxCount, "maxCount");
  ASSERTMSG(countOut, "pathCount");
  ASSERTMSG(points, "pathArray");
  *countOut = 0;
  MapContext* map = IGetMap();
  if (!map)
    return;
  const float dir[2] = {direction.x, direction.y};
  if (PeIsLoaded(map->pathEngine)) {
    PeFindDirection(map->pathEngine, from, dir, flags, maxCount, countOut, points);
    return;
  }
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  if (len == 0.0f) {
    points[0] = from;
    *countOut = 1;
    return;
  }
  if (!map->path)
    return;
  const float unit[2] = {dir[0] / len, dir[1] / len};
  PathDir(map->path, from, unit, len + 0.5f, flags, maxCount, countOut, points);
  ASSERTMSG(*countOut <= maxCount, "*pathCount <= maxCount");
}

bool MapIsPathInSync() {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsInSync(map->path);
}

void MapTogglePathDebug(bool value) {
  MapContext* map = IGetMap();
  if (map && map->path)
    PathToggleDebug(map->path, value);
}

float MapQueryObstacle(const MapPathPoint& from, const float velocity[2], float radius,
                       float centreOut[2], float* radiusOut) {
  centreOut[0] = centreOut[1] = 0.0f;
  *radiusOut = 0.0f;
  const MapContext* map = IGetMap();
  if (!map || !map->path)
    return -1.0f;
  const PathMovement movement{from, {velocity[0], velocity[1]}, radius};
  return PathQueryObstacle(map->path, map->params, movement, centreOut, radiusOut);
}

bool MapIsPointOnPath(const MapPathPoint& point) {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsPointOnPlane(map->path, map->params, point);
}

bool MapIsPointPathable(const MapPathPoint& point) {
  const MapContext* map = IGetMap();
  return map && map->path && PathIsPointPathable(map->path, point);
}

void MapSetPropPathing(u32 propId, u32 layer, bool enable) {
  MapContext* map = IGetMap();
  if (!map || !map->props || !map->path)
    return;
  const s32 index = PropFindById(map->props, propId);
  if (index < 0)
    return;
  const u32 plane = PathGetPropPlane(map->path, u32(index), layer);
  if (!plane)
    return;
  if (enable)
    PathEnablePlane(map->path, plane);
  else
    PathDisablePlane(map->path, plane);
}

void MapPathDebugImage(const u32 srcDims[2], const u8* tiles, const u32 dstDims[2], u16* pixels) {
  const u32 sx = srcDims[0], sy = srcDims[1], dx = dstDims[0], dy = dstDims[1];
  ASSERTMSG(dx >= sx && dy >= sy, "dstDims.x >= srcDims.x && dstDims.y >= srcDims.y");
  ASSERTMSG(MathIsPow2(dx) && MathIsPow2(dy), "MathIsPow2(dstDims.x) && MathIsPow2(dstDims.y)");
  if (dx == sx && dy == sy) {
    for (u32 i = 0; i < sx * sy; ++i)
      pixels[i] = tiles[i] ? 0x7800 : 0;
    return;
  }
  // Measured in units where a tile is dx (dy) long, a pixel is sx (sy)
  // long: pixel i spans [i sx, (i + 1) sx) and meets at most two tiles.
  const auto overlap = [](u32 pixel, u32 pixelLength, u32 tile, u32 tileLength) -> u64 {
    const u64 a0 = u64(pixel) * pixelLength, a1 = a0 + pixelLength;
    const u64 b0 = u64(tile) * tileLength, b1 = b0 + tileLength;
    return std::min(a1, b1) > std::max(a0, b0) ? std::min(a1, b1) - std::max(a0, b0) : 0;
  };
  const u64 area = u64(sx) * sy;
  for (u32 py = 0; py < dy; ++py) {
    const u32 ty = u32(u64(py) * sy / dy);
    for (u32 px = 0; px < dx; ++px) {
      const u32 tx = u32(u64(px) * sx / dx);
      u64 covered = 0;
      for (u32 j = ty; j < std::min(ty + 2, sy); ++j)
        for (u32 i = tx; i < std::min(tx + 2, sx); ++i)
          if (tiles[j * sx + i])
            covered += overlap(px, sx, i, dx) * overlap(py, sy, j, dy);
      const u64 v = area ? (256 * covered + area / 2) / area : 0;
      pixels[py * dx + px] = u16(((v * 15 + 128) >> 8) << 11);
    }
  }
}

void MapRenderPathDebug() {
  MapContext* map = IGetMap();
  if (!map || !map->terrain)
    return;
  if (map->pathDebugShown) {
    map->pathDebugShown = false;
    ITerrain::TrnSetDisplayMode(map->terrain, 0);
    return;
  }
  u32 src[2] = {0, 0};
  std::vector<u8> tiles;
  if (map->path)
    PathGetTileMap(map->path, src, &tiles);
  u32 dst[2] = {std::max(1u, MathRoundUpPow2(src[0])), std::max(1u, MathRoundUpPow2(src[1]))};
  dst[0] = std::max(dst[0], dst[1]);
  std::vector<u16> pixels(size_t(dst[0]) * dst[1], 0);
  if (tiles.size() == size_t(src[0]) * src[1])
    MapPathDebugImage(src, tiles.data(), dst, pixels.data());
  u8* bits = reinterpret_cast<u8*>(pixels.data());
  HGrTexture texture = GrTextureCreate(&bits, GR_FORMAT_RGB_565, Coord2u{dst[0], dst[1]}, 1, 0);
  ITerrain::TrnSetOverlayTexture(map->terrain, texture);
  HandleCloseSafe(texture);
  map->pathDebugShown = true;
  ITerrain::TrnSetDisplayMode(map->terrain, 1);
}
