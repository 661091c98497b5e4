// The item split dialog over the real item client (the count, the refused
// numbers, the arrows, a stack that shrinks or goes away, OK) and the
// marketplace removal confirmation (its reasons' texts, the name it shows,
// its answers and the context it keeps).
#include "game/ui/game/gmitemsplit.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/marketplace/marpconfirmremoval.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace gmctltest;

class GmSplitTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    Notices().clear();
    ParamWords() = 2;
  }
  u32 Open(u32 item) {
    GmItemSplitParams create = {item, 806, 807};
    return FrameCreate(parent, 0, 106, &GmItemSplitProc, &create, nullptr);
  }
  static u32 Child(u32 dialog, u32 id) { return FrameGetChild(dialog, id); }
  static std::u16string Field(u32 dialog) { return EditText(Child(dialog, GM_ITEM_SPLIT_CHILD_EDIT)); }
  static bool OkEnabled(u32 dialog) { return FrameIsEnabled(Child(dialog, GM_ITEM_SPLIT_CHILD_OK)); }
  static void Type(u32 dialog, const char16_t* text) {
    const u32 edit = Child(dialog, GM_ITEM_SPLIT_CHILD_EDIT);
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
  static void Click(u32 dialog, u32 id) { FrameNotify(Child(dialog, id), CTLBTN_NOTIFY_CLICK, 0, 0); }
  u32 parent = 0;
};

TEST_F(GmSplitTest, TheCountStaysWithinTheStack) {
  EnterWithInventory();
  Item(50, 20, BACKPACK, 0);
  const u32 dialog = Open(50);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Field(dialog), u"1");
  EXPECT_TRUE(OkEnabled(dialog));
  struct Case {
    const char* what;
    const char16_t* typed;  // null: the step below
    u32 spin;               // scroll notification when not typed
    const char16_t* field;
    bool ok;
  };
  const Case cases[] = {
      {"the down arrow at 1 does nothing", nullptr, CTL_SCROLL_NOTIFY_STEP_INC, u"1", true},
      {"the up arrow", nullptr, CTL_SCROLL_NOTIFY_STEP_DEC, u"2", true},
      {"25 is above the stack: refused", u"25", 0, u"2", true},
      {"0 empties the field and disables OK", u"0", 0, u"", false},
      {"010 is 10", u"010", 0, u"10", true},
      {"20, the whole stack", u"20", 0, u"20", true},
      {"the up arrow at the stack does nothing", nullptr, CTL_SCROLL_NOTIFY_STEP_DEC, u"20", true},
      {"an empty field is 0", u"", 0, u"", false},
  };
  for (const Case& c : cases) {
    if (c.typed)
      Type(dialog, c.typed);
    else
      FrameNotify(Child(dialog, GM_ITEM_SPLIT_CHILD_SPIN), c.spin, 0, 0);
    EXPECT_EQ(Field(dialog), std::u16string(c.field)) << c.what;
    EXPECT_EQ(OkEnabled(dialog), c.ok) << c.what;
  }
  Click(dialog, GM_ITEM_SPLIT_CHILD_MAX);
  EXPECT_EQ(Field(dialog), u"20");
  EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(GmSplitTest, ItFollowsTheStackAndReportsTheCount) {
  EnterWithInventory();
  Item(50, 20, BACKPACK, 0);
  const u32 dialog = Open(50);
  const u32 place[2] = {1, 3};
  FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_SET_SLOT, const_cast<u32*>(place), nullptr);
  Type(dialog, u"15");
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_QUANTITY, 50, 8}), 1);  // used up elsewhere
  EXPECT_EQ(Field(dialog), u"8") << "the count follows a stack that shrank below it";
  u32 stored[2] = {};
  FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_GET_SLOT, nullptr, stored);
  EXPECT_EQ(stored[0], 1u);
  EXPECT_EQ(stored[1], 3u);
  Click(dialog, GM_ITEM_SPLIT_CHILD_OK);
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, GM_ITEM_SPLIT_NOTIFY_OK);
  EXPECT_EQ(notices[0].words, (std::vector<u32>{50, 8}));
  EXPECT_FALSE(FrameIsValid(dialog));
}

TEST_F(GmSplitTest, AnItemTheClientDoesNotKnowOffersNothing) {
  EnterWithInventory();
  const u32 dialog = Open(4242);  // gone between the opener's check and now
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Field(dialog), u"");
  EXPECT_FALSE(OkEnabled(dialog));
  FrameNotify(Child(dialog, GM_ITEM_SPLIT_CHILD_SPIN), CTL_SCROLL_NOTIFY_STEP_DEC, 0, 0);
  EXPECT_EQ(Field(dialog), u"") << "no count above the stack of 0";
}

TEST_F(GmSplitTest, ItClosesSilentlyWhenTheStackGoesOrOnCancel) {
  EnterWithInventory();
  Item(50, 20, BACKPACK, 0);
  Item(51, 5, BACKPACK, 1);
  const u32 first = Open(50);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 50}), 1);
  EXPECT_FALSE(FrameIsValid(first));
  const u32 second = Open(51);
  Click(second, GM_ITEM_SPLIT_CHILD_CANCEL);
  EXPECT_FALSE(FrameIsValid(second));
  EXPECT_TRUE(TakeNotices().empty());
}

// ---- the marketplace confirmation ----------------------------------------------------

TEST(MarpConfirmRemovalText, EachReasonHasItsText) {
  struct Case {
    u32 reason;
    u32 text;
  };
  const Case cases[] = {{0, 78775}, {1, 0},     {2, 79421}, {3, 78776}, {4, 78777},
                        {5, 78778}, {6, 78779}, {7, 78779}, {8, 78779}, {9, 78779}, {10, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(MarpConfirmRemovalText(c.reason), c.text) << c.reason;
  EXPECT_FALSE(MarpIsItemListed(1));
}

TEST_F(GmSplitTest, TheConfirmationNamesTheDisplayItemAndReportsTheTarget) {
  EnterWithInventory();
  Item(50, 1, BACKPACK, 0);
  Item(51, 3, BACKPACK, 1);
  auto nameOf = [](u32 item) {
    const char16_t* name = nullptr;
    ItemCliGetNameAndDescription(item, 247, 0, 0, &name, nullptr);
    return std::u16string(name ? name : u"");
  };
  struct Case {
    const char* what;
    u32 display;
    u32 named;
    bool ok;  // else cancel
  };
  const Case cases[] = {{"the target named", 0, 50, true}, {"another item named", 51, 51, false}};
  for (const Case& c : cases) {
    MarpConfirmRemovalParams create = {50, c.display, 9};
    const u32 dialog = FrameCreate(parent, 0, 9, &MarpConfirmRemovalProc, &create, nullptr);
    ASSERT_TRUE(dialog) << c.what;
    TArray<char16_t> coded;
    CtlTextMlGetCodedText(FrameGetChild(dialog, MARP_CHILD_MESSAGE), &coded);
    const std::u16string expected = TextEncodeParams(78779, TEXT_PARAM_CODED1, nameOf(c.named).c_str());
    EXPECT_EQ(std::u16string(coded.Ptr()), expected) << c.what;
    FrameNotify(FrameGetChild(dialog, c.ok ? MARP_CHILD_OK : MARP_CHILD_CANCEL), CTLBTN_NOTIFY_CLICK,
                0, 0);
    const auto notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].id, c.ok ? MARP_NOTIFY_OK : MARP_NOTIFY_CANCEL) << c.what;
    EXPECT_EQ(notices[0].value, 50u) << c.what << ": the target, whichever is named";
    EXPECT_FALSE(FrameIsValid(dialog)) << c.what;
  }
}

TEST_F(GmSplitTest, TheConfirmationKeepsTheOpenersContext) {
  EnterWithInventory();
  MarpConfirmRemovalParams create = {50, 0, 3};
  const u32 dialog = FrameCreate(parent, 0, 9, &MarpConfirmRemovalProc, &create, nullptr);
  u32 agent = 0;
  EXPECT_ASSERT(FrameSendMessage(dialog, MARP_MSG_GET_AGENT, nullptr, &agent), "m_contextAgentId");
  FrameSendMessage(dialog, MARP_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  const u32 place[2] = {2, 7};
  FrameSendMessage(dialog, MARP_MSG_SET_SLOT, const_cast<u32*>(place), nullptr);
  u32 slot[2] = {}, target = 0;
  FrameSendMessage(dialog, MARP_MSG_GET_AGENT, nullptr, &agent);
  FrameSendMessage(dialog, MARP_MSG_GET_SLOT, nullptr, slot);
  FrameSendMessage(dialog, MARP_MSG_GET_TARGET, nullptr, &target);
  EXPECT_EQ(agent, HERO);
  EXPECT_EQ(slot[0], 2u);
  EXPECT_EQ(slot[1], 7u);
  EXPECT_EQ(target, 50u);
  // Closing it (the close button or key) reports Cancel.
  u32 veto = 0;
  Deliver(dialog, FRAME_MSG_CLOSE_QUERY, &veto);
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, MARP_NOTIFY_CANCEL);
}

}  // namespace
