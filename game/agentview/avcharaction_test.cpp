// The action and effect queues: effects waiting for the action they
// attach to, parking under triggers, congestion, catch-up, flushes, the
// idle callbacks and the loop limits.
#include "game/agentview/avcharaction.h"

#include "game/agentview/avchartest_util.h"

namespace avcharaction_test {

using namespace CharFight;

namespace {

// An attacker whose swing strikes at 0.2 s of a 0.8-second sequence, so an
// attack of one second waits 0.3 s (animation 35) and executes at 0.5 s.
class CharQueueTest : public CharFightTest {
 protected:
  static constexpr u32 EMOTE = 0x51E70001;

  void SetUp() override {
    CharFightTest::SetUp();
    Start({{41, 0.8f, {{1, 0.2f}}}, {35, 1.0f}, {2, 1.0f}, {12, 1.0f, {}, EMOTE}});
    attacker = Create(5);
    victim = Create(6);
    attacker->SetAttackSpeed(1.0f, 1.0f);
    AvUpdate(0.01f);
    s_fightMsgs.clear();
  }
  // An attack on the victim with one hit, and the victim's damage of -0.3
  // queued after the hit.
  EffectChar* AttackWithHit() {
    attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
    attacker->QueueAction(ACTION_HIT);
    victim->QueueStatChange(attacker->m_agent, -0.3f, 0, 0);
    return victim->m_effectQueue.Tail();
  }
  static u32 Count(const TList<ActionChar>& list) {
    u32 n = 0;
    for (ActionChar* a = list.Head(); a; a = list.Next(a))
      ++n;
    return n;
  }
  float VictimHealth() const { return victim->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown(); }

  CCharData* attacker = nullptr;
  CCharData* victim = nullptr;
};

TEST_F(CharQueueTest, EffectsAttachToTheLastRecordedActionOfItsAgent) {
  struct Case {
    const char* what;
    std::vector<u32> actions;  // queued on the attacker before the effect
    s32 attachedTo;            // index into `actions`, -1 free
  };
  const Case cases[] = {
      {"after ACTION_ATTACK (the record's agent cleared): free", {ACTION_ATTACK}, -1},
      {"after ACTION_HIT: that hit", {ACTION_ATTACK, ACTION_HIT}, 1},
      {"two hits: the newer", {ACTION_HIT, ACTION_HIT}, 1},
      {"a stop keeps the record", {ACTION_HIT, ACTION_ATTACK_STOP}, 0},
      {"an emote clears it", {ACTION_HIT, ACTION_EMOTE}, -1},
      {"a skill execute", {ACTION_SKILL_USE, ACTION_SKILL_EXECUTE}, 1},
  };
  for (const Case& c : cases) {
    std::vector<ActionChar*> queued;
    for (u32 code : c.actions)
      queued.push_back(attacker->QueueAction(code));
    EffectChar* effect = victim->QueueEffect(EFFECT_PULSE);
    EXPECT_EQ(effect->action, c.attachedTo < 0 ? nullptr : queued[size_t(c.attachedTo)])
        << c.what;
    victim->ProcessEvents();
    attacker->ProcessEvents();
    EXPECT_TRUE(victim->m_effectQueue.Empty()) << c.what;
    AvCharSetLastAction(0, 0);
  }
}

TEST_F(CharQueueTest, AnEffectWaitsForTheImpactOfItsHit) {
  attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
  EffectChar* free = victim->QueueEffect(EFFECT_PULSE);
  EXPECT_EQ(free->action, nullptr);
  ActionChar* hit = attacker->QueueAction(ACTION_HIT);
  victim->QueueStatChange(attacker->m_agent, -0.3f, 0, 0);
  EffectChar* damage = victim->m_effectQueue.Tail();
  EXPECT_EQ(damage->action, hit);
  AvUpdate(0.01f);  // the attack starts; the hit is parked under its impact
  EXPECT_EQ(Msgs(UI_MSG_AGENT_PULSE).size(), 1u) << "the free effect shows at once";
  EXPECT_TRUE(attacker->Busy());
  EXPECT_EQ(Count(attacker->m_actionSidelineQueue), 1u);
  EXPECT_NEAR(Due(attacker, TRIGGER_TYPE_EXECUTE), 0.5f, 1e-4f);
  // Until the execute, the damage waits and the health shows full.
  AvUpdate(0.48f);
  EXPECT_EQ(victim->m_effectQueue.Head(), damage);
  EXPECT_FLOAT_EQ(VictimHealth(), 1.0f);
  EXPECT_EQ(Due(attacker, TRIGGER_TYPE_IMPACT), INF) << "the impact passed at 0.45";
  AvUpdate(0.03f);
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(VictimHealth(), 0.7f, 1e-5f);
  EXPECT_FALSE(attacker->Busy());
  EXPECT_TRUE(victim->InStance()) << "struck";
  EXPECT_TRUE(attacker->InStance());
}

TEST_F(CharQueueTest, HitsOfTheAttackInFlightParkButAnEmoteWaits) {
  AttackWithHit();
  AvUpdate(0.01f);
  ASSERT_TRUE(attacker->Busy());
  attacker->QueueAction(ACTION_HIT);
  ActionChar* emote = attacker->QueueAction(ACTION_EMOTE);
  emote->params[0] = EMOTE;
  attacker->RunActions();
  EXPECT_EQ(Count(attacker->m_actionSidelineQueue), 2u) << "the second hit joins the first";
  EXPECT_EQ(attacker->m_actionQueue.Head(), emote);
  CTrigger* impact = attacker->FindPendingTrigger(TRIGGER_TYPE_IMPACT);
  ASSERT_NE(impact, nullptr);
  u32 parked = 0;
  for (ActionChar* a = impact->m_attached.Head(); a; a = impact->m_attached.Next(a))
    ++parked;
  EXPECT_EQ(parked, 2u);
}

TEST_F(CharQueueTest, ABusyViewGivesUpAfterSixSecondsAndPlaysTheWaitingEmote) {
  QvLogCapture log;
  // A hit parked under an impact that never comes.
  attacker->QueueAction(ACTION_HIT);
  AvUpdate(0.01f);
  ASSERT_TRUE(attacker->Busy());
  attacker->CancelTriggers(TRIGGER_TYPE_IMPACT);  // keeps the one holding the hit
  CTrigger* impact = attacker->FindPendingTrigger(TRIGGER_TYPE_IMPACT);
  ASSERT_NE(impact, nullptr);
  impact->m_attached.UnlinkAll();  // the hit stays parked in the sideline queue
  AvTriggerCancel(impact);
  ActionChar* emote = attacker->QueueAction(ACTION_EMOTE);
  emote->params[0] = EMOTE;
  for (int i = 0; i < 59; ++i)
    AvUpdate(0.1f);  // 5.9 s
  EXPECT_EQ(attacker->m_actionQueue.Head(), emote);
  EXPECT_FALSE(Logged(log, "ActionChar queue congestion"));
  for (int i = 0; i < 2; ++i)
    AvUpdate(0.1f);
  EXPECT_TRUE(Logged(log, "ActionChar queue congestion"));
  EXPECT_TRUE(attacker->m_actionQueue.Empty()) << "the emote played";
  EXPECT_EQ(attacker->m_animation, 12u);
}

TEST_F(CharQueueTest, AnOldHeadCatchesUpByFiringThePendingTriggers) {
  // Two attacks with a hit each, queued while the view was not updated for
  // 3 s: the first plays, and the triggers pending when the second comes
  // up fire at once (showing the first hit) before the second plays.
  AttackWithHit();
  attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
  attacker->QueueAction(ACTION_HIT);
  victim->QueueStatChange(attacker->m_agent, -0.2f, 0, 0);
  AvUpdate(3.0f);
  EXPECT_TRUE(attacker->m_actionQueue.Empty()) << "both attacks played";
  EXPECT_EQ(Count(attacker->m_actionSidelineQueue), 1u) << "the second hit waits";
  ASSERT_NE(victim->m_effectQueue.Head(), nullptr);
  EXPECT_EQ(victim->m_effectQueue.Head(), victim->m_effectQueue.Tail());
  EXPECT_NEAR(VictimHealth(), 0.7f, 1e-5f) << "the first damage is shown";
  EXPECT_NEAR(Due(attacker, TRIGGER_TYPE_EXECUTE), 0.5f, 1e-4f);
  AvUpdate(0.55f);
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(VictimHealth(), 0.5f, 1e-5f);
}

TEST_F(CharQueueTest, AFlushShowsEveryAttachedEffectAndEmptiesTheLists) {
  attacker->ScheduleFidget();
  attacker->AddTrigger(0.5f, TRIGGER_TYPE_FOOTSTEP, 0, 0);
  AttackWithHit();
  attacker->QueueAction(ACTION_HIT_LATE);
  victim->QueueEffect(EFFECT_PULSE);
  AvUpdate(0.01f);
  ASSERT_TRUE(attacker->Busy());
  s_fightMsgs.clear();
  attacker->ProcessEvents();
  EXPECT_TRUE(attacker->m_actionQueue.Empty());
  EXPECT_TRUE(attacker->m_actionSidelineQueue.Empty());
  EXPECT_TRUE(attacker->m_triggerList.Empty()) << "fidget and footsteps cancelled, strikes fired";
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(VictimHealth(), 0.7f, 1e-5f);
  EXPECT_EQ(Msgs(UI_MSG_AGENT_PULSE).size(), 1u);
  EXPECT_FALSE(attacker->Busy());
  EXPECT_EQ(AvCharSequenceQueueCount(), 0u);
}

TEST_F(CharQueueTest, ADestroyedViewLosesNothingItsEffectsWaitedFor) {
  AttackWithHit();
  AvUpdate(0.01f);
  AvCharDestroy(attacker->m_agent);
  attacker = nullptr;
  EXPECT_TRUE(victim->m_effectQueue.Empty()) << "flushed on the way out";
  EXPECT_NEAR(VictimHealth(), 0.7f, 1e-5f);
  EXPECT_EQ(AvCharSequenceQueueCount(), 0u);
}

u32 s_callbacks = 0;
void CountCallback() { ++s_callbacks; }

TEST_F(CharQueueTest, IdleCallbacksRunWhenEveryEarlierActionIsDone) {
  s_callbacks = 0;
  AvCharQueueIdleCallback(&CountCallback);
  EXPECT_EQ(s_callbacks, 1u) << "nothing queued: at once";
  AttackWithHit();
  AvCharQueueIdleCallback(&CountCallback);
  EXPECT_EQ(s_callbacks, 1u);
  AvUpdate(0.01f);
  EXPECT_EQ(s_callbacks, 1u) << "the hit is still parked";
  AvUpdate(0.5f);
  EXPECT_EQ(s_callbacks, 2u);
  EXPECT_EQ(AvCharSequenceQueueCount(), 0u);
  // One still waiting at shutdown runs then.
  attacker->QueueAction(ACTION_HIT);
  AvCharQueueIdleCallback(&CountCallback);
  AvShutdown();
  m_started = false;
  EXPECT_EQ(s_callbacks, 3u);
}

TEST_F(CharQueueTest, AnOverlongQueueIsReportedTwiceAndLeftForTheNextFrame) {
  QvLogCapture log;
  for (u32 i = 0; i < 600; ++i)
    attacker->QueueAction(ACTION_SET_CAST_TIME)->params[0] = Word(1.0f);
  attacker->RunActions();
  u32 reports = 0;
  for (const std::string& line : log.Take())
    reports += line.find("loop < 500") != std::string::npos;
  EXPECT_EQ(reports, 2u);
  EXPECT_EQ(Count(attacker->m_actionQueue), 98u);
  attacker->RunActions();
  EXPECT_TRUE(attacker->m_actionQueue.Empty());
  EXPECT_FLOAT_EQ(AvCharGetPendingCastTime(), 1.0f);
}

TEST_F(CharQueueTest, AFlushThatCannotEmptyItsTriggersStopsAfterTwoReports) {
  QvLogCapture log;
  CTrigger* stuck = attacker->AddTrigger(5.0f, TRIGGER_TYPE_FIDGET, 0, 0);
  stuck->m_fired = 1;  // as if it were being delivered: a flush passes it by
  attacker->QueueAction(ACTION_HIT);
  victim->QueueStatChange(attacker->m_agent, -0.3f, 0, 0);
  attacker->ProcessEvents();
  u32 reports = 0;
  for (const std::string& line : log.Take())
    reports += line.find("loop < 100") != std::string::npos;
  EXPECT_EQ(reports, 2u);
  EXPECT_TRUE(attacker->m_triggerList.Empty());
  EXPECT_TRUE(attacker->m_actionSidelineQueue.Empty());
  EXPECT_TRUE(victim->m_effectQueue.Empty()) << "the hit's effects were shown";
  EXPECT_NEAR(VictimHealth(), 0.7f, 1e-5f);
}

TEST_F(CharQueueTest, TheManagerFlushesEveryViewWhenTheOldestActionWaitsTooLong) {
  QvLogCapture log;
  // A hit parked for ever: its impact is gone.
  attacker->QueueAction(ACTION_HIT);
  AvUpdate(0.01f);
  CTrigger* impact = attacker->FindPendingTrigger(TRIGGER_TYPE_IMPACT);
  ASSERT_NE(impact, nullptr);
  impact->m_attached.UnlinkAll();
  AvTriggerCancel(impact);
  for (int i = 0; i < 310 && AvCharSequenceQueueCount(); ++i)
    AvUpdate(0.1f);
  EXPECT_EQ(AvCharSequenceQueueCount(), 0u);
  EXPECT_GT(AvGetClock(), 30.0);
  EXPECT_TRUE(Logged(log, "Sequence queue congestion"));
}

TEST_F(CharQueueTest, ProjectileHitsWaitForTheirProjectile) {
  ActionChar* hit = attacker->QueueAction(ACTION_PROJECTILE_HIT);
  hit->params[0] = 77;
  victim->QueueStatChange(attacker->m_agent, -0.1f, 0, 0);
  AvUpdate(0.01f);
  EXPECT_EQ(AvCharSequenceQueueCount(), 0u) << "out of the sequence queue";
  EXPECT_FALSE(victim->m_effectQueue.Empty()) << "waits for its landing";
  AvUpdate(0.01f);
  EXPECT_TRUE(victim->m_effectQueue.Empty()) << "no projectile of that key: lands at once";
  EXPECT_NEAR(VictimHealth(), 0.9f, 1e-5f);
}

TEST_F(CharQueueTest, UnknownSkillsAreLoggedAndDropped) {
  QvLogCapture log;
  ActionChar* use = attacker->QueueAction(ACTION_SKILL_USE);
  use->params[2] = SKILLS;
  ActionChar* cast = attacker->QueueAction(ACTION_SKILL_CAST);
  cast->params[1] = 0xFFFFFFFF;
  attacker->RunActions();
  EXPECT_TRUE(attacker->m_actionQueue.Empty());
  EXPECT_TRUE(Logged(log, "Unknown skill"));
  EXPECT_TRUE(Msgs(UI_MSG_AGENT_SKILL_ACTIVATED).empty());
  EXPECT_EQ(attacker->m_skill, 0u);
}

}  // namespace

}  // namespace avcharaction_test
