// Shared by the map tests: log capture and the small maps they load, and
// the pipeline they go through (bloat and load).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "engine/map/mapchunk.h"
#include "engine/map/mapint.h"
#include "tools/mapwrite/envwrite.h"
#include "tools/mapwrite/mapwrite.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/soundwrite.h"
#include "tools/mapwrite/terrainwrite.h"
#include "tools/testing/qvlog.h"

namespace MapTest {

using CLogCapture = QvLogCapture;

inline std::u16string IdName(u32 fileId) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return std::u16string(name, 2);
}

inline MapBytes Bytes(const TArray<u8>& array) {
  return MapBytes(array.Ptr(), array.Ptr() + array.Count());
}

// The values of the small test map: a 9216 x 6144 rectangle of 3 x 2
// terrain chunks, with something in every small chunk kind.
struct SmallMap {
  MapWriteParamsValues params{{-3072.0f, -3072.0f, 6144.0f, 3072.0f}, 3u << 24, {11, 22, 33, 44}};
  MapWriteMissionValues mission{{100.0f, 200.0f, -5000.0f},
                                {300.0f, 400.0f, 0.0f},
                                {{{10, 20, 127, 5}, {-30, 40, -127, 6}}, {{50, 60, 0, 7}}},
                                {{1.5f, 2.5f}}};
  std::vector<MapWriteLocation> locations[2] = {{{1, 2, 64, 65535}, {3, 4, 0, 0}}, {{5, 6, 255, 1}}};
  std::vector<MapWriteLight> lights{{{10, 20, -30}, 100, 900, {1, 2, 3}, 128}};
  std::vector<std::vector<MapWriteCollPoint>> collision{{{0, 0, 0}, {96, 0, 1}, {96, 96, 2}},
                                                        {{500, 500, 3}}};
  std::vector<std::u16string> lightNames{u"light/a.tex"};
  bool withVisData = true;
  // An Environment chunk and its file names, when given.
  std::optional<MapWriteEnvValues> environment;
  std::vector<std::u16string> environmentNames;
  // A Sound chunk and its file names, when given.
  std::optional<MapWriteSoundValues> sound;
  std::vector<std::u16string> soundNames;
  // A Water chunk of these bytes and its noise names, when given.
  std::optional<MapBytes> water;
  std::vector<std::u16string> waterNames;
  // An Occluders chunk of these bytes, when given.
  std::optional<MapBytes> occluders;
  // A Shore chunk of these bytes and its texture names, when given.
  std::optional<MapBytes> shore;
  std::vector<std::u16string> shoreNames;
};

// The Stripped (stage 1) image of a small map, as distributed.
inline MapBytes StrippedImage(const SmallMap& m, u32 fileId) {
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
             MapWriteParams(m.params, fileId ? IdName(fileId) : std::u16string()));
  w.AddChunk(MAP_CHUNKID_MISSION, MAP_STAGE_STRIP, MapWriteMission(m.mission));
  w.AddChunk(MAP_CHUNKID_LOCATIONS, MAP_STAGE_STRIP, MapWriteLocations(m.locations));
  w.AddChunk(MAP_CHUNKID_LIGHT, MAP_STAGE_STRIP, MapWriteLights(m.lights));
  if (!m.lightNames.empty())
    w.AddDependencies(MAP_CHUNKID_LIGHT, MAP_STAGE_STRIP, m.lightNames);
  w.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP, MapWriteCollision(m.collision));
  if (m.withVisData) {
    std::vector<MapWriteVisBlock> blocks(6);
    blocks[4].present = true;
    blocks[4].base = -100.0f;
    blocks[4].step = -10.0f;
    for (u32 i = 0; i < 256; ++i)
      blocks[4].codes[i] = u8((i / 7) % 3);
    w.AddChunk(MAP_CHUNKID_VISDATA, MAP_STAGE_STRIP, MapWriteVisData(12.5f, 3, 2, blocks));
  }
  if (m.environment) {
    w.AddChunk(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, MapWriteEnvironment(*m.environment));
    if (!m.environmentNames.empty())
      w.AddDependencies(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, m.environmentNames);
  }
  if (m.sound) {
    w.AddChunk(MAP_CHUNKID_SOUND, MAP_STAGE_STRIP, MapWriteSound(*m.sound));
    if (!m.soundNames.empty())
      w.AddDependencies(MAP_CHUNKID_SOUND, MAP_STAGE_STRIP, m.soundNames);
  }
  if (m.water) {
    w.AddChunk(MAP_CHUNKID_WATER, MAP_STAGE_STRIP, *m.water);
    if (!m.waterNames.empty())
      w.AddDependencies(MAP_CHUNKID_WATER, MAP_STAGE_STRIP, m.waterNames);
  }
  if (m.occluders)
    w.AddChunk(MAP_CHUNKID_OCCLUDERS, MAP_STAGE_STRIP, *m.occluders);
  if (m.shore) {
    w.AddChunk(MAP_CHUNKID_SHORE, MAP_STAGE_STRIP, *m.shore);
    if (!m.shoreNames.empty())
      w.AddDependencies(MAP_CHUNKID_SHORE, MAP_STAGE_STRIP, m.shoreNames);
  }
  return w.Image();
}

// The chunk ids of a container image, in file order.
inline std::vector<u32> ChunkIds(const MapBytes& image) {
  std::vector<u32> ids;
  size_t at = 5;
  while (at + 8 <= image.size()) {
    const u32 id = u32(image[at]) | u32(image[at + 1]) << 8 | u32(image[at + 2]) << 16 |
                   u32(image[at + 3]) << 24;
    const u32 size = u32(image[at + 4]) | u32(image[at + 5]) << 8 | u32(image[at + 6]) << 16 |
                     u32(image[at + 7]) << 24;
    ids.push_back(id);
    at += 8 + size;
  }
  return ids;
}

// Adds every chunk of a container image to a writer, in file order, so a
// test can add more chunks to a good map.
inline void CopyChunks(const MapBytes& image, CMapFileWriter* w) {
  size_t at = 5;
  while (at + 8 <= image.size()) {
    u32 id = 0, size = 0;
    std::memcpy(&id, &image[at], 4);
    std::memcpy(&size, &image[at + 4], 4);
    w->AddRaw(id, MapBytes(image.begin() + at + 8, image.begin() + at + 8 + size));
    at += 8 + size;
  }
}

// Flat ground over the small map's 3 x 2 terrain chunks (Stripped).
inline MapBytes SmallMapFlatTerrain() {
  ITerrain::TrnWriteChunkValues values;
  values.dimsX = 96;
  values.dimsY = 64;
  values.tileIds.assign(96 * 64, 0);
  values.variants.assign(96 * 64 / 4, 0);
  std::vector<ITerrain::TrnHeightChunkCode> codes(6);
  for (ITerrain::TrnHeightChunkCode& c : codes)
    std::memset(c.blocks, 0, sizeof(c.blocks));
  return ITerrain::TrnWriteStrippedChunk({}, codes, values);
}

// A navigation-mesh chunk: a 1000-unit square floor at z -50.
inline MapBytes SmallMapMesh() {
  MapWriteNavTriangle a{{{0.0f, 0.0f, -50.0f}, {1000.0f, 0.0f, -50.0f}, {1000.0f, 1000.0f, -50.0f}}};
  MapWriteNavTriangle b{{{0.0f, 0.0f, -50.0f}, {1000.0f, 1000.0f, -50.0f}, {0.0f, 1000.0f, -50.0f}}};
  return MapWriteNavMesh({a, b}, MapWriteNavSettings{});
}

// The small map with the kinds its path map is built from (flat terrain, an
// empty Props chunk, path source data) and a navigation mesh.
inline MapBytes StrippedImageWithPaths(const SmallMap& m, u32 fileId) {
  CMapFileWriter w;
  CopyChunks(StrippedImage(m, fileId), &w);
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, SmallMapFlatTerrain());
  w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped({}));
  w.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, MapWritePathSource({}));
  w.AddChunk(MAP_CHUNKID_PATHENGINE, MAP_STAGE_STRIP, SmallMapMesh());
  return w.Image();
}

// A Stripped client image bloated as the map of file `fileId`; the image
// is empty when the conversion fails.
inline MapBytes BloatImage(const MapBytes& stripped, u32 fileId, bool* ok = nullptr) {
  MsProgress progress;
  TArray<u8> out;
  const bool converted = MapDataConvert(IdName(fileId).c_str(), u32(stripped.size()),
                                        stripped.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT,
                                        &progress, &out);
  if (ok)
    *ok = converted;
  return Bytes(out);
}

inline MapContext* LoadImage(const MapBytes& image, u32 fileId) {
  MsProgress progress;
  return MapDataLoad(MAP_TYPE_CLIENT, IdName(fileId).c_str(), 0, u32(image.size()),
                     image.data(), &progress);
}

// The small map through the pipeline: bloated twice (the same bytes both
// times, not empty) and loaded. Given `refusal`, the load must fail with
// that one log line and null is answered; otherwise the loaded map.
inline MapContext* LoadThroughPipeline(const SmallMap& m, u32 fileId,
                                       const char* refusal = nullptr) {
  const MapBytes stripped = StrippedImage(m, fileId);
  const MapBytes bloated = BloatImage(stripped, fileId);
  EXPECT_FALSE(bloated.empty());
  if (bloated.empty())
    return nullptr;
  EXPECT_EQ(BloatImage(stripped, fileId), bloated) << "two bloats give identical bytes";
  CLogCapture log;
  MapContext* map = LoadImage(bloated, fileId);
  if (refusal) {
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>{refusal});
    return nullptr;
  }
  return map;
}

}  // namespace MapTest
