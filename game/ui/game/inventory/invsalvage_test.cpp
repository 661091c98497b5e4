// The salvage window over the real item client: the odds, salvage with and
// without the component's question, a stack that keeps the window, the
// tool used up, closing as cancelling; the upgrade dialog's one answer.
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/inventory/invsalvage.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace invsalvage_test {

using namespace gmctltest;

constexpr u32 MATERIAL = 11, TOOL = 29;

TEST(InvSalvageRules, TheOddsOfKeepingTheComponent) {
  struct Case {
    u32 kit, ranks, odds;
  };
  const Case cases[] = {
      {2, 0, 50}, {2, 5, 35}, {2, 3 + 2, 35}, {3, 1, 47}, {6, 0, 0}, {6, 5, 0},
      {2, 16, 2}, {2, 17, 0},  // no negative figure
      {2, 40, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvSalvageOdds(c.kit, c.ranks), c.odds) << c.kit << " " << c.ranks;
}

std::vector<std::vector<u32>>& SalvageEnds() {
  static std::vector<std::vector<u32>> s;
  return s;
}
u32 SalvageListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_SALVAGE) {
    const u32* w = static_cast<const u32*>(msg);
    SalvageEnds().push_back({w[0], w[1]});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class InvSalvageTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    listener = FrameCreate(0, 0, 401, &SalvageListener, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_SALVAGE);
    SalvageEnds().clear();
    EnterWithInventory();
    // A sword with a formula (its component may be taken), a kit and two
    // materials it yields.
    Item(50, 1, BACKPACK, 0, PLAYER, 27);
    Item(51, 1, BACKPACK, 1, PLAYER, TOOL);
    Item(52, 1, BACKPACK, 2, PLAYER, MATERIAL);
    Item(53, 1, BACKPACK, 3, PLAYER, MATERIAL);
    Sent();
  }
  u32 Open(InvSalvageCreate c) {
    return FrameCreate(parent, 0x300, 40, &InvSalvageProc, &c, nullptr);
  }
  static void Click(u32 window, u32 child) {
    FrameNotifyRecord n = {FrameGetChild(window, child), child, CTLBTN_NOTIFY_CLICK, 0, 0};
    Deliver(window, FRAME_MSG_NOTIFY, &n);
  }
  static void Choose(u32 window, u32 option) {
    FrameNotifyRecord n = {FrameGetChild(window, INV_SALVAGE_CHILD_LIST), INV_SALVAGE_CHILD_LIST,
                           CTL_FRAMELIST_NOTIFY_SELECTED, option, 0};
    Deliver(window, FRAME_MSG_NOTIFY, &n);
  }
  std::vector<u32> Requests() {
    std::vector<u32> ids;
    for (const auto& w : SentWords())
      ids.push_back(w[0]);
    return ids;
  }
  u32 parent = 0, listener = 0;
};

TEST_F(InvSalvageTest, AMaterialIsChosenAndTheWindowGoes) {
  const u32 window = Open({50, {52, 0, 53}, 50, 51});
  ASSERT_TRUE(window);
  Choose(window, 1);  // no such option: ignored
  Choose(window, 2);
  Click(window, INV_SALVAGE_CHILD_SALVAGE);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_SALVAGE_CHOOSE, 2}));
  EXPECT_FALSE(FrameIsValid(window));
  EXPECT_EQ(SalvageEnds(), (std::vector<std::vector<u32>>{{0, 0}})) << "a single item: the end told";
}

TEST_F(InvSalvageTest, OnlyTheComponentSalvagesWithoutAQuestion) {
  const u32 window = Open({50, {0, 0, 0}, 50, 51});
  Choose(window, INV_SALVAGE_COMPONENT);
  Click(window, INV_SALVAGE_CHILD_SALVAGE);
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_SALVAGE_DONE}));
  EXPECT_FALSE(FrameIsValid(window));
}

TEST_F(InvSalvageTest, TheComponentOverMaterialsAsksFirst) {
  const u32 window = Open({50, {52, 0, 0}, 50, 51});
  Choose(window, INV_SALVAGE_COMPONENT);
  Click(window, INV_SALVAGE_CHILD_SALVAGE);
  EXPECT_TRUE(Requests().empty());
  ASSERT_TRUE(FrameGetChild(window, INV_SALVAGE_CHILD_CONFIRM));
  EXPECT_FALSE(FrameIsEnabled(window));
  FrameNotifyRecord no = {FrameGetChild(window, 0), 0, 9, 0, 0};
  Deliver(window, FRAME_MSG_NOTIFY, &no);
  EXPECT_TRUE(FrameIsEnabled(window)) << "declined: choosing again";
  EXPECT_TRUE(Requests().empty());
  Click(window, INV_SALVAGE_CHILD_SALVAGE);
  FrameNotifyRecord yes = {FrameGetChild(window, 0), 0, 11, 0, 0};
  Deliver(window, FRAME_MSG_NOTIFY, &yes);
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_SALVAGE_DONE}));
  EXPECT_FALSE(FrameIsValid(window));
}

// An option shows its item's picture, or the unknown-component picture
// when its item is not known.
TEST_F(InvSalvageTest, AnUnknownComponentShowsItsOwnPicture) {
  struct Case {
    u32 item;
    FrameProc picture;
  };
  for (const Case& c : {Case{52, &GmCtlItemImageProc}, Case{0, &CtlImgProc}}) {
    InvSalvageOption option = {c.item};
    const u32 entry = FrameCreate(parent, 0x300, 41, &InvSalvageOptionProc, &option, nullptr);
    EXPECT_TRUE(FrameHasClass(FrameGetChild(entry, 0), c.picture)) << "item " << c.item;
    FrameDestroy(entry);
  }
}

TEST_F(InvSalvageTest, OneOfAStackKeepsTheWindowAndTellsNoEnd) {
  Item(54, 3, POUCH, 0, PLAYER, 27);
  const u32 window = Open({54, {0, 0, 0}, 54, 51});
  Choose(window, INV_SALVAGE_COMPONENT);
  Click(window, INV_SALVAGE_CHILD_SALVAGE);
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_SALVAGE_DONE}));
  ASSERT_TRUE(FrameIsValid(window)) << "kept for the next one";
  EXPECT_FALSE(FrameIsEnabled(window));
  FrameDestroy(window);
  EXPECT_TRUE(SalvageEnds().empty());
}

TEST_F(InvSalvageTest, TheToolUsedUpOrAClosingEndsIt) {
  u32 window = Open({50, {52, 0, 0}, 50, 51});
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 52}), 1);
  EXPECT_TRUE(FrameIsValid(window)) << "another item went";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 51}), 1);
  EXPECT_FALSE(FrameIsValid(window)) << "the tool went";
  window = Open({50, {53, 0, 0}, 50, 50});
  FrameClose(window);
  EXPECT_FALSE(FrameIsValid(window));
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_SALVAGE_CANCEL})) << "closing cancels";
  window = Open({50, {53, 0, 0}, 50, 50});
  Click(window, INV_SALVAGE_CHILD_CANCEL);
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_SALVAGE_CANCEL}));
  EXPECT_FALSE(FrameIsValid(window));
}

TEST_F(InvSalvageTest, TheUpgradeDialogAnswersOnce) {
  InvUpgradeCreate c = {50, 0, 50, 53};
  u32 dialog = FrameCreate(parent, 0x300, 22, &InvUpgradeProc, &c, nullptr);
  FrameNotifyRecord accept = {FrameGetChild(dialog, 1), 1, CTLBTN_NOTIFY_CLICK, 0, 0};
  Deliver(dialog, FRAME_MSG_NOTIFY, &accept);
  EXPECT_FALSE(FrameIsValid(dialog));
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_UPGRADE_ACCEPT})) << "no decline after";
  dialog = FrameCreate(parent, 0x300, 22, &InvUpgradeProc, &c, nullptr);
  FrameNotifyRecord cancel = {FrameGetChild(dialog, 0), 0, CTLBTN_NOTIFY_CLICK, 0, 0};
  Deliver(dialog, FRAME_MSG_NOTIFY, &cancel);
  EXPECT_FALSE(FrameIsValid(dialog));
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_UPGRADE_DECLINE}));
  dialog = FrameCreate(parent, 0x300, 22, &InvUpgradeProc, &c, nullptr);
  FrameClose(dialog);
  EXPECT_EQ(Requests(), (std::vector<u32>{ITEMMSG_SEND_UPGRADE_DECLINE}));
}

}  // namespace invsalvage_test
