// The vendor window's tables and rules, the window's tabs and the merchant
// buy page over the real item client fed by a scripted server.
#include "game/ui/game/vendor/vendor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemtest_util.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/uimsg/uimsg.h"

namespace vendor_test {

TEST(VnTables, FailureTextsByServiceAndReason) {
  struct Case {
    u32 service, reason, text;
  } cases[] = {
      {1, 1, 58771}, {0, 2, 58770}, {8, 2, 1033}, {1, 2, 1084},  {11, 3, 1083},
      {1, 4, 1084},  {1, 5, 1085},  {1, 6, 1086}, {1, 7, 1088},  {1, 8, 1089},
      {1, 9, 1087},  {13, 10, 1055}, {1, 11, 1064}, {1, 12, 1035}, {1, 13, 1084},
      {1, 14, 1034}, {1, 15, 1091}, {1, 16, 1084}, {1, 17, 1090}, {1, 18, 1092},
      {1, 19, 1093}, {1, 20, 1084}, {1, 0xFFFFFFFF, 1084},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VnTransactionErrorText(c.service, c.reason), c.text)
        << "service " << c.service << " reason " << c.reason;
}

TEST(VnTables, ServicesWithoutAPageMakeNone) {
  EXPECT_EQ(VnServiceTitle(1), 964u);
  EXPECT_EQ(VnServiceTitle(11), 1045u);
  EXPECT_EQ(VnServiceTitle(16), 1077u);
  EXPECT_EQ(VnServiceTitle(17), 100298u);
  EXPECT_NE(VnServicePage(1), nullptr);
  for (u32 service : {7u, 17u, 99u, 0xFFFFFFFFu})
    EXPECT_EQ(VnServicePage(service), nullptr) << service;
}

TEST(VnTables, BagPreferencesAndNameFlags) {
  const u32 expected[] = {61, 62, 63, 64, 79, 93, 93};
  for (u32 slot = 0; slot < 7; ++slot)
    EXPECT_EQ(GmBagTypeToPrefFlag(slot == 6 ? 21 : slot), expected[slot]) << slot;
  EXPECT_EQ(VnItemNameFlags(0), 77u);
  EXPECT_EQ(VnItemNameFlags(5), 79u);
}

TEST(VnValueButtons, IconCells) {
  const u32 professions[12] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};
  for (u32 p = 0; p < 12; ++p)
    EXPECT_EQ(VnProfessionCell(p), professions[p]) << p;
  EXPECT_EQ(VnProfessionCell(0), VnProfessionCell(11)) << "none and 0 share the icon";
  EXPECT_EQ(VnProfessionCell(200), 20u) << "a profession past the table";
  struct Case {
    u32 type, cell;
  } types[] = {{0, 0},   {27, 2},  {2, 4},   {15, 6},  {5, 8},   {26, 10}, {32, 12},
               {35, 14}, {36, 16}, {40, 18}, {12, 20}, {22, 22}, {1, 24},  {46, 24}};
  for (const Case& c : types)
    EXPECT_EQ(VnItemTypeCell(c.type), c.cell) << c.type;
}

TEST(VnBagButtons, CellsByTypeAndState) {
  struct Case {
    u32 type;
    bool enabled, pushed, checked;
    u32 cell;
  } cases[] = {
      {0, true, false, false, 0},
      {4, true, false, false, 0},  // the same icon
      {1, true, false, false, 4},
      {2, true, false, true, 10},
      {3, true, true, true, 15},
      {VN_BAG_WORN, true, true, false, 17},   // pushed unchecked
      {VN_BAG_WORN, false, false, true, 17},  // greyed, checked or not
      {1, false, true, false, 5},
      {5, true, false, false, VN_BAG_BUTTON_NO_CELL},           // no icon
      {0xFFFFFFFF, true, false, false, VN_BAG_BUTTON_NO_CELL},  // never given a type
  };
  for (const Case& c : cases)
    EXPECT_EQ(VnBagButtonCell(c.type, c.enabled, c.pushed, c.checked), c.cell)
        << c.type << " " << c.enabled << c.pushed << c.checked;
}

TEST(VnQuantity, ClampAndArrows) {
  struct Case {
    u32 value, expected;
  } typed[] = {{12, 10}, {3, 5}, {40, 23}, {23, 20} /* only past the maximum is it taken */, {0, 5}, {5, 5}, {22, 20}};
  for (const Case& c : typed)
    EXPECT_EQ(VnQuantityClamp(c.value, 5, 23), c.expected) << c.value;
  EXPECT_EQ(VnQuantityClamp(VnQuantityStepUp(20, 5, 23), 5, 23), 23u) << "up from 20";
  EXPECT_EQ(VnQuantityClamp(VnQuantityStepDown(5, 5), 5, 23), 5u) << "down from 5";
  EXPECT_EQ(VnQuantityStepDown(3, 5), 5u) << "no wrap below 0";
  EXPECT_EQ(VnQuantityStepUp(0xFFFFFFFE, 5, 77), 77u) << "no wrap past 32 bits";
}

TEST(VnBuyPrices, UnitPriceAndLimits) {
  EXPECT_EQ(VnBuyUnitPrice(10, 1.5f), 30u);
  EXPECT_EQ(VnBuyUnitPrice(0, 1.5f), 0u);
  EXPECT_EQ(VnBuyUnitPrice(7, 0.25f), 4u) << "3.5 rounds up";
  // A multiplier the server got wrong buys nothing and converts nothing
  // undefined.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -1.0f, 1e7f}) {
    EXPECT_FALSE(VnBuyMultiplierValid(bad)) << bad;
    EXPECT_EQ(VnBuyUnitPrice(10, bad), 0u) << bad;
  }
  EXPECT_EQ(VnBuyUnitPrice(0xFFFFFFFF, 1e6f), 0u) << "a price past 32 bits";
  EXPECT_EQ(VnBuyUnitPrice(20000000, 1.0f), 40000000u) << "past the engine's rounding range";
  EXPECT_EQ(VnSellUnitPrice(20000000), 20000000u);
  EXPECT_EQ(VnSellUnitPrice(0xFFFFFFFF), 0u) << "rounds to 2^32, which no gold holds";
  struct Case {
    u32 unit, gold, flags, max;
  } cases[] = {
      {30, 95, 0, 3},          {0, 0, 0x80000, 250}, {0, 0, 0, 10},   {30, 0, 0, 1},
      {1, 100000, 0x80000, 250}, {1, 100000, 0, 10}, {30, 29, 0x80000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VnBuyMaxQuantity(c.unit, c.gold, c.flags), c.max)
        << c.unit << " x ? <= " << c.gold << " flags " << c.flags;
}

TEST(VnSellPrices, GoldOfASaleIn64Bits) {
  EXPECT_EQ(VnSellUnitPrice(20), 20u);
  u32 gold = 0;
  EXPECT_TRUE(VnSellGold(20, 7, &gold));
  EXPECT_EQ(gold, 140u);
  EXPECT_FALSE(VnSellGold(20000000, 250, &gold)) << "five billion does not fit";
  EXPECT_TRUE(VnSellGold(17179869, 250, &gold));
  EXPECT_EQ(gold, 4294967250u);
}

class VnElementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { VnElementCacheCreate(); }
  void TearDown() override { VnElementCacheDestroy(); }
  std::vector<u32> Items(u32 element) {
    std::vector<u32> items;
    u32 cursor = 0;
    while (u32 item = VnElementCacheNext(element, &cursor))
      items.push_back(item);
    return items;
  }
};

TEST_F(VnElementCacheTest, StacksInOrderOfQuantity) {
  EXPECT_TRUE(VnElementCacheAddEntry(100, 4, 3));
  EXPECT_TRUE(VnElementCacheAddEntry(101, 4, 3));
  EXPECT_EQ(Items(4), (std::vector<u32>{100, 101})) << "equal stacks in the order added";
  EXPECT_TRUE(VnElementCacheAddEntry(102, 4, 1));
  EXPECT_EQ(Items(4), (std::vector<u32>{102, 100, 101}));
  EXPECT_EQ(VnElementCacheGetTotal(4), 7u);
  EXPECT_FALSE(VnElementCacheAddEntry(102, 4, 1)) << "an item is listed once";
  EXPECT_FALSE(VnElementCacheAddEntry(103, VN_ELEMENTS, 1)) << "no element past 40";
  // A stack that grows moves behind the others.
  EXPECT_TRUE(VnElementCacheUpdateEntry(102, 5));
  EXPECT_FALSE(VnElementCacheUpdateEntry(102, 5)) << "unchanged";
  EXPECT_EQ(Items(4), (std::vector<u32>{100, 101, 102}));
  EXPECT_EQ(VnElementCacheGetTotal(4), 11u);
  // A freed node is taken again.
  EXPECT_TRUE(VnElementCacheRemoveEntry(100));
  EXPECT_TRUE(VnElementCacheAddEntry(104, 9, 2));
  EXPECT_EQ(Items(9), std::vector<u32>{104});
  EXPECT_EQ(VnElementCacheGetTotal(4), 8u);
}

TEST_F(VnElementCacheTest, RemovingTheOnlyStackEmptiesTheElement) {
  ASSERT_TRUE(VnElementCacheAddEntry(100, 0, 6));
  EXPECT_TRUE(VnElementCacheRemoveEntry(100));
  EXPECT_FALSE(VnElementCacheRemoveEntry(100));
  EXPECT_EQ(VnElementCacheGetTotal(0), 0u);
  u32 cursor = 0;
  EXPECT_EQ(VnElementCacheNext(0, &cursor), 0u);
  EXPECT_EQ(cursor, VN_ELEMENT_END);
  EXPECT_EQ(VnElementCacheNext(0, &cursor), 0u) << "after the end";
}

// The window and the buy page over the item client.
class VnWindowTest : public ItemTest::ItemClientTest {
 protected:
  static constexpr u32 AGENT = 5;
  void SetUp() override {
    ItemClientTest::SetUp();
    if (HasFatalFailure())
      return;
    VnSetSoundProc([](u32 file) { s_sounds.push_back(file); });
    s_sounds.clear();
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, AGENT, 0}), 1);
    m_window = FrameCreate(m_frame, 0, 72, &VnFrameProc, nullptr, u"Vendor");
    ASSERT_NE(m_window, 0u);
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    VnSetSoundProc(nullptr);
    ItemClientTest::TearDown();
  }
  void Gold(u32 amount) {
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, AGENT, amount}), 1);
  }
  void Stock(u32 item, u32 value, u32 flags = 0) {
    ASSERT_EQ(Send(ItemTest::General(item, 2, flags, value)), 1);
    ASSERT_EQ(Send(ItemTest::Details(item, {})), 1);
  }
  // Announces the merchant's stock at the multiplier.
  void Announce(u32 service, float multiplier, std::vector<u32> items) {
    m_items = std::move(items);
    VnTransaction record{};
    record.service = service;
    record.agent = 40;
    std::memcpy(&record.a, &multiplier, 4);
    record.count = u32(m_items.size());
    record.words = m_items.data();
    FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
  }
  u32 Pages() const { return FrameGetChild(m_window, VN_FRAME_CHILD_PAGES); }
  u32 Page(u32 code) const {
    u32 page = 0;
    FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(code), &page);
    return page;
  }
  s32 Current() const {
    s32 current = -1;
    FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
    return current;
  }
  u32 List(u32 page) const { return CtlViewGetPage(FrameGetChild(page, VN_BUY_CHILD_LIST)); }
  void Select(u32 page, u32 item) {
    FrameSendMessage(List(page), CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(item), nullptr);
  }
  u32 DetailMax(u32 page) {
    const u32 edit = FrameGetChild(FrameGetChild(page, VN_BUY_CHILD_DETAIL), VN_BUY_ENTRY_CHILD_QUANTITY);
    // The edit holds at most its maximum.
    FrameSendMessage(edit, VN_QUANTITY_MSG_SET, FrameMsgValue(0xFFFFFFFF), nullptr);
    u32 v = 0;
    FrameSendMessage(edit, VN_QUANTITY_MSG_GET, nullptr, &v);
    return v;
  }
  bool BuyEnabled(u32 page) { return FrameIsEnabled(FrameGetChild(page, VN_BUY_CHILD_BTN_BUY)); }

  static inline std::vector<u32> s_sounds;
  u32 m_window = 0;
  std::vector<u32> m_items;
};

TEST_F(VnWindowTest, EveryServiceIsATabAndTheFirstStaysShown) {
  Announce(VN_SERVICE_BUY, 1.0f, {});
  Announce(7, 1.0f, {});
  Announce(17, 1.0f, {});
  Announce(VN_SERVICE_BUY, 2.0f, {});
  EXPECT_NE(Page(0), 0u);
  EXPECT_NE(Page(1), 0u);
  EXPECT_EQ(Page(2), 0u) << "services 7 and 17 make no page";
  EXPECT_EQ(Current(), 0);
  // A page's exit closes the whole window.
  FrameNotify(FrameGetChild(Page(1), VN_BUY_CHILD_BTN_EXIT), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_FALSE(FrameIsValid(m_window));
}

TEST_F(VnWindowTest, ValueButtonsKeepTheirValueAndMeasure32) {
  for (FrameProc proc : {&VnProfessionButtonProc, &VnUnlockItemTypeButtonProc}) {
    const u32 button = FrameCreate(m_frame, 0, 81, proc, nullptr, nullptr);
    ASSERT_NE(button, 0u);
    u32 value = 0;
    FrameSendMessage(button, VN_VALUE_BUTTON_MSG_GET, nullptr, &value);
    EXPECT_EQ(value, proc == &VnProfessionButtonProc ? 11u : 46u) << "none at first";
    EXPECT_FALSE(FrameHasTooltip(button));
    float size[2] = {};
    const float avail[2] = {500, 500};
    FrameMeasure(size, button, avail);
    EXPECT_EQ(size[0], 32.0f);
    EXPECT_EQ(size[1], 32.0f);
    FrameSendMessage(button, VN_VALUE_BUTTON_MSG_SET, FrameMsgValue(proc == &VnProfessionButtonProc ? 3 : 40),
                     nullptr);
    FrameSendMessage(button, VN_VALUE_BUTTON_MSG_GET, nullptr, &value);
    EXPECT_EQ(value, proc == &VnProfessionButtonProc ? 3u : 40u);
    EXPECT_TRUE(FrameHasTooltip(button)) << "it names what it stands for";
    FrameDestroy(button);
  }
}

TEST_F(VnWindowTest, BuyPagePricesAndLimits) {
  Gold(95);
  Stock(100, 10);
  Stock(101, 0, 0x80000);
  Stock(102, 0);
  Stock(103, 60);
  Announce(VN_SERVICE_BUY, 1.5f, {100, 101, 102, 103});
  const u32 page = Page(0);
  ASSERT_NE(page, 0u);
  const u32 detail = FrameGetChild(page, VN_BUY_CHILD_DETAIL);
  EXPECT_EQ(CtlGetMsg74(detail), 100u) << "the list starts with its first item chosen";
  struct Case {
    u32 item, max;
    bool enabled;
  } cases[] = {
      {100, 3, true},    // 30 each from 95 gold
      {101, 250, true},  // free and stackable
      {102, 10, true},   // free
      {103, 1, false},   // 180: not affordable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Select(page, c.item);
    EXPECT_TRUE(FrameIsShown(detail));
    EXPECT_EQ(CtlGetMsg74(detail), c.item);
    EXPECT_EQ(BuyEnabled(page), c.enabled);
    EXPECT_EQ(FrameIsShown(FrameGetChild(detail, VN_BUY_ENTRY_CHILD_QUANTITY)), c.max > 1);
    EXPECT_EQ(DetailMax(page), c.max);
  }
  // Gold rising above the price enables Buy without a new selection.
  Gold(100);
  EXPECT_TRUE(BuyEnabled(page));
}

TEST_F(VnWindowTest, OnlyItsOwnOutstandingServiceReachesThePage) {
  Announce(VN_SERVICE_BUY, 1.0f, {});
  const u32 page = Page(0);
  UiMsgValue done{VN_SERVICE_BUY};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_TRUE(s_sounds.empty()) << "nothing was asked";
  UiMsgAgentWord failed{VN_SERVICE_BUY, 6};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed, nullptr);
  EXPECT_EQ(FrameGetChild(page, VN_BUY_CHILD_FAILURE), 0u);
}

// The sell page, its inventory list and bag chooser over the player's bags:
// the backpack (bag id 10, slot 0) and the equipment bag (12).
class VnSellTest : public VnWindowTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    PrefInitialize();
    VnWindowTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 0, 10, 8, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_EQUIP, 0, 12, 9, 0}), 1);
  }
  void TearDown() override {
    VnWindowTest::TearDown();
    IPref::ResetForTests();
  }
  void Own(u32 item, u32 value, u32 quantity, u32 bag = 10, u32 slot = 0, u32 flags = 0) {
    ASSERT_EQ(Send(ItemTest::General(item, 2, flags, value)), 1);
    ASSERT_EQ(Send(ItemTest::Details(item, {}, quantity)), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, AGENT, item, bag, slot}), 1);
  }
  u32 OpenSell() {
    VnTransaction record{};
    record.service = VN_SERVICE_SELL;
    FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
    return Page(0);
  }
  u32 Inventory(u32 page) const { return FrameGetChild(page, VN_SELL_CHILD_INVENTORY); }
  void Pick(u32 page, u32 item) {
    u32 entry = 0;
    FrameSendMessage(Inventory(page), VN_INVENTORY_MSG_ENTRY, FrameMsgValue(item), &entry);
    ASSERT_NE(entry, 0u) << item;
    FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  }
  u32 DetailItem(u32 page) { return CtlGetMsg74(FrameGetChild(page, VN_SELL_CHILD_DETAIL)); }
  u32 DetailGold(u32 page) {
    u32 gold = 0;
    FrameSendMessage(FrameGetChild(FrameGetChild(page, VN_SELL_CHILD_DETAIL), VN_SELL_ENTRY_CHILD_GOLD),
                     GM_GOLD_MSG_GET_AMOUNT, nullptr, &gold);
    return gold;
  }
  u32 Quantity(u32 page) {
    u32 v = 0;
    FrameSendMessage(FrameGetChild(FrameGetChild(page, VN_SELL_CHILD_DETAIL), VN_SELL_ENTRY_CHILD_QUANTITY),
                     VN_QUANTITY_MSG_GET, nullptr, &v);
    return v;
  }
  // The player types a quantity.
  void Type(u32 page, const char16_t* text) {
    const u32 edit = FrameGetChild(
        FrameGetChild(FrameGetChild(page, VN_SELL_CHILD_DETAIL), VN_SELL_ENTRY_CHILD_QUANTITY),
        VN_QUANTITY_CHILD_EDIT);
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
  bool SellEnabled(u32 page) { return FrameIsEnabled(FrameGetChild(page, VN_SELL_CHILD_BTN_SELL)); }
};

TEST_F(VnSellTest, WhatAStackFetchesAndWhatCannotBeSold) {
  Own(100, 20, 7, 10, 0);
  Own(101, 0, 1, 10, 1);
  Own(102, 20000000, 250, 10, 2, 0x80000);
  const u32 page = OpenSell();
  ASSERT_NE(page, 0u);
  EXPECT_EQ(DetailItem(page), 100u) << "the first item is chosen";
  EXPECT_EQ(Quantity(page), 7u) << "the whole stack";
  EXPECT_EQ(DetailGold(page), 140u);
  EXPECT_TRUE(SellEnabled(page));
  Type(page, u"3");
  EXPECT_EQ(Quantity(page), 3u);
  EXPECT_EQ(DetailGold(page), 60u);
  Pick(page, 101);
  EXPECT_EQ(DetailItem(page), 101u);
  EXPECT_FALSE(SellEnabled(page)) << "worth nothing";
  Pick(page, 102);
  EXPECT_EQ(DetailItem(page), 102u);
  EXPECT_FALSE(SellEnabled(page)) << "five billion gold does not fit a sale";
  Type(page, u"200");
  EXPECT_TRUE(SellEnabled(page)) << "four billion does";
}

TEST_F(VnSellTest, AWornItemAsksFirstAndASaleIsAnsweredOnce) {
  Own(100, 20, 1, 10, 0);
  Own(101, 30, 1, 12, 2);
  const u32 page = OpenSell();
  ASSERT_NE(page, 0u);
  EXPECT_EQ(DetailItem(page), 100u) << "the worn items are not chosen at first";
  // The player shows the worn items and picks one.
  const u32 worn = FrameGetChild(FrameGetChild(Inventory(page), VN_INVENTORY_CHILD_BAG_SELECT), VN_BAG_WORN);
  FrameSendMessage(worn, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
  FrameNotify(worn, CTLBTN_NOTIFY_CHECKED, 0, 0);
  // Worn items are not answered by message 70: their group list is found
  // in the list page (code 7).
  u32 group = 0, entry = 0;
  FrameSendMessage(CtlViewGetPage(FrameGetChild(Inventory(page), VN_INVENTORY_CHILD_LIST)),
                   CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(7), &group);
  FrameSendMessage(group, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(101), &entry);
  ASSERT_NE(entry, 0u) << "the item in the equipment bag is listed as worn";
  FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  EXPECT_EQ(DetailItem(page), 101u);
  FrameSendMessage(FrameGetChild(page, VN_SELL_CHILD_BTN_SELL), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_NE(FrameGetChild(page, VN_SELL_CHILD_CONFIRM), 0u) << "a worn item asks";
  Pick(page, 100);
  EXPECT_EQ(FrameGetChild(page, VN_SELL_CHILD_CONFIRM), 0u) << "another choice closes the question";
  FrameSendMessage(FrameGetChild(page, VN_SELL_CHILD_BTN_SELL), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(FrameGetChild(page, VN_SELL_CHILD_CONFIRM), 0u) << "a plain item goes at once";
  UiMsgValue buyDone{VN_SERVICE_BUY};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &buyDone, nullptr);
  UiMsgValue done{VN_SERVICE_SELL};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_SELL});
}

TEST_F(VnSellTest, TheSelectionMovesOnWhenItsItemLeaves) {
  Own(100, 20, 1, 10, 0);
  Own(101, 20, 1, 10, 1);
  Own(102, 20, 1, 10, 2);
  const u32 page = OpenSell();
  Pick(page, 101);
  ASSERT_EQ(DetailItem(page), 101u);
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, AGENT, 101, 12, 2}), 1);
  EXPECT_EQ(DetailItem(page), 102u) << "the next in its group";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 102}), 1);
  EXPECT_EQ(DetailItem(page), 100u) << "then backward";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 100}), 1);
  EXPECT_EQ(DetailItem(page), 0u) << "the worn group is not shown: nothing is left";
  EXPECT_FALSE(SellEnabled(page));
}

// The bag chooser under a parent that keeps its notifications.
std::vector<std::pair<u32, u32>> s_bagNotes;
u32 BagParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    s_bagNotes.push_back({n->notifyId, n->value});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(VnSellTest, BagButtonsFollowTheBagsNotThePreferences) {
  const u32 slot1 = PrefGetFlag(62);
  const u32 parent = FrameCreate(m_frame, 0, 80, &BagParentProc, nullptr, nullptr);
  const u32 chooser = FrameCreate(parent, 0, 0, &VnBagSelectProc, nullptr, nullptr);
  ASSERT_NE(chooser, 0u);
  auto selected = [&](u32 bag) {
    u32 on = 0;
    FrameSendMessage(chooser, VN_BAG_SELECT_MSG_IS_SELECTED, FrameMsgValue(bag), &on);
    return on != 0;
  };
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(chooser, 1)));
  EXPECT_FALSE(selected(1)) << "no bag, not chosen";
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(chooser, 0)));
  EXPECT_EQ(selected(0), PrefGetFlag(61) != 0) << "the preference says";
  EXPECT_FALSE(selected(VN_BAG_WORN)) << "the style did not ask for it";
  s_bagNotes.clear();
  ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 1, 11, 4, 0}), 1);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(chooser, 1)));
  EXPECT_TRUE(selected(1));
  EXPECT_EQ(s_bagNotes, (std::vector<std::pair<u32, u32>>{{VN_BAG_SELECT_NOTIFY_SHOWN, 1}}));
  EXPECT_EQ(PrefGetFlag(62), slot1) << "the arrival writes no preference";
  // The worn items' button keeps no preference (a write would need the
  // event context this fixture lacks).
  s_bagNotes.clear();
  FrameNotify(FrameGetChild(chooser, VN_BAG_WORN), CTLBTN_NOTIFY_CHECKED, 0, 0);
  EXPECT_EQ(s_bagNotes, (std::vector<std::pair<u32, u32>>{{VN_BAG_SELECT_NOTIFY_SHOWN, VN_BAG_WORN}}));
  // The bag leaving its slot hides its group.
  s_bagNotes.clear();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_BAG_DETACH, AGENT, 11}), 1);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(chooser, 1)));
  EXPECT_EQ(s_bagNotes, (std::vector<std::pair<u32, u32>>{{VN_BAG_SELECT_NOTIFY_HIDDEN, 1}}));
  FrameDestroy(parent);
}

// The failure dialog reads the preferences the sell fixture makes.
using VnBuyAnswerTest = VnSellTest;

TEST_F(VnBuyAnswerTest, AFailedPurchaseShowsItsReasonOnce) {
  Gold(95);
  Stock(100, 10);
  Announce(VN_SERVICE_BUY, 1.5f, {100});
  const u32 page = Page(0);
  FrameSendMessage(FrameGetChild(page, VN_BUY_CHILD_BTN_BUY), CTLBTN_MSG_CLICK, nullptr, nullptr);
  UiMsgAgentWord other{VN_SERVICE_SELL, 3};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &other, nullptr);
  EXPECT_EQ(FrameGetChild(page, VN_BUY_CHILD_FAILURE), 0u) << "another service's failure";
  UiMsgAgentWord failed{VN_SERVICE_BUY, 3};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed, nullptr);
  EXPECT_NE(FrameGetChild(page, VN_BUY_CHILD_FAILURE), 0u) << "text 1083";
  UiMsgValue done{VN_SERVICE_BUY};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_TRUE(s_sounds.empty()) << "the failure answered the purchase";
  // A second purchase succeeds.
  FrameSendMessage(FrameGetChild(page, VN_BUY_CHILD_BTN_BUY), CTLBTN_MSG_CLICK, nullptr, nullptr);
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_BUY});
}

TEST_F(VnElementCacheTest, TheCraftLimitTakesTheScarcestCost) {
  // Element 4: stacks of 3, 3 and 1, 7 in all.
  ASSERT_TRUE(VnElementCacheAddEntry(100, 4, 3));
  ASSERT_TRUE(VnElementCacheAddEntry(101, 4, 3));
  ASSERT_TRUE(VnElementCacheAddEntry(102, 4, 1));
  const ConstFormulaRequirement two[] = {{4, 2}};
  const ConstFormulaRequirement free[] = {{4, 0}, {9, 0}};
  struct Case {
    ConstFormulaData formula;
    u32 factor, gold, points, flags, n;
  } cases[] = {
      {{1, 30, 0, 1, two}, 1, 100, 0, 0, 3},        // gold 3, element 7 / 2 = 3
      {{1, 30, 0, 1, two}, 2, 100, 0, 0, 1},        // factor 2: 7 / 4
      {{1, 0, 0, 1, two}, 1, 0, 0, 0, 3},           // no gold cost
      {{1, 30, 2, 1, two}, 1, 1000, 3, 0, 1},       // skill points 3 / 2
      {{1, 300, 0, 1, two}, 1, 100, 0, 0x2, 1},     // flag 0x2: always one
      {{1, 0, 0, 2, free}, 1, 0, 0, 0, 10},         // costs of 0 limit nothing
      {{1, 0, 0, 2, free}, 1, 0, 0, 0x80000, 250},  // stackable
      {{1, 0, 0, 1, two}, 0, 0, 0, 0, 10},          // factor 0: no division by 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(VnCraftLimit(c.formula, c.factor, c.gold, c.points, c.flags), c.n)
        << c.formula.gold << " " << c.factor << " " << c.flags;
}

TEST_F(VnElementCacheTest, ACraftHandsOverTheSmallestStacksUpTo16) {
  ASSERT_TRUE(VnElementCacheAddEntry(100, 4, 3));
  ASSERT_TRUE(VnElementCacheAddEntry(101, 4, 3));
  ASSERT_TRUE(VnElementCacheAddEntry(102, 4, 1));
  const ConstFormulaRequirement two[] = {{4, 2}};
  const ConstFormulaData formula{1, 30, 0, 1, two};
  std::vector<u32> stacks;
  // Quantities come from the item client, which holds none of these: the
  // stacks are gathered until the element runs out.
  EXPECT_TRUE(VnCraftGatherStacks(formula, 1, 1, &stacks));
  EXPECT_EQ(stacks, (std::vector<u32>{102, 100, 101})) << "smallest first";
  for (u32 i = 0; i < 17; ++i)
    ASSERT_TRUE(VnElementCacheAddEntry(200 + i, 7, 1));
  const ConstFormulaRequirement many[] = {{7, 17}};
  EXPECT_FALSE(VnCraftGatherStacks(ConstFormulaData{1, 0, 0, 1, many}, 1, 1, &stacks))
      << "17 stacks: text 976, nothing sent";
  EXPECT_EQ(stacks.size(), 17u);
}

TEST(VnCollect, TheSmallestStacksFirstUntilTheCountIsMet) {
  std::vector<u32> items, amounts;
  // Needed 5 from stacks of 3, 1 and 4 (ids ascending in that order).
  EXPECT_EQ(VnCollectTake(5, {{100, 3}, {101, 1}, {102, 4}}, &items, &amounts), 0u);
  EXPECT_EQ(items, (std::vector<u32>{101, 100, 102}));
  EXPECT_EQ(amounts, (std::vector<u32>{1, 3, 1}));
  EXPECT_EQ(VnCollectTake(9, {{100, 3}, {101, 1}}, &items, &amounts), 5u) << "too few";
  EXPECT_EQ(VnCollectRemaining(5, {3, 1, 4}), 0u);
  EXPECT_EQ(VnCollectRemaining(5, {3, 1}), 1u);
  EXPECT_EQ(VnCollectRemaining(5, {}), 5u);
}

TEST(VnRewardPoints, EachKindIsPaidByItsCreditType) {
  struct Case {
    u32 kind;
    u32 counts[VN_UNLOCK_TYPES];
    u32 type;
  } cases[] = {
      {0, {1, 0, 0, 0, 0}, 0}, {0, {0, 0, 0, 0, 0}, 1}, {1, {0, 0, 2, 0, 0}, 2},
      {1, {0, 1, 0, 0, 0}, 1}, {1, {0, 0, 0, 0, 0}, 1}, {2, {0, 0, 0, 0, 0}, 3},
      {3, {9, 9, 9, 9, 9}, 4}, {4, {9, 9, 9, 9, 9}, 5}, {77, {0, 0, 0, 0, 0}, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VnUnlockTypeOfKind(c.kind, c.counts), c.type) << "kind " << c.kind;
}

TEST_F(VnWindowTest, TheFeaturesSummaryNestsItsLinesFromType4Down) {
  auto line = [](u32 t, u32 n, bool h = false) { return VnFeatureLine(t, n, h); };
  auto nest = [](u32 id, const std::u16string& a, const std::u16string& b) {
    return std::u16string(TextEncodeParams(id, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1, b.c_str()));
  };
  auto outer = [](const std::u16string& inner) {
    return std::u16string(TextEncodeParams(1066, TEXT_PARAM_CODED1, inner.c_str()));
  };
  const u32 none[VN_UNLOCK_TYPES] = {0, 0, 0, 0, 0};
  EXPECT_EQ(VnFeaturesSummaryText(none, 4), outer(TextEncode(3)));
  const u32 two[VN_UNLOCK_TYPES] = {0, 2, 0, 0, 1};
  EXPECT_EQ(VnFeaturesSummaryText(two, 4), outer(nest(1067, line(4, 1), line(1, 2))));
  const u32 three[VN_UNLOCK_TYPES] = {5, 0, 6, 7, 0};
  EXPECT_EQ(VnFeaturesSummaryText(three, 4),
            outer(nest(1068, line(3, 7), nest(1069, line(2, 6), line(0, 5)))));
  const u32 four[VN_UNLOCK_TYPES] = {1, 2, 3, 4, 0};
  EXPECT_EQ(VnFeaturesSummaryText(four, 4),
            outer(nest(1068, line(3, 4), nest(1068, line(2, 3), nest(1069, line(1, 2), line(0, 1))))));
  // Kind 0 highlights type 0 while it has credits, else type 1.
  EXPECT_EQ(VnFeaturesSummaryText(three, 0),
            outer(nest(1068, line(3, 7), nest(1069, line(2, 6), line(0, 5, true)))));
  EXPECT_EQ(VnFeaturesSummaryText(two, 0), outer(nest(1067, line(4, 1), line(1, 2, true))));
  EXPECT_NE(line(1, 2, true), line(1, 2));
}

TEST(VnLearnSkill, ThePriceFollowsTheTwoStats) {
  struct Case {
    u32 priceStat, points, price;
  } cases[] = {{25, 5, 1000}, {5, 5, 50}, {4, 5, 1000} /* negative */, {6, 5, 60},
               {24, 5, 900},  {0, 0, 50}, {0, 0xFFFFFFFF, 1000}};
  for (const Case& c : cases)
    EXPECT_EQ(VnLearnSkillPrice(c.priceStat, c.points), c.price) << c.priceStat << " - " << c.points;
}

// ---- the trader pages ----

TEST(VnTrader, PriceRequestsGoInBatchesOf16FromTheEnd) {
  std::vector<u32> pending;
  for (u32 i = 0; i < 40; ++i)
    pending.push_back(100 + i);
  u32 batch[VN_TRADER_PRICE_BATCH];
  std::vector<std::pair<u32, u32>> batches;  // {count, first id}
  while (const u32 n = VnTraderTakeBatch(&pending, batch))
    batches.push_back({n, batch[0]});
  EXPECT_EQ(batches, (std::vector<std::pair<u32, u32>>{{16, 124}, {16, 108}, {8, 100}}));
  EXPECT_TRUE(pending.empty());
}

TEST(VnTrader, ProfessionButtonsFilterTheStock) {
  struct Case {
    u32 itemProfession, button;
    bool shown;
  } cases[] = {{3, 3, true}, {3, 4, false}, {0, 0, true}, {11, 0, true}, {3, 0, false},
               {11, 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(VnTraderProfessionShown(c.itemProfession, c.button), c.shown)
        << c.itemProfession << " under " << c.button;
}

// The trader buy page over the item client: the stock as the price list
// brings it, quotes asked and answered.
class VnTradeBuyTest : public VnSellTest {
 protected:
  u32 Open(u32 kind = VN_TRADER_KIND_MATERIALS, u32 bundle = 10) {
    VnTransaction record{};
    record.service = VN_SERVICE_TRADE_BUY;
    record.a = kind;
    record.b = bundle;
    FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
    return Page(0);
  }
  void StockList(std::vector<u32> items, std::vector<u32> prices) {
    m_stockItems = std::move(items);
    m_stockPrices = std::move(prices);
    UiMsgVendorStock msg{VN_SERVICE_TRADE_BUY, u32(m_stockItems.size()), m_stockItems.data(),
                               m_stockPrices.data()};
    FrameBroadcastMessage(UI_MSG_VENDOR_STOCK, &msg, nullptr);
  }
  void Quote(u32 item, u32 price) {
    UiMsgAgentWord q{item, price};
    FrameBroadcastMessage(UI_MSG_VENDOR_QUOTE, &q, nullptr);
  }
  void Click(u32 page, u32 child) {
    FrameSendMessage(FrameGetChild(page, child), CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  bool Enabled(u32 page, u32 child) { return FrameIsEnabled(FrameGetChild(page, child)); }
  u32 BuyList(u32 page) { return CtlViewGetPage(FrameGetChild(page, VN_TRADE_BUY_CHILD_LIST)); }
  std::vector<u32> m_stockItems, m_stockPrices;
};

TEST_F(VnTradeBuyTest, AQuoteHeldIsBoughtWhileTheGoldCoversIt) {
  Gold(400);
  Stock(100, 4, 0x80020);
  Stock(101, 4, 0x80020);
  const u32 page = Open();
  ASSERT_NE(page, 0u);
  EXPECT_EQ(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROF_FIRST), 0u) << "kind 11 has no buttons";
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_QUOTE)) << "no stock yet";
  StockList({100, 101}, {80, 120});
  const u32 detail = FrameGetChild(page, VN_TRADE_BUY_CHILD_DETAIL);
  EXPECT_TRUE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_QUOTE)) << "the first item is chosen";
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_BUY));
  Click(page, VN_TRADE_BUY_CHILD_BTN_QUOTE);
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_QUOTE)) << "asked once";
  Quote(101, 50);
  EXPECT_FALSE(FrameIsShown(detail)) << "a quote of another item is ignored";
  Quote(100, 500);
  EXPECT_TRUE(FrameIsShown(detail));
  EXPECT_EQ(CtlGetMsg74(detail), 100u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_TRADE_BUY_CHILD_BTN_QUOTE)));
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_BUY)) << "500 from 400 gold";
  Gold(200);
  EXPECT_TRUE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_BUY)) << "the gold rose to 600";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, AGENT, 150}), 1);
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_BUY)) << "and fell to 450";
  Gold(50);
  Click(page, VN_TRADE_BUY_CHILD_BTN_BUY);
  EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_BUY)) << "sent";
  UiMsgValue done{VN_SERVICE_TRADE_BUY};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_BUY});
  EXPECT_FALSE(FrameIsShown(detail)) << "back to asking";
  EXPECT_TRUE(Enabled(page, VN_TRADE_BUY_CHILD_BTN_QUOTE));
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds.size(), 1u) << "one answer per purchase";
  // Another tab resets a held quote.
  Click(page, VN_TRADE_BUY_CHILD_BTN_QUOTE);
  Quote(100, 500);
  ASSERT_TRUE(FrameIsShown(detail));
  FrameSendMessage(page, VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
  EXPECT_FALSE(FrameIsShown(detail));
}

TEST_F(VnTradeBuyTest, AGoneItemLeavesTheListWithItsReason) {
  Stock(100, 4, 0x80020);
  Stock(101, 4, 0x80020);
  const u32 page = Open();
  StockList({100, 101}, {80, 120});
  Click(page, VN_TRADE_BUY_CHILD_BTN_QUOTE);
  UiMsgAgentWord other{VN_SERVICE_TRADE_SELL, VN_REASON_ITEM_GONE};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &other, nullptr);
  EXPECT_NE(CtlFrameListGetItemFrameId(BuyList(page), 100), 0u) << "the other page's failure";
  UiMsgAgentWord gone{VN_SERVICE_TRADE_BUY, VN_REASON_ITEM_GONE};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &gone, nullptr);
  EXPECT_EQ(CtlFrameListGetItemFrameId(BuyList(page), 100), 0u);
  EXPECT_NE(CtlFrameListGetItemFrameId(BuyList(page), 101), 0u);
  EXPECT_NE(FrameGetChild(page, VN_TRADE_BUY_CHILD_FAILURE), 0u) << "text 1055";
  // Idle again: a second failure is no answer of this page's.
  FrameDestroy(FrameGetChild(page, VN_TRADE_BUY_CHILD_FAILURE));
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &gone, nullptr);
  EXPECT_EQ(FrameGetChild(page, VN_TRADE_BUY_CHILD_FAILURE), 0u);
}

TEST_F(VnTradeBuyTest, ComponentTradersFilterByTheProfessionButtons) {
  // No controlled character: no known profession counts as none (0), the
  // last button's, which lists items of no profession.
  Stock(100, 4);
  Stock(101, 4);
  const u32 page = Open(VN_TRADER_KIND_COMPONENTS, 1);
  for (u32 i = 0; i < VN_TRADE_BUY_PROF_BUTTONS; ++i)
    ASSERT_NE(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROF_FIRST + i), 0u) << i;
  u32 profession = 99;
  FrameSendMessage(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROF_FIRST + 10), VN_VALUE_BUTTON_MSG_GET,
                   nullptr, &profession);
  EXPECT_EQ(profession, 0u);
  StockList({100, 101}, {80, 120});
  u32 checked = 0;
  FrameSendMessage(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROF_FIRST + 10), CTLBTN_MSG_GET_CHECKED,
                   nullptr, &checked);
  EXPECT_NE(checked, 0u) << "the last button is the player's";
  // Neither item names a profession: both stay listed under "none".
  u32 shown = 0;
  FrameSendMessage(BuyList(page), CTL_FRAMELIST_MSG_IS_SHOWN, FrameMsgValue(100), &shown);
  EXPECT_NE(shown, 0u);
  // The first button (profession 1) hides them.
  const u32 first = FrameGetChild(page, VN_TRADE_BUY_CHILD_PROF_FIRST);
  FrameNotify(first, CTLBTN_NOTIFY_CHECKED, 0, 0);
  FrameSendMessage(BuyList(page), CTL_FRAMELIST_MSG_IS_SHOWN, FrameMsgValue(100), &shown);
  EXPECT_EQ(shown, 0u);
}

// The trader sell page: the player's materials the trader takes.
class VnTradeSellTest : public VnTradeBuyTest {
 protected:
  void OwnTyped(u32 item, u32 type, u32 flags, u32 quantity, u32 slot,
                std::initializer_list<u32> codes = {}) {
    ASSERT_EQ(Send(ItemTest::General(item, type, flags, 4)), 1);
    ASSERT_EQ(Send(ItemTest::Details(item, codes, quantity)), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, AGENT, item, 10, slot}), 1);
  }
  u32 OpenSell(u32 kind = VN_TRADER_KIND_MATERIALS, u32 bundle = 10) {
    VnTransaction record{};
    record.service = VN_SERVICE_TRADE_SELL;
    record.a = kind;
    record.b = bundle;
    FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
    return Page(0);
  }
  u32 SellEntry(u32 page, u32 item) {
    u32 entry = 0;
    FrameSendMessage(FrameGetChild(page, VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                     FrameMsgValue(item), &entry);
    return entry;
  }
};

TEST_F(VnTradeSellTest, TheTradersKindChoosesWhatIsListed) {
  constexpr u32 NO_TARGET = 603u << 20;  // an upgrade of no item type: type 0
  constexpr u32 TARGET_2 = (603u << 20) | (2u << 8);
  struct Case {
    u32 type, flags, code, kind;
    bool listed;
  } cases[] = {
      {11, 0x20, 0, 11, true},          {11, 0x120, 0, 11, false},
      {11, 0, 0, 11, false},            {11, 0, 0, 258, true},
      {11, 0x20000, 0, 258, false},     {11, 0x20, 0, 258, false},
      {14, 0, 0, 14, true},             {31, 0, 0, 31, true},
      {31, 0, 0, 14, false},            {8, 0, NO_TARGET, 257, true},
      {8, 0x800000, NO_TARGET, 257, false}, {8, 0, TARGET_2, 257, false},
      {8, 0, 0, 257, false} /* no modifier: no type 0 either */, {11, 0x20, 0, 99, false},
  };
  u32 item = 100;
  for (const Case& c : cases) {
    if (c.code)
      OwnTyped(item, c.type, c.flags, 1, 0, {c.code});
    else
      OwnTyped(item, c.type, c.flags, 1, 0);
    EXPECT_EQ(VnTraderFilter(item, c.kind) == 0, c.listed)
        << "type " << c.type << " flags " << c.flags << " kind " << c.kind;
    ++item;
  }
  EXPECT_NE(VnTraderFilter(0xFFFFF, 11), 0u) << "an unknown item";
}

TEST_F(VnTradeSellTest, AStackShrinkingUnderTheSaleIsTheSale) {
  OwnTyped(100, 11, 0x80020, 15, 0);
  OwnTyped(101, 11, 0x80020, 5, 1);
  OwnTyped(102, 11, 0, 20, 2);  // not common: not this trader's
  const u32 page = OpenSell();
  ASSERT_NE(page, 0u);
  auto listed = [&](u32 item) {
    u32 shown = 0;
    FrameSendMessage(FrameGetChild(page, VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_IS_SHOWN,
                     FrameMsgValue(item), &shown);
    return shown != 0;
  };
  EXPECT_TRUE(listed(100));
  EXPECT_FALSE(listed(102)) << "filtered out";
  // The list's first item is chosen: 15 covers a bundle of 10.
  EXPECT_TRUE(Enabled(page, VN_TRADE_SELL_CHILD_BTN_QUOTE));
  FrameNotify(SellEntry(page, 101), VN_ITEM_NOTIFY_PRESS, 0, 0);
  EXPECT_FALSE(Enabled(page, VN_TRADE_SELL_CHILD_BTN_QUOTE)) << "5 is less than a bundle";
  FrameNotify(SellEntry(page, 100), VN_ITEM_NOTIFY_PRESS, 0, 0);
  ASSERT_TRUE(Enabled(page, VN_TRADE_SELL_CHILD_BTN_QUOTE));
  Click(page, VN_TRADE_SELL_CHILD_BTN_QUOTE);
  Quote(100, 40);
  const u32 detail = FrameGetChild(page, VN_TRADE_SELL_CHILD_DETAIL);
  EXPECT_TRUE(FrameIsShown(detail));
  EXPECT_EQ(CtlGetMsg74(detail), 100u);
  ASSERT_TRUE(Enabled(page, VN_TRADE_SELL_CHILD_BTN_SELL));
  Click(page, VN_TRADE_SELL_CHILD_BTN_SELL);
  // The stack falls to 5: the trader took a bundle.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_QUANTITY, 100, 5}), 1);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_BUY});
  EXPECT_FALSE(FrameIsShown(detail));
  UiMsgValue done{VN_SERVICE_TRADE_SELL};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds.size(), 1u) << "the completion finds the page idle";
  EXPECT_FALSE(Enabled(page, VN_TRADE_SELL_CHILD_BTN_QUOTE)) << "5 left, less than a bundle";
}

TEST_F(VnTradeSellTest, ARefusalAfterTheStackLeftStillShows) {
  OwnTyped(100, 11, 0x80020, 10, 0);
  const u32 page = OpenSell();
  Click(page, VN_TRADE_SELL_CHILD_BTN_QUOTE);
  Quote(100, 40);
  Click(page, VN_TRADE_SELL_CHILD_BTN_SELL);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 100}), 1);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_BUY});
  UiMsgAgentWord failed{VN_SERVICE_TRADE_SELL, 15};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed, nullptr);
  EXPECT_NE(FrameGetChild(page, VN_TRADE_SELL_CHILD_FAILURE), 0u);
}

// The collector page over the item client: the trophy wanted (item 300,
// five of definition 77) and the stacks as they arrive in the backpack.
using VnCollectTest = VnTradeSellTest;

TEST_F(VnCollectTest, TheMissingCountFollowsTheStacksAndEnablesCollecting) {
  ASSERT_EQ(Send(ItemTest::General(300, 31, 0, 0)), 1);
  ASSERT_EQ(Send(ItemTest::Details(300, {}, 5)), 1);
  Stock(400, 1);
  Stock(401, 1);
  std::vector<u32> rewards = {400, 401};
  VnTransaction record{};
  record.service = VN_SERVICE_COLLECT;
  record.a = 300;
  record.count = 2;
  record.words = rewards.data();
  FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
  const u32 page = Page(0);
  ASSERT_NE(page, 0u);
  const u32 missing = FrameGetChild(page, VN_COLLECT_CHILD_MISSING);
  ASSERT_NE(missing, 0u);
  EXPECT_TRUE(FrameIsShown(missing)) << "none of five";
  EXPECT_FALSE(Enabled(page, VN_COLLECT_CHILD_BTN_COLLECT));
  OwnTyped(100, 31, 0, 3, 0);
  OwnTyped(101, 31, 0, 1, 1);
  EXPECT_TRUE(FrameIsShown(missing)) << "four of five";
  OwnTyped(102, 31, 0, 4, 2);
  EXPECT_FALSE(FrameIsShown(missing));
  EXPECT_TRUE(Enabled(page, VN_COLLECT_CHILD_BTN_COLLECT)) << "the first reward is chosen";
  FrameSendMessage(CtlViewGetPage(FrameGetChild(page, VN_COLLECT_CHILD_LIST)), CTL_FRAMELIST_MSG_DESELECT,
                   nullptr, nullptr);
  EXPECT_FALSE(Enabled(page, VN_COLLECT_CHILD_BTN_COLLECT)) << "no reward chosen";
  // A stack leaving brings the missing line back.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 102}), 1);
  EXPECT_TRUE(FrameIsShown(missing));
}

TEST_F(VnCollectTest, ACustomizedItemIsListedGreyedAndNotEligible) {
  Gold(300);
  OwnTyped(100, 27, 0x2000000, 1, 0);  // may be customized
  OwnTyped(101, 27, 0x2000000, 1, 1);
  OwnTyped(102, 27, 0x2000000, 3, 2);  // a stack: hidden
  OwnTyped(103, 27, 0, 1, 3);          // not customizable: hidden
  ItemMsgCustomName custom{ITEMMSG_CUSTOM_NAME, 101, u"Ada"};
  ASSERT_EQ(Send(custom), 1);
  VnTransaction record{};
  record.service = VN_SERVICE_CUSTOMIZE;
  record.price = 250;
  FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
  const u32 page = Page(0);
  ASSERT_NE(page, 0u);
  auto listed = [&](u32 item) {
    u32 shown = 0;
    FrameSendMessage(FrameGetChild(page, VN_CUSTOMIZE_CHILD_INVENTORY), VN_INVENTORY_MSG_IS_SHOWN,
                     FrameMsgValue(item), &shown);
    return shown != 0;
  };
  EXPECT_TRUE(listed(100));
  EXPECT_TRUE(listed(101)) << "customized: listed";
  EXPECT_FALSE(listed(102));
  EXPECT_FALSE(listed(103));
  auto pick = [&](u32 item) {
    u32 entry = 0;
    FrameSendMessage(FrameGetChild(page, VN_CUSTOMIZE_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                     FrameMsgValue(item), &entry);
    ASSERT_NE(entry, 0u);
    FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  };
  pick(100);
  EXPECT_TRUE(Enabled(page, VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE));
  pick(101);
  EXPECT_FALSE(Enabled(page, VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE)) << "customized already";
  u32 entry = 0;
  FrameSendMessage(FrameGetChild(page, VN_CUSTOMIZE_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                   FrameMsgValue(101), &entry);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, VN_CUSTOMIZE_ENTRY_CHILD_CUSTOMIZED))) << "text 979";
  pick(100);
  ASSERT_TRUE(Enabled(page, VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE));
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, AGENT, 100}), 1);
  EXPECT_FALSE(Enabled(page, VN_CUSTOMIZE_CHILD_BTN_CUSTOMIZE)) << "200 gold of 250";
}

TEST_F(VnWindowTest, TheCurrentDisplayNameCarriesItsMarker) {
  for (bool current : {false, true}) {
    VnAcctNameEntryCreate record{current, u"Anna"};
    const u32 entry = FrameCreate(m_frame, 0, 91, &VnAcctNameEntryProc, &record, nullptr);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(FrameGetChild(entry, VN_NAME_ENTRY_CHILD_CURRENT) != 0, current);
    u32 is = 9;
    FrameSendMessage(entry, VN_NAME_ENTRY_MSG_IS_CURRENT, nullptr, &is);
    EXPECT_EQ(is, current ? 1u : 0u);
    FrameDestroy(entry);
  }
}

}  // namespace vendor_test
