// The terrain in the map's frame: the update builds the chunks around the
// camera, the passes collect their models, and suspending the map's updates
// changes the terrain's work budget.
#include <gtest/gtest.h>

#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnupdate.h"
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

}  // namespace
