// The posse roster over the real character client inside the network
// client: its places, the selection shared through the game view context,
// heroes joining and leaving by the party's messages, and its sizes.
#include "game/ui/game/gmposse.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/party/pttest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/partymsg.h"

namespace gmposse_test {

using namespace gmctltest;

TEST(GmPosseSizes, DollWidths) {
  struct Case {
    u32 count;
    float width, doll;
  } cases[] = {{8, 1000, 45}, {8, 160, 20}, {1, 30, 30}, {0, 500, 0}, {8, -10, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GmPosseDollWidth(c.count, c.width), c.doll) << c.count << " " << c.width;
}

class GmPosseTest : public pttest::PtClientTest {
 protected:
  static constexpr u32 PARTY = 7;
  void SetUp() override {
    PtClientTest::SetUp();
    if (HasFatalFailure())
      return;
    HeroJoins(0);
    // The own party, as the server builds it: the player alone.
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_BEGIN, PARTY}), 1);
    ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, PARTY, 1, 0}), 1);
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_END, PARTY}), 1);
    ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_OWN_PARTY, PARTY, 1}), 1);
  }
  u32 Make(float width = 400) {
    const u32 parent = FrameCreate(0, 0, 30 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    const u32 f = FrameCreate(parent, 0, 1, &GmPosseRosterProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {width, 100};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    m_made.push_back(parent);
    return f;
  }
  static u32 Selected(u32 roster) {
    u32 agent = 0;
    FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, nullptr, &agent);
    return agent;
  }
  // The places in child order: agents, 0 for an empty place.
  static std::vector<u32> Places(u32 roster) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(roster, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(roster, FRAME_RELATION_NEXT_SIBLING, c)) {
      const u32 id = FrameGetChildId(c);
      out.push_back(id >= POSSE_CHILD_DOLL_FIRST ? id - POSSE_CHILD_DOLL_FIRST : 0);
    }
    return out;
  }
  // The party's hero rows, through the party client.
  void HeroJoinsParty(u32 agent, u32 owner = 1) {
    ASSERT_EQ(Send(PartyMsgHero{PARTYMSG_HERO_ADD, PARTY, owner, agent, 1, 0}), 1);
  }
  void HeroLeavesParty(u32 agent, u32 owner = 1) {
    ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_HERO_REMOVE, PARTY, owner, agent}), 1);
  }
  static void Press(u32 roster, u32 agent) {
    const u32 doll = FrameGetChild(roster, agent + POSSE_CHILD_DOLL_FIRST);
    ASSERT_NE(doll, 0u);
    FrameMouseMsg m{0, 0, 5, 5, 1, 1, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL)), FRAME_MSG_MOUSE_DOWN, &m,
                 nullptr);
  }};

TEST_F(GmPosseTest, OneDollAndSevenEmptyPlacesThenTheHero) {
  const u32 roster = Make();
  EXPECT_EQ(Places(roster), (std::vector<u32>{PLAYER, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Selected(roster), PLAYER);
  HeroJoinsParty(HERO);
  HeroJoinsParty(STRANGER, 7);  // another player's hero
  EXPECT_EQ(Places(roster), (std::vector<u32>{PLAYER, HERO, 0, 0, 0, 0, 0, 0}));
  HeroLeavesParty(HERO);
  EXPECT_EQ(Places(roster), (std::vector<u32>{PLAYER, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GmPosseTest, TheSelectionIsSharedAndRemovingTheSelectedHeroSelectsTheCharacter) {
  const u32 a = Make(), b = Make();
  HeroJoinsParty(HERO);
  TakeNotices();
  Press(a, HERO);
  EXPECT_EQ(Selected(a), HERO);
  EXPECT_EQ(Selected(b), HERO) << "the other roster follows";
  EXPECT_EQ(GmContextGet()->posseSelectedAgent, HERO);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().id, 6u);
  EXPECT_EQ(notices.back().value, HERO);
  const u32 later = Make();
  EXPECT_EQ(Selected(later), HERO) << "a roster made later starts with the selection";
  HeroLeavesParty(HERO);
  for (u32 r : {a, b, later})
    EXPECT_EQ(Selected(r), PLAYER);
  // The last roster gone, the shared selection is none.
  for (u32 f : m_made)
    FrameDestroy(f);
  m_made.clear();
  EXPECT_EQ(GmContextGet()->posseSelectedAgent, 0u);
}

TEST_F(GmPosseTest, AWideWindowStillGetsSmallDolls) {
  const u32 roster = Make(2000);
  const float avail[2] = {2000, 500};
  float size[2] = {};
  FrameMeasure(size, roster, avail);
  EXPECT_FLOAT_EQ(size[0], 8 * 45.0f);
  EXPECT_FLOAT_EQ(size[1], 67.5f);
  for (u32 c = FrameGetRelative(roster, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(roster, FRAME_RELATION_NEXT_SIBLING, c)) {
    float rect[4] = {};
    FrameGetRect(rect, c);
    EXPECT_FLOAT_EQ(rect[2] - rect[0], 45.0f);
    EXPECT_FLOAT_EQ(rect[3] - rect[1], 67.5f);
  }
  // An agent id that fits no child id is logged.
  PartyHero far{0x1000000, 1, 1, {0, 0}, 0};
  UiMsgPartyRecord m{0, &far};
  FrameBroadcastMessage(UI_MSG_PARTY_HERO_ADD, &m, nullptr);
  EXPECT_EQ(Places(roster).size(), 8u);
}

}  // namespace gmposse_test
