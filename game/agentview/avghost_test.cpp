#include "game/agentview/avghost.h"

#include <cmath>
#include <limits>

#include "engine/model/mdltest_fixture.h"
#include "game/agentview/avtrigger.h"
#include "tools/testing/qvtest.h"

namespace {

// Ghost models on the recording device: a one-second sequence (id 1), and
// the same with a lightning that takes 0.5 s to die out.
class GhostTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    plain = Create(Put(u"/game/plain.mdl", MdlTestFile(MdlTestGeometry({MdlTestTriangle()}),
                                                       MdlTestSkeleton())));
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangle()});
    MdlGeometryOut::Lightning l;
    l.lifetime[0] = l.lifetime[1] = 0.5f;
    l.bolts.resize(1);
    l.simpleBolts.resize(1);
    g.lightnings = {l};
    fading = Create(Put(u"/game/fading.mdl", MdlTestFile(g, MdlTestSkeleton())));
  }
  void TearDown() override {
    GhostShutdown();
    IAvTriggerShutdown();
    ModelFixture::TearDown();
  }
  void Collect() {
    TArray<HHandle> list;
    GhostCollect(0, &list);
  }
  HModel plain = nullptr, fading = nullptr;
};

TEST_F(GhostTest, LifeZeroLastsTheSequenceAndThenEnds) {
  Ghost* g = GhostCreateFromModel(plain, 1, 0, {1, 2, 3}, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(GhostGetModel(g), plain) << "a handle of its own";
  IAvTriggerAdvance(0.99);
  EXPECT_EQ(GhostActiveCount(), 1u);
  IAvTriggerAdvance(0.02);
  EXPECT_EQ(GhostActiveCount(), 0u);
  EXPECT_EQ(GhostDestroyedCount(), 1u);
  EXPECT_EQ(GhostFreeCount(), 0u) << "the record waits for the next collection";
  Collect();
  EXPECT_EQ(GhostFreeCount(), 1u);
  // The freed record is taken again.
  Ghost* again = GhostCreateFromModel(plain, 1, std::numeric_limits<float>::infinity(), {}, 0);
  EXPECT_EQ(again, g);
  EXPECT_EQ(GhostFreeCount(), 0u);
}

TEST_F(GhostTest, AnEndlessGhostStaysAndAFadingOneFadesFirst) {
  GhostCreateFromModel(plain, 1, std::numeric_limits<float>::infinity(), {}, 0);
  Ghost* f = GhostCreateFromModel(fading, 1, 0.5f, {}, 0);
  IAvTriggerAdvance(0.5);
  EXPECT_EQ(GhostActiveCount(), 2u);
  EXPECT_NE(GhostGetFlags(f) & GHOST_FLAG_FADING, 0u);
  IAvTriggerAdvance(0.49);
  EXPECT_EQ(GhostActiveCount(), 2u);
  IAvTriggerAdvance(0.02);
  EXPECT_EQ(GhostActiveCount(), 1u) << "the endless one stays";
  IAvTriggerAdvance(1000);
  EXPECT_EQ(GhostActiveCount(), 1u);
}

TEST_F(GhostTest, EndCallbacksDestroyingAndWaterEffects) {
  static u32 ended = 0;
  ended = 0;
  Ghost* g = GhostCreateFromModel(plain, 1, std::numeric_limits<float>::infinity(), {},
                                  GHOST_FLAG_WATER_EFFECT);
  GhostSetEndCallback(g, [](Ghost*) { ++ended; });
  GhostFollowAgent(g, 7);
  EXPECT_EQ(GhostFindByAgent(7), g);
  EXPECT_NE(GhostGetFlags(g) & GHOST_FLAG_FOLLOW_AGENT, 0u);
  GhostEnd(g, 0);
  EXPECT_EQ(GhostFindByAgent(7), nullptr) << "an ending ghost leaves the water list";
  IAvTriggerAdvance(0.01);
  EXPECT_EQ(ended, 1u);
  EXPECT_EQ(GhostActiveCount(), 0u);
  // Destroying twice, or a ghost no longer active, does nothing more.
  GhostDestroy(g);
  EXPECT_EQ(GhostDestroyedCount(), 1u);
  // A following ghost whose agent has no view keeps its place and is drawn.
  Ghost* h = GhostCreateFromModel(plain, 1, std::numeric_limits<float>::infinity(), {5, 6, 7}, 0);
  GhostFollowAgent(h, 99);
  TArray<HHandle> list;
  EXPECT_TRUE(GhostCollect(0, &list));
  EXPECT_EQ(GhostGetPosition(h).x, 5.0f);
}

}  // namespace
