// The hero commander's slot search: a lower bound over records sorted by
// agent, with the insert position for an agent without a record.
#include "game/ui/game/gmherocommander.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GmHeroCommanderSlotsFind, FindsTheRecordOrWhereItWouldGo) {
  struct Case {
    std::vector<u32> agents;  // sorted
    u32 asked;
    bool found;
    u32 index;
  };
  const Case cases[] = {
      {{}, 7, false, 0},           // empty: null, index 0
      {{5, 9}, 7, false, 1},       // between two records
      {{5, 9}, 9, true, 1},        // the second record
      {{5, 9}, 5, true, 0},
      {{5, 9}, 3, false, 0},       // below every record
      {{5, 9}, 12, false, 2},      // above every record: the count
      {{2, 4, 6, 8, 10}, 8, true, 3},
  };
  for (const Case& c : cases) {
    TArray<GmHeroCommanderEntry> slots;
    for (u32 i = 0; i < c.agents.size(); ++i)
      slots.PushCount({s32(i), 100 + i, c.agents[i]});
    u32 index = 999;
    const GmHeroCommanderEntry* found = GmHeroCommanderSlotsFind(&slots, c.asked, &index);
    EXPECT_EQ(found != nullptr, c.found) << "agent " << c.asked;
    EXPECT_EQ(index, c.index) << "agent " << c.asked;
    if (found) {
      EXPECT_EQ(found->agent, c.asked);
      EXPECT_EQ(found, &slots[c.index]) << "the record in the array, not a copy";
    }
  }
}

}  // namespace

namespace {

// The commander's own array: the context's entries, kept sorted as the
// commander inserts at the position the search gives.
TEST(GmHeroCommanderSlotsFind, KeepsTheContextsEntriesInOrder) {
  GmContextCreate();
  TArray<GmHeroCommanderEntry>& entries = GmContextGet()->heroCommanderEntries;
  for (u32 agent : {30u, 10u, 20u}) {
    u32 index = 0;
    ASSERT_EQ(GmHeroCommanderSlotsFind(&entries, agent, &index), nullptr);
    entries.InsertAt(index, {-1, 0, agent});
  }
  ASSERT_EQ(entries.Count(), 3u);
  EXPECT_EQ(entries[0].agent, 10u);
  EXPECT_EQ(entries[1].agent, 20u);
  EXPECT_EQ(entries[2].agent, 30u);
  u32 index = 0;
  EXPECT_EQ(GmHeroCommanderSlotsFind(&entries, 20, &index), &entries[1]);
  GmContextReset();
  EXPECT_EQ(GmHeroCommanderSlotsFind(&GmContextGet()->heroCommanderEntries, 20, &index), nullptr);
  EXPECT_EQ(index, 0u);
  GmContextDestroy();
}

}  // namespace
