#include "game/ui/game/camera/gmcamctl.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "engine/map/map.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchardata.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/pref/pref.h"

void GmCamSetModeActive(u32 mode, bool on);
void GmCamPrintView(const GmCamState& state);

// Named after the file: the library's files compile in batches.
namespace gmcamctl_impl {

constexpr float PI = 3.1415927f;
constexpr float TURN = 0.0013962634f;  // radians per input unit

float Atan2OrMinusInf(float y, float x) {
  if (std::isnan(y))
    y = -GMCAM_UNSET;
  if (std::isnan(x))
    x = -GMCAM_UNSET;
  return std::atan2(y, x);
}

void PersistentSetUp(GmCamState* s) {
  s->flags |= GMCAM_FLAG_PERSISTENT;
  s->yawTarget = s->m_persistentAngle;
  s->distanceTarget = s->persistentDistance;
  GmCamSnapYaw(s);
}

void Heading(float out[2]) {
  CharCliGetControlledPosition(out);
}

bool YawAligned(const GmCamState& s) {
  float h[2];
  Heading(h);
  float d = s.yawTarget - std::atan2(h[1], h[0]);
  d = std::remainder(d, 2 * PI);
  return std::fabs(d) <= 0.017453292f;
}

// The aligned test; the result is stored in *aligned.
bool Walked(const GmCamState& s) {
  return s.m_sinceInput > s.m_sinceWalk && s.m_sinceSelect > s.m_sinceWalk;
}

void AutoZoomIn(GmCamState* s, float dt) {
  if (s->m_sinceTarget >= 60.0f && s->m_sinceSelect >= 60.0f && s->m_sinceZoom == GMCAM_UNSET &&
      s->distanceTarget > 275.0f)
    GmCamAdjustDistance(s, std::max(-dt * 5.0f, 275.0f - s->distanceTarget), false);
}

bool LockYawToAgent(GmCamState* s, u32 agent, u32 lookAtAgent, float* tension) {
  ASSERTMSG(tension != nullptr, "tension != NULL");
  if (!agent || !lookAtAgent || !AvValidate(lookAtAgent))
    return false;
  Coord3f a, b;
  AvGetPosition(&a, agent);
  AvGetPosition(&b, lookAtAgent);
  s->yawTarget = std::atan2(b.y - a.y, b.x - a.x);
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->m_persistentAngle = s->yawTarget;
  GmCamSnapYaw(s);
  *tension = 3.0f;
  return true;
}

void FirstPersonDecay(float dt, GmCamState* s, CCamController* self) {
  GmCamShared* sh = GmCamGetShared();
  if (!sh->firstPerson)
    return;
  if (sh->firstPersonSum > 2.0f) {
    sh->firstPerson = false;
    sh->firstPersonSum = 0.0f;
    self->OnWheel(s, -1);
  } else if (sh->firstPersonSum > 0.0f) {
    sh->firstPersonSum = std::max(0.0f, sh->firstPersonSum - dt * 0.5f);
  }
}

}  // namespace gmcamctl_impl

GmCamShared* GmCamGetShared() {
  static GmCamShared s_shared;
  return &s_shared;
}

void GmCamFreezeYaw(GmCamState* s) {
  using namespace gmcamctl_impl;
  const float yaw = Atan2OrMinusInf(s->lookAt.current[1] - s->eye.current[1],
                                    s->lookAt.current[0] - s->eye.current[0]);
  s->yawTarget = s->yaw = yaw;
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->m_persistentAngle = yaw;
}

void GmCamTellHeading(const GmCamState& s) {
  const float dir[2] = {std::cos(s.yawTarget), std::sin(s.yawTarget)};
  CharCliCameraFollow(dir);
}

bool GmCamIsInputLocked(const GmCamState& s) {
  return PrefGetFlag(91) != 0 || s.m_sinceInput < 1.0f || s.m_sinceReset < 1.0f;
}

// --- base behaviour ---------------------------------------------------------------

void CCamController::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  using namespace gmcamctl_impl;
  const float factor = GmCamGetShared()->rotateFactor;
  if (kind & 4) {
    if (v[0] != 0.0f)
      GmCamAdjustYaw(s, factor * -v[0] * TURN, true);
    if (v[1] != 0.0f)
      GmCamAdjustPitch(s, factor * -v[1] * TURN, true);
  } else if ((kind & 2) && v[1] != 0.0f) {
    float f = 1.0f;
    if (v[1] > 0.0f)
      f = std::max(0.2f, std::min(1.0f, (s->distanceTarget - 25.0f) / 375.0f));
    GmCamAdjustDistance(s, -v[1] * 750.0f * f, true);
    s->m_sinceZoom = 0.0f;
  }
}

void CCamController::OnWheel(GmCamState* s, s32 clicks) {
  if (clicks == 0)
    return;
  s->distanceTarget = std::clamp(s->distanceTarget - float(clicks) * 93.75f, s->minDistance,
                                 s->maxDistance);
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->persistentDistance = s->distanceTarget;
  s->distance = s->distanceTarget;
  s->m_sinceZoom = 0.0f;
}

// --- shared flags -------------------------------------------------------------------

void CCamControllerFlags::SetEffect(u32 type, bool on) {
  if (type == GMCAM_EFFECT_LARGE_FORM)
    m_largeForm = on;
  else if (type == GMCAM_EFFECT_RAISED)
    m_raised = on;
}

void CCamControllerFlags::LookPoint(float out[3], u32 agent, float k) const {
  Coord3f p;
  AvGetPosition(&p, agent);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  if (m_largeForm) {
    float f[2];
    AvGetFacing(f, agent);
    out[2] += -180.0f;
    out[0] += f[0] * 150.0f;
    out[1] += f[1] * 150.0f;
  } else if (m_raised) {
    out[2] += -80.0f;
  } else {
    out[2] -= k * AvGetHeight(agent);
  }
}

void CCamControllerFlags::DistanceLimits(GmCamState* s, bool consultFirstPerson) const {
  if (consultFirstPerson && GmCamGetShared()->firstPerson) {
    s->minDistance = 1.0f;
    s->maxDistance = 2.0f;
  } else if (m_largeForm) {
    s->minDistance = 400.0f;
    s->maxDistance = 550.0f;
  } else {
    s->minDistance = 25.0f;
    s->maxDistance = 900.0f;
  }
}

// --- follow -------------------------------------------------------------------------

CCamControllerFollow::CCamControllerFollow(GmCamState* s, u32 lookAtAgent)
    : m_lookAtAgent(lookAtAgent) {
  using namespace gmcamctl_impl;
  PersistentSetUp(s);
  if (s->m_sinceInput >= 0.25f && s->m_sinceReset >= 0.25f) {
    float h[2];
    Heading(h);
    GmCamSetYawFromDirection(s, h);
  }
}

bool CCamControllerFollow::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  if (!agent || !AvValidate(agent))
    return false;
  FirstPersonDecay(dt, s, this);
  const float k = (AvCharGetStatusFlags(agent) & 0x2000) ? 0.33f : 0.92f;
  float target[3];
  LookPoint(target, agent, k);
  float tension = 6.0f;
  float facing[2];
  AvGetFacing(facing, agent);
  if (!LockYawToAgent(s, agent, m_lookAtAgent, &tension)) {
    const bool walked = Walked(*s);
    m_aligned = walked ? (m_aligned || YawAligned(*s)) : YawAligned(*s);
    if (walked && m_aligned) {
      CharCliCameraFollow(facing);
      if (CharCliControlledRecentlyHit())
        GmCamSetYawFromDirection(s, facing);
    }
  }
  DistanceLimits(s, true);
  GmCamStateUpdate(s, dt, tension, target, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerFollow::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  CCamController::OnInput(s, kind, v);
  if (!(s->flags & GMCAM_FLAG_FREE_LOOK))
    GmCamTellHeading(*s);
}

void CCamControllerFollow::OnWheel(GmCamState* s, s32 clicks) {
  GmCamShared* sh = GmCamGetShared();
  if (sh->firstPerson) {
    if (clicks < 0)
      sh->firstPersonSum += float(-clicks);
    return;
  }
  CCamController::OnWheel(s, clicks);
  GmCamTellHeading(*s);
  if (s->distanceTarget == 25.0f)
    sh->firstPerson = true;
}

// --- cinematic ----------------------------------------------------------------------

bool CCamControllerCinematic::Update(GmCamState* s, float dt, u32) {
  CineCamera cam{};
  CinematicCliUpdateCamera(&cam);
  ASSERTMSG(cam.fov != 0.0f, "fov != 0.0f");
  const float rev[3] = {2 * cam.look[0] - cam.eye[0], 2 * cam.look[1] - cam.eye[1], cam.eye[2]};
  if (!(cam.flags & 2)) {
    for (u32 i = 0; i < 3; ++i) {
      s->eye.current[i] = s->eye.target[i] = cam.eye[i];
      s->reverse.current[i] = s->reverse.target[i] = rev[i];
      s->lookAt.current[i] = s->lookAt.target[i] = cam.look[i];
    }
    s->fov = s->fovTarget = cam.fov;
  } else {
    GmCamSmoothOrbitPoint(&s->eye, dt, cam.eye, cam.look);
    GmCamSmoothOrbitPoint(&s->reverse, dt, rev, cam.look);
    GmCamSmoothPoint(&s->lookAt, dt, GMCAM_UNSET, 10.0f, cam.look, true);
    GmCamSmoothScalar(&s->fov, &s->fovTarget, dt, cam.fov);
  }
  if (cam.flags & 1)
    GmCamSetModeActive(0, false);
  return true;
}

// --- orbit --------------------------------------------------------------------------

CCamControllerOrbit::CCamControllerOrbit(GmCamState* s, float facingAngle)
    : m_facingAngle(facingAngle) {
  using namespace gmcamctl_impl;
  const float viewYaw = Atan2OrMinusInf(s->lookAt.current[1] - s->eye.current[1],
                                        s->lookAt.current[0] - s->eye.current[0]);
  m_direction =
      ((viewYaw < facingAngle) == (std::fabs(facingAngle - viewYaw) < PI)) ? 1.0f : -1.0f;
  s->minDistance = 150.0f;
  s->flags &= ~GMCAM_FLAG_PERSISTENT;
  s->pitchNear = 0.2617994f;
  s->pitchFar = 0.7853982f;
  s->curveNear = 150.0f;
  s->curveFar = 700.0f;
  s->pitchManual = 0;
  s->heightTarget = 0.0f;
  s->yawTarget = viewYaw;
  s->distanceTarget = 700.0f;
  GmCamSnapYaw(s);
}

bool CCamControllerOrbit::Update(GmCamState* s, float dt, u32 agent) {
  if (!agent || !AvValidate(agent))
    return false;
  if (m_rotating != 0.0f)
    GmCamAdjustYaw(s, dt * 0.04f * m_direction, false);
  CharStatReport health{};
  AvCharGetHealth(agent, &health);
  const float goal = (health.status & 0x10) ? 0.0f : -0.92f * AvGetHeight(agent);
  const float step = dt * 100.0f;
  m_height += std::clamp(goal - m_height, -step, step);
  s->heightTarget = m_height;
  Coord3f p;
  AvGetPosition(&p, agent);
  float facing[2];
  AvGetFacing(facing, agent);
  const float target[3] = {p.x, p.y, p.z};
  GmCamStateUpdate(s, dt, 0.2f, target, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerOrbit::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  m_rotating = 0.0f;
  s->pitchManual = 1;
  CCamController::OnInput(s, kind, v);
}

void CCamControllerOrbit::OnWheel(GmCamState* s, s32 clicks) {
  m_rotating = 0.0f;
  s->pitchManual = 1;
  CCamController::OnWheel(s, clicks);
}

// --- free ---------------------------------------------------------------------------

CCamControllerFree::CCamControllerFree(const float position[3]) {
  for (u32 i = 0; i < 3; ++i)
    m_position[i] = position[i];
}

bool CCamControllerFree::Update(GmCamState* s, float dt, u32 agent) {
  if (!agent || !AvValidate(agent))
    return false;
  GmCamShared* sh = GmCamGetShared();
  const u32 keys = sh->freeKeys;
  const float turn = dt * m_turnSpeed * 0.0008726647f;
  if (keys & 0x80)
    GmCamAdjustYaw(s, turn, true);
  if (keys & 0x100)
    GmCamAdjustYaw(s, -turn, true);
  if (keys & 0x200)
    GmCamAdjustPitch(s, turn, true);
  if (keys & 0x400)
    GmCamAdjustPitch(s, -turn, true);
  float dir[3];
  float len = 0.0f;
  for (u32 i = 0; i < 3; ++i) {
    dir[i] = s->lookAt.current[i] - s->eye.current[i];
    len += dir[i] * dir[i];
  }
  len = std::sqrt(len);
  for (float& d : dir)
    d = len > 0.0f && std::isfinite(len) ? d / len : 0.0f;
  const float m = m_moveSpeed * dt;
  for (u32 i = 0; i < 3; ++i) {
    if (keys & 0x1)
      m_position[i] += dir[i] * m;
    if (keys & 0x2)
      m_position[i] -= dir[i] * m;
  }
  if (keys & 0x4) {
    m_position[0] -= dir[1] * m;
    m_position[1] += dir[0] * m;
  }
  if (keys & 0x8) {
    m_position[0] += dir[1] * m;
    m_position[1] -= dir[0] * m;
  }
  if (keys & 0x10)
    m_position[2] -= m * 0.2f;
  if (keys & 0x20)
    m_position[2] += m * 0.2f;
  const float f = sh->freeSpeedFactor;
  m_moveSpeed = (keys & 0x3f) ? std::min(m_moveSpeed + f * dt * 1750.0f, f * 5000.0f)
                              : std::max(m_moveSpeed - f * dt * 3500.0f, f * 50.0f);
  m_turnSpeed = (keys & 0x780) ? std::min(m_turnSpeed + f * dt * 1750.0f, f * 5000.0f)
                               : std::max(m_turnSpeed - f * dt * 3500.0f, f * 50.0f);
  s->minDistance = 25.0f;
  s->maxDistance = 900.0f;
  if (!(keys & 0x40)) {
    m_printed = false;
  } else if (!m_printed) {
    GmCamPrintView(*s);
    m_printed = true;
  }
  const float facing[2] = {1.0f, 0.0f};
  GmCamStateUpdate(s, dt, 6.0f, m_position, facing, sh->freeFov);
  return true;
}

void CCamControllerFree::OnLeave(GmCamState* s) {
  MapSetTerrainWorkLevel(0);
  s->flags &= ~(GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT);
}

void CCamControllerFree::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  CCamController::OnInput(s, kind, v);
  if (!(s->flags & GMCAM_FLAG_FREE_LOOK))
    GmCamTellHeading(*s);
}

void CCamControllerFree::OnWheel(GmCamState* s, s32 clicks) {
  CCamController::OnWheel(s, clicks);
  GmCamTellHeading(*s);
}

// --- facing and behind -------------------------------------------------------------------

CCamControllerFacing::CCamControllerFacing(GmCamState* s) {
  using namespace gmcamctl_impl;
  PersistentSetUp(s);
}

bool CCamControllerFacing::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  if (!agent || !AvValidate(agent))
    return false;
  float target[3];
  LookPoint(target, agent, 0.92f);
  float facing[2];
  AvGetFacing(facing, agent);
  if (s->m_sinceInput >= 0.25f && s->m_sinceReset >= 0.25f)
    GmCamSetYawFromDirection(s, facing);
  AutoZoomIn(s, dt);
  DistanceLimits(s, true);
  GmCamStateUpdate(s, dt, 0.8f, target, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerFacing::OnLeave(GmCamState* s) {
  GmCamFreezeYaw(s);
  DistanceLimits(s, false);
}

CCamControllerBehind::CCamControllerBehind(GmCamState* s, u32 lookAtAgent)
    : CCamControllerFacing(s), m_lookAtAgent(lookAtAgent), m_locked(GmCamIsInputLocked(*s)) {}

bool CCamControllerBehind::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  if (!agent || !AvValidate(agent))
    return false;
  float target[3];
  LookPoint(target, agent, 0.92f);
  float facing[2];
  AvGetFacing(facing, agent);
  float tension = 0.7f;
  if (!LockYawToAgent(s, agent, m_lookAtAgent, &tension)) {
    const bool locked = GmCamIsInputLocked(*s);
    if (!locked) {
      GmCamSetYawFromDirection(s, facing);
    } else {
      tension = 8.0f;
      if (!m_locked)
        GmCamFreezeYaw(s);
    }
    m_locked = locked;
  }
  DistanceLimits(s, true);
  GmCamStateUpdate(s, dt, tension, target, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerBehind::OnInput(GmCamState* s, u32, const float v[2]) {
  using namespace gmcamctl_impl;
  if (m_lookAtAgent)
    return;
  const float factor = GmCamGetShared()->rotateFactor;
  GmCamAdjustYaw(s, factor * -v[0] * TURN, false);
  GmCamAdjustPitch(s, factor * -v[1] * TURN, false);
}

// --- heading ------------------------------------------------------------------------

CCamControllerHeading::CCamControllerHeading(GmCamState* s) {
  using namespace gmcamctl_impl;
  PersistentSetUp(s);
}

bool CCamControllerHeading::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  if (!agent || !AvValidate(agent))
    return false;
  FirstPersonDecay(dt, s, this);
  float target[3];
  LookPoint(target, agent, 0.92f);
  float heading[2];
  Heading(heading);
  if (s->m_sinceInput >= 0.25f && s->m_sinceReset >= 0.25f && !(s->flags & GMCAM_FLAG_FREE_LOOK))
    GmCamSetYawFromDirection(s, heading);
  AutoZoomIn(s, dt);
  DistanceLimits(s, true);
  GmCamStateUpdate(s, dt, 8.0f, target, heading, GmCamGetShared()->fov);
  return true;
}

void CCamControllerHeading::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  CCamController::OnInput(s, kind, v);
  if (!(s->flags & GMCAM_FLAG_FREE_LOOK))
    GmCamTellHeading(*s);
}

void CCamControllerHeading::OnWheel(GmCamState* s, s32 clicks) {
  GmCamShared* sh = GmCamGetShared();
  if (!sh->firstPerson)
    CCamController::OnWheel(s, clicks);
  else if (clicks < 0)
    sh->firstPersonSum += float(-clicks);
}

// --- watch and framing (the observer) ----------------------------------------------

namespace gmcamctl_impl {

constexpr u32 OBSERVED_KINDS = 0x80 | 0x8;
constexpr u32 PARTNER_TEAM = 0x6E6F6E63;

// The agent's position when it has a view.
bool ViewPoint(float out[3], u32 agent) {
  if (!agent || !AvValidate(agent))
    return false;
  Coord3f p;
  AvGetPosition(&p, agent);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  return true;
}

bool IsSet(const float p[3]) {
  return p[0] != GMCAM_UNSET && p[1] != GMCAM_UNSET && p[2] != GMCAM_UNSET;
}

// The shared start of the watch and framing cameras: their distance range,
// altitude floor without the sight line and, when they take over from a
// camera of the user's own angles, their own pitch curve over that range.
void ObserverSetUp(GmCamState* s, float minDistance, float maxDistance, float pitchNear,
                   float pitchFar, float distance) {
  const float yaw = Atan2OrMinusInf(s->lookAt.current[1] - s->eye.current[1],
                                    s->lookAt.current[0] - s->eye.current[0]);
  s->minDistance = minDistance;
  s->maxDistance = maxDistance;
  s->flags |= GMCAM_FLAG_NO_SIGHT | GMCAM_FLAG_ALTITUDE;
  if (!(s->flags & GMCAM_FLAG_PERSISTENT))
    return;
  s->pitchNear = pitchNear;
  s->pitchFar = pitchFar;
  s->curveNear = minDistance;
  s->curveFar = maxDistance;
  s->pitchManual = 0;
  s->flags &= ~GMCAM_FLAG_PERSISTENT;
  s->heightTarget = 0.0f;
  s->yawTarget = yaw;
  s->distanceTarget = distance;
  GmCamSnapYaw(s);
}

// The watched point, 100 above the agent or the marker's ground; the
// smoothed point starts at the current look-at when there is one.
void ObserverStart(GmCamPoint* look, const GmCamState& s, u32 agent, u32 marker) {
  float target[3];
  if (!ViewPoint(target, agent)) {
    MapMarker m{};
    if (marker) {
      const bool found = CharCliMarkerGet(marker, &m);
      ASSERTMSG(found, "found");
      target[0] = m.x;
      target[1] = m.y;
      target[2] = MapGetAltitude(MapPathPoint{m.x, m.y, 0, 0}, 0.0f);
    } else {
      // A followed agent without a view yet: where the camera looks.
      for (u32 i = 0; i < 3; ++i)
        target[i] = IsSet(s.lookAt.current) ? s.lookAt.current[i] : 0.0f;
      target[2] += 100.0f;
    }
  }
  target[2] -= 100.0f;
  const float* start = IsSet(s.lookAt.current) ? s.lookAt.current : target;
  for (u32 i = 0; i < 3; ++i) {
    look->current[i] = start[i];
    look->target[i] = target[i];
  }
}

void ObserverLeave(GmCamState* s) {
  s->flags &= ~(GMCAM_FLAG_NO_SIGHT | GMCAM_FLAG_ALTITUDE);
  s->minDistance = 25.0f;
  s->maxDistance = 900.0f;
}

}  // namespace gmcamctl_impl

CCamControllerWatch::CCamControllerWatch(GmCamState* s, u32 agent, u32 marker) : m_agent(agent) {
  using namespace gmcamctl_impl;
  ObserverSetUp(s, 150.0f, 1400.0f, 0.2617994f, 0.6283185f, 700.0f);
  ObserverStart(&m_look, *s, agent, marker);
}

bool CCamControllerWatch::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  ASSERTMSG(agent == m_agent, "agent == m_agent");
  float target[3];
  if (ViewPoint(target, agent))
    target[2] -= 100.0f;
  else
    std::copy_n(m_look.target, 3, target);  // the marker point
  GmCamSmoothPoint(&m_look, dt, GMCAM_UNSET, 2.5f, target, false);
  const float facing[2] = {0.0f, 1.0f};
  GmCamStateUpdate(s, dt, 6.0f, m_look.current, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerWatch::OnLeave(GmCamState* s) {
  using namespace gmcamctl_impl;
  ObserverLeave(s);
}

CCamControllerFraming::CCamControllerFraming(GmCamState* s, u32 agent, u32 marker)
    : m_agent(agent) {
  using namespace gmcamctl_impl;
  ObserverSetUp(s, 500.0f, 2250.0f, 0.3926991f, 0.7853982f, 500.0f);
  ObserverStart(&m_look, *s, agent, marker);
}

void CCamControllerFraming::AverageAgents(float out[3], const float base[3], float minRange,
                                          float maxRange, bool useTeam, u32 team) {
  using namespace gmcamctl_impl;
  ASSERTMSG(!m_reusableAgentArray.Count(), "!m_reusableAgentArray.Count()");
  const float rect[4] = {base[0] - maxRange, base[1] - maxRange, base[0] + maxRange,
                         base[1] + maxRange};
  AvForEachAgentInRange(rect, OBSERVED_KINDS, &m_reusableAgentArray);
  double sum[3] = {0, 0, 0};
  u32 count = 0;
  for (u32 id : m_reusableAgentArray) {
    if (useTeam && AgentGetTeamToken(id) == team)
      continue;
    float p[3];
    if (!ViewPoint(p, id))
      continue;
    const float dx = p[0] - base[0], dy = p[1] - base[1];
    const float d2 = dx * dx + dy * dy;
    if (d2 < minRange * minRange || d2 > maxRange * maxRange)
      continue;
    for (u32 i = 0; i < 3; ++i)
      sum[i] += p[i];
    ++count;
  }
  m_reusableAgentArray.SetCount(0);
  for (u32 i = 0; i < 3; ++i)
    out[i] = count ? float(sum[i] / count) : base[i];
}

bool CCamControllerFraming::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  ASSERTMSG(agent == m_agent, "agent == m_agent");
  float base[3];
  if (!ViewPoint(base, agent))
    std::copy_n(m_look.target, 3, base);  // last frame's center
  float center[3];
  AverageAgents(center, base, 0.0f, 168.0f, false, 0);
  if (!std::equal(center, center + 3, m_look.target))
    center[2] -= 100.0f;
  const u32 team = agent ? AgentGetTeamToken(agent) : 0;
  float far[3];
  AverageAgents(far, center, 1000.0f, 2000.0f, true, team);

  float lead[2] = {0.0f, 0.0f};
  const float fx = far[0] - center[0], fy = far[1] - center[1];
  if (fx * fx + fy * fy > 1000000.0f) {
    const float step = 0.7853982f;
    const float angle = std::round(std::atan2(fy, fx) / step) * step;
    lead[0] = 600.0f * std::cos(angle);
    lead[1] = 600.0f * std::sin(angle);
  }

  const float goalYaw = std::atan2(center[1] + lead[1] - s->eye.current[1],
                                   center[0] + lead[0] - s->eye.current[0]);
  float lag2 = 0.0f;
  for (u32 i = 0; i < 3; ++i)
    lag2 += (center[i] - m_look.current[i]) * (center[i] - m_look.current[i]);
  const float goalDistance = !(lag2 < 2000.0f * 2000.0f) ? 2250.0f : 500.0f;
  // Before the first frame the eye and the yaw target may be unset: no turn.
  float dYaw = IsSet(s->eye.current) ? goalYaw - s->yawTarget : 0.0f;
  dYaw = std::isfinite(dYaw) ? MathWrapAngle(dYaw) : 0.0f;
  const float dPitch = GmCamCurvePitch(*s, goalDistance) - s->pitchTarget;
  const float dDistance = goalDistance - s->distanceTarget;

  m_yawRamp = std::fabs(dYaw) > 0.19634955f ? std::min(2.0f, m_yawRamp + dt)
                                             : std::max(0.0f, m_yawRamp - dt);
  // Camera input pauses the framing for 2 s; it comes back over 5 s.
  const float f = s->m_sinceInput >= 7.0f ? 1.0f : std::max(0.0f, s->m_sinceInput - 2.0f) * 0.2f;
  const float a = std::min(1.0f, f * dt);
  const float b = std::min(1.0f, m_yawRamp * f * dt);
  const bool persistent = (s->flags & GMCAM_FLAG_PERSISTENT) != 0;
  if (s->yawTarget != GMCAM_UNSET) {
    s->yawTarget = MathWrapAngle(s->yawTarget + b * dYaw);
    if (persistent)
      s->m_persistentAngle = s->yawTarget;
    GmCamSnapYaw(s);
  }
  s->pitchManual = 1;
  s->pitchTarget = std::clamp(s->pitchTarget + a * dPitch, -0.9424779f, 0.9424779f);
  if (persistent)
    s->persistentPitch = s->pitchTarget;
  s->distanceTarget = std::clamp(s->distanceTarget + a * dDistance, s->minDistance, s->maxDistance);
  if (persistent)
    s->persistentDistance = s->distanceTarget;

  const bool lagging = !(lag2 <= 168.0f * 168.0f);
  m_moveRamp = lagging ? std::min(2.0f, m_moveRamp + dt) : std::max(0.0f, m_moveRamp - dt);
  const float zoom = s->distanceTarget / 500.0f;
  GmCamSmoothPoint(&m_look, dt, std::min(zoom * zoom, 6.0f) * 300.0f, m_moveRamp * 0.8f, center,
                   false);
  const float facing[2] = {0.0f, 1.0f};
  GmCamStateUpdate(s, dt, 6.0f, m_look.current, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerFraming::OnLeave(GmCamState* s) {
  using namespace gmcamctl_impl;
  ObserverLeave(s);
}

// --- pair ---------------------------------------------------------------------------

CCamControllerPair::CCamControllerPair(GmCamState* s) {
  using namespace gmcamctl_impl;
  PersistentSetUp(s);
  s->maxDistance = 900.0f;
  s->minDistance = 25.0f;
}

u32 CCamControllerPair::FindPartner(u32 self) {
  using namespace gmcamctl_impl;
  u32 partner = 0;
  m_agents.SetCount(0);
  AvForEachAgent(0x80, &m_agents);
  for (u32 id : m_agents) {
    if (id != self && AgentGetTeamToken(id) == PARTNER_TEAM) {
      partner = id;
      break;
    }
  }
  if (!partner) {
    m_agents.SetCount(0);
    AvForEachAgent(0x8, &m_agents);
    for (u32 id : m_agents) {
      if (id != self) {
        partner = id;
        break;
      }
    }
  }
  m_agents.SetCount(0);
  return partner;
}

bool CCamControllerPair::Update(GmCamState* s, float dt, u32 agent) {
  using namespace gmcamctl_impl;
  if (!agent || !AvValidate(agent))
    return false;
  m_partner = FindPartner(agent);
  const float h = -0.92f * AvGetHeight(agent);
  float character[3] = {0, 0, 0};
  ViewPoint(character, agent);
  character[2] += h;
  const bool walked = Walked(*s);
  m_aligned = walked ? (m_aligned || YawAligned(*s)) : YawAligned(*s);
  float facing[2];
  AvGetFacing(facing, agent);
  float target[3];
  float partner[3];
  if (!m_partner || !ViewPoint(partner, m_partner)) {
    if (walked && m_aligned)
      CharCliCameraFollow(facing);
    s->minDistance = 25.0f;
    s->maxDistance = 900.0f;
    std::copy_n(character, 3, target);
  } else {
    s->minDistance = 600.0f;
    s->maxDistance = 800.0f;
    partner[2] += h;
    float d[3];
    for (u32 i = 0; i < 3; ++i) {
      d[i] = partner[i] - character[i];
      target[i] = character[i] + d[i] * 0.5f;
    }
    const float turn = -0.20071286f;
    const float c = std::cos(turn), sn = std::sin(turn);
    facing[0] = d[0] * c - d[1] * sn;
    facing[1] = d[1] * c + d[0] * sn;
    if (walked && s->m_sinceInput >= 0.25f && s->m_sinceReset >= 0.25f) {
      s->yawTarget = std::atan2(facing[1], facing[0]);
      if (s->flags & GMCAM_FLAG_PERSISTENT)
        s->m_persistentAngle = s->yawTarget;
      GmCamSnapYaw(s);
    }
  }
  GmCamStateUpdate(s, dt, 6.0f, target, facing, GmCamGetShared()->fov);
  return true;
}

void CCamControllerPair::OnInput(GmCamState* s, u32 kind, const float v[2]) {
  s->pitchManual = 1;
  CCamController::OnInput(s, kind, v);
}

void CCamControllerPair::OnWheel(GmCamState* s, s32 clicks) {
  s->pitchManual = 1;
  CCamController::OnWheel(s, clicks);
}
