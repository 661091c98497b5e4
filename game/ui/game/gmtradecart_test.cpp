// The trade cart over the real item client: additions by the owner and by
// the player (dropped on a slot, a stack asking first), the eighth item,
// removals that close up, the locked cart, what it refuses, items that
// change or go away, and the summary line.
#include "game/ui/game/gmtradecart.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmitemsplit.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace gmctltest;

class GmTradeCartTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    ParamWords() = 2;
    EnterWithInventory();
    cart = FrameCreate(parent, 0x300, 1, &GmTradeCartProc, nullptr, nullptr);
    Notices().clear();
  }
  u32 Slot(u32 code) const {
    return FrameGetChild(FrameGetChild(cart, GM_TRADE_CART_CHILD_LIST), code);
  }
  void Add(u32 item, u32 quantity) {
    const u32 words[2] = {item, quantity};
    FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, const_cast<u32*>(words), nullptr);
  }
  // The player drops an item of the inventory (kind 5) on a slot.
  void Drop(u32 item, u32 slot = 0, u32 kind = GM_DRAG_ITEM) {
    FrameDragMsg d{};
    d.kind = kind;
    d.data = &item;
    Deliver(Slot(slot), FRAME_MSG_DRAG_TARGET, &d);
  }
  void DoubleClick(u32 slot) {
    FrameMouseMsg m{};
    m.doubleClick = 1;
    Deliver(Slot(slot), FRAME_MSG_MOUSE_DOWN, &m);
  }
  std::vector<u32> Items() const {
    std::vector<u32> out;
    for (u32 i = 0; i < GM_TRADE_CART_SLOTS; ++i)
      out.push_back(GmTradeCartGetItem(cart, i, nullptr));
    return out;
  }
  u32 parent = 0;
  u32 cart = 0;
};

TEST_F(GmTradeCartTest, SevenItemsAtMostAndNoGapsWhenOneLeaves) {
  for (u32 i = 0; i < 8; ++i)
    Item(60 + i, 1, BACKPACK, i);
  for (u32 i = 0; i < 7; ++i)
    Add(60 + i, 1);
  EXPECT_EQ(GmTradeCartGetUsed(cart), 7u);
  Drop(67, 6);
  EXPECT_EQ(GmTradeCartGetUsed(cart), 7u) << "the eighth item is refused";
  EXPECT_TRUE(TakeNotices().empty()) << "and nothing is told";
  FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_LAST, nullptr, nullptr);
  FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_LAST, nullptr, nullptr);
  EXPECT_TRUE(TakeNotices().empty()) << "removing the last item tells nothing";
  ASSERT_EQ(GmTradeCartGetUsed(cart), 5u);
  DoubleClick(2);
  EXPECT_EQ(Items(), (std::vector<u32>{60, 61, 63, 64, 0, 0, 0}));
  EXPECT_EQ(GmTradeCartGetUsed(cart), 4u);
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, GM_TRADE_CART_NOTIFY_REMOVED);
  EXPECT_EQ(notices[0].words, (std::vector<u32>{62, 1}));
  FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_ALL, nullptr, nullptr);
  EXPECT_EQ(TakeNotices().size(), 4u) << "each item told as it leaves";
  Add(66, 1);
  EXPECT_EQ(Items()[0], 66u) << "after emptying, the next item goes to slot 0";
}

TEST_F(GmTradeCartTest, ALockedCartKeepsItsItems) {
  Item(60, 1, BACKPACK, 0);
  Item(61, 1, BACKPACK, 1);
  Add(60, 1);
  Add(61, 1);
  FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_LOCKED, FrameMsgValue(1), nullptr);
  FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_ALL, nullptr, nullptr);
  DoubleClick(0);
  EXPECT_EQ(GmTradeCartGetUsed(cart), 2u);
  FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_LOCKED, FrameMsgValue(0), nullptr);
  FrameSendMessage(cart, GM_TRADE_CART_MSG_REMOVE_ALL, nullptr, nullptr);
  EXPECT_EQ(GmTradeCartGetUsed(cart), 0u);
}

TEST_F(GmTradeCartTest, ThePlayerAddsByDroppingAndAStackAsksFirst) {
  Item(60, 1, BACKPACK, 0);
  Item(61, 12, BACKPACK, 1);
  Drop(60);
  EXPECT_EQ(Items()[0], 60u) << "a single item goes in at once";
  EXPECT_TRUE(GmTradeCartHasPlayerMark(cart));
  auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, GM_TRADE_CART_NOTIFY_ADDED);
  EXPECT_EQ(notices[0].words, (std::vector<u32>{60, 1}));
  Drop(61, 1);
  EXPECT_EQ(GmTradeCartGetUsed(cart), 1u) << "a stack of 12 asks first";
  const u32 split = FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT);
  ASSERT_TRUE(split);
  const u32 edit = FrameGetChild(split, GM_ITEM_SPLIT_CHILD_EDIT);
  CtlEditSetText(edit, u"5");
  FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  FrameNotify(FrameGetChild(split, GM_ITEM_SPLIT_CHILD_OK), CTLBTN_NOTIFY_CLICK, 0, 0);
  u32 count = 0;
  EXPECT_EQ(GmTradeCartGetItem(cart, 1, &count), 61u);
  EXPECT_EQ(count, 5u);
  notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].words, (std::vector<u32>{61, 5}));
  FrameSendMessage(cart, GM_TRADE_CART_MSG_CLEAR_MARK, nullptr, nullptr);
  EXPECT_FALSE(GmTradeCartHasPlayerMark(cart));
}

TEST_F(GmTradeCartTest, WhatTheCartRefuses) {
  Item(60, 1, BACKPACK, 0);
  Item(61, 1, BACKPACK, 1, PLAYER, ITEM_TYPE_PLAIN, 0x100);  // data flag 0x100
  Item(62, 1, EQUIPMENT, 2);                                   // worn: no bag slot 0..4
  Item(63, 1, BACKPACK, 3);
  Add(60, 1);
  struct Case {
    const char* what;
    u32 item;
    u32 kind;
    bool taken;
  };
  const Case cases[] = {
      {"already in the cart", 60, GM_DRAG_ITEM, false},
      {"data flag 0x100", 61, GM_DRAG_ITEM, false},
      {"outside bag slots 0 to 4", 62, GM_DRAG_ITEM, false},
      {"a gold drag", 63, 3, false},
      {"a plain inventory item", 63, GM_DRAG_ITEM, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmTradeCartAccepts(cart, c.kind, c.item), c.taken) << c.what;
  FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_DISABLED, FrameMsgValue(1), nullptr);
  EXPECT_FALSE(GmTradeCartAccepts(cart, GM_DRAG_ITEM, 63)) << "a disabled cart takes nothing";
  Drop(63, 1);
  DoubleClick(0);
  EXPECT_EQ(Items(), (std::vector<u32>{60, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GmTradeCartTest, ItemsThatChangeOrGoLeaveTheCart) {
  Item(60, 1, BACKPACK, 0);
  Item(61, 3, BACKPACK, 1);
  Item(62, 1, BACKPACK, 2);
  Add(60, 1);
  Add(61, 3);
  Add(62, 1);
  TakeNotices();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 60}), 1);
  EXPECT_EQ(Items(), (std::vector<u32>{61, 62, 0, 0, 0, 0, 0}));
  // A changed item whose details are there (identified) leaves too.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_QUANTITY, 61, 2}), 1);
  EXPECT_EQ(Items(), (std::vector<u32>{62, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(TakeNotices().size(), 2u);
}

TEST_F(GmTradeCartTest, TheSummaryNamesEveryItem) {
  Item(60, 1, BACKPACK, 0);   // a sword
  Item(61, 5, BACKPACK, 1);   // 5 apples
  Add(60, 1);
  Add(61, 5);
  auto name = [](u32 item, u32 count) {
    const char16_t* n = nullptr;
    ItemCliGetNameAndDescription(item, 255, count, 0, &n, nullptr);
    return std::u16string(n ? n : u"");
  };
  TextBuffer expected;
  TextEncodeToBuffer(&expected, 1);
  TextAppendToBufferParams(&expected, GM_TRADE_CART_TEXT_ONE, TEXT_PARAM_CODED1,
                           name(60, 1).c_str());
  TextAppendToBufferParams(&expected, 8, TEXT_PARAM_STR1, TextLiteral(u". ").c_str());
  TextConcatCoded(&expected, name(61, 5).c_str());
  TArray<char16_t> coded;
  CtlTextMlGetCodedText(FrameGetChild(cart, GM_TRADE_CART_CHILD_SUMMARY), &coded);
  EXPECT_EQ(std::u16string(coded.Ptr()), std::u16string(expected.Ptr()));
}

TEST_F(GmTradeCartTest, AStackCountAbove250Shows250) {
  Item(60, 1, BACKPACK, 0);
  Add(60, 300);  // a count the server may give; the item image holds at most 250
  u32 count = 0;
  EXPECT_EQ(GmTradeCartGetItem(cart, 0, &count), 60u);
  EXPECT_EQ(count, ITEM_STACK_SIZE_MAX);
}

}  // namespace
