#include "engine/map/terrain/trnbox.h"

#include <vector>

#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntest_util.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnChain, InlineValuesThenBlocksOfSixteen) {
  CChainStore store;
  store.Init();
  CChain chain;
  chain.Init(&store);
  struct Case {
    u32 count, blocksUsed;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {20, 1}, {21, 2}, {1024, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<u16> values(c.count);
    for (u32 i = 0; i < c.count; ++i)
      values[i] = static_cast<u16>(i * 7 + 1);
    chain.Assign(values.data(), c.count);
    EXPECT_EQ(store.Count() - 1 - store.FreeCount(), c.blocksUsed);
    std::vector<u16> read;
    chain.ForEach([&](u16 v) { read.push_back(v); });
    EXPECT_EQ(read, values);
    chain.Reset();
    EXPECT_EQ(store.Count() - 1, store.FreeCount());  // every block back
  }
}

TEST(TrnChain, MoveTakesBlocksAndRecyclesNeverHandsOutZero) {
  CChainStore store;
  store.Init();
  CChain a, b;
  a.Init(&store);
  b.Init(&store);
  std::vector<u16> values(40, 3);
  a.Assign(values.data(), 40);
  b.MoveFrom(&a);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(b.Count(), 40u);
  EXPECT_NE(b.Head(), 0);
  b.Reset();
  u32 count = store.Count();
  u16 head = store.Alloc(16 * 3);
  EXPECT_NE(head, 0);
  EXPECT_EQ(store.Count(), count);  // recycled, not appended
  store.Free(head);
}

TEST(TrnChain, StoreStopsAtItsLimit) {
  CChainStore store;
  store.Init();
  for (u32 i = 1; i < CChainStore::MAX_BLOCKS; ++i)
    ASSERT_EQ(store.Alloc(1), i);
  EXPECT_ASSERT(store.Alloc(1), "m_chunkBuffer.Count() < (1 << 16) - 1");
}

class TrnBoxDataTest : public testing::Test {
 protected:
  void SetUp() override { terrain = TrnCreate({0, 0, 3072 * 2, 3072}, 0); }
  void TearDown() override { TrnDestroy(terrain); }
  CChunk* Built(u32 x, u32 y) {
    CChunk* c = terrain->chunks.GetOrCreateChunk({x, y});
    SetPosition(terrain, c, {x, y});
    ComputeBoxPeaks(terrain, c);
    ComputeBoxErrors(terrain, c);
    return c;
  }
  CTerrain* terrain;
};

TEST_F(TrnBoxDataTest, FlatBoxesHaveNoErrorAndBigBumpsSaturate) {
  CChunk* c = Built(0, 0);
  for (u32 b = 0; b < SPLITTABLE_BOXES; ++b)
    ASSERT_EQ(c->boxData->errors[b], 0) << b;
  // One spike in the middle of box 85 (cells 0..2 at the north-west corner).
  terrain->mapMgr.heights.At(1, 1) = -100.0f - 20000.0f;
  ComputeBoxErrors(terrain, c);
  EXPECT_EQ(c->boxData->errors[85], 255);
  EXPECT_EQ(c->boxData->errors[0] > 0, true);
  EXPECT_EQ(c->boxData->errors[340], 0);  // far away from the spike
  ComputeBoxPeaks(terrain, c);
  EXPECT_EQ(c->boxData->peaks[85], TrnVertexNumber(1, 1));
  EXPECT_EQ(c->boxData->peaks[0], TrnVertexNumber(1, 1));
  EXPECT_FLOAT_EQ(c->lowest, -20100.0f);
  EXPECT_FLOAT_EQ(c->highest, -100.0f);
}

TEST_F(TrnBoxDataTest, NormalsUseTheVertexItselfAtTheBorder) {
  terrain->mapMgr.heights.At(64, 10) = -196.0f;  // east border column
  TrnNormal inside = VertexNormal(terrain, 63, 10);
  EXPECT_FLOAT_EQ(inside.x, (-196.0f - -100.0f) / 96.0f);
  EXPECT_FLOAT_EQ(inside.z, -2.0f);
  TrnNormal border = VertexNormal(terrain, 64, 10);
  EXPECT_FLOAT_EQ(border.x, (-196.0f - -100.0f) / 96.0f);  // (own - west) / 96
  TrnNormal corner = VertexNormal(terrain, 0, 0);
  EXPECT_FLOAT_EQ(corner.x, 0.0f);
  EXPECT_FLOAT_EQ(corner.y, 0.0f);
}

TEST_F(TrnBoxDataTest, LodVerticesFollowTheVertexTable) {
  CChunk* c = Built(1, 0);
  terrain->mapMgr.heights.At(32 + 5, 7) = -333.0f;
  BuildLodVertices(terrain, c);
  const TrnLodVertex& v = terrain->update->scratch[TrnVertexNumber(5, 7)];
  EXPECT_FLOAT_EQ(v.pos[0], 3072.0f + 5 * 96.0f);
  EXPECT_FLOAT_EQ(v.pos[1], 3072.0f - 7 * 96.0f);
  EXPECT_FLOAT_EQ(v.pos[2], -333.0f);
  EXPECT_FLOAT_EQ(v.uv[0], TrnTables().texCoord[5]);
  // The same chunk again keeps the scratch array as it is.
  terrain->mapMgr.heights.At(32 + 5, 7) = 0.0f;
  BuildLodVertices(terrain, c);
  EXPECT_FLOAT_EQ(terrain->update->scratch[TrnVertexNumber(5, 7)].pos[2], -333.0f);
}

TEST_F(TrnBoxDataTest, FullDetailMeshHasFourVerticesPerCell) {
  CChunk* c = Built(0, 0);
  terrain->mapMgr.heights.At(3, 2) = -150.0f;
  BuildFullDetailMesh(terrain, c);
  const TrnFullVertex* v = terrain->update->fullDetail.get();
  // Cell (2, 1) is k = 34; its south-east corner is vertex (3, 2).
  const TrnFullVertex& se = v[4 * 34 + 3];
  EXPECT_FLOAT_EQ(se.pos[0], 3 * 96.0f);
  EXPECT_FLOAT_EQ(se.pos[1], 3072.0f - 2 * 96.0f);
  EXPECT_FLOAT_EQ(se.pos[2], -150.0f);
  EXPECT_FLOAT_EQ(se.chunkUv[0], 3 / 32.0f);
  std::vector<u16> indices(6144);
  BuildFullDetailIndices(indices.data());
  EXPECT_EQ(std::vector<u16>(indices.begin() + 6 * 34, indices.begin() + 6 * 35),
            (std::vector<u16>{136, 137, 138, 138, 137, 139}));
}

}  // namespace
}  // namespace ITerrain
