// Agent selection over views of a test kind (one that passes both
// automatic filters): the facing score, the hysteresis, the ranges of both
// modes, the marks and the remembered target.
#include "game/agentview/avselect.h"

#include <cmath>

#include "game/agentview/avapi.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avstreak.h"
#include "game/agentview/avtest_util.h"
#include "game/mission/missionint.h"

using namespace AvTest;

namespace {

constexpr u32 KIND = 0x800;  // in 0x1F808 and in 0x301FE80

TEST(SelectScore, AheadNearAndBehind) {
  struct Case {
    float d, c, score;
  };
  const Case cases[] = {
      {100, 1.0f, 0.93f},   // straight ahead at 100 units
      {100, -1.0f, 0.45f},  // the same agent behind the camera
      {100, 0.5f, 0.45f},   // 60 degrees off: no facing part
      {0, -1.0f, 1.0f},     // on the focus point
      {12499.997f, 1.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(IAvSelectFacingScore(c.d, c.c), c.score, 0.01f) << c.d << ", " << c.c;
}

// The distance straight ahead with the given score (scores fall with d).
float DistanceForScore(float score) {
  float lo = 0, hi = 12000;
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (lo + hi);
    (IAvSelectFacingScore(mid, 1.0f) > score ? lo : hi) = mid;
  }
  return 0.5f * (lo + hi);
}

class SelectTest : public AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    FrameRegisterMessage(m_frame, UI_MSG_AGENT_SELECTION_CHANGED);
  }
  CTestView* Add(u32 agent, float x, float y) { return AddView(agent, x, y, KIND); }
};

TEST_F(SelectTest, FacingAndNearestModesReachOnlySoFar) {
  struct Case {
    bool facing;
    float x, y;
    u32 chosen;
  };
  const Case cases[] = {
      {true, 1200, 0, 7},  {true, 1300, 0, 0},  // facing: 1250 units at most
      {true, 0, -1200, 0},                      // beside the camera: scores nothing
      {true, 600, -600, 7},                     // half ahead
      {false, 199, 0, 7},  {false, 201, 0, 0},  // nearest: 200 units at most
      {false, 0, 150, 7},
  };
  for (const Case& c : cases) {
    Add(7, c.x, c.y);
    ManagerUpdate(0.01f);
    AvSelectSetHighlightA(c.facing);
    AvSelectSetHighlightB(!c.facing);
    EXPECT_EQ(AvSelectGetAuto(), c.chosen) << c.facing << " " << c.x << ", " << c.y;
    AvSelectSetHighlightA(0);
    AvSelectSetHighlightB(0);
    EXPECT_EQ(AvSelectGetAuto(), 0u) << "both modes off";
    ManagerDestroyAgent(ManagerFindAgent(7));
  }
}

TEST_F(SelectTest, BothModesOffNeverChoose) {
  Add(3, 50, 0);
  for (int i = 0; i < 6; ++i)
    AvUpdate(0.05f);
  EXPECT_EQ(AvSelectGetAuto(), 0u);
  EXPECT_EQ(AvSelectGetTarget(), 0u);
}

TEST_F(SelectTest, TheCurrentTargetKeepsItsPlaceForAWhile) {
  struct Case {
    float rivalRatio;  // the rival's score over the current target's
    bool rivalFirst;   // the rival has the lower agent id
    bool timerRunning;
    bool rivalWins;
  };
  const Case cases[] = {
      {1.05f, false, true, false}, {1.05f, true, true, false},  // within 10 %
      {1.12f, false, true, true},  {1.12f, true, true, true},   // beyond it
      {1.05f, false, false, true},                              // the timer ran out
      {0.95f, false, false, false},
  };
  const float dA = 600;
  const float scoreA = IAvSelectFacingScore(dA, 1.0f);
  for (const Case& c : cases) {
    const u32 a = c.rivalFirst ? 9 : 4, b = c.rivalFirst ? 4 : 9;
    Add(a, dA, 0);
    ManagerUpdate(0.01f);
    AvSelectSetHighlightA(1);
    ASSERT_EQ(AvSelectGetAuto(), a);
    EXPECT_FLOAT_EQ(IAvSelectHysteresisTimer(), 0.2f);
    if (!c.timerRunning)
      IAvSelectTick(0.25f);  // also runs the update: nothing changes
    Add(b, DistanceForScore(scoreA * c.rivalRatio), 0);
    ManagerUpdate(0.01f);
    IAvSelectUpdateAuto();
    EXPECT_EQ(AvSelectGetAuto(), c.rivalWins ? b : a)
        << c.rivalRatio << " first " << c.rivalFirst << " timer " << c.timerRunning;
    AvSelectSetHighlightA(0);
    ManagerDestroyAgent(ManagerFindAgent(a));
    ManagerDestroyAgent(ManagerFindAgent(b));
    IAvSelectTick(1.0f);
  }
}

TEST_F(SelectTest, TheAutomaticUpdateRunsEverySecondFrame) {
  AvSelectSetHighlightB(1);
  Add(5, 50, 0);
  ManagerUpdate(0.01f);
  IAvSelectTick(0.01f);  // the first call updates
  EXPECT_EQ(AvSelectGetAuto(), 5u);
  ManagerDestroyAgent(ManagerFindAgent(5));
  EXPECT_EQ(AvSelectGetAuto(), 0u) << "a leaving agent is dropped at once";
  Add(6, 60, 0);
  ManagerUpdate(0.01f);
  IAvSelectTick(0.01f);
  EXPECT_EQ(AvSelectGetAuto(), 0u) << "the second call does not";
  IAvSelectTick(0.01f);
  EXPECT_EQ(AvSelectGetAuto(), 6u);
}

TEST_F(SelectTest, MarksFollowTheTargets) {
  CTestView* a = Add(2, 100, 0);
  CTestView* b = Add(3, 300, 0);
  ManagerUpdate(0.01f);
  AvSelectSetHighlightA(1);
  ASSERT_EQ(AvSelectGetAuto(), 2u);
  EXPECT_TRUE(a->m_flags & AV_FLAG_TARGETED);
  Msgs();
  // A manual target that is the automatic one shows no secondary ring.
  AvSelectSetManual(2);
  EXPECT_TRUE(a->m_flags & AV_FLAG_TARGETED);
  EXPECT_FALSE(a->m_flags & AV_FLAG_MARKED);
  // Another manual target: the automatic one gets the secondary ring.
  AvSelectSetManual(3);
  EXPECT_EQ(AvSelectGetTarget(), 3u);
  EXPECT_TRUE(b->m_flags & AV_FLAG_TARGETED);
  EXPECT_FALSE(a->m_flags & AV_FLAG_TARGETED);
  EXPECT_TRUE(a->m_flags & AV_FLAG_MARKED);
  AvSelectSetHover(3);
  EXPECT_TRUE(b->m_flags & AV_FLAG_HOVERED);
  AvSelectClear();
  EXPECT_EQ(AvSelectGetManual(), 0u);
  EXPECT_EQ(AvSelectGetHover(), 0u);
  EXPECT_EQ(AvSelectGetTarget(), 2u);
  EXPECT_FALSE(b->m_flags & (AV_FLAG_TARGETED | AV_FLAG_HOVERED));
  EXPECT_FALSE(a->m_flags & AV_FLAG_MARKED);
  u32 changes = 0;
  for (const UiMsg& m : Msgs())
    changes += m.id == UI_MSG_AGENT_SELECTION_CHANGED;
  EXPECT_EQ(changes, 3u) << "each change of targets is broadcast";
}

TEST_F(SelectTest, SuspendSavesTheManualTargetAndResumeGivesItBack) {
  Add(4, 100, 0);
  AvSelectSetManual(4);
  AvSuspend();
  EXPECT_EQ(AvSelectGetManual(), 0u);
  AvSelectSetManual(4);  // nothing while suspended
  EXPECT_EQ(AvSelectGetManual(), 0u);
  AvResume();
  EXPECT_EQ(AvSelectGetManual(), 4u);
  // The interface's names for the same pair.
  AvHideMarkers();
  AvHideMarkers();
  AvShowMarkers();
  EXPECT_EQ(AvSelectGetManual(), 0u) << "still hidden";
  AvShowMarkers();
  EXPECT_EQ(AvSelectGetManual(), 4u);
}

TEST_F(SelectTest, ARememberedTargetComesBackOutsideOutposts) {
  struct Case {
    u32 mapKind;
    bool reselected;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    IMissionGetState()->mapKind = c.mapKind;
    IAvMapInit();
    Add(8, 100, 0);
    AvSelectSetManual(8);
    IAvSelectOnAgentLeaving(8, true);
    ManagerDestroyAgent(ManagerFindAgent(8));
    EXPECT_EQ(AvSelectGetManual(), 0u);
    EXPECT_EQ(IAvSelectRemembered(), 8u);
    Add(8, 120, 0);
    IAvSelectOnAgentCreated(8);
    EXPECT_EQ(AvSelectGetManual(), c.reselected ? 8u : 0u) << "map kind " << c.mapKind;
    AvSelectClear();
    ManagerDestroyAgent(ManagerFindAgent(8));
  }
  IMissionGetState()->mapKind = MISSION_MAPS;
}

TEST_F(SelectTest, CycleAndPickResultsBecomeTheManualTarget) {
  Add(2, 100, 0);
  EXPECT_EQ(AvSelectNext(KIND), 0u) << "no controlled agent to cycle from";
  const float screen[2] = {0.9f, 0.9f};
  EXPECT_EQ(AvPickAgentAtPoint(KIND, screen), 0u);
}

TEST_F(SelectTest, TheMoveTargetCursorShowsForASecond) {
  AvSelectShowMoveTarget({100, 50, 0});
  EXPECT_EQ(GhostActiveCount(), 1u);
  AvSelectShowMoveTarget({200, 50, 0});  // the previous one goes at once
  EXPECT_EQ(GhostActiveCount(), 1u);
  EXPECT_FLOAT_EQ(GhostGetPosition(IAvSelectMoveTarget()).x, 200.0f);
  AvUpdate(0.5f);
  EXPECT_NE(IAvSelectMoveTarget(), nullptr);
  AvUpdate(0.6f);
  EXPECT_EQ(IAvSelectMoveTarget(), nullptr) << "its end tells the selection";
  AvSuspend();
  AvSelectShowMoveTarget({100, 50, 0});
  EXPECT_EQ(IAvSelectMoveTarget(), nullptr) << "nothing while suspended";
  AvResume();
}

}  // namespace
