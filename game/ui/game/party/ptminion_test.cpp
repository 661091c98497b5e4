// The minion roster over the real party and character clients: the
// groups by the minions' flags, headers shown and hidden with their
// lists, the selection told to the parent, and disabling.
#include "game/ui/game/party/ptminion.h"

#include "engine/controls/ctlframelist.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptminion_test {

using namespace pttest;

class PtMinionTest : public PtPartyTest {
 protected:
  // The character client learns a minion of the player with these flags;
  // the party client lists it.
  void Minion(u32 agent, u32 flags) {
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, agent, PLAYER, flags}), 1);
    PartyCliAddMinion(OWN, agent);
  }
  static std::vector<u32> Codes(u32 roster, u32 list) {
    return PtPartyTest::Codes(roster, list);
  }
  static bool HeaderShown(u32 roster, u32 header) {
    return FrameIsShown(FrameGetChild(roster, header));
  }
};

TEST_F(PtMinionTest, MinionsGoToTheirGroupByFlags) {
  struct Case {
    u32 flags;
    bool flaggedOnly;
    u32 group;
  } cases[] = {{0x100, false, PT_MINION_LIST_FIRST},  {0x4000, false, PT_MINION_LIST_SECOND},
               {0x4100, false, PT_MINION_LIST_SECOND}, {0x400, false, 0},
               {0x100, true, 0},                       {0x500, true, PT_MINION_LIST_FIRST}};
  for (const Case& c : cases)
    EXPECT_EQ(PtMinionGroupOf(c.flags, c.flaggedOnly), c.group) << c.flags << " " << c.flaggedOnly;

  OwnParty({LOCAL_PLAYER});
  const u32 roster = Make(0, &PtMinionRosterProc);
  EXPECT_FALSE(HeaderShown(roster, PT_MINION_HEADER_FIRST)) << "no minions, no header";
  EXPECT_FALSE(HeaderShown(roster, PT_MINION_HEADER_SECOND));
  Minion(60, 0x100);
  Minion(61, 0x4100);
  Minion(62, 0);
  EXPECT_EQ(Codes(roster, PT_MINION_LIST_FIRST), (std::vector<u32>{60}));
  EXPECT_EQ(Codes(roster, PT_MINION_LIST_SECOND), (std::vector<u32>{61}));
  EXPECT_TRUE(HeaderShown(roster, PT_MINION_HEADER_FIRST));
  EXPECT_TRUE(HeaderShown(roster, PT_MINION_HEADER_SECOND));
  u32 changed = 0;
  FrameSendMessage(roster, PT_MINION_MSG_TAKE_CHANGED, nullptr, &changed);
  EXPECT_EQ(changed, 1u);
  FrameSendMessage(roster, PT_MINION_MSG_TAKE_CHANGED, nullptr, &changed);
  EXPECT_EQ(changed, 0u) << "taken";
  // The last of the second group leaves: its header goes.
  PartyCliRemoveMinion(OWN, 61);
  EXPECT_TRUE(Codes(roster, PT_MINION_LIST_SECOND).empty());
  EXPECT_FALSE(HeaderShown(roster, PT_MINION_HEADER_SECOND));
  // A minion added twice is listed once.
  PartyCliAddMinion(OWN, 60);
  EXPECT_EQ(Codes(roster, PT_MINION_LIST_FIRST), (std::vector<u32>{60}));
}

TEST_F(PtMinionTest, TheSelectionIsToldAndDisablingReachesEveryRow) {
  OwnParty({LOCAL_PLAYER});
  const u32 roster = Make(0, &PtMinionRosterProc);
  Minion(60, 0x100);
  const u32 row = Item(roster, PT_MINION_LIST_FIRST, 60);
  ASSERT_NE(row, 0u);
  auto select = [&](u32 flag) {
    const PtRosterSelection r{PT_MEMBER_TEAM_AGENT, flag, 60};
    FrameNotify(row, PT_ENTRY_NOTIFY_SELECT, flag, reinterpret_cast<unsigned_ptr>(&r));
    PtMinionSelection s{};
    FrameSendMessage(roster, PT_MINION_MSG_GET_SELECTION, nullptr, &s);
    return s;
  };
  Notices().clear();
  EXPECT_EQ(select(1).agent, 60u);
  EXPECT_EQ(select(0).kind, 0u) << "the selected row again with kind 0 clears it";
  u32 told = 0;
  for (const Notice& n : Notices())
    told += n.id == PT_MINION_NOTIFY_SELECTION ? 1 : 0;
  EXPECT_EQ(told, 2u);
  FrameEnable(roster, false);
  EXPECT_FALSE(FrameIsEnabled(row));
  FrameEnable(roster, true);
  EXPECT_TRUE(FrameIsEnabled(row));
}

}  // namespace ptminion_test
