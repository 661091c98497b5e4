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

}  // namespace
