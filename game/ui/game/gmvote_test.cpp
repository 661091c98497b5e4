// The vote window over the real character client and a scripted game
// server: the reason shown for a remembered one (leeching only where
// allowed), the reason kept in value preference 29 for the next window,
// and what the vote button sends.
#include "game/ui/game/gmvote.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/controls/ctlbtn.h"
#include "game/char/charcli.h"
#include "game/char/chartest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace gmvote_test {

TEST(GmVoteReasons, ShownForTheRememberedOne) {
  struct Case {
    u32 remembered;
    bool leechAllowed;
    u32 shown;
  } cases[] = {
      {0, false, 0}, {1, false, 1}, {2, false, 2}, {3, false, 2}, {3, true, 3},
      {4, false, 4}, {5, true, 5},  {6, true, 2},  {0xFFFFFFFF, false, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmVoteShownReason(c.remembered, c.leechAllowed), c.shown)
        << c.remembered << (c.leechAllowed ? " leech allowed" : "");
  for (u32 reason = 0; reason < CHAR_VOTE_REASONS; ++reason)
    EXPECT_EQ(GmVoteButtonReason(GmVoteReasonButton(reason)), reason);
  EXPECT_EQ(GmVoteReasonButton(GM_VOTE_REASON_LEECH), 5u);
  EXPECT_EQ(GmVoteReasonButton(9), 0u) << "no reason: reason 2's button";
}

class VoteWindowTest : public CharTest::CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    EnterAs(10);
    Sent();
  }
  void TearDown() override {
    if (m_vote && FrameIsValid(m_vote))
      FrameDestroy(m_vote);
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  void Open(bool leechAllowed) {
    UiMsgReportPlayer report{leechAllowed ? 1u : 0u, u"Bo Two"};
    m_vote = FrameCreate(m_frame, 0, 90, &GmVoteProc, &report, u"Vote");
    ASSERT_NE(m_vote, 0u);
  }
  // The checked reason button, or 6 when none is.
  u32 Checked() const {
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b) {
      u32 checked = 0;
      FrameSendMessage(FrameGetChild(m_vote, b), CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
      if (checked)
        return b;
    }
    return GM_VOTE_REASON_BUTTONS;
  }
  void Click(u32 child) { FrameNotify(FrameGetChild(m_vote, child), CTLBTN_NOTIFY_CLICK, 0, 0); }
  // The reasons of the votes sent since the last look.
  std::vector<u32> Votes() {
    std::vector<u32> reasons;
    for (const GameSentMsg& m : Sent()) {
      EXPECT_EQ(m.id, u32(CHARMSG_SEND_VOTE));
      const auto vote = m.As<CharMsgVote>();
      EXPECT_EQ(std::u16string(vote.name), u"Bo Two");
      reasons.push_back(vote.reason);
    }
    return reasons;
  }
  u32 m_vote = 0;
};

TEST_F(VoteWindowTest, TheShownReasonIsTheOneSent) {
  struct Case {
    u32 remembered;
    bool leechAllowed;
    u32 checked;  // button
    u32 sent;     // reason
  } cases[] = {
      {3, false, 0, 2},  // leeching not allowed: reason 2 shown and sent
      {3, true, 5, 3},
      {4, false, 2, 4},
      {77, false, 0, 2},  // a stored value that is no reason
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    PrefSetValue(GM_VOTE_PREF_REASON, c.remembered);
    Open(c.leechAllowed);
    EXPECT_EQ(Checked(), c.checked);
    EXPECT_EQ(FrameIsEnabled(FrameGetChild(m_vote, 5)), c.leechAllowed);
    Click(GM_VOTE_CHILD_VOTE);
    EXPECT_FALSE(FrameIsValid(m_vote)) << "the vote closes the window";
    EXPECT_EQ(Votes(), std::vector<u32>{c.sent});
    EXPECT_EQ(PrefGetValue(GM_VOTE_PREF_REASON), c.remembered) << "kept until a reason is chosen";
  }
}

TEST_F(VoteWindowTest, AChosenReasonIsRememberedAndCancelSendsNothing) {
  PrefSetValue(GM_VOTE_PREF_REASON, 2);
  Open(false);
  Click(1);  // reason 1
  EXPECT_EQ(PrefGetValue(GM_VOTE_PREF_REASON), 1u);
  EXPECT_EQ(Checked(), 1u);
  Click(GM_VOTE_CHILD_CANCEL);
  EXPECT_FALSE(FrameIsValid(m_vote));
  EXPECT_EQ(Votes(), std::vector<u32>{});
  Open(false);
  EXPECT_EQ(Checked(), 1u) << "the next window preselects it";
}

}  // namespace gmvote_test
