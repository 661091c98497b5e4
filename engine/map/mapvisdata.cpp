#include "engine/map/mapvisdata.h"

#include <cmath>
#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/map/mapint.h"
#include "engine/map/services/mschunk.h"

MapVisData* MapVisDataLoad(const float rect[4], u32 bytes, const u8* data) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 16) : nullptr;
  if (!header || ByteGet32(header) != MAP_VISDATA_MAGIC || ByteGet32(header + 4) != 0)
    return nullptr;
  const u32 count = ByteGet32(header + 12);
  const u8* stored = MsCursorTake(&cursor, end, count);
  if (!stored)
    return nullptr;
  // The grid comes from the map rectangle, which is file data too.
  const double columns = std::ceil((double(rect[2]) - rect[0]) / CHUNK_DIMS);
  const double rows = std::ceil((double(rect[3]) - rect[1]) / CHUNK_DIMS);
  if (!(columns >= 0.0 && columns <= MAP_VISDATA_MAX_CHUNKS && rows >= 0.0 &&
        rows <= MAP_VISDATA_MAX_CHUNKS))
    return nullptr;
  MapVisData* visData = new MapVisData;
  std::memcpy(&visData->heightBias, header + 8, 4);
  visData->heights.AssignExact(stored, count);
  visData->columns = u32(columns);
  visData->rows = u32(rows);
  return visData;
}

void MapVisDataFree(MapVisData* visData) {
  delete visData;
}

bool MapVisDataRefine(const MapVisData* visData, u32 cx, u32 cy, float tops[MAP_VISDATA_CELLS]) {
  if (!visData || cx >= visData->columns || cy >= visData->rows)
    return true;
  const u8* bytes = visData->heights.Ptr();
  const u8* end = visData->heights.Term();
  const u64 slot = (u64(cx) + u64(visData->columns) * cy) * 4;
  if (slot + 4 > visData->heights.Count())
    return false;
  const u32 offset = ByteGet32(bytes + slot);
  if (offset == MAP_VISDATA_NONE)
    return true;
  if (offset >= visData->heights.Count()) {
    LogPrintf(2, u"Map visibility heights: block offset %u beyond %u bytes", offset,
              visData->heights.Count());
    return false;
  }
  const u8* cursor = bytes + offset;
  float base = 0.0f;
  float step = 0.0f;
  if (!MsCursorGetFloat(&cursor, end, &base) || !MsCursorGetFloat(&cursor, end, &step))
    return false;
  int previous = -1;
  u32 cell = 0;
  while (cell < MAP_VISDATA_CELLS) {
    u8 code = 0;
    if (!MsCursorGet8(&cursor, end, &code))
      return false;
    const float h = float(code) * step + base;
    if (code != 0 && h < tops[cell])
      tops[cell] = h;
    ++cell;
    if (int(code) != previous) {
      previous = code;
      continue;
    }
    // A repeated code is followed by the count of further cells it covers.
    u8 run = 0;
    if (!MsCursorGet8(&cursor, end, &run) || cell + run > MAP_VISDATA_CELLS)
      return false;
    if (code != 0) {
      for (u32 i = 0; i < run; ++i)
        if (tops[cell + i] > h)
          tops[cell + i] = h;
    }
    cell += run;
    previous = -1;
  }
  return true;
}
