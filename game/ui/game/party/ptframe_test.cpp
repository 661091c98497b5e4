// The party window and its formation panel over the real party and
// character clients in an outpost: entering a mission, the invite panel's
// rules, the title, a battle joined from a mission status line, and
// refusals from the server.
#include "game/ui/game/party/ptframe.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/ptbuttons.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptframe_test {

using namespace pttest;

// Outposts: 40 warns below two members (flags 0x100), 41 of type 4 takes
// any number, 42 an ordinary outpost of parties of two.
const char* const kMissions =
    "row\ttype\tflags\twarningSize\tpartySize\tplayerLimit\n"
    "40\t0\t0x100\t2\t4\t4\n"
    "41\t4\t0\t0\t2\t2\n"
    "42\t0\t0\t0\t2\t2\n";

class PtFrameTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("mission", kMissions);
  }
  void TearDown() override {
    ConstTablesReset();
    PtPartyTest::TearDown();
  }
  void InOutpost(u32 mission) { IMissionGetState()->mission = mission; }
  void Leader() { ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 1}), 1); }
  std::vector<std::vector<u32>> PartyRows() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] >= PARTYMSG_SEND_BATTLE_START && w[0] <= PARTYMSG_SEND_READY)
        out.push_back(w);
    return out;
  }
  u32 Formation() { return Make(0, &PtFormationProc); }
  static void ClickEnter(u32 formation) {
    FrameNotify(FrameGetChild(formation, PT_FORM_CHILD_ENTER), CTLBTN_NOTIFY_CLICK, 0, 0);
  }
};

TEST_F(PtFrameTest, ASmallPartyIsAskedBeforeTravellingAndAFullOneTravelsAtOnce) {
  InOutpost(40);
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 formation = Formation();
  PartyRows();
  ClickEnter(formation);
  EXPECT_NE(FrameGetChild(formation, PT_FORM_CHILD_CONFIRM_BOX), 0u) << "text 1223 is asked";
  EXPECT_TRUE(PartyRows().empty()) << "nothing sent before the answer";
  FrameNotify(FrameGetChild(formation, PT_FORM_CHILD_CONFIRM_BOX), 11, 0, 0);
  EXPECT_EQ(PartyRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_TRAVEL, 1}}));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(formation, PT_FORM_CHILD_ENTER)))
      << "while the request is out";
  // A refusal gives the button back.
  const UiMsgPartyCode failed{1, u""};
  FrameBroadcastMessage(UI_MSG_PARTY_ERROR, const_cast<UiMsgPartyCode*>(&failed), nullptr);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(formation, PT_FORM_CHILD_ENTER)));
}

TEST_F(PtFrameTest, AFullPartyTravelsWithoutAsking) {
  InOutpost(40);
  OwnParty({LOCAL_PLAYER, 2});
  Leader();
  const u32 formation = Formation();
  PartyRows();
  ClickEnter(formation);
  EXPECT_EQ(FrameGetChild(formation, PT_FORM_CHILD_CONFIRM_BOX), 0u);
  EXPECT_EQ(PartyRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_TRAVEL, 1}}));
}

TEST_F(PtFrameTest, InviteRulesFollowTheMapAndTheParty) {
  struct Case {
    const char* what;
    u32 mission;
    std::vector<u32> players;
    bool may;
  };
  const Case cases[] = {
      {"room left", 42, {LOCAL_PLAYER}, true},
      {"party full", 42, {LOCAL_PLAYER, 2}, false},
      {"type 4: any size", 41, {LOCAL_PLAYER, 2, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InOutpost(c.mission);
    OwnParty(c.players);
    Leader();
    EXPECT_EQ(PtCanInvite(), c.may);
    const u32 formation = Formation();
    const u32 invite = FrameGetChild(formation, PT_FORM_CHILD_INVITE);
    const u32 button = FrameGetChild(invite, PT_INVITE_CHILD_BUTTON);
    EXPECT_EQ(FrameIsShown(button), c.may);
    if (c.may) {
      EXPECT_FALSE(FrameIsEnabled(button)) << "an empty edit and no candidate";
    }
  }
}

// Enter in the name edit invites the typed name and gives up the keyboard
// focus (the edit, losing it, empties); Escape and Tab give it up too.
TEST_F(PtFrameTest, EnterEscapeAndTabInTheNameEditGiveUpTheFocus) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 formation = Formation();
  const u32 edit =
      FrameGetChild(FrameGetChild(formation, PT_FORM_CHILD_INVITE), PT_INVITE_CHILD_EDIT);
  ASSERT_TRUE(FrameIsShown(edit));
  // A frame on the screen holds the focus (an edit needs a device for its
  // caret).
  const u32 holder = FrameGetParent(formation);
  const float pos[2] = {0, 0}, size[2] = {300, 400};
  FrameSetRect(holder, pos, size);
  FrameLayoutPass();
  struct Case {
    const char* what;
    u32 notify;
    bool invites;
  };
  const Case cases[] = {
      {"escape", CTL_EDIT_NOTIFY_ESCAPE, false},
      {"tab", CTL_EDIT_NOTIFY_TAB, false},
      {"enter", CTL_EDIT_NOTIFY_ENTER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CtlEditSetText(edit, u"Mira");
    FrameSetFocus(holder);
    ASSERT_EQ(FrameGetFocus(), holder);
    PartyRows();
    FrameNotify(edit, c.notify, 0, 0);
    EXPECT_EQ(FrameGetFocus(), 0u);
    const std::vector<std::vector<u32>> rows = PartyRows();
    EXPECT_EQ(!rows.empty() && rows[0][0] == PARTYMSG_SEND_INVITE_NAME, c.invites);
  }
}

// The formation's game buttons wear the small skin: the enter button also
// at least 100 wide (as the party buttons), the join panel's answers
// without a minimum.
TEST_F(PtFrameTest, TheEnterAndJoinButtonsAreSmall) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  BuildParty(8, {30});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_ADD, 8}), 1);
  const u32 formation = Formation();
  auto skinFlags = [](u32 button) {
    const IFrame::FrameRecord* f = IFrame::FromId(button);
    if (!f)
      return ~0u;
    for (const IFrame::ClassEntry& c : f->classes)
      if (c.proc == &UiCtlBtnProc)
        return c.flags & (UI_BTN_FLAG_SMALL | UI_BTN_FLAG_MIN_100 | UI_BTN_FLAG_MIN_120);
    return ~0u;
  };
  const u32 join = FrameGetChild(formation, PT_FORM_CHILD_JOIN);
  struct Case {
    const char* what;
    u32 button, flags;
  };
  const Case cases[] = {
      {"enter", FrameGetChild(formation, PT_FORM_CHILD_ENTER),
       UI_BTN_FLAG_SMALL | UI_BTN_FLAG_MIN_100},
      {"leave", FrameGetChild(formation, PT_FORM_CHILD_LEAVE),
       UI_BTN_FLAG_SMALL | UI_BTN_FLAG_MIN_100},
      {"accept", FrameGetChild(join, PT_JOIN_CHILD_ACCEPT), UI_BTN_FLAG_SMALL},
      {"decline", FrameGetChild(join, PT_JOIN_CHILD_DECLINE), UI_BTN_FLAG_SMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(skinFlags(c.button), c.flags);
  }
}

TEST_F(PtFrameTest, TheTitleCountsEveryMember) {
  InOutpost(40);
  OwnParty({LOCAL_PLAYER, 2});
  Hero(LOCAL_PLAYER, 40);
  Henchman(50);
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_EXTRA_MEMBERS, OWN, 1}), 1);
  const u32 window = Make(0, &PtFrameProc);
  ASSERT_NE(FrameGetChild(window, PT_FRAME_CHILD_FORMATION), 0u);
  const std::u16string want = TextEncodeParams(52068, TEXT_PARAM_NUM1, 5u, TEXT_PARAM_NUM1 + 1, 4u);
  EXPECT_EQ(PtFrameTitle(window), want);
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  const u32 game = Make(0, &PtFrameProc);
  EXPECT_NE(FrameGetChild(game, PT_FRAME_CHILD_ROSTER_VIEW), 0u) << "a game map shows the roster";
  EXPECT_EQ(PtFrameTitle(game), std::u16string(TextEncode(1207)));
}

TEST_F(PtFrameTest, ABattleJoinedFromAStatusLineWaitsForTheLeaderMessage) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 formation = Formation();
  auto key = [&] {
    u32 k = 0;
    FrameSendMessage(formation, PT_FORM_MSG_GET_BATTLE_KEY, nullptr, &k);
    return k;
  };
  const u32 line = 33;
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON, const_cast<u32*>(&line), nullptr);
  EXPECT_EQ(key(), 33u) << "kept while state bit 6 is clear";
  // A request failure in between drops it.
  FrameBroadcastMessage(UI_MSG_PARTY_ERROR, nullptr, nullptr);
  EXPECT_EQ(key(), 0u);
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON, const_cast<u32*>(&line), nullptr);
  const u32 locked = 0;
  FrameBroadcastMessage(UI_MSG_PARTY_LOCKED, const_cast<u32*>(&locked), nullptr);
  EXPECT_EQ(key(), 0u) << "the wait-leader message uses it";
}

// The height of a window once its size changes have been laid out.
float LaidOutHeight(u32 window) {
  FrameLayoutPass();
  FrameLayoutPass();
  float rect[4] = {0, 0, 0, 0};
  FrameGetRect(rect, window);
  return rect[3] - rect[1];
}

// On a game map the window grows with its roster, also for members that
// are not the party's players, heroes or henchmen (a minion).
TEST_F(PtFrameTest, TheWindowOnAGameMapGrowsWithItsRoster) {
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  OwnParty({LOCAL_PLAYER});
  const u32 window = Make(0, &PtFrameProc);
  auto height = [&] { return LaidOutHeight(window); };
  Henchman(50);
  const float withHenchman = height();
  PartyCliAddMinion(OWN, 60);
  EXPECT_GT(height(), withHenchman) << "a minion's row";
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
}

// In an outpost the window grows with the invite panel's roster, also for
// an invitation the party sent.
TEST_F(PtFrameTest, TheWindowInAnOutpostGrowsWithTheInvitationsItSent) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  BuildParty(8, {30});
  const u32 window = Make(0, &PtFrameProc);
  auto height = [&] { return LaidOutHeight(window); };
  Henchman(50);
  const float withHenchman = height();
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_OUT_ADD, 8}), 1);
  EXPECT_GT(height(), withHenchman) << "the invited party's row";
}

// The battle guide shows on the game view's word: what the formation asks.
std::vector<u32>& BattleShows() {
  static std::vector<u32> s_heard;
  return s_heard;
}
u32 BattleShowListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_PARTY_BATTLE_SHOW) {
    BattleShows().push_back(u32(reinterpret_cast<unsigned_ptr>(msg)));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(PtFrameTest, TheBattleGuideOpensWhenThePartyLocksAndClosesWhenAStatusLineJoins) {
  InOutpost(41);
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 formation = Formation();
  const u32 listener = FrameCreate(0, 0, 90, &BattleShowListenerProc, nullptr, nullptr);
  m_made.push_back(listener);
  FrameRegisterMessage(listener, UI_MSG_PARTY_BATTLE_SHOW);
  BattleShows().clear();
  // Locked with no battle asked for: the guide opens; unlocked: nothing.
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  EXPECT_EQ(BattleShows(), std::vector<u32>{1});
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_UNLOCK}), 1);
  EXPECT_EQ(BattleShows(), std::vector<u32>{1});
  // A status line's join while unlocked waits for the lock, which then
  // asks for that battle instead of opening the guide.
  BattleShows().clear();
  const u32 line = 33;
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON, const_cast<u32*>(&line), nullptr);
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  EXPECT_TRUE(BattleShows().empty());
  // Joining from a status line while locked closes the guide.
  ASSERT_TRUE(PartyCliIsStateBit6());
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON, const_cast<u32*>(&line), nullptr);
  EXPECT_EQ(BattleShows(), std::vector<u32>{0});
  (void)formation;
}

// The party search button hides while the player advertises in the party
// search, also after the party was busy (the button kept showing itself).
TEST_F(PtFrameTest, ThePartySearchButtonStaysHiddenWhileThePlayerAdvertises) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_OWN, 5}), 1);
  const u32 formation = Formation();
  const u32 search = FrameGetChild(formation, PT_FORM_CHILD_SEARCH);
  ASSERT_NE(search, 0u);
  EXPECT_FALSE(FrameIsShown(search));
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  EXPECT_FALSE(FrameIsShown(search)) << "the party busy";
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_UNLOCK}), 1);
  EXPECT_FALSE(FrameIsShown(search)) << "the party free again";
  // The entry withdrawn: the button is back once the party was busy.
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_OWN, 0}), 1);
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  EXPECT_TRUE(FrameIsShown(search));
}

TEST_F(PtFrameTest, AnEmptyTravelRefusalIsLoggedNotShown) {
  InOutpost(42);
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 formation = Formation();
  const UiMsgPartyTravelRefused empty{5, 0, u""};
  FrameBroadcastMessage(UI_MSG_PARTY_TRAVEL_REFUSED, const_cast<UiMsgPartyTravelRefused*>(&empty),
                        nullptr);
  EXPECT_EQ(FrameGetChild(formation, PT_FORM_CHILD_ERROR_BOX), 0u);
  const UiMsgPartyTravelRefused none{5, 0, nullptr};
  FrameBroadcastMessage(UI_MSG_PARTY_TRAVEL_REFUSED, const_cast<UiMsgPartyTravelRefused*>(&none),
                        nullptr);
  EXPECT_EQ(FrameGetChild(formation, PT_FORM_CHILD_ERROR_BOX), 0u);
  const std::u16string text = TextEncode(2599);
  const UiMsgPartyTravelRefused shown{5, 0, text.c_str()};
  FrameBroadcastMessage(UI_MSG_PARTY_TRAVEL_REFUSED, const_cast<UiMsgPartyTravelRefused*>(&shown),
                        nullptr);
  EXPECT_NE(FrameGetChild(formation, PT_FORM_CHILD_ERROR_BOX), 0u);
}

}  // namespace ptframe_test
