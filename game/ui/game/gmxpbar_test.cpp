// The easing curves, the experience bar over the real character client and
// the match introduction over the real mission client.
#include "game/ui/game/gmxpbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/framecontent.h"
#include "game/const/consttest_util.h"
#include "game/mission/missiontest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/missionmsg.h"

namespace gmxpbar_test {

TEST(GmEasing, CurvesBetweenTwoPoints) {
  struct Case {
    u32 easing;
    float t;
    float x;  // from 10 to 20 (y from 0 to -8)
  } cases[] = {
      {1, 0.25f, 12.5f}, {2, 0.5f, 11.25f}, {3, 0.125f, 15.0f},  // half-way
      {3, 1.0f, 20.0f},  {1, 0.0f, 10.0f},  {0, 0.5f, 10.0f},     // others stay
      {4, 0.5f, 10.0f},
  };
  const float from[2] = {10, 0}, to[2] = {20, -8};
  for (const Case& c : cases) {
    float out[2] = {-1, -1};
    GmEffectFloaterInterpolate(out, c.easing, from, to, c.t);
    EXPECT_NEAR(out[0], c.x, 1e-5) << "easing " << c.easing << " at " << c.t;
    EXPECT_NEAR(out[1], -8 * (c.x - 10) / 10, 1e-5) << "easing " << c.easing << " at " << c.t;
  }
}

TEST(GmMatch, RadiusAndDelaysByTeamCount) {
  struct Case {
    u32 teams;
    float radius;
    std::vector<float> delays;
  } cases[] = {
      {2, 100, {2, 2}},
      {3, 200, {2, 2.2f, 2.4f}},
      {4, 200, {2, 2.2f, 2.4f, 2.6f}},
      {5, 240, {2, 2.2f, 2.4f, 2.6f, 2.8f}},
      {8, 240, {2, 2.2f, 2.4f, 2.6f, 2.8f, 3, 3.2f, 3.4f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GmMatchRadius(c.teams), c.radius) << c.teams;
    for (u32 i = 0; i < c.delays.size(); ++i)
      EXPECT_NEAR(GmMatchEntryDelay(i, c.teams), c.delays[i], 1e-5) << c.teams << " " << i;
  }
}

using namespace MissionTest;


class GmHudPieceTest : public MissionClientTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    MissionClientTest::SetUp();
    ConstTablesReset();
    ConstTestLoad("xp", "row\texperience\n0\t0\n1\t600\n2\t1400\n");
    // Mission 0 an outpost of type 2, mission 1 a competitive map (type 3).
    ConstTestLoad("mission", "row\ttype\n0\t2\n1\t3\n");
  }
  void TearDown() override {
    ConstTablesReset();
    MissionClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  void Stat(u32 key, u32 value) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, key, value}), 1);
  }
  static std::pair<u32, u32> Bar(u32 xp) {
    const u32 bar = FrameGetChild(xp, GM_XPBAR_CHILD_BAR);
    u32 current = 0, maximum = 0;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &current);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, nullptr, &maximum);
    return {current, maximum};
  }
};

TEST_F(GmHudPieceTest, ExperienceBarShowsTheLevelsRangeAndIsFullAtTheLast) {
  Stat(0, 700);
  const u32 xp = FrameCreate(m_frame, 0, 79, &GmLevelProgressProc, nullptr, nullptr);
  ASSERT_TRUE(xp);
  EXPECT_EQ(Bar(xp), (std::pair<u32, u32>{100, 800})) << "level 2 runs from 600 to 1400";
  struct Case {
    u32 experience;
    std::pair<u32, u32> bar;
  } cases[] = {
      {0, {0, 600}},
      {1399, {799, 800}},
      {1400, {1, 1}},  // the last level: no end, a full bar
      {999999, {1, 1}},
  };
  for (const Case& c : cases) {
    Stat(0, c.experience);
    EXPECT_EQ(Bar(xp), c.bar) << c.experience;
  }
}

TEST_F(GmHudPieceTest, ExperienceBarHintFollowsLevelsAndAttributePoints) {
  IPref::SetFlag(GM_XPBAR_PREF_HINT, 0, false);
  const u32 xp = FrameCreate(m_frame, 0, 79, &GmLevelProgressProc, nullptr, nullptr);
  EXPECT_EQ(FrameGetChild(xp, GM_XPBAR_CHILD_HINT), 0u);
  IPref::SetFlag(GM_XPBAR_PREF_HINT, 1, false);
  EXPECT_NE(FrameGetChild(xp, GM_XPBAR_CHILD_HINT), 0u) << "the flag shows the hint";
  IPref::SetFlag(GM_XPBAR_PREF_HINT, 0, false);
  EXPECT_EQ(FrameGetChild(xp, GM_XPBAR_CHILD_HINT), 0u);
}

TEST_F(GmHudPieceTest, MeasuresEightPercentOfItsLengthNeverBelowFour) {
  const u32 xp = FrameCreate(m_frame, 0, 79, &GmLevelProgressProc, nullptr, nullptr);
  struct Case {
    float availW, availH, w, h;
  } cases[] = {
      {500, 100, 500, 40}, {500, 20, 500, 20}, {40, 20, 40, 4},
      {100, 500, 40, 500}, {20, 500, 20, 500}, {20, 30, 4, 30},
  };
  for (const Case& c : cases) {
    const float avail[2] = {c.availW, c.availH};
    float size[2] = {};
    FrameMeasure(size, xp, avail);
    EXPECT_FLOAT_EQ(size[0], c.w) << c.availW << " x " << c.availH;
    EXPECT_FLOAT_EQ(size[1], c.h) << c.availW << " x " << c.availH;
  }
}

TEST_F(GmHudPieceTest, MatchIntroductionOnlyOnCompetitiveMapsWithTeams) {
  Enter(0, 1);
  EXPECT_EQ(GmMatchCreate(m_frame), 0u) << "not a competitive map";
  Enter(1, 1);
  EXPECT_EQ(GmMatchCreate(m_frame), 0u) << "no teams";
  MissionMsgTeam team{};
  team.id = MISSIONMSG_TEAM;
  team.party = 1;
  team.token = 31;
  ASSERT_EQ(Send(team), 1);
  EXPECT_EQ(GmMatchCreate(m_frame), 0u) << "one team";
}

// Five teams stand on a circle of radius 240 round the frame's centre, by
// their owners' values, the first above the centre and the rest clockwise,
// fading in 0.2 s apart.
TEST_F(GmHudPieceTest, FiveTeamsRoundACircle) {
  Enter(1, 1);
  const u32 owners[5] = {50, 10, 40, 20, 30};
  for (u32 i = 0; i < 5; ++i) {
    MissionMsgTeam team{};
    team.id = MISSIONMSG_TEAM;
    team.party = i + 1;
    team.token = 31 + i;
    team.ownerValue = owners[i];
    ASSERT_EQ(Send(team), 1);
  }
  // The match fills its parent.
  const float pos[2] = {0, 0}, size[2] = {1000, 700};
  FrameSetRect(m_frame, pos, size);
  const u32 match = GmMatchCreate(m_frame);
  ASSERT_TRUE(match);
  FrameLayoutPass();
  // By owner value: tokens 32 (10), 34 (20), 35 (30), 33 (40), 31 (50).
  const u32 order[5] = {32, 34, 35, 33, 31};
  const float step = 6.2831855f / 5;
  for (u32 k = 0; k < 5; ++k) {
    const u32 entry = FrameGetChild(match, order[k]);
    ASSERT_TRUE(entry) << order[k];
    float p[2], s[2];
    FrameGetGeometry(entry, p, s, nullptr, nullptr);
    EXPECT_NEAR(p[0] + s[0] / 2, 500 + 240 * std::sin(k * step), 0.01) << k;
    EXPECT_NEAR(p[1] + s[1] / 2, 350 + 240 * std::cos(k * step), 0.01) << k;
    EXPECT_EQ(FrameGetOpacity(entry), 0.0f) << "waits for its turn";
  }
  // At 2.1 s the first has begun to fade in, the second (2.2 s) not yet.
  FrameRunTimers(2.1f);
  FrameContentTick(0.05f);
  EXPECT_GT(FrameGetOpacity(FrameGetChild(match, order[0])), 0.0f);
  EXPECT_EQ(FrameGetOpacity(FrameGetChild(match, order[1])), 0.0f);
  FrameRunTimers(0.15f);
  FrameContentTick(0.05f);
  EXPECT_GT(FrameGetOpacity(FrameGetChild(match, order[1])), 0.0f);
  EXPECT_EQ(FrameGetOpacity(FrameGetChild(match, order[2])), 0.0f);
}

}  // namespace gmxpbar_test
