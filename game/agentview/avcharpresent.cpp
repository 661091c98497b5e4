// The character view's presentation: name and colours, selection style and
// filter, ray test, the per-frame draw with the shadow, the health bar and
// the pointer arrow, pending ghosts, voice and lip sync, water splashes,
// the pose and the weapon streak.
#include "game/agentview/avcharpresent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "game/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "engine/sound/sndsound.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avstreak.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"

namespace IAgentView {

namespace {

constexpr float TWO_PI = 6.28318530718f;
constexpr u32 TEXT_PARAM_STR2 = TEXT_PARAM_STR1 + 1;
constexpr u32 POSE_ANIMATION = 16;
constexpr u32 POSE_SEQUENCES[5] = {0xB0C99972, 0xD5AA4667, 0x592F606E, 0x3597DD74, 0x34EEBC0B};
constexpr u32 FILE_VALUE_NO_SHADOW = 0x20;
constexpr u32 FILE_VALUE_GHOST = 0x200;
constexpr u32 FILE_FLAG_ATTACH = 0x10;
constexpr u32 FILE_FLAG_FACE = 0x20;
constexpr u32 ATTACH_TWO_HANDS = 0x1D0CF4FE;
constexpr u32 KEY_MAIN_HAND = 0x5F19EA9B;
constexpr u32 KEY_OFF_HAND = 0x0932B878;

// Splash and water models by environment (water kind): none is 0.
struct WaterModels {
  u32 splash;
  u32 water;
};
constexpr WaterModels WATER_MODELS[4] = {{0, 0}, {43043, 42631}, {74047, 74046}, {0, 143790}};

u32 Dim(u32 argb) {
  const u32 r = ((argb >> 16) & 0xFF) * 3 / 4, g = ((argb >> 8) & 0xFF) * 3 / 4,
            b = (argb & 0xFF) * 3 / 4;
  return (argb & 0xFF000000u) | r << 16 | g << 8 | b;
}

u32 BaseColour(const CharColourFacts& f) {
  if (f.dead)
    return CHAR_COLOUR_DEAD;
  if (f.allegiance == 3)
    return CHAR_COLOUR_HOSTILE;
  if (f.allegiance == 6)
    return CHAR_COLOUR_ALLY;
  return CHAR_COLOUR_FRIEND;
}

float s_pointerPhase = 0;

}  // namespace

// ---- rules ----

u32 CharNameColour(const CharColourFacts& f, bool dark) {
  const u32 base = BaseColour(f);
  if (f.player && f.mapKind == AV_MAP_OUTPOST) {
    if (f.controlled)
      return CHAR_COLOUR_OWN;
    return f.rank < 2 ? CHAR_COLOUR_PLAYER : CHAR_COLOUR_PLAYER_RANKED;
  }
  if (!(f.mapKind == AV_MAP_GAME && f.teamColours))
    return base;
  if (f.teamIndex != 0) {
    u32 colour = 0;
    if (dark)
      ConstColorGetTeamColorDark(&colour, f.teamIndex);
    else
      ConstColorGetTeamColor(&colour, f.teamIndex);
    return f.dead ? Dim(colour) : colour;
  }
  if (f.teamCount >= 2 && f.allegiance == 3)
    return CHAR_COLOUR_DEAD;
  return base;
}

bool CharPassesFilter(const CharFilterFacts& f, u32 filter, float* penalty) {
  *penalty = 0;
  if (f.classFlags & CHAR_CLASS_FLAG_UNSELECTABLE)
    return false;
  const bool outright = ((filter & 0x100) && f.player) ||
                        ((filter & 0x20) && (f.classFlags & 0x10)) ||
                        ((filter & 0x4) && f.markerShown);
  if (!outright) {
    if (!(filter & f.kind))
      return false;
    u32 need = 0;
    switch (f.allegiance) {
      case 1: need = 0x1; break;
      case 2: need = 0x2; break;
      case 3: need = 0x8; break;
      case 4: need = 0x10; break;
      case 5: need = 0x40; break;
      case 6: need = 0x80; break;
      default: return false;
    }
    if (!(filter & need))
      return false;
  }
  const bool known = f.allegiance >= 1 && f.allegiance <= 6;
  if (f.dead) {
    if (!(f.classFlags & CHAR_CLASS_FLAG_SELECTABLE_DEAD))
      return false;
    if ((filter & 0x1F800) && known && (filter & (0x800u << (f.allegiance - 1))))
      return false;
    if ((f.status & 0x4) && (filter & 0x20000))
      return false;
    if (filter & 0x4000000)
      *penalty = 1.0f;
  } else if ((filter & 0xFC0000) && known && (filter & (0x40000u << (f.allegiance - 1)))) {
    return false;
  }
  if ((filter & 0x2000000) && f.local)
    return false;
  if ((filter & 0x8000000) && f.allegiance == 6)
    *penalty = 1.0f;
  return true;
}

bool CharHealthBarDrawn(const CharBarFacts& f) {
  if (f.controlled || f.dead || f.mapKind == AV_MAP_OUTPOST || !f.active)
    return false;
  if (!(f.distance >= CHAR_BAR_NEAR && f.distance <= CHAR_BAR_FAR))
    return false;
  return f.highlighted || f.fraction < 1.0f;
}

void CharBarQuads(float fraction, u32 highlight, BarVertex out[16]) {
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  const float w = f >= 1.0f / 31.5f ? 1.0f / 63.0f : f / 2.0f;
  const float spans[4][2] = {{0, w}, {w, f - w}, {f - w, f}, {f, 1}};
  const u32 rows[4] = {2, 2, 2, 3};
  const float hv0 = (32.0f * float(highlight ? 1 : 0) + 2.0f) / 128.0f, hv1 = hv0 + 28.0f / 128.0f;
  for (u32 q = 0; q < 4; ++q) {
    const float a = spans[q][0], b = spans[q][1];
    const float x0 = -CHAR_BAR_HALF_WIDTH + 2 * CHAR_BAR_HALF_WIDTH * a;
    const float x1 = -CHAR_BAR_HALF_WIDTH + 2 * CHAR_BAR_HALF_WIDTH * b;
    const float u0 = (2.0f + 252.0f * a) / 256.0f, u1 = (2.0f + 252.0f * b) / 256.0f;
    const float v0 = (32.0f * float(rows[q]) + 2.0f) / 128.0f, v1 = v0 + 28.0f / 128.0f;
    const float y0 = -CHAR_BAR_HALF_HEIGHT, y1 = CHAR_BAR_HALF_HEIGHT;
    out[4 * q + 0] = {x0, y0, 0, u0, v0, u0, hv0};
    out[4 * q + 1] = {x1, y0, 0, u1, v0, u1, hv0};
    out[4 * q + 2] = {x1, y1, 0, u1, v1, u1, hv1};
    out[4 * q + 3] = {x0, y1, 0, u0, v1, u0, hv1};
  }
}

void AvCharAdvancePointerPhase(float seconds) {
  s_pointerPhase = std::fmod(s_pointerPhase + 8.0f * seconds, TWO_PI);
}
float AvCharGetPointerPhase() { return s_pointerPhase; }
void IAvCharResetPointerPhase() { s_pointerPhase = 0; }

void IAvCharMusicFacts(CAgentData* view, u32* level, u32* viewFlags) {
  *level = 0;
  *viewFlags = 0;
  if (!view || view->m_kind != AV_KIND_CHAR)
    return;
  const auto* c = static_cast<const CCharData*>(view);
  *level = c->m_dataVisible.level == AV_CHAR_LEVEL_UNKNOWN ? 0 : c->m_dataVisible.level;
  *viewFlags = c->m_viewFlags;
}

// ---- pending ghosts ----

struct PendingGhost {
  CCharData* view = nullptr;
  u32 agent = 0;  // the view's agent, kept for the checks after it went
  float scale = 1.0f;
  u32 fileId = 0;
  std::u16string fileName;
  u32 kind = 0;
  u32 sequence = 0;
  u32 param = 0;
  u32 ghostFlags = 0;
  u32 modelFlags = 0;
  Coord3f point = {0, 0, 0};
  u32 word = 0;
  u32 target = 0;
  float life = 0;
};

namespace {

std::vector<PendingGhost*>& Waiting() {
  static std::vector<PendingGhost*> list;
  return list;
}

void CreateNow(PendingGhost* p) {
  char16_t name[FILE_ID_MAX_PATH] = {};
  const char16_t* file = p->fileName.c_str();
  if (p->fileName.empty()) {
    FileIdToName(p->fileId, name);
    file = name;
  }
  u32 flags = p->modelFlags | 2;
  if (p->ghostFlags & PENDING_FLAG_LOCAL)
    flags |= 0xA;
  HModel model = ModelCreateEx(file, p->point, flags, nullptr);
  if (!model)
    return;
  ModelSetRenderGroup(model, 2);
  const u32 attach = ModelGetFileKind(model);
  const u32 fileValue = ModelGetGeometryClassFlags(model);
  CCharData* view = AvCharFindView(p->agent);
  if (!(p->kind & PENDING_KIND_LINK_BODY) || attach == 0 || (fileValue & FILE_VALUE_GHOST) ||
      !view || !view->m_model) {
    Ghost* ghost = (p->kind & PENDING_KIND_AT_POINT)
                       ? GhostCreateFromModel(model, p->sequence, p->life, p->point,
                                              p->ghostFlags | GHOST_FLAG_CREATE_UNLOADED)
                       : GhostCreateOnAgent(model, p->sequence, p->life, p->agent,
                                            p->ghostFlags | GHOST_FLAG_CREATE_UNLOADED);
    ASSERTMSG(ghost, "ghost");
    if (ghost) {
      GhostSetScale(ghost, p->scale);
      if (!(p->kind & PENDING_KIND_AT_POINT)) {
        const u32 fileFlags = ModelGetFileFlags(model);
        if ((p->kind & PENDING_KIND_ON_AGENT) || (fileFlags & FILE_FLAG_ATTACH) ||
            (p->ghostFlags & PENDING_FLAG_ATTACH) || (fileValue & FILE_VALUE_GHOST))
          GhostFollowAgent(ghost, p->agent);
        if (p->target && AgentExists(p->target)) {
          if (fileValue & FILE_VALUE_GHOST)
            GhostSetBeamTarget(ghost, p->target);
          else if (fileFlags & FILE_FLAG_FACE)
            GhostFaceAgent(ghost, p->target);
        }
      }
      if (p->param)
        GhostSetTeamColor(ghost, p->param);
      if ((p->kind & PENDING_KIND_SCALE_RADIUS) && view)
        GhostSetScale(ghost, p->scale * view->Radius() / 14.0f);
    }
  } else {
    ModelLink(view->m_model, attach, model, 0);
    if (attach == ATTACH_TWO_HANDS) {
      HModel second = ModelCreateEx(file, p->point, flags, nullptr);
      if (second) {
        ModelSetRenderGroup(second, 2);
        ModelUnlink(view->m_model, attach, model);
        ModelLink(view->m_model, KEY_MAIN_HAND, second, 0);
        ModelLink(view->m_model, KEY_OFF_HAND, model, 0);
        HandleClose(second);
      }
    }
  }
  HandleClose(model);
}

}  // namespace

PendingGhost* PendingGhostCreate(CCharData* view, const char16_t* fileName, u32 sequence,
                                 float scale, u32 kind) {
  auto* p = new PendingGhost;
  p->view = view;
  p->agent = view ? view->m_agent : 0;
  p->fileName = fileName ? fileName : u"";
  p->scale = scale;
  p->kind = kind;
  p->sequence = sequence;
  return p;
}

void PendingGhostSetTarget(PendingGhost* p, u32 agent) { p->target = agent; }
void PendingGhostSetPoint(PendingGhost* p, const Coord3f& point) { p->point = point; }
void PendingGhostSetFlags(PendingGhost* p, u32 ghostFlags, u32 modelFlags) {
  p->ghostFlags = ghostFlags;
  p->modelFlags = modelFlags;
}
void PendingGhostSetParam(PendingGhost* p, u32 param) { p->param = param; }
void PendingGhostSetLife(PendingGhost* p, float seconds) { p->life = seconds; }

void StartPendingGhost(PendingGhost* p) {
  p->fileId = ExtractArchiveFileId(p->fileName.c_str());
  if (p->fileId && !ModelPreload(p->fileName.c_str())) {
    p->fileName.clear();  // the id names it from now on
    Waiting().push_back(p);
    return;
  }
  CreateNow(p);
  delete p;
}

void AvCharPollPendingGhosts() {
  std::vector<PendingGhost*>& list = Waiting();
  for (size_t i = 0; i < list.size();) {
    PendingGhost* p = list[i];
    ASSERTMSG(p->fileId, "curr->fileId");
    char16_t name[FILE_ID_MAX_PATH] = {};
    FileIdToName(p->fileId, name);
    if (!p->fileId || !ModelPreload(name)) {
      ++i;
      continue;
    }
    list.erase(list.begin() + std::ptrdiff_t(i));
    CreateNow(p);
    delete p;
  }
}

void IAvCharDropPendingGhosts(const CCharData* view) {
  std::vector<PendingGhost*>& list = Waiting();
  for (size_t i = 0; i < list.size();) {
    PendingGhost* p = list[i];
    if (p->view == view || (view->m_agent && p->target == view->m_agent)) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      delete p;
    } else {
      ++i;
    }
  }
}

u32 AvCharPendingGhostCount() { return u32(Waiting().size()); }

void IAvCharPendingGhostsShutdown() {
  for (PendingGhost* p : Waiting())
    delete p;
  Waiting().clear();
  Waiting().shrink_to_fit();
}

// ---- the view ----

const char16_t* CCharData::GetName() {
  const char16_t* name = CharCliAgentGetName(m_agent);
  if (!name)
    name = u"";
  // The name is coded text and goes into the forms below as such; an empty
  // one as an empty literal.
  const u32 nameKind = name[0] ? TEXT_PARAM_CODED1 : TEXT_PARAM_STR1;
  if (m_playerId) {
    if (m_agent == AvGetControlledAgent() && CharCliGetOwnNameOverride())
      return name;
    const u32 guild = m_dataVisible.guildId;
    const char16_t* tag = guild ? GuildCliGetTag(guild) : nullptr;
    if (!tag || !tag[0])
      return name;
    u32 text = TEXT_CHAR_NAME_GUILD;
    if (AvMapGetKind() == AV_MAP_OUTPOST) {
      if (guild == GuildCliGetGuildId())
        text = TEXT_CHAR_NAME_OWN_GUILD;
      else if (GuildCliIsGuildInfoKnown(guild) && GuildCliGetAllianceSide(guild) > 1)
        text = TEXT_CHAR_NAME_ALLIANCE;
    }
    return TextEncodeParams(text, nameKind, name, TEXT_PARAM_STR2, TextLiteral(tag).c_str());
  }
  if (IsDead())
    return TextEncodeParams(TEXT_CHAR_NAME_DEAD, nameKind, name);
  return name;
}

u32 CCharData::GetNameColour(bool dark) {
  CharColourFacts f{};
  f.dead = IsDead();
  f.allegiance = m_allegiance;
  f.player = m_playerId != 0;
  f.controlled = m_agent && m_agent == AvGetControlledAgent();
  f.mapKind = AvMapGetKind();
  f.teamColours = (AvMapGetMissionFlags() & AV_MISSION_FLAG_TEAM_COLOURS) != 0;
  f.teamIndex = m_dataVisible.team;
  f.teamCount = f.mapKind == AV_MAP_GAME && f.teamColours ? MissionCliGetTeamCount() : 0;
  f.rank = m_playerId ? CharCliPlayerGetLinkedRecord(m_playerId) : 0;
  return CharNameColour(f, dark);
}

float CCharData::GetHealthFraction() const {
  return m_dataVisible.stats[AV_CHAR_STAT_HEALTH].Shown();
}

u32 CCharData::GetSelectStyle(u32 style, SelectStyle* out) {
  const u32 alpha = style == 1 ? 192 : 96;
  out->colour = (GetNameColour(false) & 0xFFFFFF) | alpha << 24;
  const bool teamOn = (AvMapGetMissionFlags() & AV_MISSION_FLAG_TEAM_COLOURS) != 0;
  out->ringKind = teamOn && m_allegiance == 3 ? 0 : 1;
  return out->colour;
}

void CCharData::GetNameplate(Nameplate* out, Nameplate* hover) {
  if (out) {
    const u32 colour = GetNameColour(true);
    *out = {GetName(), 0, colour, (colour & 0xFFFFFF) | 192u << 24, 0};
  }
  if (!hover)
    return;
  *hover = {};
  if (!m_playerId || MissionCliGetMap() != 0)
    return;
  const u32 title = CharCliPlayerGetTitleValue(m_playerId);
  if (!title)
    return;
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  const u32 sex = cls ? u32(CharCliAppearanceUnpack(6, cls->appearance)) : 0;
  const char16_t* text = CharCliTitleTierGetName(title, sex, 1);
  if (text)
    *hover = {text, 0, Dim(GetNameColour(false)), 0, 0};
}

bool CCharData::IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance) {
  if (m_detailLevel == 0)
    return false;
  const float o[2] = {origin.x, origin.y};
  const float d[2] = {direction.x, direction.y};
  const float c[2] = {m_position.x, m_position.y};
  float t1 = 0, t2 = 0;
  if (!MathIntersectLineCircle(o, d, c, Radius(), &t1, &t2))
    return false;
  if (t1 > *distance && t2 > *distance)
    return false;
  // z grows downward: the body part above the feet.
  const float h = Height();
  const float top = IsDead() ? m_position.z - 0.2f * h : m_position.z - 0.8f * h;
  const float bottom = IsDead() ? m_position.z : m_position.z - 0.2f * h;
  const float z1 = origin.z + t1 * direction.z;
  const float z2 = origin.z + t2 * direction.z;
  if ((z1 < top && z2 < top) || (z1 > bottom && z2 > bottom))
    return false;
  *distance = std::min(t1, t2);
  return true;
}

bool CCharData::TestFilter(u32 filter, float* penalty) {
  const CharClassRecord* cls = CharCliGetClassRecord(m_classId);
  CharFilterFacts f{};
  f.classFlags = cls ? cls->flags : 0;
  f.player = m_playerId != 0;
  f.markerShown = (m_viewFlags & CHAR_VIEW_MARKER) != 0;
  f.kind = m_kind;
  f.allegiance = m_allegiance;
  f.dead = IsDead();
  f.status = m_dataVisible.status;
  f.local = (m_viewFlags & CHAR_VIEW_LOCAL) != 0;
  float p = 0;
  const bool pass = CharPassesFilter(f, filter, &p);
  if (penalty)
    *penalty = p;
  return pass;
}

void CCharData::SpawnEffect(const char16_t* fileName, u32 target) {
  PendingGhost* p = PendingGhostCreate(this, fileName, 0, 1.0f, PENDING_KIND_LINK_BODY);
  PendingGhostSetFlags(p, 0, (m_viewFlags & CHAR_VIEW_LOCAL) ? 8 : 0);
  PendingGhostSetTarget(p, target);
  StartPendingGhost(p);
}

void CCharData::SpawnEffectById(u32 fileId, u32 target) {
  char16_t name[FILE_ID_MAX_PATH] = {};
  FileIdToName(fileId, name);
  SpawnEffect(name, target);
}

// ---- voice and lip sync ----

void CCharData::PlayVoice(const char16_t* sound, u32 flags) {
  if (!sound || !sound[0])
    return;
  if (m_voice) {
    if (SndIsPlaying(m_voice))
      return;
    HandleClose(m_voice);
    m_voice = nullptr;
  }
  flags &= ~CHAR_VOICE_FLAG_DROPPED;
  if (m_playerId)
    flags |= CHAR_VOICE_FLAG_PLAYER;
  m_voice = SndPlay3d(sound, flags, {m_position.x, m_position.y, m_position.z}, 1.0f);
  if (m_voice && (flags & CHAR_VOICE_FLAG_LIP_SYNC))
    SetLipSyncSound(m_voice);
}

void CCharData::SetLipSyncSound(HSound sound) {
  if (m_lipSyncSound)
    StopLipSync();
  ASSERTMSG(!m_lipSyncSound, "!m_lipSyncSound");
  if (!sound)
    return;
  m_lipSyncSound = HandleDuplicate(sound);
  if (m_model)
    ModelPlayDeformers(m_model, CHAR_LIP_SYNC_SEQUENCE, 1.0f, 0);
}

void CCharData::StopLipSync() {
  if (!m_lipSyncSound)
    return;
  if (SndIsPlaying(m_lipSyncSound))
    SndStop(m_lipSyncSound, 0);
  HandleClose(m_lipSyncSound);
  m_lipSyncSound = nullptr;
  if (m_model)
    ModelStopSequence(m_model, CHAR_LIP_SYNC_SEQUENCE);
}

void CCharData::UpdateSounds() {
  if (!m_voice)
    return;
  if (SndIsPlaying(m_voice)) {
    SndSetPosition(m_voice, {m_position.x, m_position.y, m_position.z});
  } else {
    HandleClose(m_voice);
    m_voice = nullptr;
  }
}

void CCharData::UpdateLipSync() {
  if (!m_lipSyncSound)
    return;
  if (SndIsPlaying(m_lipSyncSound)) {
    if (m_model)
      ModelSetSequenceSpeed(m_model, CHAR_LIP_SYNC_SEQUENCE,
                            std::min(SndGetScriptValue(m_lipSyncSound), 1.0f));
  } else {
    StopLipSync();
  }
}

// ---- water, pose, streak ----

void CCharData::EnterWater() {
  if (!(m_viewFlags & CHAR_VIEW_LOCAL))
    return;
  const u32 kind = MapGetWaterKind();
  if (kind >= 4)
    return;
  const WaterModels& w = WATER_MODELS[kind];
  char16_t name[FILE_ID_MAX_PATH] = {};
  if (w.splash) {
    FileIdToName(w.splash, name);
    PendingGhost* p = PendingGhostCreate(this, name, 0, 1.0f, PENDING_KIND_ON_AGENT);
    StartPendingGhost(p);
  }
  if (w.water) {
    FileIdToName(w.water, name);
    const u32 sequence =
        (m_animState & 0x8) ? CHAR_WATER_MOVE_SEQUENCE : CHAR_WATER_STAND_SEQUENCE;
    PendingGhost* p = PendingGhostCreate(this, name, sequence, 1.0f, PENDING_KIND_ON_AGENT);
    PendingGhostSetFlags(p, GHOST_FLAG_WATER_EFFECT, 0);
    PendingGhostSetLife(p, std::numeric_limits<float>::infinity());
    StartPendingGhost(p);
  }
}

void CCharData::LeaveWater() {
  if (Ghost* g = GhostFindByAgent(m_agent))
    GhostEnd(g, 0);
}

void CCharData::PlayWaterSequence(u32 sequence) {
  if (!(m_viewFlags & CHAR_VIEW_IN_WATER))
    return;
  if (Ghost* g = GhostFindByAgent(m_agent))
    GhostPlay(g, sequence);
}

void CCharData::SetPose() {
  m_viewFlags |= CHAR_VIEW_POSE;
  const u32 pose = m_dataVisible.pose;
  if (pose >= 1 && pose <= 5 && m_model) {
    const s32 index = AvSeqChoose(m_model, POSE_SEQUENCES[pose - 1], 0);
    if (index >= 0) {
      PlayAnimation(POSE_ANIMATION);
      m_sequenceCode = POSE_SEQUENCES[pose - 1];
      m_sequenceIndex = index;
      m_sequenceDuration = AvSeqLength(m_model, index);
      m_animationSpeed = 1.0f;
      m_viewFlags |= CHAR_VIEW_SEQUENCE_DUE | CHAR_VIEW_REPLAY;
      return;
    }
  }
  PlayAnimation(POSE_ANIMATION);
}

void CCharData::StartStreak(u32 streakClass, float seconds) {
  if (!(seconds > 0) || !(m_flags & AV_FLAG_DRAWN))
    return;
  HModel model = m_model;
  HModel linked = nullptr;
  if (m_equip.m_mainType != ITEM_TYPE_NONE && m_composite) {
    linked = CompositeGetLinkedModel(m_composite, 0);
    model = linked;
  }
  if (model)
    AvStreakCreate(streakClass, model, seconds, AV_STREAK_NO_HANDLE);
  if (linked)
    HandleClose(linked);
}

// ---- drawing ----

bool CCharData::CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) {
  UpdateDetail();
  const float speed = m_animationSpeed == 0 ? 1.0f : m_animationSpeed;
  float step = speed * seconds;
  if (step < 0 || step >= 10000.0f) {
    LogPrintf(2, u"scale=%g elapsed=%g", double(speed), double(seconds));
    ASSERTMSG(false, "0");
    step = 0;
  }
  if (m_viewFlags & (CHAR_VIEW_REPLAY | CHAR_VIEW_SEQUENCE_DUE))
    ApplySequenceStart();
  DrawModel(culled, step, seconds, drawList);
  if (culled)
    return false;
  const bool highlighted = (m_flags & (AV_FLAG_HOVERED | AV_FLAG_TARGETED | AV_FLAG_MARKED)) != 0;
  CharBarFacts bar{};
  bar.controlled = m_agent == AvGetControlledAgent();
  bar.dead = IsDead();
  bar.mapKind = AvMapGetKind();
  bar.distance = AvCameraDistance(m_position);
  bar.highlighted = highlighted;
  bar.fraction = GetHealthFraction();
  bar.active = ManagerIsActive();
  if (CharHealthBarDrawn(bar))
    DrawHealthBar(drawList);
  if (!(m_flags & AV_FLAG_DRAWN)) {
    m_flags |= AV_FLAG_DRAWN;
    RefreshTeamColour();
  }
  return true;
}

void CCharData::DrawModel(bool culled, float step, float seconds, TArray<HHandle>* drawList) {
  if (!m_model || (m_viewFlags & CHAR_VIEW_HIDDEN)) {
    HandleCloseSafe(m_shadow);
    m_shadow = nullptr;
    return;
  }
  if (culled) {
    HandleCloseSafe(m_shadow);
    m_shadow = nullptr;
    ModelRender(m_model, step, nullptr, 0);
    return;
  }
  const float distance = AvCameraDistance(m_position);
  const float far = PrefGetEnum(AV_SHADOW_PREF_ENUM) == 4 ? 2500.0f : 1500.0f;
  if (!MapIsCreated() || (ModelGetGeometryClassFlags(m_model) & FILE_VALUE_NO_SHADOW) ||
      m_detailLevel == 0 ||
      distance > far || (m_dataVisible.status & 0x1000)) {
    HandleCloseSafe(m_shadow);
    m_shadow = nullptr;
  } else {
    ASSERTMSG(distance < SHADOW_DISTANCE_MAX, "distance < SHADOW_DISTANCE_MAX");
    if (!m_shadow)
      m_shadow = ShadowCreate(m_model, m_position, false);
    bool drawn = false;
    ShadowUpdate(m_shadow, m_model, m_position, m_plane, seconds, m_animationSpeed, distance,
                 &drawn);
    if (drawn)
      step = 0;  // the shadow's render advanced the model
  }
  ModelRenderList list;
  ModelRender(m_model, step, &list, 0);
  for (HGrModel m : list)
    drawList->Push(m);
}

void CCharData::DrawHealthBar(TArray<HHandle>* drawList) {
  if (!m_bar.bar)
    return;
  const u32 highlight =
      (m_flags & (AV_FLAG_HOVERED | AV_FLAG_TARGETED | AV_FLAG_MARKED)) != 0 ? 1 : 0;
  if (highlight != m_bar.highlight) {
    m_bar.highlight = highlight;
    BuildBar();
  }
  float h[2];
  AvGetCameraHorizontalDir(h);
  const Coord3f top{m_position.x, m_position.y, m_position.z - Height()};
  auto place = [&](HGrModel model, float z, float scale) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // The bar's x runs across the view, its y up (-z), its face towards
    // the camera.
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {h[1], 0, -h[0], top.x}, {-h[0], 0, -h[1], top.y},
                            {0, -1, 0, z});
    if (scale != 1.0f)
      GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
    GrModelSetWorldTransform(model, 0);
    drawList->Push(model);
  };
  place(m_bar.bar, top.z - CHAR_BAR_LIFT, highlight ? CHAR_BAR_HIGHLIGHT_SCALE : 1.0f);
  if ((m_flags & AV_FLAG_TARGETED) && m_bar.pointer)
    place(m_bar.pointer,
          top.z - CHAR_POINTER_LIFT + CHAR_POINTER_BOB * std::sin(AvCharGetPointerPhase()),
          CHAR_POINTER_SCALE);
}

void CCharData::BuildBar() {
  HGrMaterial material = IAvCharBarMaterial();
  if (!material)
    return;
  if (!m_bar.dynaset)
    m_bar.dynaset = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), 0);
  if (!m_bar.dynaset)
    return;
  BarVertex v[16];
  CharBarQuads(m_bar.fraction, m_bar.highlight, v);
  void* dst = GrDynasetLockVertices(m_bar.dynaset, 16);
  std::memcpy(dst, v, sizeof(v));
  GrDynasetUnlockVertices(m_bar.dynaset, {-CHAR_BAR_HALF_WIDTH, -CHAR_BAR_HALF_HEIGHT, -1},
                          {CHAR_BAR_HALF_WIDTH, CHAR_BAR_HALF_HEIGHT, 1});
  if (!m_bar.bar) {
    u16 indices[24];
    for (u16 q = 0; q < 4; ++q) {
      const u16 b = u16(4 * q);
      const u16 quad[6] = {b, u16(b + 1), u16(b + 2), b, u16(b + 2), u16(b + 3)};
      std::memcpy(indices + 6 * q, quad, sizeof(quad));
    }
    GrDynasetSetIndices(m_bar.dynaset, 24, indices);
    m_bar.bar = GrModelCreate(1, &m_bar.dynaset, &material, nullptr, nullptr);
  }
  ++m_bar.rebuilds;
}

void CCharData::ApplyNameColour() {
  const u32 colour = GetNameColour(false);
  if (m_bar.bar)
    GrModelSetColor(m_bar.bar, &colour);
  if (m_bar.pointer)
    GrModelSetColor(m_bar.pointer, &colour);
}

void CCharData::ReleasePresentation() {
  StopLipSync();
  HandleCloseSafe(m_voice);
  m_voice = nullptr;
  IAvCharDropPendingGhosts(this);
  HandleCloseSafe(m_shadow);
  m_shadow = nullptr;
}

}  // namespace IAgentView
