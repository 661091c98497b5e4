// The terrain in the map's frame: the update builds the chunks around the
// camera, the passes collect their models, and suspending the map's updates
// changes the terrain's work budget.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "base/rtl/propctx.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/map/visibility/mapvis.h"
#include "tools/mapwrite/terrainwrite.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(MapTerrainFrame, UpdateBuildsAndRenderCollectsTheChunks) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  MapContext* map = MapGetContext();
  ASSERT_NE(map->terrain, nullptr);
  Coord3f dir;
  // The first frame is forced: the default map's four chunks are built.
  MapUpdate(0.016f, {100, 100, -2000}, {100, 1100, 0}, {0, 0, -1}, &dir);
  EXPECT_EQ(map->terrain->tasks.Total(), 0u);
  TArray<HHandle> models;
  bool clear = false;
  u32 colour = 0;
  MapRender(0.016f, &models, nullptr, &clear, &colour);
  ASSERT_EQ(models.Count(), 4u);
  for (u32 i = 0; i < models.Count(); ++i)
    EXPECT_NE(models[i], nullptr);

  const ITerrain::CUpdateMgr& update = *map->terrain->update;
  MapSuspendUpdates();
  EXPECT_EQ(update.baseLevel, 5000u);
  ITerrain::TrnSetVisible(map->terrain, 0);
  MapResumeUpdates();
  EXPECT_EQ(update.baseLevel, 3000u);
  EXPECT_FALSE(update.flags & ITerrain::UPDATE_FLAG_HIDDEN);
  MapDestroy();
}

// The facade's terrain queries on the default map (flat at z = -100).
TEST(MapTerrainFrame, FacadeAnswersSegmentNormalAndSurfaceQueries) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  Coord3f hit{1, 1, 1};
  u32 plane = 9;
  ASSERT_TRUE(MapIntersectSegment({100, 200, -1000}, {0, 0, 1}, &hit, &plane));
  EXPECT_NEAR(hit.z, -100.0f, 0.01f);
  EXPECT_EQ(hit.x, 100.0f);
  EXPECT_EQ(plane, 0u);
  // Upwards, and beside the map: nothing, with neutral outputs.
  EXPECT_FALSE(MapIntersectSegment({100, 200, 0}, {0, 0, -1}, &hit, &plane));
  EXPECT_EQ(hit.z, 0.0f);
  EXPECT_FALSE(MapIntersectSegment({9000, 200, -1000}, {0, 0, 1}, &hit, &plane));
  float distance = 1e6f;
  ASSERT_TRUE(MapIntersectTerrain({0, 0, -600}, {0, 0, 2}, &distance));
  EXPECT_NEAR(distance, 250.0f, 0.01f);

  Coord3f normal{};
  MapQueryTerrainNormal({10, 10, 0, 0}, 300, &normal);
  EXPECT_NEAR(normal.z, -1.0f, 5e-3f);
  MapQueryTerrainNormal({10, 10, 1, 0}, 300, &normal);
  EXPECT_EQ(normal.z, -1.0f);

  // Line of sight: the terrain blocks only when asked (0x10).
  const float from[3] = {-2000, 0, -150}, to[3] = {2000, 0, -50}, high[3] = {2000, 0, -500};
  float fraction = 0;
  EXPECT_EQ(MapIsLineOfSight(from, to, 0, &fraction, 0), 0);
  ASSERT_EQ(MapIsLineOfSight(from, to, 0x10, &fraction, 0), 1);
  EXPECT_NEAR(fraction, 0.5f, 1e-4f);
  EXPECT_EQ(MapIsLineOfSight(from, high, 0x10, &fraction, 0), 0);
  EXPECT_EQ(MapIsLineOfSight(from, from, 0x10, &fraction, 0), 0);

  // The profile reads the chunks around the camera.
  Coord3f dir;
  MapUpdate(0.016f, {0, 0, -2000}, {0, 1000, 0}, {0, 0, -1}, &dir);
  std::vector<Coord3f> line;
  EXPECT_TRUE(MapQueryTerrainLine({-1000, 100, 0}, {1000, 150, 0}, &line));
  ASSERT_GE(line.size(), 2u);
  for (const Coord3f& v : line)
    EXPECT_NEAR(v.z, -100.0f, 1e-3f);
  u32 rect[4];
  MapGetTerrainVertexRect(rect);
  EXPECT_EQ(rect[2], 65u);
  EXPECT_EQ(rect[3], 65u);

  EXPECT_EQ(MapGetSurfaceType({10, 10, 0, 0}), 4u) << "tile flags 0 read as 4";
  EXPECT_EQ(MapGetSurfaceType({3072 + 47, -3072 - 47, 0, 0}), 4u) << "the south-east corner";
  EXPECT_EQ(MapGetSurfaceType({9000, 10, 0, 0}), 0u) << "off the terrain";
  MapDestroy();
}

// A map of 5 x 6 chunks, flat at z = 0 but for a ridge 3000 high over
// vertex rows 80..90 (chunk row 2), loaded from its Bloated image and put
// into slot 5.
MapContext* LoadRidgeMap() {
  using namespace MapTest;
  constexpr u32 COLS = 5, ROWS = 6;
  ITerrain::TrnBloatedHeaderValues header;
  header.dimsX = COLS * 32;
  header.dimsY = ROWS * 32;
  header.viewDistance = 36864.0f;  // a view radius of 12 chunks
  std::vector<float> heights;  // chunk by chunk from the north-west, rows of 32 inside
  for (u32 cy = 0; cy < ROWS; ++cy)
    for (u32 cx = 0; cx < COLS; ++cx)
      for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
          heights.push_back(cy * 32 + y >= 80 && cy * 32 + y <= 90 ? -3000.0f : 0.0f);
  const std::vector<u8> intensity(heights.size(), 200);
  ITerrain::TrnWriteChunkValues values;
  values.dimsX = header.dimsX;
  values.dimsY = header.dimsY;
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_BLOAT, MapWriteHeader());
  const MapWriteParamsValues params{{0.0f, 0.0f, COLS * 3072.0f, ROWS * 3072.0f}, 3u << 24, {}};
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_BLOAT, MapWriteParams(params, IdName(0x10)));
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_BLOAT,
             ITerrain::TrnWriteBloatedChunk(header, heights, intensity, values));
  CLogCapture log;
  MapContext* map = LoadImage(w.Image(), 0x10);
  for (const std::string& line : log.Take())
    ADD_FAILURE() << line;
  if (map) {
    PropContextSetSlot(PROP_SLOT_MAP, map);
    MapVisReset();
    ITerrain::TrnSetWorkLevel(map->terrain, 2);
  }
  return map;
}

// The chunks (x, y) whose models a main pass collects.
std::set<std::pair<u32, u32>> DrawnChunks(MapContext* map) {
  TArray<HHandle> models;
  MapRender(0.016f, &models, nullptr, nullptr, nullptr);
  std::set<std::pair<u32, u32>> drawn;
  for (u32 y = 0; y < 6; ++y)
    for (u32 x = 0; x < 5; ++x) {
      const ITerrain::CChunk* chunk = map->terrain->chunks.GetChunk({x, y});
      for (u32 i = 0; chunk && chunk->model && i < models.Count(); ++i)
        if (models[i] == chunk->model)
          drawn.insert({x, y});
    }
  return drawn;
}

TEST(MapTerrainFrame, RenderDrawsOnlyTheChunksTheViewSees) {
  MapContext* map = LoadRidgeMap();
  ASSERT_NE(map, nullptr);
  std::set<std::pair<u32, u32>> beforeRidge;  // chunk rows 2..5
  for (u32 y = 2; y < 6; ++y)
    for (u32 x = 0; x < 5; ++x)
      beforeRidge.insert({x, y});
  // Low over chunk (2, 4) looking north at the ridge; and the same from
  // outside the map, west of it, where the window's camera is clamped to
  // the map's edge but the terrain's camera chunk is (-2, 4).
  struct Case {
    const char* what;
    float x;
  } cases[] = {{"on the map", 7700.0f}, {"west of the map", -4000.0f}};
  for (const Case& c : cases) {
    Coord3f dir;
    const Coord3f eye{c.x, 4600.0f, -100.0f}, target{c.x, 18000.0f, 0.0f}, up{0, 0, -1};
    // The first frame of a map culls nothing.
    MapUpdate(0.016f, eye, target, up, &dir);
    EXPECT_EQ(DrawnChunks(map).size(), 30u) << c.what;
    MapUpdate(0.016f, eye, target, up, &dir);
    EXPECT_EQ(DrawnChunks(map), beforeRidge) << c.what << ": chunk rows 0 and 1 lie behind the ridge";
    MapVisSetAllVisible();
    EXPECT_EQ(DrawnChunks(map).size(), 30u) << c.what;
    // The next map's first frame starts over.
    map->updateFlags &= ~MAP_UPDATE_VIEW_CACHED;
  }
  MapDestroy();
}

}  // namespace
