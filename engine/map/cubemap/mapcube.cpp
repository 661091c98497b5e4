#include "engine/map/cubemap/mapcube.h"

#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/os/exe/memory.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/mapint.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr u32 GREY = 0xFF808080;
constexpr u32 FALLBACK_WHITE = 0xFFFFFFFF;

// A cube texture of the image, or a white cube when it does not read or is
// not a cube the graphics core takes (square, power-of-two faces).
HGrTexture ICubeFromImage(u32 bytes, const u8* data) {
  u8*** faces = nullptr;
  GrPixelFormat format = GR_FORMATS;
  Coord2u dims{0, 0};
  u32 levels = 0;
  if (GrImageReadDds(bytes, data, &faces, &format, &dims, &levels)) {
    if (dims.x == dims.y && levels && !CIGrTextureData::CheckDimsError(dims) &&
        !(ImgFmtClassify(format) & IMG_FMT_PALETTED))
      return GrTextureCubeCreate(faces, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP);
    MemFree(faces);
  }
  LogPrintf(2, u"Failed to load cubeMap sample cube texture data.");
  return GrTextureCubeCreateColor(&FALLBACK_WHITE, 0);
}

bool IReadProbes(MapCubeMaps* cubeMap, const u8** cursor, const u8* end) {
  u16 count = 0;
  if (!MsChunkRead(MAP_STAGE_STRIP, cursor, end, 0) || !MsCursorGet16(cursor, end, &count))
    return false;
  for (u32 i = 0; i < count; ++i) {
    const u8* record = MsCursorTake(cursor, end, MAP_CUBEMAP_PROBE_BYTES);
    if (!record)
      return false;
    const u32 dataSize = ByteGet32(record);
    const u8* image = MsCursorTake(cursor, end, dataSize);
    if (!image)
      return false;
    MapCubeProbe probe;
    std::memcpy(&probe.x, record + 4, 4);
    std::memcpy(&probe.y, record + 8, 4);
    std::memcpy(&probe.z, record + 12, 4);
    probe.flags = ByteGet32(record + 16);
    probe.texture = ICubeFromImage(dataSize, image);
    cubeMap->probes.Push(probe);
  }
  return true;
}

}  // namespace

MapCubeMaps* MapCubeMapCreate() {
  return new MapCubeMaps;
}

MapCubeMaps* MapCubeMapLoad(u32 bytes, const u8* data) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 8) : nullptr;
  if (!header || ByteGet32(header) != MAP_CUBEMAP_SIGNATURE ||
      ByteGet32(header + 4) != MAP_CUBEMAP_VERSION)
    return nullptr;
  MapCubeMaps* cubeMap = MapCubeMapCreate();
  if (IReadProbes(cubeMap, &cursor, end) && MsChunkRead(MAP_STAGE_STRIP, &cursor, end, 255))
    return cubeMap;
  MapCubeMapDestroy(cubeMap);
  return nullptr;
}

void MapCubeMapDestroy(MapCubeMaps* cubeMap) {
  if (!cubeMap)
    return;
  for (const MapCubeProbe& probe : cubeMap->probes)
    HandleClose(probe.texture);
  if (cubeMap->defaultTexture)
    HandleClose(cubeMap->defaultTexture);
  delete cubeMap;
}

HGrTexture MapCubeMapGetNearest(MapCubeMaps* cubeMap, const float point[3]) {
  const MapCubeProbe* best = nullptr;
  float bestSq = 0.0f;
  for (const MapCubeProbe& probe : cubeMap->probes) {
    const float dx = probe.x - point[0], dy = probe.y - point[1], dz = probe.z - point[2];
    const float sq = dx * dx + dy * dy + dz * dz;
    if (!best || sq < bestSq) {
      best = &probe;
      bestSq = sq;
    }
  }
  if (best)
    return best->texture;
  if (!cubeMap->defaultTexture)
    cubeMap->defaultTexture = GrTextureCubeCreateColor(&GREY, 0);
  return cubeMap->defaultTexture;
}

HGrTexture MapCubeMapGetTexture(const MapCubeMaps* cubeMap, u32 selector) {
  if (!cubeMap || selector != 1 || !cubeMap->probes.Count())
    return nullptr;
  const MapCubeProbe& first = cubeMap->probes[0];
  if (!(first.flags & MAP_CUBEMAP_FLAG_FIRST))
    return nullptr;
  return HandleDuplicate(first.texture);
}

HGrTexture MapGetNearestCubeMap(const float point[3]) {
  MapContext* map = MapGetContext();
  return map && map->cubeMap ? MapCubeMapGetNearest(map->cubeMap, point) : nullptr;
}

HGrTexture MapGetCubeMapTexture(u32 selector) {
  MapContext* map = MapGetContext();
  return map ? MapCubeMapGetTexture(map->cubeMap, selector) : nullptr;
}
