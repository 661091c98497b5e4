// Golden pictures of the vendor window over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), with the item client on a channel-0 link: the merchant's
// buy tab with an item chosen in the detail panel, then the sell tab; the
// trader, collector, crafter (with its element tooltip) and trainer pages; the unlock item page
// with the account's credits and a group header; the unlock hero page with its model (from the
// built content); the sell tab with names wider than a row and the mouse on Sell, lit and off.
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grtexture.h"
#include "game/account/cli/accountint.h"
#include "game/char/charcli.h"
#include "game/char/charint.h"
#include "game/composite/composite.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"
#include "tools/content/contenttest_util.h"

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

// The sell tab with names a row cannot hold on one line (the robe's, and
// the chronicle's priced for sale) and the mouse resting on Sell: lit (its
// glow laid over the face, the label still read) while the robe is chosen;
// the worthless chronicle chosen turns Sell off, and off it is not lit.
TEST_F(VnGoldenTest, SellRowsOfLongNamesAndSellUnderTheMouse) {
  if (IsSkipped())
    return;
  constexpr u32 ROBE = 30105, CHRONICLE = 30107;
  const u32 names[2] = {ROBE, CHRONICLE};
  for (u32 i = 0; i < 2; ++i) {
    const u32 item = 70 + i;
    ASSERT_EQ(m_link.Send(ItemTest::General(item, 11, 0x80000, i ? 0 : 10)), 1);
    ItemMsgDetails details = ItemTest::Details(item, {}, 1 + 2 * i);
    std::memset(details.baseName, 0, sizeof details.baseName);
    const std::u16string name = TextEncode(names[i]);
    std::memcpy(details.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(details), 1);
    ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, 3 + i}), 1);
  }
  ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_PRICE, 71, 40}), 1);
  const u32 window = Window();
  ASSERT_TRUE(window);
  const u32 pages = FrameGetChild(window, VN_FRAME_CHILD_PAGES);
  FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(1), nullptr);
  u32 page = 0;
  FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(1), &page);
  ASSERT_TRUE(page);
  const auto pick = [&](u32 item) {
    u32 entry = 0;
    FrameSendMessage(FrameGetChild(page, VN_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                     FrameMsgValue(item), &entry);
    ASSERT_TRUE(entry) << item;
    FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  };
  pick(70);
  const u32 sell = FrameGetChild(page, VN_SELL_CHILD_BTN_SELL);
  ASSERT_TRUE(FrameIsEnabled(sell));
  Settle();
  float rect[4];
  FrameGetRect(rect, sell);
  PointAt(rect);
  ASSERT_TRUE(FrameIsMouseOver(sell));
  ExpectFrame(window, "vendor_sell_long_names");
  pick(71);
  EXPECT_FALSE(FrameIsEnabled(sell));
  Settle();
  EXPECT_FALSE(FrameIsMouseOver(sell)) << "an off button takes no hover";
  ExpectFrame(window, "vendor_sell_off_under_the_mouse");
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
  // The short element's tooltip beside the detail: shown once its text
  // has decoded, the picture taking in the window and the tip.
  const u32 formula =
      FrameGetChild(FrameGetChild(page, VN_CRAFT_CHILD_DETAIL), VN_CRAFT_ENTRY_CHILD_FORMULA);
  const u32 element = FrameGetChild(formula, 0);
  ASSERT_TRUE(element && FrameHasTooltip(element));
  // The tip stands on the element's upper left corner.
  const u32 tip = ShowTooltip(element);
  ASSERT_TRUE(tip);
  float elementRect[4] = {}, tipRect[4] = {};
  FrameGetRect(elementRect, element);
  FrameGetRect(tipRect, tip);
  EXPECT_FLOAT_EQ(tipRect[0], elementRect[0]);
  EXPECT_FLOAT_EQ(tipRect[1], elementRect[3]);
  const u32 area = FrameCreate(root, 0, 74, &CtlTextProc, nullptr, nullptr);
  ASSERT_TRUE(area);
  Place(area, 20, 20, 760, 480);
  ExpectFrame(area, "vendor_craft_tooltip");
  FrameSetActiveTooltipFrame(0);
  FrameDestroy(area);
  ConstTablesReset();
}

// A detail panel too small for its item's description scrolls it, and one
// large enough shows it whole.
TEST_F(VnGoldenTest, ADescriptionLongerThanItsPanelScrolls) {
  if (IsSkipped())
    return;
  const u32 area = FrameCreate(root, 0, 74, &CtlTextProc, nullptr, nullptr);
  ASSERT_TRUE(area);
  u32 item = 60;
  const u32 detail =
      FrameCreate(area, FRAME_STYLE_FILL_PARENT | VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, 0,
                  &VnItemProc, &item, nullptr);
  ASSERT_TRUE(detail);
  const struct {
    float width, height;
    bool scrolls;
  } cases[] = {{80, 70, true}, {300, 110, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Place(area, 20, 20, c.width, c.height);
    Settle();
    const u32 desc = FrameGetChild(detail, VN_ITEM_CHILD_DESC);
    ASSERT_TRUE(desc);
    const u32 bar = FrameGetChild(desc, CTL_VIEW_CHILD_SCROLL_V);
    EXPECT_EQ(bar && FrameIsShown(bar), c.scrolls);
  }
  FrameDestroy(area);
}

// An element's cost shows the element's picture beside the count: the
// element's own cell of the content's atlas (38 and 40 trade theirs), none
// for an element past the table.
TEST_F(VnGoldenTest, AnElementCostShowsItsElementsPicture) {
  if (IsSkipped())
    return;
  const u32 cost = FrameCreate(root, 0x1000, 74, &VnCraftElementProc, nullptr, nullptr);
  ASSERT_TRUE(cost);
  struct Case {
    u32 element;
    bool shown;
    u32 cell;
  };
  const Case cases[] = {{0, true, 0},   {1, true, 1},   {38, true, 40},
                        {40, true, 38}, {41, false, 0}, {0xFFFFFFFF, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const u32 record[3] = {c.element, 2, 1};
    FrameSendMessage(cost, VN_CRAFT_MSG_SET, const_cast<u32*>(record), nullptr);
    const u32 image = FrameGetChild(cost, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(FrameIsShown(image), c.shown);
    if (c.shown) {
      EXPECT_EQ(CtlGetMsg71(image), c.cell);
    }
  }
  FrameDestroy(cost);
}

// The skill trainer's page: three skills of the content (two offered), a
// skill point and the price at stats 14 - 13.
TEST_F(VnGoldenTest, SkillTrainerPage) {
  if (IsSkipped())
    return;
  ConstTestLoad("skill", uigolden::ReadContent("const/skill.tsv"));
  ICharGetState()->stats[13] = 2;
  ICharGetState()->stats[14] = 4;
  VnTransaction record{};
  record.service = VN_SERVICE_LEARN_SKILL;
  record.isNew = 1;
  const u32 skills[3] = {13 | 0x80000000u, 14, 15 | 0x80000000u};
  record.count = 3;
  record.words = skills;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  Place(window, 20, 20, 520, 480);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  ASSERT_TRUE(page);
  FrameSendMessage(FrameGetChild(page, VN_LEARN_CHILD_LIST), GM_SKLIST_MSG_SELECT,
                   FrameMsgValue(13), nullptr);
  ExpectFrame(window, "vendor_trainer");
  ICharGetState()->stats[13] = ICharGetState()->stats[14] = 0;
  ConstTablesReset();
}

// The unlock item page: two kinds of credit (the selection's highlighted),
// an upgrade of target type 0 and no profession chosen with its cost under
// the header of the professionless group, and a group of a profession under
// its header with an unlocked upgrade.
TEST_F(VnGoldenTest, UnlockItemPageWithTheCreditsAndAGroupHeader) {
  if (IsSkipped())
    return;
  ConstTestLoad("profession", uigolden::ReadContent("const/profession.tsv"));
  IAccountState()->features = {{4, 2, 0}, {5, 1, 0}};
  ICharGetState()->stats[11] = 1500;
  struct Upgrade {
    u32 item, target, cost, profession, name;
  } upgrades[] = {{92, 0, 800, 0, NAMES[0]}, {93, 0, 1200, 1, NAMES[1]}, {94, 0, 0, 1, NAMES[2]}};
  for (const Upgrade& u : upgrades) {
    ASSERT_EQ(m_link.Send(ItemTest::General(u.item, 8, 0, 10)), 1);
    ItemMsgDetails d = ItemTest::Details(u.item, {(614u << 20) | u.cost});
    if (u.target != 46)
      d.codes[d.codeCount++] = (603u << 20) | (u.target << 8);
    std::memset(d.baseName, 0, sizeof d.baseName);
    const std::u16string name = TextEncode(u.name);
    std::memcpy(d.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(d), 1);
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_PROFESSION, u.item, u.profession}), 1);
  }
  VnTransaction record{};
  record.service = VN_SERVICE_UNLOCK_ITEM;
  record.isNew = 1;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  const u32 offered[3] = {92, 93, 94};
  UiMsgVendorList list{VN_SERVICE_UNLOCK_ITEM, 3, offered};
  FrameBroadcastMessage(UI_MSG_VENDOR_OFFER_ITEMS, &list, nullptr);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  ASSERT_TRUE(page);
  const u32 groups = CtlViewGetPage(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_LIST));
  const u32 group0 = CtlFrameListGetItemFrameId(groups, 0);
  FrameSendMessage(FrameGetChild(group0, VN_UNLOCK_GROUP_CHILD_LIST), CTL_FRAMELIST_MSG_SELECT,
                   FrameMsgValue(92), nullptr);
  const u32 group1 = CtlFrameListGetItemFrameId(groups, 1);
  ASSERT_TRUE(group1);
  // The player's profession is none: the group opens by its header.
  FrameSendMessage(FrameGetChild(group1, VN_UNLOCK_GROUP_CHILD_HEADER), 72, FrameMsgValue(1),
                   nullptr);
  FrameNotify(FrameGetChild(group1, VN_UNLOCK_GROUP_CHILD_HEADER), 6, 1, 0);
  Place(window, 20, 20, 520, 540);  // room for both groups
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_UNLOCK_CHILD_UNLOCK)));
  ExpectFrame(window, "vendor_unlock_items");
  IAccountState()->features.clear();
  ICharGetState()->stats[11] = 0;
  ConstTablesReset();
}

// The unlock hero page: three heroes (the first unlocked), the second
// chosen with its model, name, profession and description.
TEST_F(VnGoldenTest, UnlockHeroPageWithTheModel) {
  if (IsSkipped())
    return;
  ConstTestLoad("hero", uigolden::ReadContent("const/hero.tsv"));
  ConstTestLoad("profession", uigolden::ReadContent("const/profession.tsv"));
  // The hero model and its textures from the built content.
  ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if (f.kind == "model" || f.kind == "texture" || f.kind == "material")
      content.Store(f.baseId, data);
  });
  ICharGetState()->stats[11] = 1500;
  VnTransaction record{};
  record.service = 14;
  record.isNew = 1;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  std::vector<u32> offers(3 * VN_HERO_OFFER_WORDS, 0);
  const u32 heroes[3][3] = {{1, 3, VN_HERO_FLAG_UNLOCKED}, {2, 5, 0}, {3, 7, 0}};
  for (u32 i = 0; i < 3; ++i) {
    u32* r = offers.data() + i * VN_HERO_OFFER_WORDS;
    r[0] = heroes[i][0];
    r[3] = heroes[i][1];
    r[5] = r[6] = 20481;
    r[8] = heroes[i][2];
  }
  UiMsgVendorList list{14, 3, offers.data()};
  FrameBroadcastMessage(UI_MSG_VENDOR_OFFER_HEROES, &list, nullptr);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  ASSERT_TRUE(page);
  const u32 panel =
      FrameGetChild(FrameGetChild(page, VN_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_PANEL);
  FrameSendMessage(CtlViewGetPage(panel), CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  // Tall enough for the detail: it takes at most half of the list.
  Place(window, 20, 20, 520, 560);
  EXPECT_TRUE(FrameIsShown(
      FrameGetChild(FrameGetChild(page, VN_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_DETAIL)));
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_HERO_CHILD_UNLOCK)));
  // Frames until the composite is built and its textures have loaded.
  for (u32 i = 0; i < 2 * GR_TEXTURE_RETRY_FRAMES + 40; ++i) {
    content.Io().RunAll();
    CompositeUpdatePending();
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
  }
  {
    const u32 detail =
        FrameGetChild(FrameGetChild(page, VN_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_DETAIL);
    GmDollState state = {};
    ASSERT_TRUE(GmDollGetState(FrameGetChild(detail, VN_HERO_DETAIL_CHILD_MODEL), &state));
    EXPECT_TRUE(state.hasModel);
    EXPECT_GE(state.renderedModels, 1u);
  }
  ExpectFrame(window, "vendor_unlock_hero");
  ICharGetState()->stats[11] = 0;
  ConstTablesReset();
}

// The display-name page of a player whose own character is missing from the
// account's list: his plain name is offered, its row lights up under the
// mouse, and Set opens the confirmation in the game's dialog skin.
TEST_F(VnGoldenTest, TheOwnNameMissingFromTheAccountListIsOfferedInAGameDialog) {
  if (IsSkipped())
    return;
  IMissionGetState()->player = 3;
  CharPlayer& player = ICharGetState()->players[3];
  player.secondName = u"Anna";
  player.codedSecond = TextEncodeParams(1, TEXT_PARAM_STR1, u"Anna");  // as the client keeps it
  VnTransaction record{};
  record.service = VN_SERVICE_ACCOUNT_DISPLAY_NAME;
  const u32 window = OneService(root, record);
  ASSERT_TRUE(window);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  ASSERT_TRUE(page);
  const u32 set = FrameGetChild(page, VN_NAME_CHILD_BTN_SET);
  ASSERT_TRUE(FrameIsEnabled(set)) << "the own name, selected";
  // Unselected under the mouse, the name's row lights up.
  const u32 list = CtlViewGetPage(FrameGetChild(page, VN_NAME_CHILD_LIST));
  u32 code = 0;
  ASSERT_TRUE(CtlFrameListGetSelection(list, &code));
  FrameSendMessage(list, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
  Place(window, 20, 20, 520, 480);
  Settle();
  const u32 entry = CtlFrameListGetItemFrameId(list, code);
  float rect[4];
  FrameGetRect(rect, entry);
  PointAt(rect);
  ASSERT_TRUE(FrameIsMouseOver(entry));
  ExpectFrame(window, "vendor_display_name_hover");
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
  ASSERT_TRUE(FrameIsEnabled(set));
  FrameSendMessage(set, CTLBTN_MSG_CLICK, nullptr, nullptr);
  const u32 confirm = FrameGetChild(page, VN_NAME_CHILD_CONFIRM);
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(FrameHasClass(confirm, &UiCtlDlgProc)) << "the game's dialog skin";
  EXPECT_FALSE(FrameIsEnabled(set)) << "while confirming";
  // The plain name is the one to type.
  const u32 edit = FrameGetChild(confirm, VN_NAME_CONFIRM_CHILD_EDIT);
  CtlEditSetText(edit, u"Anna");
  FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(confirm, VN_NAME_CONFIRM_CHILD_OK)));
  FrameDestroy(window);
  ICharGetState()->players.erase(3);
  IMissionGetState()->player = 0;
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
