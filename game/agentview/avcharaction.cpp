// The character view's action and effect queues: queueing, attaching
// effects to the action they wait for, the action interpreter with its
// parking of actions under triggers, the per-frame timing with its
// congestion and catch-up rules, the flush, and the module-wide sequence
// queue with its idle callbacks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/composite/composite.h"

using IAgentView::ActionChar;
using IAgentView::CCharData;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

constexpr u32 INTERRUPT_MODEL = 22223;
constexpr u32 ANIMATION_PICK_UP = 33;
constexpr float CONGESTION_BUSY_SECONDS = 6.0f;
constexpr float CATCH_UP_SECONDS = 2.0f;
constexpr float CATCH_UP_MIN_AGE = 0.05f;

struct ActionState {
  TList<ActionChar> sequence{LINK_OFFSET(ActionChar, sequenceLink)};
  AvLastAction last{0, 0};
  u32 nextAttackMarker = 0;
  float pendingCastTime = AV_INFINITE_TIME;
  std::vector<std::pair<u32, Ghost*>> dancers;  // sorted by agent
};

ActionState& S() {
  static ActionState s;
  return s;
}

double Clock() { return AvGetClock(); }

float Age(const ActionChar* action) { return float(Clock() - double(action->time)); }

}  // namespace

u32 ActionCodeFlags(u32 code) {
  switch (code) {
    case ACTION_HIT:
    case ACTION_SKILL_HIT:
      return ACTION_PARK_EXECUTE | ACTION_PARK_IMPACT;
    case ACTION_HIT_LATE:
    case ACTION_SKILL_HIT_LATE:
      return ACTION_PARK_FOLLOW_THROUGH;
    case ACTION_LAUNCH:
    case ACTION_SKILL_EXECUTE:
      return ACTION_PARK_EXECUTE;
    default:
      return 0;
  }
}

AvLastAction AvCharGetLastAction() { return S().last; }
void AvCharSetLastAction(u32 code, u32 agent) { S().last = {code, agent}; }
void AvCharSetNextAttackMarker() { S().nextAttackMarker = 1; }
u32 AvCharGetNextAttackMarker() { return S().nextAttackMarker; }
float AvCharGetPendingCastTime() { return S().pendingCastTime; }
void AvCharSetPendingCastTime(float seconds) { S().pendingCastTime = seconds; }
u32 AvCharSequenceQueueCount() {
  u32 n = 0;
  for (ActionChar* a = S().sequence.Head(); a; a = S().sequence.Next(a))
    ++n;
  return n;
}

void AvCharQueueIdleCallback(IAgentView::AvIdleCallback callback) {
  if (!callback)
    return;
  ActionState& s = S();
  if (s.sequence.Empty()) {
    callback();
    return;
  }
  ActionChar* action = AvActionCharAlloc();
  action->code = ACTION_IDLE_CALLBACK;
  action->time = float(Clock());
  action->callback = callback;
  s.sequence.LinkTail(action);
}

void AvCharRunIdleCallbacks() {
  ActionState& s = S();
  while (ActionChar* head = s.sequence.Head()) {
    if (head->code != ACTION_IDLE_CALLBACK)
      break;
    s.sequence.Unlink(head);
    IAgentView::AvIdleCallback callback = head->callback;
    AvActionCharFree(head);
    if (callback)
      callback();
  }
}

bool AvCharActionsCongested() {
  ActionChar* head = S().sequence.Head();
  return head && Clock() > 30.0 && Age(head) > 5.0f;
}

void AvCharGlobalProcessEvents() {
  if (CCharData* global = IAgentView::AvCharGlobalView())
    global->ProcessEvents();
}

void AvCharGlobalCancelProjectile(u32 key) {
  CCharData* global = IAgentView::AvCharGlobalView();
  if (!global)
    return;
  for (ActionChar* a = global->m_actionQueue.Head(); a; a = global->m_actionQueue.Next(a)) {
    if (a->code == ACTION_PROJECTILE_HIT && a->params[0] == key) {
      global->RunActionEffects(a);
      global->FreeAction(a);
      return;
    }
  }
}

void AvCharDancerAdd(u32 agent, Ghost* ghost) {
  auto& d = S().dancers;
  auto it = std::lower_bound(d.begin(), d.end(), agent,
                             [](const std::pair<u32, Ghost*>& p, u32 a) { return p.first < a; });
  if (it != d.end() && it->first == agent) {
    GhostDestroy(it->second);
    it->second = ghost;
    return;
  }
  d.insert(it, {agent, ghost});
}

void AvCharDancerRemove(u32 agent) {
  auto& d = S().dancers;
  auto it = std::lower_bound(d.begin(), d.end(), agent,
                             [](const std::pair<u32, Ghost*>& p, u32 a) { return p.first < a; });
  if (it == d.end() || it->first != agent)
    return;
  GhostDestroy(it->second);
  d.erase(it);
}

bool AvCharDancerHas(u32 agent) {
  for (const auto& p : S().dancers)
    if (p.first == agent)
      return true;
  return false;
}

void AvCharActionsInit() {
  ActionState& s = S();
  s.last = {0, 0};
  s.nextAttackMarker = 0;
  s.pendingCastTime = AV_INFINITE_TIME;
}

void AvCharActionsShutdown() {
  ActionState& s = S();
  // Idle callbacks still waiting run now; the views' own actions went
  // with their views.
  while (ActionChar* head = s.sequence.Head()) {
    s.sequence.Unlink(head);
    IAgentView::AvIdleCallback callback =
        head->code == ACTION_IDLE_CALLBACK ? head->callback : nullptr;
    AvActionCharFree(head);
    if (callback)
      callback();
  }
  for (const auto& p : s.dancers)
    GhostDestroy(p.second);
  s.dancers.clear();
  s.last = {0, 0};
  s.nextAttackMarker = 0;
  s.pendingCastTime = AV_INFINITE_TIME;
}

namespace IAgentView {

// ---- queueing ----

ActionChar* CCharData::QueueAction(u32 code) {
  ActionState& s = S();
  ActionChar* action = AvActionCharAlloc();
  action->code = code;
  action->agent = m_agent;
  action->time = float(Clock());
  m_actionQueue.LinkTail(action);
  s.sequence.LinkTail(action);
  switch (code) {
    case ACTION_HIT:
    case ACTION_HIT_LATE:
    case ACTION_LAUNCH:
    case ACTION_PROJECTILE_HIT:
    case ACTION_SKILL_HIT:
    case ACTION_SKILL_HIT_LATE:
    case ACTION_SKILL_EXECUTE:
      s.last = {code, m_agent};
      break;
    case ACTION_ATTACK_STOP:
    case ACTION_ATTACK_INTERRUPT:
    case ACTION_SKILL_INTERRUPT:
    case ACTION_SET_CAST_TIME:
      break;
    default:
      s.last.agent = 0;
      break;
  }
  if (code == ACTION_ATTACK || code == ACTION_SKILL_USE) {
    action->params[3] = s.nextAttackMarker;
    s.nextAttackMarker = 0;
  }
  return action;
}

EffectChar* CCharData::QueueEffect(u32 code) {
  EffectChar* effect = AvEffectCharAlloc();
  effect->code = code;
  effect->agent = m_agent;
  m_effectQueue.LinkTail(effect);
  const AvLastAction last = S().last;
  if (last.agent) {
    if (CCharData* view = AvCharFindView(last.agent)) {
      for (ActionChar* a = view->m_actionQueue.Tail(); a; a = view->m_actionQueue.Prev(a)) {
        if (a->code == last.code) {
          effect->action = a;
          a->effects.LinkTail(effect);
          break;
        }
      }
    }
  }
  return effect;
}

// ---- freeing ----

void CCharData::FreeAction(ActionChar* action) {
  while (EffectChar* effect = action->effects.Head()) {
    effect->action = nullptr;
    action->effects.Unlink(effect);
  }
  AvActionCharFree(action);
  AvCharRunIdleCallbacks();
}

void CCharData::FreeEffect(EffectChar* effect) {
  if (effect->action) {
    ASSERTMSG(effect->effectLink.IsLinked(), "effect->effectLink.IsLinked()");
    effect->action = nullptr;
  }
  ASSERTMSG(effect->queueLink.IsLinked(), "effect->queueLink.IsLinked()");
  AvEffectCharFree(effect);
}

void CCharData::SidelineAction(ActionChar* action, bool leaveSequence) {
  ASSERTMSG(action->queueLink.IsLinked(), "action->queueLink.IsLinked()");
  action->queueLink.Unlink();
  m_actionSidelineQueue.LinkTail(action);
  if (leaveSequence) {
    ASSERTMSG(action->sequenceLink.IsLinked(), "action->sequenceLink.IsLinked()");
    action->sequenceLink.Unlink();
    AvCharRunIdleCallbacks();
  }
}

void CCharData::FreeAllActionsAndEffects() {
  while (EffectChar* effect = m_effectQueue.Head())
    FreeEffect(effect);
  while (ActionChar* action = m_actionQueue.Head())
    FreeAction(action);
  while (ActionChar* action = m_actionSidelineQueue.Head())
    FreeAction(action);
}

// ---- effects ----

void CCharData::RunFreeEffects() {
  while (EffectChar* head = m_effectQueue.Head()) {
    if (head->action)
      return;
    RunEffect(head);
  }
  // Nothing waits: the shown currents catch up with the agent's data.
  if (m_data)
    for (u32 stat = 0; stat < 2; ++stat)
      m_dataVisible.stats[stat].current = m_data->stats[stat].Shown();
}

void CCharData::RunActionEffects(ActionChar* action) {
  while (EffectChar* effect = action->effects.Head()) {
    CCharData* view = effect->agent ? AvCharFindView(effect->agent) : AvCharGlobalView();
    if (!view) {
      FreeEffect(effect);
      continue;
    }
    // A damage shown together with a knockdown or a death plays no flinch.
    EffectChar* damage = nullptr;
    bool felled = false;
    for (EffectChar* e = view->m_effectQueue.Head(); e; e = view->m_effectQueue.Next(e)) {
      if (e->code == EFFECT_DAMAGE)
        damage = e;
      else if (e->code == EFFECT_KNOCKDOWN ||
               (e->code == EFFECT_STATUS_QUIET && (e->params[0] & CHAR_STATUS_DEAD)))
        felled = true;
      if (e == effect)
        break;
    }
    if (damage && felled)
      damage->params[4] |= DAMAGE_NO_FLINCH;
    // Earlier effects of that view are not overtaken.
    for (;;) {
      EffectChar* head = view->m_effectQueue.Head();
      if (!head)
        break;
      const bool last = head == effect;
      view->RunEffect(head);
      if (last)
        break;
    }
    view->RunFreeEffects();
  }
}

void CCharData::ProcessEvents() {
  while (EffectChar* effect = m_effectQueue.Head())
    RunEffect(effect);
  FlushActions();
}

// ---- the interpreter ----

void CCharData::ParkAction(ActionChar* action, u32 triggerType) {
  CTrigger* trigger = FindTrigger(triggerType);
  if (!trigger)
    trigger = AddTrigger(0, triggerType, 0, 0);
  SidelineAction(action, false);
  if (trigger)
    trigger->AttachAction(action);
  EnterStance();
  m_animState |= CHAR_ANIM_BUSY;
}

namespace {

// Parks an action whose code has parking flags; false when it has none.
bool ParkByFlags(CCharData* view, ActionChar* action) {
  const u32 flags = ActionCodeFlags(action->code);
  if (flags & ACTION_PARK_EXECUTE)
    view->ParkAction(action, (flags & ACTION_PARK_IMPACT) ? TRIGGER_TYPE_IMPACT : TRIGGER_TYPE_EXECUTE);
  else if (flags & ACTION_PARK_FOLLOW_THROUGH)
    view->ParkAction(action, TRIGGER_TYPE_FOLLOW_THROUGH);
  else
    return false;
  return true;
}

}  // namespace

void CCharData::RunActions() {
  u32 loop = 0;
  while (ActionChar* action = m_actionQueue.Head()) {
    switch (action->code) {
      case ACTION_HIT:
      case ACTION_LAUNCH:
      case ACTION_SKILL_HIT:
      case ACTION_SKILL_EXECUTE:
      case ACTION_HIT_LATE:
      case ACTION_SKILL_HIT_LATE:
        ParkByFlags(this, action);
        break;
      case ACTION_ATTACK_STOP:
      case ACTION_ATTACK_INTERRUPT: {
        const bool interrupt = action->code == ACTION_ATTACK_INTERRUPT;
        LinkObjectRemove(0, 0);
        S().pendingCastTime = AV_INFINITE_TIME;
        if (m_animState & 0x100)
          CancelTrigger(TRIGGER_TYPE_ATTACK_START);
        for (u32 type : {TRIGGER_TYPE_ATTACH_AMMO, TRIGGER_TYPE_SWING_SOUND, TRIGGER_TYPE_IMPACT,
                         TRIGGER_TYPE_EXECUTE, TRIGGER_TYPE_FOLLOW_THROUGH})
          CancelTrigger(type);
        const bool attacking = m_animation >= 41 && m_animation <= 44;
        if (interrupt ? m_animation == 45 : (attacking || m_animation == 35))
          PlayStandingAnimation();
        if (interrupt) {
          PlayEffectModel(INTERRUPT_MODEL, IsLocal() ? 0x4 : 0, 0);
          UiMsgAgentSkill msg{m_agent, m_skill};
          FrameBroadcastMessage(UI_MSG_AGENT_SKILL_INTERRUPTED, &msg, nullptr);
        }
        FreeAction(action);
        m_skill = 0;
        m_streakClass = 0;
        break;
      }
      case ACTION_ATTACK:
        RunAttack(action);
        break;
      case ACTION_SKILL_USE:
        RunSkillUse(action);
        break;
      case ACTION_SKILL_CAST:
        RunSkillCast(action);
        break;
      case ACTION_EMOTE:
        RunEmote(action);
        break;
      case ACTION_GESTURE:
        RunGesture(action);
        break;
      case ACTION_PLAY_TIERED:
      case ACTION_PLAY_INDEXED:
        RunPlayEffect(action);
        break;
      case ACTION_EQUIP:
        EquipItem(action->params[0], action->params[1]);
        FreeAction(action);
        break;
      case ACTION_UNEQUIP:
        Unequip(action->params[0]);
        FreeAction(action);
        break;
      case ACTION_PROJECTILE_HIT: {
        const u32 key = action->params[0];
        CTrigger* trigger = nullptr;
        for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
          if (t->GetType() == TRIGGER_TYPE_PROJECTILE_LANDED && t->ParamA() == key) {
            trigger = t;
            break;
          }
        if (!trigger)
          trigger = AddTrigger(0, TRIGGER_TYPE_PROJECTILE_LANDED, key, 0);
        SidelineAction(action, true);
        if (trigger)
          trigger->AttachAction(action);
        break;
      }
      case ACTION_PICK_UP: {
        if (m_animation >= CHAR_ANIMATIONS ||
            CharAnimGetRow(m_animation).priority < CharAnimGetRow(ANIMATION_PICK_UP).priority)
          PlayAnimation(ANIMATION_PICK_UP);
        float at = m_model ? AvSeqEventTime(m_model, m_sequenceIndex, 1) : AV_INFINITE_TIME;
        if (!std::isfinite(at))
          at = 0;
        const float speed = m_animationSpeed > 0 ? m_animationSpeed : 1.0f;
        AddTrigger(at / speed, TRIGGER_TYPE_PICK_UP, 0, 0);
        FreeAction(action);
        break;
      }
      case ACTION_REFRESH_COMPOSITE:
        if (m_composite && !m_playerId)
          CompositeUpdateMonsterGeometry(m_composite, m_agent);
        FreeAction(action);
        break;
      case ACTION_SKILL_INTERRUPT:
        S().pendingCastTime = AV_INFINITE_TIME;
        if (m_animState & 0x200)
          CancelTrigger(TRIGGER_TYPE_SKILL_START);
        CancelTrigger(TRIGGER_TYPE_EXECUTE);
        if (m_animState & CHAR_ANIM_SKILL)
          PlayStandingAnimation();
        PlayEffectModel(INTERRUPT_MODEL, IsLocal() ? 0x4 : 0, 0);
        AvSoundPlayEffect(0, m_position, IsLocal());
        {
          UiMsgAgentSkill msg{m_agent, m_skill};
          FrameBroadcastMessage(UI_MSG_AGENT_SKILL_INTERRUPTED, &msg, nullptr);
        }
        FreeAction(action);
        m_skill = 0;
        m_streakClass = 0;
        break;
      case ACTION_SET_CAST_TIME: {
        float seconds;
        std::memcpy(&seconds, &action->params[0], sizeof(seconds));
        S().pendingCastTime = seconds;
        FreeAction(action);
        break;
      }
      default:
        ASSERTMSG(false, "No valid case for switch variable 'action->code'");
        FreeAction(action);
        break;
    }
    if (Busy()) {
      // While an attack is in flight, its further hits collect under its
      // triggers; anything else waits until the view is free.
      while (ActionChar* head = m_actionQueue.Head())
        if (!ParkByFlags(this, head))
          break;
      return;
    }
    if (loop >= ACTION_LOOP_LIMIT) {
      AvLog(2, u"loop < 500");
      if (loop > ACTION_LOOP_LIMIT)
        return;
    }
    ++loop;
  }
}

void CCharData::AdvanceQueue() {
  if (m_viewFlags & CHAR_VIEW_DEATH_DUE) {
    m_animState &= ~CHAR_ANIM_BUSY;
    m_viewFlags &= ~CHAR_VIEW_DEATH_DUE;
    LeaveStance(false);
    m_viewFlags |= CHAR_VIEW_DEAD;
    ManagerApplyNameFilters(this);
    FlushActions();
    SetAlignToGround(true);
    PlayAnimation(62);
    RefreshNameplate(m_flags, m_flags, true);
    return;
  }
  ActionChar* head = m_actionQueue.Head();
  if (!head)
    return;
  if (Busy()) {
    if (Age(head) <= CONGESTION_BUSY_SECONDS)
      return;
    AvLog(2, u"ActionChar queue congestion");
    m_animState &= ~CHAR_ANIM_BUSY;
  }
  if (Age(head) < CATCH_UP_SECONDS) {
    RunActions();
    return;
  }
  // Catching up: the triggers pending when a round begins fire before the
  // old head plays (those they add wait for the next round). A round that
  // fires nothing and leaves the head where it was ends the catch-up.
  while ((head = m_actionQueue.Head()) && Age(head) >= CATCH_UP_MIN_AGE) {
    u32 pending = 0;
    for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
      ++pending;
    u32 fired = 0;
    for (; pending; --pending) {
      CTrigger* t = m_triggerList.Head();
      if (!t || t->Fired())
        break;
      AvTriggerFire(t);
      ++fired;
    }
    RunActions();
    if (!fired && m_actionQueue.Head() == head)
      break;
  }
}

void CCharData::FlushActions() {
  if (!Busy())
    RunActions();
  for (u32 round = 0; !m_triggerList.Empty() || !m_actionQueue.Empty(); ++round) {
    if (round >= FLUSH_LOOP_LIMIT) {
      AvLog(2, u"loop < 100");
      if (round > FLUSH_LOOP_LIMIT)
        break;
    }
    FlushTriggers();
    RunActions();
  }
  FlushTriggers();
  // Whatever a runaway flush left is freed: its effects become free
  // effects and are shown all the same.
  while (ActionChar* action = m_actionSidelineQueue.Head())
    FreeAction(action);
  while (ActionChar* action = m_actionQueue.Head())
    FreeAction(action);
  while (CTrigger* t = m_triggerList.Head()) {
    m_triggerList.Unlink(t);
    AvTriggerCancel(t);
  }
  m_animState &= ~(0x40u | 0x80u | 0x100u | 0x200u | CHAR_ANIM_BUSY);
  ASSERTMSG(!m_actionQueue.Head(), "!m_actionQueue.Head()");
  ASSERTMSG(!m_actionSidelineQueue.Head(), "!m_actionSidelineQueue.Head()");
  ASSERTMSG(!m_triggerList.Head(), "!m_triggerList.Head()");
}

}  // namespace IAgentView
