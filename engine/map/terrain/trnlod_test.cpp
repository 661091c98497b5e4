#include "engine/map/terrain/trnlod.h"

#include <cmath>
#include <numeric>
#include <set>
#include <vector>

#include "engine/map/terrain/trncrack_test_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// A terrain whose chunks are all built and driven through the level-of-detail
// steps frame by frame, as the update manager does when its budget is large.
class LodWorld {
 public:
  LodWorld(u32 chunksX, u32 chunksY, u32 texQuality) {
    TrnSetPref(2, static_cast<s32>(texQuality));
    terrain = TrnTestHillyTerrain(chunksX * 32, chunksY * 32);
    TrnSetPref(2, 2);
  }
  ~LodWorld() { TrnDestroy(terrain); }

  void BuildAll(const float camera[3]) {
    for (CChunkIter it(&terrain->chunks, {0, 0, terrain->gridDims.x, terrain->gridDims.y});
         !it.Done(); it.Next())
      Build(it.Coord(), camera);
  }

  void Build(TrnChunkCoord coord, const float camera[3]) {
    CChunk* c = terrain->chunks.GetOrCreateChunk(coord);
    SetPosition(terrain, c, coord);
    LinkNeighbours(terrain, c);
    u32 x = coord.x * 32, y = coord.y * 32;
    c->cornerHeights[0] = terrain->Height(x, y);
    c->cornerHeights[1] = terrain->Height(x + 32, y);
    c->cornerHeights[2] = terrain->Height(x, y + 32);
    c->cornerHeights[3] = terrain->Height(x + 32, y + 32);
    ChunkUpdateLevel(c, terrain, camera[0], camera[1]);
    c->flags |= CHUNK_FLAG_BUILT;
    ComputeBoxPeaks(terrain, c);
    ComputeBoxErrors(terrain, c);
    c->flags &= ~CHUNK_FLAG_BOX_DATA_MISSING;
  }

  void Release(TrnChunkCoord coord) {
    CChunk* c = terrain->chunks.GetChunk(coord);
    UnlinkNeighbours(c);
    terrain->chunks.ReleaseChunk(coord);
  }

  // One frame: new levels, predecimation of every built chunk, the decimate
  // phases and the install of everything they produced. Returns the number
  // of chunks installed.
  size_t Frame(const float camera[3]) {
    for (CChunkIter it(&terrain->chunks, {0, 0, terrain->gridDims.x, terrain->gridDims.y});
         !it.Done(); it.Next()) {
      CChunk* c = it.Chunk();
      if (!c || !c->IsBuilt())
        continue;
      ChunkUpdateLevel(c, terrain, camera[0], camera[1]);
      Predecimate(c, camera, &lists.triangulate);
    }
    TrnLodDecimate(terrain, &lists);
    for (TrnChunkCoord coord : lists.install)
      if (CChunk* c = terrain->chunks.GetChunk(coord))
        InstallChunkIndices(c);
    size_t installed = lists.install.size();
    lists.install.clear();
    return installed;
  }

  CTerrain* terrain;
  TrnLodLists lists;
};

// Chunks that leave and re-enter (released, reused from the free list and
// rebuilt) match their neighbours again.
TEST(TrnLod, RebuiltChunksMatchTheirNeighbours) {
  LodWorld world(4, 4, 1);
  float camera[3] = {world.terrain->mapRect.x0 + 4000, world.terrain->mapRect.y1 - 4000, -500};
  world.BuildAll(camera);
  world.Frame(camera);
  ASSERT_TRUE(FindCracks(world.terrain).empty());
  for (u32 round = 0; round < 3; ++round) {
    TrnChunkCoord coord{1 + round % 2, 1 + round / 2};
    world.Release(coord);
    camera[0] += 1500;
    world.Frame(camera);
    world.Build(coord, camera);
    world.Frame(camera);
    std::vector<std::string> faults = FindCracks(world.terrain);
    EXPECT_TRUE(faults.empty()) << faults[0];
  }
  EXPECT_GE(world.terrain->chunks.FreeRecords(), 0u);
}

TEST(TrnLod, FarCameraLeavesFlatChunksAsTwoTriangles) {
  CTerrain* terrain = TrnCreate({0, 0, 3072 * 2, 3072 * 2}, 0);
  float camera[3] = {1e6f, 1e6f, -1e5f};
  TrnLodLists lists;
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x) {
      CChunk* c = terrain->chunks.GetOrCreateChunk({x, y});
      SetPosition(terrain, c, {x, y});
      LinkNeighbours(terrain, c);
      c->flags |= CHUNK_FLAG_BUILT;
      ComputeBoxPeaks(terrain, c);
      ComputeBoxErrors(terrain, c);
      for (u32 b = 0; b < SPLITTABLE_BOXES; ++b)
        ASSERT_EQ(c->boxData->errors[b], 0);
    }
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x)
      Predecimate(terrain->chunks.GetChunk({x, y}), camera, &lists.triangulate);
  EXPECT_EQ(lists.triangulate.size(), 4u);  // never triangulated yet
  TrnLodDecimate(terrain, &lists);
  for (TrnChunkCoord coord : lists.install)
    InstallChunkIndices(terrain->chunks.GetChunk(coord));
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x) {
      CChunk* c = terrain->chunks.GetChunk({x, y});
      EXPECT_EQ(c->Current().leafCount, 1u);
      EXPECT_EQ(c->triangleCount, 2u);
      EXPECT_EQ(c->indices, (std::vector<u16>{1, 2, 0, 3, 0, 2}));
    }
  // Nothing changed: no chunk is queued again.
  lists.install.clear();
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x)
      Predecimate(terrain->chunks.GetChunk({x, y}), camera, &lists.triangulate);
  EXPECT_TRUE(lists.triangulate.empty());
  TrnDestroy(terrain);
}

TEST(TrnLod, CameraAtACornerSplitsDownToCells) {
  LodWorld world(1, 1, 1);
  CChunk* c;
  float camera[3] = {world.terrain->mapRect.x0, world.terrain->mapRect.y1, 0};
  world.BuildAll(camera);
  c = world.terrain->chunks.GetChunk({0, 0});
  c->flags &= ~CHUNK_FLAG_FULLY_SPLIT;  // judge the box errors, not the texture level
  camera[2] = world.terrain->Height(0, 0);
  Predecimate(c, camera, &world.lists.triangulate);
  // The corner box of size 2 is split into cells unless its errors allow more.
  EXPECT_TRUE(c->Current().IsBoxSplit(0));
  EXPECT_TRUE(c->Current().IsBoxSplit(85));
}

TEST(TrnLod, FullySplitMapHasEveryLeaf) {
  CChainStore store;
  store.Init();
  CBoxMap map;
  map.Init(&store);
  map.SetAllSplit();
  EXPECT_EQ(map.leafCount, 1024u);
  EXPECT_EQ(map.changeWord, 0xFFFFFFFFu);
  map.BuildLeafList();
  EXPECT_EQ(map.leaves.Count(), 1024u);
  // The leaves of a fully split chunk form one path of edge-sharing cells.
  const TrnTableSet& t = TrnTables();
  std::vector<u16> leaves;
  map.leaves.ForEach([&](u16 b) { leaves.push_back(b); });
  std::set<u16> unique(leaves.begin(), leaves.end());
  EXPECT_EQ(unique.size(), 1024u);
  for (size_t i = 1; i < leaves.size(); ++i) {
    int dx = std::abs(int(t.boxOrigin[leaves[i]].x) - int(t.boxOrigin[leaves[i - 1]].x));
    int dy = std::abs(int(t.boxOrigin[leaves[i]].y) - int(t.boxOrigin[leaves[i - 1]].y));
    ASSERT_EQ(dx + dy, 1) << i;
  }
  map.Destroy();
}

}  // namespace
}  // namespace ITerrain
