#include "game/agentview/avchardata.h"

#include "game/agentview/av.h"
#include "game/agentview/avtest_util.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

TEST(AgentCharStats, StepClamped) {
  struct Case {
    float a, step, result, delta;
  };
  const Case cases[] = {
      {0.3f, -0.5f, 0.0f, -0.3f}, {-0.2f, -0.1f, -0.2f, 0.0f}, {0.9f, 0.3f, 1.0f, 0.1f},
      {0.5f, 0.2f, 0.7f, 0.2f},   {-0.2f, 0.5f, 0.3f, 0.5f},
  };
  for (const Case& c : cases) {
    const StatStep s = StatStepClamped(c.a, c.step);
    EXPECT_NEAR(s.result, c.result, 1e-6f) << c.a << " " << c.step;
    EXPECT_NEAR(s.delta, c.delta, 1e-6f) << c.a << " " << c.step;
  }
}

TEST(AgentCharStats, MaximumRescales) {
  struct Case {
    u32 from, to;
    float value, expectValue, expectRateFactor;
  };
  const Case cases[] = {
      {400, 500, 0.5f, 0.6f, 0.8f},
      {400, 500, 0.9f, 0.92f, 0.8f},
      {500, 400, 0.5f, 0.375f, 1.25f},  // shrunk: loses the same points
  };
  for (const Case& c : cases) {
    CharStat s;
    s.SetMax(c.from);
    s.value = c.value;
    s.rate = 1.0f;
    s.SetMax(c.to);
    EXPECT_NEAR(s.value, c.expectValue, 1e-6f);
    EXPECT_NEAR(s.rate, c.expectRateFactor, 1e-6f);
    EXPECT_EQ(s.maximum, c.to);
  }
  CharStat s;
  s.SetMax(300);
  s.rate = 0.2f;
  s.value = 0.4f;
  s.current = 0.3f;
  s.currentRate = -0.1f;
  s.SetMax(0);
  EXPECT_EQ(s.rate, 0.0f);
  EXPECT_EQ(s.currentRate, 0.0f);
  EXPECT_EQ(s.value, 1.0f);
  EXPECT_EQ(s.current, 1.0f);
  EXPECT_EQ(s.maximum, 0u);
}

TEST(AgentCharStats, AdvanceAndShownStep) {
  CharStat s;
  s.value = 0.5f;
  s.rate = 0.1f;
  s.current = 0.8f;
  s.currentRate = -0.2f;
  s.Advance(1.0f);
  EXPECT_NEAR(s.value, 0.6f, 1e-6f);
  EXPECT_NEAR(s.current, 0.6f, 1e-6f);
  s.AdvanceShown(-1.0f);
  EXPECT_EQ(s.current, 0.0f);
  s.AdvanceShown(2.0f);
  EXPECT_EQ(s.current, 1.0f);
}

TEST_F(AgentViewTest, CharDataRecords) {
  EXPECT_FALSE(AvCharDataExists(5));
  EXPECT_EQ(AvCharDataGetLevel(5), 255);
  CharStatReport r{};
  AvCharDataGetStat(5, AV_CHAR_STAT_HEALTH, &r);
  EXPECT_EQ(r.fraction, 1.0f);
  AvCharDataGet(5);
  EXPECT_FALSE(AvCharDataExists(5)) << "no level yet";
  AvCharDataSetLevel(5, 12);
  EXPECT_TRUE(AvCharDataExists(5));
  AvCharDataSetProfessions(5, 3, 4);
  EXPECT_EQ(AvCharDataGetProfession(5, 0), 3);
  EXPECT_EQ(AvCharDataGetProfession(5, 1), 4);
  const std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_LEVEL_CHANGED);
  EXPECT_EQ(msgs[1].id, UI_MSG_AGENT_PROFESSIONS_CHANGED);
  AvCharDataSetPose(5, 2);
  AvCharDataReset(5);
  EXPECT_EQ(AvCharDataGetLevel(5), 255);
  EXPECT_EQ(AvCharDataGet(5)->pose, 2) << "the pose is kept";
}

TEST_F(AgentViewTest, DeadCharacterReportsNothingLeft) {
  AvCharDataSetStatRates(6, AV_CHAR_STAT_HEALTH, 0.7f, 0.1f);
  AvCharDataSetStatDrain(6, AV_CHAR_STAT_HEALTH, 0.2f);
  AvCharDataSetStatusQuiet(6, CHAR_STATUS_DEAD, true);
  CharStatReport r{};
  AvCharDataGetStat(6, AV_CHAR_STAT_HEALTH, &r);
  EXPECT_EQ(r.fraction, 0.0f);
  EXPECT_EQ(r.currentRate, 0.0f);
  EXPECT_NEAR(r.value, 0.7f, 1e-6f);
  EXPECT_EQ(r.status, CHAR_STATUS_DEAD);
  const std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_STATUS_CHANGED);
  AvCharDataSetStatusQuiet(6, CHAR_STATUS_DEAD, true);
  EXPECT_TRUE(Msgs().empty()) << "nothing changed";
}

TEST_F(AgentViewTest, UpdateRegeneratesEveryRecordButAgentZero) {
  AvCharDataSetStatRates(0, AV_CHAR_STAT_ENERGY, 0.5f, 0.1f);
  AvCharDataSetStatRates(9, AV_CHAR_STAT_ENERGY, 0.5f, 0.1f);
  AvUpdate(1.0f);
  EXPECT_NEAR(AvCharDataGet(9)->stats[0].value, 0.6f, 1e-6f);
  EXPECT_NEAR(AvCharDataGet(0)->stats[0].value, 0.5f, 1e-6f);
  EXPECT_ASSERT(AvCharDataSetEnergyRegen(9, AV_CHAR_STAT_HEALTH, 0.1f),
                "stat == AV_CHAR_STAT_ENERGY");
}

}  // namespace
