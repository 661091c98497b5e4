// Gadget views from the gadget client's definitions, the items that drop
// from a gadget at its state event, and the item views' lists.
#include "game/agentview/avgadget.h"

#include <cmath>

#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avstreak.h"
#include "game/agentview/avtest_util.h"
#include "game/gadget/gadgetcli.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "tools/testing/qvlog.h"

int IGadgetMsgDispatch(const void* msg, void* param);

using namespace AvTest;
using namespace IAgentView;

namespace {

class GadgetViewTest : public AgentViewTest {
 protected:
  void Define(u32 index, u32 scale, u32 flags = 0x2) {
    GadgetMsgDef m{};
    m.id = GADGETMSG_DEF;
    m.index = index;
    m.modelFile = 20482;
    m.flags = flags;
    m.scale = scale;
    IGadgetMsgDispatch(&m, nullptr);
  }
  CGadgetData* Gadget(u32 agent, u32 index, float x = 0) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, index, {x, 0, 0});
    AvGadgetCreate(agent, index);
    return AvGadgetFindView(agent);
  }
  CItemData* Item(u32 agent, float x = 0) {
    AgentTest::Add(agent, AGENT_KIND_ITEM, 77, {x, 0, 0});
    AvItemCreate(agent, 77);
    return AvItemFindView(agent);
  }
};

TEST_F(GadgetViewTest, TheScaleByteScalesTheView) {
  struct Case {
    u32 scale;
    float viewScale;
  };
  const Case cases[] = {{100, 1.0f}, {50, 0.5f}, {200, 2.0f}};
  u32 agent = 10;
  for (const Case& c : cases) {
    Define(1, c.scale);
    CGadgetData* g = Gadget(agent, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_kind, AV_KIND_GADGET);
    EXPECT_FLOAT_EQ(g->m_scale, c.viewScale) << c.scale;
    EXPECT_NE(g->m_model, nullptr);
    EXPECT_EQ(AvGadgetGetFlags(agent), 0x2u);
    ++agent;
  }
}

TEST_F(GadgetViewTest, SelectableByFlagsUntilMadeUnselectable) {
  struct Case {
    u32 flags;
    bool passes;
  };
  for (const Case c : {Case{0x2, true}, Case{0x4, true}, Case{0x10, false}}) {
    Define(2, 100, c.flags);
    Gadget(20, 2);
    EXPECT_EQ(AvAgentTestFilter(20, AV_KIND_GADGET), c.passes) << c.flags;
    EXPECT_FALSE(AvAgentTestFilter(20, AV_KIND_ITEM));
    AvGadgetDestroy(20);
  }
  Define(2, 100, 0x2);
  CGadgetData* g = Gadget(20, 2);
  g->SetTargeted(true);
  g->SetMarked(true);
  AvGadgetSetUnselectable(20, true);
  EXPECT_FALSE(AvAgentTestFilter(20, AV_KIND_GADGET));
  EXPECT_FALSE(g->m_flags & (AV_FLAG_TARGETED | AV_FLAG_MARKED));
  AvGadgetSetUnselectable(20, false);
  EXPECT_TRUE(AvAgentTestFilter(20, AV_KIND_GADGET));
}

TEST_F(GadgetViewTest, AnItemAssignedToAGadgetDropsAtItsStateEvent) {
  Define(3, 100);
  CGadgetData* chest = Gadget(30, 3);
  ASSERT_NE(chest, nullptr);
  // Assigned before its view exists: the view starts hidden.
  AvItemAssign(31, 30);
  AvItemAssign(31, 30);  // a repeated message adds nothing
  EXPECT_TRUE(IAvItemIsPending(31));
  EXPECT_EQ(IAvGadgetDropCount(), 1u);
  CItemData* item = Item(31, 40);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(IAvItemIsPending(31));
  EXPECT_FALSE(item->m_flags & AV_FLAG_ITEM_SHOWN);
  EXPECT_EQ(item->m_markerModel, nullptr);
  // Another source without a view hands nothing out; an agent id out of
  // range is logged and dropped.
  AvItemAssign(32, 99);
  EXPECT_FALSE(IAvItemIsPending(32));
  {
    QvLogCapture log;
    AvItemAssign(0x10000, 30);
    EXPECT_FALSE(IAvItemIsPending(0x10000));
    EXPECT_EQ(log.Take().size(), 1u);
  }
  // The state sequence's event (at once on a model without it) lets it fall.
  AvGadgetSetState(30, 0);
  EXPECT_TRUE(chest->m_flags & AV_FLAG_GADGET_STATE);
  EXPECT_FALSE(item->m_flags & AV_FLAG_ITEM_SHOWN);
  AvUpdate(0.01f);
  EXPECT_TRUE(item->m_flags & AV_FLAG_ITEM_SHOWN);
  EXPECT_NE(item->m_markerModel, nullptr);
  EXPECT_EQ(IAvGadgetDropCount(), 0u);
  AvGadgetSetAnimation(30, 0);
  EXPECT_FALSE(chest->m_flags & AV_FLAG_GADGET_STATE);
}

TEST_F(GadgetViewTest, AnItemViewReplacesAnyOlderView) {
  Define(4, 100);
  Gadget(40, 4);
  CItemData* item = Item(40);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(AvGetKind(40), AV_KIND_ITEM);
  EXPECT_TRUE(item->m_flags & AV_FLAG_ITEM_SHOWN) << "not pending: shown at once";
  EXPECT_NE(item->m_markerModel, nullptr);
  AvItemDestroy(40);
  EXPECT_EQ(AvGetKind(40), 0u);
}

TEST_F(GadgetViewTest, ItemSoundsByType) {
  struct Case {
    u32 type, drop, pickUp;
  };
  const Case cases[] = {{0, 91602, 91603},  {19, 91602, 91603}, {24, 91612, 91613},
                        {32, 91617, 91618}, {26, 91626, 91627}, {7, 91604, 91605},
                        {10, 91619, 91620}, {20, 91606, 91611}, {1, 91607, 91614},
                        {200, 91607, 91614}};
  for (const Case& c : cases) {
    u32 drop = 0, pickUp = 0;
    AvItemSounds(c.type, &drop, &pickUp);
    EXPECT_EQ(drop, c.drop) << c.type;
    EXPECT_EQ(pickUp, c.pickUp) << c.type;
  }
}

TEST_F(GadgetViewTest, LaunchesWaitForTheirTrigger) {
  Define(5, 100);
  CGadgetData* g = Gadget(50, 5);
  AvGadgetQueueLaunch(50, {300, 0, 0}, 0.5f, 12345, 1);
  EXPECT_FALSE(g->m_actionQueue.Empty());
  // The launch trigger fires at once; an unknown effect launches nothing
  // but the landing still follows after the flight time.
  AvUpdate(0.01f);
  EXPECT_TRUE(g->m_actionQueue.Empty());
  EXPECT_EQ(AvProjectileCount(), 0u);
  ASSERT_FALSE(g->m_triggerList.Empty());
  EXPECT_EQ(g->m_triggerList.Head()->GetType(), 14u);
  AvUpdate(0.6f);
  EXPECT_TRUE(g->m_triggerList.Empty());
  // Destroying a gadget with parked actions frees them.
  AvGadgetQueueProjectileHit(50, 2, 0);
  AvGadgetDestroy(50);
  EXPECT_EQ(AvGetKind(50), 0u);
}

namespace {
u32 s_idleRuns = 0;
void CountIdle() { ++s_idleRuns; }
}  // namespace

// A gadget's projectile hit waits on the view without an agent until it
// lands (or the gadget goes): what runs when idle waits for it.
TEST_F(GadgetViewTest, AProjectileHitHoldsTheIdleCallbacksUntilItLands) {
  Define(5, 100);
  for (const bool destroyed : {false, true}) {
    Gadget(50, 5);
    s_idleRuns = 0;
    AvGadgetQueueProjectileHit(50, 2, 0);
    CCharData* global = AvCharGlobalView();
    ASSERT_NE(global, nullptr);
    ASSERT_FALSE(global->m_actionQueue.Empty());
    EXPECT_EQ(global->m_actionQueue.Head()->code, ACTION_PROJECTILE_HIT);
    EXPECT_EQ(global->m_actionQueue.Head()->params[0], 2u);
    AvRunWhenIdle(&CountIdle);
    EXPECT_EQ(s_idleRuns, 0u) << "the hit is still in flight";
    if (destroyed)
      AvGadgetDestroy(50);
    else
      AvUpdate(0.01f);  // the landing trigger fires
    EXPECT_TRUE(global->m_actionQueue.Empty()) << destroyed;
    AvUpdate(0.01f);
    EXPECT_EQ(s_idleRuns, 1u) << destroyed;
    if (!destroyed)
      AvGadgetDestroy(50);
    AgentTest::Remove(50);
  }
}

TEST_F(GadgetViewTest, TheGadgetClientDrivesItsViews) {
  GameMsgTest::RegisterGameConnRows();
  GadgetCliInitialize();
  Define(6, 50);
  AgentTest::Add(60, AGENT_KIND_GADGET, 6, {0, 0, 0});
  EXPECT_EQ(AvGadgetFindView(60), nullptr) << "no view before the map";
  GadgetCliMapLoaded();
  CGadgetData* g = AvGadgetFindView(60);
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->m_scale, 0.5f);
  GadgetMsgState state{GADGETMSG_STATE, 60, 0x2};
  IGadgetMsgDispatch(&state, nullptr);
  EXPECT_TRUE(g->m_flags & AV_FLAG_GADGET_STATE);
  GadgetMsgState anim{GADGETMSG_ANIM, 60, 0};
  IGadgetMsgDispatch(&anim, nullptr);
  EXPECT_FALSE(g->m_flags & AV_FLAG_GADGET_STATE);
  AgentTest::Remove(60);
  EXPECT_EQ(AvGetKind(60), 0u);
  GadgetCliShutdown();
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
}

}  // namespace
