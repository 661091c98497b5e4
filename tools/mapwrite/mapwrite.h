// The map writer: builds map files (the chunk container with its chunks and
// Dependencies twins) and the bytes of each chunk kind, so tests and the
// content builder can make maps from readable values. Writers never fail:
// they encode what they are given, including values a reader must refuse,
// so damaged files are as easy to make as good ones.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

using MapBytes = std::vector<u8>;

// Little-endian fields appended to chunk bytes, for the writers of each
// kind.
void MapPut32(MapBytes* out, u32 value);
void MapPutFloat(MapBytes* out, float value);

// A map file under construction: chunks are kept in the order added.
class CMapFileWriter {
 public:
  explicit CMapFileWriter(u32 riffType = 3) : m_riffType(riffType) {}
  // The data chunk of a kind in a stage.
  void AddChunk(u32 kind, u32 stage, const MapBytes& data);
  // The Dependencies twin of a kind: the names as given.
  void AddDependencies(u32 kind, u32 stage, const std::vector<std::u16string>& names);
  // Any chunk id with any bytes (to make damaged files).
  void AddRaw(u32 id, const MapBytes& data);
  // The container image.
  MapBytes Image() const;

 private:
  struct Chunk {
    u32 id;
    MapBytes data;
  };
  u32 m_riffType;
  std::vector<Chunk> m_chunks;
};

// Header chunk: magic and version.
MapBytes MapWriteHeader(u32 version = 3);
// Dependencies chunk bytes.
MapBytes MapWriteDependencies(const std::vector<std::u16string>& names);

// Map parameters. The words are given plain and stored masked for the file
// name the map will be loaded as (its file id name); an empty name stores
// them unmasked.
struct MapWriteParamsValues {
  float rect[4];
  u32 flags;
  u32 words[4];
};
MapBytes MapWriteParams(const MapWriteParamsValues& values, const std::u16string& maskName);

// Mission data: points A and B, start lists 0 and 1 (x, y, angle code,
// value) and list 2 (x, y).
struct MapWriteMissionStart {
  s32 x;
  s32 y;
  s8 angleCode;
  u32 value;
};
struct MapWriteMissionValues {
  float pointA[3];
  float pointB[3];
  std::vector<MapWriteMissionStart> lists[2];
  std::vector<std::pair<float, float>> list2;
};
MapBytes MapWriteMission(const MapWriteMissionValues& values);

// Locations in the Stripped form: two lists of (x, y, angle code, value code).
struct MapWriteLocation {
  u32 x;
  u32 y;
  u8 angleCode;
  u16 valueCode;
};
MapBytes MapWriteLocations(const std::vector<MapWriteLocation> lists[2]);

// Map lights.
struct MapWriteLight {
  s32 position[3];
  u32 nearRange;
  u32 farRange;
  u8 color[3];
  u8 intensityCode;
};
MapBytes MapWriteLights(const std::vector<MapWriteLight>& lights);

// Collision polylines of (x, y, flags) points.
struct MapWriteCollPoint {
  s32 x;
  s32 y;
  u8 flags;
};
MapBytes MapWriteCollision(const std::vector<std::vector<MapWriteCollPoint>>& polylines);

// Visibility heights: one block per terrain chunk (or none), each a base, a
// step and the 256 cell codes, run-length coded by the writer.
struct MapWriteVisBlock {
  bool present;
  float base;
  float step;
  u8 codes[256];
};
MapBytes MapWriteVisData(float heightBias, u32 columns, u32 rows,
                         const std::vector<MapWriteVisBlock>& blocks);
// The run-length code of 256 cell codes.
MapBytes MapWriteVisCodes(const u8 codes[256]);
