// The game view's item rows, now that the item helpers exist: an item used
// on an agent (0x1000019d) and a whole stack moved (0x1000019e) reach the
// server; a move with the split flag opens the split dialog as child 107
// keeping the target place.
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmitemsplit.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewmsg.h"

namespace {

using namespace gmctltest;
using Words = std::vector<std::vector<u32>>;
using GmViewItemRowsTest = GmCtlTest;

TEST_F(GmViewItemRowsTest, UseAndWholeStackMovesSendTheirRequests) {
  EnterWithInventory();
  HeroJoins(0);
  Item(50, 20, BACKPACK, 0);
  Sent();
  struct Case {
    const char* what;
    u32 msgId;
    std::vector<u32> record;
    Words sent;
  };
  const Case cases[] = {
      {"used on the character", 0x1000019d, {50, PLAYER}, {{CHARMSG_SEND_USE_ITEM, 50}}},
      {"used on the hero", 0x1000019d, {50, HERO}, {{CHARMSG_SEND_USE_ITEM_ON_HERO, HERO, 50}}},
      {"no agent: dropped", 0x1000019d, {50, 0}, {}},
      {"the whole stack to the pouch", 0x1000019e, {50, 1, 4, 0}, {{ITEMMSG_SEND_MOVE, 50, POUCH, 4}}},
      {"no bag slot 21", 0x1000019e, {50, 21, 4, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<u32> record = c.record;
    GmViewOnUiMessage(0, c.msgId, record.data(), nullptr);
    EXPECT_EQ(SentWords(), c.sent) << c.what;
  }
}

TEST_F(GmViewItemRowsTest, ASplitMoveAsksHowManyAndKeepsThePlace) {
  EnterWithInventory();
  Item(50, 5, BACKPACK, 0);
  const u32 view = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
  GmViewMoveItem(view, GmMoveItem{50, 1, 255, 1});
  const u32 dialog = FrameGetChild(view, CONTROL_SPLIT_TO_BAG);
  ASSERT_TRUE(dialog);
  u32 place[2] = {};
  FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_GET_SLOT, nullptr, place);
  EXPECT_EQ(place[0], 1u);
  EXPECT_EQ(place[1], 255u);
  EXPECT_EQ(SentWords(), Words{}) << "nothing moves before the count is chosen";
}

}  // namespace
