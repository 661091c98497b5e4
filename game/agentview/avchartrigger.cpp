// The character view's triggers: creating, finding and cancelling them,
// what each type does when it fires, what follows an animation's end, the
// idle fidget, the sequence start with its end and footstep triggers, and
// footsteps.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avseq.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/composite/composite.h"
#include "game/mission/missioncli.h"

namespace {

constexpr TriggerKind kTriggerKinds[TRIGGER_TYPES] = {
    {0, false, 22},     {0, true, 19},      {0, true, 22},  {0x40, true, 22}, {0x100, true, 22},
    {0x200, true, 1},   {0, true, 21},      {0, true, 22},  {0, true, 22},    {0, false, 22},
    {0x80, false, 22},  {0, false, 22},     {0, false, 22}, {0, true, 22},    {0, true, 1},
    {0, true, 1},       {0, true, 22},      {0, false, 18}, {0, true, 22},    {0, true, 22},
    {0, false, 22},     {0, true, 22},
};

constexpr u32 AMMUNITION_MODEL = 8502;
constexpr float DEATH_SHADOW_FADE_SECONDS = 5.0f;
constexpr u32 FOOT_KEY[2] = {0x0932A411, 0x5F19F6F2};
constexpr u32 SEQUENCE_EVENT_FOOT0 = 2, SEQUENCE_EVENT_FOOT1 = 6;

}  // namespace

const TriggerKind& TriggerKindOf(u32 type) {
  static const TriggerKind none{0, false, 22};
  return type < TRIGGER_TYPES ? kTriggerKinds[type] : none;
}

u32 AnimationEndFollowUp(u32 a, bool inStance, u32 randomBits) {
  if (a <= 2)
    return a;
  if (a == 3)
    return inStance ? ((randomBits & 7) < 5 ? 7 : 3) : ANIM_END_IDLE;
  if (a >= 4 && a <= 7)
    return a - 4;
  if (a == 12 || a == 58 || a == 59)
    return ANIM_END_IDLE;
  if (a == 13 || a == 60)
    return ANIM_END_SAME_SEQUENCE;
  if ((a >= 17 && a <= 20) || (a >= 24 && a <= 30))
    return ANIM_END_RESTART;
  if (a >= 35 && a <= 40)
    return a;
  if (a >= 41 && a <= 52)
    return ANIM_END_STANCE;
  if ((a >= 8 && a <= 11) || (a >= 14 && a <= 16) || a == 33 || a == 34 || a == 55)
    return ANIM_END_STANDING;
  if (a == 56)
    return 57;
  if (a == 57)
    return 57;
  if (a == 62)
    return ANIM_END_DEATH_DONE;
  return CHAR_ANIMATION_NONE;
}

u32 FootstepSurface(bool inWater, bool deep, u32 missionId, u32 mapSurface, u32 plane) {
  if (inWater && missionId != 677)
    return deep ? 36 : 32;
  if (mapSurface == 0)
    return plane == 0 ? 4 : 12;
  return mapSurface;
}

namespace IAgentView {

CTrigger* CCharData::AddTrigger(float delay, u32 type, u32 a, u32 b) {
  m_animState |= TriggerKindOf(type).stateBits;
  CTrigger* t = AvTriggerCreate(type, delay, a, b, m_agent);
  if (t)
    m_triggerList.LinkTail(t);
  return t;
}

CTrigger* CCharData::FindTrigger(u32 type) const {
  for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
    if (t->GetType() == type)
      return t;
  return nullptr;
}

CTrigger* CCharData::FindPendingTrigger(u32 type) const {
  for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
    if (t->GetType() == type && !t->Fired())
      return t;
  return nullptr;
}

void CCharData::CancelTrigger(u32 type) {
  bool cancelled = false, remains = false;
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = m_triggerList.Next(t);
    if (t->GetType() == type && !t->Fired()) {
      if (!cancelled && !t->m_attached.Head()) {
        cancelled = true;
        AvTriggerCancel(t);
      } else {
        remains = true;
      }
    }
    t = next;
  }
  if (!remains)
    m_animState &= ~TriggerKindOf(type).stateBits;
}

void CCharData::CancelTriggers(u32 type) {
  bool remains = false;
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = m_triggerList.Next(t);
    if (t->GetType() == type && !t->Fired()) {
      if (t->m_attached.Head())
        remains = true;
      else
        AvTriggerCancel(t);
    }
    t = next;
  }
  if (!remains)
    m_animState &= ~TriggerKindOf(type).stateBits;
}

void CCharData::FlushTriggers() {
  // Each firing may add or remove triggers: start over after each one.
  for (u32 guard = 0; guard < 1000; ++guard) {
    CTrigger* found = nullptr;
    for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
      if (!t->Fired()) {
        found = t;
        break;
      }
    if (!found)
      return;
    if (TriggerKindOf(found->GetType()).firesOnFlush) {
      AvTriggerFire(found);
    } else {
      const u32 type = found->GetType();
      AvTriggerCancel(found);
      if (!FindPendingTrigger(type))
        m_animState &= ~TriggerKindOf(type).stateBits;
    }
  }
}

void CCharData::OnAgentEvent(CTrigger* trigger) {
  const u32 type = trigger->GetType();
  bool other = false;
  for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
    other |= t != trigger && t->GetType() == type && !t->Fired();
  if (!other)
    m_animState &= ~TriggerKindOf(type).stateBits;
  switch (type) {
    case TRIGGER_TYPE_STANCE_END:
      LeaveStance(true);
      break;
    case TRIGGER_TYPE_ATTACH_AMMO:
      LinkObjectAdd(0, 0, AMMUNITION_MODEL, 1.0f, LINK_ONCE);
      break;
    case TRIGGER_TYPE_PLAYBACK_END:
      OnAnimationEnd(trigger->ParamA());
      break;
    case TRIGGER_TYPE_ATTACK_START:
    case TRIGGER_TYPE_SKILL_START: {
      const u32 b = trigger->ParamB();
      const bool attack = type == TRIGGER_TYPE_ATTACK_START;
      const u32 animation = attack ? b >> 24 : (b >> 16) & 0xFF;
      const bool transformed = attack ? (b >> 23) & 1 : (b >> 24) & 1;
      const s32 index = trigger->ParamA() ? s32(b & 0xFFFF) : -1;
      if (transformed == (m_transformSet != nullptr) && animation < CHAR_ANIMATIONS)
        PlayResolved(animation, trigger->ParamA(), index, AV_INFINITE_TIME);
      else
        PlayAnimation(animation);
      if (const u32 streak = attack ? (b >> 16) & 0x7F : 0) {
        // The weapon streak runs until the strike.
        if (CTrigger* execute = FindPendingTrigger(TRIGGER_TYPE_EXECUTE)) {
          const float left = execute->FireTime() - float(AvGetClock());
          if (left > 0)
            StartStreak(streak, left);
        }
      }
      break;
    }
    case TRIGGER_TYPE_EXECUTE: {
      m_animState &= ~CHAR_ANIM_BUSY;
      bool any = false;
      while (ActionChar* a = trigger->m_attached.Head()) {
        any = true;
        switch (a->code) {
          case ACTION_HIT:
            LinkObjectRemove(0, 0);
            break;
          case ACTION_LAUNCH:
            LaunchProjectile(a);
            break;
          case ACTION_SKILL_HIT:
          case ACTION_SKILL_EXECUTE: {
            UiMsgAgentSkill msg{m_agent, m_skill};
            FrameBroadcastMessage(UI_MSG_AGENT_SKILL_EXECUTED, &msg, nullptr);
            break;
          }
          default:
            ASSERTMSG(false, "0");
            break;
        }
        RunActionEffects(a);
        FreeAction(a);
      }
      if (any && !FindPendingTrigger(TRIGGER_TYPE_FOLLOW_THROUGH)) {
        m_skill = 0;
        m_streakClass = 0;
      }
      break;
    }
    case TRIGGER_TYPE_FOLLOW_THROUGH: {
      if (trigger->ParamA())
        HitReaction(trigger->ParamA(), DAMAGE_NO_FLINCH, 0);
      m_animState &= ~CHAR_ANIM_BUSY;
      bool any = false;
      while (ActionChar* a = trigger->m_attached.Head()) {
        any = true;
        RunActionEffects(a);
        FreeAction(a);
      }
      if (any) {
        m_skill = 0;
        m_streakClass = 0;
      }
      break;
    }
    case TRIGGER_TYPE_IMPACT:
      ExecuteImpact(trigger);
      break;
    case TRIGGER_TYPE_PROJECTILE_LANDED:
      while (ActionChar* a = trigger->m_attached.Head()) {
        RunActionEffects(a);
        FreeAction(a);
      }
      break;
    case TRIGGER_TYPE_PICK_UP:
      AvItemReleaseCarried(m_agent);
      break;
    case TRIGGER_TYPE_SWING_SOUND: {
      if (!(m_flags & AV_FLAG_DRAWN))
        break;
      HModel weapon = m_equip.m_mainType == ITEM_TYPE_NONE || !m_composite
                          ? nullptr
                          : CompositeGetLinkedModel(m_composite, 0);
      AvSoundLetPlay(AvSoundPlayModelKey(weapon ? weapon : m_model, 5, m_position, IsLocal()));
      if (weapon)
        HandleClose(weapon);
      break;
    }
    case TRIGGER_TYPE_FIDGET: {
      if (CinematicCliIsRunning())
        break;
      const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
      AnimationSet* set = CurrentSet();
      if (cls && (cls->flags & 0x200)) {
        const u32 code = set ? RandomIdle(set) : 0;
        const AnimResolution r = code && set ? ResolveKind(set, m_equip.m_weaponKind, code)
                                             : AnimResolution{false, 0, 0};
        if (r.found) {
          m_animState = AnimationStateUpdate(m_animState, m_animation, 12);
          m_animation = 12;
          m_sequenceCode = r.code;
          m_sequenceIndex = s32(r.index);
          m_sequenceDuration = m_model ? AvSeqLength(m_model, m_sequenceIndex) : 0;
          m_viewFlags |= CHAR_VIEW_REPLAY | CHAR_VIEW_SEQUENCE_DUE;
        } else {
          PlayAnimation(6);
        }
      } else if (m_animation <= 2) {
        PlayAnimation(m_animation == 1 ? 5 : m_animation == 0 ? 4 : 6);
      }
      ScheduleFidget();
      break;
    }
    case TRIGGER_TYPE_FOOTSTEP:
      Footstep(trigger->ParamA());
      break;
    case TRIGGER_TYPE_FLASH_END:
      m_viewFlags &= ~CHAR_VIEW_HIT_FLASH;
      if (m_model)
        ModelRemoveEffect(m_model, 8);
      break;
    case TRIGGER_TYPE_KNOCKDOWN_END:
      if ((m_animState & 0x10) &&
          (m_animation >= CHAR_ANIMATIONS || CharAnimGetRow(m_animation).priority <= 513)) {
        AnimationSet* set = CurrentSet();
        if (set && Resolve(set, m_equip.m_weaponKind, 58).found) {
          float seconds;
          const u32 a = trigger->ParamA();
          std::memcpy(&seconds, &a, sizeof(seconds));
          PlayAnimationTimed(58, seconds > 0 ? seconds : AV_INFINITE_TIME);
        } else {
          PlayStandingAnimation();
        }
      }
      break;
    case TRIGGER_TYPE_LINK_FADE_END:
      m_links.FadeEnd(Body(), trigger->ParamA(), trigger->ParamB());
      break;
    default:
      break;
  }
}

void CCharData::OnAnimationEnd(u32 animation) {
  const u32 next =
      AnimationEndFollowUp(animation, (m_viewFlags & CHAR_VIEW_STANCE) != 0, RandomGet());
  switch (next) {
    case CHAR_ANIMATION_NONE:
      return;
    case ANIM_END_IDLE:
    case ANIM_END_STANDING:
    case ANIM_END_STANCE:
      PlayStandingAnimation();
      return;
    case ANIM_END_SAME_SEQUENCE:
    case ANIM_END_RESTART:
      m_viewFlags |= CHAR_VIEW_REPLAY | CHAR_VIEW_SEQUENCE_DUE;
      return;
    case ANIM_END_DEATH_DONE:
      while (ActionChar* a = m_actionQueue.Head())
        FreeAction(a);
      if (m_viewFlags & CHAR_VIEW_LOCAL)
        FrameBroadcastMessage(UI_MSG_LOCAL_DEATH_DONE, nullptr, nullptr);
      if (m_shadow)
        ShadowSetFade(m_shadow, DEATH_SHADOW_FADE_SECONDS);
      return;
    case 57:
      if (animation == 56 &&
          (m_animation >= CHAR_ANIMATIONS || CharAnimGetRow(m_animation).priority > 512))
        return;
      if (CurrentSet() && Resolve(CurrentSet(), m_equip.m_weaponKind, 57).found)
        PlayAnimation(57);
      return;
    default:
      PlayAnimation(next);
      return;
  }
}

void CCharData::ScheduleFidget() {
  if (CTrigger* t = FindPendingTrigger(TRIGGER_TYPE_FIDGET))
    AvTriggerCancel(t);
  if (CinematicCliIsRunning())
    return;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  float low = 5, width = 10;
  if (m_playerId)
    low = 5, width = 15;
  else if (cls && (cls->flags & 0x200))
    low = 60, width = 340;
  AddTrigger(low + RandomFloat() * width, TRIGGER_TYPE_FIDGET, 0, 0);
}

void CCharData::ApplySequenceStart() {
  const u32 due = m_viewFlags & (CHAR_VIEW_REPLAY | CHAR_VIEW_SEQUENCE_DUE);
  if (!due)
    return;
  u32 playFlags = m_animation < CHAR_ANIMATIONS ? CharAnimGetRow(m_animation).playFlags : 0;
  if (!(m_flags & AV_FLAG_DRAWN))
    playFlags |= 0x2;
  if ((due & CHAR_VIEW_REPLAY) && m_model && m_sequenceIndex >= 0)
    ModelPlaySequence(m_model, u32(m_sequenceIndex), playFlags);
  if ((due & CHAR_VIEW_SEQUENCE_DUE) && m_model && m_sequenceIndex >= 0) {
    if (playFlags & 0x4)
      m_animState &= ~0x4u;
    else
      m_animState |= 0x4;
    if (m_animState & 0x40)
      CancelTriggers(TRIGGER_TYPE_PLAYBACK_END);
    if (m_animState & 0x80)
      CancelTriggers(TRIGGER_TYPE_FOOTSTEP);
    const bool steps = AvMapGetKind() == 1 ? (m_viewFlags & CHAR_VIEW_PARTY) != 0
                                           : m_agent != 0 && m_agent == AvGetControlledAgent();
    if (steps) {
      const float foot0 = AvSeqEventTime(m_model, m_sequenceIndex, SEQUENCE_EVENT_FOOT0);
      const float foot1 = AvSeqEventTime(m_model, m_sequenceIndex, SEQUENCE_EVENT_FOOT1);
      if (std::isfinite(foot0))
        AddTrigger(foot0, TRIGGER_TYPE_FOOTSTEP, 0, 0);
      if (std::isfinite(foot1))
        AddTrigger(foot1, TRIGGER_TYPE_FOOTSTEP, 1, 0);
    }
    const float speed = m_animationSpeed > 0 ? m_animationSpeed : 1.0f;
    AddTrigger(m_sequenceDuration / speed, TRIGGER_TYPE_PLAYBACK_END, m_animation, 0);
  }
  m_viewFlags &= ~(CHAR_VIEW_REPLAY | CHAR_VIEW_SEQUENCE_DUE);
}

void CCharData::Footstep(u32 foot) {
  foot &= 1;
  const MapPathPoint point{m_position.x, m_position.y, m_plane, 0};
  const u32 surface = FootstepSurface((m_viewFlags & CHAR_VIEW_IN_WATER) != 0,
                                      (m_viewFlags & CHAR_VIEW_DEEP) != 0, MissionCliGetMissionId(),
                                      MapIsCreated() ? MapGetSurfaceType(point) : 0, m_plane);
  // The local player's feet splash on some surfaces.
  if (m_viewFlags & CHAR_VIEW_LOCAL) {
    const u32 splash = surface == 4    ? 9167
                       : surface == 44 ? 51367
                       : surface == 24 ? 74041
                       : surface == 48 ? 153614
                                       : 0;
    Coord3f velocity;
    GetVelocity(&velocity);
    const Coord3f ahead = {m_position.x + 0.06f * velocity.x, m_position.y + 0.06f * velocity.y,
                           m_position.z};
    PlayEffectModelAt(splash, ahead, 0, 0x4);
  }
  u32 profession = m_dataVisible.primary;
  if (!profession)
    if (const CharClassRecord* cls = CharCliGetClassRecord(m_classId))
      profession = cls->profession;
  const bool loud = (m_viewFlags & CHAR_VIEW_LOCAL) != 0;
  AvSoundPlaySurface(m_model, foot, profession, surface / 4, m_position, loud);
  AvSoundPlayFootstepLayer(0, GetMaterialFlags(3) | GetMaterialFlags(2), m_position, loud);
  Coord3f at = m_position;
  if (!((m_flags & AV_FLAG_DRAWN) && m_model && AvModelGetKeyPoint(m_model, FOOT_KEY[foot], &at)))
    at = m_position;
  const u32 kind = (m_viewFlags & CHAR_VIEW_APPEARANCE6) ? foot : (foot ? 3 : 2);
  AvFootprintAdd(point, at, m_facing[0], m_facing[1], m_scale, kind);
}

}  // namespace IAgentView
