// The redirect panel over the real party client: the leader's button sends
// the party on once the server offered it; a member has no button.
#include "game/ui/game/party/ptredirect.h"

#include "engine/controls/ctlbtn.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptredirect_test {

using namespace pttest;

using PtRedirectTest = PtPartyTest;

TEST_F(PtRedirectTest, TheLeadersButtonSendsThePartyOn) {
  OwnParty({LOCAL_PLAYER, 2});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 0}), 1);
  auto redirects = [&] {
    u32 n = 0;
    for (const std::vector<u32>& w : SentWords())
      n += !w.empty() && w[0] == PARTYMSG_SEND_REDIRECT ? 1 : 0;
    return n;
  };
  const u32 member = Make(0, &PtRedirectProc);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(member, PT_REDIRECT_CHILD_BUTTON))) << "a member";
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 1}), 1);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(member, PT_REDIRECT_CHILD_BUTTON))) << "now the leader";
  redirects();
  // Before the server offers it nothing is sent; after, once.
  const u32 button = FrameGetChild(member, PT_REDIRECT_CHILD_BUTTON);
  FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(redirects(), 0u);
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_REDIRECT}), 1);
  FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
  FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(redirects(), 1u);
}

}  // namespace ptredirect_test
