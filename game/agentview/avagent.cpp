#include "game/agentview/avagent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/model/mdlinfo.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avseq.h"
#include "game/const/const.h"

namespace IAgentView {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float ONE_DEGREE = 0.017453292f;

void ReadDirection(u32 agent, float out[2]) {
  AgentGetDirection(agent, out);
  if (out[0] == 0 && out[1] == 0) {
    out[0] = 1;
    out[1] = 0;
  }
}

}  // namespace

NameplateState NameplateRule(u32 f) {
  NameplateState s{false, false, -6};
  if (f & AV_FLAG_HOVERED)
    s.style = -4;
  else if (f & AV_FLAG_TARGETED)
    s.style = -5;
  if (f & AV_FLAG_SUSPENDED)
    return s;
  if (f & AV_FLAG_PLATE_ANY) {
    s.shown = true;
    return s;
  }
  s.shown = !(f & AV_FLAG_NO_NAMEPLATE) && (f & AV_FLAG_NEAR_NAME_FILTER) && (f & AV_FLAG_NEAR);
  s.nearShown = s.shown;
  return s;
}

CAgentData::CAgentData(u32 agent, u32 kind)
    : m_attached(0),
      m_agent(agent),
      m_cacheX(std::numeric_limits<float>::infinity()),
      m_cacheY(std::numeric_limits<float>::infinity()),
      m_kind(kind) {
  if (!agent)
    return;
  AgentPoint point{};
  AgentGetPoint(&point, agent);
  m_position = {point.x, point.y, 0};
  m_plane = point.plane;
  ReadDirection(agent, m_facing);
  m_facingAngle = std::atan2(m_facing[1], m_facing[0]);
  m_forward = {m_facing[0], m_facing[1], 0};
  float velocity[2];
  AgentGetVelocity(agent, velocity);
  m_velocity = {velocity[0], velocity[1], 0};
  if (!ManagerIsActive())
    m_flags |= AV_FLAG_SUSPENDED;
}

CAgentData::~CAgentData() {
  ASSERT(!m_selectLink.IsLinked());
  if (m_model) {
    HandleClose(m_model);
    m_model = nullptr;
  }
  RingClose();
  if (NameplateRule(m_flags).shown)
    FrameBroadcastMessage(UI_MSG_AGENT_NAMEPLATE_REMOVED, nullptr,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(m_agent)));
  m_kindLink.Unlink();
  m_selectLink.Unlink();
  m_attached.UnlinkAll();
}

u32 CAgentData::GetSelectStyle(u32, SelectStyle* out) {
  out->colour = 0;
  out->ringKind = 2;
  return 0;
}

void CAgentData::GetNameplate(Nameplate* out, Nameplate* hover) {
  if (out)
    *out = {};
  if (hover)
    *hover = {};
}

bool CAgentData::TestFilter(u32 filter, float* penalty) {
  if (penalty)
    *penalty = 0;
  return (filter & m_kind) != 0;
}

void CAgentData::SetFlag(u32 mask, bool on) {
  const u32 old = m_flags;
  m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
  if (m_flags != old)
    RefreshNameplate(old, m_flags, false);
}

void CAgentData::RefreshNameplate(u32 oldFlags, u32 newFlags, bool force) {
  const NameplateState was = NameplateRule(oldFlags);
  const NameplateState now = NameplateRule(newFlags);
  if (was.shown && !now.shown) {
    FrameBroadcastMessage(UI_MSG_AGENT_NAMEPLATE_REMOVED, nullptr,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(m_agent)));
    return;
  }
  if (!force && was.style == now.style && was.shown == now.shown && was.nearShown == now.nearShown)
    return;
  if (!now.shown)
    return;
  Nameplate plate{}, hover{};
  GetNameplate(&plate, (newFlags & AV_FLAG_HOVERED) ? &hover : nullptr);
  if (!plate.name)
    return;
  UiMsgAgentNameplate msg{};
  msg.agent = m_agent;
  const bool opaque = plate.solid || !now.nearShown || (newFlags & AV_FLAG_TARGETED);
  msg.opaque = opaque ? 1 : 0;
  msg.opaque2 = msg.opaque;
  msg.name = plate.name;
  msg.style = now.style;
  msg.colour = (now.nearShown && !(newFlags & AV_FLAG_TARGETED)) ? plate.nearColour : plate.colour;
  msg.extra = plate.extra;
  msg.hovered = (newFlags & AV_FLAG_HOVERED) ? 0x100 : 0;
  if (newFlags & AV_FLAG_HOVERED) {
    msg.hoverName = hover.name;
    msg.hoverColour = hover.colour;
    msg.hoverExtra = hover.extra;
  }
  FrameBroadcastMessage(was.shown != now.shown ? UI_MSG_AGENT_NAMEPLATE_ADDED
                                               : UI_MSG_AGENT_NAMEPLATE_CHANGED,
                        &msg, nullptr);
}

void CAgentData::SetModel(HModel model) {
  if (m_model)
    HandleClose(m_model);
  m_model = model ? HandleDuplicate(model) : nullptr;
  if (!m_model)
    return;
  for (u32 i = 0; i < 3; ++i) {
    float e[3];
    ModelGetExtent(m_model, i, e);
    m_extents[i][0] = e[0] * m_scale;
    m_extents[i][1] = (e[1] - e[2]) * m_scale;
  }
  AgentPoint p{m_position.x, m_position.y, m_plane, m_cacheWord};
  m_position.z = GroundAltitude(p, nullptr);
  ComputeOrientation();
  PlaceModel();
  if (m_detailLevel != 255)
    ModelSetOpacity(m_model, m_detailLevel);
}

void CAgentData::ReleaseModelLater() {
  ASSERT(m_model);
  if (!m_model)
    return;
  ManagerReleaseModelLater(m_model);
  m_model = nullptr;
}

void CAgentData::SetScale(float scale, bool applyModel) {
  if (scale == 0)
    scale = 1.0f;
  const float ratio = scale / m_scale;
  for (auto& pair : m_extents) {
    pair[0] *= ratio;
    pair[1] *= ratio;
  }
  m_scale = scale;
  if (applyModel && m_model)
    ModelSetScale(m_model, scale);
}

void CAgentData::SetAlignToGround(bool align) {
  if (!!(m_flags & AV_FLAG_ALIGN_TO_GROUND) == align)
    return;
  SetFlag(AV_FLAG_ALIGN_TO_GROUND, align);
  m_cacheX = std::numeric_limits<float>::infinity();
  AgentPoint p{m_position.x, m_position.y, m_plane, m_cacheWord};
  m_position.z = GroundAltitude(p, nullptr);
  if (m_model) {
    ComputeOrientation();
    PlaceModel();
  }
}

float CAgentData::GroundAltitude(const AgentPoint& point, Coord3f* normal) {
  const bool moved = point.x != m_cacheX || point.y != m_cacheY || point.plane != m_cachePlane;
  if (moved || (point.plane != 0 && (m_flags & AV_FLAG_NO_GROUND))) {
    MapPathPoint mp{point.x, point.y, point.plane, point.word};
    float altitude = 0;
    Coord3f n{0, 0, -1};
    if (MapIsCreated() && MapQueryAltitude(mp, Radius() * 0.25f, &altitude, &n)) {
      m_cacheX = point.x;
      m_cacheY = point.y;
      m_cachePlane = point.plane;
      m_cacheWord = point.word;
      m_groundNormal = n;
      m_groundAltitude = altitude - 1.0f;
      m_flags &= ~AV_FLAG_NO_GROUND;
    } else {
      m_flags |= AV_FLAG_NO_GROUND;
    }
  }
  if (normal)
    *normal = m_groundNormal;
  return m_groundAltitude;
}

void CAgentData::ComputeOrientation() {
  m_forward = {m_facing[0], m_facing[1], 0};
  m_up = {0, 0, -1};
  bool tilt = false;
  if (m_flags & AV_FLAG_ALIGN_TO_GROUND) {
    m_up = m_groundNormal;
    tilt = true;
  } else if (m_model && (ModelGetFileFlags(m_model) & 0x8)) {
    // Pitch with the slope along the facing, no roll.
    const float along = m_groundNormal.x * m_forward.x + m_groundNormal.y * m_forward.y;
    const float z2 = 1.0f - along * along;
    m_up = {m_forward.x * along, m_forward.y * along, -std::sqrt(std::max(z2, 0.0f))};
    tilt = true;
  }
  if (!tilt)
    return;
  // Forward rebuilt perpendicular to up.
  const float d = m_forward.x * m_up.x + m_forward.y * m_up.y + m_forward.z * m_up.z;
  Coord3f f{m_forward.x - d * m_up.x, m_forward.y - d * m_up.y, m_forward.z - d * m_up.z};
  const float len = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  if (len > 0)
    m_forward = {f.x / len, f.y / len, f.z / len};
}

void CAgentData::PlaceModel() {
  if (m_model)
    ModelSetPosition(m_model, m_position, m_forward, m_up);
}

void CAgentData::Update(float seconds) {
  bool changed = false;
  // Facing.
  float target[2];
  ReadDirection(m_agent, target);
  if (target[0] == m_facing[0] && target[1] == m_facing[1]) {
    m_flags &= ~(AV_FLAG_TURNING_POSITIVE | AV_FLAG_TURNING_NEGATIVE);
  } else {
    const float targetAngle = std::atan2(target[1], target[0]);
    float delta = targetAngle - m_facingAngle;
    AvWrapAngle(&delta);
    if (std::fabs(delta) < ONE_DEGREE) {
      m_facing[0] = target[0];
      m_facing[1] = target[1];
      m_facingAngle = targetAngle;
    } else {
      float rate = delta * 20.0f / PI;
      if (delta > 0)
        rate = std::max(rate, 5.0f);
      else
        rate = std::min(rate, -5.0f);
      const float step = delta > 0 ? std::min(delta, seconds * rate) : std::max(delta, seconds * rate);
      m_facingAngle += step;
      AvWrapAngle(&m_facingAngle);
      m_facing[0] = std::cos(m_facingAngle);
      m_facing[1] = std::sin(m_facingAngle);
    }
    m_flags &= ~(AV_FLAG_TURNING_POSITIVE | AV_FLAG_TURNING_NEGATIVE);
    m_flags |= delta > 0 ? AV_FLAG_TURNING_POSITIVE : AV_FLAG_TURNING_NEGATIVE;
    changed = true;
  }
  // Position.
  AgentPoint point{};
  AgentGetPoint(&point, m_agent);
  if (point.x != m_position.x || point.y != m_position.y) {
    float v[2];
    AgentGetVelocity(m_agent, v);
    m_velocity.x = (m_velocity.x + v[0]) * 0.5f;
    m_velocity.y = (m_velocity.y + v[1]) * 0.5f;
    m_position.x = point.x;
    m_position.y = point.y;
    m_plane = point.plane;
    m_position.z = GroundAltitude(point, nullptr);
    changed = true;
  } else if (m_velocity.x != 0 || m_velocity.y != 0 || m_velocity.z != 0 || m_plane != 0) {
    m_velocity = {0, 0, 0};
    m_position.x = point.x;
    m_position.y = point.y;
    m_plane = point.plane;
    m_position.z = GroundAltitude(point, nullptr);
    changed = true;
  }
  if (changed && m_model) {
    ComputeOrientation();
    PlaceModel();
  }
  // Near the focus point.
  const Coord3f focus = ManagerGetFocusPoint();
  const float dx = m_position.x - focus.x, dy = m_position.y - focus.y, dz = m_position.z - focus.z;
  const bool near = dx * dx + dy * dy + dz * dz < AV_NEAR_RANGE_SQ;
  if (near != !!(m_flags & AV_FLAG_NEAR))
    SetFlag(AV_FLAG_NEAR, near);
  // The ring follows.
  if (m_groundRing) {
    const MapPathPoint p{m_position.x, m_position.y, m_plane, m_cacheWord};
    MapOverlaySetPlacement(m_groundRing, p, m_facing);
  }
}

void CAgentData::UpdateDetail() {
  const float d = AvCameraDistance(m_position);
  if (d > AV_DRAW_RANGE) {
    if (m_detailLevel != 0) {
      m_detailLevel = 0;
      if (m_model)
        ModelSetOpacity(m_model, 0);
    }
    return;
  }
  float level = m_detailLimit;
  if ((ManagerTestMode(AV_MODE_CINEMATIC)) && !(m_flags & AV_FLAG_KEEP_DETAIL))
    level = 255;
  if (d > AV_FADE_START) {
    const float reduce = std::nearbyint((d - AV_FADE_START) * level / 250.0f);
    level = std::max(0.0f, level - reduce);
  }
  const u8 byte = static_cast<u8>(level);
  if (byte != m_detailLevel) {
    m_detailLevel = byte;
    if (m_model)
      ModelSetOpacity(m_model, byte);
  }
}

void CAgentData::SetHovered(bool on) {
  if (!!(m_flags & AV_FLAG_HOVERED) == on)
    return;
  const bool controlled = ManagerGetControlledAgent() == m_agent;
  if (on) {
    if (!controlled && m_model)
      ModelAddEffect(m_model, 5);
    if (!(m_flags & AV_FLAG_TARGETED))
      RingCreate(0);
    SetFlag(AV_FLAG_HOVERED, true);
  } else {
    if (!controlled && m_model)
      ModelRemoveEffect(m_model, 5);
    if (!(m_flags & AV_FLAG_TARGETED))
      RingClose();
    SetFlag(AV_FLAG_HOVERED, false);
  }
}

void CAgentData::SetTargeted(bool on) {
  if (!!(m_flags & AV_FLAG_TARGETED) == on)
    return;
  if (on) {
    RingClose();
    RingCreate(1);
    SetFlag(AV_FLAG_TARGETED, true);
  } else {
    SetFlag(AV_FLAG_TARGETED, false);
    RingClose();
    if (m_flags & AV_FLAG_HOVERED)
      RingCreate(0);
  }
}

void CAgentData::RingCreate(u32 style) {
  if (!ManagerIsActive())
    return;
  SelectStyle s{};
  GetSelectStyle(style, &s);
  RingClose();
  m_groundRing = IAvSelectCreateArt(Radius(), s.ringKind);
  if (!m_groundRing)
    return;
  const MapPathPoint point{m_position.x, m_position.y, m_plane, m_cacheWord};
  MapOverlaySetPlacement(m_groundRing, point, m_facing);
  MapOverlaySetColor(m_groundRing, s.colour);
}

void CAgentData::RingClose() {
  if (m_groundRing) {
    HandleClose(m_groundRing);
    m_groundRing = nullptr;
  }
}

void CAgentData::GetVelocity(Coord3f* out) {
  AgentPoint p{m_position.x, m_position.y, m_plane, m_cacheWord};
  const float ground = GroundAltitude(p, nullptr);
  m_velocity.z = (m_position.z - ground) / 0.1f;
  *out = m_velocity;
}

void CAgentData::GetActionPoint(u32 key, Coord3f* out) {
  if ((m_flags & AV_FLAG_DRAWN) && m_model && AvModelGetKeyPoint(m_model, key, out))
    return;
  *out = {m_position.x, m_position.y, m_position.z - Height() * 0.5f};
}

bool CAgentData::IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance) {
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
  const float top = m_position.z - Height();
  const float bottom = m_position.z;
  const float z1 = origin.z + t1 * direction.z;
  const float z2 = origin.z + t2 * direction.z;
  if (z1 < top && z2 < top)
    return false;
  if (z1 > bottom && z2 > bottom)
    return false;
  *distance = std::min(t1, t2);
  return true;
}

bool CAgentData::RayNearCylinder(const Coord3f& origin, const Coord3f& direction, float maxT,
                                 float widening) {
  if (m_detailLevel == 0)
    return false;
  const float denom = direction.x * direction.x + direction.y * direction.y;
  ASSERT(denom);
  if (!denom)
    return false;
  const float ox = m_position.x - origin.x, oy = m_position.y - origin.y;
  const float t = (ox * direction.x + oy * direction.y) / denom;
  if (t > maxT)
    return false;
  const float w = t * widening;
  const float miss =
      std::fabs(direction.x * (origin.y - m_position.y) - direction.y * (origin.x - m_position.x)) /
      denom;
  if (miss > Radius() + w)
    return false;
  const float z = origin.z + t * direction.z;
  return z >= m_position.z - Height() - w && z <= m_position.z + w;
}

bool CAgentData::IntersectModel(HHandle model, const Coord3f& origin, const Coord3f& direction,
                                float* distance) {
  if (m_detailLevel == 0 || !(m_flags & AV_FLAG_DRAWN))
    return false;
  return GrModelIntersectRay(model, origin, direction, 0.01f, distance, 0);
}

namespace {

bool FloatAllowed(const CAgentData* view) {
  return ManagerIsActive() && AvCameraDistance(view->m_position) <= AV_DRAW_RANGE &&
         view->m_detailLimit > 1;
}

}  // namespace

void CAgentData::PostFloatText(u32 category, const char16_t* text, u32 colour, u32 size,
                               u32 flags) {
  ASSERT(text);
  if (!text || !FloatAllowed(this))
    return;
  UiMsgAgentFloatText msg{m_agent, category, text, colour, size, flags};
  FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &msg, nullptr);
}

void CAgentData::PostFloatValue(s32 value, u32 source, u32 category) {
  if (!FloatAllowed(this))
    return;
  UiMsgAgentFloatSkill msg{};
  msg.agent = m_agent;
  msg.category = category;
  msg.source = source;
  msg.value = value;
  FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_SKILL, &msg, nullptr);
}

void CAgentData::PostFloatSkill(u32 skill, s32 value, u32 source, u32 category) {
  if (!FloatAllowed(this))
    return;
  UiMsgAgentFloatSkill msg{};
  msg.agent = m_agent;
  msg.category = category;
  const ConstSkillData* data = ConstSkillGetData(skill);
  msg.name = data ? TextEncode(data->name) : nullptr;
  msg.kind = 7;
  msg.skill = skill;
  msg.option = AvGetSkillTextOption() ? 2 : 1;
  msg.source = source;
  msg.value = value;
  FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_SKILL, &msg, nullptr);
}

void CAgentData::PostFloatNotice(const char16_t* text, u32 colour, u32 size, u32 category) {
  if (!FloatAllowed(this))
    return;
  UiMsgAgentFloatNotice msg{};
  msg.agent = m_agent;
  msg.category = category;
  msg.text = text;
  msg.colour = colour;
  msg.size = size;
  FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_NOTICE, &msg, nullptr);
}

}  // namespace IAgentView
