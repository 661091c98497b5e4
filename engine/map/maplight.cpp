#include "engine/map/maplight.h"

#include "base/rtl/bytes.h"
#include "engine/gr/grlight.h"
#include "engine/map/services/mschunk.h"

namespace {

void IMapLightAdd(MapLight* light, const MapLightRecord& record) {
  light->records.Push(record);
  const HHandle handle = GrLightCreateGlobal(GR_LIGHT_OMNI, record.color, record.intensity);
  GrLightSetColor(handle, record.color, record.intensity);
  GrLightSetPosition(handle, Coord3f{record.position[0], record.position[1], record.position[2]},
                     false);
  GrLightSetRange(handle, record.nearRange, record.farRange);
  light->lights.Push(handle);
}

}  // namespace

MapLight* MapLightCreate() {
  return new MapLight;
}

void MapLightDestroy(MapLight* light) {
  if (!light)
    return;
  for (u32 i = 0; i < light->lights.Count(); ++i)
    HandleClose(light->lights[i]);
  delete light;
}

bool MapLightLoad(MapLight* light, u32 bytes, const u8* data) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 7) : nullptr;
  if (!header || ByteGet32(header) != MAP_LIGHT_MAGIC || header[4] != MAP_LIGHT_VERSION)
    return false;
  const u16 count = ByteGet16(header + 5);
  const u8* records = MsCursorTake(&cursor, end, size_t(count) * MAP_LIGHT_RECORD_BYTES);
  if (!records)
    return false;
  for (u32 i = 0; i < count; ++i) {
    const u8* r = records + i * MAP_LIGHT_RECORD_BYTES;
    MapLightRecord record;
    for (u32 axis = 0; axis < 3; ++axis)
      record.position[axis] = float(s32(ByteGet32(r + axis * 4)));
    record.nearRange = float(ByteGet32(r + 12));
    record.farRange = float(ByteGet32(r + 16));
    record.color[0] = r[20];
    record.color[1] = r[21];
    record.color[2] = r[22];
    record.color[3] = 0;
    record.intensity = float(r[23]) * MAP_LIGHT_INTENSITY_SCALE + MAP_LIGHT_INTENSITY_BIAS;
    IMapLightAdd(light, record);
  }
  return true;
}
