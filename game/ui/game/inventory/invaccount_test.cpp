// The account storage window: its tabs' texts and icons, the usable panes,
// the gold buttons, and over the real item client the fourteen panes with
// and without the extra pane, one gold moved without a dialog and the
// split dialog's amount, a tab's hover and drops.
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmgoldsplit.h"
#include "game/ui/game/inventory/invaccount.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace invaccount_test {

using namespace gmctltest;

TEST(InvAccountRules, TabsPanesAndButtons) {
  EXPECT_EQ(InvAccountPanes(false), 13u);
  EXPECT_EQ(InvAccountPanes(true), 14u);
  struct Case {
    u32 page;
    bool extra;
    u32 text, icon;
  };
  const Case cases[] = {
      {0, false, 47760, 0},    {3, false, 47763, 3},     {4, false, 87534, 8},
      {8, false, 87538, 4},    {12, false, 100285, 12},  {13, false, 100279, 16},
      {14, false, 18435, 17},  {0, true, 47760, 0},      {12, true, 100285, 12},
      {13, true, 100279, 16},  {14, true, 18435, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvAccountTabText(c.page, c.extra), c.text) << c.page << " " << c.extra;
    EXPECT_EQ(InvAccountTabIcon(c.page, c.extra), c.icon) << c.page << " " << c.extra;
  }
  EXPECT_TRUE(InvAccountCanDeposit(1, 0));
  EXPECT_FALSE(InvAccountCanDeposit(0, 0));
  EXPECT_FALSE(InvAccountCanDeposit(5, 1000000));
  EXPECT_TRUE(InvAccountCanWithdraw(0, 1));
  EXPECT_FALSE(InvAccountCanWithdraw(100000, 5));
  EXPECT_FALSE(InvAccountCanWithdraw(5, 0));
  EXPECT_TRUE(InvAccountTabAccepts(3, INV_ELEMENTS)) << "a pane takes any item";
  EXPECT_TRUE(InvAccountTabAccepts(INV_ACCOUNT_MATERIAL_PAGE, 7));
  EXPECT_FALSE(InvAccountTabAccepts(INV_ACCOUNT_MATERIAL_PAGE, INV_ELEMENTS))
      << "no element: refused on the material tab";
}

std::vector<std::vector<u32>>& Moves() {
  static std::vector<std::vector<u32>> s;
  return s;
}
u32 MoveListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_INV_MOVE_ITEM) {
    const u32* w = static_cast<const u32*>(msg);
    Moves().push_back({w[0], w[1], w[2], w[3]});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class InvAccountTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    listener = FrameCreate(0, 0, 401, &MoveListener, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_INV_MOVE_ITEM);
    Moves().clear();
    EnterWithInventory();
    for (u32 i = 0; i < 14; ++i)
      ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_STORAGE, 7 + i, 100 + i,
                                      20, 0}),
                1);
    Sent();
  }
  void TearDown() override {
    if (FrameIsValid(parent))
      FrameDestroy(parent);
    if (FrameIsValid(listener))
      FrameDestroy(listener);
    GmCtlTest::TearDown();
  }
  u32 Open(u32 extra) {
    InvAccountCreate c = {0, 0, extra};
    return FrameCreate(parent, 0x300, 18, &InvAccountProc, &c, nullptr);
  }
  static bool TabEnabled(u32 window, u32 page) {
    u32 enabled = 0;
    FrameSendMessage(FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES), CTL_PAGE_MSG_TAB_ENABLED,
                     FrameMsgValue(page), &enabled);
    return enabled != 0;
  }
  void Gold(u32 carried, u32 stored) {
    if (carried) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, carried}), 1);
    }
    if (stored) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, PLAYER, stored}), 1);
    }
  }
  static void Click(u32 window, u32 child) {
    FrameNotifyRecord n = {FrameGetChild(window, child), child, CTLBTN_NOTIFY_CLICK, 0, 0};
    Deliver(window, FRAME_MSG_NOTIFY, &n);
  }
  // Where the frame's tooltip sits against it.
  static void ExpectTipPlace(u32 frame, u32 ownerPoint, u32 tipAlign) {
    const IFrame::Tooltip* tip = IFrame::FromId(frame)->tooltip;
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->ownerPointFlags, ownerPoint);
    EXPECT_EQ(tip->tipAlignFlags, tipAlign);
  }
  u32 parent = 0, listener = 0;
};

TEST_F(InvAccountTest, TheFourteenthPaneNeedsTheExtraPane) {
  u32 window = Open(0);
  ASSERT_TRUE(window);
  EXPECT_TRUE(TabEnabled(window, 0));
  EXPECT_TRUE(TabEnabled(window, 12));
  EXPECT_FALSE(TabEnabled(window, 13));
  FrameDestroy(window);
  window = Open(1);
  EXPECT_TRUE(TabEnabled(window, 13));
}

TEST_F(InvAccountTest, OneGoldMovesAtOnceMoreAsksHowMuch) {
  Gold(1, 500);
  const u32 window = Open(0);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_DEPOSIT)));
  Sent();
  Click(window, INV_ACCOUNT_CHILD_DEPOSIT);
  auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_MOVE_GOLD, 0, 501}));
  EXPECT_FALSE(FrameGetChild(window, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG)) << "no dialog for 1 gold";
  // Withdrawing more than one asks; the dialog's amount moves.
  Click(window, INV_ACCOUNT_CHILD_WITHDRAW);
  ASSERT_TRUE(FrameGetChild(window, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG));
  EXPECT_TRUE(SentWords().empty());
  FrameNotifyRecord ok = {FrameGetChild(window, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG),
                          INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, GM_GOLD_SPLIT_NOTIFY_OK, 50, 0};
  Deliver(window, FRAME_MSG_NOTIFY, &ok);
  sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_MOVE_GOLD, 51, 450}));
}

TEST_F(InvAccountTest, TheButtonsFollowTheGold) {
  const u32 window = Open(0);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_DEPOSIT)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_WITHDRAW)));
  Gold(10, 0);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_DEPOSIT)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_WITHDRAW)));
}

TEST_F(InvAccountTest, AnItemDroppedOnATabGoesIntoItsPane) {
  Item(50, 4, BACKPACK, 0);
  const u32 window = Open(0);
  const u32 pages = FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES);
  const u32 tab = FrameGetChild(pages, ~u32(2));
  ASSERT_TRUE(tab);
  s32 accept = -1;
  u32 item = 50;
  FrameDragMsg over{0, 0, INV_DRAG_ITEM, &item, 0, &accept, 0, 0};
  Deliver(tab, FRAME_MSG_DRAG_TARGET_OVER, &over);
  EXPECT_EQ(accept, INV_ACCEPT_TAKEN);
  FrameDragMsg drop{0, 0, INV_DRAG_ITEM, &item, 0, nullptr, 4, 0};
  Deliver(tab, FRAME_MSG_DRAG_TARGET, &drop);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_EQ(Moves()[0], (std::vector<u32>{50, 9, 255, 1})) << "pane 2 is bag slot 9, any slot";
  ExpectTipPlace(tab, 10, 5);
  s32 current = -1;
  FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(current, 2) << "a split drop shows the pane first";
  // Hovering over another tab for half a second switches to it.
  const u32 other = FrameGetChild(pages, ~u32(5));
  Deliver(other, FRAME_MSG_MOUSE_FOCUS, FrameMsgValue(1));
  FrameRunTimers(0.6f);
  FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(current, 5);
}

// The pane last chosen is the player's StorageBagPage: the window shows it
// again when it opens next.
TEST_F(InvAccountTest, TheChosenPaneIsShownAgainNextTime) {
  const u32 storageBagPage = ValuePrefNamed(u"StorageBagPage");
  u32 window = Open(0);
  u32 pages = FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES);
  FrameSendMessage(FrameGetChild(pages, ~u32(4)), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(PrefGetValue(storageBagPage), 4u);
  FrameDestroy(window);
  window = Open(0);
  pages = FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES);
  s32 current = -1;
  FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(current, 4);
}

// A material slot's number: white while the slot is highlighted (a drag of
// its material over the page), else bright with some, grey with none.
TEST_F(InvAccountTest, AMaterialSlotsNumberIsWhiteWhileHighlighted) {
  Item(50, 4, BACKPACK, 0);
  const u32 slot =
      FrameCreate(parent, 0x300, 3, &InvElementSlotProc, reinterpret_cast<void*>(3), nullptr);
  const u32 text = FrameGetChild(slot, 1);
  ASSERT_TRUE(text);
  struct Step {
    const char* what;
    u32 msg, value, colour;
  } steps[] = {
      {"four of the material", 72, 50, 0xFFFFEAB8},  {"highlighted", 71, 1, 0xFFFFFFFF},
      {"no longer highlighted", 71, 0, 0xFFFFEAB8},  {"none left", 72, 0, 0xFFA0A0A0},
      {"none left, highlighted", 71, 1, 0xFFFFFFFF},
  };
  for (const Step& s : steps) {
    FrameSendMessage(slot, s.msg, FrameMsgValue(s.value), nullptr);
    u32 colour = 0;
    FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &colour);
    EXPECT_EQ(colour, s.colour) << s.what;
  }
}

// Over a material slot the player sees its item's tooltip and the grab
// cursor; an empty slot still names its material, with no grab cursor.
TEST_F(InvAccountTest, AMaterialSlotShowsItsItemOrItsMaterial) {
  Item(50, 4, BACKPACK, 0);
  const u32 slot =
      FrameCreate(parent, 0x300, 3, &InvElementSlotProc, reinterpret_cast<void*>(3), nullptr);
  for (u32 item : {50u, 0u}) {
    FrameSendMessage(slot, 72, FrameMsgValue(item), nullptr);
    EXPECT_TRUE(FrameHasTooltip(slot)) << "item " << item;
    ExpectTipPlace(slot, 12, 3);
    EXPECT_EQ(IFrame::FromId(slot)->cursorArt != nullptr, item != 0) << "item " << item;
  }
}

}  // namespace invaccount_test
