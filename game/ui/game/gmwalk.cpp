// Walking input: keys, mouse and steering to movement requests.
#include "game/ui/game/gmwalk.h"

#include <cmath>
#include <cstring>

#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/ui/game/camera/gmcamera.h"

// Named after the file: the library's files compile in batches.
namespace gmwalk_impl {

constexpr float INF = __builtin_huge_valf();
constexpr float DOUBLE_TAP_SECONDS = 0.2f;
constexpr u32 HOLD_START_MS = 750;
constexpr u32 HOLD_REAIM_MS = 100;
constexpr u32 STEER_MS = 16;
constexpr u32 ABOUT_FACE_CAMERA_MS = 500;
constexpr u32 LOCAL_STEP_MS = 50;
constexpr u32 SEND_QUIET_MS = 250;
constexpr u32 SEND_FINE_MS = 500;
constexpr float NEAR_TARGET_SQ = 65536.0f;  // 256 units
constexpr float DRIFT_COARSE = 0.268f;
constexpr float DRIFT_FINE = 0.0003f;
constexpr float WALK_DISTANCE = 768.0f;
constexpr float ABOUT_FACE_DISTANCE = 2.0f;
constexpr float TURN_RADIANS_PER_SECOND = 2.0943952f;  // 120 degrees
constexpr float HALF_PI = 1.5707964f;
constexpr float MOUSE_MOVE_SQ = 0.001f;
constexpr u32 KEY_BINDING_FLAGS = 4;
constexpr u32 CODE_FORWARD = 1;
constexpr u32 CODE_BACKWARD = 2;
constexpr u32 CAM_STEER = 3, CAM_HEADING = 4, CAM_HOLD = 6;

GmWalkState s_walk;

// A time stamp where 0 means none.
u32 Stamp(u32 now) {
  return now ? now : 1;
}

bool Commanded() {
  return (s_walk.flags & GMWALK_FLAG_COMMANDED) != 0;
}
void SetCommanded(bool on) {
  s_walk.flags =
      on ? (s_walk.flags | GMWALK_FLAG_COMMANDED) : (s_walk.flags & ~GMWALK_FLAG_COMMANDED);
}

// The camera's horizontal view direction, unit length; (1, 0) when the
// camera looks straight down or has no view yet.
void ViewFacing(float out[2]) {
  float view[3];
  GmCamGetViewDirection(view, false);
  const float len = std::sqrt(view[0] * view[0] + view[1] * view[1]);
  if (!(len > 0.0f) || !std::isfinite(len)) {
    out[0] = 1.0f;
    out[1] = 0.0f;
    return;
  }
  out[0] = view[0] / len;
  out[1] = view[1] / len;
}

// The direction from the position toward the stored target, unit length
// (zeros when none).
void TargetDirection(const float pos[2], float out[2]) {
  const float dx = s_walk.target.x - pos[0], dy = s_walk.target.y - pos[1];
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0f) || !std::isfinite(len)) {
    out[0] = out[1] = 0.0f;
    return;
  }
  out[0] = dx / len;
  out[1] = dy / len;
}

void MoveDirection(const float pos[2], const float direction[2], float distance, s32 forward,
                   s32 sideways, bool send) {
  float len2 = direction[0] * direction[0] + direction[1] * direction[1];
  if (!(len2 > 0.0f) || !std::isfinite(len2))
    return;
  MathFastRsqrt(&len2);
  const float unit[2] = {direction[0] * len2, direction[1] * len2};
  const float target[2] = {pos[0] + unit[0] * distance, pos[1] + unit[1] * distance};
  if (target[0] == s_walk.target.x && target[1] == s_walk.target.y &&
      s_walk.target.plane == GMWALK_PLANE_DIRECTION)
    return;
  if (send) {
    s_walk.target = {target[0], target[1], GMWALK_PLANE_DIRECTION, 0};
    GmCamNoteWalk();
  }
  CharCliMoveDirection(unit, distance, forward, sideways, send ? 1 : 0);
}

void MoveToMapPoint(const AgentPoint& point) {
  if (point.x == s_walk.target.x && point.y == s_walk.target.y &&
      point.plane == s_walk.target.plane)
    return;
  s_walk.target = point;
  GmCamNoteWalk();
  CharCliMoveToMapPoint(point);
}

void SetTurn(float value) {
  if (value == s_walk.turnSent)
    return;
  s_walk.turnSent = value;
  CharCliSetRotation(value);
}

void Cancel() {
  s_walk.target = {INF, INF, 0, 0};
  CharCliCancelAction();
}

// Hold walking ends: the character faces the camera's way and stops.
void EndHoldWalk() {
  float facing[2];
  ViewFacing(facing);
  CharCliCameraFollow(facing);
  GmCamSetModeActive(CAM_HOLD, false);
  Cancel();
  s_walk.holdWalking = 0;
}

// The map point under a screen point, with its path plane.
bool CastRay(const float screen[2], Coord3f* hit, u32* plane) {
  if (!std::isfinite(screen[0]) || !std::isfinite(screen[1]) || !MapIsCreated())
    return false;
  Coord3f nearPoint, farPoint;
  GrTransformUnprojectPoint(&nearPoint, screen[0], screen[1], false);
  GrTransformUnprojectPoint(&farPoint, screen[0], screen[1], true);
  Coord3f ray{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
  const float len = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
  if (!(len > 0.0f) || !std::isfinite(len))
    return false;
  ray = {ray.x / len, ray.y / len, ray.z / len};
  return MapIntersectSegment(nearPoint, ray, hit, plane);
}

void KillDoubleTap(u32 code);
void TimerProc(const EventHeader&, const void* record) {
  u32 code = 0;
  std::memcpy(&code, record, sizeof(code));
  if (code < GMWALK_KEYSTATES && (s_walk.flags & GMWALK_FLAG_DOUBLE_TAP))
    s_walk.doubleTap[code] = 0;
}
void StartDoubleTap(u32 code) {
  if (EventContextGetActive() && EventSetTimer(DOUBLE_TAP_SECONDS, &TimerProc, code))
    s_walk.doubleTap[code] = 1;
}
void KillDoubleTap(u32 code) {
  if (EventContextGetActive())
    EventKillTimer(&TimerProc, code);
  s_walk.doubleTap[code] = 0;
}

// ---- the update's branches ----------------------------------------------------

void HoldWalk(u32 now, const float pos[2]) {
  const u32 since = now - s_walk.holdMs;
  if (!(since >= HOLD_START_MS || (s_walk.holdWalking && since >= HOLD_REAIM_MS)))
    return;
  if (!Commanded()) {
    AgentPoint hit;
    if (GmWalkCastPoint(s_walk.holdPoint, &hit)) {
      const float toward[2] = {hit.x - pos[0], hit.y - pos[1]};
      MoveDirection(pos, toward, WALK_DISTANCE, 1, 0, true);
    }
  }
  if (!s_walk.holdWalking)
    GmCamSetModeActive(CAM_HOLD, true);
  s_walk.holdWalking = 1;
  s_walk.holdMs = Stamp(now);
}

void AboutFace(const float pos[2]) {
  s_walk.aboutFacePending = 0;
  float facing[2];
  ViewFacing(facing);
  facing[0] = -facing[0];
  facing[1] = -facing[1];
  SetTurn(0.0f);
  MoveDirection(pos, facing, ABOUT_FACE_DISTANCE, 1, 0, true);
  CharCliCameraFollow(facing);
}

void Steer(u32 now, const float pos[2]) {
  const bool allowed = !s_walk.steerMs || now - s_walk.steerMs >= STEER_MS;
  const bool still = s_walk.steer[0] == 0.0f && s_walk.steer[1] == 0.0f;
  if (!Commanded() && allowed && !still) {
    float view[3];
    GmCamGetViewDirection(view, false);
    const float angle =
        std::atan2(s_walk.steer[1], s_walk.steer[0]) - HALF_PI + std::atan2(view[1], view[0]);
    const float dir[2] = {std::cos(angle), std::sin(angle)};
    MoveDirection(pos, dir, WALK_DISTANCE, 1, 0, true);
    s_walk.steerMs = Stamp(now);
  }
  if (!s_walk.steerActive) {
    GmCamSetModeActive(CAM_STEER, true);
    s_walk.steerActive = 1;
  } else if (still) {
    float facing[2];
    ViewFacing(facing);
    CharCliCameraFollow(facing);
    GmCamSetModeActive(CAM_STEER, false);
    Cancel();
    s_walk.steerActive = 0;
    s_walk.steerMs = 0;
  }
}

// The keyboard; nothing when nothing is held now or was before.
void Keyboard(u32 now, float elapsed, u32 agent, const float pos[2], float facing[2],
              bool* moving) {
  GmWalkState& w = s_walk;
  const bool look = GmCamIsFreeLook();
  const bool sideways = (w.mouse & GMWALK_MOUSE_BIT2) && !look;
  const bool run = (w.mouse & (GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT2)) ==
                   (GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT2);
  const s32 q = ((w.autoRun || w.forward || run) ? 1 : 0) - (w.backward ? 1 : 0);
  s32 u = s32(w.strafePlus != 0) - s32(w.strafeMinus != 0);
  float t = 0.0f;
  if (sideways) {
    u += s32(w.turnMinus != 0) - s32(w.turnPlus != 0);
  } else {
    t = float(s32(w.turnPlus != 0) - s32(w.turnMinus != 0));
    if (q == 0 && u == 0 && t != 0.0f) {
      float motion[3];
      AvGetMotionVector(motion, agent);
      if (motion[0] != 0.0f || motion[1] != 0.0f || motion[2] != 0.0f ||
          CharCliControlledIsFlagged())
        t = 0.0f;
    }
  }
  if (q == 0 && u == 0 && t == 0.0f && w.lastForward == 0 && w.lastSideways == 0 &&
      w.lastTurn == 0.0f)
    return;
  if (t == 0.0f && w.lastTurn != 0.0f)
    GmCamClearTurnState();
  *moving = q != 0 || u != 0 || t != 0.0f;
  const bool commanded = Commanded();
  if (!commanded && (q != 0 || u != 0) && !w.headingActive && !look) {
    ViewFacing(facing);
    CharCliCameraFollow(facing);
  }
  // Turning on the spot turns at the full rate at once; turning while
  // walking starts slower.
  if (t != 0.0f && q == 0 && u == 0) {
    w.turnSeconds = INF;
  } else if (t != 0.0f) {
    const float factor = w.turnSeconds < 0.5f    ? 0.425f
                         : w.turnSeconds < 0.75f ? 0.565f
                         : w.turnSeconds < 1.0f  ? 0.752f
                                                 : 1.0f;
    t *= factor;
    w.turnSeconds += elapsed;
  } else {
    w.turnSeconds = 0.0f;
  }
  if (!commanded && t != 0.0f) {
    const float angle = std::atan2(facing[1], facing[0]) + t * elapsed * TURN_RADIANS_PER_SECOND;
    facing[0] = std::cos(angle);
    facing[1] = std::sin(angle);
    CharCliCameraFollow(facing);
  }
  // Forward and sideways together go at atan(1/2) off the facing, backward
  // and sideways at 45 degrees.
  const float fwd[2] = {facing[0] * float(q), facing[1] * float(q)};
  const float side[2] = {facing[1] * float(u), -facing[0] * float(u)};
  float dir[2];
  if (q > 0 && u != 0) {
    const float v[2] = {2.0f * fwd[0] + side[0], 2.0f * fwd[1] + side[1]};
    MathNormalize2(dir, v);
  } else if (q < 0 && u != 0) {
    const float v[2] = {fwd[0] + side[0], fwd[1] + side[1]};
    MathNormalize2(dir, v);
  } else if (u == 0) {
    dir[0] = fwd[0], dir[1] = fwd[1];
  } else {
    dir[0] = side[0], dir[1] = side[1];
  }
  const bool turnChanged = !commanded && t != w.turnSent;
  // The drift of the direction from the way to the stored target.
  auto deviation = [&] {
    float toward[2];
    TargetDirection(pos, toward);
    const float dx = dir[0] - toward[0], dy = dir[1] - toward[1];
    return dx * dx + dy * dy;
  };
  const u32 sinceSend = now - w.lastSendMs;
  bool send = false;
  if (q != w.lastForward || u != w.lastSideways || (w.lastTurn != 0.0f && t == 0.0f)) {
    send = true;
  } else if (q == 0 && u == 0) {
    send = false;
  } else if (turnChanged) {
    send = true;
  } else {
    const float dx = w.target.x - pos[0], dy = w.target.y - pos[1];
    if (dx * dx + dy * dy < NEAR_TARGET_SQ)
      send = true;
    else if (sinceSend >= SEND_FINE_MS)
      send = deviation() >= DRIFT_FINE;
    else if (sinceSend >= SEND_QUIET_MS)
      send = deviation() >= DRIFT_COARSE;
  }
  if (turnChanged)
    SetTurn(t);
  if (send) {
    if (q == 0 && u == 0)
      Cancel();
    else
      MoveDirection(pos, dir, WALK_DISTANCE, q, u, true);
  } else if (!commanded && (q != 0 || u != 0) && sinceSend >= LOCAL_STEP_MS &&
             deviation() >= DRIFT_FINE) {
    MoveDirection(pos, dir, WALK_DISTANCE, q, u, false);
  }
  if (turnChanged || send)
    w.lastSendMs = now;
  w.lastForward = q;
  w.lastSideways = u;
  w.lastTurn = t;
}

// The movements that come in opposed pairs, each key with its opposite:
// holding one lets go of the other, and letting go of one hands the movement
// back to the other while its key is still down.
struct OpposedKey {
  u32 key;
  u32 GmWalkState::*held;
  u32 oppositeKey;
  u32 GmWalkState::*opposite;
};
constexpr OpposedKey OPPOSED_KEYS[] = {
    {GMWALK_KEY_FORWARD, &GmWalkState::forward, GMWALK_KEY_BACKWARD, &GmWalkState::backward},
    {GMWALK_KEY_BACKWARD, &GmWalkState::backward, GMWALK_KEY_FORWARD, &GmWalkState::forward},
    {GMWALK_KEY_STRAFE_MINUS, &GmWalkState::strafeMinus, GMWALK_KEY_STRAFE_PLUS,
     &GmWalkState::strafePlus},
    {GMWALK_KEY_STRAFE_PLUS, &GmWalkState::strafePlus, GMWALK_KEY_STRAFE_MINUS,
     &GmWalkState::strafeMinus},
    {GMWALK_KEY_TURN_PLUS, &GmWalkState::turnPlus, GMWALK_KEY_TURN_MINUS, &GmWalkState::turnMinus},
    {GMWALK_KEY_TURN_MINUS, &GmWalkState::turnMinus, GMWALK_KEY_TURN_PLUS, &GmWalkState::turnPlus},
};

const OpposedKey* FindOpposedKey(u32 key) {
  for (const OpposedKey& o : OPPOSED_KEYS)
    if (o.key == key)
      return &o;
  return nullptr;
}

void HoldOpposedKey(u32 key) {
  const OpposedKey* o = FindOpposedKey(key);
  if (!o)
    return;
  s_walk.*o->held = 1;
  s_walk.*o->opposite = 0;
}

void ReleaseOpposedKey(u32 key) {
  const OpposedKey* o = FindOpposedKey(key);
  if (!o)
    return;
  s_walk.*o->held = 0;
  s_walk.*o->opposite = GmWalkIsActionKeyDown(o->oppositeKey);
}

}  // namespace gmwalk_impl

// ---- state ------------------------------------------------------------------------

const GmWalkState* GmWalkGetState() {
  return &gmwalk_impl::s_walk;
}

void GmWalkReset() {
  using namespace gmwalk_impl;
  GmWalkState& w = s_walk;
  w.autoRun = w.forward = w.backward = 0;
  w.strafeMinus = w.strafePlus = 0;
  w.turnPlus = w.turnMinus = 0;
  for (u32 code = 0; code < GMWALK_KEYSTATES; ++code)
    if (w.doubleTap[code])
      KillDoubleTap(code);
  w.aboutFacePending = 0;
  w.aboutFaceMs = 0;
  w.holdPoint[0] = w.holdPoint[1] = 0.0f;
  w.holdMs = 0;
  w.steer[0] = w.steer[1] = 0.0f;
  w.steerMs = 0;
  if (w.headingActive)
    GmCamSetModeActive(CAM_HEADING, false);
  if (w.holdWalking)
    GmCamSetModeActive(CAM_HOLD, false);
  if (w.steerActive)
    GmCamSetModeActive(CAM_STEER, false);
  w.headingActive = w.holdWalking = w.steerActive = 0;
}

void GmWalkStart(u32 playerId) {
  GmWalkReset();
  gmwalk_impl::s_walk.playerId = playerId;
}

void GmWalkStop() {
  using namespace gmwalk_impl;
  GmWalkReset();
  s_walk.flags = 0;
  s_walk.playerId = 0;
}

void GmWalkSetDoubleTap(bool on) {
  using namespace gmwalk_impl;
  if (on) {
    s_walk.flags |= GMWALK_FLAG_DOUBLE_TAP;
    return;
  }
  s_walk.flags &= ~GMWALK_FLAG_DOUBLE_TAP;
  for (u32 code = 0; code < GMWALK_KEYSTATES; ++code)
    if (s_walk.doubleTap[code])
      KillDoubleTap(code);
}

// ---- keys -------------------------------------------------------------------------

void GmWalkAddKeyBindings(u32 frame) {
  using namespace gmwalk_impl;
  for (u32 key :
       {GMWALK_KEY_FORWARD, GMWALK_KEY_BACKWARD, GMWALK_KEY_STRAFE_MINUS, GMWALK_KEY_STRAFE_PLUS,
        GMWALK_KEY_TURN_PLUS, GMWALK_KEY_TURN_MINUS, GMWALK_KEY_ABOUT_FACE, GMWALK_KEY_AUTO_RUN})
    FrameAddKeyBinding(frame, key, KEY_BINDING_FLAGS);
}

bool GmWalkIsActionKeyDown(u32 keyAction) {
  u32 index = 0, osKey = 0;
  while (FrameFindKeyRemap(keyAction, &index, &osKey))
    if (FrameIsKeyDown(osKey))
      return true;
  return false;
}

void GmWalkKeyDown(u32 keyAction, u32* handled) {
  using namespace gmwalk_impl;
  GmWalkState& w = s_walk;
  const bool doubleTap = (w.flags & GMWALK_FLAG_DOUBLE_TAP) != 0;
  *handled = 1;
  switch (keyAction) {
    case GMWALK_KEY_FORWARD:
      w.autoRun = 0;
      w.backward = 0;
      if (doubleTap && w.doubleTap[CODE_FORWARD]) {
        KillDoubleTap(CODE_FORWARD);
        w.autoRun = 1;
        w.forward = 0;
      } else {
        w.forward = 1;
        if (doubleTap)
          StartDoubleTap(CODE_FORWARD);
      }
      break;
    case GMWALK_KEY_BACKWARD:
      w.autoRun = 0;
      w.forward = 0;
      w.backward = 1;
      if (doubleTap && w.doubleTap[CODE_BACKWARD]) {
        KillDoubleTap(CODE_BACKWARD);
        GmWalkAboutFace();
      } else if (doubleTap) {
        StartDoubleTap(CODE_BACKWARD);
      }
      break;
    case GMWALK_KEY_STRAFE_MINUS:
    case GMWALK_KEY_STRAFE_PLUS:
    case GMWALK_KEY_TURN_PLUS:
    case GMWALK_KEY_TURN_MINUS:
      HoldOpposedKey(keyAction);
      break;
    case GMWALK_KEY_ABOUT_FACE:
      GmWalkAboutFace();
      break;
    case GMWALK_KEY_AUTO_RUN:
      w.autoRun = !w.autoRun;
      w.forward = w.backward = 0;
      break;
    default:
      *handled = 0;
      return;
  }
  SetCommanded(false);
}

void GmWalkKeyUp(u32 keyAction, u32* handled) {
  using namespace gmwalk_impl;
  *handled = 1;
  switch (keyAction) {
    case GMWALK_KEY_FORWARD:
    case GMWALK_KEY_BACKWARD:
    case GMWALK_KEY_STRAFE_MINUS:
    case GMWALK_KEY_STRAFE_PLUS:
    case GMWALK_KEY_TURN_PLUS:
    case GMWALK_KEY_TURN_MINUS:
      ReleaseOpposedKey(keyAction);
      break;
    case GMWALK_KEY_ABOUT_FACE:
    case GMWALK_KEY_AUTO_RUN:
      break;
    default:
      *handled = 0;
      break;
  }
}

void GmWalkAboutFace() {
  using namespace gmwalk_impl;
  if (s_walk.doubleTap[CODE_BACKWARD])
    KillDoubleTap(CODE_BACKWARD);
  if (s_walk.mouse & (GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT1 | GMWALK_MOUSE_BIT2))
    return;
  s_walk.aboutFacePending = 1;
  s_walk.aboutFaceMs = Stamp(TimeGetMs());
}

void GmWalkSetSteer(const float vector[2]) {
  using namespace gmwalk_impl;
  if (!std::isfinite(vector[0]) || !std::isfinite(vector[1]))
    return;
  s_walk.steer[0] = vector[0];
  s_walk.steer[1] = vector[1];
  SetCommanded(false);
}

// ---- the mouse ----------------------------------------------------------------------

bool GmWalkCastPoint(const float screen[2], AgentPoint* out) {
  Coord3f hit;
  u32 plane = 0;
  if (!gmwalk_impl::CastRay(screen, &hit, &plane))
    return false;
  *out = {hit.x, hit.y, plane, 0};
  return true;
}

void GmWalkMousePress(const float screen[2]) {
  using namespace gmwalk_impl;
  if (!s_walk.playerId)
    return;
  GmWalkTakeCommand();
  SetCommanded(false);
  s_walk.mouse |= GMWALK_MOUSE_LEFT;
  s_walk.holdPoint[0] = screen[0];
  s_walk.holdPoint[1] = screen[1];
  s_walk.holdMs = Stamp(TimeGetMs());
  s_walk.autoRun = 0;
  s_walk.aboutFacePending = 0;
  Coord3f hit;
  u32 plane = 0;
  if (CastRay(screen, &hit, &plane)) {
    AvSelectShowMoveTarget(hit);
    MoveToMapPoint({hit.x, hit.y, plane, 0});
  }
}

void GmWalkMousePressElsewhere() {
  using namespace gmwalk_impl;
  if (!s_walk.playerId)
    return;
  SetCommanded(false);
  s_walk.mouse |= GMWALK_MOUSE_LEFT;
  s_walk.holdPoint[0] = s_walk.holdPoint[1] = 0.0f;
  s_walk.holdMs = 0;
  s_walk.aboutFacePending = 0;
  s_walk.autoRun = 0;
}

void GmWalkMouseMove(const float screen[2]) {
  using namespace gmwalk_impl;
  const float dx = screen[0] - s_walk.holdPoint[0], dy = screen[1] - s_walk.holdPoint[1];
  if (!(dx * dx + dy * dy >= MOUSE_MOVE_SQ))
    return;
  s_walk.holdPoint[0] = screen[0];
  s_walk.holdPoint[1] = screen[1];
  if (s_walk.mouse & GMWALK_MOUSE_LEFT) {
    if (!s_walk.holdMs)
      s_walk.holdMs = Stamp(TimeGetMs());
    SetCommanded(false);
    s_walk.autoRun = 0;
  }
}

void GmWalkMouseButtons(u32 bits, bool clearCommanded) {
  using namespace gmwalk_impl;
  s_walk.mouse = u8((s_walk.mouse & GMWALK_MOUSE_LEFT) | (bits & 6));
  if (clearCommanded)
    SetCommanded(false);
  else if (Commanded())
    return;
  if ((bits & 6) && s_walk.holdWalking)
    EndHoldWalk();
}

void GmWalkMouseRelease() {
  using namespace gmwalk_impl;
  s_walk.mouse &= u8(~GMWALK_MOUSE_LEFT);
  s_walk.holdPoint[0] = s_walk.holdPoint[1] = 0.0f;
  s_walk.holdMs = 0;
  if (!Commanded() && s_walk.holdWalking)
    EndHoldWalk();
}

// ---- commands ---------------------------------------------------------------------

void GmWalkClickToMove(const float screen[2]) {
  AgentPoint hit;
  if (GmWalkCastPoint(screen, &hit))
    CharCliMoveToPoint({hit.x, hit.y, 0, 0});
}

void GmWalkMoveToMissionEntry(u32 index) {
  if (!MapIsCreated() || index >= MapGetMissionCount(1))
    return;
  const void* entry = MapGetMissionEntry(1, index);
  if (!entry)
    return;
  float xy[2];
  std::memcpy(xy, entry, sizeof(xy));
  CharCliMoveToPoint({xy[0], xy[1], 0, 0});
}

void GmWalkMoveToPoint(const AgentPoint& point) {
  using namespace gmwalk_impl;
  SetCommanded(true);
  s_walk.autoRun = 0;
  GmWalkUpdate(0.0f);
  MoveToMapPoint(point);
}

void GmWalkToPoint(const AgentPoint& point) {
  if (gmwalk_impl::s_walk.playerId && std::isfinite(point.x) && std::isfinite(point.y))
    GmWalkMoveToPoint(point);
}

void GmWalkTakeCommand() {
  using namespace gmwalk_impl;
  SetCommanded(true);
  s_walk.autoRun = 0;
  GmWalkUpdate(0.0f);
}

void GmWalkAutoRunOff() {
  gmwalk_impl::s_walk.autoRun = 0;
}

void GmWalkTargetChanged() {
  gmwalk_impl::SetCommanded(false);
}

// ---- the update -------------------------------------------------------------------

void GmWalkUpdate(float elapsed) {
  using namespace gmwalk_impl;
  GmWalkState& w = s_walk;
  if (!w.playerId)
    return;
  const u32 agent = CharCliPlayerGetAgent(w.playerId);
  if (!agent || !AvValidate(agent))
    return;
  if (!std::isfinite(elapsed) || elapsed < 0.0f)
    elapsed = 0.0f;
  const u32 now = TimeGetMs();
  AgentPoint at;
  AgentGetPoint(&at, agent);
  const float pos[2] = {at.x, at.y};
  float facing[2];
  CharCliGetControlledDirection(facing);

  bool moving = false;
  if ((w.mouse & (GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT1 | GMWALK_MOUSE_BIT2)) ==
          GMWALK_MOUSE_LEFT &&
      w.holdMs) {
    HoldWalk(now, pos);
  } else if (w.aboutFacePending) {
    AboutFace(pos);
  } else if (w.steerActive || w.steer[0] != 0.0f || w.steer[1] != 0.0f) {
    Steer(now, pos);
  } else {
    // Nothing held now or before: no request; the heading camera may
    // still have an about face to outlive.
    Keyboard(now, elapsed, agent, pos, facing, &moving);
  }

  // The heading camera while walking by keys and for half a second after
  // an about face.
  bool recentAboutFace = false;
  if (w.aboutFaceMs) {
    if (now - w.aboutFaceMs < ABOUT_FACE_CAMERA_MS)
      recentAboutFace = true;
    else
      w.aboutFaceMs = 0;
  }
  const bool heading = moving || recentAboutFace;
  if (heading != (w.headingActive != 0)) {
    GmCamSetModeActive(CAM_HEADING, heading);
    w.headingActive = heading;
  }
}
