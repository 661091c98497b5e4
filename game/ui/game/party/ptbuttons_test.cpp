// The party window's buttons over the real party and character clients:
// what each shows for the party the server built, and the rows their
// actions send.
#include "game/ui/game/party/ptbuttons.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptbuttons_test {

using namespace pttest;

class PtButtonsTest : public PtPartyTest {
 protected:
  u32 Button(u32 type) {
    u32 t = type;
    return Make(0, &PtButtonsProc, &t);
  }
  void Leader(u32 flag) { ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, flag}), 1); }
  // The party rows sent since the last look: their ids and first words.
  std::vector<std::vector<u32>> PartyRows() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] >= PARTYMSG_SEND_BATTLE_START && w[0] <= PARTYMSG_SEND_READY)
        out.push_back(w);
    return out;
  }
  static u32 Tip(u32 button) {
    u32 tip = 0;
    FrameSendMessage(button, PT_BUTTON_MSG_GET_TIP, nullptr, &tip);
    return tip;
  }
  static void Select(u32 button, PtRosterSelection sel) {
    FrameSendMessage(button, PT_BUTTON_MSG_SELECTION, &sel, nullptr);
  }
};

TEST_F(PtButtonsTest, LeaveShowsOnlyWithCompany) {
  OwnParty({LOCAL_PLAYER});
  const u32 leave = Button(PT_BUTTON_LEAVE);
  EXPECT_FALSE(FrameIsShown(leave)) << "alone";
  Henchman(50);
  EXPECT_TRUE(FrameIsShown(leave)) << "with a henchman";
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_HENCHMEN_CLEAR, OWN}), 1);
  EXPECT_FALSE(FrameIsShown(leave));
}

TEST_F(PtButtonsTest, RemoveFollowsTheSelection) {
  OwnParty({LOCAL_PLAYER, 2});
  Leader(1);
  const u32 remove = Button(PT_BUTTON_REMOVE);
  EXPECT_FALSE(FrameIsEnabled(remove)) << "no selection";
  struct Case {
    const char* what;
    PtRosterSelection sel;
    bool enabled;
    u32 tip;
  };
  const Case cases[] = {
      {"another player", {PT_MEMBER_PLAYER, 1, 2}, true, 1209},
      {"the local player", {PT_MEMBER_PLAYER, 1, LOCAL_PLAYER}, false, 1209},
      {"the local player's hero", {PT_MEMBER_HERO, 1, (LOCAL_PLAYER << 16) | 40}, true, 1209},
      {"another player's hero", {PT_MEMBER_HERO, 1, (2u << 16) | 41}, false, 51805},
      {"an outgoing invitation", {PT_MEMBER_INVITE_OUT, 1, 8}, true, 1211},
      {"a henchman", {PT_MEMBER_HENCHMAN, 1, 50}, true, 1209},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(remove, c.sel);
    EXPECT_EQ(FrameIsEnabled(remove), c.enabled);
    EXPECT_EQ(Tip(remove), c.tip);
  }
  // Without the right to change the party only the own hero is removable.
  Leader(0);
  FrameBroadcastMessage(UI_MSG_PARTY_LEADER, nullptr, nullptr);
  Select(remove, {PT_MEMBER_HENCHMAN, 1, 50});
  EXPECT_FALSE(FrameIsEnabled(remove));
  EXPECT_EQ(Tip(remove), 51806u);
}

TEST_F(PtButtonsTest, RemoveSendsTheRequestOfTheSelectedMember) {
  OwnParty({LOCAL_PLAYER, 2});
  Henchman(50);
  Leader(1);
  const u32 remove = Button(PT_BUTTON_REMOVE);
  struct Case {
    PtRosterSelection sel;
    std::vector<u32> row;
  };
  const Case cases[] = {
      {{PT_MEMBER_PLAYER, 1, 2}, {PARTYMSG_SEND_KICK_PLAYER, 2}},
      {{PT_MEMBER_HENCHMAN, 1, 50}, {PARTYMSG_SEND_KICK_AGENT, 50}},
  };
  for (const Case& c : cases) {
    PartyRows();
    Select(remove, c.sel);
    FrameSendMessage(remove, PT_BUTTON_MSG_ACT, nullptr, nullptr);
    EXPECT_EQ(PartyRows(), std::vector<std::vector<u32>>{c.row}) << c.sel.type;
    EXPECT_FALSE(FrameIsEnabled(remove)) << "the selection is used up";
  }
}

TEST_F(PtButtonsTest, SearchFlagCells) {
  OwnParty({LOCAL_PLAYER});
  struct Case {
    const char* what;
    u32 leader, flag;
    u32 on, off;
  };
  const Case cases[] = {
      {"flag set", 1, 1, 4, 0},
      {"flag set, not in charge", 0, 1, 4, 2},
      {"flag clear", 1, 0, 3, 1},
      {"flag clear, not in charge", 0, 0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Leader(c.leader);
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_FLAG, c.flag}), 1);
    EXPECT_EQ(PtSearchFlagCell(1), c.on);
    EXPECT_EQ(PtSearchFlagCell(0), c.off);
  }
}

TEST_F(PtButtonsTest, AcceptingDisablesBothJoinButtonsUntilTheNextUpdate) {
  OwnParty({LOCAL_PLAYER});
  Leader(1);
  BuildParty(8, {30});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_ADD, 8}), 1);
  const u32 join = Make(0, &PtJoinProc);
  // The invitations' roster is the page of the panel's view, which clips
  // and scrolls it.
  const u32 page = CtlViewGetPage(FrameGetChild(join, PT_JOIN_CHILD_VIEW));
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Codes(page, PT_ROSTER_LIST_INVITES_IN), std::vector<u32>{8});
  const u32 accept = FrameGetChild(join, PT_JOIN_CHILD_ACCEPT);
  const u32 decline = FrameGetChild(join, PT_JOIN_CHILD_DECLINE);
  EXPECT_TRUE(FrameIsEnabled(accept)) << "the first invitation starts selected";
  EXPECT_TRUE(FrameIsEnabled(decline));
  PartyRows();
  FrameNotify(accept, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(PartyRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_ACCEPT_INVITE, 8}}));
  EXPECT_FALSE(FrameIsEnabled(accept));
  EXPECT_FALSE(FrameIsEnabled(decline));
  FrameBroadcastMessage(UI_MSG_PARTY_LEADER, nullptr, nullptr);
  EXPECT_TRUE(FrameIsEnabled(accept)) << "the next update";
  // Declining: the invitation goes and nothing is left to choose.
  FrameNotify(decline, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(PartyRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_DECLINE_INVITE, 8}}));
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_REMOVE, 8}), 1);
  EXPECT_FALSE(FrameIsEnabled(accept));
  // Outside the party's charge the buttons hide.
  Leader(0);
  EXPECT_FALSE(FrameIsShown(accept));
}

// The assist button's icon: the side it sits on and whether its player
// called the latest target.
TEST_F(PtButtonsTest, TheAssistButtonsIconFollowsItsSideAndTheLatestCall) {
  const u32 assist = Make(0, &PtAssistBtnProc);
  struct Case {
    u32 right, recent, cell;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
  for (const Case& c : cases) {
    FrameSendMessage(assist, PT_ASSIST_MSG_SET_RIGHT, FrameMsgValue(c.right), nullptr);
    FrameSendMessage(assist, PT_ASSIST_MSG_SET_RECENT, FrameMsgValue(c.recent), nullptr);
    u32 state = 0;
    FrameSendMessage(assist, PT_ASSIST_MSG_GET_STATE, nullptr, &state);
    EXPECT_EQ(PtAssistCell(state), c.cell) << c.right << c.recent;
  }
  // Every player entry has one, hidden while nobody calls a target.
  OwnParty({LOCAL_PLAYER, 2});
  const u32 roster = Make();
  for (u32 player : {LOCAL_PLAYER, 2u}) {
    const u32 button = FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, player),
                                     PT_PLAYER_CHILD_ASSIST);
    ASSERT_NE(button, 0u);
    EXPECT_FALSE(FrameIsShown(button));
  }
}

}  // namespace ptbuttons_test
