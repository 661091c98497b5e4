#include <string>
#include <vector>

#include "game/agentview/av.h"
#include "game/agentview/avtest_util.h"
#include "game/agentview/avtrigger.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;
using IAgentView::CTrigger;

namespace {

std::vector<u32> s_fired;

void Record(CTrigger* t) { s_fired.push_back(t->ParamA()); }

class AgentTriggerTest : public AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    s_fired.clear();
  }
};

TEST_F(AgentTriggerTest, EarlierDelayFiresFirst) {
  AvTriggerCreateCallback(1, 0.5f, 5, 0, &Record);
  AvTriggerCreateCallback(1, 0.2f, 2, 0, &Record);
  AvUpdate(0.3f);
  EXPECT_EQ(s_fired, std::vector<u32>{2});
  AvUpdate(0.3f);
  EXPECT_EQ(s_fired, (std::vector<u32>{2, 5}));
  EXPECT_EQ(AvTriggerQueued(), 0u);
}

TEST_F(AgentTriggerTest, EqualTimesFollowTheHeapMoves) {
  for (u32 id : {'A', 'B', 'C', 'D'})
    AvTriggerCreateCallback(1, 0.1f, id, 0, &Record);
  AvUpdate(0.1f);
  EXPECT_EQ(s_fired, (std::vector<u32>{'A', 'B', 'D', 'C'}));
}

TEST_F(AgentTriggerTest, RemovalFromTheMiddleKeepsTheOrder) {
  struct Case {
    std::vector<float> delays;
    u32 cancel;  // index of the trigger cancelled before the update
    std::vector<u32> order;
  };
  const Case cases[] = {
      {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 1, {0, 2, 3, 4}},
      {{0.5f, 0.4f, 0.3f, 0.2f, 0.1f}, 0, {4, 3, 2, 1}},
      {{0.3f, 0.1f, 0.4f, 0.2f, 0.05f, 0.6f}, 3, {4, 1, 0, 2, 5}},
  };
  for (const Case& c : cases) {
    s_fired.clear();
    std::vector<CTrigger*> triggers;
    for (u32 i = 0; i < c.delays.size(); ++i)
      triggers.push_back(AvTriggerCreateCallback(1, c.delays[i], i, 0, &Record));
    AvTriggerCancel(triggers[c.cancel]);
    AvUpdate(1.0f);
    EXPECT_EQ(s_fired, c.order);
  }
}

TEST_F(AgentTriggerTest, AgentTriggersReachTheirViewOrNothing) {
  CTestView* view = AddView(3, 0, 0);
  CTrigger* t = AvTriggerCreate(7, 0.1f, 11, 12, 3);
  EXPECT_EQ(t->Agent(), 3u);
  AvTriggerCreate(7, 0.1f, 0, 0, 9);  // no view: dropped silently
  AvUpdate(0.2f);
  ASSERT_EQ(view->events.size(), 1u);
  EXPECT_EQ(AvTriggerQueued(), 0u);
  ManagerDestroyAgent(view);
  AvTriggerCreate(7, 0.1f, 0, 0, 3);
  AvUpdate(0.2f);
  EXPECT_EQ(AvTriggerQueued(), 0u);
}

TEST_F(AgentTriggerTest, CancelInsideItsOwnDeliveryFreesOnce) {
  CTestView* view = AddView(3, 0, 0);
  view->onEvent = [](CTrigger* t) {
    EXPECT_TRUE(t->Fired());
    AvTriggerCancel(t);
  };
  AvTriggerCreate(1, 0.0f, 0, 0, 3);
  AvTriggerCreate(1, 0.0f, 0, 0, 3);
  AvUpdate(0.01f);
  EXPECT_EQ(view->events.size(), 2u);
  EXPECT_EQ(AvTriggerQueued(), 0u);
  // The pool hands the freed blocks out again without trouble.
  AvTriggerCreateCallback(1, 0.0f, 1, 0, &Record);
  AvUpdate(0.01f);
  EXPECT_EQ(s_fired, std::vector<u32>{1});
}

TEST_F(AgentTriggerTest, ZeroDelayFiresAfterEarlierTimes) {
  AvUpdate(1.0f);
  AvTriggerCreateCallback(1, 0.0f, 2, 0, &Record);
  AvTriggerCreateCallback(1, -0.5f, 1, 0, &Record);
  AvUpdate(0.01f);
  EXPECT_EQ(s_fired, (std::vector<u32>{1, 2}));
}

TEST_F(AgentTriggerTest, ShutdownFreesAndInitRestartsTheClock) {
  AvTriggerCreateCallback(1, 5.0f, 1, 0, &Record);
  AvUpdate(1.0f);
  EXPECT_DOUBLE_EQ(AvGetClock(), 1.0);
  AvShutdown();
  EXPECT_EQ(AvTriggerQueued(), 0u);
  AvInit();
  EXPECT_EQ(AvGetClock(), 0.0);
  AvUpdate(10.0f);
  EXPECT_TRUE(s_fired.empty());
}

TEST_F(AgentTriggerTest, ClockIsADouble) {
  for (int i = 0; i < 1000; ++i)
    AvUpdate(0.001f);
  EXPECT_NEAR(AvGetClock(), 1.0, 1e-6);
}

TEST(AgentRecordPools, AllocAndFreeUnlink) {
  IAgentView::ActionChar* a = AvActionCharAlloc();
  IAgentView::ActionChar* b = AvActionCharAlloc();
  TList<IAgentView::ActionChar> list(LINK_OFFSET(IAgentView::ActionChar, queueLink));
  list.LinkTail(a);
  list.LinkTail(b);
  AvActionCharFree(a);
  EXPECT_EQ(list.Head(), b);
  AvActionCharFree(b);
  EXPECT_TRUE(list.Empty());
  // A freed action leaves its effects free, in their own queue.
  IAgentView::ActionChar* action = AvActionCharAlloc();
  IAgentView::EffectChar* e = AvEffectCharAlloc();
  TList<IAgentView::EffectChar> queue(LINK_OFFSET(IAgentView::EffectChar, queueLink));
  queue.LinkTail(e);
  e->action = action;
  action->effects.LinkTail(e);
  AvActionCharFree(action);
  EXPECT_EQ(e->action, nullptr);
  EXPECT_FALSE(e->effectLink.IsLinked());
  EXPECT_EQ(queue.Head(), e);
  AvEffectCharFree(e);
  EXPECT_TRUE(queue.Empty());
  IAvCharPoolsShutdown();
}

}  // namespace
