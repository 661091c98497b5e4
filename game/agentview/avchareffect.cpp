// What happens to a character, shown on its view when the effect's turn
// comes: auras, numbers and texts, damage and healing with the hit flash
// and the hit reaction, stat rates and limits, levels, allegiance and mark,
// strikes, effect models, status changes with death and resurrection, and
// knockdowns. Also the setters that write the agent's data at once and
// queue the effect that shows the change.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"

namespace {

constexpr u32 CHAR_AURAS = 256;  // rows of the aura table
constexpr u32 LEVEL_MODEL = 9190, ENERGY_MODEL = 9185, WOUND_MODEL = 9182;
constexpr u32 STATUS_PROP = 195371, MAP_TYPE_PROP = 14930;
constexpr u32 TEXT_GAIN = 1149, TEXT_VALUE = 1150;
constexpr u32 STRIKE_TEXTS[6] = {471, 473, 475, 476, 478, 480};
constexpr u32 VALUE_COLOURS[5] = {0xFF0000FF, 0xFFFF0000, 0xFFFADC46, 0xFF7D6E96, 0xFFFFFFFF};
constexpr u32 COLOUR_DAMAGE = 0xFFFF8080, COLOUR_HOSTILE = 0xFFFFFF00, COLOUR_GAIN = 0xFF00FFFF;
constexpr float HIT_FLASH_SECONDS = 0.15f;

u32 AsWord(float f) {
  u32 w;
  std::memcpy(&w, &f, sizeof(w));
  return w;
}

bool StatKnown(u32 stat, u32 agent) {
  if (stat <= AV_CHAR_STAT_HEALTH)
    return true;
  AvLog(2, u"(AgentId=%u) unknown stat %u", agent, stat);
  return false;
}

}  // namespace

namespace IAgentView {

void CCharData::StartHitFlash() {
  m_viewFlags |= CHAR_VIEW_HIT_FLASH;
  if (m_model)
    ModelAddEffect(m_model, 8);
  AddTrigger(HIT_FLASH_SECONDS, TRIGGER_TYPE_FLASH_END, 0, 0);
}

void CCharData::RunEffect(EffectChar* effect) {
  const u32* p = effect->params;
  const u32 localFlags = IsLocal() ? 0x4 : 0;
  switch (effect->code) {
    case EFFECT_AURA:
      if (p[0] >= CHAR_AURAS) {
        AvLog(2, u"(AgentId=%u) unknown aura %u", m_agent, p[0]);
      } else if (p[1]) {
        const u32* aura = ConstAuraGet(p[0]);
        if (aura && aura[0])
          LinkObjectAdd(1, p[0], aura[0], Radius() / 14.0f, 0);
      } else {
        LinkObjectRemove(1, p[0]);
      }
      break;
    case EFFECT_PULSE: {
      UiMsgAgentPulse msg{16.0f, 0.25f, m_agent};
      FrameBroadcastMessage(UI_MSG_AGENT_PULSE, &msg, nullptr);
      break;
    }
    case EFFECT_DAMAGE: {
      const u32 source = p[0];
      const float amount = AvFloatOfWord(p[1]);
      const u32 flags = p[4];
      if (!(flags & DAMAGE_QUIET)) {
        if (amount > 0)
          AvLog(2, u"(AgentId=%u) damage of %g is a gain", m_agent, double(amount));
        else
          ShowDamage(source, amount, AvFloatOfWord(p[2]), p[3], flags & DAMAGE_STRONG);
      }
      if (ManagerIsActive() && !(m_viewFlags & CHAR_VIEW_HIT_FLASH))
        StartHitFlash();
      ActionChar* action = effect->action;
      CCharData* attacker = action ? AvCharFindView(action->agent) : nullptr;
      EnterStance();
      if (amount != 0 && RandomFloat() < -2.0f * amount) {
        const u32 index = amount <= -0.5f ? 4 : amount <= -0.25f ? 3 : 2;
        AvSoundLetPlay(AvSoundPlayModelKey(m_model, index, m_position, IsLocal()));
      }
      if (attacker) {
        attacker->EnterStance();
        if (((attacker->m_viewFlags ^ m_viewFlags) & CHAR_VIEW_PARTY) != 0)
          AvMusicResetBattleTimer();
        u32 hitFlags = flags;
        u32 item = 0;
        if (action->code == ACTION_SKILL_EXECUTE)
          hitFlags |= HIT_NO_SOUND;
        if (action->code == ACTION_PROJECTILE_HIT) {
          hitFlags |= HIT_ITEM_SOUND;
          item = action->params[1];
        }
        if (!(flags & DAMAGE_REACTED))
          attacker->HitReaction(m_agent, hitFlags, item);
      }
      break;
    }
    case EFFECT_MARK: {
      m_mark = u8(p[0]);
      UiMsgAgentMark msg{m_agent, m_mark};
      FrameBroadcastMessage(UI_MSG_AGENT_MARK_CHANGED, &msg, nullptr);
      break;
    }
    case EFFECT_TEXT_GAIN:
      PostFloatText(0, TextEncodeParams(TEXT_GAIN, TEXT_PARAM_NUM1, p[0]), 0xFF00FF00, 0, 0);
      break;
    case EFFECT_TEXT_VALUE:
      PostFloatText(0, TextEncodeParams(TEXT_VALUE, TEXT_PARAM_NUM1, p[1]),
                    VALUE_COLOURS[std::min<u32>(p[0], 4)], 0, 0);
      break;
    case EFFECT_LEVEL: {
      m_dataVisible.level = u8(p[0]);
      PlayEffectModel(LEVEL_MODEL, IsLocal() ? 5 : 1, 0);
      const u32 msg[2] = {m_agent, p[0] & 0xFF};
      FrameBroadcastMessage(UI_MSG_AGENT_LEVEL_CHANGED, const_cast<u32*>(msg), nullptr);
      break;
    }
    case EFFECT_STRIKE: {
      const u32 other = p[0];
      const u32 grade = p[1];
      CCharData* attacker = effect->action ? AvCharFindView(effect->action->agent) : nullptr;
      EnterStance();
      if (attacker) {
        attacker->EnterStance();
        const u32 slot = AV_ARMOUR_SLOTS[RandomGet() & 7];
        AvSoundPlayCue(s32(attacker->m_equip.m_soundKind), GetMaterialFlags(slot), s32(grade),
                       m_position, IsLocal() || attacker->IsLocal());
        if (grade == 0)
          SpawnHitSpark(other, 1);
      }
      if (other && other == AvGetControlledAgent())
        PostFloatText(0, TextEncode(STRIKE_TEXTS[std::min<u32>(grade, 5)]), 0xFFFFFF00, 0, 0);
      break;
    }
    case EFFECT_ALLEGIANCE:
      m_allegiance = u8(p[0]);
      IAvSelectOnAgentChanged(m_agent);
      ApplyNameColour();
      break;
    case EFFECT_MODEL:
      PlayEffectModel(AvCharEffectModelFile(p[1]), localFlags, p[0]);
      break;
    case EFFECT_GROUND: {
      const u32 file = AvCharEffectModelFile(p[1]);
      const u32 plane = p[4] & 0xFFFF;
      const float scale = float((p[4] >> 16) & 0xFF) / 100.0f;
      Coord3f at = {AvFloatOfWord(p[2]), AvFloatOfWord(p[3]), 0};
      if (MapIsCreated())
        at.z = MapGetAltitude({at.x, at.y, plane, 0}, 0);
      PlayEffectModelAt(file, at, scale, 0, p[4] >> 24);
      break;
    }
    case EFFECT_STAT_CHANGE: {
      const u32 source = p[0], stat = p[1], flags = p[5];
      const float amount = AvFloatOfWord(p[2]), step = AvFloatOfWord(p[3]);
      if (!StatKnown(stat, m_agent))
        break;
      CCharData* from = AvCharFindView(source);
      const u32 ghostFlags = (IsLocal() || (from && from->IsLocal())) ? 0x4 : 0;
      if (stat == AV_CHAR_STAT_ENERGY) {
        if (!(flags & 0x1))
          m_dataVisible.stats[AV_CHAR_STAT_ENERGY].AdvanceShown(step);
        PlayEffectModel(ENERGY_MODEL, localFlags, 0);
        break;
      }
      u32 model = 0;
      if (amount > 0) {
        model = ENERGY_MODEL;
      } else if (amount < 0) {
        EnterStance();
        if (ManagerIsActive() && !(m_viewFlags & CHAR_VIEW_HIT_FLASH))
          StartHitFlash();
        model = WOUND_MODEL;
      }
      if (!(flags & 0x1))
        ShowDamage(source, amount, step, p[4], amount > 0 ? DAMAGE_QUIET : 0);
      PlayEffectModel(model, ghostFlags, 0);
      break;
    }
    case EFFECT_STAT_RATES:
      if (StatKnown(p[0], m_agent)) {
        m_dataVisible.stats[p[0]].rate = AvFloatOfWord(p[2]);
        m_dataVisible.stats[p[0]].value = AvFloatOfWord(p[1]);
      }
      break;
    case EFFECT_NUMBER:
      PostFloatValue(s32(p[1]), m_agent, 1);
      break;
    case EFFECT_STAT_MAX:
      if (StatKnown(p[0], m_agent)) {
        CharStat& s = m_dataVisible.stats[p[0]];
        if (IsDead())
          s.maximum = p[1];
        else
          s.SetMax(p[1]);
        if (AvMapGetKind() == 0)
          s.current = 1.0f;
      }
      break;
    case EFFECT_STAT_DRAIN:
      if (StatKnown(p[0], m_agent))
        m_dataVisible.stats[p[0]].currentRate = AvFloatOfWord(p[1]);
      break;
    case EFFECT_STAT_ADVANCE:
      ASSERTMSG(p[0] == AV_CHAR_STAT_ENERGY, "stat == AV_CHAR_STAT_ENERGY");
      m_dataVisible.stats[AV_CHAR_STAT_ENERGY].AdvanceShown(AvFloatOfWord(p[1]));
      break;
    case EFFECT_STATUS:
    case EFFECT_STATUS_QUIET:
      ApplyStatus(p[0]);
      break;
    case EFFECT_KNOCKDOWN:
      Knockdown(AvFloatOfWord(p[0]));
      break;
    default:
      break;
  }
  FreeEffect(effect);
}

void CCharData::ShowDamage(u32 source, float amount, float step, u32 skill, u32 flags) {
  const bool observer = IsLocal() && MissionCliIsObserver();
  CCharData* from = AvCharFindView(source);
  const bool shown = (m_viewFlags & CHAR_VIEW_OWN) || (from && (from->m_viewFlags & CHAR_VIEW_OWN)) ||
                     observer;
  if (shown) {
    const s32 n = s32(std::lround(double(amount) *
                                  double(m_dataVisible.stats[AV_CHAR_STAT_HEALTH].maximum)));
    const bool gain = (flags & DAMAGE_QUIET) != 0;
    const u32 colour = gain                                ? COLOUR_GAIN
                       : (!observer && m_allegiance == 3) ? COLOUR_HOSTILE
                                                          : COLOUR_DAMAGE;
    if (!(n > 0 || (n == 0 && gain)) && (observer || colour == COLOUR_DAMAGE)) {
      UiMsgAgentDamageNumber msg{u32(-n), skill};
      FrameBroadcastMessage(UI_MSG_AGENT_DAMAGE_NUMBER, &msg, nullptr);
    }
    // The number's category word carries its colour.
    if (m_detailLevel != 0) {
      if (skill && skill < SKILLS)
        PostFloatSkill(skill, n, source, colour);
      else
        PostFloatValue(n, source, colour);
    } else if (!observer && colour == COLOUR_DAMAGE) {
      UiMsgAgentHitFlash msg{COLOUR_DAMAGE, 1};
      FrameBroadcastMessage(UI_MSG_AGENT_HIT_FLASH, &msg, nullptr);
    }
  }
  if (!IsDead())
    m_dataVisible.stats[AV_CHAR_STAT_HEALTH].AdvanceShown(step);
}

void CCharData::ApplyStatus(u32 s) {
  u32& status = m_dataVisible.status;
  const u32 o = status;
  if (s == o)
    return;
  const u32 diff = s ^ o;
  const u32 changed = diff & AV_CHAR_STATUS_UI_MASK;
  auto copy = [&](u32 bits) { status = (status & ~bits) | (s & bits); };
  if ((diff & 0x4) && m_model) {
    if (s & 0x4)
      ModelAddEffect(m_model, 3);
    else
      ModelRemoveEffect(m_model, 3);
  }
  if (diff & CHAR_STATUS_DEAD)
    SetDead(s);
  if (diff & 0x1000) {
    copy(0x1000);
    if (s & 0x1000)
      PlayAnimation(14);
    else if (!(m_viewFlags & CHAR_VIEW_POSE))
      PlayAnimation(16);
  }
  if (diff & 0x2000) {
    copy(0x2000);
    PlayAnimation((s & 0x2000) ? 10 : 11);
  }
  if (diff & 0x4000) {
    copy(0x4000);
    PlayAnimation((s & 0x4000) ? 8 : 9);
  }
  if (diff & CHAR_STATUS_FORM_BITS) {
    copy(CHAR_STATUS_FORM_BITS);
    if (m_equip.ShowWeaponForm(Body(), m_links) && (m_animation == 2 || m_animation == 3))
      PlayStandingAnimation();
    m_equip.ShowHandModel(Body(), m_links);
  }
  if (diff & CHAR_STATUS_HAND_MODEL) {
    copy(CHAR_STATUS_HAND_MODEL);
    m_equip.ShowHandModel(Body(), m_links);
  }
  if (diff & 0x200) {
    copy(0x200);
    if (s & 0x200)
      LinkObjectAdd(6, 0, STATUS_PROP, 1.0f, LINK_ONCE | LINK_UNLOADED);
    else
      LinkObjectRemove(6, 0);
  }
  status = s;
  if (changed) {
    const u32 msg[3] = {m_agent, s & AV_CHAR_STATUS_UI_MASK, changed};
    FrameBroadcastMessage(UI_MSG_AGENT_STATUS_CHANGED, const_cast<u32*>(msg), nullptr);
  }
}

void CCharData::SetDead(u32 s) {
  const bool dead = (s & CHAR_STATUS_DEAD) != 0;
  ASSERTMSG(dead != ((m_dataVisible.status & CHAR_STATUS_DEAD) != 0),
            "(status & CHAR_STATUS_DEAD) != m_dataVisible.TestStatus(CHAR_STATUS_DEAD)");
  if (dead) {
    m_dataVisible.status |= CHAR_STATUS_DEAD;
    for (CharStat& stat : m_dataVisible.stats) {
      stat.current = 0;
      stat.currentRate = 0;
    }
    if (m_allegiance != 1)
      IAvSelectOnAgentLeaving(m_agent, false);
    LinkObjectRemoveAll(false, 1);
    if (m_viewFlags & CHAR_VIEW_HIT_FLASH) {
      m_viewFlags &= ~CHAR_VIEW_HIT_FLASH;
      if (m_model)
        ModelRemoveEffect(m_model, 8);
    }
    if (!m_playerId) {
      SetHandItems(0, m_equip.m_offItem);
      SetHandItems(0, 0);
      if (!m_equip.FormActive(m_dataVisible.status)) {
        for (u32 slot = 0; slot < 2; ++slot) {
          if (m_composite)
            CompositeSetSlotItem(m_composite, slot, 0, 0);
          if (m_transformComposite)
            CompositeSetSlotItem(m_transformComposite, slot, 0, 0);
        }
      }
      m_equip.ShowHandModel(Body(), m_links);
    }
    AvCharReleaseCarriedItems(m_agent);
    m_animState &= ~CHAR_ANIM_BUSY;
    m_viewFlags |= CHAR_VIEW_DEATH_DUE;
    if (Ghost* water = GhostFindByAgent(m_agent))
      GhostEnd(water, 0);
    m_equip.ShowWeaponForm(Body(), m_links);
    return;
  }
  m_dataVisible.status &= ~CHAR_STATUS_DEAD;
  if (m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown() != 0)
    AvLogAgent(2, CharCliAgentGetName(m_agent), u"Health non-zero on resurrect");
  m_viewFlags &= ~(CHAR_VIEW_DEATH_DUE | CHAR_VIEW_DEAD);
  if (!m_playerId) {
    if (const u32 main = CharCliAgentGetAppearanceValue(m_agent, 0))
      EquipItem(0, main);
    if (const u32 off = CharCliAgentGetAppearanceValue(m_agent, 1))
      EquipItem(1, off);
  }
  const u32 category = AvMapGetMissionCategory();
  if (m_playerId && (category == 3 || category == 19))
    LinkObjectAdd(2, 0, MAP_TYPE_PROP, 1.0f, LINK_ONCE | LINK_UNLOADED);
  SetAlignToGround(false);
  ManagerApplyNameFilters(this);
  ApplyNameColour();
  if (m_shadow)
    ShadowSetFade(m_shadow, 0);
  PlayAnimation(34);
  if (IsLocal())
    FrameBroadcastMessage(UI_MSG_LOCAL_RESURRECTED, nullptr, nullptr);
  RefreshNameplate(m_flags, m_flags, true);
  IAvSelectOnAgentChanged(m_agent);
  m_equip.ShowWeaponForm(Body(), m_links);
}

void CCharData::SetMark(u32 value) {
  for (EffectChar* e = m_effectQueue.Tail(); e; e = m_effectQueue.Prev(e)) {
    if (e->code == EFFECT_MARK) {
      FreeEffect(e);
      break;
    }
  }
  if (value) {
    QueueEffect(EFFECT_MARK)->params[0] = value;
    return;
  }
  m_mark = 0;
  UiMsgAgentMark msg{m_agent, 0};
  FrameBroadcastMessage(UI_MSG_AGENT_MARK_CHANGED, &msg, nullptr);
}

void CCharData::Knockdown(float d) {
  if (m_animation < CHAR_ANIMATIONS && CharAnimGetRow(m_animation).priority > 513)
    return;
  AnimationSet* set = CurrentSet();
  const AnimResolution fall = set ? Resolve(set, m_equip.m_weaponKind, 56) : AnimResolution{};
  const AnimResolution up = set ? Resolve(set, m_equip.m_weaponKind, 58) : AnimResolution{};
  if (!fall.found || !up.found || !m_model) {
    PlayAnimationTimed(58, d);
    return;
  }
  float e = AvSeqLength(m_model, s32(fall.index));
  float g = AvSeqLength(m_model, s32(up.index));
  if (e + g > d && e + g > 0) {
    const float scale = d / (e + g);
    e *= scale;
    g *= scale;
  }
  if (!(m_animState & CHAR_ANIM_KNOCKDOWN) || (m_animation != 56 && m_animation != 57))
    PlayResolved(56, fall.code, s32(fall.index), e);
  else
    CancelTrigger(TRIGGER_TYPE_KNOCKDOWN_END);
  AddTrigger(d - g, TRIGGER_TYPE_KNOCKDOWN_END, AsWord(g), 0);
}

// ---- setters that queue what shows the change ----

void CCharData::QueueStatChange(u32 source, float amount, u32 skill, u32 flags) {
  float delta = 0;
  if (!(flags & DAMAGE_QUIET) && m_data) {
    CharStat& s = m_data->stats[AV_CHAR_STAT_HEALTH];
    const StatStep step = StatStepClamped(s.Shown(), amount);
    s.current = step.result;
    delta = step.delta;
  }
  EffectChar* e = QueueEffect(EFFECT_DAMAGE);
  e->params[0] = source;
  e->params[1] = AsWord(amount);
  e->params[2] = AsWord(delta);
  e->params[3] = skill;
  e->params[4] = flags;
}

void CCharData::SetStatValue(u32 source, u32 stat, float amount, u32 skill, u32 flags) {
  if (!StatKnown(stat, m_agent))
    return;
  float delta = 0;
  if (!(flags & 0x1) && m_data) {
    CharStat& s = m_data->stats[stat];
    const StatStep step = StatStepClamped(s.Shown(), amount);
    s.current = step.result;
    delta = step.delta;
  }
  EffectChar* e = QueueEffect(EFFECT_STAT_CHANGE);
  e->params[0] = source;
  e->params[1] = stat;
  e->params[2] = AsWord(amount);
  e->params[3] = AsWord(delta);
  e->params[4] = skill;
  e->params[5] = flags;
}

void CCharData::SetStatRates(u32 stat, float value, float rate) {
  if (!StatKnown(stat, m_agent))
    return;
  if (m_data) {
    m_data->stats[stat].value = value;
    m_data->stats[stat].rate = rate;
  }
  EffectChar* e = QueueEffect(EFFECT_STAT_RATES);
  e->params[0] = stat;
  e->params[1] = AsWord(value);
  e->params[2] = AsWord(rate);
}

void CCharData::SetStatCurrent(u32 stat, float current) {
  if (!StatKnown(stat, m_agent))
    return;
  if (m_data)
    m_data->stats[stat].current = current;
  m_dataVisible.stats[stat].current = current;
}

void CCharData::SetStatMax(u32 stat, u32 maximum) {
  if (!StatKnown(stat, m_agent))
    return;
  if (m_data) {
    CharStat& s = m_data->stats[stat];
    if (IsDead())
      s.maximum = maximum;
    else
      s.SetMax(maximum);
    if (AvMapGetKind() == 0)
      s.current = 1.0f;
  }
  if (m_dataVisible.stats[stat].maximum == 0)
    m_dataVisible.stats[stat].maximum = maximum;
  EffectChar* e = QueueEffect(EFFECT_STAT_MAX);
  e->params[0] = stat;
  e->params[1] = maximum;
}

void CCharData::SetStatDrain(u32 stat, float rate) {
  if (!StatKnown(stat, m_agent))
    return;
  if (m_data)
    m_data->stats[stat].currentRate = rate;
  EffectChar* e = QueueEffect(EFFECT_STAT_DRAIN);
  e->params[0] = stat;
  e->params[1] = AsWord(rate);
}

void CCharData::SetEnergyRegen(u32 stat, float step) {
  ASSERTMSG(stat == AV_CHAR_STAT_ENERGY, "stat == AV_CHAR_STAT_ENERGY");
  if (m_data)
    m_data->stats[AV_CHAR_STAT_ENERGY].AdvanceShown(step);
  EffectChar* e = QueueEffect(EFFECT_STAT_ADVANCE);
  e->params[0] = AV_CHAR_STAT_ENERGY;
  e->params[1] = AsWord(step);
}

namespace {

void ZeroCurrents(CharViewData* data) {
  for (CharStat& s : data->stats) {
    s.current = 0;
    s.currentRate = 0;
  }
}

}  // namespace

void CCharData::SetStatus(u32 status) {
  if (m_data) {
    m_data->status = status;
    if (status & CHAR_STATUS_DEAD)
      ZeroCurrents(m_data);
  }
  QueueEffect(EFFECT_STATUS)->params[0] = status;
  const bool dead = (status & CHAR_STATUS_DEAD) != 0;
  if (dead != IsDead()) {
    if (dead)
      m_viewFlags |= CHAR_VIEW_DEAD;
    else
      m_viewFlags &= ~CHAR_VIEW_DEAD;
    SetAlignToGround(dead);
  }
}

void CCharData::SetStatusQuiet(u32 status) {
  if (m_data) {
    if ((status & CHAR_STATUS_DEAD) && !(m_data->status & CHAR_STATUS_DEAD))
      ZeroCurrents(m_data);
    m_data->status = status;
  }
  QueueEffect(EFFECT_STATUS_QUIET)->params[0] = status;
}

void CCharData::SetLevelEffect(u32 level) {
  if (m_data)
    m_data->level = u8(level);
  QueueEffect(EFFECT_LEVEL)->params[0] = level;
}

}  // namespace IAgentView
