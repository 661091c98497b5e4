// Hero commander slots in the game view context, over the real party client.
#include "game/ui/game/gmheroslots.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frame.h"
#include "game/ui/game/context/gmcontext.h"

namespace gmheroslots_test {

std::vector<u32>& Refreshed() {
  static std::vector<u32> s_refreshed;
  return s_refreshed;
}

u32 Listener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_HERO_COMMANDER_REFRESH && msg) {
    Refreshed().push_back(*static_cast<const u32*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmHeroSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GmContextCreate();
    FrameInitialize(1024, 768);
    const u32 listener = FrameCreate(0, 0, 0, &Listener, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_HERO_COMMANDER_REFRESH);
    Refreshed().clear();
  }
  void TearDown() override {
    FrameShutdown();
    GmContextDestroy();
  }
  static s32 Roster(u32 agent) {
    const GmHeroCommanderEntry* e = GmHeroCommanderFindSlot(agent);
    return e ? e->rosterIndex : -2;
  }
};

TEST_F(GmHeroSlotsTest, AddingRemovingAndReusingSlots) {
  constexpr u32 A = 30, B = 10, C = 20, D = 40;
  for (u32 agent : {A, B, C})
    GmHeroCommanderAdd(agent);
  // Roster indexes as the rebuild would give them.
  GmHeroCommanderFindSlot(A)->rosterIndex = 0;
  GmHeroCommanderFindSlot(B)->rosterIndex = 1;
  GmHeroCommanderFindSlot(C)->rosterIndex = 2;
  EXPECT_EQ(GmHeroCommanderFindSlot(A)->slot, 0u);
  EXPECT_EQ(GmHeroCommanderFindSlot(B)->slot, 1u);
  EXPECT_EQ(GmHeroCommanderFindSlot(C)->slot, 2u);
  EXPECT_EQ(GmHeroCommanderAdd(B)->slot, 1u) << "an existing entry is kept";
  // Entries sorted by agent.
  const TArray<GmHeroCommanderEntry>& entries = GmContextGet()->heroCommanderEntries;
  ASSERT_EQ(entries.Count(), 3u);
  EXPECT_EQ(entries[0].agent, B);
  EXPECT_EQ(entries[2].agent, A);
  GmHeroCommanderRemove(B);
  EXPECT_EQ(GmHeroCommanderFindSlot(B), nullptr);
  EXPECT_EQ(GmContextGet()->heroCommanderSlot[1], 0u) << "slot 1 freed";
  EXPECT_EQ(Roster(C), 1) << "C moved up a roster place";
  EXPECT_EQ(Refreshed(), std::vector<u32>{C}) << "and its commander is refreshed";
  EXPECT_EQ(Roster(A), 0);
  EXPECT_EQ(GmHeroCommanderAdd(D)->slot, 1u) << "D takes the free slot";
  EXPECT_EQ(GmHeroCommanderGetBySlot(1)->agent, D);
  EXPECT_EQ(GmHeroCommanderGetBySlot(7), nullptr);
  GmHeroCommanderRemove(99);  // none: nothing happens
  EXPECT_EQ(entries.Count(), 3u);
}

TEST_F(GmHeroSlotsTest, EnumerationVisitsUsedSlots) {
  GmHeroCommanderAdd(5);
  GmHeroCommanderAdd(6);
  GmHeroCommanderAdd(7);
  GmHeroCommanderAdd(8);
  GmHeroCommanderRemove(6);
  GmHeroCommanderRemove(7);  // slots 0 and 3 used
  u32 index = 0;
  const GmHeroCommanderEntry* e = GmHeroCommanderEnum(&index);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->slot, 0u);
  EXPECT_EQ(index, 1u);
  e = GmHeroCommanderEnum(&index);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->slot, 3u);
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(GmHeroCommanderEnum(&index), nullptr);
  for (u32 agent = 20; agent < 25; ++agent)
    EXPECT_NE(GmHeroCommanderAdd(agent), nullptr);
  EXPECT_EQ(GmHeroCommanderAdd(30), nullptr) << "an eighth hero finds no slot, no assertion";
  EXPECT_EQ(GmHeroCommanderWindowPref(2), 53u);
  EXPECT_EQ(GmHeroCommanderWindowPref(3), 94u);
}

}  // namespace gmheroslots_test
