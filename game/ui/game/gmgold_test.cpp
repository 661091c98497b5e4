// The gold controls over the real item client: the display's platinum and
// gold parts, the storage limits, the edit's value rules (refused entries,
// steps, the 32-bit top) and the split dialog's OK.
#include "game/ui/game/gmgold.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmgoldsplit.h"
#include "tools/testing/qvtest.h"

#include <cstddef>

namespace {

using namespace gmctltest;

class GmGoldTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    Notices().clear();
    ParamWords() = 0;
  }
  void Gold(u32 carried, u32 stored) {
    const u32 c = ItemCliGetGold(), s = ItemCliGetGoldStorage();
    if (carried > c) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, carried - c}), 1);
    }
    if (carried < c) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, PLAYER, c - carried}), 1);
    }
    if (stored > s) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, PLAYER, stored - s}), 1);
    }
    if (stored < s) {
      ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_SUB, PLAYER, s - stored}), 1);
    }
    ASSERT_EQ(ItemCliGetGold(), carried);
    ASSERT_EQ(ItemCliGetGoldStorage(), stored);
  }
  static std::u16string Number(u32 n) { return TextEncodeParams(GM_GOLD_TEXT_NUMBER, TEXT_PARAM_NUM1, n); }
  static void Place(u32 frame, float x, float y, float w, float h) {
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(frame, pos, size);
  }
  u32 Edit(u32 styles = 0) {
    return FrameCreate(parent, styles, 1, &GmGoldEditProc, nullptr, nullptr);
  }
  static void Type(u32 edit, u32 field, const char16_t* text) {
    const u32 child = FrameGetChild(edit, field);
    CtlEditSetText(child, text);
    FrameNotify(child, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
  static void Spin(u32 edit, u32 spin, u32 notify) { FrameNotify(FrameGetChild(edit, spin), notify, 0, 0); }
  static u32 Value(u32 edit) {
    u32 v = 0;
    FrameSendMessage(edit, GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &v);
    return v;
  }
  static std::pair<std::u16string, std::u16string> Fields(u32 edit) {
    return {EditText(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_PLATINUM)),
            EditText(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_GOLD))};
  }
  u32 parent = 0;
};

TEST_F(GmGoldTest, TheDisplayShowsPlatinumOnlyWhenThereIsSome) {
  EnterWithInventory();
  struct Case {
    u32 amount;
    u32 styles;
    bool platinum;
    u32 platinumPart;
    u32 goldPart;
  };
  const Case cases[] = {
      {1234567, 0, true, 1234, 567},
      {999, 0, false, 0, 999},
      {999, GM_GOLD_STYLE_ALWAYS_PLATINUM, true, 0, 999},
      {1000, 0, true, 1, 0},
      {1234567, GM_GOLD_STYLE_LABEL, false, 0, 1234567},  // the whole amount with the label
  };
  for (const Case& c : cases) {
    const u32 display = FrameCreate(parent, c.styles, 2, &GmGoldProc, nullptr, nullptr);
    FrameSendMessage(display, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(c.amount), nullptr);
    const u32 plat = FrameGetChild(display, GM_GOLD_CHILD_PLATINUM_TEXT);
    EXPECT_EQ(FrameIsShown(plat), c.platinum) << c.amount << " styles " << std::hex << c.styles;
    EXPECT_EQ(FrameIsShown(FrameGetChild(display, GM_GOLD_CHILD_PLATINUM_ICON)), c.platinum);
    if (c.platinum) {
      EXPECT_EQ(StoredText(plat), Number(c.platinumPart)) << c.amount;
    }
    EXPECT_EQ(StoredText(FrameGetChild(display, GM_GOLD_CHILD_GOLD_TEXT)), Number(c.goldPart))
        << c.amount;
    EXPECT_EQ(FrameGetChild(display, GM_GOLD_CHILD_LABEL) != 0, (c.styles & GM_GOLD_STYLE_LABEL) != 0);
    FrameDestroy(display);
  }
}

TEST_F(GmGoldTest, BeforeTheInventoryComesThereIsNoGold) {
  EnterAs(PLAYER);  // the character, but no inventory rows yet
  const u32 display = FrameCreate(parent, GM_GOLD_STYLE_CARRIED, 2, &GmGoldProc, nullptr, nullptr);
  EXPECT_EQ(StoredText(FrameGetChild(display, GM_GOLD_CHILD_GOLD_TEXT)), Number(0));
  EXPECT_EQ(GmGoldGetDepositMax(), 0u);
  EXPECT_EQ(GmGoldGetWithdrawMax(), 0u);
  const u32 edit = Edit(GM_GOLD_EDIT_STYLE_CARRIED);
  u32 maximum = 1;
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_GET_MAX, nullptr, &maximum);
  EXPECT_EQ(maximum, 0u);
}

TEST_F(GmGoldTest, TheDisplayFollowsTheGoldAndColoursWhatCannotBeAfforded) {
  EnterWithInventory();
  Gold(300, 5000);
  const u32 carried = FrameCreate(parent, GM_GOLD_STYLE_CARRIED, 2, &GmGoldProc, nullptr, nullptr);
  const u32 price = FrameCreate(parent, GM_GOLD_STYLE_AFFORD_ACCOUNT, 3, &GmGoldProc, nullptr, nullptr);
  FrameSendMessage(price, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(5400), nullptr);
  auto colour = [&](u32 display) {
    u32 c = 0;
    FrameSendMessage(FrameGetChild(display, GM_GOLD_CHILD_GOLD_TEXT), CTLTEXT_MSG_GET_COLOR, nullptr, &c);
    return c;
  };
  EXPECT_EQ(StoredText(FrameGetChild(carried, GM_GOLD_CHILD_GOLD_TEXT)), Number(300));
  EXPECT_EQ(colour(price), GM_GOLD_COLOR_UNAFFORDABLE) << "5400 above 300 + 5000";
  Gold(1300, 5000);  // 6300 now covers it
  EXPECT_EQ(StoredText(FrameGetChild(carried, GM_GOLD_CHILD_PLATINUM_TEXT)), Number(1));
  EXPECT_EQ(StoredText(FrameGetChild(carried, GM_GOLD_CHILD_GOLD_TEXT)), Number(300));
  EXPECT_EQ(colour(price), GM_GOLD_COLOR_NORMAL);
  // The icons of a following display drag carried gold; with 0x4000 never.
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(carried, GM_GOLD_CHILD_GOLD_ICON)));
  const u32 still = FrameCreate(parent, GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_NO_DRAG, 4,
                                &GmGoldProc, nullptr, nullptr);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(still, GM_GOLD_CHILD_GOLD_ICON)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(price, GM_GOLD_CHILD_GOLD_ICON)));
}

TEST_F(GmGoldTest, CarriedGoldIsDraggedAwayAndTheEndReachesTheOwner) {
  EnterWithInventory();
  Gold(500, 0);
  ParamWords() = sizeof(FrameDragMsg) / 4;
  const u32 display = FrameCreate(parent, GM_GOLD_STYLE_CARRIED, 2, &GmGoldProc, nullptr, nullptr);
  Place(display, 0, 0, 200, 24);
  FrameLayoutPass();
  const u32 icon = FrameGetChild(display, GM_GOLD_CHILD_GOLD_ICON);
  FrameMouseMsg down{};
  down.x = 8;
  down.y = 8;
  Deliver(icon, FRAME_MSG_MOUSE_DOWN, &down);
  EXPECT_NE(FrameGetChild(0, FRAME_CHILD_DRAG), 0u) << "the coin follows the pointer";
  // The drag ends (here cancelled, no target took the gold): the owner
  // hears of it with the frame system's record.
  TakeNotices();
  FrameDragCancel();
  EXPECT_EQ(FrameGetChild(0, FRAME_CHILD_DRAG), 0u);
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].child, 2u);
  EXPECT_EQ(notices[0].id, GM_GOLD_NOTIFY_DRAG_END);
  EXPECT_EQ(notices[0].words[offsetof(FrameDragMsg, kind) / 4], GM_DRAG_GOLD_CARRIED);
  // Without gold nothing is dragged.
  Gold(0, 0);
  Deliver(icon, FRAME_MSG_MOUSE_DOWN, &down);
  EXPECT_EQ(FrameGetChild(0, FRAME_CHILD_DRAG), 0u);
}

TEST_F(GmGoldTest, StorageLimits) {
  EnterWithInventory();
  struct Case {
    u32 carried, stored, withdraw, deposit;
  };
  const Case cases[] = {
      {99950, 60000, 50, 99950},   // 50 below the carried limit
      {100000, 60000, 0, 100000},  // at the carried limit
      {5000, 999000, 95000, 1000},  // 1000 below the stored limit
      {5000, 1000000, 95000, 0},    // at the stored limit
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Gold(c.carried, c.stored);
    EXPECT_EQ(GmGoldGetWithdrawMax(), c.withdraw) << c.carried << " / " << c.stored;
    EXPECT_EQ(GmGoldGetDepositMax(), c.deposit) << c.carried << " / " << c.stored;
  }
}

TEST_F(GmGoldTest, TypedAmountsOutsideTheRangeAreRefusedNeverClamped) {
  EnterWithInventory();
  const u32 edit = Edit();
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_MAX, FrameMsgValue(2000), nullptr);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(1500), nullptr);
  EXPECT_EQ(Fields(edit), std::make_pair(std::u16string(u"1"), std::u16string(u"500")));
  TakeNotices();
  struct Case {
    const char* what;
    u32 field;
    const char16_t* typed;
    u32 value;
    const char16_t* platinum;
    const char16_t* gold;
    bool notified;
  };
  const Case cases[] = {
      {"platinum 3 is 3500 > 2000: refused, both rewritten", GM_GOLD_EDIT_CHILD_PLATINUM, u"3", 1500,
       u"1", u"500", false},
      {"gold 400 gives 1400", GM_GOLD_EDIT_CHILD_GOLD, u"400", 1400, u"1", u"400", true},
      {"gold 1600 gives 2600 > 2000: refused", GM_GOLD_EDIT_CHILD_GOLD, u"1600", 1400, u"1", u"400",
       false},
      {"gold 600 carries into platinum", GM_GOLD_EDIT_CHILD_GOLD, u"600", 1600, u"1", u"600", true},
      {"platinum emptied gives 600", GM_GOLD_EDIT_CHILD_PLATINUM, u"", 600, u"", u"600", true},
  };
  for (const Case& c : cases) {
    Type(edit, c.field, c.typed);
    EXPECT_EQ(Value(edit), c.value) << c.what;
    EXPECT_EQ(Fields(edit), std::make_pair(std::u16string(c.platinum), std::u16string(c.gold)))
        << c.what;
    const auto notices = TakeNotices();
    EXPECT_EQ(!notices.empty(), c.notified) << c.what;
    if (!notices.empty()) {
      EXPECT_EQ(notices[0].id, GM_GOLD_EDIT_NOTIFY_VALUE);
      EXPECT_EQ(notices[0].value, c.value);
    }
  }
  // A minimum refuses what lies below it.
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_MIN, FrameMsgValue(500), nullptr);
  Type(edit, GM_GOLD_EDIT_CHILD_GOLD, u"100");
  EXPECT_EQ(Value(edit), 600u);
}

TEST_F(GmGoldTest, StepsStayInsideTheRange) {
  EnterWithInventory();
  const u32 edit = Edit();
  struct Case {
    const char* what;
    u32 maximum, value, spin, notify, expected;
  };
  const Case cases[] = {
      {"platinum down at 700 does nothing", 2000, 700, GM_GOLD_EDIT_CHILD_PLATINUM_SPIN,
       CTL_SCROLL_NOTIFY_STEP_INC, 700},
      {"platinum up", 2000, 700, GM_GOLD_EDIT_CHILD_PLATINUM_SPIN, CTL_SCROLL_NOTIFY_STEP_DEC, 1700},
      {"gold up at the maximum stays", 2000, 2000, GM_GOLD_EDIT_CHILD_GOLD_SPIN,
       CTL_SCROLL_NOTIFY_STEP_DEC, 2000},
      {"gold down", 2000, 2000, GM_GOLD_EDIT_CHILD_GOLD_SPIN, CTL_SCROLL_NOTIFY_STEP_INC, 1999},
      {"platinum up past 2^32 - 1 gives the maximum", 0xFFFFFFFF, 0xFFFFFFFF - 500,
       GM_GOLD_EDIT_CHILD_PLATINUM_SPIN, CTL_SCROLL_NOTIFY_STEP_DEC, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_MAX, FrameMsgValue(c.maximum), nullptr);
    FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(c.value), nullptr);
    TakeNotices();
    Spin(edit, c.spin, c.notify);
    EXPECT_EQ(Value(edit), c.expected) << c.what;
    EXPECT_EQ(TakeNotices().size(), c.expected != c.value ? 1u : 0u) << c.what;
  }
}

TEST_F(GmGoldTest, AMaximumThatFollowsTheGoldClampsAndTells) {
  EnterWithInventory();
  Gold(800, 0);
  const u32 edit = Edit(GM_GOLD_EDIT_STYLE_CARRIED);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_FOLLOW, FrameMsgValue(1), nullptr);
  u32 maximum = 0;
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_GET_MAX, nullptr, &maximum);
  EXPECT_EQ(maximum, 800u);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_TO_MAX, nullptr, nullptr);
  FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_MIN, FrameMsgValue(100), nullptr);
  TakeNotices();
  Gold(300, 0);
  auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].id, GM_GOLD_EDIT_NOTIFY_VALUE);
  EXPECT_EQ(notices[0].value, 300u);
  EXPECT_EQ(notices[1].id, GM_GOLD_EDIT_NOTIFY_MAX);
  Gold(50, 0);
  notices = TakeNotices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[2].id, GM_GOLD_EDIT_NOTIFY_BELOW_MIN);
}

TEST_F(GmGoldTest, TheSplitDialogReportsTheChosenAmount) {
  EnterWithInventory();
  Gold(100, 500);
  ParamWords() = 1;
  // Nothing may be deposited below the limit when nothing is carried... here
  // storage is far from full, so the deposit maximum is the carried 100.
  GmGoldSplitParams texts = {798, 797};
  struct Case {
    const char* what;
    u32 styles;
    u32 maximum;
  };
  const Case cases[] = {
      {"withdraw", GM_GOLD_SPLIT_STYLE_WITHDRAW, 500},
      {"deposit", GM_GOLD_SPLIT_STYLE_DEPOSIT, 100},
      {"drop", 0, 100},
  };
  for (const Case& c : cases) {
    const u32 dialog = FrameCreate(parent, c.styles, 5, &GmGoldSplitProc, &texts, nullptr);
    ASSERT_TRUE(dialog) << c.what;
    const u32 ok = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK);
    EXPECT_FALSE(FrameIsEnabled(ok)) << c.what << ": nothing chosen yet";
    FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(ok)) << c.what;
    TakeNotices();
    FrameNotify(ok, CTLBTN_NOTIFY_CLICK, 0, 0);
    const auto notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].id, GM_GOLD_SPLIT_NOTIFY_OK);
    EXPECT_EQ(notices[0].value, c.maximum) << c.what;
    EXPECT_EQ(notices[0].words, std::vector<u32>{c.maximum}) << c.what;
    EXPECT_FALSE(FrameIsValid(dialog)) << c.what;
  }
}

TEST_F(GmGoldTest, ADepositWithNothingToMoveKeepsOkDisabled) {
  EnterWithInventory();
  Gold(0, 1000);
  GmGoldSplitParams texts = {798, 797};
  const u32 dialog =
      FrameCreate(parent, GM_GOLD_SPLIT_STYLE_DEPOSIT, 5, &GmGoldSplitProc, &texts, nullptr);
  ASSERT_TRUE(dialog);
  const u32 ok = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK);
  FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_FALSE(FrameIsEnabled(ok));
  // Cancel closes without a word.
  FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_CANCEL), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_FALSE(FrameIsValid(dialog));
  EXPECT_TRUE(TakeNotices().empty());
}

}  // namespace
