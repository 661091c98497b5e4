// The observer game selection window over the real mission client: the
// stored table shown at once within 15 seconds, a refresh without games,
// and the selected game leaving.
#include "game/ui/game/observe/obgame.h"

#include <array>

#include "base/os/exe/time.h"
#include "engine/controls/ctlbtn.h"
#include "game/mission/missionint.h"
#include "game/ui/game/observe/obrotation.h"
#include "game/ui/game/party/pttest_util.h"
#include "net/gamemsg/missionmsg.h"

namespace obgame_test {

using namespace pttest;

class ObGameTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    ObGameRotationReset();
  }
  void TearDown() override {
    IMissionGetState()->observe.clear();
    IMissionGetState()->observeAsked = false;
    ObGameRotationReset();
    PtPartyTest::TearDown();
  }
  // The observe table as the mission client keeps it: games by key with
  // their type and round.
  static void Table(std::vector<std::array<u32, 3>> games) {
    auto& table = IMissionGetState()->observe;
    table.clear();
    for (const auto& g : games) {
      MissionObserveEntry e;
      e.game.key = g[0];
      e.game.type = g[1];
      e.game.round = g[2];
      e.game.mission = 1;
      e.game.teamKind = 1;
      table.push_back(e);
    }
  }
  static void Refreshed() { FrameBroadcastMessage(UI_MSG_OBSERVE_GAMES_CHANGED, nullptr, nullptr); }
  static u32 Selected(u32 window) {
    u32 key = 0;
    FrameSendMessage(window, OB_SELECT_MSG_GET_SELECTION, nullptr, &key);
    return key;
  }
  bool AskedForTheList() {
    bool asked = false;
    for (const std::vector<u32>& w : SentWords())
      asked |= !w.empty() && w[0] == MISSIONMSG_SEND_OBSERVE_LIST_REQ;
    return asked;
  }
};

TEST_F(ObGameTest, AStoredTableShowsAtOnceAndAnEmptyOneShowsNoGames) {
  Table({{5, 0, 0}, {6, 1, 0}});
  IMissionGetState()->observeAsked = true;
  IMissionGetState()->observeAskedAt = ExeTimeGetMs();
  SentWords();
  const u32 window = Make(0, &ObGameSelectProc);
  EXPECT_FALSE(AskedForTheList()) << "the table is younger than 15 s";
  EXPECT_TRUE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_LIST)));
  EXPECT_NE(Selected(window), 0u) << "the first game of the first category";
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, OB_SELECT_CHILD_OBSERVE)));
  // A refresh without games.
  Table({});
  Refreshed();
  EXPECT_FALSE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_LIST)));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_NO_GAMES))) << "text 832";
  EXPECT_EQ(Selected(window), 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, OB_SELECT_CHILD_OBSERVE)));
}

TEST_F(ObGameTest, TheSelectedGameLeavingSelectsTheFirstOfTheFirstCategory) {
  // Categories: type 9 → 1, type 1 → 7, type 0 round 0 → 10.
  Table({{5, 1, 0}, {6, 9, 0}, {7, 0, 0}});
  IMissionGetState()->observeAsked = true;
  IMissionGetState()->observeAskedAt = ExeTimeGetMs();
  const u32 window = Make(0, &ObGameSelectProc);
  EXPECT_EQ(Selected(window), 6u) << "category 1 comes first";
  EXPECT_NE(FrameGetChild(FrameGetChild(window, OB_SELECT_CHILD_LIST), OB_LIST_CATEGORY_BASE + 10),
            0u)
      << "round 0 of type 0 is category 10";
  Table({{5, 1, 0}, {7, 0, 0}});
  Refreshed();
  EXPECT_EQ(Selected(window), 5u);
}

}  // namespace obgame_test
