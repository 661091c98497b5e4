#include "game/agentview/avapi.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"

using IAgentView::CCharData;

namespace {

CCharData* View(u32 agent) { return IAgentView::AvCharFindView(agent); }

void ReportOf(const CharViewData& d, u32 stat, CharStatReport* out) {
  const CharStat& s = d.stats[stat];
  out->fraction = std::clamp(s.Shown(), 0.0f, 1.0f);
  out->maximum = s.maximum;
  out->currentRate = s.currentRate;
  out->value = std::max(s.value, 0.0f);
  out->status = d.status;
  if (d.status & CHAR_STATUS_DEAD) {
    out->fraction = 0;
    out->currentRate = 0;
    out->value = 1.0f;
  }
}

void GetStat(u32 agent, u32 stat, CharStatReport* out) {
  ASSERTMSG(out, "stat");
  if (!out)
    return;
  if (CCharData* v = View(agent))
    ReportOf(v->m_dataVisible, stat, out);
  else
    AvCharDataGetStat(agent, stat, out);
}

CAgentData* Required(u32 agent) {
  CAgentData* view = ManagerFindAgent(agent);
  ASSERTMSG(view, "ptr");
  return view;
}

}  // namespace

void AvCharSetModelHidden(u32 agent, bool hidden) {
  if (CCharData* v = View(agent))
    v->SetHidden(!hidden);
}

s32 AvCharPlaySequence(u32 agent, u32 sequence, bool looped, u32 variant) {
  CCharData* v = View(agent);
  return v ? v->PlayCinematicSequence(sequence, looped, variant) : 0;
}

void AvCharStopSequence(u32 agent) {
  if (CCharData* v = View(agent))
    v->StopCinematicSequence();
}

bool AvCharLoadSequence(u32 agent, u32 sequence, bool once) {
  CCharData* v = View(agent);
  return v && v->LoadSequence(sequence, once);
}

bool AvCharStopModelSequence(u32 agent, u32 sequence) {
  CCharData* v = View(agent);
  if (v)
    v->StopSequence(sequence);
  return v != nullptr;
}

bool AvCharSetSequenceSpeed(u32 agent, u32 sequence, float speed) {
  CCharData* v = View(agent);
  if (v)
    v->SetSequenceSpeed(sequence, speed);
  return v != nullptr;
}

void AvCharCloneAppearance(u32 agent, HModel* model, HComposite* composite) {
  *model = nullptr;
  *composite = nullptr;
  if (CCharData* v = View(agent))
    v->CloneAppearance(model, composite);
}

u32 AvCharGetMark(u32 agent) {
  CCharData* v = View(agent);
  ASSERTMSG(v, "agentPtr");
  return v ? v->m_mark : 0;
}

void AvCharGetEnergy(u32 agent, CharStatReport* stat) { GetStat(agent, AV_CHAR_STAT_ENERGY, stat); }
void AvCharGetHealth(u32 agent, CharStatReport* stat) { GetStat(agent, AV_CHAR_STAT_HEALTH, stat); }

u32 AvCharGetLevel(u32 agent) {
  if (CCharData* v = View(agent))
    return v->m_dataVisible.level;
  return AvCharDataGetLevel(agent);
}

u32 AvCharGetPlayerId(u32 agent) {
  CCharData* v = View(agent);
  return v ? v->m_playerId : 0;
}

u32 AvCharGetLinkedChar(u32 agent, u32* out) {
  CCharData* v = View(agent);
  const u32 linked = v ? v->m_playerId : 0;
  if (out)
    *out = linked;
  return linked;
}

bool AvCharHasLink(u32 agent) {
  return AvCharGetLinkedChar(agent) != 0;
}

void AvCharGetModels(u32 agent, HModel* first, HComposite* second) {
  ASSERTMSG(first && second, "first && second");
  if (!first || !second)
    return;
  AvCharCloneAppearance(agent, first, second);
}

void AvCharGetProfessions(u32 agent, u32* primary, u32* secondary) {
  if (CCharData* v = View(agent)) {
    *primary = v->m_dataVisible.primary;
    *secondary = v->m_dataVisible.secondary;
    return;
  }
  *primary = AvCharDataGetProfession(agent, 0);
  *secondary = AvCharDataGetProfession(agent, 1);
}

u32 AvCharGetAllegiance(u32 agent) {
  CCharData* v = View(agent);
  return v ? v->m_allegiance : AV_ALLEGIANCE_NONE;
}

u32 AvCharGetStatusFlags(u32 agent) {
  if (CCharData* v = View(agent))
    return v->m_dataVisible.status;
  return AvCharDataGetStatus(agent);
}

u32 AvCharGetComboState(u32 agent) {
  CCharData* v = View(agent);
  return v ? v->m_mark : 0;
}

u32 AvCharGetNameplateStyle(u32 agent) {
  CCharData* v = View(agent);
  return v ? v->m_nameplateStyle : 0;
}

void AvCharSetNameplateStyle(u32 agent, u32 style) {
  if (CCharData* v = View(agent))
    v->m_nameplateStyle = u8(style);
}

u32 AvCharGetTeam(u32 agent) {
  CCharData* v = View(agent);
  ASSERTMSG(v, "agentPtr");
  return v ? v->m_dataVisible.team : 0;
}

u32 AvCharGetVisualByte5(u32 agent) {
  CCharData* v = View(agent);
  return v ? v->m_dataVisible.team : 0;
}

bool AvCharIsSpirit(u32 agent) {
  CCharData* v = View(agent);
  if (!v)
    return false;
  const CharClassRecord* cls = CharCliGetClassRecord(v->m_classId);
  return cls && (cls->flags & CHAR_CLASS_FLAG_SPIRIT);
}

bool AvCharIsPlayer(u32 agent) {
  CCharData* v = View(agent);
  return v && v->m_playerId != 0;
}

bool AvCharIsKnown(u32 agent) { return View(agent) || AvCharDataExists(agent); }

void AvCharRebuildComposite(u32 agent, u32) {
  if (CCharData* v = View(agent))
    v->RebuildComposite();
}

void AvCharSetOverheadMarker(u32 agent, u32 marker) {
  if (CCharData* v = View(agent))
    v->SetOverheadMarker(marker);
}

void AvCharClearOverheadMarker(u32 agent) {
  if (CCharData* v = View(agent))
    v->ClearOverheadMarker();
}

void AvCharSetMark(u32 agent, u32 value) {
  if (CCharData* v = View(agent))
    v->m_mark = static_cast<u8>(value);
}

u32 AvCharSetGlow(u32 agent, u32 glow) {
  CCharData* v = View(agent);
  if (!v)
    return 0;
  v->SetGlow(glow);
  return 1;
}

static void SetGuild(u32 agent, u32 guild, bool compare) {
  CCharData* v = View(agent);
  CharViewData* d = AvCharDataGet(agent);
  const bool changed = d && d->guildId != static_cast<u16>(guild);
  AvCharDataSetGuildId(agent, guild);
  if (!v)
    return;
  v->m_dataVisible.guildId = static_cast<u16>(guild);
  if (changed || !compare)
    v->RefreshTeamColour();
}

void AvCharSetGuildId(u32 agent, u32 guild) { SetGuild(agent, guild, true); }

void AvCharSetGuildIdQuiet(u32 agent, u32 guild) {
  if (View(agent))
    SetGuild(agent, guild, false);
}

void AvCharSetLevel(u32 agent, u32 level) {
  AvCharDataSetLevel(agent, level);
  if (CCharData* v = View(agent))
    v->m_dataVisible.level = static_cast<u8>(level);
}

void AvCharSetProfessions(u32 agent, u32 primary, u32 secondary) {
  ASSERTMSG(agent, "agent");
  AvCharDataSetProfessions(agent, primary, secondary);
  if (CCharData* v = View(agent)) {
    v->m_dataVisible.primary = static_cast<u8>(primary);
    v->m_dataVisible.secondary = static_cast<u8>(secondary);
  }
}

void AvCharSetStatCurrent(u32 agent, u32 stat, float value) {
  ASSERTMSG(agent, "agent");
  AvCharDataSetStatCurrent(agent, stat, value);
  if (CCharData* v = View(agent); v && stat < 2)
    v->m_dataVisible.stats[stat].current = value;
}

void AvCharSetTeam(u32 agent, u32 team) {
  ASSERTMSG(agent, "agent");
  CharViewData* d = AvCharDataGet(agent);
  const bool changed = d && d->team != static_cast<u8>(team);
  AvCharDataSetTeam(agent, team);
  CCharData* v = View(agent);
  if (!v) {
    IAvSelectOnAgentChanged(agent);
    return;
  }
  v->m_dataVisible.team = static_cast<u8>(team);
  if (changed)
    v->RefreshTeamColour();
}

void AvCharSetPose(u32 agent, u32 pose) {
  ASSERTMSG(agent, "agent");
  AvCharDataSetPose(agent, pose);
  if (CCharData* v = View(agent))
    v->m_dataVisible.pose = static_cast<u8>(pose);
}

// A character the server named whose view was refused (its class has no
// record, which the view logged then) has nothing to change.
void AvCharSetTransform(u32 agent, u32 modelId) {
  if (CCharData* v = View(agent))
    v->SetTransform(modelId);
}

void AvCharClearTransform(u32 agent) {
  if (CCharData* v = View(agent))
    v->ClearTransform();
}

void AvCreatePendingCharData(u32 agent) { AvCharDataReset(agent); }

u32 AvCharSetOpacity(u32 agent, float opacity, u32 milliseconds) {
  CCharData* v = View(agent);
  if (!v)
    return 0;
  v->SetOpacity(opacity, milliseconds);
  return 1;
}

void AvCharRefreshPartyLink(u32 agent) {
  if (AvMapGetKind() == 0)
    return;
  if (CCharData* v = View(agent))
    v->RefreshPartyLink();
}

void AvCharRefreshAllPartyLinks() {
  if (AvMapGetKind() == 0)
    return;
  TArray<u32> agents;
  ManagerForEachAgent(AV_KIND_CHAR, &agents);
  for (u32 agent : agents)
    if (CCharData* v = View(agent))
      v->RefreshPartyLink();
}

CCharData* AvCharFind(u32 agent) { return View(agent); }

// ---- views of any kind ----

u32 AvGetKind(u32 agent) {
  CAgentData* view = ManagerFindAgent(agent);
  return view ? view->m_kind : 0;
}

void AvGetPosition(Coord3f* out, u32 agent) {
  CAgentData* view = Required(agent);
  *out = view ? view->m_position : Coord3f{0, 0, 0};
}

void AvGetFacing(float out[2], u32 agent) {
  CAgentData* view = Required(agent);
  out[0] = view ? view->m_facing[0] : 1.0f;
  out[1] = view ? view->m_facing[1] : 0.0f;
}

float AvGetHeight(u32 agent) {
  CAgentData* view = Required(agent);
  return view ? view->Height() : 0.0f;
}

void AvGetVelocity(Coord3f* out, u32 agent) {
  CAgentData* view = Required(agent);
  if (view)
    view->GetVelocity(out);
  else
    *out = {0, 0, 0};
}

void AvGetMotionVector(float out[3], u32 agent) {
  out[0] = out[1] = out[2] = 0.0f;
  if (CAgentData* view = ManagerFindAgent(agent)) {
    Coord3f v;
    view->GetVelocity(&v);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
  }
}

bool AvAgentTestFilter(u32 agent, u32 filter) {
  CAgentData* view = ManagerFindAgent(agent);
  float penalty = 0;
  return view && view->TestFilter(filter, &penalty);
}

bool AvValidate(u32 agent) { return ManagerFindAgent(agent) && AgentExists(agent); }

void AvSetDetailLimit(u32 agent, u8 limit) {
  if (CAgentData* view = Required(agent))
    view->SetDetailLimit(limit);
}

void AvForEachAgent(u32 filter, TArray<u32>* out) { ManagerForEachAgent(filter, out); }

void AvForEachAgentInRange(const float rect[4], u32 filter, TArray<u32>* out) {
  ManagerForEachAgentInRange(rect, filter, out);
}

u32 AvPickAgentAtPoint(u32 filter, const float screen[2]) {
  CAgentData* view = ManagerPickAgent(filter, screen);
  return view ? view->m_agent : 0;
}

void AvSetNameFilter(u32 filter) { ManagerSetNameFilter(filter); }
void AvSetNearNameFilter(u32 filter) { ManagerSetNearNameFilter(filter); }

void AvHideMarkers() { AvSuspend(); }
void AvShowMarkers() { AvResume(); }

// ---- the queueing wrappers ----

namespace {

u32 Word(float f) {
  u32 w;
  std::memcpy(&w, &f, sizeof(w));
  return w;
}

// The action on the agent's view, or null without one.
IAgentView::ActionChar* Action(u32 agent, u32 code) {
  CCharData* v = View(agent);
  return v ? v->QueueAction(code) : nullptr;
}

IAgentView::EffectChar* Effect(u32 agent, u32 code) {
  CCharData* v = View(agent);
  return v ? v->QueueEffect(code) : nullptr;
}

void Params(IAgentView::ActionChar* a, std::initializer_list<u32> values) {
  if (!a)
    return;
  u32 i = 0;
  for (u32 v : values)
    a->params[i++] = v;
}

void Params(IAgentView::EffectChar* e, std::initializer_list<u32> values) {
  if (!e)
    return;
  u32 i = 0;
  for (u32 v : values)
    e->params[i++] = v;
}

}  // namespace

void AvCharQueueAction0(u32 agent) { Action(agent, ACTION_HIT); }
void AvCharQueueAction1(u32 agent) { Action(agent, ACTION_HIT_LATE); }
void AvCharQueueAction2(u32 agent) { Action(agent, ACTION_ATTACK_STOP); }

void AvCharQueueAction3(u32 agent, u32 source, u32 value) {
  // The queue takes the pending marker into parameter 3 and clears the
  // last-action record.
  if (IAgentView::ActionChar* a = Action(agent, ACTION_ATTACK)) {
    a->params[0] = source;
    a->params[1] = 0;
    a->params[2] = value;
  }
}

void AvCharQueueAction5(u32 agent, u32 code, u32 flags, u32 variant) {
  Params(Action(agent, ACTION_EMOTE), {code, flags, variant});
}
void AvCharQueueAction6(u32 agent, u32 value, u32 modifier) {
  Params(Action(agent, ACTION_GESTURE), {value, modifier});
}
void AvCharQueueAction7(u32 agent, u32 code, u32 tier) {
  Params(Action(agent, ACTION_PLAY_TIERED), {code, tier});
}
void AvCharQueueAction8(u32 agent, u32 code, u32 index) {
  Params(Action(agent, ACTION_PLAY_INDEXED), {code, index});
}

void AvCharQueueAction9(u32 agent, u32 hand, u32 item) {
  if (CCharData* v = View(agent))
    Params(v->QueueAction(ACTION_EQUIP), {hand, item});
}

void AvCharQueueAction11(u32 agent, u32 key, float seconds, u32 effect, float x, float y,
                         u32 plane) {
  Params(Action(agent, ACTION_LAUNCH), {key, Word(seconds), effect, Word(x), Word(y), plane});
}
void AvCharQueueAction12(u32 agent, u32 key, u32 value) {
  Params(Action(agent, ACTION_PROJECTILE_HIT), {key, value});
}
void AvCharQueueAction13(u32 agent, u32 value) { Params(Action(agent, ACTION_PICK_UP), {value}); }
void AvCharQueueAction15(u32 agent) { Action(agent, ACTION_REFRESH_COMPOSITE); }
void AvCharQueueAction17(u32 agent) { Action(agent, ACTION_SKILL_HIT); }
void AvCharQueueAction18(u32 agent) { Action(agent, ACTION_SKILL_HIT_LATE); }
void AvCharQueueAction19(u32 agent) { Action(agent, ACTION_ATTACK_INTERRUPT); }

void AvCharQueueAction21(u32 agent, u32 source, u32 skill) {
  if (IAgentView::ActionChar* a = Action(agent, ACTION_SKILL_USE)) {
    a->params[0] = source;
    a->params[1] = 0;
    a->params[2] = skill;
  }
}

void AvCharQueueAction22(u32 agent) { Action(agent, ACTION_SKILL_EXECUTE); }
void AvCharQueueAction23(u32 agent) { Action(agent, ACTION_SKILL_INTERRUPT); }
void AvCharQueueAction24(u32 agent, float seconds) {
  Params(Action(agent, ACTION_SET_CAST_TIME), {Word(seconds)});
}
void AvCharQueueAction25(u32 agent, u32 source, u32 skill) {
  Params(Action(agent, ACTION_SKILL_CAST), {source, skill});
}

void AvCharQueueAction27(u32 agent, u32 hand) {
  if (CCharData* v = View(agent))
    Params(v->QueueAction(ACTION_UNEQUIP), {hand});
}

void AvCharQueueEffect0(u32 agent, u32 aura, u32 on) { Params(Effect(agent, EFFECT_AURA), {aura, on}); }
void AvCharQueueEffect1(u32 agent) { Effect(agent, EFFECT_PULSE); }
void AvCharQueueEffect4(u32 agent, u32 value) { Params(Effect(agent, EFFECT_TEXT_GAIN), {value}); }
void AvCharQueueEffect5(u32 agent, u32 colour, u32 value) {
  Params(Effect(agent, EFFECT_TEXT_VALUE), {colour, value});
}
void AvCharQueueEffect7(u32 agent, u32 source, u32 grade) {
  Params(Effect(agent, EFFECT_STRIKE), {source, grade});
}
void AvCharQueueEffect8(u32 agent, u32 allegiance) {
  Params(Effect(agent, EFFECT_ALLEGIANCE), {allegiance});
}
void AvCharQueueEffect9(u32 agent, u32 source, u32 effect) {
  Params(Effect(agent, EFFECT_MODEL), {source, effect});
}
void AvCharQueueEffect13(u32 agent, u32 value, u32 amount) {
  Params(Effect(agent, EFFECT_NUMBER), {value, amount});
}
void AvCharQueueEffect19(u32 agent, float seconds) {
  Params(Effect(agent, EFFECT_KNOCKDOWN), {Word(seconds)});
}

void AvCharQueueGroundEffect(u32 value, u32 effect, float x, float y, u32 plane, u32 scale,
                             u32 ghostParam) {
  CCharData* global = IAgentView::AvCharGlobalView();
  if (!global)
    return;
  const u32 packed = (plane & 0xFFFF) | (std::min<u32>(scale, 255) << 16) | ((ghostParam & 0xFF) << 24);
  Params(global->QueueEffect(EFFECT_GROUND), {value, effect, Word(x), Word(y), packed});
  // The manager never updates the global view: a free effect shows now.
  global->RunFreeEffects();
}

void AvCharMarkValueChanged(u32 agent) {
  if (View(agent))
    AvCharSetNextAttackMarker();
}

void AvRunWhenIdle(void (*callback)()) { AvCharQueueIdleCallback(callback); }

void AvCharSetAttackSpeed(u32 agent, float interval, float modifier) {
  if (CCharData* v = View(agent))
    v->SetAttackSpeed(interval, modifier);
}

void AvCharResetWeaponSet(u32 agent, bool unequip) {
  CCharData* v = View(agent);
  if (!v)
    return;
  for (u32 hand = 0; hand < 2; ++hand) {
    if (unequip) {
      v->QueueAction(ACTION_UNEQUIP)->params[0] = hand;
    } else if (const u32 item = CharCliAgentGetAppearanceValue(agent, hand)) {
      IAgentView::ActionChar* a = v->QueueAction(ACTION_EQUIP);
      a->params[0] = hand;
      a->params[1] = item;
    }
  }
}

// ---- presentation ----

void AvGetNameColor(u32* colour, u32 agent, bool dark) {
  CCharData* v = View(agent);
  if (v && colour)
    *colour = v->GetNameColour(dark);
}

void AvCharSetLipSyncSound(u32 agent, HSound sound) {
  if (CCharData* v = View(agent))
    v->SetLipSyncSound(sound);
}

void AvCharStopLipSync(u32 agent) {
  if (CCharData* v = View(agent))
    v->StopLipSync();
}

void AvCharPlayVoice(u32 agent, const char16_t* sound, u32 flags) {
  if (CCharData* v = View(agent))
    v->PlayVoice(sound, flags);
}

// ---- stats, status and level ----

void AvCharHealthChange(u32 agent, u32 source, float amount, u32 skill, u32 flags) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->QueueStatChange(source, amount, skill, flags);
  else
    AvCharDataHealthChange(agent, source, amount, 0, flags);
}

void AvCharSetStatValue(u32 agent, u32 source, u32 stat, float amount, u32 skill, u32 flags) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatValue(source, stat, amount, skill, flags);
  else
    AvCharDataSetStatValue(agent, source, stat, amount, 0, flags);
}

void AvCharSetStatRates(u32 agent, u32 stat, float value, float rate) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatRates(stat, value, rate);
  else
    AvCharDataSetStatRates(agent, stat, value, rate);
}

void AvCharSetStatMax(u32 agent, u32 stat, u32 maximum) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatMax(stat, maximum);
  else
    AvCharDataSetStatMax(agent, stat, maximum, CharCliGetMapKind());
}

void AvCharSetStatDrain(u32 agent, u32 stat, float rate) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatDrain(stat, rate);
  else
    AvCharDataSetStatDrain(agent, stat, rate);
}

void AvCharSetEnergyRegen(u32 agent, u32 stat, float step) {
  if (CCharData* v = View(agent))
    v->SetEnergyRegen(stat, step);
  else
    AvCharDataSetEnergyRegen(agent, stat, step);
}

void AvCharSetStatus(u32 agent, u32 status) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatus(status);
  else
    AvCharDataSetStatus(agent, status, true);
}

void AvCharSetStatusQuiet(u32 agent, u32 status) {
  ASSERTMSG(agent, "agent");
  if (CCharData* v = View(agent))
    v->SetStatusQuiet(status);
  else
    AvCharDataSetStatus(agent, status, true);
}

void AvCharSetLevelEffect(u32 agent, u32 level) {
  if (CCharData* v = View(agent))
    v->SetLevelEffect(level);
  else
    AvCharSetLevel(agent, level);
}
