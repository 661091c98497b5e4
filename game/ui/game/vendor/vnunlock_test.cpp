// The unlock pages over the item client, the character's reward points and
// the account's unlock credits: the hero page, the item page's groups,
// costs and replacements, the skill page's kinds, and how both pages give
// up their summary and detail when they are short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/account/cli/accountint.h"
#include "game/char/charcli.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uidistrictcounts.h"
#include "game/uimsg/uimsg.h"

namespace vnunlock_test {

constexpr u32 COLOR_PLAIN = 0xFFF0F0F0, COLOR_SHORT = 0xFFFC423B, COLOR_OWNED = 0xFFA0A0A0;

TEST(VnUnlockKinds, ItemsByTargetTypeAndSkillsByTheEliteFlag) {
  struct Case {
    u32 type, target;
    bool valid;
    u32 kind;
  } cases[] = {
      {8, 0, true, 0},  {8, 46, true, 0}, {8, 2, true, 1},   {8, 24, true, 1}, {8, 35, true, 1},
      {8, 41, true, 1}, {8, 3, false, 4}, {8, 42, false, 4}, {11, 2, true, 4}, {0, 0, true, 4},
  };
  for (const Case& c : cases) {
    u32 kind = 99;
    EXPECT_EQ(VnUnlockItemKind(c.type, c.target, &kind), c.valid) << c.type << "/" << c.target;
    EXPECT_EQ(kind, c.kind) << c.type << "/" << c.target;
  }
}

class VnUnlockTest : public ItemTest::ItemClientTest {
 protected:
  static constexpr u32 AGENT = 5;
  void SetUp() override {
    IPref::ResetForTests();
    PrefInitialize();
    ItemClientTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    // Heroes 1 and 2; skill 5 is elite, 6 and 7 are not, 8 stands for 9.
    ConstTestLoad("hero",
                  "row\tid\tprice\tprofession\tname\tmodel\tdescription\n"
                  "1\t1\t1000\t1\t3740\t20481\t3744\n"
                  "2\t2\t3800\t3\t3741\t20481\t3745\n");
    ConstTestLoad(
        "skill",
        "row\tid\ttype\tflags\tpvpVariant\n"
        "5\t5\t4\t0x4\t0\n6\t6\t4\t0\t0\n7\t7\t4\t0\t0\n8\t8\t4\t0\t9\n9\t9\t4\t0x400000\t8\n");
    VnSetSoundProc([](u32 file) { s_sounds.push_back(file); });
    s_sounds.clear();
    IAccountState()->features.clear();
    Points(0);
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    IAccountState()->features.clear();
    Points(0);
    VnSetSoundProc(nullptr);
    ConstTablesReset();
    ItemClientTest::TearDown();
    IPref::ResetForTests();
  }
  static void Points(u32 points) {
    ICharGetState()->stats[11] = points;
    const u32 stat = 11;
    FrameBroadcastMessage(UI_MSG_CHAR_STAT_CHANGED, const_cast<u32*>(&stat), nullptr);
  }
  // Unused credits of one account feature key.
  static void Credits(u32 key, u32 count) {
    IAccountState()->features = {{key, count, 0}};
    const u32 change[3] = {key, count, 0};
    FrameBroadcastMessage(UI_MSG_ACCOUNT_FEATURE_COUNT, const_cast<u32*>(change), nullptr);
  }
  u32 Make(u32 service, FrameProc proc, float w = 512, float h = 440) {
    VnTransaction record{};
    record.service = service;
    const u32 page = FrameCreate(m_frame, 0, 40 + u32(m_made.size()), proc, &record, nullptr);
    m_made.push_back(page);
    Size(page, w, h);
    return page;
  }
  static void Size(u32 frame, float w, float h) {
    const float pos[2] = {0, 0}, size[2] = {w, h};
    FrameSetRect(frame, pos, size);
    FrameInvalidateLayout(frame);
    FrameLayoutPass();
  }
  static u32 Colour(u32 text) {
    u32 c = 0;
    FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &c);
    return c;
  }
  static std::u16string Text(u32 text) {
    TArray<char16_t> out;
    FrameSendMessage(text, CTLTEXT_MSG_GET_TEXT, nullptr, &out);
    return std::u16string(out.Ptr(), out.Ptr() + out.Count()).c_str();
  }
  static bool Enabled(u32 page, u32 child) { return FrameIsEnabled(FrameGetChild(page, child)); }
  static void Click(u32 page, u32 child) {
    FrameSendMessage(FrameGetChild(page, child), CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  static float Height(u32 frame) {
    float rect[4] = {};
    FrameGetRect(rect, frame);
    return rect[3] - rect[1];
  }
  static inline std::vector<u32> s_sounds;
  std::vector<u32> m_made;
};

// ---- the cost line ----
TEST_F(VnUnlockTest, TheCostLineNamesACreditOfTheKindOrElseThePoints) {
  const u32 cost = FrameCreate(m_frame, VN_REWARD_POINTS_STYLE_COLOUR | 0x100, 50,
                               &VnRewardPointsProc, nullptr, nullptr);
  ASSERT_NE(cost, 0u);
  m_made.push_back(cost);
  const u32 text = FrameGetChild(cost, 0);
  auto canPay = [&] {
    u32 pay = 9;
    FrameSendMessage(cost, VN_REWARD_POINTS_MSG_CAN_PAY, nullptr, &pay);
    return pay;
  };
  auto set = [&](u32 kind, u32 points) {
    FrameSendMessage(cost, VN_REWARD_POINTS_MSG_SET_KIND, FrameMsgValue(VN_UNLOCK_KIND_NONE),
                     nullptr);
    FrameSendMessage(cost, VN_REWARD_POINTS_MSG_SET_KIND, FrameMsgValue(kind), nullptr);
    FrameSendMessage(cost, VN_REWARD_POINTS_MSG_SET_COST, FrameMsgValue(points), nullptr);
  };
  auto creditText = [](u32 type) {
    const std::u16string name = TextEncode(UiAccountFeatureGetTextId(type));
    return std::u16string(
        TextEncodeParams(1074, TEXT_PARAM_NUM1, 1, TEXT_PARAM_CODED1, name.c_str()));
  };
  EXPECT_EQ(Text(text), std::u16string(TextEncode(3))) << "nothing to pay";
  EXPECT_EQ(canPay(), 0u);
  // Kind 1 takes a type-2 credit (feature 4), then a type-1 one (36), then
  // points.
  IAccountState()->features = {{4, 1, 0}, {36, 1, 0}};
  set(VN_UNLOCK_KIND_ITEM_B, 500);
  EXPECT_EQ(Text(text), creditText(2));
  EXPECT_EQ(canPay(), 1u);
  Credits(36, 1);  // the type-2 credit spent
  EXPECT_EQ(Text(text), creditText(2)) << "a change of credits alone rewrites nothing";
  set(VN_UNLOCK_KIND_ITEM_B, 500);
  EXPECT_EQ(Text(text), creditText(1));
  Credits(36, 0);
  set(VN_UNLOCK_KIND_ITEM_B, 500);
  EXPECT_EQ(Text(text), std::u16string(TextEncodeParams(1075, TEXT_PARAM_NUM1, 500)));
  EXPECT_EQ(canPay(), 0u);
  EXPECT_EQ(Colour(text), COLOR_SHORT);
  Points(500);
  EXPECT_EQ(canPay(), 1u);
  EXPECT_EQ(Colour(text), 0xFFFFEAB8u) << "recoloured by the points alone";
  Points(499);
  EXPECT_EQ(Colour(text), COLOR_SHORT);
  // A skill's cost in points.
  set(VN_UNLOCK_KIND_ELITE, 3000);
  EXPECT_EQ(Text(text), std::u16string(TextEncodeParams(1081, TEXT_PARAM_NUM1, 3000)));

  // The points the character has, red at none.
  Points(0);
  const u32 available =
      FrameCreate(m_frame, VN_REWARD_POINTS_STYLE_COLOUR | VN_REWARD_POINTS_STYLE_AVAILABLE, 51,
                  &VnRewardPointsProc, nullptr, nullptr);
  m_made.push_back(available);
  const u32 shown = FrameGetChild(available, 0);
  EXPECT_EQ(Text(shown), std::u16string(TextEncodeParams(1070, TEXT_PARAM_NUM1, 0)));
  EXPECT_EQ(Colour(shown), COLOR_SHORT);
  Points(7);
  EXPECT_EQ(Text(shown), std::u16string(TextEncodeParams(1070, TEXT_PARAM_NUM1, 7)));
  EXPECT_EQ(Colour(shown), 0xFFFFEAB8u);
}

// ---- the hero page ----
class VnUnlockHeroTest : public VnUnlockTest {
 protected:
  void Offer(std::vector<std::vector<u32>> heroes) {
    std::vector<u32> words;
    for (const auto& h : heroes) {
      std::vector<u32> record(VN_HERO_OFFER_WORDS, 0);
      record[0] = h[0];
      record[3] = h[1];
      record[8] = h[2];
      words.insert(words.end(), record.begin(), record.end());
    }
    UiMsgVendorList m{VN_SERVICE_UNLOCK_HERO, u32(heroes.size()), words.data()};
    FrameBroadcastMessage(UI_MSG_VENDOR_OFFER_HEROES, &m, nullptr);
  }
  static u32 Heroes(u32 page) {
    return CtlViewGetPage(
        FrameGetChild(FrameGetChild(page, VN_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_PANEL));
  }
  static void Select(u32 page, u32 hero) {
    FrameSendMessage(Heroes(page), CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(hero), nullptr);
  }
  static u32 EntryPrice(u32 page, u32 hero) {
    return FrameGetChild(CtlFrameListGetItemFrameId(Heroes(page), hero), VN_HERO_ENTRY_CHILD_PRICE);
  }
};

TEST_F(VnUnlockHeroTest, ThePriceEnablesUnlockAndOnePointLessPaintsItShort) {
  const u32 page = Make(VN_SERVICE_UNLOCK_HERO, &VnUnlockHeroProc);
  ASSERT_NE(page, 0u);
  // Hero 2 is unlocked already; 99 is past the hero table.
  Offer({{1, 1, 0}, {2, 3, VN_HERO_FLAG_UNLOCKED}, {99, 1, 0}});
  EXPECT_NE(CtlFrameListGetItemFrameId(Heroes(page), 1), 0u);
  EXPECT_NE(CtlFrameListGetItemFrameId(Heroes(page), 2), 0u);
  EXPECT_EQ(CtlFrameListGetItemFrameId(Heroes(page), 99), 0u) << "past the hero table";
  const u32 price = FrameGetChild(page, VN_HERO_CHILD_PRICE);
  // The list starts with its first hero chosen.
  EXPECT_TRUE(FrameIsShown(price));
  EXPECT_EQ(Text(price), std::u16string(TextEncodeParams(54516, TEXT_PARAM_NUM1, 1000)));
  EXPECT_FALSE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "no points";
  EXPECT_EQ(Colour(price), COLOR_SHORT);
  EXPECT_EQ(Text(EntryPrice(page, 2)), std::u16string(TextEncode(1076)));
  EXPECT_EQ(Colour(EntryPrice(page, 2)), COLOR_OWNED);

  Points(1000);
  EXPECT_TRUE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "exactly the price";
  EXPECT_EQ(Colour(price), COLOR_PLAIN);
  EXPECT_EQ(Colour(EntryPrice(page, 1)), COLOR_PLAIN);
  Points(999);
  EXPECT_FALSE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "one point less";
  EXPECT_EQ(Colour(price), COLOR_SHORT);
  EXPECT_EQ(Colour(EntryPrice(page, 1)), COLOR_SHORT);
  EXPECT_EQ(Text(FrameGetChild(page, VN_HERO_CHILD_POINTS)),
            std::u16string(TextEncodeParams(1070, TEXT_PARAM_NUM1, 999)));

  Select(page, 2);
  EXPECT_FALSE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "unlocked already";
  const std::u16string name = TextEncode(3741);
  EXPECT_EQ(Text(price), std::u16string(TextEncodeParams(54559, TEXT_PARAM_CODED1, name.c_str())));
  EXPECT_EQ(Colour(price), COLOR_OWNED);
}

TEST_F(VnUnlockHeroTest, AnUnlockIsAnsweredOnceAndARefusalShowsItsReason) {
  const u32 page = Make(VN_SERVICE_UNLOCK_HERO, &VnUnlockHeroProc);
  Offer({{1, 1, 0}});
  Points(1500);
  Select(page, 1);
  Click(page, VN_HERO_CHILD_UNLOCK);
  EXPECT_FALSE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "one request at a time";
  UiMsgAgentWord other{VN_SERVICE_UNLOCK_ITEM, 3};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &other, nullptr);
  EXPECT_EQ(FrameGetChild(page, VN_HERO_CHILD_FAILURE), 0u) << "another service's answer";
  UiMsgAgentWord refused{VN_SERVICE_UNLOCK_HERO, 3};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_FAILED, &refused, nullptr);
  EXPECT_NE(FrameGetChild(page, VN_HERO_CHILD_FAILURE), 0u);
  EXPECT_TRUE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "it may be asked again";
  Click(page, VN_HERO_CHILD_UNLOCK);
  UiMsgValue done{VN_SERVICE_UNLOCK_HERO};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(Text(EntryPrice(page, 1)), std::u16string(TextEncode(1076)));
  EXPECT_FALSE(Enabled(page, VN_HERO_CHILD_UNLOCK)) << "now unlocked";
  EXPECT_EQ(Colour(FrameGetChild(page, VN_HERO_CHILD_PRICE)), COLOR_OWNED);
}

TEST_F(VnUnlockHeroTest, TheDetailShowsOnlyWithinHalfTheList) {
  const u32 page = Make(VN_SERVICE_UNLOCK_HERO, &VnUnlockHeroProc);
  Offer({{1, 1, 0}, {2, 3, 0}});
  Select(page, 2);
  const u32 list = FrameGetChild(page, VN_HERO_CHILD_LIST);
  const u32 detail = FrameGetChild(list, VN_HERO_LIST_CHILD_DETAIL);
  struct Case {
    float height;
    bool shown;
  } cases[] = {{400, true}, {300, true}, {299, false}, {120, false}};
  for (const Case& c : cases) {
    Size(list, 400, c.height);
    EXPECT_EQ(FrameIsShown(detail), c.shown) << c.height;
  }
  Size(list, 400, 400);
  EXPECT_EQ(Text(FrameGetChild(detail, VN_HERO_DETAIL_CHILD_NAME)),
            std::u16string(TextEncode(3741)));
  FrameSendMessage(Heroes(page), CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(detail, VN_HERO_DETAIL_CHILD_NAME))) << "no selection";
}

// ---- the item page ----
class VnUnlockItemTest : public VnUnlockTest {
 protected:
  // An upgrade of a target type (none: no code) and a profession, costing
  // `cost` reward points.
  void Upgrade(u32 item, u32 target, u32 cost, u32 profession = 0, u32 type = 8) {
    std::vector<u32> codes = {(614u << 20) | cost};
    if (target != VN_ITEM_TYPES)
      codes.push_back((603u << 20) | (target << 8));
    ASSERT_EQ(Send(ItemTest::General(item, type)), 1);
    ItemMsgDetails d = ItemTest::Details(item, {});
    for (u32 c : codes)
      d.codes[d.codeCount++] = c;
    ASSERT_EQ(Send(d), 1);
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_PROFESSION, item, profession}), 1);
  }
  void Offer(std::vector<u32> items) {
    m_offer = std::move(items);
    UiMsgVendorList m{VN_SERVICE_UNLOCK_ITEM, u32(m_offer.size()), m_offer.data()};
    FrameBroadcastMessage(UI_MSG_VENDOR_OFFER_ITEMS, &m, nullptr);
  }
  static u32 Groups(u32 page) {
    return CtlViewGetPage(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_LIST));
  }
  static u32 GroupList(u32 page, u32 key) {
    return FrameGetChild(CtlFrameListGetItemFrameId(Groups(page), key), VN_UNLOCK_GROUP_CHILD_LIST);
  }
  static void Select(u32 page, u32 key, u32 item) {
    FrameSendMessage(GroupList(page, key), CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(item), nullptr);
  }
  static std::vector<u32> Order(u32 list) {
    std::vector<u32> codes;
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      codes.push_back(code);
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, code, &frame, &code);
    }
    return codes;
  }
  std::vector<u32> m_offer;
};

TEST_F(VnUnlockItemTest, OfferedItemsGroupByProfessionAndOddOnesAreSkipped) {
  // Upgrades of target type 0 group by their profession; those of any other
  // target type share group 0, without a header when one of them made it.
  Upgrade(200, 0, 500);
  Upgrade(201, 2, 800);
  Upgrade(202, 0, 0, 3);        // no cost: unlocked
  Upgrade(203, 2, 100, 0, 11);  // not an upgrade
  Upgrade(204, 3, 100);         // a target type of no kind
  Upgrade(205, 0, 100, 11);     // no profession: group 0
  Upgrade(207, 5, 100, 3);      // a target type: group 0 whatever the profession
  const u32 page = Make(VN_SERVICE_UNLOCK_ITEM, &VnUnlockItemProc);
  ASSERT_NE(page, 0u);
  Offer({201, 200, 202, 203, 204, 207});
  EXPECT_EQ(Order(Groups(page)), (std::vector<u32>{0, 3}));
  EXPECT_EQ(Order(GroupList(page, 0)), (std::vector<u32>{201, 200, 207}));
  EXPECT_EQ(Order(GroupList(page, 3)), (std::vector<u32>{202}));
  EXPECT_EQ(
      FrameGetChild(CtlFrameListGetItemFrameId(Groups(page), 0), VN_UNLOCK_GROUP_CHILD_HEADER), 0u)
      << "made by a targeted item: no header";
  const u32 header =
      FrameGetChild(CtlFrameListGetItemFrameId(Groups(page), 3), VN_UNLOCK_GROUP_CHILD_HEADER);
  EXPECT_NE(header, 0u);
  // An item without a cost shows its tag and cannot be unlocked.
  const u32 entry = CtlFrameListGetItemFrameId(GroupList(page, 3), 202);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, VN_UNLOCK_ENTRY_CHILD_TAG)));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(GroupList(page, 0), 200),
                                          VN_UNLOCK_ENTRY_CHILD_TAG)));
  // A profession-0 item first makes group 0 with the header of text 61766.
  Offer({205, 201});
  const u32 group0 = CtlFrameListGetItemFrameId(Groups(page), 0);
  EXPECT_NE(FrameGetChild(group0, VN_UNLOCK_GROUP_CHILD_HEADER), 0u);
  EXPECT_EQ(Order(Groups(page)), (std::vector<u32>{0}));
  EXPECT_EQ(Order(GroupList(page, 0)), (std::vector<u32>{205, 201}))
      << "the new list replaces the old";
}

TEST_F(VnUnlockItemTest, ExactPointsOrACreditPayTheSelectedItem) {
  Upgrade(200, 0, 500);
  Upgrade(201, 2, 800);
  Upgrade(202, VN_ITEM_TYPES, 0);
  const u32 page = Make(VN_SERVICE_UNLOCK_ITEM, &VnUnlockItemProc);
  Offer({200, 201, 202});
  const u32 cost = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_COST);
  EXPECT_FALSE(FrameIsShown(cost));
  Points(500);
  Select(page, 0, 200);
  EXPECT_TRUE(FrameIsShown(cost));
  EXPECT_TRUE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK)) << "exactly the cost";
  EXPECT_EQ(CtlGetMsg74(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_DETAIL)), 200u);
  Points(499);
  EXPECT_FALSE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK));
  EXPECT_EQ(Colour(FrameGetChild(cost, 0)), COLOR_SHORT);
  Select(page, 0, 202);
  EXPECT_FALSE(FrameIsShown(cost)) << "nothing to pay";
  EXPECT_FALSE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK));
  // A kind-1 item with a type-2 credit (feature key 4) and no points.
  Points(0);
  Credits(4, 1);
  Select(page, 0, 201);
  EXPECT_TRUE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK)) << "a credit with 0 points";
  Click(page, VN_UNLOCK_CHILD_UNLOCK);
  EXPECT_FALSE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK)) << "pending";
  UiMsgValue done{VN_SERVICE_UNLOCK_ITEM};
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  FrameBroadcastMessage(UI_MSG_VENDOR_TRANSACTION_DONE, &done, nullptr);
  EXPECT_EQ(s_sounds, std::vector<u32>{VN_SOUND_BUY}) << "one sound per unlock";
}

TEST_F(VnUnlockItemTest, AReplacementKeepsTheSelectionAtTheOldPlace) {
  Upgrade(200, 0, 500);
  Upgrade(201, 2, 800);
  Upgrade(202, 5, 300);
  Upgrade(206, 2, 100);
  const u32 page = Make(VN_SERVICE_UNLOCK_ITEM, &VnUnlockItemProc);
  Offer({200, 201, 202});
  Points(100);
  struct Case {
    u32 selected, old, fresh;
    std::vector<u32> order;
    u32 selectedAfter;
  } cases[] = {
      {201, 201, 206, {200, 206, 202}, 206},  // selected, a neighbour before it
      {206, 200, 201, {201, 206, 202}, 206},  // the first: placed before its neighbour after
      {206, 202, 0, {201, 206}, 206},         // gone without a replacement
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    Select(page, 0, c.selected);
    UiMsgVendorReplaced m{VN_SERVICE_UNLOCK_ITEM, c.old, c.fresh};
    FrameBroadcastMessage(UI_MSG_VENDOR_ITEM_REPLACED, &m, nullptr);
    EXPECT_EQ(Order(GroupList(page, 0)), c.order);
    u32 code = 0;
    EXPECT_TRUE(CtlFrameListGetSelection(GroupList(page, 0), &code));
    EXPECT_EQ(code, c.selectedAfter);
    EXPECT_EQ(CtlGetMsg74(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_DETAIL)), c.selectedAfter);
  }
  EXPECT_TRUE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK)) << "206 costs the 100 points held";
  UiMsgVendorReplaced other{VN_SERVICE_UNLOCK_SKILL, 206, 0};
  FrameBroadcastMessage(UI_MSG_VENDOR_ITEM_REPLACED, &other, nullptr);
  EXPECT_EQ(Order(GroupList(page, 0)), (std::vector<u32>{201, 206})) << "another service";
}

TEST_F(VnUnlockItemTest, AShortPageHidesTheSummaryThenTheDetail) {
  Upgrade(200, 0, 500);
  const u32 page = Make(VN_SERVICE_UNLOCK_ITEM, &VnUnlockItemProc);
  Offer({200});
  Credits(5, 2);
  Select(page, 0, 200);
  const u32 summary = FrameGetChild(page, VN_UNLOCK_CHILD_SUMMARY);
  const u32 detail = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_DETAIL);
  const u32 list = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_LIST);
  // From tall to short the page passes through: both, the detail only, none.
  std::vector<int> states;
  for (float h = 700; h >= 4; h -= 2) {
    Size(page, 512, h);
    const bool s = FrameIsShown(summary), d = FrameIsShown(detail);
    EXPECT_FALSE(s && !d) << "the summary goes first, at " << h;
    if (s || d) {
      EXPECT_GE(Height(list), float(VN_UNLOCK_ITEM_ROOM)) << h;
    }
    const int state = s ? 2 : d ? 1 : 0;
    if (states.empty() || states.back() != state)
      states.push_back(state);
  }
  EXPECT_EQ(states, (std::vector<int>{2, 1, 0}));
  // An account without credits never shows the summary.
  Credits(5, 0);
  Size(page, 512, 700);
  EXPECT_FALSE(FrameIsShown(summary));
  EXPECT_TRUE(FrameIsShown(detail));
}

// ---- the skill page ----
class VnUnlockSkillTest : public VnUnlockTest {
 protected:
  void Offer(std::vector<u32> unlocked, std::vector<u32> locked) {
    m_a = std::move(unlocked);
    m_b = std::move(locked);
    UiMsgVendorSkills m{VN_SERVICE_UNLOCK_SKILL, u32(m_a.size()), m_a.data(), u32(m_b.size()),
                        m_b.data()};
    FrameBroadcastMessage(UI_MSG_VENDOR_OFFER_SKILLS, &m, nullptr);
  }
  static void Select(u32 page, u32 skill) {
    FrameSendMessage(FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_LIST), GM_SKLIST_MSG_SELECT,
                     FrameMsgValue(skill), nullptr);
  }
  static u32 CostOf(u32 page) {
    u32 can = 0;
    FrameSendMessage(FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_COST), VN_REWARD_POINTS_MSG_CAN_PAY,
                     nullptr, &can);
    return can;
  }
  std::vector<u32> m_a, m_b;
};

TEST_F(VnUnlockSkillTest, EliteSkillsCost3000AndOthers1000) {
  u32 cost = 0;
  EXPECT_EQ(VnUnlockSkillKind(5, &cost), VN_UNLOCK_KIND_ELITE);
  EXPECT_EQ(cost, 3000u);
  EXPECT_EQ(VnUnlockSkillKind(6, &cost), VN_UNLOCK_KIND_SKILL);
  EXPECT_EQ(cost, 1000u);
  EXPECT_EQ(VnUnlockSkillListed(8), 9u) << "shown as its counterpart";
  EXPECT_EQ(VnUnlockSkillListed(9), 9u) << "the variant stays itself";
  EXPECT_EQ(VnUnlockSkillRequested(9), 8u) << "asked for as the original";
  EXPECT_EQ(VnUnlockSkillRequested(6), 6u);

  const u32 page = Make(VN_SERVICE_UNLOCK_SKILL, &VnUnlockSkillProc);
  ASSERT_NE(page, 0u);
  Offer({6}, {5, 7});
  const u32 cost6 = FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_COST);
  struct Case {
    u32 skill, points;
    bool shown, enabled;
  } cases[] = {
      {5, 3000, true, true},
      {5, 2999, true, false},
      {7, 1000, true, true},
      {7, 999, true, false},
      {6, 5000, false, false} /* unlocked already */,
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    Points(c.points);
    Select(page, c.skill);
    EXPECT_EQ(FrameIsShown(cost6), c.shown);
    EXPECT_EQ(Enabled(page, VN_UNLOCK_CHILD_UNLOCK), c.enabled) << c.points;
  }
  // A normal skill paid with a type-3 credit (feature key 2) and no points;
  // the elite one takes a type-4 credit, which the account lacks.
  Points(0);
  Credits(2, 1);
  Select(page, 7);
  EXPECT_TRUE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK));
  Select(page, 5);
  EXPECT_FALSE(Enabled(page, VN_UNLOCK_CHILD_UNLOCK));
  EXPECT_EQ(CostOf(page), 0u);
}

TEST_F(VnUnlockSkillTest, AShortPageHidesTheSummaryUnder250) {
  const u32 page = Make(VN_SERVICE_UNLOCK_SKILL, &VnUnlockSkillProc);
  Credits(2, 1);
  const u32 summary = FrameGetChild(page, VN_UNLOCK_CHILD_SUMMARY);
  const u32 list = FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_LIST);
  bool seenShown = false, seenHidden = false;
  for (float h = 900; h >= 200; h -= 4) {
    Size(page, 512, h);
    if (FrameIsShown(summary)) {
      seenShown = true;
      EXPECT_FALSE(seenHidden) << "shown again at " << h;
      EXPECT_GE(Height(list), float(VN_UNLOCK_SKILL_ROOM)) << h;
    } else {
      seenHidden = true;
    }
  }
  EXPECT_TRUE(seenShown);
  EXPECT_TRUE(seenHidden);
}

}  // namespace vnunlock_test
