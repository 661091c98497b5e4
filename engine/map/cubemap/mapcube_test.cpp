// Cube-map probes: loading from the CubeMap chunk (and refusing damaged
// chunks), the nearest-probe rule, the grey default and the first probe's
// texture for models.
#include "engine/map/cubemap/mapcube.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/handle.h"
#include "engine/map/maptest_util.h"
#include "tools/mapwrite/cubewrite.h"

namespace {

using namespace MapTest;

constexpr u32 FILE_ID = 0x10;

MapBytes Image(u32 colour) {
  const u32 colours[6] = {colour, colour, colour, colour, colour, colour};
  return MapWriteCubeImage(4, colours);
}

MapCubeMaps* Load(const MapBytes& chunk) {
  return MapCubeMapLoad(u32(chunk.size()), chunk.data());
}

// The bloated small map with one more chunk.
MapBytes WithChunk(u32 id, const MapBytes& data) {
  const MapBytes good = BloatImage(StrippedImage(SmallMap(), FILE_ID), FILE_ID);
  CMapFileWriter w;
  CopyChunks(good, &w);
  w.AddRaw(id, data);
  return w.Image();
}

TEST(MapCube, NearestProbeWinsAndTheFirstWinsAmongEquals) {
  const std::vector<MapWriteCubeProbe> probes = {
      {100, 0, 0, 0, Image(0xFF0000FF)},
      {-100, 0, 0, 0, Image(0xFF00FF00)},  // as near to the origin as the first
      {5000, 5000, -300, 1, Image(0xFFFF0000)},
  };
  MapCubeMaps* cubeMap = Load(MapWriteCubeMap(probes));
  ASSERT_NE(cubeMap, nullptr);
  ASSERT_EQ(cubeMap->probes.Count(), 3u);
  EXPECT_EQ(cubeMap->probes[2].z, -300.0f);
  EXPECT_EQ(cubeMap->probes[2].flags, 1u);
  struct Case {
    float point[3];
    u32 probe;
  } cases[] = {
      {{0, 0, 0}, 0},       {{-1, 0, 0}, 1},       {{1, 0, 0}, 0},
      {{0, 0, -9000}, 0},   {{4000, 4000, 0}, 2},  {{-60, 500, 0}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapCubeMapGetNearest(cubeMap, c.point), cubeMap->probes[c.probe].texture)
        << c.point[0] << "," << c.point[1] << "," << c.point[2];
  EXPECT_EQ(cubeMap->defaultTexture, nullptr);
  MapCubeMapDestroy(cubeMap);
}

TEST(MapCube, WithoutProbesEveryQueryGetsTheSameGreyCube) {
  MapCubeMaps* cubeMap = Load(MapWriteCubeMap({}));
  ASSERT_NE(cubeMap, nullptr);
  const float a[3] = {0, 0, 0}, b[3] = {1e6f, -1e6f, 5};
  const HGrTexture first = MapCubeMapGetNearest(cubeMap, a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(MapCubeMapGetNearest(cubeMap, b), first);
  EXPECT_EQ(MapCubeMapGetTexture(cubeMap, 1), nullptr);
  MapCubeMapDestroy(cubeMap);
}

TEST(MapCube, OnlySelectorOneOfAnOfferedFirstProbeGivesAHandle) {
  struct Case {
    u32 firstFlags;
    u32 selector;
    bool handle;
  } cases[] = {{1, 1, true}, {3, 1, true}, {1, 0, false}, {1, 2, false}, {0, 1, false},
               {2, 1, false}};
  for (const Case& c : cases) {
    MapCubeMaps* cubeMap = Load(MapWriteCubeMap(
        {{0, 0, 0, c.firstFlags, Image(0xFF123456)}, {9, 9, 9, 1, Image(0xFF654321)}}));
    ASSERT_NE(cubeMap, nullptr);
    const HGrTexture texture = MapCubeMapGetTexture(cubeMap, c.selector);
    EXPECT_EQ(texture != nullptr, c.handle) << c.firstFlags << " " << c.selector;
    if (texture) {
      EXPECT_NE(texture, cubeMap->probes[0].texture) << "a handle of its own";
      HandleClose(texture);
    }
    MapCubeMapDestroy(cubeMap);
  }
  EXPECT_EQ(MapCubeMapGetTexture(nullptr, 1), nullptr);
}

TEST(MapCube, AnUnreadableImageBecomesAWhiteCubeAndLoadingGoesOn) {
  MapBytes notSquare = Image(0xFF000000);
  notSquare[12] = 8;  // height 8 against width 4
  for (const MapBytes& image : {MapBytes{1, 2, 3, 4, 5}, MapBytes{}, notSquare}) {
    CLogCapture log;
    MapCubeMaps* cubeMap =
        Load(MapWriteCubeMap({{0, 0, 0, 0, image}, {10, 0, 0, 0, Image(0xFF00FF00)}}));
    ASSERT_NE(cubeMap, nullptr);
    ASSERT_EQ(cubeMap->probes.Count(), 2u);
    EXPECT_NE(cubeMap->probes[0].texture, nullptr);
    EXPECT_EQ(log.Take(),
              std::vector<std::string>{"Failed to load cubeMap sample cube texture data."});
    MapCubeMapDestroy(cubeMap);
  }
}

TEST(MapCube, DamagedChunksAreRefusedAndTheMapCountsThemCorrupt) {
  const MapBytes good = MapWriteCubeMap({{1, 2, 3, 1, Image(0xFF0000FF)}});
  MapBytes badTag = good;
  badTag[8] = 1;
  MapBytes noEnd = good;
  noEnd.pop_back();
  noEnd.push_back(7);
  MapBytes longImage = good;
  longImage[11] = 0xFF;  // dataSize runs past the end
  struct Case {
    const char* what;
    MapBytes data;
  } cases[] = {
      {"signature", MapWriteCubeMap({}, 2)},
      {"version", MapWriteCubeMap({}, 1)},
      {"probe tag", badTag},
      {"end tag", noEnd},
      {"image past the end", longImage},
      {"record cut short", MapBytes(good.begin(), good.begin() + 20)},
      {"header cut short", MapBytes(good.begin(), good.begin() + 6)},
  };
  EXPECT_EQ(MapCubeMapLoad(0, nullptr), nullptr);
  cases[0].data[0] = 'X';
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.data), nullptr) << c.what;
    CLogCapture log;
    EXPECT_EQ(LoadImage(WithChunk(MapChunkId(MAP_CHUNKID_CUBEMAP, 0, MAP_STAGE_BLOAT), c.data),
                        FILE_ID),
              nullptr)
        << c.what;
    EXPECT_EQ(log.Take(),
              std::vector<std::string>{"Map '0x000010' corrupt chunk 'CubeMap Bloated Data'"})
        << c.what;
  }
}

TEST(MapCube, TheLoadedMapAnswersThroughItsProbes) {
  MapContext* plain = LoadImage(BloatImage(StrippedImage(SmallMap(), FILE_ID), FILE_ID), FILE_ID);
  // A map without the chunk has an empty probe list.
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(plain->cubeMap, nullptr);
  EXPECT_EQ(plain->cubeMap->probes.Count(), 0u);
  MapDataDestroy(plain);
  const MapBytes chunk = MapWriteCubeMap({{1, 2, 3, 1, Image(0xFF0000FF)}});
  MapContext* map =
      LoadImage(WithChunk(MapChunkId(MAP_CHUNKID_CUBEMAP, 0, MAP_STAGE_BLOAT), chunk), FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->cubeMap, nullptr);
  ASSERT_EQ(map->cubeMap->probes.Count(), 1u);
  EXPECT_EQ(map->cubeMap->probes[0].y, 2.0f);
  MapDataDestroy(map);
}

}  // namespace
