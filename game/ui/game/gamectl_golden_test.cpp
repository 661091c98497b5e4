// Golden pictures of the shared game controls over the content's words,
// art and forms on the headless software device (testdata/,
// QV_GPU_WRITE_GOLDEN=1 rewrites them), with the item client on a channel-0
// link holding the player's inventory: gold displays (one on the panel
// art) and a gold edit, the gold and item split dialogs, and two trade
// carts of four items, one being dragged out, the other disabled.
#include "engine/controls/ctledit.h"
#include "game/agent/agent.h"
#include "game/item/cli/itemtest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmgoldsplit.h"
#include "game/ui/game/gmitemsplit.h"
#include "game/ui/game/gmtradecart.h"
#include "game/ui/uigolden_util.h"

namespace gamectl_golden {

constexpr u32 PLAYER = 10;
constexpr u32 BACKPACK = 1;
// The kit's name texts: sword, shield, jerkin, iron ingots.
constexpr u32 NAMES[4] = {30101, 30102, 30103, 30106};

class GmCtlGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_items.Open();
    ASSERT_NE(ItemTest::s_conn, nullptr);
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 0, BACKPACK,
                                           20, 0}),
              1);
    for (u32 i = 0; i < 4; ++i) {
      const u32 item = 60 + i;
      ASSERT_EQ(m_link.Send(ItemTest::General(item, 2)), 1);
      ItemMsgDetails details = ItemTest::Details(item, {}, i == 3 ? 12 : 1);
      std::memset(details.baseName, 0, sizeof details.baseName);
      const std::u16string name = TextEncode(NAMES[i]);
      std::memcpy(details.baseName, name.data(), name.size() * 2);
      ASSERT_EQ(m_link.Send(details), 1);
      ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, i}), 1);
    }
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 2345}), 1);
  }
  void TearDown() override {
    m_items.Close();
    uigolden::UiGoldenTest::TearDown();
  }
  u32 Dialog(FrameProc proc, void* create, u32 styles) {
    const u32 dialog = FrameCreate(root, styles, 90, proc, create, nullptr);
    if (dialog) {
      FrameAddClass(dialog, &UiCtlDlgProc, 0);
      Place(dialog, 40, 40, 380, 160);
    }
    return dialog;
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
};

TEST_F(GmCtlGoldenTest, GoldDisplayAndEdit) {
  if (IsSkipped())
    return;
  // On the panel art, as the equipment panel shows it: the coins' corners
  // let the panel through.
  const u32 large = FrameCreate(desk, GM_GOLD_STYLE_LEFT, 70, &GmGoldProc, nullptr, nullptr);
  FrameAddClass(large, &UiCtlPanelProc, 0);
  FrameSendMessage(large, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(1234567), nullptr);
  Place(large, 8, 64, 200, 24);
  const u32 small = FrameCreate(desk, GM_GOLD_STYLE_ALWAYS_PLATINUM, 71, &GmGoldProc, nullptr, nullptr);
  FrameSendMessage(small, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(999), nullptr);
  Place(small, 8, 40, 200, 24);
  const u32 edit = FrameCreate(desk, 0, 72, &GmGoldEditProc, nullptr, nullptr);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_MAX, FrameMsgValue(2000), nullptr);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(1500), nullptr);
  Place(edit, 8, 8, 220, 24);
  Settle();
  ExpectPicture("gold_display_edit", 240, 96);
}

TEST_F(GmCtlGoldenTest, GoldSplitDialog) {
  if (IsSkipped())
    return;
  GmGoldSplitParams texts = {809, 808};
  const u32 dialog = Dialog(&GmGoldSplitProc, &texts, 0);
  ASSERT_TRUE(dialog);
  FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), 6, 0, 0);
  ExpectFrame(dialog, "gold_split_dialog");
}

TEST_F(GmCtlGoldenTest, ItemSplitDialog) {
  if (IsSkipped())
    return;
  GmItemSplitParams create = {63, 806, 807};
  const u32 dialog = Dialog(&GmItemSplitProc, &create, 0);
  ASSERT_TRUE(dialog);
  const u32 edit = FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_EDIT);
  CtlEditSetText(edit, u"5");
  FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  ExpectFrame(dialog, "item_split_dialog");
}

TEST_F(GmCtlGoldenTest, TradeCarts) {
  if (IsSkipped())
    return;
  const u32 own = FrameCreate(desk, 0x300, 73, &GmTradeCartProc, nullptr, nullptr);
  const u32 partner =
      FrameCreate(desk, 0x300 | GM_TRADE_CART_STYLE_DISABLED, 74, &GmTradeCartProc, nullptr, nullptr);
  for (u32 cart : {own, partner})
    for (u32 i = 0; i < 4; ++i) {
      const u32 words[2] = {60 + i, i == 3 ? 12u : 1u};
      FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, const_cast<u32*>(words), nullptr);
    }
  // The second item of the player's cart is being dragged out.
  const u32 dragged = FrameGetChild(FrameGetChild(own, GM_TRADE_CART_CHILD_LIST), 1);
  FrameSendMessage(dragged, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(32 | 0x1000), nullptr);
  Place(own, 8, 110, 380, 100);
  Place(partner, 8, 4, 380, 100);
  Settle();
  ExpectPicture("trade_carts", 400, 216);
}

}  // namespace gamectl_golden
