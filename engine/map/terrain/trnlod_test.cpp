#include "engine/map/terrain/trnlod.h"

#include <cmath>
#include <numeric>
#include <set>
#include <vector>

#include "engine/map/terrain/trntest_util.h"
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

// Vertices (global vertex coordinates) and triangles a chunk draws.
// A full-detail chunk draws every cell as two unit triangles: only its
// boundary matters to its neighbours, so it is not listed triangle by
// triangle.
struct DrawnChunk {
  bool fullDetail = false;
  std::vector<std::array<TrnVertexXY, 3>> triangles;
};

DrawnChunk Drawn(const CChunk* c) {
  const TrnTableSet& t = TrnTables();
  DrawnChunk out;
  u32 bx = c->x * 32, by = c->y * 32;
  if (c->FlagTest(CHUNK_FLAG_FULL_DETAIL)) {
    out.fullDetail = true;
    return out;
  }
  out.triangles.reserve(c->indices.size() / 3);
  for (size_t i = 0; i + 2 < c->indices.size(); i += 3) {
    std::array<TrnVertexXY, 3> tri;
    for (u32 k = 0; k < 3; ++k) {
      TrnXY v = t.vertCoord[c->indices[i + k]];
      tri[k] = {bx + v.x, by + v.y};
    }
    out.triangles.push_back(tri);
  }
  return out;
}

// Checks that the drawn surface of all built chunks is watertight: each
// chunk is covered exactly once, no vertex lies inside another triangle's
// edge (within a chunk or across a chunk edge), and neighbouring chunks use
// the same vertices along their shared edge. Returns the faults found.
std::vector<std::string> FindCracks(const CTerrain* terrain) {
  std::vector<std::string> faults;
  const u32 w = terrain->dims.x + 1, h = terrain->dims.y + 1;
  std::vector<u8> used(static_cast<size_t>(w) * h, 0);
  std::vector<DrawnChunk> drawn(terrain->gridDims.x * terrain->gridDims.y);
  // Per chunk and side: the set of used vertex positions along that side.
  auto chunkAt = [&](u32 x, u32 y) { return terrain->chunks.GetChunk({x, y}); };
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      const CChunk* c = chunkAt(cx, cy);
      if (!c || !c->IsBuilt())
        continue;
      DrawnChunk& d = drawn[cy * terrain->gridDims.x + cx];
      d = Drawn(c);
      if (d.fullDetail) {
        for (u32 i = 0; i <= 32; ++i) {
          used[static_cast<size_t>(cy * 32) * w + cx * 32 + i] = 1;
          used[static_cast<size_t>(cy * 32 + 32) * w + cx * 32 + i] = 1;
          used[static_cast<size_t>(cy * 32 + i) * w + cx * 32] = 1;
          used[static_cast<size_t>(cy * 32 + i) * w + cx * 32 + 32] = 1;
        }
        continue;
      }
      long long twiceArea = 0;
      for (auto& tri : d.triangles) {
        long long ax = tri[1].x - (long long)tri[0].x, ay = tri[1].y - (long long)tri[0].y;
        long long bx = tri[2].x - (long long)tri[0].x, by = tri[2].y - (long long)tri[0].y;
        twiceArea += std::llabs(ax * by - ay * bx);
        for (auto& v : tri)
          used[static_cast<size_t>(v.y) * w + v.x] = 1;
      }
      if (twiceArea != 2 * 32 * 32)
        faults.push_back("chunk " + std::to_string(cx) + "," + std::to_string(cy) +
                         " covers twice-area " + std::to_string(twiceArea));
    }
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx)
      for (auto& tri : drawn[cy * terrain->gridDims.x + cx].triangles)
        for (u32 k = 0; k < 3; ++k) {
          TrnVertexXY a = tri[k], b = tri[(k + 1) % 3];
          int dx = int(b.x) - int(a.x), dy = int(b.y) - int(a.y);
          int g = std::max(std::abs(dx), std::abs(dy));  // edges are axis-parallel or diagonal
          for (int s = 1; s < g; ++s) {
            u32 x = u32(int(a.x) + dx / g * s), y = u32(int(a.y) + dy / g * s);
            if (used[static_cast<size_t>(y) * w + x]) {
              faults.push_back("vertex " + std::to_string(x) + "," + std::to_string(y) +
                               " splits an edge of chunk " + std::to_string(cx) + "," +
                               std::to_string(cy));
              if (faults.size() > 20)
                return faults;
            }
          }
        }
  // Shared-edge vertices of neighbouring chunks (east and south pairs):
  // per chunk and side, which of the 33 positions along it are used.
  std::vector<std::array<std::array<bool, 33>, 4>> sides(drawn.size());
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      auto& s = sides[cy * terrain->gridDims.x + cx];
      for (auto& side : s)
        side.fill(drawn[cy * terrain->gridDims.x + cx].fullDetail);
      for (auto& tri : drawn[cy * terrain->gridDims.x + cx].triangles)
        for (auto& v : tri) {
          u32 lx = v.x - cx * 32, ly = v.y - cy * 32;
          if (lx == 0)
            s[DIR_WEST][ly] = true;
          if (lx == 32)
            s[DIR_EAST][ly] = true;
          if (ly == 0)
            s[DIR_NORTH][lx] = true;
          if (ly == 32)
            s[DIR_SOUTH][lx] = true;
        }
    }
  auto built = [&](u32 x, u32 y) {
    const CChunk* c = chunkAt(x, y);
    return c && c->IsBuilt();
  };
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      if (!built(cx, cy))
        continue;
      const u32 i = cy * terrain->gridDims.x + cx;
      if (cx + 1 < terrain->gridDims.x && built(cx + 1, cy) &&
          sides[i][DIR_EAST] != sides[i + 1][DIR_WEST])
        faults.push_back("east edge of chunk " + std::to_string(cx) + "," + std::to_string(cy));
      if (cy + 1 < terrain->gridDims.y && built(cx, cy + 1) &&
          sides[i][DIR_SOUTH] != sides[i + terrain->gridDims.x][DIR_NORTH])
        faults.push_back("south edge of chunk " + std::to_string(cx) + "," + std::to_string(cy));
    }
  return faults;
}

// A camera that circles over the terrain, dips close to the ground and
// climbs away again.
void CameraAt(const CTerrain* terrain, u32 frame, u32 frames, float out[3]) {
  float a = 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames);
  float cx = (terrain->mapRect.x0 + terrain->mapRect.x1) / 2;
  float cy = (terrain->mapRect.y0 + terrain->mapRect.y1) / 2;
  float rx = (terrain->mapRect.x1 - terrain->mapRect.x0) * 0.45f;
  float ry = (terrain->mapRect.y1 - terrain->mapRect.y0) * 0.45f;
  out[0] = cx + rx * std::cos(a) * std::cos(3 * a);
  out[1] = cy + ry * std::sin(a);
  out[2] = -300.0f - 4000.0f * (1 + std::sin(5 * a));
}

TEST(TrnLod, CameraPathLeavesNoCracks) {
  // Lower texture quality splits the camera's chunks fully; from 2 on they
  // use the full-detail mesh.
  for (u32 quality : {1u, 3u}) {
    SCOPED_TRACE(quality);
    LodWorld world(6, 5, quality);
    const u32 frames = 600;
    float camera[3];
    CameraAt(world.terrain, 0, frames, camera);
    world.BuildAll(camera);
    u32 changedFrames = 0;
    for (u32 f = 0; f < frames; ++f) {
      CameraAt(world.terrain, f, frames, camera);
      // A frame that installs nothing draws what the previous one drew.
      if (world.Frame(camera) == 0)
        continue;
      ++changedFrames;
      std::vector<std::string> faults = FindCracks(world.terrain);
      ASSERT_TRUE(faults.empty()) << "frame " << f << ": " << faults[0] << " (" << faults.size()
                                  << " faults)";
      for (CChunkIter it(&world.terrain->chunks, {0, 0, 6, 5}); !it.Done(); it.Next())
        EXPECT_EQ(it.Chunk()->splitsToBeSent, 0) << "frame " << f;
    }
    EXPECT_GT(changedFrames, frames / 4);
  }
}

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
