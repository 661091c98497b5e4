#include "tools/mapwrite/mapwrite.h"

#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "base/rtl/handle.h"
#include "base/services/riff.h"
#include "engine/map/collision/mapcoll.h"
#include "engine/map/locations/maploc.h"
#include "engine/map/mapchunk.h"
#include "engine/map/mapint.h"
#include "engine/map/maplight.h"
#include "engine/map/mapvisdata.h"

namespace {

void Put8(MapBytes* out, u8 v) {
  out->push_back(v);
}
void Put16(MapBytes* out, u16 v) {
  out->push_back(u8(v));
  out->push_back(u8(v >> 8));
}
void Put32(MapBytes* out, u32 v) {
  for (u32 i = 0; i < 4; ++i)
    out->push_back(u8(v >> (8 * i)));
}
void PutFloat(MapBytes* out, float v) {
  u32 bits = 0;
  std::memcpy(&bits, &v, 4);
  Put32(out, bits);
}
void PutBytes(MapBytes* out, const MapBytes& data) {
  out->insert(out->end(), data.begin(), data.end());
}

}  // namespace

void MapPut32(MapBytes* out, u32 value) {
  Put32(out, value);
}
void MapPutFloat(MapBytes* out, float value) {
  PutFloat(out, value);
}

void CMapFileWriter::AddChunk(u32 kind, u32 stage, const MapBytes& data) {
  AddRaw(MapChunkId(kind, MAP_CHUNK_TYPE_DATA, stage), data);
}

void CMapFileWriter::AddDependencies(u32 kind, u32 stage, const std::vector<std::u16string>& names) {
  AddRaw(MapChunkId(kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage), MapWriteDependencies(names));
}

void CMapFileWriter::AddRaw(u32 id, const MapBytes& data) {
  m_chunks.push_back({id, data});
}

MapBytes CMapFileWriter::Image() const {
  HRiff riff = RiffCreate(m_riffType);
  for (const Chunk& chunk : m_chunks) {
    TArray<u8>* buffer = RiffLockChunkWrite(riff, chunk.id);
    buffer->SetCount(0);
    if (!chunk.data.empty())
      buffer->AppendRun(chunk.data.data(), u32(chunk.data.size()));
    RiffUnlockChunkWrite(riff, chunk.id);
  }
  TArray<u8> image;
  RiffWrite(riff, &image);
  HandleClose(riff);
  return MapBytes(image.Ptr(), image.Ptr() + image.Count());
}

MapBytes MapWriteHeader(u32 version) {
  MapBytes out;
  Put32(&out, MAP_HEADER_MAGIC);
  Put32(&out, version);
  return out;
}

MapBytes MapWriteDependencies(const std::vector<std::u16string>& names) {
  MapBytes out;
  Put32(&out, MAP_PATH_SIGNATURE);
  Put8(&out, MAP_PATH_VERSION);
  for (const std::u16string& name : names) {
    for (char16_t c : name)
      Put16(&out, c);
    Put16(&out, 0);
  }
  return out;
}

MapBytes MapWriteParams(const MapWriteParamsValues& values, const std::u16string& maskName) {
  MapBytes out;
  Put32(&out, MAP_PARAMS_MAGIC);
  Put8(&out, MAP_PARAMS_VERSION);
  for (float v : values.rect)
    PutFloat(&out, v);
  Put32(&out, values.flags);
  const u32 mask = maskName.empty() ? 0 : MapParamsMask(maskName.c_str());
  for (u32 word : values.words)
    Put32(&out, word ^ mask);
  return out;
}

MapBytes MapWriteMission(const MapWriteMissionValues& values) {
  MapBytes out;
  Put32(&out, MAP_MISSION_MAGIC);
  Put8(&out, MAP_MISSION_VERSION);
  for (float v : values.pointA)
    PutFloat(&out, v);
  for (float v : values.pointB)
    PutFloat(&out, v);
  for (const auto& list : values.lists) {
    Put16(&out, u16(list.size()));
    for (const MapWriteMissionStart& s : list) {
      Put32(&out, u32(s.x));
      Put32(&out, u32(s.y));
      Put8(&out, u8(s.angleCode));
      Put32(&out, s.value);
    }
  }
  Put16(&out, u16(values.list2.size()));
  for (const auto& [x, y] : values.list2) {
    PutFloat(&out, x);
    PutFloat(&out, y);
  }
  return out;
}

MapBytes MapWriteLocations(const std::vector<MapWriteLocation> lists[2]) {
  MapBytes out;
  Put32(&out, MAP_LOC_MAGIC);
  Put32(&out, 0);
  for (u32 tag = 0; tag < MAP_LOC_LISTS; ++tag) {
    Put8(&out, u8(tag));
    Put16(&out, u16(lists[tag].size()));
    for (const MapWriteLocation& l : lists[tag]) {
      Put32(&out, l.x);
      Put32(&out, l.y);
      Put8(&out, l.angleCode);
      Put16(&out, l.valueCode);
    }
  }
  Put8(&out, u8(MS_CHUNK_END));
  return out;
}

MapBytes MapWriteLights(const std::vector<MapWriteLight>& lights) {
  MapBytes out;
  Put32(&out, MAP_LIGHT_MAGIC);
  Put8(&out, MAP_LIGHT_VERSION);
  Put16(&out, u16(lights.size()));
  for (const MapWriteLight& l : lights) {
    for (s32 v : l.position)
      Put32(&out, u32(v));
    Put32(&out, l.nearRange);
    Put32(&out, l.farRange);
    for (u8 c : l.color)
      Put8(&out, c);
    Put8(&out, l.intensityCode);
  }
  return out;
}

MapBytes MapWriteCollision(const std::vector<std::vector<MapWriteCollPoint>>& polylines) {
  MapBytes out;
  Put32(&out, MAP_COLL_MAGIC);
  Put8(&out, MAP_COLL_VERSION);
  Put16(&out, u16(polylines.size()));
  size_t total = 0;
  for (const auto& line : polylines)
    total += line.size();
  Put16(&out, u16(total));
  for (const auto& line : polylines) {
    Put8(&out, u8(line.size()));
    for (const MapWriteCollPoint& p : line) {
      Put32(&out, u32(p.x));
      Put32(&out, u32(p.y));
      Put8(&out, p.flags);
    }
  }
  return out;
}

MapBytes MapWriteVisCodes(const u8 codes[256]) {
  // A code covers its own cell; the same code once more covers one more cell
  // and is followed by the count of further cells (at most 255).
  MapBytes out;
  u32 cell = 0;
  while (cell < MAP_VISDATA_CELLS) {
    const u8 code = codes[cell];
    u32 run = 1;
    while (cell + run < MAP_VISDATA_CELLS && codes[cell + run] == code)
      ++run;
    u32 left = run;
    while (left) {
      Put8(&out, code);
      if (left == 1)
        break;
      const u32 more = std::min<u32>(left - 2, 255);
      Put8(&out, code);
      Put8(&out, u8(more));
      left -= 2 + more;
    }
    cell += run;
  }
  return out;
}

MapBytes MapWriteVisData(float heightBias, u32 columns, u32 rows,
                         const std::vector<MapWriteVisBlock>& blocks) {
  MapBytes stored(size_t(columns) * rows * 4, 0xFF);
  for (size_t i = 0; i < blocks.size() && i < size_t(columns) * rows; ++i) {
    if (!blocks[i].present)
      continue;
    BytePut32(stored.data() + i * 4, u32(stored.size()));
    PutFloat(&stored, blocks[i].base);
    PutFloat(&stored, blocks[i].step);
    PutBytes(&stored, MapWriteVisCodes(blocks[i].codes));
  }
  MapBytes out;
  Put32(&out, MAP_VISDATA_MAGIC);
  Put32(&out, 0);
  PutFloat(&out, heightBias);
  Put32(&out, u32(stored.size()));
  PutBytes(&out, stored);
  return out;
}
