// The rotation of automatic observing and the games' categories: the
// shuffle's swaps, picks from the pending list and the history, the skip
// set of collapsed categories, and keys that leave.
#include "game/ui/game/observe/obrotation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/mission/missioncli.h"
#include "game/ui/game/observe/obgame.h"

namespace obrotation_test {

class ObRotationTest : public ::testing::Test {
 protected:
  void SetUp() override { ObGameRotationReset(); }
  void TearDown() override { ObGameRotationReset(); }
};

TEST_F(ObRotationTest, TheShuffleSwapsOncePerKey) {
  for (u32 n : {0u, 1u, 2u, 7u}) {
    std::vector<u32> keys;
    for (u32 i = 0; i < n; ++i)
      keys.push_back(100 + i);
    std::vector<u32> before = keys;
    EXPECT_EQ(ObGameRotationShuffle(&keys), n);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, before) << "the same keys, in some order";
  }
}

TEST_F(ObRotationTest, PicksThePendingThenWalksTheHistory) {
  ObGameRotationSync({7});
  EXPECT_EQ(ObGameRotationNext(), 7u);
  EXPECT_EQ(ObGameRotationNext(), 0u) << "one history key, and it is current";
  // Two more games: both are picked before the history is walked again.
  ObGameRotationSync({7, 8, 9});
  std::vector<u32> picked = {ObGameRotationNext(), ObGameRotationNext()};
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, (std::vector<u32>{8, 9}));
  const u32 last = ObGameRotationGet()->current;
  const u32 again = ObGameRotationNext();
  EXPECT_TRUE(again == 7 || again == 8 || again == 9) << again;
  EXPECT_NE(again, last) << "never the current game again";
}

TEST_F(ObRotationTest, ACollapsedCategoryLeavesTheRotationAtOnce) {
  ObGameRotationSync({1, 2});
  ObGameRotationSetSkip({1});
  EXPECT_EQ(ObGameRotationNext(), 2u);
  EXPECT_EQ(ObGameRotationNext(), 0u) << "1 skipped, 2 current";
  ObGameRotationSetSkip({});
  EXPECT_EQ(ObGameRotationNext(), 1u) << "expanded again";
}

TEST_F(ObRotationTest, GamesThatLeaveAreForgotten) {
  ObGameRotationSync({1, 2, 3});
  ObGameRotationNext();
  ObGameRotationNext();
  ObGameRotationSync({3});
  const ObGameRotation* r = ObGameRotationGet();
  for (u32 key : r->history)
    EXPECT_EQ(key, 3u);
  for (u32 key : r->pending)
    EXPECT_EQ(key, 3u);
  EXPECT_LE(r->cursor, r->history.size());
}

TEST(ObGameCategory, TypesAndRoundsMapToTheirCategories) {
  struct Case {
    u32 type, round, category;
  } cases[] = {{0, 0, 10},  {0, 1, 0},         {0, 5, 0}, {0, 24, 0}, {0, 25, 12},
               {1, 0, 7},   {2, 0, 3},         {7, 3, 6}, {9, 0, 1},  {10, 0, 13},
               {12, 0, 13}, {0, 0xFFFFFFFF, 9}};  // round + 10 wraps below 12
  for (const Case& c : cases) {
    ObservableGame g{};
    g.type = c.type;
    g.round = c.round;
    EXPECT_EQ(ObGameCategoryOf(g), c.category) << c.type << " " << c.round;
  }
  EXPECT_EQ(ObCategoryGetPref(0), 27u);
  EXPECT_EQ(ObCategoryGetPref(8), 35u);
  EXPECT_EQ(ObCategoryGetPref(10), 0u) << "round categories keep no state";
}

}  // namespace obrotation_test
