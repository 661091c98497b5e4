#include "engine/map/locations/maploc.h"

#include <cstring>

#include "base/rtl/bytes.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr u32 HEADER_BYTES = 8;

bool ICheckHeader(const u8** cursor, const u8* end) {
  const u8* header = MsCursorTake(cursor, end, HEADER_BYTES);
  return header && ByteGet32(header) == MAP_LOC_MAGIC && ByteGet32(header + 4) == 0;
}

}  // namespace

MapLocations* LocCreate() {
  return new MapLocations;
}

void LocDestroy(MapLocations* locations) {
  delete locations;
}

bool LocBloat(u32 bytes, const u8* data, TArray<u8>* out) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  if (!data || !ICheckHeader(&cursor, end))
    return false;
  MsPutBytes(out, data, HEADER_BYTES);
  for (;;) {
    u32 tag = 0;
    if (!MsChunkReadNext(MAP_STAGE_STRIP, &cursor, end, &tag))
      return false;
    if (tag != 0 && tag != 1 && tag != MS_CHUNK_END)
      return false;
    u32 sizePos = 0;
    MsChunkWrite(MAP_STAGE_BLOAT, tag, 0, &sizePos, out);
    if (tag == MS_CHUNK_END)
      return true;
    u16 count = 0;
    if (!MsCursorGet16(&cursor, end, &count))
      return false;
    MsPut16(out, count);
    for (u32 i = 0; i < count; ++i) {
      const u8* record = MsCursorTake(&cursor, end, MAP_LOC_STRIP_RECORD_BYTES);
      if (!record)
        return false;
      MsPutBytes(out, record, 8);
      MsPutFloat(out, float(ByteGet16(record + 9)) * MAP_LOC_VALUE_SCALE);
      MsPutFloat(out, float(record[8]) * MAP_LOC_ANGLE_SCALE);
    }
    MsChunkFinish(MAP_STAGE_BLOAT, sizePos, out);
  }
}

MapLocations* LocLoad(u32 bytes, const u8* data) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  if (!data || !ICheckHeader(&cursor, end))
    return nullptr;
  MapLocations* locations = LocCreate();
  for (;;) {
    u32 tag = 0;
    u32 size = 0;
    if (!MsChunkReadNext(MAP_STAGE_BLOAT, &cursor, end, &tag, &size))
      break;
    if (tag == MS_CHUNK_END) {
      for (TArray<MapLocation>& list : locations->lists)
        list.Reallocate(list.Count(), list.Count());
      return locations;
    }
    if (tag >= MAP_LOC_LISTS)
      break;
    u16 count = 0;
    if (!MsCursorGet16(&cursor, end, &count))
      break;
    const u8* records = MsCursorTake(&cursor, end, size_t(count) * MAP_LOC_BLOAT_RECORD_BYTES);
    if (!records)
      break;
    TArray<MapLocation>& list = locations->lists[tag];
    list.ReserveMore(count);
    for (u32 i = 0; i < count; ++i) {
      const u8* r = records + i * MAP_LOC_BLOAT_RECORD_BYTES;
      MapLocation location;
      location.x = ByteGet32(r);
      location.y = ByteGet32(r + 4);
      std::memcpy(&location.value, r + 8, 4);
      std::memcpy(&location.angle, r + 12, 4);
      list.Push(location);
    }
  }
  LocDestroy(locations);
  return nullptr;
}
