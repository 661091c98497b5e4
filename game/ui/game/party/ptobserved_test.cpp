// The observed-parties strip over the real mission and party clients: the
// columns a width holds, the teams' parties, teams without a party, and a
// new team list ignored while the pointer is over the strip.
#include "game/ui/game/party/ptobserved.h"

#include "game/ui/game/party/pttest_util.h"

namespace ptobserved_test {

using namespace pttest;

class PtObservedTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    MissionState* m = IMissionGetState();
    m->mapKind = MISSION_MAP_GAME;
    // Teams 1 to 6 of parties 11 to 16; team 7 has no party.
    for (u32 token = 1; token <= 7; ++token) {
      MissionTeam team;
      team.record.token = token;
      team.record.party = token < 7 ? 10 + token : 0;
      m->teams.push_back(team);
    }
  }
  void TearDown() override {
    IMissionGetState()->teams.clear();
    PtPartyTest::TearDown();
  }
  static void Teams(std::vector<u32> tokens) {
    UiMsgObservedTeams m{u32(tokens.size()), tokens.data()};
    FrameBroadcastMessage(UI_MSG_OBSERVED_TEAMS, &m, nullptr);
  }
  static std::vector<u32> Parties(u32 strip) {
    std::vector<u32> parties;
    FrameSendMessage(strip, PT_OBSERVED_MSG_GET_PARTIES, nullptr, &parties);
    return parties;
  }
  static std::vector<u32> ShownColumns(u32 strip) {
    std::vector<u32> shown;
    for (u32 c = FrameGetRelative(strip, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(strip, FRAME_RELATION_NEXT_SIBLING, c))
      if (FrameIsShown(c))
        shown.push_back(FrameGetChildId(c) - PT_OBSERVED_COLUMN_BASE);
    return shown;
  }
};

TEST_F(PtObservedTest, AStripShowsTheColumnsItsWidthHolds) {
  struct Case {
    float width;
    u32 count, columns;
  } cases[] = {{500, 5, 3}, {500, 2, 2}, {220, 5, 1}, {221, 5, 2}, {0, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PtObservedColumns(c.width, c.count), c.columns) << c.width << " " << c.count;

  const u32 strip = Make(0, &PtObservedPartiesProc);
  EXPECT_FALSE(FrameIsShown(strip)) << "nothing observed yet";
  Teams({1, 2, 7, 3, 4, 5});
  EXPECT_EQ(Parties(strip), (std::vector<u32>{11, 12, 13, 14, 15})) << "team 7 has no party";
  EXPECT_TRUE(FrameIsShown(strip));
  const float pos[2] = {0, 0}, size[2] = {500, 300};
  FrameSetRect(strip, pos, size);
  FrameLayoutPass();
  EXPECT_EQ(ShownColumns(strip), (std::vector<u32>{11, 12, 13}));
  float rect[4] = {0, 0, 0, 0};
  FrameGetRect(rect, FrameGetChild(strip, 11 + PT_OBSERVED_COLUMN_BASE));
  EXPECT_NEAR(rect[2] - rect[0], 500.0f / 3, 0.01f);
  // Parties leave: their columns stay, hidden.
  Teams({4, 5});
  FrameLayoutPass();
  EXPECT_EQ(ShownColumns(strip), (std::vector<u32>{14, 15}));
  EXPECT_NE(FrameGetChild(strip, 11 + PT_OBSERVED_COLUMN_BASE), 0u);
}

TEST_F(PtObservedTest, ANewTeamListIsIgnoredWhileThePointerIsOverTheStrip) {
  const u32 strip = Make(0, &PtObservedPartiesProc);
  Teams({1, 2});
  FrameHoverMsg over{strip, 0};
  IFrame::Send(IFrame::FromId(strip), FRAME_MSG_HOVER, &over, nullptr);
  Teams({3});
  EXPECT_EQ(Parties(strip), (std::vector<u32>{11, 12})) << "ignored while hovered";
  FrameHoverMsg away{0, strip};
  IFrame::Send(IFrame::FromId(strip), FRAME_MSG_HOVER, &away, nullptr);
  Teams({3});
  EXPECT_EQ(Parties(strip), (std::vector<u32>{13}));
  Teams({});
  EXPECT_FALSE(FrameIsShown(strip)) << "nothing observed";
}

}  // namespace ptobserved_test
