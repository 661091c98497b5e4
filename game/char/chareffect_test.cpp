// Effects over the real rows: effects on agents and their timers, effects
// agents maintain, the records as windows read them, and the bound.
#include "game/char/chartest_util.h"
#include "net/gamemsg/agentmsg.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

std::vector<CharBuffTarget> s_targets;
std::vector<CharBuffSource> s_sources;

std::vector<u32> Buffs(u32 agent) {
  s_targets.clear();
  CharCliBuffEnumTargets(agent, [](const CharBuffTarget* r) { s_targets.push_back(*r); });
  std::vector<u32> buffs;
  for (const CharBuffTarget& t : s_targets)
    buffs.push_back(t.buff);
  return buffs;
}

// The server starts an effect on its own agent clock, which runs ahead of
// ours by what AGENT_CLOCK told: the record keeps the start on our clock.
TEST_F(CharClientTest, AnEffectsStartIsKeptOnTheLocalAgentClock) {
  struct Case {
    u32 ahead;   // the server's clock ahead of ours, ms
    u32 before;  // the effect started this long before the server's now
  };
  for (const Case& c : {Case{0, 0}, Case{90000, 2000}, Case{0x90000000u, 500}}) {
    const u32 local = AgentGetTime();
    ASSERT_EQ(Send(AgentMsgClock{AGENT_CLOCK, local + c.ahead}), 1);
    ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 12, 7, 3, 100, 0, 10.0f,
                                    local + c.ahead - c.before}),
              1);
    UiMsgs();
    ASSERT_EQ(Buffs(12), std::vector<u32>{100});
    EXPECT_EQ(s_targets[0].start, local - c.before) << c.ahead;
  }
}

TEST_F(CharClientTest, EffectsOnAgentsAndTheirTimers) {
  ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 12, 7, 3, 100, 0, 10.0f, 5000}), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, 0x10000055u);
  EXPECT_EQ(msgs[0].As<UiMsgEffectAdded>().agent, 12u);
  EXPECT_EQ(msgs[0].As<UiMsgEffectAdded>().record->buff, 100u);
  EXPECT_EQ(msgs[1].id, 0x10000046u);
  ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 12, 8, 1, 101, 11, 0.0f, 0}), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x10000055});  // untimed: no timer
  ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 13, 9, 1, 200, 0, 4.0f, 0}), 1);
  UiMsgs();

  EXPECT_EQ(Buffs(12), (std::vector<u32>{100, 101}));
  // The buff-target record as windows read it by word.
  u32 words[6];
  static_assert(sizeof(CharBuffTarget) == sizeof(words));
  std::memcpy(words, &s_targets[0], sizeof(words));
  EXPECT_EQ(words[0], 7u);
  EXPECT_EQ(words[1], 3u);
  EXPECT_EQ(words[2], 100u);
  EXPECT_EQ(words[3], 0u);
  float duration;
  std::memcpy(&duration, &words[4], 4);
  EXPECT_EQ(duration, 10.0f);
  EXPECT_EQ(words[5], 5000u);
  EXPECT_EQ(CharCliEffectFindTimer(12), 1u);
  EXPECT_EQ(CharCliEffectFindTimer(13), 2u);
  EXPECT_EQ(CharCliEffectFindTimer(14), 0u);

  ASSERT_EQ(Send(CharMsgEffectExtend{CHARMSG_EFFECT_EXTEND, 101, 2, 6.0f}), 1);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x10000056u);
  EXPECT_EQ(msgs[0].As<UiMsgEffectExtended>().level, 2u);

  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, 12, 100}), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000057, 0x10000046}));
  EXPECT_EQ(CharCliEffectFindTimer(12), 1u) << "101, extended to 6 s, keeps 12 in its place";
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, 12, 999}), 1);  // not there
  EXPECT_TRUE(UiIds().empty());
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, 13, 200}), 1);
  EXPECT_EQ(CharCliEffectFindTimer(13), 0u);
  EXPECT_TRUE(Buffs(13).empty());
}

TEST_F(CharClientTest, EffectsAgentsMaintain) {
  ASSERT_EQ(Send(CharMsgUpkeep{CHARMSG_UPKEEP, 1, 12, 7, 0x20000, 300, 13}), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x10000062u);
  const CharBuffSource* record = msgs[0].As<UiMsgUpkeepAdded>().record;
  u32 words[4];
  static_assert(sizeof(CharBuffSource) == sizeof(words));
  std::memcpy(words, record, sizeof(words));
  EXPECT_EQ(words[0], 7u);
  EXPECT_EQ(words[1], 0x20000u);
  EXPECT_EQ(words[2], 300u);
  EXPECT_EQ(words[3], 13u);
  s_sources.clear();
  CharCliBuffEnum(12, [](const CharBuffSource* r) { s_sources.push_back(*r); });
  ASSERT_EQ(s_sources.size(), 1u);
  ASSERT_EQ(Send(CharMsgUpkeep{CHARMSG_UPKEEP, 0, 12, 7, 0, 300, 13}), 1);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x10000063u);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, 300u);
}

TEST_F(CharClientTest, AnAgentKeepsABoundedNumberOfEffects) {
  for (u32 buff = 1; buff <= CHAR_EFFECTS_PER_AGENT + 10; ++buff)
    ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 12, 7, 1, buff, 0, 0.0f, 0}), 1);
  EXPECT_EQ(Buffs(12).size(), size_t(CHAR_EFFECTS_PER_AGENT));
  ASSERT_EQ(Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, 12, 7, 1, 5, 0, -1.0f, 0}), 1);
  EXPECT_EQ(s_targets[4].duration, 0.0f) << "a negative duration is refused";
}

}  // namespace
