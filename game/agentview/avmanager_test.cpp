#include <cmath>

#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/agentview/avtest_util.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

// The controlled agent is a character view at the origin facing +x; the
// candidates are gadget views, so the cycle filter leaves it out.
class AgentCycleTest : public AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    m_controlled = AddView(1, 0, 0, AV_KIND_CHAR);
    AvSetControlledAgent(1);
  }
  CTestView* m_controlled = nullptr;
};

TEST_F(AgentCycleTest, NearestRefusesTheLimitNextAcceptsIt) {
  AddView(2, 4500, 0);  // straight ahead: score exactly 4500
  EXPECT_EQ(ManagerCycleNearest(AV_KIND_GADGET), nullptr);
  CAgentData* next = ManagerCycleNext(AV_KIND_GADGET);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_agent, 2u);
}

TEST_F(AgentCycleTest, EqualScoresNearestTakesLowerNextHigher) {
  AddView(7, 0, 1000);
  AddView(4, 0, -1000);
  EXPECT_EQ(ManagerCycleNearest(AV_KIND_GADGET)->m_agent, 4u);
  ManagerCycleReset();
  EXPECT_EQ(ManagerCycleNext(AV_KIND_GADGET)->m_agent, 7u);
}

TEST_F(AgentCycleTest, NextVisitsByIncreasingScoreAndWraps) {
  AddView(5, 300, 0);
  AddView(3, 100, 0);
  AddView(9, 200, 0);
  std::vector<u32> order;
  for (int i = 0; i < 5; ++i)
    order.push_back(ManagerCycleNext(AV_KIND_GADGET)->m_agent);
  EXPECT_EQ(order, (std::vector<u32>{3, 9, 5, 3, 9}));
  std::vector<u32> back;
  for (int i = 0; i < 2; ++i)
    back.push_back(ManagerCyclePrevious(AV_KIND_GADGET)->m_agent);
  EXPECT_EQ(back, (std::vector<u32>{3, 5}));
}

TEST_F(AgentCycleTest, PenaltyAndAngleEnterTheScore) {
  CTestView* ahead = AddView(2, 1000, 0);
  AddView(3, -900, 0);  // behind: +10
  ahead->penalty = 1;   // +750
  EXPECT_EQ(ManagerCycleNearest(AV_KIND_GADGET)->m_agent, 3u);
}

TEST_F(AgentCycleTest, DestroyingTheCurrentMovesToTheNextVisited) {
  AddView(3, 100, 0);
  CTestView* second = AddView(4, 200, 0);
  ManagerCycleNext(AV_KIND_GADGET);
  ManagerCycleNext(AV_KIND_GADGET);
  ManagerCycleNext(AV_KIND_GADGET);  // wraps to 3; the list is now 4, 3
  EXPECT_EQ(ManagerCycleCurrent()->m_agent, 3u);
  ManagerDestroyAgent(ManagerFindAgent(3));
  EXPECT_EQ(ManagerCycleCurrent(), second);
}

TEST_F(AgentViewTest, CycleWithoutControlledViewReturnsNull) {
  AddView(2, 100, 0);
  EXPECT_EQ(ManagerCycleNearest(AV_KIND_GADGET), nullptr);
  EXPECT_EQ(ManagerCycleNext(AV_KIND_GADGET), nullptr);
  EXPECT_EQ(ManagerCyclePrevious(AV_KIND_GADGET), nullptr);
  EXPECT_EQ(ManagerCycleOnScreen(AV_KIND_GADGET, true), nullptr);
}

// The camera looks along +x from x = -1000, 50 units above the ground.
class AgentScreenTest : public AgentCycleTest {
 protected:
  void SetUp() override {
    AgentCycleTest::SetUp();
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    // A quarter turn across: the rectangle lies at the far plane.
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-10000, -10000, 10000, 10000}, 10000);
    GrTransformLookAt(GR_TRANSFORM_VIEW, m_eye, {0, 0, -50}, {0, 0, -1});
    AvSetCamera(m_eye, {0, 0, -50});
  }
  void Collect() {
    TArray<HHandle> list;
    int first = 0, count = 0;
    AvCollectRender(0.016f, &list, &first, &count);
  }
  Coord3f m_eye = {-1000, 0, -50};
};

TEST_F(AgentScreenTest, PickIgnoresHitsNearerThanTheControlledView) {
  AddView(2, -500, 0);  // between the camera and the controlled view
  Collect();
  const float centre[2] = {0, 0};
  EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, centre), nullptr);
  AddView(3, 500, 0);
  Collect();
  CAgentData* picked = ManagerPickAgent(AV_KIND_GADGET, centre);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->m_agent, 3u);
  EXPECT_TRUE(picked->m_flags & AV_FLAG_HOVER_CANDIDATE);
}

TEST_F(AgentScreenTest, OnScreenRightwardsFromTheRightmostWraps) {
  // Seen from the camera (up is -z), -y is to the right.
  AddView(2, 500, 300);
  AddView(3, 500, 0);
  AddView(4, 500, -300);
  std::vector<u32> seen;
  for (int i = 0; i < 4; ++i) {
    CAgentData* v = ManagerCycleOnScreen(AV_KIND_GADGET, true);
    ASSERT_NE(v, nullptr);
    seen.push_back(v->m_agent);
  }
  // From the centre the only one to the right is 4, the rightmost; from
  // there rightwards wraps to the leftmost, 2, then goes on through 3.
  EXPECT_EQ(seen, (std::vector<u32>{4, 2, 3, 4}));
  AddView(5, 500, 20000);  // far off screen to the left: never chosen
  EXPECT_EQ(ManagerCycleOnScreen(AV_KIND_GADGET, false)->m_agent, 3u);
}

}  // namespace
