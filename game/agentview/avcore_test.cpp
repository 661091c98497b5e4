#include <cmath>

#include "game/agentview/av.h"
#include "game/agentview/avint.h"
#include "game/agentview/avtest_util.h"
#include "game/agentview/avtrigger.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

TEST_F(AgentViewTest, ZeroSecondTickChangesNothing) {
  CTestView* view = AddView(3, 100, 200);
  AgentTest::MoveDir(3, 1, 0, 300, AgentGetTime());
  AvTriggerCreate(1, 0.0f, 0, 0, 3);
  const u32 agentTime = AgentGetTime();
  AvUpdate(0);
  EXPECT_EQ(AvGetClock(), 0.0);
  EXPECT_EQ(AgentGetTime(), agentTime);
  EXPECT_EQ(view->events.size(), 0u);
  EXPECT_EQ(view->m_position.x, 100.0f);
  AvUpdate(0.25f);
  EXPECT_EQ(AvGetClock(), 0.25);
  EXPECT_EQ(AgentGetTime(), agentTime + 250);
  EXPECT_EQ(view->events.size(), 1u);
}

TEST_F(AgentViewTest, SuspendNestsAndResumeReachesLaterViews) {
  CTestView* early = AddView(1, 0, 0);
  AvSuspend();
  AvSuspend();
  EXPECT_TRUE(early->m_flags & AV_FLAG_SUSPENDED);
  CTestView* late = AddView(2, 0, 0);
  EXPECT_TRUE(late->m_flags & AV_FLAG_SUSPENDED) << "created while suspended";
  AvResume();
  EXPECT_FALSE(ManagerIsActive());
  EXPECT_TRUE(early->m_flags & AV_FLAG_SUSPENDED);
  AvResume();
  EXPECT_TRUE(ManagerIsActive());
  EXPECT_FALSE(early->m_flags & AV_FLAG_SUSPENDED);
  EXPECT_FALSE(late->m_flags & AV_FLAG_SUSPENDED);
}

TEST_F(AgentViewTest, ResumeWithoutSuspendRaisesTheCounter) {
  CTestView* view = AddView(1, 0, 0);
  AvResume();
  EXPECT_EQ(IAvState().suspendCount, 1);
  AvSuspend();
  EXPECT_EQ(IAvState().suspendCount, 0);
  EXPECT_TRUE(ManagerIsActive());
  EXPECT_FALSE(view->m_flags & AV_FLAG_SUSPENDED);
}

TEST_F(AgentViewTest, CinematicModeSuspendsAndForcesFullDetail) {
  CTestView* view = AddView(1, 0, 0);
  view->SetDetailLimit(100);
  AvCinematicBegin();
  EXPECT_TRUE(AvCinematicIsActive());
  EXPECT_FALSE(ManagerIsActive());
  view->UpdateDetail();
  EXPECT_EQ(view->m_detailLevel, 255);
  view->SetKeepDetail(true);
  view->UpdateDetail();
  EXPECT_EQ(view->m_detailLevel, 100);
  AvCinematicEnd();
  EXPECT_FALSE(AvCinematicIsActive());
  EXPECT_TRUE(ManagerIsActive());
}

TEST_F(AgentViewTest, ViewsArrayGrowsAndShrinksWithItsLastEntry) {
  CTestView* five = AddView(5, 0, 0);
  CTestView* two = AddView(2, 0, 0);
  EXPECT_EQ(ManagerGetArrayCount(), 6u);
  ManagerDestroyAgent(five);
  EXPECT_EQ(ManagerGetArrayCount(), 3u);
  EXPECT_EQ(ManagerFindAgent(2), two);
  EXPECT_EQ(ManagerFindAgent(5), nullptr);
  EXPECT_EQ(ManagerFindAgent(4000), nullptr);
  ManagerDestroyAgent(two);
  EXPECT_EQ(ManagerGetArrayCount(), 0u);
}

TEST_F(AgentViewTest, LookupByKind) {
  AddView(4, 0, 0, AV_KIND_GADGET);
  AddView(6, 0, 0, AV_KIND_CHAR);
  EXPECT_EQ(ManagerFindChar(4), nullptr);
  EXPECT_NE(ManagerFindGadget(4), nullptr);
  EXPECT_NE(ManagerFindAgent(4), nullptr);
  EXPECT_NE(ManagerFindChar(6), nullptr);
  EXPECT_EQ(ManagerFindItem(6), nullptr);
  TArray<u32> ids;
  ManagerForEachAgent(AV_KIND_CHAR | AV_KIND_GADGET, &ids);
  ASSERT_EQ(ids.Count(), 2u);
  EXPECT_EQ(ids[0], 4u);
  EXPECT_EQ(ids[1], 6u);
}

TEST_F(AgentViewTest, RangeQueryListsEachViewOnce) {
  AddView(1, 0, 0);
  AddView(2, 3000, 0);
  AddView(3, 800, 700);
  TArray<u32> ids;
  const float rect[4] = {-100, -100, 1000, 1000};
  ManagerForEachAgentInRange(rect, AV_KIND_GADGET, &ids);
  ASSERT_EQ(ids.Count(), 2u);
  EXPECT_TRUE((ids[0] == 1 && ids[1] == 3) || (ids[0] == 3 && ids[1] == 1));
}

TEST_F(AgentViewTest, CharDestroyAlwaysBroadcasts) {
  AddView(7, 0, 0, AV_KIND_CHAR);
  Msgs();
  AvCharDestroy(7);
  AvCharDestroy(9);
  const std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_CHAR_DESTROYED);
  EXPECT_EQ(msgs[0].param, 7u);
  EXPECT_EQ(msgs[1].param, 9u);
  EXPECT_EQ(ManagerFindAgent(7), nullptr);
}

TEST_F(AgentViewTest, ControlledAgentNeedsAView) {
  AddView(3, 0, 0, AV_KIND_CHAR);
  Msgs();
  AvSetControlledAgent(3);
  EXPECT_EQ(AvGetControlledAgent(), 3u);
  const std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_CONTROLLED_CHANGED);
  EXPECT_EQ(msgs[0].param, 3u);
  EXPECT_TRUE(ManagerIsObserving()) << "not the character client's own agent";
  AvSetControlledAgent(8);
  EXPECT_EQ(AvGetControlledAgent(), 0u);
}

TEST_F(AgentViewTest, CollectRenderWithoutViews) {
  TArray<HHandle> list;
  list.Push(nullptr);
  int first = -1, count = -1;
  AvCollectRender(0.016f, &list, &first, &count);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, 0);
}

TEST_F(AgentViewTest, CollectionMarksViewsNearTheEyeVisible) {
  CTestView* near = AddView(1, 100, 0);
  CTestView* far = AddView(2, 40000, 0);
  TArray<HHandle> list;
  int first = 0, count = 0;
  AvCollectRender(0.016f, &list, &first, &count);
  EXPECT_EQ(near->collected, 1u);
  EXPECT_EQ(far->collected, 1u) << "culled views are still collected";
  EXPECT_FALSE(near->lastCulled);
  EXPECT_TRUE(far->lastCulled);
  EXPECT_EQ(far->m_detailLevel, 0) << "beyond the draw range";
}

TEST_F(AgentViewTest, PerFrameArraysKeepTheirCapacity) {
  for (u32 agent = 1; agent <= 50; ++agent)
    AddView(agent, float(agent) * 10, 0);
  TArray<HHandle> list;
  int first = 0, count = 0;
  AvUpdate(0.016f);
  AvCollectRender(0.016f, &list, &first, &count);
  u32 before[3];
  ManagerGetCapacities(before);
  for (int frame = 0; frame < 20; ++frame) {
    list.Clear();
    AvUpdate(0.016f);
    AvCollectRender(0.016f, &list, &first, &count);
  }
  u32 after[3];
  ManagerGetCapacities(after);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(after[i], before[i]);
}

TEST_F(AgentViewTest, DriverIsInstalledWhileStarted) {
  ASSERT_NE(CharCliGetAvDriver(), nullptr);
  CharCliGetAvDriver()->AvCharSetLevel(12, 20);
  EXPECT_EQ(Msgs().size(), 1u);
  // The item client reaches the composites through the same table: an item
  // no composite wears changes nothing, and a composite id the data file
  // does not hold needs no files.
  const AvDriver& driver = *CharCliGetAvDriver();
  ASSERT_NE(driver.CompositeOnItemChanged, nullptr);
  ASSERT_NE(driver.CompositeCollectFiles, nullptr);
  driver.CompositeOnItemChanged(77);
  std::vector<u32> files;
  const u32 unknown = 0xFFFFFF;
  driver.CompositeCollectFiles(1, &unknown, &files);
  EXPECT_TRUE(files.empty());
  AvShutdown();
  EXPECT_EQ(CharCliGetAvDriver(), nullptr);
  AvInit();
}

TEST_F(AgentViewTest, LogSave) {
  QvLogCapture log;
  AvLogSave();
  EXPECT_EQ(log.Take(), std::vector<std::string>{"AgentView log saved to disk"});
}

}  // namespace
