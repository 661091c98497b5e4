#include "engine/map/terrain/terrain.h"

#include <vector>

#include "base/rtl/log.h"
#include "engine/map/terrain/trntest_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnTerrain, AdjustRectRoundsToWholeChunksKeepingTheNorthWestCorner) {
  struct Case {
    float width, height;
    u32 cellsX, cellsY;
  } cases[] = {
      {0, 0, 64, 64},          {97, 3072, 32, 32},    {3072 * 3, 3100, 96, 32},
      {393216, 96 * 33, 4096, 64}, {96 * 47, 96 * 48.5f, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    TrnDims dims;
    TrnRectF rect;
    TrnAdjustRect({-500, 200, -500 + c.width, 200 + c.height}, &dims, &rect);
    EXPECT_EQ(dims.x, c.cellsX);
    EXPECT_EQ(dims.y, c.cellsY);
    EXPECT_FLOAT_EQ(rect.x0, -500);
    EXPECT_FLOAT_EQ(rect.y1, 200 + c.height);
    EXPECT_FLOAT_EQ(rect.x1, -500 + 96.0f * c.cellsX);
    EXPECT_FLOAT_EQ(rect.y0, 200 + c.height - 96.0f * c.cellsY);
  }
}

// Map rectangles come from map files: oversized or inverted ones are logged
// and limited instead of ending the program.
TEST(TrnTerrain, AdjustRectLimitsBadRectangles) {
  LogQueue* log = LogQueueCreate(0);
  TrnDims dims;
  TrnRectF rect;
  TrnAdjustRect({0, 0, 393217 + 96 * 32, 1e30f}, &dims, &rect);
  EXPECT_EQ(dims.x, 4096u);
  EXPECT_EQ(dims.y, 4096u);
  TrnAdjustRect({100, 100, 0, 0}, &dims, &rect);
  EXPECT_EQ(dims.x, 64u);
  u32 severity;
  u32 lines = 0;
  while (LogQueueGet(log, &severity))
    ++lines;
  EXPECT_EQ(lines, 4u);
  LogQueueDestroy(log);
}

TEST(TrnTerrain, CreateFillsDefaults) {
  CTerrain* t = TrnCreate({0, 0, 3072 * 2, 3072}, 0x20);
  EXPECT_EQ(t->type, TERRAIN_TYPE_CLIENT);
  EXPECT_EQ(t->dims.x, 64u);
  EXPECT_EQ(t->gridDims.x, 2u);
  EXPECT_EQ(t->gridDims.y, 1u);
  EXPECT_EQ(t->tex.unclampedLight, 1u);
  EXPECT_FLOAT_EQ(t->Height(10, 10), -100.0f);
  EXPECT_FLOAT_EQ(t->Height(64, 32), -100.0f);  // the border repeats its neighbour
  EXPECT_EQ(t->mapMgr.GetTileCount(), 1u);
  EXPECT_EQ(TrnGetTileFlags(t, 64, 32), 0u);
  EXPECT_EQ(t->mapMgr.intensity.At(5, 5), 255);  // 0.55 + 0.7 * sin 40 degrees
  for (u32 cx = 0; cx < 2; ++cx) {
    EXPECT_EQ(t->mapMgr.shadows.DataSize(cx, 0), 544u);
    EXPECT_EQ(t->mapMgr.shadows.Data(cx, 0), t->mapMgr.shadows.Data(0, 0));
  }
  EXPECT_EQ(t->chunks.GetChunk({1, 0}), nullptr);
  TrnDestroy(t);
}

TEST(TrnTerrain, DestroyWithoutTerrainReports) {
  EXPECT_ASSERT(TrnDestroy(nullptr), "terrain");
}

TEST(TrnTerrain, WalkStacksAreTakenOnce) {
  EXPECT_NE(TrnStackAcquire(0), nullptr);
  EXPECT_ASSERT(TrnStackAcquire(0), "!s_stack[index]");
  EXPECT_ASSERT(TrnStackAcquire(4), "index < ArrSize(s_stack)");
  TrnStackRelease(0);
  EXPECT_ASSERT(TrnStackRelease(0), "s_stack[index]");
}

TEST(TrnTerrain, PreferencesAndTheirBounds) {
  EXPECT_EQ(TrnGetPref(1), 1);
  EXPECT_EQ(TrnGetPref(2), 2);
  EXPECT_ASSERT(TrnGetPref(3), "No valid case for switch variable '\"Invalid pref\"'");
  TrnSetPref(2, 4);
  TrnSetPref(1, 3);
  EXPECT_EQ(TrnGetPref(2), 4);
  EXPECT_ASSERT(TrnSetPref(2, 5), "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
  EXPECT_ASSERT(TrnSetPref(1, 4), "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
  CTerrain* t = TrnCreate({0, 0, 0, 0}, 0);
  EXPECT_EQ(t->tex.texQuality, 4u);
  TrnSetPref(2, 1);
  TrnApplyPrefs(t);
  EXPECT_EQ(t->tex.texQuality, 1u);
  TrnSetPref(2, 2);
  TrnSetPref(1, 1);
  TrnDestroy(t);
}

// A new detail scale changes every chunk's level, so a given terrain must
// look at its chunks again even when the camera has not moved.
TEST(TrnTerrain, LodScaleMarksTheTerrainForReevaluation) {
  const float saved = TrnGetLodFactor();
  CTerrain* t = TrnCreate({0, 0, 3072 * 2, 3072}, 0);
  const struct {
    bool passTerrain;
    float scale, factor;
  } cases[] = {{false, 10.0f, 0.1f}, {true, 10.0f, 0.1f}, {true, 0.01f, 10.0f}, {true, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    t->update->flags &= ~UPDATE_FLAG_DIRTY;
    TrnSetLodScale(c.passTerrain ? t : nullptr, c.scale);
    EXPECT_EQ((t->update->flags & UPDATE_FLAG_DIRTY) != 0, c.passTerrain);
    EXPECT_NEAR(TrnGetLodFactor(), c.factor, c.factor * 0.01f);
  }
  TrnDestroy(t);
  TrnSetLodFactorForTest(saved);
}

TEST(TrnTerrain, ReleasedChunksAreReusedWithTheirBlocks) {
  CTerrain* t = TrnCreate({0, 0, 3072 * 3, 3072 * 3}, 0);
  CChunk* c = t->chunks.GetOrCreateChunk({2, 1});
  EXPECT_EQ(t->chunks.GetOrCreateChunk({2, 1}), c);
  EXPECT_EQ(c->flags, CHUNK_FLAG_NEVER_TRIANGULATED | CHUNK_FLAG_BOX_DATA_MISSING);
  const TrnBoxData* block = c->boxData.get();
  c->flags |= CHUNK_FLAG_BUILT;
  t->chunks.ReleaseChunk({2, 1});
  EXPECT_EQ(t->chunks.GetChunk({2, 1}), nullptr);
  EXPECT_TRUE(c->FlagTest(CHUNK_FLAG_DESTROYED));
  CChunk* again = t->chunks.GetOrCreateChunk({0, 2});
  EXPECT_EQ(again, c);
  EXPECT_EQ(again->boxData.get(), block);
  EXPECT_EQ(again->flags, CHUNK_FLAG_NEVER_TRIANGULATED | CHUNK_FLAG_BOX_DATA_MISSING);
  EXPECT_ASSERT(t->chunks.GetChunk({3, 0}), "coord.x < m_gridDims.x");
  EXPECT_ASSERT(t->chunks.ReleaseChunk({1, 1}), "chunk");
  u32 visited = 0;
  for (CChunkIter it(&t->chunks, {1, 1, 3, 3}); !it.Done(); it.Next())
    visited += it.Coord().x + 10 * it.Coord().y;
  EXPECT_EQ(visited, 1 + 10 + 2 + 10 + 1 + 20 + 2 + 20u);
  TrnDestroy(t);
}

// Texture level and geometry kind by the camera's distance from a chunk.
TEST(TrnTerrain, ChunkLevelFollowsTheCamera) {
  struct Case {
    u32 quality;
    float cameraX;  // chunk (1, 0) spans x 3072..6144
    s32 level;
    u32 result;
    bool fullDetail, fullySplit;
  } cases[] = {
      // quality 1: near chunks are fully split, never full-detail
      {1, 4000, 0, 2, false, true},
      {1, 6144 + 1535, 0, 0, false, true},
      {1, 6144 + 1536, 1, 2, false, false},
      {1, 6144 + 9000, 3, 2, false, false},
      // quality 3: level 0 is the full-detail mesh
      {3, 4000, 0, 1, true, true},
      {3, 6144 + 3071, 0, 0, true, true},
      {3, 6144 + 4072, 1, 1, false, false},
      {3, 6144 + 4072 + 3072, 2, 2, false, false},
      {3, 6144 + 4072 + 3072, 2, 0, false, false},
  };
  CTerrain* t = TrnCreate({0, 0, 3072 * 4, 3072}, 0);
  CChunk* c = t->chunks.GetOrCreateChunk({1, 0});
  SetPosition(t, c, {1, 0});
  u32 quality = 99;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cameraX);
    if (k.quality != quality) {
      quality = k.quality;
      t->tex.texQuality = quality;
      c->flags = 0;
      c->targetTexLevel = -1;
    }
    EXPECT_EQ(ChunkUpdateLevel(c, t, k.cameraX, 1000), k.result);
    EXPECT_EQ(c->targetTexLevel, k.level);
    EXPECT_EQ(c->FlagTest(CHUNK_FLAG_FULL_DETAIL), k.fullDetail);
    EXPECT_EQ(c->FlagTest(CHUNK_FLAG_FULLY_SPLIT), k.fullySplit);
  }
  TrnDestroy(t);
}

}  // namespace
}  // namespace ITerrain
