// Golden pictures of the vendor window over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), with the item client on a channel-0 link: the merchant's
// buy tab with an item chosen in the detail panel, then the sell tab.
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"

namespace vendor_golden {

constexpr u32 PLAYER = 10;
constexpr u32 BACKPACK = 1;
// Iron ingots, lantern oil, an iron sword.
constexpr u32 NAMES[3] = {30106, 30108, 30101};

class VnGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The bag chooser reads the bag preferences: a store of defaults, made
    // outside the fixture's context (whose events it would otherwise use).
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    PropContextSet(context);
    m_items.Open();
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 0, BACKPACK,
                                           20, 0}),
              1);
    for (u32 i = 0; i < 6; ++i) {
      const u32 item = 60 + i;
      ASSERT_EQ(m_link.Send(ItemTest::General(item, 11, 0x80000, 25 * (i % 3 + 1))), 1);
      ItemMsgDetails details = ItemTest::Details(item, {}, i < 3 ? 1 : 4 + i);
      std::memset(details.baseName, 0, sizeof details.baseName);
      const std::u16string name = TextEncode(NAMES[i % 3]);
      std::memcpy(details.baseName, name.data(), name.size() * 2);
      ASSERT_EQ(m_link.Send(details), 1);
      if (i >= 3) {
        ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, i - 3}), 1);
      }
    }
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1234}), 1);
  }
  void TearDown() override {
    m_items.Close();
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Window() {
    const u32 window = FrameCreate(root, 0x20, 72, &VnFrameProc, nullptr, u"Vendor");
    if (!window)
      return 0;
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    FrameSetForm(window, u"GmView-Vendor");
    const float multiplier = 1.0f;
    VnTransaction record{};
    record.service = VN_SERVICE_BUY;
    record.isNew = 1;
    std::memcpy(&record.a, &multiplier, 4);
    record.count = 3;
    record.words = m_stock;
    FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
    record.service = VN_SERVICE_SELL;
    record.isNew = 0;
    record.count = 0;
    FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &record, nullptr);
    Place(window, 20, 20, 520, 480);
    return window;
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
  const u32 m_stock[3] = {60, 61, 62};
};

TEST_F(VnGoldenTest, BuyAndSellTabs) {
  if (IsSkipped())
    return;
  const u32 window = Window();
  ASSERT_TRUE(window);
  ExpectFrame(window, "vendor_buy");
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_SHOW_PAGE,
                   FrameMsgValue(1), nullptr);
  ExpectFrame(window, "vendor_sell");
}

// A window of one service over the fixture's items.
u32 OneService(u32 root, const VnTransaction& record) {
  const u32 window = FrameCreate(root, 0x20, 72, &VnFrameProc, nullptr, u"Vendor");
  if (!window)
    return 0;
  FrameAddClass(window, &UiCtlDlgProc, 0x59);
  FrameSetForm(window, u"GmView-Vendor");
  FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, const_cast<VnTransaction*>(&record), nullptr);
  return window;
}

// The trader's sell tab holding a quote for a bundle of common material
// (two stacks the trader takes; the fixture's others it does not).
TEST_F(VnGoldenTest, TraderSellPageHoldingAQuote) {
  if (IsSkipped())
    return;
  for (u32 i = 0; i < 2; ++i) {
    const u32 item = 70 + i;
    ASSERT_EQ(m_link.Send(ItemTest::General(item, 11, 0x80020, 4)), 1);
    ItemMsgDetails details = ItemTest::Details(item, {}, 15 - 10 * i);
    std::memset(details.baseName, 0, sizeof details.baseName);
    const std::u16string name = TextEncode(NAMES[i]);
    std::memcpy(details.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(details), 1);
    ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, 10 + i}), 1);
  }
  VnTransaction record{};
  record.service = VN_SERVICE_TRADE_SELL;
  record.isNew = 1;
  record.a = VN_TRADER_KIND_MATERIALS;
  record.b = 10;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  Place(window, 20, 20, 520, 480);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(0),
                   &page);
  ASSERT_TRUE(page);
  u32 entry = 0;
  FrameSendMessage(FrameGetChild(page, VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                   FrameMsgValue(70), &entry);
  ASSERT_TRUE(entry);
  FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  FrameSendMessage(FrameGetChild(page, VN_TRADE_SELL_CHILD_BTN_QUOTE), CTLBTN_MSG_CLICK, nullptr, nullptr);
  UiMsgAgentWord quote{70, 40};
  FrameBroadcastMessage(UI_MSG_VENDOR_QUOTE, &quote, nullptr);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_TRADE_SELL_CHILD_BTN_SELL)));
  ExpectFrame(window, "vendor_trade_sell_quote");
}

// The collector's page: five of the fixture's first ware wanted, four in
// the backpack (the missing line), two rewards.
TEST_F(VnGoldenTest, CollectorPage) {
  if (IsSkipped())
    return;
  ASSERT_EQ(m_link.Send(ItemTest::General(80, 11, 0x80000, 25)), 1);
  ItemMsgDetails trophy = ItemTest::Details(80, {}, 5);
  std::memset(trophy.baseName, 0, sizeof trophy.baseName);
  const std::u16string name = TextEncode(NAMES[0]);
  std::memcpy(trophy.baseName, name.data(), name.size() * 2);
  ASSERT_EQ(m_link.Send(trophy), 1);
  const std::u16string words = TextEncode(99212);
  VnTransaction record{};
  record.service = VN_SERVICE_COLLECT;
  record.isNew = 1;
  record.a = 80;
  record.text = words.c_str();
  record.count = 2;
  const u32 rewards[2] = {61, 62};
  record.words = rewards;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  Place(window, 20, 20, 520, 480);
  ExpectFrame(window, "vendor_collect");
}

// The crafter's page: formula 0 of the content (100 gold, two of element 0
// and one of element 1) with one of element 0 in the backpack: the detail
// shows the element short in red.
TEST_F(VnGoldenTest, CrafterPageWithAShortfall) {
  if (IsSkipped())
    return;
  ConstTestLoad("formula", uigolden::ReadContent("const/formula.tsv"));
  ConstTestLoad("element", uigolden::ReadContent("const/element.tsv"));
  ItemMsgGeneral general = ItemTest::General(90, 27, 0, 50);
  general.formulaPlusOne = 1;
  general.formulaCount = 1;
  ASSERT_EQ(m_link.Send(general), 1);
  ItemMsgDetails blade = ItemTest::Details(90, {}, 1);
  std::memset(blade.baseName, 0, sizeof blade.baseName);
  const std::u16string name = TextEncode(NAMES[2]);
  std::memcpy(blade.baseName, name.data(), name.size() * 2);
  ASSERT_EQ(m_link.Send(blade), 1);
  VnTransaction record{};
  record.service = VN_SERVICE_CRAFT;
  record.isNew = 1;
  const u32 crafts[1] = {90};
  record.count = 1;
  record.words = crafts;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  ASSERT_EQ(m_link.Send(ItemTest::General(91, 11, 0x80000, 2)), 1);
  ASSERT_EQ(m_link.Send(ItemTest::Details(91, {(592u << 20) | (0u << 8)}, 1)), 1);
  ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, 91, BACKPACK, 12}), 1);
  Place(window, 20, 20, 520, 480);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(0),
                   &page);
  ASSERT_TRUE(page);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_CRAFT_CHILD_BTN_CRAFT))) << "one of two";
  ExpectFrame(window, "vendor_craft_short");
  ConstTablesReset();
}

// The display-name confirmation: OK only for the name typed exactly.
TEST_F(VnGoldenTest, TheNameConfirmationWantsTheNameExactly) {
  if (IsSkipped())
    return;
  const u32 confirm = FrameCreate(root, 0x30, 73, &VnAcctNameConfirmProc,
                                  const_cast<char16_t*>(u"Anna"), u"Confirm");
  ASSERT_TRUE(confirm);
  FrameAddClass(confirm, &UiCtlDlgProc, 0x59);
  Place(confirm, 20, 20, 300, 180);
  const u32 edit = FrameGetChild(confirm, VN_NAME_CONFIRM_CHILD_EDIT);
  const u32 ok = FrameGetChild(confirm, VN_NAME_CONFIRM_CHILD_OK);
  EXPECT_FALSE(FrameIsEnabled(ok));
  struct Case {
    const char16_t* typed;
    bool ok;
  } cases[] = {{u"Ann", false}, {u"Annah", false}, {u"", false}, {u"Anna", true},
               // The edit writes names in word case: capitals typed become the name.
               {u"ANNA", true}, {u"Anne", false}, {u"Anna", true}};
  for (const Case& c : cases) {
    CtlEditSetText(edit, c.typed);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_EQ(FrameIsEnabled(ok), c.ok) << std::u16string(c.typed).size();
  }
  ExpectFrame(confirm, "vendor_name_confirm");
}

}  // namespace vendor_golden
