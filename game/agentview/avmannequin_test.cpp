// Mannequins and flags: records made on first use, the draw range, and
// flags shown as one endless ghost each.
#include "game/agentview/avmannequin.h"

#include "game/agentview/avghost.h"
#include "game/agentview/avtest_util.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

using MannequinTest = AgentViewTest;

TEST_F(MannequinTest, APlacementMakesTheRecordWithoutAFigure) {
  const float facing[2] = {0, 1};
  AvMannequinSetPlacement(3, {100, 200, 0}, facing);
  EXPECT_TRUE(IAvMannequinExists(3));
  EXPECT_FALSE(IAvMannequinExists(2)) << "the entries before stay empty";
  EXPECT_EQ(IAvMannequinModel(3), nullptr);
  AvMannequinDestroy(3);
  EXPECT_TRUE(IAvMannequinExists(3));
  AvMannequinDestroy(40);  // never used: ignored
  EXPECT_THROW(AvMannequinSetPlacement(64, {0, 0, 0}, facing), AssertFailure);
}

// The server may leave a slot of a mannequin's row empty (composite id 0):
// the figure is made without it.
TEST_F(MannequinTest, AnItemWithoutACompositeIsLeftOut) {
  const float facing[2] = {1, 0};
  AvMannequinSetPlacement(4, {0, 0, 0}, facing);
  const u32 ids[2] = {0, 0}, colours[2] = {0, 0}, variants[2] = {0, 1};
  EXPECT_NO_THROW(AvMannequinCreate(4, 0, 2, ids, colours, variants));
  AvMannequinDestroy(4);
}

TEST(MannequinRange, OnlyMannequinsWithin5000UnitsAreDrawn) {
  struct Case {
    Coord3f p;
    bool drawn;
  };
  const Case cases[] = {{{4999, 0, 0}, true}, {{5001, 0, 0}, false}, {{3000, 4000, 1}, false},
                        {{3000, 3999, 0}, true}, {{0, 0, -5001}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IAvMannequinInRange(c.p, {0, 0, 0}), c.drawn) << c.p.x << ", " << c.p.y;
}

TEST_F(MannequinTest, AFlagIsOneGhostAtItsLastPoint) {
  AvFlagAdd(2, {10, 20, 0});
  Ghost* first = IAvFlagGhost(2);
  ASSERT_NE(first, nullptr);
  AvFlagAdd(2, {30, 40, 0});
  Ghost* second = IAvFlagGhost(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GhostActiveCount(), 1u);
  EXPECT_FLOAT_EQ(GhostGetPosition(second).x, 30.0f);
  EXPECT_FLOAT_EQ(GhostGetPosition(second).y, 40.0f);
  // Endless: a long while later it is still there.
  for (int i = 0; i < 10; ++i)
    AvUpdate(60.0f);
  EXPECT_EQ(GhostActiveCount(), 1u);
  // While suspended a flag only goes.
  AvSuspend();
  AvFlagAdd(2, {50, 60, 0});
  EXPECT_EQ(IAvFlagGhost(2), nullptr);
  EXPECT_EQ(GhostActiveCount(), 0u);
  AvResume();
  AvFlagAdd(7, {0, 0, 0});
  EXPECT_NE(IAvFlagGhost(7), nullptr);
  AvFlagRemove(7);
  EXPECT_EQ(IAvFlagGhost(7), nullptr);
  AvFlagRemove(5);  // none: nothing
  EXPECT_THROW(AvFlagAdd(8, {0, 0, 0}), AssertFailure);
}

}  // namespace
