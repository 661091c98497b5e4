#include "game/agentview/avchar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/av.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avseq.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"

CharWater CharWaterAt(float height, float waterLevel) {
  return {height > waterLevel, height > waterLevel + 24.0f};
}

bool CharHealthBarChanged(float oldFraction, float newFraction) {
  return std::fabs(newFraction - oldFraction) >= 0.005f || (newFraction == 0 && oldFraction != 0);
}

float CharHealthBarFraction(const CharStat& health) {
  return std::clamp(health.Shown(), 0.0f, 1.0f);
}

namespace IAgentView {

namespace {

constexpr u32 HEALTH_BAR_TEXTURE = 95099;
constexpr u32 POINTER_TEXTURE = 104587;
constexpr u32 MAP_TYPE_PROP = 14930;
constexpr u32 STATUS_PROP = 195371;
constexpr u32 ANIMATION_REBUILT = 6;
constexpr u32 ANIMATION_DEAD = 61;
// A cut-scene's sequence, played once or looped.
constexpr u32 ANIMATION_CINEMATIC = 59, ANIMATION_CINEMATIC_LOOP = 60;

struct ModuleState {
  HGrMaterial material = nullptr;
  HGrModel pointer = nullptr;
  HGrDynaset pointerGeometry = nullptr;
  CCharData* global = nullptr;
};

ModuleState& Mod() {
  static ModuleState s;
  return s;
}

void* Param(u32 value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

HGrMaterial MaterialOfFile(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 0);
  if (!texture)
    return nullptr;
  const u32 op = 1;
  HGrMaterial m = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr,
                                   0x1 | GR_MATERIAL_DISABLE_CULLING, 4);
  HandleClose(texture);
  return m;
}

// The pointer arrow's vertices.
struct PointerVertex {
  float x, y, z, u, v;
};

}  // namespace

CCharData* AvCharFindView(u32 agent) {
  CAgentData* view = ManagerFindAgent(agent);
  return view && view->m_kind == AV_KIND_CHAR ? static_cast<CCharData*>(view) : nullptr;
}

CCharData* AvCharGlobalView() { return Mod().global; }

HGrMaterial IAvCharBarMaterial() { return Mod().material; }

CCharData::CCharData(u32 agent, u32 classId, u32 allegiance, u32 playerId)
    : CAgentData(agent, AV_KIND_CHAR),
      m_classId(classId),
      m_playerId(playerId),
      m_triggerList(static_cast<s32>(offsetof(CTrigger, m_ownerLink))),
      m_allegiance(static_cast<u8>(allegiance)) {
  ASSERTMSG(Mod().material, "s_material");
  ASSERTMSG(Mod().pointer, "s_modelPointer");
  BuildBar();
  if (Mod().pointer)
    m_bar.pointer = GrModelDuplicate(Mod().pointer);
  if (agent == 0)
    return;
  if (playerId && playerId == MissionCliGetPlayerId())
    m_viewFlags |= CHAR_VIEW_OWN;
  BuildComposite();
  const CharClassRecord* cls = CharCliGetClassRecord(classId);
  if (cls && CharCliAppearanceUnpack(6, cls->appearance) == 1)
    m_viewFlags |= CHAR_VIEW_APPEARANCE6;
  m_data = AvCharDataGet(agent);
  if (m_data && m_data->level == AV_CHAR_LEVEL_UNKNOWN && cls)
    m_data->level = static_cast<u8>(std::min<u32>(cls->level, 254));
  if (m_data)
    m_dataVisible = *m_data;
  SetHandItems(0, 0);
  m_skill = 0;
  m_streakClass = 0;
  const u32 status = m_dataVisible.status;
  if ((status & 0x4) && m_model)
    ModelAddEffect(m_model, 3);
  if (status & CHAR_STATUS_DEAD) {
    m_viewFlags |= CHAR_VIEW_DEAD;
    SetAlignToGround(true);
  }
  ApplyNameColour();
  if (status & 0x1000)
    SetPose();
  else
    PlayStandingAnimation();
  if (status & 0x200)
    LinkObjectAdd(6, 0, STATUS_PROP, 1.0f, LINK_ONCE | LINK_UNLOADED);
  RefreshPartyLink();
}

CCharData::~CCharData() {
  ReleasePresentation();
  if (m_agent && !(m_viewFlags & CHAR_VIEW_PARTY))
    AvCharDataReset(m_agent);
  FreeAllActionsAndEffects();
  // A dead character lets the items it carried fall.
  if (m_agent && IsDead())
    AvCharReleaseCarriedItems(m_agent);
  // A player's running animation was announced to the battle music.
  if (m_playerId && (m_animState & 0x2))
    AvMusicForgetAgent(m_agent);
  LeaveStance(false);
  if (m_viewFlags & CHAR_VIEW_DANCER)
    AvCharDancerRemove(m_agent);
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = m_triggerList.Next(t);
    m_triggerList.Unlink(t);
    AvTriggerCancel(t);
    t = next;
  }
  if (m_bodySet)
    AvCharAnimSetRelease(m_bodySet);
  if (m_transformSet)
    AvCharAnimSetRelease(m_transformSet);
  m_links.RemoveAll(Body(), true, LINK_KINDS);
  if (m_composite)
    HandleClose(m_composite);
  if (m_transformComposite)
    HandleClose(m_transformComposite);
  for (HHandle* h : {&m_bar.pointer, &m_bar.bar, &m_bar.dynaset})
    if (*h)
      HandleClose(*h);
}

CharBody CCharData::Body() {
  CharBody b;
  b.agent = m_agent;
  b.name = CharCliAgentGetName(m_agent);
  b.composite = m_composite;
  b.transform = m_transformComposite;
  b.model = m_model;
  b.set = CurrentSet();
  b.status = m_dataVisible.status;
  b.dead = IsDead();
  return b;
}

// ---- life and frame ----

void CCharData::Update(float seconds) {
  CAgentData::Update(seconds);
  if (m_viewFlags & CHAR_VIEW_LOCAL)
    ManagerSetFocusPoint(m_position);
  // Water.
  if (MapIsCreated()) {
    const CharWater w = CharWaterAt(m_position.z, MapGetWaterLevel());
    if (w.deep)
      m_viewFlags |= CHAR_VIEW_DEEP;
    else
      m_viewFlags &= ~CHAR_VIEW_DEEP;
    const bool was = (m_viewFlags & CHAR_VIEW_IN_WATER) != 0;
    if (w.in)
      m_viewFlags |= CHAR_VIEW_IN_WATER;
    else
      m_viewFlags &= ~CHAR_VIEW_IN_WATER;
    if (w.in && !was)
      EnterWater();
    else if (!w.in && was)
      LeaveWater();
  }
  // Effects waiting for nothing show, then the actions advance.
  RunFreeEffects();
  AdvanceQueue();
  UpdateSounds();
  // Movement.
  AgentPoint point{};
  CharMoveInput in{};
  Coord3f velocity;
  GetVelocity(&velocity);
  in.vx = velocity.x, in.vy = velocity.y;
  in.fx = m_facing[0], in.fy = m_facing[1];
  in.status = m_dataVisible.status;
  in.player = m_playerId != 0;
  in.inStance = (m_viewFlags & CHAR_VIEW_STANCE) != 0;
  (void)point;
  const u32 move = ChooseMoveAnimation(in);
  if (move == CHAR_ANIMATION_NONE) {
    if (m_animState & 0x8) {
      PlayStandingAnimation();
      PlayWaterSequence(CHAR_WATER_STAND_SEQUENCE);
    }
  } else {
    if (move != m_animation &&
        (m_animation >= CHAR_ANIMATIONS ||
         CharAnimGetRow(move).priority >= CharAnimGetRow(m_animation).priority)) {
      PlayAnimation(move);
      PlayWaterSequence(CHAR_WATER_MOVE_SEQUENCE);
    }
    if ((m_viewFlags & CHAR_VIEW_OWN) && !ManagerIsObserving())
      AvMarkerGridAdd(m_position.x, m_position.y);
  }
  UpdateLipSync();
  // Opacity.
  if (m_opacity != m_opacityTarget) {
    m_opacity += m_opacityRate * seconds;
    if ((m_opacityRate > 0 && m_opacity > m_opacityTarget) ||
        (m_opacityRate < 0 && m_opacity < m_opacityTarget) || m_opacityRate == 0)
      m_opacity = m_opacityTarget;
    const u8 limit = static_cast<u8>(std::clamp(m_opacity, 0.0f, 1.0f) * 255.0f);
    SetDetailLimit(limit);
    SetKeepDetail(limit < 255);
  }
  // Emote cleanup.
  if ((m_viewFlags & (CHAR_VIEW_PROFESSION_PROP | CHAR_VIEW_DANCER)) && m_animation != 12 &&
      m_animation != 13) {
    if (m_viewFlags & CHAR_VIEW_PROFESSION_PROP) {
      LinkObjectRemove(5, 0);
      LinkObjectRemove(1, 0);
    }
    if (m_viewFlags & CHAR_VIEW_DANCER)
      AvCharDancerRemove(m_agent);
    m_viewFlags &= ~(CHAR_VIEW_PROFESSION_PROP | CHAR_VIEW_DANCER);
  }
  if (IsDead())
    return;
  // Regeneration and the health bar.
  m_dataVisible.stats[AV_CHAR_STAT_ENERGY].Advance(seconds);
  m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Advance(seconds);
  const float fraction = CharHealthBarFraction(m_dataVisible.stats[AV_CHAR_STAT_HEALTH]);
  if (CharHealthBarChanged(m_bar.fraction, fraction)) {
    m_bar.fraction = fraction;
    BuildBar();
  }
}

void CCharData::SetOpacity(float target, u32 milliseconds) {
  m_opacityTarget = target;
  if (milliseconds == 0) {
    m_opacity = target;
    m_opacityRate = 0;
  } else {
    m_opacityRate = (target - m_opacity) / (float(milliseconds) / 1000.0f);
  }
  const u8 limit = static_cast<u8>(std::clamp(m_opacity, 0.0f, 1.0f) * 255.0f);
  SetDetailLimit(limit);
  SetKeepDetail(limit < 255);
}

void CCharData::RefreshPartyLink() {
  const bool before = (m_viewFlags & CHAR_VIEW_PARTY) != 0;
  bool after = false;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  const u32 classFlags = cls ? cls->flags : 0;
  if (AvMapGetKind() == 1) {
    u32 index = 0;
    if (m_playerId)
      after = PartyCliFindPlayer(0, m_playerId, &index);
    else if (classFlags & CHAR_CLASS_FLAG_HENCHMAN)
      after = PartyCliFindHenchman(0, m_agent, &index);
    else if (classFlags & CHAR_CLASS_FLAG_HERO)
      after = PartyCliFindHeroOwner(0, m_agent, &index);
    else
      after = CharCliAgentIsInSet(m_agent);
  } else {
    after = m_playerId != 0 || (classFlags & CHAR_CLASS_FLAG_HENCHMAN);
  }
  if (after)
    m_viewFlags |= CHAR_VIEW_PARTY;
  else
    m_viewFlags &= ~CHAR_VIEW_PARTY;
  if ((m_viewFlags & CHAR_VIEW_STANCE) && before != after) {
    if (after)
      ManagerAlertAddRef();
    else
      ManagerAlertRelease();
  }
}

void CCharData::SetLocal(bool on) {
  if (on)
    m_viewFlags |= CHAR_VIEW_LOCAL;
  else
    m_viewFlags &= ~CHAR_VIEW_LOCAL;
}

void CCharData::SetHidden(bool visible) {
  const bool hidden = (m_viewFlags & CHAR_VIEW_HIDDEN) != 0;
  if (hidden == !visible)
    return;
  if (visible)
    m_viewFlags &= ~CHAR_VIEW_HIDDEN;
  else
    m_viewFlags |= CHAR_VIEW_HIDDEN;
}

// ---- body, equipment and linked objects ----

void CCharData::BuildComposite() {
  m_links.RemoveAll(Body(), true, LINK_KINDS);
  if (m_bodySet) {
    AvCharAnimSetRelease(m_bodySet);
    m_bodySet = nullptr;
  }
  if (m_composite) {
    HandleClose(m_composite);
    m_composite = nullptr;
  }
  const bool controlled = m_agent && m_agent == AvGetControlledAgent();
  const u32 detail =
      controlled || AvMapGetKind() == 1 || PrefGetFlag(82) ? 0 : 1;
  const u32 controlledArg = controlled ? 2 : 0;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  HModel model = nullptr;
  float scale = 1.0f;
  const Coord3f origin = m_position;
  if (const CharDisplayData* display = CharCliAgentGetDisplayData(m_agent); display && m_playerId) {
    m_composite = CompositeCreatePlayer(controlledArg, detail, display->appearance, origin, &model,
                                        &scale);
    for (u32 slot = 0; slot < 5; ++slot) {
      const u32 value = CharCliAgentGetEquipItem(m_agent, slot);
      if (!value)
        continue;
      // Slot 2 may name a model file by the whole value: a model ready at
      // once hangs on the body instead of going into the composite.
      if (slot == 2 && model) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(value, name);
        HModel whole = ModelCreateEx(name, origin, 0, nullptr);
        const bool ready = whole && ModelIsReady(whole);
        if (ready)
          ModelLink(model, ModelGetFileKind(whole), whole, 0);
        if (whole)
          HandleClose(whole);
        if (ready)
          continue;
      }
      CompositeSetItem(m_composite, value & 0xFFFF, CharCliAgentGetEquipColor(m_agent, slot),
                       (value >> 16) ? (value >> 16) : 43);
    }
  } else if (m_playerId && cls) {
    m_composite = CompositeCreatePlayer(controlledArg, detail, cls->appearance, origin, &model,
                                        &scale);
  } else {
    m_composite = CompositeCreateMonsterForAgent(m_agent, m_classId, origin, &model, &scale);
  }
  if (!m_transformModel && model)
    SetModel(model);
  if (model)
    HandleClose(model);
  if (m_model)
    m_bodySet = AvCharAnimSetGet(m_model, cls && (cls->flags & 0x200));
  const u32 category = AvMapGetMissionCategory();
  if (m_playerId && (category == 3 || category == 19))
    LinkObjectAdd(2, 0, MAP_TYPE_PROP, 1.0f, LINK_ONCE | LINK_UNLOADED);
  if (controlled && m_composite)
    CompositeSetControlled(m_composite);
  ASSERTMSG(scale > 0.05f && scale < 20.0f, "scale > 0.05f && scale < 20.0f");
  SetScale(std::clamp(scale, 0.05f, 20.0f), true);
}

void CCharData::RebuildComposite() {
  u32 items[9] = {};
  for (u32 slot = 0; slot < 9; ++slot)
    items[slot] = m_composite ? CompositeGetSlotItemId(m_composite, slot) : 0;
  BuildComposite();
  for (u32 slot = 0; slot < 9; ++slot) {
    if (!m_composite)
      break;
    CompositeSetSlotItem(m_composite, slot, items[slot], 0);
    if (slot < 2 && m_transformComposite)
      CompositeSetSlotItem(m_transformComposite, slot, items[slot], 0);
  }
  RefreshTeamColour();
  PlayAnimation(ANIMATION_REBUILT);
}

void CCharData::EquipItem(u32 slot, u32 item) {
  bool changed = false;
  m_equip.EquipItem(Body(), m_links, slot, item, &changed);
  if (changed && (m_animation == 2 || m_animation == 3))
    PlayStandingAnimation();
}

void CCharData::Unequip(u32 slot) {
  if (m_equip.Unequip(Body(), m_links, slot) && (m_animation == 2 || m_animation == 3))
    PlayStandingAnimation();
}

void CCharData::SetHandItems(u32 mainItem, u32 offItem) {
  if (m_equip.SetHandItems(mainItem, offItem) && (m_animation == 2 || m_animation == 3))
    PlayStandingAnimation();
}

void CCharData::LinkObjectAdd(u32 kind, u32 key, u32 fileId, float scale, u32 flags) {
  m_links.Add(Body(), kind, key, fileId, scale, flags);
}

void CCharData::LinkObjectRemove(u32 kind, u32 key) {
  m_links.Remove(Body(), kind, key, &m_triggerList);
}

void CCharData::LinkObjectRemoveAll(bool immediate, u32 exceptKind) {
  m_links.RemoveAll(Body(), immediate, exceptKind, &m_triggerList);
}

u32 CCharData::GetMaterialFlags(u32 slot) {
  if (m_playerId && m_composite)
    return CharMaterialFlags(CompositeGetItemClassFlags(m_composite, slot));
  return CharMaterialFlags(m_model ? ModelGetGeometryClassFlags(m_model) : 0);
}

void CCharData::SetOverheadMarker(u32 marker) {
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  const u32 file = CharOverheadMarkerFile(ConstNpcBangGet(marker), cls ? cls->flags : 0);
  m_links.RemoveKind(Body(), 3, true, marker, &m_triggerList);
  LinkObjectAdd(3, marker, file, 1.0f, LINK_ONCE | LINK_UNLOADED);
  m_viewFlags |= CHAR_VIEW_MARKER;
  ManagerApplyNameFilters(this);
}

void CCharData::ClearOverheadMarker() {
  m_links.RemoveKind(Body(), 3, false, 0, &m_triggerList);
  m_viewFlags &= ~CHAR_VIEW_MARKER;
  ManagerApplyNameFilters(this);
}

void CCharData::SetGlow(u32 index) {
  m_viewFlags |= CHAR_VIEW_TEAM_COLOUR | CHAR_VIEW_GLOW;
  if (!m_model)
    return;
  const u8* glow = ConstGlowGet(index);
  ModelAddEffect(m_model, 10);
  const float colour[4] = {glow ? glow[4] / 255.0f : 1.0f, glow ? glow[5] / 255.0f : 1.0f,
                           glow ? glow[6] / 255.0f : 1.0f, 1.0f};
  ModelSetMaterialParam(m_model, 0, colour);
}

void CCharData::RefreshTeamColour() {
  if (!(m_flags & AV_FLAG_DRAWN))
    return;
  const bool teamOn = (AvMapGetMissionFlags() & 0x40000) != 0;
  const u32 team = m_dataVisible.team;
  const bool applies = (teamOn && team) || !(m_viewFlags & CHAR_VIEW_HIDDEN);
  const u32 used = applies ? team : 0;
  if (m_playerId) {
    if (!m_composite)
      return;
    CompositeClearEmblem(m_composite);
    if (applies) {
      const u32 index = teamOn ? used : 0;
      if (const u32* tabard = GuildCliGetTabard(m_dataVisible.guildId))
        CompositeSetTabard(m_composite, tabard, index);
      else if (index)
        CompositeSetTeamColor(m_composite, index);
    }
  } else if (m_model) {
    if (used && teamOn) {
      if (!(m_viewFlags & CHAR_VIEW_TEAM_COLOUR)) {
        ModelAddEffect(m_model, 10);
        m_viewFlags |= CHAR_VIEW_TEAM_COLOUR;
      }
      u32 argb = 0;
      ConstColorGetTeamColor(&argb, used);
      const float colour[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                               float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
      ModelSetMaterialParam(m_model, 0, colour);
    } else if ((m_viewFlags & CHAR_VIEW_TEAM_COLOUR) && !(m_viewFlags & CHAR_VIEW_GLOW)) {
      ModelRemoveEffect(m_model, 10);
      m_viewFlags &= ~CHAR_VIEW_TEAM_COLOUR;
    }
  }
  if (IsNameplateShown())
    RefreshNameplate(m_flags, m_flags, true);
}

void CCharData::SetTransform(u32 modelId) {
  m_transformModel = modelId;
  m_links.RemoveAll(Body(), true, LINK_KINDS);
  if (m_transformSet) {
    AvCharAnimSetRelease(m_transformSet);
    m_transformSet = nullptr;
  }
  if (m_transformComposite) {
    HandleClose(m_transformComposite);
    m_transformComposite = nullptr;
  }
  if (m_model && (m_viewFlags & CHAR_VIEW_HIT_FLASH)) {
    ModelRemoveEffect(m_model, 8);
    m_viewFlags &= ~CHAR_VIEW_HIT_FLASH;
  }
  HModel model = nullptr;
  float scale = 1.0f;
  m_transformComposite =
      CompositeCreateMonsterForAgent(m_agent, modelId, m_position, &model, &scale);
  if (model) {
    SetModel(model);
    HandleClose(model);
  }
  if (m_model)
    m_transformSet = AvCharAnimSetGet(m_model, false);
  ASSERTMSG(scale > 0.05f && scale < 20.0f, "scale > 0.05f && scale < 20.0f");
  SetScale(std::clamp(scale, 0.05f, 20.0f), true);
  if (m_transformComposite) {
    if (m_equip.m_mainItem)
      CompositeSetSlotItem(m_transformComposite, 0, m_equip.m_mainItem, 0);
    if (m_equip.m_offItem)
      CompositeSetSlotItem(m_transformComposite, 1, m_equip.m_offItem, 0);
  }
  if (m_transformSet && Resolve(m_transformSet, m_equip.m_weaponKind, 15).found)
    PlayAnimation(15);
  else
    PlayStandingAnimation();
  if (m_equip.ShowWeaponForm(Body(), m_links) && (m_animation == 2 || m_animation == 3))
    PlayStandingAnimation();
  m_equip.ShowHandModel(Body(), m_links);
}

void CCharData::ClearTransform() {
  m_links.RemoveAll(Body(), true, LINK_KINDS);
  if (m_transformSet) {
    AvCharAnimSetRelease(m_transformSet);
    m_transformSet = nullptr;
  }
  if (m_transformComposite) {
    HandleClose(m_transformComposite);
    m_transformComposite = nullptr;
  }
  ASSERTMSG(m_composite, "m_composite");
  if (m_composite) {
    HModel model = CompositeGetModel(m_composite);
    if (model) {
      SetModel(model);
      SetScale(ModelGetScale(model), true);
      HandleClose(model);
    }
  }
  const u32 category = AvMapGetMissionCategory();
  if (m_playerId && (category == 3 || category == 19))
    LinkObjectAdd(2, 0, MAP_TYPE_PROP, 1.0f, LINK_ONCE | LINK_UNLOADED);
  m_transformModel = 0;
  PlayStandingAnimation();
  m_equip.ShowWeaponForm(Body(), m_links);
  m_equip.ShowHandModel(Body(), m_links);
}

void CCharData::CloneAppearance(HModel* model, HComposite* composite) {
  *model = nullptr;
  *composite = nullptr;
  float scale = 1.0f;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  if (m_transformModel) {
    *composite = CompositeCreateMonsterForAgent(m_agent, m_transformModel, {0, 0, 0}, model, &scale);
  } else if (m_playerId && cls) {
    *composite = CompositeCreatePlayer(0, 0, cls->appearance, {0, 0, 0}, model, &scale);
    for (u32 slot = 0; slot < 9 && m_composite; ++slot)
      CompositeSetSlotItem(*composite, slot, CompositeGetSlotItemId(m_composite, slot), 0);
  } else {
    *composite = CompositeCreateMonsterForAgent(m_agent, m_classId, {0, 0, 0}, model, &scale);
  }
  if (*model) {
    const s32 index = AvSeqChoose(*model, 0x8985FC38, 1);
    if (index >= 0)
      ModelPlaySequence(*model, u32(index), 0);
  }
}

// ---- animation ----

void CCharData::PlayAnimation(u32 animation) {
  PlayAnimationTimed(animation, std::numeric_limits<float>::infinity());
}

void CCharData::PlayAnimationTimed(u32 animation, float seconds) {
  if (animation >= CHAR_ANIMATIONS)
    return;
  AnimationSet* set = CurrentSet();
  if (!set || !m_model)
    return;
  const AnimResolution r = Resolve(set, m_equip.m_weaponKind, animation);
  if (!r.found) {
    const u32 before = m_animState;
    m_animState = AnimationStateUpdate(m_animState, m_animation, animation);
    m_animation = animation;
    if (m_playerId && ((before ^ m_animState) & 0x2)) {
      if (m_animState & 0x2)
        AvMusicNoteAnimation(m_agent, m_position, 0);
      else
        AvMusicForgetAgent(m_agent);
    }
    return;
  }
  PlayResolved(animation, r.code, s32(r.index), seconds);
}

void CCharData::PlayResolved(u32 animation, u32 code, s32 index, float seconds) {
  ASSERTMSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
  if (animation >= CHAR_ANIMATIONS)
    return;
  const u32 before = m_animState;
  m_animState = AnimationStateUpdate(m_animState, m_animation, animation);
  m_animation = animation;
  // A player's fighting animations tell the battle music where it fights.
  if (m_playerId && ((before ^ m_animState) & 0x2)) {
    if (m_animState & 0x2)
      AvMusicNoteAnimation(m_agent, m_position, code);
    else
      AvMusicForgetAgent(m_agent);
  }
  StartSequence(code, index, seconds);
}

void CCharData::StartSequence(u32 code, s32 index, float seconds) {
  // A looping sequence already running is not restarted on the model; its
  // triggers are scheduled anew all the same.
  const bool running = (m_animState & 0x4) && index == m_sequenceIndex;
  m_viewFlags |= CHAR_VIEW_SEQUENCE_DUE | (running ? 0 : CHAR_VIEW_REPLAY);
  if (index < 0 || !m_model) {
    m_sequenceDuration = 1.0f;
    m_animationSpeed = 1.0f;
  } else {
    m_sequenceDuration = AvSeqLength(m_model, index);
    m_animationSpeed = AnimationSpeed(m_sequenceDuration, seconds, CharCliAgentGetName(m_agent));
  }
  m_sequenceIndex = index;
  m_sequenceCode = code;
}

s32 CCharData::PlayCinematicSequence(u32 code, bool loop, u32 variant) {
  if (m_animation < CHAR_ANIMATIONS && CharAnimGetRow(m_animation).priority > 768)
    return s32(CharAnimGetRow(m_animation).priority);
  const s32 index = m_model ? AvSeqChoose(m_model, code, variant) : -1;
  if (index < 0)
    return -1;
  const u32 animation = loop ? ANIMATION_CINEMATIC_LOOP : ANIMATION_CINEMATIC;
  m_animState = AnimationStateUpdate(m_animState, m_animation, animation);
  m_animation = animation;
  StartSequence(code, index, std::numeric_limits<float>::infinity());
  return 0;
}

void CCharData::StopCinematicSequence() {
  if (m_animation == ANIMATION_CINEMATIC_LOOP)
    PlayStandingAnimation();
}

bool CCharData::LoadSequence(u32 code, bool once) {
  return m_model && ModelPlayDeformers(m_model, code, 1.0f, once ? SEQ_PLAY_ONCE : 0);
}

void CCharData::StopSequence(u32 code) {
  if (m_model)
    ModelStopSequence(m_model, code);
}

void CCharData::SetSequenceSpeed(u32 code, float speed) {
  if (m_model)
    ModelSetSequenceSpeed(m_model, code, speed);
}

void CCharData::PlayIdleAnimation() {
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  PlayAnimation(ChooseIdleAnimation(IsDead(), m_dataVisible.status,
                                    (m_viewFlags & CHAR_VIEW_STANCE) != 0, cls ? cls->flags : 0));
}

void CCharData::PlayStandingAnimation() {
  if (IsDead()) {
    PlayAnimation(ANIMATION_DEAD);
    return;
  }
  CharMoveInput in{};
  Coord3f velocity;
  GetVelocity(&velocity);
  in.vx = velocity.x, in.vy = velocity.y;
  in.fx = m_facing[0], in.fy = m_facing[1];
  in.status = m_dataVisible.status;
  in.player = m_playerId != 0;
  in.inStance = (m_viewFlags & CHAR_VIEW_STANCE) != 0;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  PlayAnimation(ChooseStandingAnimation(false, in, cls ? cls->flags : 0));
}

}  // namespace IAgentView

using IAgentView::CCharData;

void AvCharModuleInit() {
  IAgentView::ModuleState& s = IAgentView::Mod();
  ASSERTMSG(!s.material, "!s_material");
  if (!s.material)
    s.material = IAgentView::MaterialOfFile(IAgentView::HEALTH_BAR_TEXTURE);
  if (!s.pointer) {
    // The pointer: an arrow of four vertices over its own texture.
    s.pointerGeometry = GrDynasetCreate(257, 0);
    const IAgentView::PointerVertex v[4] = {
        {-8, 0, -16, 0, 0}, {8, 0, -16, 1, 0}, {0, 0, 0, 0.5f, 1}, {0, 0, -10, 0.5f, 0.5f}};
    std::memcpy(GrDynasetLockVertices(s.pointerGeometry, 4), v, sizeof(v));
    GrDynasetUnlockVertices(s.pointerGeometry, {-8, -1, -16}, {8, 1, 0});
    const u16 indices[6] = {0, 3, 2, 3, 1, 2};
    GrDynasetSetIndices(s.pointerGeometry, 6, indices);
    HGrMaterial m = IAgentView::MaterialOfFile(IAgentView::POINTER_TEXTURE);
    s.pointer = GrModelCreate(1, &s.pointerGeometry, &m, nullptr, nullptr);
    if (m)
      HandleClose(m);
  }
  AvCharActionsInit();
  if (!s.global)
    s.global = new CCharData(0, 0, 1, 0);
  IAgentView::IAvCharResetPointerPhase();
}

void AvCharModuleShutdown() {
  IAgentView::ModuleState& s = IAgentView::Mod();
  ASSERTMSG(s.material, "s_material");
  ASSERTMSG(s.pointer, "s_modelPointer");
  delete s.global;
  s.global = nullptr;
  AvCharActionsShutdown();
  IAgentView::IAvCharPendingGhostsShutdown();
  for (HHandle* h : {&s.pointer, &s.pointerGeometry, &s.material})
    if (*h) {
      HandleClose(*h);
      *h = nullptr;
    }
}

void AvCharCreate(u32 agent, u32 classId) { AvCharCreateEx(agent, classId, 0); }

void AvCharCreateEx(u32 agent, u32 classId, u32 playerId) {
  if (!AvIsStarted() || !agent)
    return;
  if (!CharCliGetClassRecord(classId)) {
    LogPrintf(2, u"AvCharCreate: agent %u of class 0x%08x has no class record", agent, classId);
    return;
  }
  IAvDestroyOlderView(agent, AV_KIND_CHAR);
  auto* view = new CCharData(agent, classId, CharCliAgentGetAllegiance(agent), playerId);
  ManagerAddAgent(view);
  // The controlled character's view made again (or after it was named).
  if (agent == ManagerGetControlledAgent())
    view->SetLocal(true);
  IAvSelectOnAgentCreated(agent);
  FrameBroadcastMessage(UI_MSG_AGENT_CHAR_CREATED, nullptr, IAgentView::Param(agent));
}
