// The character view's visible actions: the combat stance, attacks timed
// to the attack interval, skills used at once or cast over a cast time,
// emotes and dances with their props, gestures, sequences with an effect,
// the hit reaction of a struck character with its impact sound and spark,
// and the launch of projectiles. The handlers stretch an animation or delay
// its start so that its strike point lands when the action's effects are
// due, and schedule the triggers at which those effects show.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avstreak.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"

namespace {

constexpr float STANCE_SECONDS = 4.0f;
constexpr u32 ANIMATION_WAIT = 35;
constexpr u32 ANIMATION_SKILL_ATTACK = 45;
constexpr u32 EVENT_STRIKE = 1, EVENT_AMMUNITION = 19, EVENT_FOLLOW_THROUGH = 21;
constexpr u32 EFFECT_ATTACK_SKILL = 620;
constexpr u32 EFFECT_QUICK_ACTIVATION = 1587, EFFECT_SLOW_ACTIVATION = 1588;
constexpr u32 SKILL_TYPE_ATTACK = 14, SKILL_TYPE_ALT_CAST = 22, SKILL_TYPE_ACTIVATION = 27;
constexpr u32 DANCE = 0x43394F1D, DANCE_GENERIC = 0x31939CBB;
constexpr u32 LAUNCH_KEY = 0xAFF10225, HAND_KEY = 0x5F19EA9B;
constexpr u32 HIT_SPARKS[3] = {9172, 284021, 80843};

// Gesture sequences by profession (1..10; 0 for any other), with and
// without appearance field 6.
constexpr u32 GESTURES[11][2] = {
    {0x3730E023, 0x3730E023}, {0x3730E013, 0x3730E023}, {0x3730E013, 0x3730E013},
    {0x4EF90442, 0x51A96BA6}, {0x352AB742, 0x3730E013}, {0x4FA342D5, 0x352AB742},
    {0x51A96BB6, 0x3730E013}, {0x3730E015, 0x352AB742}, {0x3730E015, 0x3730E015},
    {0xD18C4B39, 0xD18C4B3A}, {0xD559E6F2, 0xD559E6F2},
};
constexpr u32 TIERED_MODELS[5] = {143808, 143811, 151825, 157995, 345363};
constexpr u32 INDEXED_MODELS[12] = {344776, 344787, 344798, 344801, 344804, 344807,
                                    344810, 344813, 344816, 344819, 344822, 344825};
// Profession props (kind 5) by profession 1..10, 0 for any other.
constexpr u32 PROFESSION_PROPS[11] = {144780, 144781, 144782, 144780, 144779, 144776,
                                      175338, 175337, 175343, 275022, 275021};

const CharClassRecord* ClassOf(u32 classId) { return CharCliGetClassRecord(classId); }

}  // namespace

u32 AvCharEffectModelFile(u32 effect) {
  if (effect >= EFFECTS) {
    AvLog(2, u"Unknown effect %u", effect);
    return 0;
  }
  const u32* row = ConstEffectGet(effect);
  if (!row)
    return 0;
  if (MissionCliIsAlternateContentTerritory() && row[1])
    return row[1];
  return row[0];
}

bool AvCharSkillKnown(u32 skill) {
  if (skill < SKILLS)
    return true;
  AvLog(2, u"Unknown skill %u", skill);
  return false;
}

void AvCharPreloadSkillEffects(u32 skill) {
  if (skill >= SKILLS)
    return;
  const ConstSkillData* data = ConstSkillGetData(skill);
  u32 effects[5] = {data->effects[0], data->effects[1], data->effects[2], data->effects[3],
                    data->projectile};
  for (u32 effect : effects) {
    if (effect == EFFECTS)
      continue;  // none
    const u32 file = AvCharEffectModelFile(effect);
    if (!file)
      continue;
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    ModelPreload(name);
  }
}

namespace IAgentView {

// ---- effect models ----

void CCharData::PlayEffectModel(u32 fileId, u32 ghostFlags, u32 target) {
  if (!fileId || !m_agent)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  PendingGhost* p = PendingGhostCreate(this, name, 0, 1.0f, PENDING_KIND_LINK_BODY);
  PendingGhostSetFlags(p, ghostFlags, IsLocal() ? 8 : 0);
  if (target != m_agent)
    PendingGhostSetTarget(p, target);
  StartPendingGhost(p);
}

void CCharData::PlayEffectModelAt(u32 fileId, const Coord3f& point, float scale, u32 ghostFlags,
                                  u32 param) {
  if (!fileId)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  PendingGhost* p = PendingGhostCreate(this, name, 0, scale, PENDING_KIND_AT_POINT);
  PendingGhostSetPoint(p, point);
  PendingGhostSetFlags(p, ghostFlags, (ghostFlags & PENDING_FLAG_LOCAL) ? 8 : 0);
  PendingGhostSetParam(p, param);
  StartPendingGhost(p);
}

// ---- stance ----

CTrigger* CCharData::EnterStance() {
  if (InStance()) {
    if (CTrigger* t = FindPendingTrigger(TRIGGER_TYPE_STANCE_END))
      AvTriggerCancel(t);
  } else {
    if (m_viewFlags & CHAR_VIEW_PARTY)
      ManagerAlertAddRef();
    if (m_animation == 2 || m_animation == 6)
      PlayAnimation(3);
    m_viewFlags |= CHAR_VIEW_STANCE;
  }
  return AddTrigger(STANCE_SECONDS, TRIGGER_TYPE_STANCE_END, 0, 0);
}

void CCharData::LeaveStance(bool keepTrigger) {
  if (!InStance())
    return;
  m_viewFlags &= ~CHAR_VIEW_STANCE;
  if (!keepTrigger)
    if (CTrigger* t = FindPendingTrigger(TRIGGER_TYPE_STANCE_END))
      AvTriggerCancel(t);
  if (m_viewFlags & CHAR_VIEW_PARTY)
    ManagerAlertRelease();
  if (m_animation == 3 || m_animation == 7)
    PlayAnimation(2);
}

// ---- attacks ----

void CCharData::SetAttackSpeed(float interval, float modifier) {
  ASSERTMSG(interval != 0, "base");
  ASSERTMSG(modifier != 0, "modifier");
  m_attackInterval = interval;
  m_attackModifier = modifier;
}

void CCharData::PlayAttack(Attack* attack) {
  float o = m_model ? AvSeqEventTime(m_model, attack->index, EVENT_STRIKE) : AV_INFINITE_TIME;
  if (!std::isfinite(o) || o <= 0)
    o = 0.001f;
  float a = AV_INFINITE_TIME;
  const u32 mainType = m_equip.m_mainType;
  if (mainType == 5 || mainType == 28)
    *attack->actionStreak = attack->fallbackStreak;
  if (mainType == 5 && m_model)
    a = AvSeqEventTime(m_model, attack->index, EVENT_AMMUNITION);
  const float m = attack->duration * (attack->marker ? 0.4f : 0.5f);
  float f =
      m_model ? AvSeqEventTime(m_model, attack->index, EVENT_FOLLOW_THROUGH) : AV_INFINITE_TIME;
  if (!std::isfinite(f) && attack->marker)
    f = m + 0.3f * attack->duration;
  const float natural = (m_model && attack->index >= 0) ? AvSeqLength(m_model, attack->index) : 1.0f;
  if (o + 0.05f < m) {
    // The animation would strike too early: it starts later.
    const float delay = m - o;
    a += delay;
    f += delay;
    PlayAnimation(ANIMATION_WAIT);
    const u32 b = (u32(attack->index) & 0xFFFF) | ((attack->weaponStreak & 0x7F) << 16) |
                  (m_transformSet ? 1u << 23 : 0u) | ((attack->animation & 0xFF) << 24);
    AddTrigger(delay, TRIGGER_TYPE_ATTACK_START, attack->code, b);
    attack->outDuration = natural;
  } else {
    const float ratio = m / o;
    const float stretched = natural * ratio;
    a *= ratio;
    f *= ratio;
    PlayResolved(attack->animation, attack->code, attack->index, stretched);
    attack->outDuration = stretched;
    if (attack->weaponStreak)
      StartStreak(attack->weaponStreak, m);
  }
  AddTrigger(m - 0.1f, TRIGGER_TYPE_SWING_SOUND, 0, 0);
  AddTrigger(m - 0.05f, TRIGGER_TYPE_IMPACT, 0, 0);
  AddTrigger(m, TRIGGER_TYPE_EXECUTE, 0, 0);
  if (std::isfinite(a))
    AddTrigger(a, TRIGGER_TYPE_ATTACH_AMMO, 0, 0);
  if (std::isfinite(f)) {
    AddTrigger(std::max(0.0f, f - 0.05f), TRIGGER_TYPE_SWING_SOUND, 0, 0);
    AddTrigger(f, TRIGGER_TYPE_FOLLOW_THROUGH, 0, 0);
  }
  attack->outExecute = m;
}

namespace {

// The attack's interval and modifier; an attack before the server gave
// the character an attack speed takes one second.
float AttackDuration(CCharData* view, float base, bool marker) {
  float interval = base;
  if (interval <= 0) {
    AvLog(2, u"(AgentId=%u) attack without an attack speed", view->m_agent);
    interval = 1.0f;
  }
  const float modifier = view->m_attackModifier > 0 ? view->m_attackModifier : 1.0f;
  return interval * modifier * (marker ? 1.25f : 1.0f);
}

AnimResolution ResolveAttack(CCharData* view, u32 animation) {
  AnimationSet* set = view->CurrentSet();
  if (!set)
    return {false, 0, 0};
  return Resolve(set, view->m_equip.m_weaponKind, animation);
}

void TargetEntersStance(u32 target) {
  if (CCharData* t = AvCharFindView(target))
    t->EnterStance();
}

}  // namespace

void CCharData::RunAttack(ActionChar* action) {
  const bool marker = action->params[3] != 0;
  const u32 animation =
      marker ? 42 : action->params[2] ? 43 : (m_animState & CHAR_ANIM_ATTACK) ? 44 : 41;
  const AnimResolution r = ResolveAttack(this, animation);
  Attack attack{};
  attack.animation = animation;
  attack.code = r.found ? r.code : 0;
  attack.index = r.found ? s32(r.index) : -1;
  attack.marker = marker;
  attack.duration = AttackDuration(this, m_attackInterval, marker);
  attack.weaponStreak = 1;
  attack.fallbackStreak = 2;
  if (((m_dataVisible.status >> 24) & 0x7F) == 2) {
    switch (m_equip.m_mainType) {
      case 36:
        attack.weaponStreak = attack.fallbackStreak = 10;
        action->params[1] = 10;
        break;
      case 27:
        attack.weaponStreak = 10;
        break;
      case 35:
        attack.weaponStreak = 9;
        break;
      default:
        break;
    }
    if (m_equip.m_mainType == 15)
      attack.weaponStreak = 11;
  }
  attack.actionStreak = &action->params[1];
  PlayAttack(&attack);
  m_streakClass = u8(action->params[1]);
  TargetEntersStance(action->params[0]);
  FreeAction(action);
}

// ---- skills ----

namespace {

// The activation and cast effects a skill plays when it starts.
void PlaySkillStartEffects(CCharData* view, const ConstSkillData* data, float activation) {
  const CharClassRecord* cls = ClassOf(view->m_classId);
  const u32 classFlags = cls ? cls->flags : 0;
  const u32 ghostFlags = view->IsLocal() ? 0x4 : 0;
  if (data->type == SKILL_TYPE_ACTIVATION &&
      (view->m_playerId || (classFlags & (CHAR_CLASS_FLAG_HERO | CHAR_CLASS_FLAG_HENCHMAN))))
    view->PlayEffectModel(AvCharEffectModelFile(activation < 1.5f ? EFFECT_QUICK_ACTIVATION
                                                                  : EFFECT_SLOW_ACTIVATION),
                          ghostFlags, 0);
  if (data->castEffect >= 1 && data->castEffect < EFFECTS)
    view->PlayEffectModel(AvCharEffectModelFile(data->castEffect), ghostFlags, 0);
}

// The skill's own animation codes, first then second, through the set.
AnimResolution ResolveSkillCode(CCharData* view, const ConstSkillData* data) {
  AnimationSet* set = view->CurrentSet();
  if (!set)
    return {false, 0, 0};
  for (u32 code : data->animation) {
    if (!code)
      continue;
    const AnimResolution r = ResolveKind(set, view->m_equip.m_weaponKind, code);
    if (r.found)
      return r;
  }
  return {false, 0, 0};
}

void BroadcastActivated(u32 agent, u32 skill, float a, float b) {
  UiMsgAgentSkillActivated msg{agent, skill, a, b};
  FrameBroadcastMessage(UI_MSG_AGENT_SKILL_ACTIVATED, &msg, nullptr);
}

}  // namespace

void CCharData::RunSkillUse(ActionChar* action) {
  const u32 skill = action->params[2];
  if (!AvCharSkillKnown(skill)) {
    FreeAction(action);
    return;
  }
  m_skill = u16(skill);
  AvCharPreloadSkillEffects(skill);
  const ConstSkillData* data = ConstSkillGetData(skill);
  float a = data->activation, b = data->activation;
  PlaySkillStartEffects(this, data, data->activation);
  if (data->type == SKILL_TYPE_ATTACK) {
    PlayEffectModel(AvCharEffectModelFile(EFFECT_ATTACK_SKILL), IsLocal() ? 0x4 : 0, 0);
    const bool marker = action->params[3] != 0;
    AnimResolution r = ResolveSkillCode(this, data);
    if (!r.found)
      r = ResolveAttack(this, marker ? 42 : 41);
    Attack attack{};
    attack.animation = ANIMATION_SKILL_ATTACK;
    attack.code = r.found ? r.code : 0;
    attack.index = r.found ? s32(r.index) : -1;
    attack.marker = marker;
    attack.duration =
        AttackDuration(this, data->activation > 0 ? data->activation : m_attackInterval, marker);
    attack.weaponStreak = data->streak & 0xFF;
    attack.fallbackStreak = attack.weaponStreak ? attack.weaponStreak : 2;
    attack.actionStreak = &action->params[1];
    PlayAttack(&attack);
    a = attack.outExecute;
    b = attack.outDuration;
    m_streakClass = u8(action->params[1]);
    TargetEntersStance(action->params[0]);
  }
  BroadcastActivated(m_agent, skill, a, b);
  FreeAction(action);
}

void CCharData::RunSkillCast(ActionChar* action) {
  const u32 target = action->params[0];
  const u32 skill = action->params[1];
  if (!AvCharSkillKnown(skill)) {
    FreeAction(action);
    return;
  }
  m_skill = u16(skill);
  AvCharPreloadSkillEffects(skill);
  const ConstSkillData* data = ConstSkillGetData(skill);
  float t = data->activation;
  const float pending = AvCharGetPendingCastTime();
  if (std::isfinite(pending)) {
    t = pending;
    AvCharSetPendingCastTime(AV_INFINITE_TIME);
  }
  PlaySkillStartEffects(this, data, data->activation);
  if (data->type == SKILL_TYPE_ATTACK)
    PlayEffectModel(AvCharEffectModelFile(EFFECT_ATTACK_SKILL), IsLocal() ? 0x4 : 0, 0);
  if (t < 0.1f) {
    AddTrigger(t, TRIGGER_TYPE_EXECUTE, 0, 0);
    BroadcastActivated(m_agent, skill, t, t);
    FreeAction(action);
    return;
  }
  const bool self = target == 0 || target == m_agent;
  u32 cast = t <= 0.667f ? 52 : t <= 1.5f ? (self ? 50 : 51) : (self ? 48 : 49);
  u32 ready = self ? 36 : 37;
  if (data->flags & SKILLFLAG_RITUAL) {
    cast = data->type == SKILL_TYPE_ALT_CAST ? 46 : 47;
    ready = data->type == SKILL_TYPE_ALT_CAST ? 38 : 39;
  }
  AnimResolution r = ResolveSkillCode(this, data);
  if (!r.found)
    r = ResolveAttack(this, cast);
  const s32 index = r.found ? s32(r.index) : -1;
  float o = m_model ? AvSeqEventTime(m_model, index, EVENT_STRIKE) : AV_INFINITE_TIME;
  if (!std::isfinite(o))
    o = 0;
  if (t - o > 0.1f) {
    PlayAnimation(ready);
    const u32 b = (u32(index) & 0xFFFF) | ((cast & 0xFF) << 16) | (m_transformSet ? 1u << 24 : 0u);
    AddTrigger(t - o, TRIGGER_TYPE_SKILL_START, r.found ? r.code : 0, b);
  } else {
    const float natural = (m_model && index >= 0) ? AvSeqLength(m_model, index) : 1.0f;
    PlayResolved(cast, r.found ? r.code : 0, index, o > 0 ? natural * t / o : AV_INFINITE_TIME);
  }
  AddTrigger(t, TRIGGER_TYPE_EXECUTE, 0, 0);
  BroadcastActivated(m_agent, skill, t, t);
  FreeAction(action);
}

// ---- emotes, gestures and sequences with an effect ----

namespace {

u32 DancerFile(u32 profession, bool appearance6) {
  if (profession == 7)
    return appearance6 ? 193192 : 193187;
  if (profession == 8)
    return appearance6 ? 193194 : 193193;
  return 0;
}

// Plays the first sequence of the code as animation 12; false when the
// model has none.
bool PlayFirstSequence(CCharData* view, u32 code) {
  if (!view->m_model)
    return false;
  const s32 index = AvSeqChoose(view->m_model, code, 1);
  if (index < 0)
    return false;
  view->PlayResolved(12, code, index, AV_INFINITE_TIME);
  return true;
}

}  // namespace

void CCharData::RunEmote(ActionChar* action) {
  const u32 flags = action->params[1];
  u32 code = action->params[0];
  if (m_animation < CHAR_ANIMATIONS &&
      CharAnimGetRow(m_animation).priority > CharAnimGetRow(12).priority) {
    FreeAction(action);
    return;
  }
  const u32 animation = (flags & 0x10) ? 13 : 12;
  if ((flags & 0x18) == 0x18 && code == m_sequenceCode) {
    FreeAction(action);
    return;
  }
  if (!(flags & 0x8)) {
    AvCharDancerRemove(m_agent);
    m_viewFlags &= ~CHAR_VIEW_DANCER;
  }
  const CharClassRecord* cls = ClassOf(m_classId);
  const u32 classProfession = cls ? cls->profession : 0;
  if (code == DANCE) {
    const u32 p = m_dataVisible.primary ? m_dataVisible.primary : classProfession;
    if ((flags & 0x2) && (p == 7 || p == 8) && !m_transformModel &&
        (classProfession == 7 || classProfession == 8)) {
      if (!(m_viewFlags & CHAR_VIEW_DANCER)) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(DancerFile(classProfession, (m_viewFlags & CHAR_VIEW_APPEARANCE6) != 0), name);
        Ghost* dancer = GhostCreateFromFile(name, code, AV_INFINITE_TIME, m_position,
                                            GHOST_FLAG_CREATE_UNLOADED);
        if (dancer) {
          GhostSetFacing(dancer, m_facing);
          AvCharDancerAdd(m_agent, dancer);
          m_viewFlags |= CHAR_VIEW_DANCER;
        } else {
          AvLog(2, u"(AgentId=%u) dancer not created", m_agent);
        }
      }
    } else if (flags & 0x4) {
      if ((p == 9 || p == 10) && !m_transformModel && !(m_viewFlags & CHAR_VIEW_PROFESSION_PROP) &&
          (classProfession == 9 || classProfession == 10)) {
        LinkObjectAdd(1, 0, classProfession == 9 ? 272500 : 272495, 1.0f, LINK_ONCE | LINK_UNLOADED);
        m_viewFlags |= CHAR_VIEW_PROFESSION_PROP;
      } else {
        code = DANCE_GENERIC;
      }
    } else if (!(m_viewFlags & CHAR_VIEW_DANCER)) {
      code = DANCE_GENERIC;
    }
  }
  if ((flags & 0x1) && code != DANCE && !m_transformModel &&
      !(m_viewFlags & CHAR_VIEW_PROFESSION_PROP)) {
    LinkObjectAdd(5, 0, PROFESSION_PROPS[classProfession <= 10 ? classProfession : 0], 1.0f,
                  LINK_ONCE | LINK_UNLOADED);
    m_viewFlags |= CHAR_VIEW_PROFESSION_PROP;
  }
  const s32 index = m_model ? AvSeqChoose(m_model, code, action->params[2]) : -1;
  if (index < 0) {
    PlayStandingAnimation();
  } else {
    PlayResolved(animation, code, index, AV_INFINITE_TIME);
    if ((flags & 0x18) == 0x10)
      m_viewFlags |= CHAR_VIEW_REPLAY;  // from its start
  }
  FreeAction(action);
}

void CCharData::RunGesture(ActionChar* action) {
  const CharClassRecord* cls = ClassOf(m_classId);
  const u32 profession = cls && cls->profession <= 10 ? cls->profession : 0;
  const u32 code = GESTURES[profession][(m_viewFlags & CHAR_VIEW_APPEARANCE6) ? 0 : 1];
  PlayFirstSequence(this, code);
  const u32 index = action->params[1];
  if (index)
    PlayEffectModel(index == 1 ? 352171 : 352174, IsLocal() ? 0x4 : 0, 0);
  FreeAction(action);
}

void CCharData::RunPlayEffect(ActionChar* action) {
  PlayFirstSequence(this, action->params[0]);
  const s32 value = s32(action->params[1]);
  u32 file = 0;
  if (action->code == ACTION_PLAY_TIERED)
    file = TIERED_MODELS[std::clamp((value - 3) / 3, 0, 4)];
  else if (value != 0)
    file = INDEXED_MODELS[std::clamp(value, 1, 12) - 1];
  PlayEffectModel(file, IsLocal() ? 0x4 : 0, 0);
  FreeAction(action);
}

// ---- hits ----

void CCharData::HitReaction(u32 victim, u32 flags, u32 item) {
  CCharData* v = AvCharFindView(victim);
  if (!v)
    return;
  const u32 kind = m_equip.m_weaponKind;
  const float range = IsLocal() && (kind == 4 || kind == 7 || kind == 8) ? 2000.0f : 0.0f;
  const bool lethal = v->m_data ? v->m_data->stats[AV_CHAR_STAT_HEALTH].Shown() <= 0 : false;
  const bool strong = (flags & DAMAGE_STRONG) != 0;
  u32 material = m_equip.m_soundKind;
  if (flags & HIT_ITEM_SOUND) {
    const ItemCliData* data = ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
    material = AvSoundMaterialOfItemType(data ? data->type : ITEM_TYPE_NONE);
  }
  if (!(flags & HIT_NO_SOUND)) {
    const u32 slot = AV_ARMOUR_SLOTS[RandomGet() & 7];
    AvSoundPlayImpact(m_model, material, v->GetMaterialFlags(slot), v->m_position, range, strong,
                      lethal, IsLocal() || v->IsLocal());
  }
  v->SpawnHitSpark(m_agent, strong ? 2 : 0);
  if ((flags & DAMAGE_NO_FLINCH) || (v->m_animState & CHAR_ANIM_KNOCKDOWN) || v->IsDead())
    return;
  const u32 flinch = (v->m_dataVisible.status & 0x4000) ? 54 : 53;
  AnimationSet* set = v->CurrentSet();
  if (!set || !v->m_model)
    return;
  const AnimResolution r = Resolve(set, v->m_equip.m_weaponKind, flinch);
  if (!r.found)
    return;
  if (strong)
    ModelBlendSequence(v->m_model, r.index, 0, 0.4f, 0.1f, 0.3f, 0.8f);
  else
    ModelBlendSequence(v->m_model, r.index, 0, 0.25f, 0.05f, 0.2f, 0.5f);
}

void CCharData::SpawnHitSpark(u32 other, u32 kind) {
  CCharData* o = AvCharFindView(other);
  if (!o || kind > 2)
    return;
  float dx = o->m_position.x - m_position.x, dy = o->m_position.y - m_position.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > 0) {
    dx /= length;
    dy /= length;
  } else {
    dx = 1, dy = 0;
  }
  const float half = Radius() * 0.5f;
  const Coord3f at = {m_position.x + dx * half, m_position.y + dy * half,
                      m_position.z - 0.45f * Height()};
  PlayEffectModelAt(HIT_SPARKS[kind], at, 1.0f, (IsLocal() || o->IsLocal()) ? 0x4 : 0);
}

void CCharData::LaunchProjectile(ActionChar* action) {
  const u32 key = action->params[0];
  const float flight = AvFloatOfWord(action->params[1]);
  const u32 effect = action->params[2];
  const float x = AvFloatOfWord(action->params[3]), y = AvFloatOfWord(action->params[4]);
  const u32 plane = action->params[5];
  Coord3f from;
  GetActionPoint(HasKey(CurrentSet(), LAUNCH_KEY) ? LAUNCH_KEY : HAND_KEY, &from);
  if (MapIsCreated()) {
    const float ground = MapGetAltitude({from.x, from.y, 0, 0}, 0);
    if (from.z > ground)
      from.z = ground - 1.0f;  // below the ground: one unit above it
  }
  LinkObjectRemove(0, 0);
  u32 file = 0;
  if (m_equip.m_mainType == 36 && effect == 143 && ItemCliValidate(m_equip.m_mainItem))
    file = ItemCliGetData(m_equip.m_mainItem)->fileId;
  else
    file = AvCharEffectModelFile(effect);
  Coord3f to = {x, y, 0};
  if (MapIsCreated())
    to.z = MapGetAltitude({x, y, plane, 0}, 0) - 24.0f;
  if (file && std::isfinite(flight) && flight > 0) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    if (AvProjectile* p = AvProjectileCreate(name, from, to, flight, 0); p && m_streakClass)
      AvProjectileSetStreak(p, m_streakClass);
    if (m_equip.m_weaponKind == 4 && flight > 0.25f)
      AvSoundPlayWhoosh(flight, from, to, IsLocal());
  }
  AddTrigger(std::isfinite(flight) ? std::max(flight, 0.0f) : 0.0f,
             TRIGGER_TYPE_PROJECTILE_LANDED, key, 0);
}

void CCharData::ExecuteImpact(CTrigger* trigger) {
  if (trigger->m_attached.Empty())
    return;
  if (m_flags & AV_FLAG_DRAWN) {
    EffectChar* damage = nullptr;
    bool felled = false;
    for (ActionChar* a = trigger->m_attached.Head(); a; a = trigger->m_attached.Next(a))
      for (EffectChar* e = a->effects.Head(); e; e = a->effects.Next(e)) {
        if (e->code == EFFECT_DAMAGE)
          damage = e;
        else if (e->code == EFFECT_KNOCKDOWN ||
                 (e->code == EFFECT_STATUS_QUIET && (e->params[0] & CHAR_STATUS_DEAD)))
          felled = true;
      }
    if (damage) {
      if (felled)
        damage->params[4] |= DAMAGE_NO_FLINCH;
      HitReaction(damage->agent, damage->params[4], 0);
      if (CTrigger* follow = FindPendingTrigger(TRIGGER_TYPE_FOLLOW_THROUGH)) {
        follow->m_paramA = damage->agent;
        follow->m_paramB = 0;
      }
      damage->params[4] |= DAMAGE_REACTED;
    }
  }
  CTrigger* execute = FindTrigger(TRIGGER_TYPE_EXECUTE);
  if (!execute || execute == trigger)
    execute = AddTrigger(0, TRIGGER_TYPE_EXECUTE, 0, 0);
  while (ActionChar* a = trigger->m_attached.Head()) {
    a->triggerLink.Unlink();
    if (execute)
      execute->AttachAction(a);
  }
}

}  // namespace IAgentView
