// Effects shown on character views: damage numbers and their colours, the
// shown health, status changes, death and resurrection, knockdowns, the
// battle music's timer, and effects whose ids come from the server.
#include "game/agentview/avcharaction.h"

#include <array>

#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avselect.h"

namespace avchareffect_test {

using namespace CharFight;

namespace {

class CharEffectTest : public CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    // (Animation 34 shares its sequence with the get-up, 58.)
    Start({{2, 1.0f}, {56, 0.8f}, {58, 0.6f}, {62, 1.0f}, {41, 0.8f, {{1, 0.2f}}}});
  }
  static float Health(CCharData* view) {
    return view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown();
  }
};

TEST_F(CharEffectTest, DamageNumbersByWhoIsHitAndWhoHits) {
  struct Case {
    const char* what;
    u32 victimAllegiance;
    bool victimControlled, sourceControlled;
    u32 flags;
    bool number;       // a floating number is shown
    u32 colour;        // its colour (category word)
    bool broadcast;    // UI_MSG_AGENT_DAMAGE_NUMBER (144, skill)
    float health;      // shown afterwards
  };
  const Case cases[] = {
      {"the controlled character hit", 1, true, false, 0, true, 0xFFFF8080, true, 0.7f},
      {"a hostile hit by the controlled character", 3, false, true, 0, true, 0xFFFFFF00, false,
       0.7f},
      {"between two others: no number, the health moves", 3, false, false, 0, false, 0, false,
       0.7f},
      {"flag 0x2: nothing shown, nothing moves", 1, true, false, DAMAGE_QUIET, false, 0, false,
       1.0f},
  };
  u32 agent = 10;
  for (const Case& c : cases) {
    CCharData* source = Create(agent++, 1);
    CCharData* victim = Create(agent++, c.victimAllegiance);
    if (c.victimControlled)
      victim->m_viewFlags |= CHAR_VIEW_OWN;
    if (c.sourceControlled)
      source->m_viewFlags |= CHAR_VIEW_OWN;
    victim->SetStatMax(AV_CHAR_STAT_HEALTH, 480);
    victim->QueueStatChange(source->m_agent, -0.3f, 7, c.flags);
    s_fightMsgs.clear();
    AvUpdate(0.01f);
    const std::vector<Msg> numbers = Msgs(UI_MSG_AGENT_FLOAT_SKILL);
    ASSERT_EQ(numbers.size(), c.number ? 1u : 0u) << c.what;
    if (c.number) {
      const auto n = numbers[0].As<UiMsgAgentFloatSkill>();
      EXPECT_EQ(n.value, -144) << c.what;
      EXPECT_EQ(n.category, c.colour) << c.what;
      EXPECT_EQ(n.source, source->m_agent) << c.what;
      EXPECT_EQ(n.skill, 7u) << c.what;
    }
    const std::vector<Msg> broadcast = Msgs(UI_MSG_AGENT_DAMAGE_NUMBER);
    ASSERT_EQ(broadcast.size(), c.broadcast ? 1u : 0u) << c.what;
    if (c.broadcast) {
      EXPECT_EQ(broadcast[0].As<UiMsgAgentDamageNumber>().damage, 144u) << c.what;
      EXPECT_EQ(broadcast[0].As<UiMsgAgentDamageNumber>().skill, 7u) << c.what;
    }
    EXPECT_NEAR(Health(victim), c.health, 1e-5f) << c.what;
    EXPECT_NE(victim->m_viewFlags & CHAR_VIEW_HIT_FLASH, 0u) << c.what << ": flashes";
    EXPECT_TRUE(victim->InStance()) << c.what;
  }
}

TEST_F(CharEffectTest, TheHitFlashEndsAfterASixthOfASecond) {
  CCharData* victim = Create(5);
  victim->QueueStatChange(0, -0.1f, 0, 0);
  AvUpdate(0.01f);
  EXPECT_NE(victim->m_viewFlags & CHAR_VIEW_HIT_FLASH, 0u);
  AvUpdate(0.1f);
  EXPECT_NE(victim->m_viewFlags & CHAR_VIEW_HIT_FLASH, 0u);
  AvUpdate(0.06f);
  EXPECT_EQ(victim->m_viewFlags & CHAR_VIEW_HIT_FLASH, 0u);
}

TEST_F(CharEffectTest, ABlowAcrossThePartyLineResetsTheBattleTimer) {
  struct Case {
    bool attackerParty, victimParty;
    bool reset;
  };
  const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, false},
                        {true, true, false}};
  u32 agent = 20;
  for (const Case& c : cases) {
    CCharData* attacker = Create(agent++);
    CCharData* victim = Create(agent++);
    attacker->m_viewFlags = (attacker->m_viewFlags & ~CHAR_VIEW_PARTY) |
                            (c.attackerParty ? CHAR_VIEW_PARTY : 0);
    victim->m_viewFlags =
        (victim->m_viewFlags & ~CHAR_VIEW_PARTY) | (c.victimParty ? CHAR_VIEW_PARTY : 0);
    AvUpdate(1.0f);  // the timer runs
    AvMusicState before{};
    AvMusicGetState(&before);
    ASSERT_GT(before.battleTimer, 0.5f);
    attacker->QueueAction(ACTION_HIT);
    victim->QueueStatChange(attacker->m_agent, -0.1f, 0, 0);
    attacker->ProcessEvents();
    AvMusicState after{};
    AvMusicGetState(&after);
    EXPECT_EQ(after.battleTimer == 0, c.reset) << c.attackerParty << c.victimParty;
    victim->LeaveStance(false);
  }
}

TEST_F(CharEffectTest, StatusChangesTellTheInterfaceOnlyAboutItsBits) {
  struct Case {
    u32 from, to;
    bool told;
    u32 changed;
  };
  const Case cases[] = {
      {0, 0x1000, false, 0},          // a pose bit only
      {0, 0x2, true, 0x2},
      {0x2, 0x80000002, true, 0x80000000},
      {0x80000002, 0x80000002, false, 0},  // nothing changed
      {0x80000002, 0x4, true, 0x80000002},
  };
  CCharData* view = Create(5);
  for (const Case& c : cases) {
    view->m_dataVisible.status = c.from;
    s_fightMsgs.clear();
    view->SetStatusQuiet(c.to);
    AvUpdate(0.01f);
    const std::vector<Msg> told = Msgs(UI_MSG_AGENT_STATUS_CHANGED);
    ASSERT_EQ(told.size(), c.told ? 1u : 0u) << std::hex << c.from << " -> " << c.to;
    if (c.told) {
      const auto words = told[0].As<std::array<u32, 3>>();
      EXPECT_EQ(words[0], 5u);
      EXPECT_EQ(words[1], c.to & AV_CHAR_STATUS_UI_MASK);
      EXPECT_EQ(words[2], c.changed);
    }
    EXPECT_EQ(view->m_dataVisible.status, c.to);
  }
}

TEST_F(CharEffectTest, DeathPlaysAtTheNextUpdateAndResurrectionChecksTheHealth) {
  CCharData* view = Create(5);
  view->SetLocal(true);
  view->SetStatus(CHAR_STATUS_DEAD);
  EXPECT_TRUE(view->IsDead()) << "the view follows the dead bit at once";
  view->QueueAction(ACTION_HIT);  // flushed by the death
  AvUpdate(0.01f);
  EXPECT_EQ(view->m_animation, 62u);
  EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_DEATH_DUE, 0u);
  EXPECT_TRUE(view->m_actionQueue.Empty()) << "flushed";
  EXPECT_EQ(view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].current, 0.0f);
  s_fightMsgs.clear();
  view->OnAnimationEnd(62);
  EXPECT_EQ(Msgs(UI_MSG_LOCAL_DEATH_DONE).size(), 1u);

  struct Case {
    float health;
    bool logged;
  };
  for (const Case c : {Case{0.2f, true}, Case{0.0f, false}}) {
    if (!view->IsDead()) {
      view->SetStatus(CHAR_STATUS_DEAD);
      AvUpdate(0.01f);
      AvUpdate(0.01f);
    }
    QvLogCapture log;
    view->SetStatCurrent(AV_CHAR_STAT_HEALTH, c.health);
    s_fightMsgs.clear();
    view->SetStatus(0);
    AvUpdate(0.01f);
    EXPECT_EQ(Logged(log, "Health non-zero on resurrect"), c.logged) << c.health;
    EXPECT_FALSE(view->IsDead());
    EXPECT_EQ(view->m_animation, 34u);
    EXPECT_EQ(Msgs(UI_MSG_LOCAL_RESURRECTED).size(), 1u);
  }
}

// A dying hostile leaves the selection; an ally stays selected. Rising,
// the character may be chosen again.
TEST_F(CharEffectTest, TheDeadLeaveTheSelectionUnlessAllied) {
  struct Case {
    u32 allegiance;
    bool kept;
  };
  for (const Case c : {Case{3, false}, Case{1, true}}) {
    CCharData* view = Create(5, c.allegiance);
    AvSelectSetManual(5);
    ASSERT_EQ(AvSelectGetManual(), 5u) << c.allegiance;
    view->SetStatus(CHAR_STATUS_DEAD);
    AvUpdate(0.01f);
    EXPECT_EQ(AvSelectGetManual() == 5, c.kept) << c.allegiance;
    view->SetStatus(0);
    AvUpdate(0.01f);
    AvSelectClear();
    AvCharDestroy(5);
  }
}

TEST_F(CharEffectTest, AKnockdownFitsItsFallAndGetUpIntoItsTime) {
  struct Case {
    float duration;
    float fallSpeed;  // of animation 56 (0.8 s)
    float getUpAt;    // the get-up trigger
    float getUp;      // the get-up's length it carries
  };
  const Case cases[] = {
      {1.0f, 1.4f, 1.0f - 0.6f / 1.4f, 0.6f / 1.4f},  // 0.8 + 0.6 scaled by 1 / 1.4
      {2.0f, 1.0f, 1.4f, 0.6f},                      // room enough: natural lengths
  };
  u32 agent = 30;
  for (const Case& c : cases) {
    CCharData* view = Create(agent++);
    view->QueueEffect(EFFECT_KNOCKDOWN)->params[0] = Word(c.duration);
    AvUpdate(0.01f);
    EXPECT_EQ(view->m_animation, 56u) << c.duration;
    EXPECT_NEAR(view->m_animationSpeed, c.fallSpeed, 1e-4f) << c.duration;
    EXPECT_NEAR(Due(view, TRIGGER_TYPE_KNOCKDOWN_END), c.getUpAt, 1e-4f) << c.duration;
    CTrigger* up = view->FindPendingTrigger(TRIGGER_TYPE_KNOCKDOWN_END);
    ASSERT_NE(up, nullptr);
    float carried;
    const u32 a = up->ParamA();
    std::memcpy(&carried, &a, sizeof(carried));
    EXPECT_NEAR(carried, c.getUp, 1e-4f) << c.duration;
    // The get-up plays in the time it was given.
    AvUpdate(c.getUpAt + 0.001f);
    EXPECT_EQ(view->m_animation, 58u) << c.duration;
    EXPECT_NEAR(view->m_animationSpeed, 0.6f / c.getUp, 1e-3f) << c.duration;
  }
}

TEST_F(CharEffectTest, ServerIdsOutsideTheTablesAreLoggedAndDropped) {
  struct Case {
    u32 code;
    std::vector<u32> params;
    const char* logged;
  };
  const Case cases[] = {
      {EFFECT_MODEL, {0, EFFECTS}, "Unknown effect"},
      {EFFECT_GROUND, {0, 0xFFFFFFFF}, "Unknown effect"},
      {EFFECT_AURA, {256, 1}, "unknown aura"},
      {EFFECT_STAT_RATES, {2, 0, 0}, "unknown stat"},
      {EFFECT_STAT_MAX, {7, 100}, "unknown stat"},
      {EFFECT_STAT_CHANGE, {0, 9, 0, 0, 0, 0}, "unknown stat"},
  };
  CCharData* view = Create(5);
  for (const Case& c : cases) {
    QvLogCapture log;
    EffectChar* e = c.code == EFFECT_GROUND ? AvCharGlobalView()->QueueEffect(c.code)
                                            : view->QueueEffect(c.code);
    std::copy(c.params.begin(), c.params.end(), e->params);
    AvCharGlobalProcessEvents();
    AvUpdate(0.01f);
    EXPECT_TRUE(Logged(log, c.logged)) << c.code;
    EXPECT_TRUE(view->m_effectQueue.Empty()) << c.code;
  }
  // A gain reported as damage is logged, not shown.
  QvLogCapture log;
  view->QueueEffect(EFFECT_DAMAGE)->params[1] = Word(0.5f);
  AvUpdate(0.01f);
  EXPECT_TRUE(Logged(log, "is a gain"));
  EXPECT_FLOAT_EQ(Health(view), 1.0f);
}

TEST_F(CharEffectTest, ALevelGainedShowsWithItsEffect) {
  CCharData* attacker = Create(5);
  CCharData* view = Create(6);
  attacker->QueueAction(ACTION_HIT);
  view->SetLevelEffect(12);
  EXPECT_EQ(AvCharDataGetLevel(6), 12u) << "the record at once";
  EXPECT_EQ(view->m_dataVisible.level, 10u) << "the class level until shown";
  s_fightMsgs.clear();
  attacker->ProcessEvents();
  EXPECT_EQ(view->m_dataVisible.level, 12u);
  const std::vector<Msg> told = Msgs(UI_MSG_AGENT_LEVEL_CHANGED);
  ASSERT_EQ(told.size(), 1u);
  const auto words = told[0].As<std::array<u32, 2>>();
  EXPECT_EQ(words[0], 6u);
  EXPECT_EQ(words[1], 12u);
}

TEST_F(CharEffectTest, MarksAreReplacedWhileWaitingAndClearedAtOnce) {
  CCharData* attacker = Create(5);
  CCharData* view = Create(6);
  attacker->QueueAction(ACTION_HIT);  // the marks wait for it
  view->SetMark(3);
  view->SetMark(4);
  u32 marks = 0;
  for (EffectChar* e = view->m_effectQueue.Head(); e; e = view->m_effectQueue.Next(e))
    marks += e->code == EFFECT_MARK;
  EXPECT_EQ(marks, 1u) << "the newer replaced the waiting one";
  attacker->ProcessEvents();
  EXPECT_EQ(view->m_mark, 4u);
  s_fightMsgs.clear();
  view->SetMark(0);
  EXPECT_EQ(view->m_mark, 0u);
  const std::vector<Msg> told = Msgs(UI_MSG_AGENT_MARK_CHANGED);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].As<UiMsgAgentMark>().mark, 0u);
}

// What the character client reads from the server's rows reaches the views
// through its driver: the health a skill hit cost shows with that hit, as
// the controlled character's damage number; spent energy moves the shown
// energy; a character whose record says it is dead is shown dead.
class CharClientEffectTest : public CharEffectTest {
 protected:
  static void Stat(u32 agent, u32 which, float fraction, u32 max) {
    const CharMsgAgentStat m{CHARMSG_AGENT_STAT, agent, which, fraction, max, 0.0f};
    ASSERT_EQ(ICharMsgDispatch(&m, nullptr), 1);
  }
  static void Value(u32 type, u32 agent, u32 source, u32 value) {
    const CharMsgAgentValue m{CHARMSG_AGENT_VALUE, type, agent, source, value};
    ASSERT_EQ(ICharMsgDispatch(&m, nullptr), 1);
  }
};

TEST_F(CharClientEffectTest, ASkillHitsHealthShowsWithTheHit) {
  CCharData* victim = Create(5, 1);
  Create(6, 3);
  victim->m_viewFlags |= CHAR_VIEW_OWN;
  Stat(5, 0, 1.0f, 480);
  AvUpdate(0.01f);
  s_fightMsgs.clear();
  Value(46, 5, 6, 7);  // agent 6's skill 7 hits
  Stat(5, 0, 0.7f, 480);
  EXPECT_EQ(victim->m_data->stats[AV_CHAR_STAT_HEALTH].Shown(), 0.7f) << "the record at once";
  for (u32 frame = 0; frame < 40 && Msgs(UI_MSG_AGENT_DAMAGE_NUMBER).empty(); ++frame)
    AvUpdate(0.05f);
  const std::vector<Msg> numbers = Msgs(UI_MSG_AGENT_DAMAGE_NUMBER);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0].As<UiMsgAgentDamageNumber>().damage, 144u);
  EXPECT_EQ(numbers[0].As<UiMsgAgentDamageNumber>().skill, 7u);
  const std::vector<Msg> floats = Msgs(UI_MSG_AGENT_FLOAT_SKILL);
  ASSERT_EQ(floats.size(), 1u);
  EXPECT_EQ(floats[0].As<UiMsgAgentFloatSkill>().source, 6u);
  EXPECT_NEAR(Health(victim), 0.7f, 1e-5f);
}

TEST_F(CharClientEffectTest, SpentEnergyMovesTheShownEnergy) {
  CCharData* view = Create(5, 1);
  Stat(5, 1, 1.0f, 25);
  AvUpdate(0.01f);
  Stat(5, 1, 0.6f, 25);
  AvUpdate(0.01f);
  EXPECT_NEAR(view->m_dataVisible.stats[AV_CHAR_STAT_ENERGY].Shown(), 0.6f, 1e-5f);
  EXPECT_NEAR(view->m_data->stats[AV_CHAR_STAT_ENERGY].Shown(), 0.6f, 1e-5f);
}

TEST_F(CharClientEffectTest, ACharacterThatArrivesDeadIsShownDead) {
  Define(MONSTER);
  CharMsgCharAgent m{};
  m.id = CHARMSG_CHAR_AGENT;
  m.agent = 5;
  m.classId = MONSTER;
  m.allegiance = 3;
  m.state = CHAR_STATUS_DEAD;
  ASSERT_EQ(ICharMsgDispatch(&m, nullptr), 1);
  AgentTest::Add(5, AGENT_KIND_CHARACTER, MONSTER, {0, 0, 0});
  AvCharCreateEx(5, MONSTER, 0);
  CCharData* view = AvCharFindView(5);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsDead());
  EXPECT_EQ(AvCharGetStatusFlags(5) & CHAR_STATUS_DEAD, CHAR_STATUS_DEAD);
}

}  // namespace

}  // namespace avchareffect_test
