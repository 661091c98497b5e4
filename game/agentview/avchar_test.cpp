#include "game/agentview/avchar.h"

#include <cmath>

#include "engine/sound/sndmain.h"

#include "game/agentview/avcharviewtest_util.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

// The character client's receive path (its own header repeats constants
// of the agent view's).
int ICharMsgDispatch(const void* msg, void* param);

using namespace IAgentView;
using namespace AvTest;

namespace {

TEST(CharViewRules, WaterDepth) {
  struct Case {
    float height, level;
    bool in, deep;
  };
  const Case cases[] = {
      {0, 0, false, false},      // feet exactly at the surface: dry
      {24.5f, 0, true, true},    // 24.5 below the surface (down is positive)
      {24, 0, true, false},      // deep only past 24
      {-1, 0, false, false},     {110, 100, true, false}, {124.5f, 100, true, true},
  };
  for (const Case& c : cases) {
    const CharWater w = CharWaterAt(c.height, c.level);
    EXPECT_EQ(w.in, c.in) << c.height << " at " << c.level;
    EXPECT_EQ(w.deep, c.deep) << c.height << " at " << c.level;
  }
}

TEST(CharViewRules, HealthBarRebuilds) {
  struct Case {
    float from, to;
    bool rebuilt;
  };
  const Case cases[] = {
      {0.5f, 0.504f, false}, {0.5f, 0.506f, true}, {0.5f, 0.494f, true},
      {0.003f, 0.0f, true},  // to exactly 0
      {0.0f, 0.0f, false},   {0.004f, 0.0f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharHealthBarChanged(c.from, c.to), c.rebuilt) << c.from << " -> " << c.to;
  CharStat s;
  s.value = 1.5f;
  s.current = 1.2f;
  EXPECT_EQ(CharHealthBarFraction(s), 1.0f);
  s.value = -0.2f;
  EXPECT_EQ(CharHealthBarFraction(s), 0.0f);
}

// Character views over the agent world, their classes and agents given to
// the character client through its receive path.
class CharViewTest : public CharViewFixture {
 protected:
  // The views of these tests are hostile (allegiance 3).
  CCharData* Create(u32 agent, u32 classId, u32 player = 0) {
    return CharViewFixture::Create(agent, classId, 3, player);
  }
};

TEST_F(CharViewTest, CreationTakesTheDataRecordAndTheClassLevel) {
  Define(MONSTER, 0, 12);
  CCharData* view = Create(5, MONSTER);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_kind, AV_KIND_CHAR);
  EXPECT_EQ(view->m_allegiance, 3u);
  EXPECT_EQ(AvCharDataGetLevel(5), 12u) << "unknown level from the class record";
  EXPECT_EQ(view->m_dataVisible.level, 12u);
  EXPECT_NE(view->m_composite, nullptr);
  EXPECT_NE(view->m_bar.bar, nullptr);
  EXPECT_EQ(view->m_bar.rebuilds, 1u);
  // An agent without a class record gets no view, and what the server says
  // of it later changes nothing.
  AvCharCreate(6, MONSTER + 1);
  EXPECT_EQ(AvCharFindView(6), nullptr);
  AvCharSetTransform(6, MONSTER);
  AvCharClearTransform(6);
  AvCharSetAttackSpeed(6, 1.0f, 1.0f);
  AvCharQueueAction9(6, 0, 1);
  AvCharQueueAction27(6, 0);
  u32 colour = 7;
  AvGetNameColor(&colour, 6, false);
  EXPECT_EQ(colour, 7u);
  EXPECT_EQ(AvCharFindView(6), nullptr);
  EXPECT_NE(AvCharGlobalView(), nullptr);
}

// The controlled character's view is the local one: it carries the focus
// point, which nearness and the automatic target measure from, far from the
// world's origin here; another controlled agent or a map marker takes it.
TEST_F(CharViewTest, TheControlledCharacterCarriesTheFocusAndTheAutomaticTarget) {
  Define(MONSTER, 0, 5);
  AgentTest::Add(5, AGENT_KIND_CHARACTER, MONSTER, {3000, 2000, 0});
  AgentTest::Add(6, AGENT_KIND_CHARACTER, MONSTER, {-3000, 0, 0});
  CCharData* first = Create(5, MONSTER);
  CCharData* second = Create(6, MONSTER);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  AddView(9, 3100, 2000, 0x800);  // beside the first, in the nearest filter
  AvSelectSetHighlightB(1);
  auto focusAndTarget = [](float x, float y, u32 target, const char* when) {
    ManagerUpdate(0.01f);
    IAvSelectUpdateAuto();
    EXPECT_FLOAT_EQ(ManagerGetFocusPoint().x, x) << when;
    EXPECT_FLOAT_EQ(ManagerGetFocusPoint().y, y) << when;
    EXPECT_EQ(AvSelectGetAuto(), target) << when;
  };

  AvSetControlledAgent(5);
  EXPECT_TRUE(first->IsLocal());
  EXPECT_FALSE(second->IsLocal());
  focusAndTarget(3000, 2000, 9, "the first controlled");

  AvSetControlledAgent(6);
  EXPECT_FALSE(first->IsLocal()) << "no longer controlled";
  EXPECT_TRUE(second->IsLocal());
  focusAndTarget(-3000, 0, 0, "the second controlled");

  AvCharDestroy(6);
  CCharData* again = Create(6, MONSTER);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsLocal()) << "the controlled agent's view made again";

  CharMsgMarker marker{};
  marker.id = CHARMSG_MARKER;
  marker.op = 1;
  marker.marker = 3;
  marker.pos[0] = 3050;
  marker.pos[1] = 2000;
  ICharMsgDispatch(&marker, nullptr);
  AvSetMapMarker(3);
  EXPECT_FALSE(again->IsLocal()) << "observing a marker";
  focusAndTarget(3050, 2000, 9, "the marker observed");

  AvSetControlledAgent(5);
  EXPECT_TRUE(first->IsLocal()) << "controlled again after the marker";
  focusAndTarget(3000, 2000, 9, "the first controlled again");
  AvSelectSetHighlightB(0);
}

TEST_F(CharViewTest, AHostileStartsAgainWhileAPartyMemberKeepsItsStats) {
  Define(MONSTER, 0, 5);
  Create(5, MONSTER);
  Create(7, MONSTER, 42);  // a player character: in the party outside game maps
  ASSERT_NE(AvCharFindView(7)->m_viewFlags & CHAR_VIEW_PARTY, 0u);
  EXPECT_EQ(AvCharFindView(5)->m_viewFlags & CHAR_VIEW_PARTY, 0u);
  for (u32 agent : {5u, 7u}) {
    AvCharDataSetStatCurrent(agent, AV_CHAR_STAT_HEALTH, 0.3f);
    AvCharDataSetStatus(agent, 0x4000, false);
  }
  AvCharDestroy(5);
  AvCharDestroy(7);
  EXPECT_FLOAT_EQ(AvCharDataGet(5)->stats[AV_CHAR_STAT_HEALTH].current, 1.0f);
  EXPECT_EQ(AvCharDataGet(5)->status, 0u);
  EXPECT_FLOAT_EQ(AvCharDataGet(7)->stats[AV_CHAR_STAT_HEALTH].current, 0.3f);
  EXPECT_EQ(AvCharDataGet(7)->status, 0x4000u);
  // Recreated: the hostile from defaults (its level from the class again),
  // the party member with what it kept.
  EXPECT_FLOAT_EQ(Create(5, MONSTER)->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].current, 1.0f);
  EXPECT_EQ(AvCharFindView(5)->m_dataVisible.level, 5u);
  EXPECT_FLOAT_EQ(Create(7, MONSTER, 42)->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].current, 0.3f);
}

TEST_F(CharViewTest, OpacityJumpsOrFades) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER);
  view->SetOpacity(0.5f, 0);
  EXPECT_EQ(view->m_detailLimit, 127u);
  EXPECT_NE(view->m_flags & AV_FLAG_KEEP_DETAIL, 0u);
  view->SetOpacity(1.0f, 0);
  EXPECT_EQ(view->m_detailLimit, 255u);
  EXPECT_EQ(view->m_flags & AV_FLAG_KEEP_DETAIL, 0u);
  view->SetOpacity(0.0f, 500);
  for (u32 i = 0; i < 3; ++i)
    AvUpdate(0.2f);
  EXPECT_EQ(view->m_opacity, 0.0f) << "stops at exactly 0";
  EXPECT_EQ(view->m_detailLimit, 0u);
}

TEST_F(CharViewTest, TheBarFollowsHealthButADeadViewStandsStill) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER);
  const u32 built = view->m_bar.rebuilds;
  CharStat& health = view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH];
  health.value = 0.996f;
  AvUpdate(0.01f);
  EXPECT_EQ(view->m_bar.rebuilds, built) << "a change of 0.004";
  health.value = 0.0f;
  AvUpdate(0.01f);
  EXPECT_EQ(view->m_bar.rebuilds, built + 1);
  EXPECT_EQ(view->m_bar.fraction, 0.0f);

  // A character created dead starts dead and does not regenerate.
  AvCharDataSetStatus(8, CHAR_STATUS_DEAD, false);
  AvCharDataSetStatDrain(8, AV_CHAR_STAT_HEALTH, 0.5f);
  AvCharDataSetStatCurrent(8, AV_CHAR_STAT_HEALTH, 0.2f);
  CCharData* dead = Create(8, MONSTER);
  ASSERT_NE(dead, nullptr);
  EXPECT_TRUE(dead->IsDead());
  AvUpdate(1.0f);
  // The view shows the record (0.2 drained up by 0.5 a second) and does
  // not advance its own copy on top of it (which would reach 1.0).
  EXPECT_FLOAT_EQ(AvCharDataGet(8)->stats[AV_CHAR_STAT_HEALTH].current, 0.7f);
  EXPECT_FLOAT_EQ(dead->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].current, 0.7f);
}

TEST_F(CharViewTest, TransformationsReplaceTheBodyAndGiveItBack) {
  Define(MONSTER, 0, 5);
  Define(MONSTER + 2, 0, 5);
  CCharData* view = Create(5, MONSTER);
  ASSERT_NE(view->m_composite, nullptr);
  HModel body = CompositeGetModel(view->m_composite);
  EXPECT_EQ(view->m_model != nullptr, body != nullptr);
  view->SetTransform(MONSTER + 2);
  EXPECT_EQ(view->m_transformModel, MONSTER + 2);
  ASSERT_NE(view->m_transformComposite, nullptr);
  view->ClearTransform();
  EXPECT_EQ(view->m_transformModel, 0u);
  EXPECT_EQ(view->m_transformComposite, nullptr);
  EXPECT_EQ(view->m_transformSet, nullptr);
  // A copy of the look for the interface: the caller owns both handles.
  HModel model = nullptr;
  HComposite copy = nullptr;
  view->CloneAppearance(&model, &copy);
  EXPECT_NE(copy, nullptr);
  if (model)
    HandleClose(model);
  if (copy)
    HandleClose(copy);
  if (body)
    HandleClose(body);
}

TEST_F(CharViewTest, TeamColourOnlyOnceDrawnAndOnTeamMaps) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER);
  view->m_dataVisible.team = 2;
  view->RefreshTeamColour();
  EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_TEAM_COLOUR, 0u) << "not drawn yet";
  view->m_flags |= AV_FLAG_DRAWN;
  view->RefreshTeamColour();
  EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_TEAM_COLOUR, 0u) << "no team colours on this map";
  view->SetGlow(1);
  EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_TEAM_COLOUR | CHAR_VIEW_GLOW),
            CHAR_VIEW_TEAM_COLOUR | CHAR_VIEW_GLOW);
  view->RefreshTeamColour();
  EXPECT_NE(view->m_viewFlags & CHAR_VIEW_TEAM_COLOUR, 0u) << "a glow keeps the effect";
}

// ---- triggers ----

TEST(CharTriggerRules, KindsFollowUpsAndFootstepSurfaces) {
  EXPECT_EQ(TriggerKindOf(TRIGGER_TYPE_PLAYBACK_END).stateBits, 0x40u);
  EXPECT_EQ(TriggerKindOf(TRIGGER_TYPE_FOOTSTEP).stateBits, 0x80u);
  EXPECT_FALSE(TriggerKindOf(TRIGGER_TYPE_FOOTSTEP).firesOnFlush);
  EXPECT_FALSE(TriggerKindOf(TRIGGER_TYPE_FIDGET).firesOnFlush);
  EXPECT_TRUE(TriggerKindOf(TRIGGER_TYPE_IMPACT).firesOnFlush);
  EXPECT_EQ(TriggerKindOf(TRIGGER_TYPE_STANCE_END).eventId, 19u);
  EXPECT_EQ(TriggerKindOf(17).eventId, 18u);
  EXPECT_EQ(TriggerKindOf(99).stateBits, 0u) << "no such type";

  struct End {
    u32 animation;
    bool stance;
    u32 random;
    u32 next;
  };
  const End ends[] = {
      {0, false, 0, 0},  {2, false, 0, 2},   {3, true, 4, 7},   {3, true, 5, 3},
      {3, false, 0, ANIM_END_IDLE},           {5, false, 0, 1}, {12, false, 0, ANIM_END_IDLE},
      {13, false, 0, ANIM_END_SAME_SEQUENCE}, {25, false, 0, ANIM_END_RESTART},
      {37, false, 0, 37}, {44, false, 0, ANIM_END_STANCE},  {55, false, 0, ANIM_END_STANDING},
      {56, false, 0, 57}, {62, false, 0, ANIM_END_DEATH_DONE}, {21, false, 0, CHAR_ANIMATION_NONE},
  };
  for (const End& e : ends)
    EXPECT_EQ(AnimationEndFollowUp(e.animation, e.stance, e.random), e.next) << e.animation;

  struct Surface {
    bool water, deep;
    u32 mission, map, plane, surface;
  };
  const Surface surfaces[] = {
      {true, true, 1, 4, 0, 36}, {true, false, 1, 4, 0, 32}, {true, true, 677, 44, 0, 44},
      {false, false, 1, 0, 0, 4}, {false, false, 1, 0, 2, 12},  // unknown on a prop: 12
      {false, false, 1, 24, 0, 24},
  };
  for (const Surface& c : surfaces)
    EXPECT_EQ(FootstepSurface(c.water, c.deep, c.mission, c.map, c.plane), c.surface);
}

TEST_F(CharViewTest, CancellingATypeKeepsItsBitsWhileOneRemains) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER);
  view->m_animState = 0;
  CTrigger* first = view->AddTrigger(1.0f, TRIGGER_TYPE_ATTACK_START, 0, 0);
  view->AddTrigger(2.0f, TRIGGER_TYPE_ATTACK_START, 0, 0);
  EXPECT_EQ(view->m_animState & 0x100, 0x100u);
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_ATTACK_START), first);
  view->CancelTrigger(TRIGGER_TYPE_ATTACK_START);
  EXPECT_NE(view->FindPendingTrigger(TRIGGER_TYPE_ATTACK_START), first) << "the first went";
  EXPECT_EQ(view->m_animState & 0x100, 0x100u) << "the other keeps the bits";
  view->CancelTrigger(TRIGGER_TYPE_ATTACK_START);
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_ATTACK_START), nullptr);
  EXPECT_EQ(view->m_animState & 0x100, 0u);

  // Two impacts, the first holding a parked action: cancelling the type
  // takes the free one and the parked one stays.
  CTrigger* parked = view->AddTrigger(1.0f, TRIGGER_TYPE_IMPACT, 0, 0);
  CTrigger* free = view->AddTrigger(1.0f, TRIGGER_TYPE_IMPACT, 0, 0);
  ActionChar* action = AvActionCharAlloc();
  parked->AttachAction(action);
  view->CancelTriggers(TRIGGER_TYPE_IMPACT);
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_IMPACT), parked);
  (void)free;
  AvActionCharFree(action);
  EXPECT_TRUE(parked->m_attached.Empty());
}

TEST_F(CharViewTest, AFlushFiresStrikesAndCancelsFidgetsAndFootsteps) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER);
  view->ScheduleFidget();
  view->AddTrigger(0.5f, TRIGGER_TYPE_FOOTSTEP, 0, 0);
  view->AddTrigger(0.5f, TRIGGER_TYPE_EXECUTE, 0, 0);
  view->AddTrigger(0.5f, TRIGGER_TYPE_IMPACT, 0, 0);
  view->m_animState |= 0x400;  // busy until the execute
  view->FlushTriggers();
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_FIDGET), nullptr)
      << "cancelled, not fired (a fired fidget schedules the next)";
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_FOOTSTEP), nullptr);
  EXPECT_EQ(view->FindPendingTrigger(TRIGGER_TYPE_EXECUTE), nullptr);
  EXPECT_EQ(view->m_animState & 0x480, 0u) << "the execute ran; no footstep pending";
  EXPECT_EQ(view->m_triggerList.Head(), nullptr);
}

// A player's fighting animation announced to the battle music is withdrawn
// when its view goes; another player's announcement stays.
TEST_F(CharViewTest, AGoingPlayerViewLeavesTheBattleMusic) {
  Define(MONSTER, 0, 5);
  SndSetMusicMood(1, 0);
  CCharData* going = Create(5, MONSTER, 7);
  ASSERT_NE(Create(6, MONSTER, 8), nullptr);
  const Coord3f near{100, 0, 0};
  AvMusicNoteAnimation(5, near, 0x363540B9);
  AvMusicNoteAnimation(6, near, 0x363540B9);
  going->m_animState |= 0x2;
  AvCharDestroy(5);
  u32 agents[4];
  ASSERT_EQ(AvMusicCategoryAgents(0, agents, 4), 1u);
  EXPECT_EQ(agents[0], 6u);
}

TEST_F(CharViewTest, FidgetDelaysByKindOfCharacter) {
  Define(MONSTER, 0, 5);
  Define(MONSTER + 1, 0x200, 5);
  struct Case {
    u32 agent, classId, player;
    float low, high;
  };
  for (const Case& c : {Case{5, MONSTER, 0, 5, 15}, Case{6, MONSTER + 1, 0, 60, 400},
                        Case{7, MONSTER, 9, 5, 20}}) {
    CCharData* view = Create(c.agent, c.classId, c.player);
    for (u32 i = 0; i < 20; ++i) {
      view->ScheduleFidget();
      const CTrigger* t = view->FindPendingTrigger(TRIGGER_TYPE_FIDGET);
      ASSERT_NE(t, nullptr);
      const double delay = t->FireTime() - AvGetClock();
      EXPECT_GE(delay, c.low - 1e-3) << c.agent;
      EXPECT_LE(delay, c.high + 1e-3) << c.agent;
    }
    u32 pending = 0;
    for (CTrigger* t = view->m_triggerList.Head(); t; t = view->m_triggerList.Next(t))
      pending += t->GetType() == TRIGGER_TYPE_FIDGET;
    EXPECT_EQ(pending, 1u) << "one fidget at a time";
  }
}

}  // namespace
