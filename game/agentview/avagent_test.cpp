#include <cmath>

#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avtest_util.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

constexpr float PI = 3.14159265358979f;

TEST_F(AgentViewTest, FacingZeroBecomesUnitX) {
  AgentTest::Add(1, AGENT_KIND_GADGET, 0, {0, 0, 0});
  Place(1, 0, 0, 0, 0);
  CTestView view(1, AV_KIND_GADGET);
  EXPECT_EQ(view.m_facing[0], 1.0f);
  EXPECT_EQ(view.m_facing[1], 0.0f);
  EXPECT_EQ(view.m_facingAngle, 0.0f);
}

TEST_F(AgentViewTest, TurningSnapsSmallTurnsAndRateLimitsLargeOnes) {
  struct Case {
    float degrees;
    float expectAngle;  // after one 1/60 s frame
    u32 turningFlag;
  };
  const float half = 0.5f * PI / 180;
  const Case cases[] = {
      {0.5f, half, AV_FLAG_TURNING_POSITIVE},  // below one degree: at once
      {90.0f, std::max(5.0f, (PI / 2) * 20 / PI) / 60.0f, AV_FLAG_TURNING_POSITIVE},
      {-90.0f, -std::max(5.0f, (PI / 2) * 20 / PI) / 60.0f, AV_FLAG_TURNING_NEGATIVE},
  };
  u32 agent = 1;
  for (const Case& c : cases) {
    CTestView* view = AddView(agent, 0, 0);
    const float a = c.degrees * PI / 180;
    Place(agent, 0, 0, std::cos(a), std::sin(a));
    view->Update(1.0f / 60);
    EXPECT_NEAR(view->m_facingAngle, c.expectAngle, 1e-5f) << c.degrees;
    EXPECT_EQ(view->m_flags & (AV_FLAG_TURNING_POSITIVE | AV_FLAG_TURNING_NEGATIVE), c.turningFlag)
        << c.degrees;
    ++agent;
  }
}

TEST_F(AgentViewTest, DetailFadesOverTheLastUnits) {
  struct Case {
    float distance;
    u8 limit;
    u8 level;
  };
  const Case cases[] = {
      {1000, 255, 255}, {4750, 255, 255}, {4875, 255, 127}, {4875, 100, 50},
      {5000, 255, 0},   {5000.5f, 255, 0}, {4999, 255, 1},
  };
  CTestView* view = AddView(1, 0, 0);
  for (const Case& c : cases) {
    AvSetCamera({c.distance, 0, 0}, {0, 0, 0});
    view->SetDetailLimit(c.limit);
    view->UpdateDetail();
    EXPECT_EQ(view->m_detailLevel, c.level) << c.distance << " limit " << int(c.limit);
  }
}

TEST_F(AgentViewTest, NearNameFilterShowsAndHidesThePlate) {
  CTestView* view = AddView(1, 0, 0);
  ManagerSetNearNameFilter(AV_KIND_GADGET);
  EXPECT_TRUE(view->m_flags & AV_FLAG_NEAR_NAME_FILTER);
  Msgs();
  view->SetFlag(AV_FLAG_NEAR, true);
  std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_NAMEPLATE_ADDED);
  const auto plate = msgs[0].As<UiMsgAgentNameplate>();
  EXPECT_EQ(plate.agent, 1u);
  EXPECT_EQ(plate.colour, 0xFF008000u) << "near colour";
  EXPECT_EQ(plate.opaque, 0u);
  EXPECT_EQ(plate.style, -6);
  EXPECT_EQ(plate.extra, 7u);
  view->SetFlag(AV_FLAG_NEAR, false);
  msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_NAMEPLATE_REMOVED);
  EXPECT_EQ(msgs[0].param, 1u);
  ManagerSetNearNameFilter(AV_KIND_GADGET);
  EXPECT_TRUE(Msgs().empty()) << "the same filter again changes no view";
}

TEST_F(AgentViewTest, HoverChangesAShownPlateToStyleMinus4) {
  CTestView* view = AddView(1, 0, 0);
  ManagerSetNameFilter(AV_KIND_GADGET);
  std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_NAMEPLATE_ADDED);
  view->SetHovered(true);
  msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_NAMEPLATE_CHANGED);
  const auto plate = msgs[0].As<UiMsgAgentNameplate>();
  EXPECT_EQ(plate.style, -4);
  EXPECT_EQ(plate.hovered, 0x100u);
  EXPECT_EQ(plate.hoverColour, 0xFFFFFFFFu);
  EXPECT_EQ(plate.opaque, 1u);
}

TEST_F(AgentViewTest, SuspendWithdrawsPlates) {
  CTestView* view = AddView(1, 0, 0);
  ManagerSetNameFilter(AV_KIND_GADGET);
  Msgs();
  AvSuspend();
  EXPECT_EQ(MsgIds(), std::vector<u32>{UI_MSG_AGENT_NAMEPLATE_REMOVED});
  EXPECT_FALSE(view->IsNameplateShown());
  AvResume();
  EXPECT_EQ(MsgIds(), std::vector<u32>{UI_MSG_AGENT_NAMEPLATE_ADDED});
}

TEST_F(AgentViewTest, DestroyingAShownPlateRemovesIt) {
  CTestView* view = AddView(4, 0, 0);
  view->SetTargeted(true);
  Msgs();
  ManagerDestroyAgent(view);
  EXPECT_EQ(MsgIds(), std::vector<u32>{UI_MSG_AGENT_NAMEPLATE_REMOVED});
}

TEST_F(AgentViewTest, ScaleZeroIsOne) {
  CTestView* view = AddView(1, 0, 0);
  view->SetScale(2.0f, false);
  EXPECT_FLOAT_EQ(view->Radius(), 80.0f);
  view->SetScale(0.0f, false);
  EXPECT_EQ(view->m_scale, 1.0f);
  EXPECT_FLOAT_EQ(view->Radius(), 40.0f);
  EXPECT_FLOAT_EQ(view->Height(), 100.0f);
}

TEST_F(AgentViewTest, CylinderRayTests) {
  CTestView* view = AddView(1, 0, 0);  // radius 40, height 100, ground z 0
  struct Case {
    Coord3f origin;
    Coord3f dir;
    float maxDistance;
    bool hit;
    float distance;
  };
  const Case cases[] = {
      {{-100, 0, -50}, {1, 0, 0}, 1000, true, 60},      // through the middle
      {{-100, 0, -150}, {1, 0, 0}, 1000, false, 1000},  // above the top
      {{-100, 0, 10}, {1, 0, 0}, 1000, false, 1000},    // below the ground
      {{-100, 100, -50}, {1, 0, 0}, 1000, false, 1000}, // misses the circle
      {{-100, 0, -50}, {1, 0, 0}, 30, false, 30},       // beyond the distance
  };
  for (const Case& c : cases) {
    float d = c.maxDistance;
    EXPECT_EQ(view->IntersectRay(c.origin, c.dir, &d), c.hit) << c.origin.y << " " << c.origin.z;
    EXPECT_FLOAT_EQ(d, c.distance);
  }
  EXPECT_TRUE(view->RayNearCylinder({-100, 45, -50}, {1, 0, 0}, 1000, 0.125f));
  EXPECT_FALSE(view->RayNearCylinder({-100, 45, -50}, {1, 0, 0}, 1000, 0.0f));
  EXPECT_ASSERT(view->RayNearCylinder({0, 0, -500}, {0, 0, 1}, 1000, 0.1f), "denom");
}

TEST_F(AgentViewTest, FloatTextsOnlyNearAndActive) {
  CTestView* view = AddView(1, 0, 0);
  Msgs();
  view->PostFloatText(1, u"x", 0xFFFFFFFF, 12, 0);
  EXPECT_EQ(MsgIds(), std::vector<u32>{UI_MSG_AGENT_FLOAT_TEXT});
  AvSetCamera({6000, 0, 0}, {0, 0, 0});
  view->PostFloatText(1, u"x", 0xFFFFFFFF, 12, 0);
  EXPECT_TRUE(Msgs().empty());
  EXPECT_ASSERT(view->PostFloatText(1, nullptr, 0, 0, 0), "text");
}

TEST_F(AgentViewTest, PositionFollowsTheAgentWithAveragedVelocity) {
  CTestView* view = AddView(1, 0, 0);
  Place(1, 10, 0, 1, 0, 200, 0);
  view->Update(0.05f);
  EXPECT_EQ(view->m_position.x, 10.0f);
  EXPECT_FLOAT_EQ(view->m_velocity.x, 100.0f);
  view->Update(0.05f);
  EXPECT_EQ(view->m_velocity.x, 0.0f) << "stood still";
}

// The motion vector walking reads: the averaged movement and no vertical
// rate on the ground; zeros once the agent stands and for an agent without
// a view.
TEST_F(AgentViewTest, MotionVectorIsZeroOnlyWhileStandingStill) {
  CTestView* view = AddView(1, 0, 0);
  float motion[3] = {1, 1, 1};
  AvGetMotionVector(motion, 1);
  EXPECT_EQ(motion[0], 0.0f);
  EXPECT_EQ(motion[1], 0.0f);
  EXPECT_EQ(motion[2], 0.0f);
  Place(1, 10, 5, 1, 0, 200, 100);
  view->Update(0.05f);
  AvGetMotionVector(motion, 1);
  EXPECT_FLOAT_EQ(motion[0], 100.0f);
  EXPECT_FLOAT_EQ(motion[1], 50.0f);
  EXPECT_EQ(motion[2], 0.0f);
  view->Update(0.05f);
  AvGetMotionVector(motion, 1);
  EXPECT_EQ(motion[0], 0.0f);
  EXPECT_EQ(motion[1], 0.0f);
  motion[0] = 7;
  AvGetMotionVector(motion, 99);
  EXPECT_EQ(motion[0], 0.0f) << "no view, no assertion";
}

TEST_F(AgentViewTest, NearFlagFollowsTheFocusPoint) {
  CTestView* view = AddView(1, 1000, 0);
  ManagerSetFocusPoint({0, 0, 0});
  view->Update(0.01f);
  EXPECT_TRUE(view->m_flags & AV_FLAG_NEAR);
  ManagerSetFocusPoint({-600, 0, 0});
  view->Update(0.01f);
  EXPECT_FALSE(view->m_flags & AV_FLAG_NEAR);
}

}  // namespace
