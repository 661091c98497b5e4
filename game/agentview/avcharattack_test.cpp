// Attacks timed to the attack interval, skills used and cast, emotes and
// dances, the combat stance and projectiles launched at the execute.
#include "game/agentview/avcharaction.h"

#include "game/agentview/avchartest_util.h"
#include "game/agentview/avghost.h"

namespace avcharattack_test {

using namespace CharFight;

namespace {

constexpr u32 DANCE = 0x43394F1D;
constexpr u32 EMOTE = 0x51E70001;
constexpr u32 SWING_KEY = 0x3282286F;  // the model's sound key of index 5

// A body whose attacks strike at 0.2 s (41, 0.8 s long; marked 42, 1 s)
// or at 0.48 s (the alternate 43, 0.8 s), with casts of 0.5 s striking at
// 0.2 s (49, 52) and ready animations.
class CharAttackTest : public CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    ConstTestLoad("skill",
                  "row\tid\tactivation\ttype\n"
                  "1\t1\t1.0\t0\n"
                  "2\t2\t0.05\t0\n"
                  "3\t3\t0.5\t14\n");
    Start({{41, 0.8f, {{1, 0.2f}}},
           {42, 1.0f, {{1, 0.2f}}},
           {43, 0.8f, {{1, 0.48f}}},
           {35, 1.0f},
           {2, 1.0f},
           {49, 0.5f, {{1, 0.2f}}},
           {51, 0.5f, {{1, 0.2f}}},
           {52, 0.5f, {{1, 0.2f}}},
           {37, 1.0f},
           {12, 1.0f, {}, EMOTE},
           {12, 2.0f, {}, DANCE}},
          {{SWING_KEY, u"swing.wav"}});
    attacker = Create(5);
    victim = Create(6);
    attacker->SetAttackSpeed(1.0f, 1.0f);
    AvUpdate(0.01f);
    s_fightMsgs.clear();
  }
  CCharData* attacker = nullptr;
  CCharData* victim = nullptr;
};

// A drawn attacker's weapon leaves a streak until the strike: at once for
// a stretched attack, from the delayed start for one that waits.
class CharAttackStreakTest : public CharAttackTest {
 protected:
  void SetUp() override {
    m_streakPoints = true;
    CharAttackTest::SetUp();
    ConstTestLoad("visual",
                  "row\tstreakSegments\tstreakFade\tstreakTexture\tstreakRed\tstreakGreen\t"
                  "streakBlue\tstreakAlpha\n"
                  "1\t10\t0.5\t0\t0\t0\t0\t200\n");
  }
  void TearDown() override {
    IAvStreakShutdown();
    CharAttackTest::TearDown();
  }
};

TEST_F(CharAttackStreakTest, TheWeaponStreaksUntilTheStrike) {
  struct Case {
    const char* what;
    bool drawn, alternate;
    u32 atOnce;       // streaks right after the action
    u32 atTheStart;   // after the delayed start (0.3 s)
  };
  const Case cases[] = {
      {"stretched: at once", true, true, 1, 1},
      {"delayed: from its start", true, false, 0, 1},
      {"not drawn: none", false, true, 0, 0},
  };
  for (const Case& c : cases) {
    attacker->SetFlag(AV_FLAG_DRAWN, c.drawn);
    ActionChar* attack = attacker->QueueAction(ACTION_ATTACK);
    attack->params[0] = victim->m_agent;
    attack->params[2] = c.alternate;
    attacker->RunActions();
    EXPECT_EQ(AvStreakCount(), c.atOnce) << c.what;
    AvUpdate(0.31f);
    attacker->SetFlag(AV_FLAG_DRAWN, c.drawn);
    EXPECT_EQ(AvStreakCount(), c.atTheStart) << c.what;
    // The attack ends; its streak fades and goes.
    attacker->FlushActions();
    for (u32 frame = 0; frame < 40; ++frame)
      AvUpdate(0.05f);
    IAvStreakShutdown();
  }
}

TEST_F(CharAttackTest, AttacksStrikeAtTheExecuteTime) {
  struct Case {
    const char* what;
    bool alternate, marker;
    u32 animation;         // playing right after the action
    float attackStart;     // the delayed start, +infinity when stretched
    float swing, impact, execute, followThrough;
    float speed;           // of the playing sequence
  };
  const Case cases[] = {
      {"strike at 0.2 of 0.8: delayed 0.3 by animation 35", false, false, 35, 0.3f, 0.4f, 0.45f,
       0.5f, INF, 1.0f},
      {"strike at 0.48: stretched by 0.5 / 0.48", true, false, 43, INF, 0.4f, 0.45f, 0.5f, INF,
       0.96f},
      {"marked: 1.25 s, executes at 0.5, follows through 0.3 of it later", false, true, 35, 0.3f,
       0.4f, 0.45f, 0.5f, 1.175f, 1.0f},
  };
  for (const Case& c : cases) {
    if (c.marker)
      AvCharSetNextAttackMarker();
    ActionChar* attack = attacker->QueueAction(ACTION_ATTACK);
    EXPECT_EQ(attack->params[3], c.marker ? 1u : 0u) << "the marker goes with the action";
    EXPECT_EQ(AvCharGetNextAttackMarker(), 0u);
    attack->params[0] = victim->m_agent;
    attack->params[2] = c.alternate;
    attacker->RunActions();
    EXPECT_EQ(attacker->m_animation, c.animation) << c.what;
    EXPECT_NEAR(attacker->m_animationSpeed, c.speed, 1e-4f) << c.what;
    const std::pair<u32, float> due[] = {{TRIGGER_TYPE_ATTACK_START, c.attackStart},
                                         {TRIGGER_TYPE_SWING_SOUND, c.swing},
                                         {TRIGGER_TYPE_IMPACT, c.impact},
                                         {TRIGGER_TYPE_EXECUTE, c.execute},
                                         {TRIGGER_TYPE_FOLLOW_THROUGH, c.followThrough}};
    for (const auto& [type, at] : due) {
      if (std::isinf(at)) {
        EXPECT_EQ(Due(attacker, type), INF) << c.what << ": type " << type;
      } else {
        EXPECT_NEAR(Due(attacker, type), at, 1e-4f) << c.what << ": type " << type;
      }
    }
    EXPECT_TRUE(victim->InStance()) << "the target braces itself";
    attacker->ProcessEvents();
  }
}

TEST_F(CharAttackTest, TheDelayedAttackStartsItsOwnSequence) {
  attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
  AvUpdate(0.01f);
  EXPECT_EQ(attacker->m_animation, 35u);
  AvUpdate(0.31f);
  EXPECT_EQ(attacker->m_animation, 41u);
  EXPECT_EQ(attacker->m_sequenceCode, AvSeqWeaponVariant(u32(CharAnimGetRow(41).codeA), 'u'));
  EXPECT_FLOAT_EQ(attacker->m_animationSpeed, 1.0f) << "at its natural length";
}

TEST_F(CharAttackTest, AnEmoteDuringAnAttackIsDropped) {
  attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
  attacker->QueueAction(ACTION_EMOTE)->params[0] = EMOTE;
  attacker->RunActions();
  EXPECT_TRUE(attacker->m_actionQueue.Empty());
  EXPECT_EQ(attacker->m_animation, 35u) << "the waiting swing outranks the emote";
  // Standing, the emote plays.
  attacker->ProcessEvents();
  attacker->PlayAnimation(2);
  attacker->QueueAction(ACTION_EMOTE)->params[0] = EMOTE;
  attacker->RunActions();
  EXPECT_EQ(attacker->m_animation, 12u);
  EXPECT_EQ(attacker->m_sequenceCode, EMOTE);
}

TEST_F(CharAttackTest, CastsTakeTheirCastTime) {
  struct Case {
    const char* what;
    float pending;  // +infinity: none
    u32 skill, target;
    u32 animation;  // playing right after
    float skillStart, execute;
  };
  const Case cases[] = {
      {"a pending 2.0 wins over the activation of 1.0", 2.0f, 1, 6, 37, 1.8f, 2.0f},
      {"the activation, at the target", INF, 1, 6, 37, 0.8f, 1.0f},
      {"0.05 s: no cast animation", INF, 2, 6, 2, INF, 0.05f},
  };
  for (const Case& c : cases) {
    attacker->PlayAnimation(2);
    if (!std::isinf(c.pending))
      attacker->QueueAction(ACTION_SET_CAST_TIME)->params[0] = Word(c.pending);
    ActionChar* cast = attacker->QueueAction(ACTION_SKILL_CAST);
    cast->params[0] = c.target;
    cast->params[1] = c.skill;
    s_fightMsgs.clear();
    attacker->RunActions();
    EXPECT_EQ(attacker->m_animation, c.animation) << c.what;
    if (std::isinf(c.skillStart)) {
      EXPECT_EQ(Due(attacker, TRIGGER_TYPE_SKILL_START), INF) << c.what;
    } else {
      EXPECT_NEAR(Due(attacker, TRIGGER_TYPE_SKILL_START), c.skillStart, 1e-4f) << c.what;
    }
    EXPECT_NEAR(Due(attacker, TRIGGER_TYPE_EXECUTE), c.execute, 1e-4f) << c.what;
    EXPECT_TRUE(std::isinf(AvCharGetPendingCastTime())) << c.what;
    const std::vector<Msg> activated = Msgs(UI_MSG_AGENT_SKILL_ACTIVATED);
    ASSERT_EQ(activated.size(), 1u) << c.what;
    const auto m = activated[0].As<UiMsgAgentSkillActivated>();
    EXPECT_EQ(m.agent, attacker->m_agent);
    EXPECT_EQ(m.skill, c.skill);
    EXPECT_FLOAT_EQ(m.untilExecute, c.execute) << c.what;
    EXPECT_FLOAT_EQ(m.animation, c.execute) << c.what;
    attacker->ProcessEvents();
  }
}

TEST_F(CharAttackTest, ASkillExecutesAndIsAnnounced) {
  // An attack skill of 0.5 s: its swing lasts the activation and the
  // message gives the execute and the animation's length.
  ActionChar* use = attacker->QueueAction(ACTION_SKILL_USE);
  use->params[0] = victim->m_agent;
  use->params[2] = 3;
  attacker->QueueAction(ACTION_SKILL_EXECUTE);
  victim->QueueStatChange(attacker->m_agent, -0.25f, 3, 0);
  AvUpdate(0.01f);
  const std::vector<Msg> activated = Msgs(UI_MSG_AGENT_SKILL_ACTIVATED);
  ASSERT_EQ(activated.size(), 1u);
  const auto m = activated[0].As<UiMsgAgentSkillActivated>();
  EXPECT_EQ(m.skill, 3u);
  EXPECT_FLOAT_EQ(m.untilExecute, 0.25f);
  EXPECT_EQ(attacker->m_skill, 3u);
  EXPECT_TRUE(Msgs(UI_MSG_AGENT_SKILL_EXECUTED).empty());
  AvUpdate(0.3f);
  const std::vector<Msg> executed = Msgs(UI_MSG_AGENT_SKILL_EXECUTED);
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0].As<UiMsgAgentSkill>().agent, attacker->m_agent);
  EXPECT_EQ(executed[0].As<UiMsgAgentSkill>().skill, 3u);
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(victim->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown(), 0.75f, 1e-5f);
  EXPECT_EQ(attacker->m_skill, 0u) << "done";
}

TEST_F(CharAttackTest, InterruptsStopTheSkillAndSaySo) {
  for (u32 code : {ACTION_SKILL_INTERRUPT, ACTION_ATTACK_INTERRUPT}) {
    ActionChar* cast = attacker->QueueAction(ACTION_SKILL_CAST);
    cast->params[1] = 1;
    attacker->RunActions();
    ASSERT_NE(attacker->FindPendingTrigger(TRIGGER_TYPE_EXECUTE), nullptr);
    s_fightMsgs.clear();
    attacker->QueueAction(code);
    attacker->RunActions();
    EXPECT_EQ(attacker->FindPendingTrigger(TRIGGER_TYPE_EXECUTE), nullptr) << code;
    const std::vector<Msg> interrupted = Msgs(UI_MSG_AGENT_SKILL_INTERRUPTED);
    ASSERT_EQ(interrupted.size(), 1u) << code;
    EXPECT_EQ(interrupted[0].As<UiMsgAgentSkill>().skill, 1u) << code;
    EXPECT_EQ(attacker->m_skill, 0u) << code;
    attacker->ProcessEvents();
  }
}

TEST_F(CharAttackTest, TheStanceEndsFourSecondsAfterTheLastCombatAction) {
  attacker->PlayAnimation(2);
  attacker->EnterStance();
  EXPECT_TRUE(attacker->InStance());
  AvUpdate(3.0f);
  attacker->EnterStance();  // renewed
  AvUpdate(3.0f);
  EXPECT_TRUE(attacker->InStance());
  AvUpdate(1.1f);
  EXPECT_FALSE(attacker->InStance());
  u32 pending = 0;
  for (CTrigger* t = attacker->m_triggerList.Head(); t; t = attacker->m_triggerList.Next(t))
    pending += t->GetType() == TRIGGER_TYPE_STANCE_END;
  EXPECT_EQ(pending, 0u);
}

TEST_F(CharAttackTest, ADanceOfTheEighthProfessionStartsItsDancerOnce) {
  Define(MONSTER + 1, 0, 8);
  CharMsgCharAgent m{};
  m.id = CHARMSG_CHAR_AGENT;
  m.agent = 9;
  m.classId = MONSTER + 1;
  m.allegiance = 1;
  ICharMsgDispatch(&m, nullptr);
  AgentTest::Add(9, AGENT_KIND_CHARACTER, MONSTER + 1, {50, 0, 0});
  AvCharCreateEx(9, MONSTER + 1, 0);
  CCharData* dancer = AvCharFindView(9);
  ASSERT_NE(dancer, nullptr);
  const u32 ghosts = GhostActiveCount();
  ActionChar* dance = dancer->QueueAction(ACTION_EMOTE);
  dance->params[0] = DANCE;
  dance->params[1] = 0x2;
  dancer->RunActions();
  EXPECT_TRUE(AvCharDancerHas(9));
  EXPECT_NE(dancer->m_viewFlags & CHAR_VIEW_DANCER, 0u);
  EXPECT_EQ(GhostActiveCount(), ghosts + 1);
  EXPECT_EQ(dancer->m_sequenceCode, DANCE);
  // The same dance again, kept and not restarted: nothing changes.
  dance = dancer->QueueAction(ACTION_EMOTE);
  dance->params[0] = DANCE;
  dance->params[1] = 0x18 | 0x2;
  dancer->m_viewFlags &= ~CHAR_VIEW_REPLAY;
  dancer->RunActions();
  EXPECT_EQ(GhostActiveCount(), ghosts + 1);
  EXPECT_EQ(dancer->m_viewFlags & CHAR_VIEW_REPLAY, 0u);
  // A plain emote ends the dancer.
  dancer->QueueAction(ACTION_EMOTE)->params[0] = EMOTE;
  dancer->RunActions();
  EXPECT_FALSE(AvCharDancerHas(9));
  EXPECT_EQ(GhostActiveCount(), ghosts);
}

TEST_F(CharAttackTest, AProjectileLandsItsHitsAfterItsFlight) {
  QvLogCapture log;
  ActionChar* launch = attacker->QueueAction(ACTION_LAUNCH);
  launch->params[0] = 12;
  launch->params[1] = Word(0.75f);
  launch->params[2] = EFFECTS + 5;  // unknown: no model, the flight still counts
  launch->params[3] = Word(300.0f);
  launch->params[4] = Word(0.0f);
  ActionChar* hit = attacker->QueueAction(ACTION_PROJECTILE_HIT);
  hit->params[0] = 12;
  victim->QueueStatChange(attacker->m_agent, -0.4f, 0, 0);
  // The launch waits for the execute (at once: there is no swing), the hit
  // for the landing of its key.
  AvUpdate(0.01f);
  AvUpdate(0.01f);
  EXPECT_TRUE(Logged(log, "Unknown effect"));
  EXPECT_NEAR(Due(attacker, TRIGGER_TYPE_PROJECTILE_LANDED), 0.75f, 1e-4f);
  EXPECT_TRUE(attacker->m_actionQueue.Empty()) << "the hit waits under the landing";
  EXPECT_FALSE(victim->m_effectQueue.Empty());
  AvUpdate(0.7f);
  EXPECT_FALSE(victim->m_effectQueue.Empty());
  AvUpdate(0.1f);
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(victim->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown(), 0.6f, 1e-5f);
}

TEST_F(CharAttackTest, TheImpactReactsOnceForADrawnAttacker) {
  // A marked attack (execute 0.5, follow-through 1.175) of a drawn
  // attacker whose hit fells the victim: the reaction plays at the impact,
  // without flinch, and not again when the damage shows.
  attacker->m_flags |= AV_FLAG_DRAWN;
  AvCharSetNextAttackMarker();
  attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
  attacker->QueueAction(ACTION_HIT);
  victim->QueueStatChange(attacker->m_agent, -0.5f, 0, 0);
  EffectChar* damage = victim->m_effectQueue.Tail();
  victim->QueueEffect(EFFECT_KNOCKDOWN)->params[0] = Word(1.0f);
  AvUpdate(0.01f);
  EXPECT_EQ(damage->params[4], 0u);
  AvUpdate(0.46f);
  ASSERT_EQ(victim->m_effectQueue.Head(), damage) << "shown at the execute, not the impact";
  EXPECT_EQ(damage->params[4], DAMAGE_NO_FLINCH | DAMAGE_REACTED);
  CTrigger* follow = attacker->FindPendingTrigger(TRIGGER_TYPE_FOLLOW_THROUGH);
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->ParamA(), victim->m_agent) << "the second hit's sound goes to the victim";
  CTrigger* execute = attacker->FindPendingTrigger(TRIGGER_TYPE_EXECUTE);
  ASSERT_NE(execute, nullptr);
  EXPECT_FALSE(execute->m_attached.Empty()) << "the hit moved to the execute";
  AvUpdate(0.05f);
  EXPECT_TRUE(victim->m_effectQueue.Empty());
  EXPECT_NEAR(victim->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown(), 0.5f, 1e-5f);
}

TEST_F(CharAttackTest, TheSwingSoundsOnceDrawnAtItsTime) {
  for (bool drawn : {false, true}) {
    if (drawn)
      attacker->m_flags |= AV_FLAG_DRAWN;
    attacker->QueueAction(ACTION_ATTACK)->params[0] = victim->m_agent;
    AvUpdate(0.01f);
    s_sounds.clear();
    AvUpdate(0.38f);
    EXPECT_TRUE(s_sounds.empty()) << drawn;
    AvUpdate(0.03f);  // past 0.4 s: an empty hand swings the body's sound
    EXPECT_EQ(s_sounds, drawn ? std::vector<std::u16string>{u"swing.wav"}
                              : std::vector<std::u16string>{})
        << drawn;
    attacker->ProcessEvents();
  }
}

}  // namespace

}  // namespace avcharattack_test
