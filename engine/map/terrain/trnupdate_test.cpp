#include "engine/map/terrain/trnupdate.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/map/terrain/trncrack_test_util.h"
#include "engine/map/terrain/trnlod.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// A hilly terrain of chunksX x chunksY chunks with the given view radius;
// the texture quality preference is restored afterwards.
struct UpdateWorld {
  UpdateWorld(u32 chunksX, u32 chunksY, u32 radius, u32 texQuality = 2) {
    TrnSetPref(2, static_cast<s32>(texQuality));
    terrain = TrnTestHillyTerrain(chunksX * 32, chunksY * 32);
    TrnSetPref(2, 2);
    terrain->update->viewRadius = radius;
  }
  ~UpdateWorld() { TrnDestroy(terrain); }

  // A camera over cell (x, y) of the terrain, 500 units up.
  void CameraOverCell(float x, float y, float out[3]) const {
    out[0] = terrain->mapRect.x0 + x * XY_DIST;
    out[1] = terrain->mapRect.y1 - y * XY_DIST;
    out[2] = -500.0f;
  }
  void Frame(const float camera[3], u32 process = 1) {
    TrnUpdate(terrain, camera, camera, process);
  }
  CUpdateMgr& U() { return *terrain->update; }

  // Faults of the active rectangle: a chunk missing, not built or with
  // work waiting to be installed.
  std::vector<std::string> NotInstalled() {
    std::vector<std::string> faults;
    for (CChunkIter it(&terrain->chunks, U().active); !it.Done(); it.Next()) {
      const CChunk* c = it.Chunk();
      const std::string at = std::to_string(it.Coord().x) + "," + std::to_string(it.Coord().y);
      if (!c || !c->IsBuilt())
        faults.push_back("chunk " + at + " not built");
      else if (c->FlagTest(CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_NEVER_TRIANGULATED))
        faults.push_back("chunk " + at + " not installed");
      else if (!c->FlagTest(CHUNK_FLAG_FULL_DETAIL) && c->indices.empty())
        faults.push_back("chunk " + at + " has no triangles");
    }
    return faults;
  }

  CTerrain* terrain;
};

u32 ChunkCount(const CTerrain* terrain) {
  u32 n = 0;
  TrnDims g = terrain->gridDims;
  for (CChunkIter it(&terrain->chunks, {0, 0, g.x, g.y}); !it.Done(); it.Next())
    n += it.Chunk() != nullptr;
  return n;
}

// With the largest budget every frame finishes its work: along a camera
// path the active rectangle follows the camera, every chunk in it is built
// and installed, and the drawn surface never has a crack, at a texture
// quality that splits the near chunks into cells (1) and one that gives
// them the full-detail mesh (3).
TEST(TrnUpdate, CameraPathInstallsEveryActiveChunkWithoutCracks) {
  for (u32 quality : {1u, 3u}) {
    SCOPED_TRACE(quality);
    UpdateWorld world(9, 7, 2, quality);
    TrnSetWorkLevel(world.terrain, 2);
    const u32 frames = 600;
    u32 rectChanges = 0;
    TrnRect last{0, 0, 0, 0};
    for (u32 f = 0; f < frames; ++f) {
      float camera[3];
      CameraAt(world.terrain, f, frames, camera);
      world.Frame(camera);
      const TrnRect& r = world.U().active;
      ASSERT_LE(r.x1 - r.x0, 5u);
      ASSERT_LE(r.y1 - r.y0, 5u);
      if (r.x0 != last.x0 || r.y0 != last.y0 || r.x1 != last.x1 || r.y1 != last.y1)
        ++rectChanges;
      last = r;
      ASSERT_EQ(world.terrain->tasks.Total(), 0u) << "frame " << f;
      std::vector<std::string> faults = world.NotInstalled();
      ASSERT_TRUE(faults.empty()) << "frame " << f << ": " << faults[0];
      faults = FindCracks(world.terrain);
      ASSERT_TRUE(faults.empty()) << "frame " << f << ": " << faults[0] << " ("
                                  << faults.size() << " faults)";
      // Only the active rectangle's chunks exist.
      ASSERT_EQ(ChunkCount(world.terrain), (r.x1 - r.x0) * (r.y1 - r.y0));
    }
    EXPECT_GT(rectChanges, 10u);
  }
}

// With the smallest budget the work is spread over frames; what is drawn
// (the installed chunks) still never cracks, and once the camera rests the
// rectangle is complete.
TEST(TrnUpdate, SmallBudgetSpreadsWorkAndStaysWatertight) {
  UpdateWorld world(8, 8, 3, 1);
  float camera[3];
  world.CameraOverCell(40, 40, camera);
  // Start there, so the first frame is no camera jump (which runs everything).
  world.U().camera[0] = camera[0];
  world.U().camera[1] = camera[1];
  u32 frames = 0;
  do {
    world.Frame(camera);
    if (frames == 0) {
      EXPECT_GT(world.terrain->tasks.Total(), 0u) << "one frame cannot build 49 chunks";
    }
    ASSERT_TRUE(FindCracks(world.terrain, true).empty()) << "frame " << frames;
  } while (++frames < 2000 && world.terrain->tasks.Total() + world.U().lists->install.size());
  EXPECT_GT(frames, 5u);
  EXPECT_TRUE(world.NotInstalled().empty());
  EXPECT_TRUE(FindCracks(world.terrain).empty());
  // Walk the camera slowly east; each frame checks the drawn chunks only.
  for (u32 f = 0; f < 300; ++f) {
    camera[0] += 40.0f;
    world.Frame(camera);
    std::vector<std::string> faults = FindCracks(world.terrain, true);
    ASSERT_TRUE(faults.empty()) << "frame " << f << ": " << faults[0];
  }
}

TEST(TrnUpdate, WorkLevelsAndBudgets) {
  UpdateWorld world(2, 2, 8);
  const struct {
    u32 budget, level;
  } cases[] = {{0, 3000}, {1, 5000}, {2, 5000000}};
  for (const auto& c : cases) {
    TrnSetWorkLevel(world.terrain, c.budget);
    EXPECT_EQ(world.U().baseLevel, c.level);
  }
  EXPECT_ASSERT(TrnSetWorkLevel(world.terrain, 3), "budget < MAP_TERRAIN_BUDGETS");
}

TEST(TrnUpdate, CameraLevelFollowsJumpsAndIdleFrames) {
  UpdateWorld world(4, 4, 8, 1);
  float camera[3];
  world.CameraOverCell(10, 10, camera);
  world.Frame(camera);  // from the start position far off: a jump
  EXPECT_EQ(world.U().cameraLevel, 3u) << "the work loop resets a jump level";
  Flush(world.terrain);

  // 1537 units in one frame raise the level to 5000 for one work loop.
  camera[0] += 1537.0f;
  TrnUpdate(world.terrain, camera, camera, 0);
  EXPECT_EQ(world.U().cameraLevel, 5000u);
  EXPECT_TRUE(world.U().flags & UPDATE_FLAG_IDLE);
  // A frame without work followed by a short move keeps the larger level.
  camera[0] += 10.0f;
  world.Frame(camera);
  EXPECT_FALSE(world.U().flags & UPDATE_FLAG_IDLE);
  EXPECT_EQ(world.U().cameraLevel, 3u) << "5000 was used and reset";
  EXPECT_EQ(world.terrain->tasks.Total(), 0u) << "5000000 units finish every task";

  // 1536 units is not a jump.
  camera[1] += 1536.0f;
  world.Frame(camera);
  EXPECT_NE(world.U().cameraLevel, 5000u);
}

// Level 1 allows 1000 units: phase 0 of a build (120) runs, its phase 1
// (970 while the box data are missing) does not fit the 880 left, so the
// loop ends with the allowance untouched and the step first in line.
TEST(TrnUpdate, StepThatDoesNotFitWaitsAtTheHeadOfItsQueue) {
  UpdateWorld world(2, 1, 8, 1);
  float camera[3];
  world.CameraOverCell(10, 10, camera);
  world.Frame(camera, 0);  // queues, runs nothing
  ASSERT_EQ(world.terrain->tasks.Count(TASK_BUILD), 2u);
  DoWork(world.terrain, 1);
  EXPECT_EQ(world.U().allowance, 880);
  TrnTask* head = world.terrain->tasks.Head(TASK_BUILD);
  EXPECT_EQ(head->coord, (TrnChunkCoord{0, 0}));
  EXPECT_EQ(head->phase, 1u);
  EXPECT_TRUE(world.terrain->chunks.GetChunk({0, 0})->FlagTest(CHUNK_FLAG_BUILD_PHASE1));
  // The next loop starts with that step: 1000 - 970 leaves 30, too little
  // for the second chunk's phase 0.
  DoWork(world.terrain, 1);
  EXPECT_EQ(world.U().allowance, 30);
  head = world.terrain->tasks.Head(TASK_BUILD);
  EXPECT_EQ(head->coord, (TrnChunkCoord{1, 0}));
  EXPECT_EQ(head->phase, 0u);
  EXPECT_TRUE(world.terrain->chunks.GetChunk({0, 0})->FlagTest(CHUNK_FLAG_MODEL_REPLACED));
}

TEST(TrnUpdate, ActiveRectangleIsClippedAndReleasedOffTheMap) {
  UpdateWorld world(30, 30, 20);  // radius 20 is limited to 12
  float camera[3];
  world.CameraOverCell(15 * 32 + 16, 15 * 32 + 16, camera);
  TrnSetWorkLevel(world.terrain, 2);
  world.Frame(camera);
  TrnRect r = world.U().active;
  EXPECT_EQ(r.x1 - r.x0, 25u);
  EXPECT_EQ(r.y1 - r.y0, 25u);
  EXPECT_EQ(ChunkCount(world.terrain), 625u);

  // Near the north-west corner the rectangle is clipped to the grid.
  world.CameraOverCell(40, 40, camera);
  world.Frame(camera);
  r = world.U().active;
  EXPECT_EQ(r.x0, 0u);
  EXPECT_EQ(r.y0, 0u);
  EXPECT_EQ(r.x1, 14u);
  EXPECT_EQ(r.y1, 14u);
  EXPECT_EQ(ChunkCount(world.terrain), 196u);
  EXPECT_TRUE(FindCracks(world.terrain).empty());

  // Far off the map: the rectangle is empty and every chunk is released.
  world.CameraOverCell(-20000, -20000, camera);
  world.Frame(camera);
  r = world.U().active;
  EXPECT_TRUE(r.x0 >= r.x1 || r.y0 >= r.y1);
  EXPECT_EQ(ChunkCount(world.terrain), 0u);
  EXPECT_EQ(world.terrain->tasks.Total(), 0u);
}

// Chunks leave the rectangle in any state: one whose build waits in phase
// 1 at the head of the build queue, one not started. Their queued work goes
// with them and the new chunks build as usual.
TEST(TrnUpdate, ReleasingChunksCancelsTheirWork) {
  UpdateWorld world(12, 1, 1, 1);
  float camera[3];
  world.CameraOverCell(16, 16, camera);
  world.Frame(camera, 0);
  ASSERT_EQ(world.terrain->tasks.Count(TASK_BUILD), 2u);
  DoWork(world.terrain, 1);  // the first build stops before its phase 1
  ASSERT_TRUE(world.terrain->chunks.GetChunk({0, 0})->FlagTest(CHUNK_FLAG_BUILD_PHASE1));
  world.CameraOverCell(11 * 32 + 16, 16, camera);
  world.Frame(camera, 0);
  EXPECT_EQ(world.terrain->chunks.GetChunk({0, 0}), nullptr);
  EXPECT_EQ(world.terrain->chunks.GetChunk({1, 0}), nullptr);
  for (u32 type : {TASK_BUILD, TASK_PREDECIMATE, TASK_TEXTURE}) {
    EXPECT_EQ(world.terrain->tasks.Count(type), 2u) << type;
    EXPECT_EQ(world.terrain->tasks.Head(type)->coord, (TrnChunkCoord{10, 0})) << type;
  }
  Flush(world.terrain);
  Flush(world.terrain);
  EXPECT_TRUE(world.NotInstalled().empty());
  EXPECT_EQ(world.terrain->chunks.FreeRecords(), 0u) << "the released records were reused";
}

TEST(TrnUpdate, ReleaseDuringDecimateFinishesTheDecimateFirst) {
  UpdateWorld world(12, 3, 1, 1);
  float camera[3];
  world.CameraOverCell(48, 48, camera);
  TrnSetWorkLevel(world.terrain, 2);
  world.Frame(camera);
  ASSERT_TRUE(world.NotInstalled().empty());
  // Queue a new generation and stop inside its decimate.
  camera[0] += 1600.0f;  // the next chunk east: one column leaves
  TrnUpdate(world.terrain, camera, camera, 0);
  world.U().baseLevel = 3;
  world.U().cameraLevel = 3;
  for (u32 i = 0; i < 50 && world.terrain->tasks.ActiveTask() != TASK_DECIMATE; ++i)
    DoWork(world.terrain, 1);
  if (world.terrain->tasks.ActiveTask() == TASK_DECIMATE) {
    const u32 before = world.terrain->tasks.Count(TASK_DECIMATE);
    camera[0] += 3072.0f;
    TrnUpdate(world.terrain, camera, camera, 0);
    // The running decimate was finished (its lists emptied), the new
    // chunks queued one of their own.
    EXPECT_EQ(world.terrain->tasks.Count(TASK_DECIMATE), before);
    EXPECT_TRUE(world.U().lists->triangulate.empty());
    EXPECT_TRUE(world.U().lists->edgeSync.empty());
    EXPECT_EQ(world.U().cursor[0] + world.U().cursor[1] + world.U().cursor[2], 0u);
  }
  Flush(world.terrain);
  Flush(world.terrain);
  EXPECT_TRUE(world.NotInstalled().empty());
  EXPECT_TRUE(FindCracks(world.terrain).empty());
}

TEST(TrnUpdate, HiddenTerrainWorksOnlyForQueries) {
  UpdateWorld world(3, 3, 8, 1);
  TrnSetVisible(world.terrain, 0);
  float camera[3];
  world.CameraOverCell(48, 48, camera);
  world.Frame(camera);
  const u32 queued = world.terrain->tasks.Total();
  EXPECT_GT(queued, 0u);
  Flush(world.terrain);
  EXPECT_EQ(world.terrain->tasks.Total(), queued) << "hidden: no work";
  CChunk* c = world.terrain->chunks.GetChunk({1, 1});
  ASSERT_TRUE(c->FlagTest(CHUNK_FLAG_NEVER_TRIANGULATED));
  RunUntilTriangulated(world.terrain, c, 3);
  EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_NEVER_TRIANGULATED));
  EXPECT_TRUE(world.U().flags & UPDATE_FLAG_HIDDEN) << "hidden again afterwards";
  TrnSetVisible(world.terrain, 1);
  Flush(world.terrain);
  Flush(world.terrain);
  EXPECT_TRUE(world.NotInstalled().empty());
}

TEST(TrnUpdate, EmptyQueuesInstallWhatWaits) {
  UpdateWorld world(2, 2, 8, 1);
  float camera[3];
  world.CameraOverCell(10, 10, camera);
  TrnSetWorkLevel(world.terrain, 2);
  world.Frame(camera);
  EXPECT_EQ(world.terrain->tasks.CurrentKey(), 0u);
  EXPECT_EQ(world.U().generation, 0u);
  EXPECT_TRUE(world.U().lists->install.empty());
  EXPECT_TRUE(world.NotInstalled().empty());
}

TEST(TrnUpdate, RenderAppendsVisibleChunkModels) {
  UpdateWorld world(3, 3, 8, 1);
  float camera[3];
  world.CameraOverCell(48, 48, camera);  // chunk (1, 1)
  TrnSetWorkLevel(world.terrain, 2);
  world.Frame(camera);
  TArray<HHandle> models;
  TrnRender(world.terrain, nullptr, &models);
  EXPECT_EQ(models.Count(), 9u);
  for (u32 i = 0; i < models.Count(); ++i)
    EXPECT_NE(models[i], nullptr);
  // Every chunk's drawn geoset holds its triangles: a ray down onto the
  // middle of the chunk meets them.
  for (CChunkIter it(&world.terrain->chunks, {0, 0, 3, 3}); !it.Done(); it.Next()) {
    const CChunk* c = it.Chunk();
    ASSERT_NE(c->geoset, nullptr);
    float dist = 1e9f;
    EXPECT_TRUE(GrGeosetIntersectRay(c->geoset, {c->west + 1500, c->north - 1500, -5000},
                                     {0, 0, 1}, 0, &dist))
        << it.Coord().x << "," << it.Coord().y;
  }
  // Only the camera's row, columns cx - 1 and cx.
  u32 rows[TRN_VIS_ROWS] = {};
  rows[TRN_MAX_RADIUS] = (1u << 11) | (1u << 12);
  models.SetCount(0);
  TrnRender(world.terrain, rows, &models);
  EXPECT_EQ(models.Count(), 2u);
  EXPECT_EQ(models[0], world.terrain->chunks.GetChunk({0, 1})->model);
  EXPECT_EQ(models[1], world.terrain->chunks.GetChunk({1, 1})->model);
}

// The debug display: while the flag is set every drawn chunk carries a
// model of ribbons along its north and west edges, and the chunks one in
// from the grid's border add one along their middle row or column; clearing
// the flag removes them at the next render.
TEST(TrnUpdate, DebugRibbonsFollowTheDebugFlag) {
  // Flat ground at -100 over 5 x 5 chunks.
  CTerrain* t = TrnCreate({0, 0, 5 * 3072.0f, 5 * 3072.0f}, 0);
  t->update->viewRadius = 8;
  TrnSetWorkLevel(t, 2);
  const float camera[3] = {7680, 7680, -500};
  TrnUpdate(t, camera, camera, 1);
  Flush(t);
  TArray<HHandle> models;
  TrnRender(t, nullptr, &models);
  ASSERT_EQ(models.Count(), 25u);

  TrnToggleDebug(t);
  models.SetCount(0);
  TrnRender(t, nullptr, &models);
  EXPECT_EQ(models.Count(), 50u);
  // A ray straight down 6 units beside a ribbon's line meets the tent's
  // side halfway between its base (50 above the ground) and its ridge.
  const auto hits = [](HHandle model, float x, float y) {
    float nearest = 1e9f;
    const bool hit = GrModelIntersectRay(model, {x, y, -5000}, {0, 0, 1}, 0, &nearest, 0);
    return hit && std::fabs(nearest - 4875.0f) < 0.5f;
  };
  struct Case {
    u32 x, y, submodels;
    bool middleRow, middleColumn;
  } cases[] = {
      {1, 1, 3, true, true},   {3, 3, 3, true, true},    {2, 1, 2, true, false},
      {1, 2, 2, false, true},  {2, 2, 1, false, false},  {0, 1, 1, false, false},
      {1, 0, 1, false, false}, {4, 3, 1, false, false},  {3, 4, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chunk " << c.x << "," << c.y);
    const CChunk* chunk = t->chunks.GetChunk({c.x, c.y});
    ASSERT_NE(chunk->debugModel, nullptr);
    u32 count = 0;
    IGrModelGetSubmodels(IGrModelFromHandle(chunk->debugModel), &count);
    EXPECT_EQ(count, c.submodels);
    EXPECT_TRUE(hits(chunk->debugModel, chunk->west + 1000, chunk->north - 6));
    EXPECT_TRUE(hits(chunk->debugModel, chunk->west + 6, chunk->north - 1000));
    EXPECT_EQ(hits(chunk->debugModel, chunk->west + 1000, chunk->north - 1536 - 6), c.middleRow);
    EXPECT_EQ(hits(chunk->debugModel, chunk->west + 1536 + 6, chunk->north - 1000),
              c.middleColumn);
  }
  // Kept from frame to frame, gone after the flag is cleared.
  const HHandle kept = t->chunks.GetChunk({1, 1})->debugModel;
  models.SetCount(0);
  TrnRender(t, nullptr, &models);
  EXPECT_EQ(t->chunks.GetChunk({1, 1})->debugModel, kept);
  TrnToggleDebug(t);
  models.SetCount(0);
  TrnRender(t, nullptr, &models);
  EXPECT_EQ(models.Count(), 25u);
  EXPECT_EQ(t->chunks.GetChunk({1, 1})->debugModel, nullptr);
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
