#include "game/ui/game/camera/gmcamctl.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/map/map.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchardata.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/pref/pref.h"

void GmCamSetModeActive(u32 mode, bool on);
void GmCamPrintView(const GmCamState& state);

namespace {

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

}  // namespace

GmCamShared* GmCamGetShared() {
  static GmCamShared s_shared;
  return &s_shared;
}

void GmCamFreezeYaw(GmCamState* s) {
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
  PersistentSetUp(s);
  if (s->m_sinceInput >= 0.25f && s->m_sinceReset >= 0.25f) {
    float h[2];
    Heading(h);
    GmCamSetYawFromDirection(s, h);
  }
}

bool CCamControllerFollow::Update(GmCamState* s, float dt, u32 agent) {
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
  PersistentSetUp(s);
}

bool CCamControllerFacing::Update(GmCamState* s, float dt, u32 agent) {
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
  if (m_lookAtAgent)
    return;
  const float factor = GmCamGetShared()->rotateFactor;
  GmCamAdjustYaw(s, factor * -v[0] * TURN, false);
  GmCamAdjustPitch(s, factor * -v[1] * TURN, false);
}

// --- heading ------------------------------------------------------------------------

CCamControllerHeading::CCamControllerHeading(GmCamState* s) {
  PersistentSetUp(s);
}

bool CCamControllerHeading::Update(GmCamState* s, float dt, u32 agent) {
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
