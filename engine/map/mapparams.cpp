// Map parameters and mission data: the two small records the map object
// holds by value.
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/str.h"
#include "engine/map/mapint.h"
#include "engine/model/mdlapi.h"

void MapParamsCreate(MapParams* params, float width, float height) {
  const s32 columns = s32(std::lround(width / CHUNK_DIMS));
  const s32 rows = s32(std::lround(height / CHUNK_DIMS));
  ASSERTMSG(float(columns) * CHUNK_DIMS == width, "chunkDims.x * CHUNK_DIMS == dims.x");
  ASSERTMSG(float(rows) * CHUNK_DIMS == height, "chunkDims.y * CHUNK_DIMS == dims.y");
  *params = {};
  params->rect[0] = -float(columns / 2) * CHUNK_DIMS;
  params->rect[1] = -float(rows / 2) * CHUNK_DIMS;
  params->rect[2] = float(columns - columns / 2) * CHUNK_DIMS;
  params->rect[3] = float(rows - rows / 2) * CHUNK_DIMS;
  params->flags = (3u << 24) | MAP_FLAG_LEVEL3;
  ModelSetShaderQuality(true);
}

u32 MapParamsMask(const char16_t* fileName) {
  return (StrHashI(fileName + 1) * 2) ^ StrHashI(fileName);
}

bool MapParamsLoad(MapParams* params, const char16_t* fileName, u32 bytes, const u8* data) {
  if (!data || bytes == 16 || bytes < 5 + MAP_PARAMS_RECORD_BYTES)
    return false;
  if (ByteGet32(data) != MAP_PARAMS_MAGIC || data[4] != MAP_PARAMS_VERSION)
    return false;
  const u8* record = data + 5;
  MapParams loaded;
  std::memcpy(loaded.rect, record, 16);
  loaded.flags = ByteGet32(record + 16);
  for (u32 i = 0; i < 4; ++i)
    loaded.words[i] = ByteGet32(record + 20 + 4 * i);
  if (MapParamsLevel(loaded.flags) == 0) {
    loaded.flags |= 1u << 24;
    ModelSetShaderQuality(false);
  }
  if (MapParamsLevel(loaded.flags) >= 3)
    loaded.flags |= MAP_FLAG_LEVEL3;
  ASSERTMSG(fileName[0], "filename[0]");
  if (!fileName[0])
    return false;
  const u32 mask = MapParamsMask(fileName);
  for (u32& word : loaded.words)
    word ^= mask;
  *params = loaded;
  return true;
}

void MapParamsApplyLevel(const MapParams& params) {
  ModelSetShaderQuality(MapParamsLevel(params.flags) >= 3);
}

void MapParamsResetLevel() {
  ModelSetShaderQuality(false);
}

void MapMissionInit(MapMission* mission) {
  for (TArray<MapMissionStart>& list : mission->starts) {
    list.SetCount(0);
    list.Push({0.0f, 0.0f, 0.0f, 0});
  }
  mission->pointA = {0.0f, 0.0f, -7000.0f};
  mission->pointB = {0.0f, 1.0f, 0.0f};
}

bool MapMissionLoad(MapMission* mission, u32 bytes, const u8* data) {
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 5) : nullptr;
  if (!header || ByteGet32(header) != MAP_MISSION_MAGIC || header[4] != MAP_MISSION_VERSION)
    return false;
  const u8* points = MsCursorTake(&cursor, end, 24);
  if (!points)
    return false;
  std::memcpy(&mission->pointA, points, 12);
  std::memcpy(&mission->pointB, points + 12, 12);
  // Lists 0 and 1: the chunk may end early; what fits is kept.
  for (u32 list = 0; list < 2; ++list) {
    u16 count = 0;
    if (!MsCursorGet16(&cursor, end, &count))
      return true;
    for (u32 i = 0; i < count; ++i) {
      const u8* e = MsCursorTake(&cursor, end, 13);
      if (!e)
        return true;
      const float angle = float(s8(e[8])) * 3.1415927410125732f / 127.0f;
      mission->starts[list].Push(
          {float(s32(ByteGet32(e))), float(s32(ByteGet32(e + 4))), angle, ByteGet32(e + 9)});
    }
  }
  u16 count = 0;
  const u8* entries = nullptr;
  if (MsCursorGet16(&cursor, end, &count) && count &&
      (entries = MsCursorTake(&cursor, end, size_t(count) * 8))) {
    for (u32 i = 0; i < count; ++i) {
      MapMissionStart start{0.0f, 0.0f, 0.0f, 0};
      std::memcpy(&start.x, entries + i * 8, 4);
      std::memcpy(&start.y, entries + i * 8 + 4, 4);
      mission->starts[2].Push(start);
    }
  }
  return true;
}

void MapMissionGetPoints(const MapMission& mission, Coord3f* a, Coord3f* b) {
  *a = mission.pointA;
  *b = mission.pointB;
}

const MapMissionStart* MapMissionGetEntry(const MapMission& mission, u32 type, u32 index) {
  ASSERTMSG(type < MAP_MISSION_START_TYPES, "type < MAP_MISSION_START_TYPES");
  if (type >= MAP_MISSION_START_TYPES || index >= mission.starts[type].Count())
    return nullptr;
  return &mission.starts[type].Ptr()[index];
}

u32 MapMissionGetCount(const MapMission& mission, u32 type) {
  ASSERTMSG(type < MAP_MISSION_START_TYPES, "type < MAP_MISSION_START_TYPES");
  if (type >= MAP_MISSION_START_TYPES)
    return 0;
  return mission.starts[type].Count();
}
