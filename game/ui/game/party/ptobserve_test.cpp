// The party window in observer mode over the real mission and party
// clients: a team button per team of the watched game (a team without a
// party left out), the chosen team's roster, and the spawn button's record.
#include "game/ui/game/party/ptobserve.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/party/ptframe.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptobserve_test {

using namespace pttest;

class PtObserveTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    MissionState* m = IMissionGetState();
    m->mapKind = MISSION_MAP_GAME;
    m->playerFlags = 1u << 4;  // observing
    for (u32 token : {1u, 2u, 3u}) {
      MissionTeam team;
      team.record.token = token;
      team.record.party = token == 3 ? 0 : 20 + token;
      m->teams.push_back(team);
    }
    BuildParty(21, {31, 32});
    BuildParty(22, {41});
  }
  void TearDown() override {
    IMissionGetState()->teams.clear();
    IMissionGetState()->playerFlags = 0;
    PtPartyTest::TearDown();
  }
  static u32 Shown(u32 panel) {
    const u32 view = FrameGetChild(panel, PT_OBSERVE_CHILD_ROSTER);
    return view ? CtlViewGetPage(view) : 0;
  }
};

TEST_F(PtObserveTest, TheSwitchShowsTheChosenTeamsRoster) {
  const u32 window = Make(0, &PtFrameProc);
  const u32 panel = FrameGetChild(window, PT_FRAME_CHILD_OBSERVE);
  ASSERT_NE(panel, 0u) << "observer mode";
  EXPECT_EQ(FrameGetChild(window, PT_FRAME_CHILD_ROSTER_VIEW), 0u);
  const u32 sw = FrameGetChild(panel, PT_OBSERVE_CHILD_SWITCH);
  EXPECT_NE(FrameGetChild(sw, 21 + 1), 0u);
  EXPECT_NE(FrameGetChild(sw, 22 + 1), 0u);
  EXPECT_NE(FrameGetChild(sw, PT_SWITCH_CHILD_SPAWN), 0u);
  u32 selected = 0;
  FrameSendMessage(sw, PT_SWITCH_MSG_SELECTED, nullptr, &selected);
  EXPECT_EQ(selected, 21u) << "the first team";
  EXPECT_EQ(Codes(Shown(panel), PT_ROSTER_LIST_PLAYERS), (std::vector<u32>{31, 32}));
  EXPECT_EQ(FrameGetData(panel), 21u) << "the window keeps the shown party";
  // The second team's button checked: its roster.
  FrameNotify(FrameGetChild(sw, 22 + 1), CTLBTN_NOTIFY_CHECKED, 0, 0);
  EXPECT_EQ(Codes(Shown(panel), PT_ROSTER_LIST_PLAYERS), (std::vector<u32>{41}));
  EXPECT_EQ(FrameGetData(panel), 22u);
  u32 placement = 9;
  FrameSendMessage(window, PT_FRAME_MSG_PLACEMENT, nullptr, &placement);
  EXPECT_EQ(placement, 1u);
  // The spawn button tells the selected party on to the game view.
  Notices().clear();
  FrameNotify(FrameGetChild(sw, PT_SWITCH_CHILD_SPAWN), CTLBTN_NOTIFY_CLICK, 0, 0);
  bool spawned = false;
  for (const Notice& n : Notices())
    spawned |= n.id == 7;
  EXPECT_TRUE(spawned);
}

// The window takes the tint of the team it shows: its team colour at
// alpha 0xBE; a team of value 0, or none, leaves it plain. The team
// buttons show their teams' colours.
TEST_F(PtObserveTest, TheWindowIsTintedInTheShownTeamsColour) {
  ConstTestLoad("teamcolor",
                "row\targb\tdark\n"
                "3\t0xFF20E050\t0xFF107028\n");
  IMissionGetState()->teams[0].record.value = 3;  // party 21
  EXPECT_EQ(PtFrameTeamColour(21), 0xBE20E050u);
  EXPECT_EQ(PtFrameTeamColour(22), 0u) << "a team of value 0";
  EXPECT_EQ(PtFrameTeamColour(99), 0u) << "no team";
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
  EXPECT_EQ(PtFrameTeamColour(21), 0u) << "teams hold only on a game map";
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  // Showing either team re-tints the window: nothing asserts on the way.
  const u32 window = Make(0, &PtFrameProc);
  const u32 sw = FrameGetChild(FrameGetChild(window, PT_FRAME_CHILD_OBSERVE), PT_OBSERVE_CHILD_SWITCH);
  // The team buttons show their teams' colours, 7 for a team of none.
  for (const auto& [party, value] : std::vector<std::pair<u32, u32>>{{21, 3}, {22, 7}}) {
    u32 shown = 0;
    FrameSendMessage(FrameGetChild(sw, party + 1), PT_OBSERVE_BTN_MSG_GET_VALUE, nullptr, &shown);
    EXPECT_EQ(shown, value) << party;
  }
  FrameNotify(FrameGetChild(sw, 22 + 1), CTLBTN_NOTIFY_CHECKED, 0, 0);
  FrameNotify(FrameGetChild(sw, 21 + 1), CTLBTN_NOTIFY_CHECKED, 0, 0);
  ConstTablesReset();
}

}  // namespace ptobserve_test
