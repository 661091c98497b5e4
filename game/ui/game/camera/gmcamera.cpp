#include "game/ui/game/camera/gmcamera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "engine/map/map.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/camera/gmcamctl.h"
#include "base/rtl/mathrotate.h"

namespace {

struct Effect {
  u32 type, value, id;
};

struct Camera {
  u32 agent = 0;
  GmCamState state;
  std::unique_ptr<CCamController> controller;
  float rotation[2] = {0, 0};
  u32 fadedAgent = 0;
  u8 fadedOpacity = 255;
  u32 lookAtAgent = 0;
  float lastEye[3] = {1, 1, 1};
  float lastLookAt[3] = {0, 0, 0};
  u32 marker = 0;
  bool reverseView = false;
  float shakeTime = 0, jitter = 0, period = 0;
  u32 kind = 0;
  float smoothAmplitude = 0, phase = 0;
  float offsets[3][3] = {};
  std::vector<Effect> effects;  // in the order they started
  bool modes[GMCAM_MODES] = {};
};

Camera& Cam() {
  static Camera s_camera;
  return s_camera;
}

// Priority order of the requests and the kind each selects.
constexpr struct {
  u32 mode, kind;
} PRIORITY[] = {{2, 3}, {8, 8}, {7, 7}, {0, 1}, {1, 2}, {10, 9}, {6, 6}, {3, 4}, {4, 5}};

u32 KindOfModes(const bool modes[GMCAM_MODES]) {
  for (const auto& p : PRIORITY)
    if (modes[p.mode])
      return p.kind;
  return 0;
}

void ReplayEffects(Camera& c) {
  ASSERTMSG(c.controller != nullptr, "m_controller");
  for (const Effect& e : c.effects)
    c.controller->OnEffectAdd(e.type);
}

void Rebuild() {
  Camera& c = Cam();
  GmCamState* s = &c.state;
  if (c.controller) {
    c.controller->OnLeave(s);
    c.controller.reset();
  }
  switch (c.kind) {
    case 3:
      c.controller = std::make_unique<CCamControllerFree>(s->eye.current);
      s->flags |= GMCAM_FLAG_PERSISTENT;
      s->heightTarget = 0.0f;
      s->yawTarget = s->m_persistentAngle;
      s->distanceTarget = s->persistentDistance;
      GmCamSnapYaw(s);
      s->flags |= GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT;
      MapSetTerrainWorkLevel(1);
      return;
    case 7:
    case 8: {
      // The observer's cameras watch the agent or else the marker; a
      // marker the character client does not know (gone, or never sent)
      // leaves no controller, as neither does nothing to watch.
      if (!c.agent && !c.marker)
        return;
      if (!c.agent) {
        MapMarker marker{};
        if (!CharCliMarkerGet(c.marker, &marker)) {
          LogPrintfAnsi(2, "The camera cannot watch map marker %u: there is no such marker",
                        c.marker);
          return;
        }
      }
      if (c.kind == 7)
        c.controller = std::make_unique<CCamControllerWatch>(s, c.agent, c.marker);
      else
        c.controller = std::make_unique<CCamControllerFraming>(s, c.agent, c.marker);
      return;
    }
    default:
      break;
  }
  if (!c.agent || !AvValidate(c.agent)) {
    c.controller = std::make_unique<CCamControllerFollow>(s, c.lookAtAgent);
    return;
  }
  switch (c.kind) {
    case 1:
      c.controller = std::make_unique<CCamControllerCinematic>();
      return;
    case 2: {
      float f[2];
      AvGetFacing(f, c.agent);
      c.controller = std::make_unique<CCamControllerOrbit>(s, std::atan2(f[1], f[0]));
      return;
    }
    case 4:
      c.controller = std::make_unique<CCamControllerBehind>(s, c.lookAtAgent);
      break;
    case 5:
      c.controller = std::make_unique<CCamControllerHeading>(s);
      break;
    case 6:
      c.controller = std::make_unique<CCamControllerFacing>(s);
      break;
    case 9:
      c.controller = std::make_unique<CCamControllerPair>(s);
      return;
    default:
      c.controller = std::make_unique<CCamControllerFollow>(s, c.lookAtAgent);
      break;
  }
  ReplayEffects(c);
}

void ReadView(float eye[3], float lookAt[3], float* fov, bool allowReverse) {
  Camera& c = Cam();
  const GmCamState& s = c.state;
  const float* e = allowReverse && c.reverseView ? s.reverse.current : s.eye.current;
  for (u32 i = 0; i < 3; ++i) {
    eye[i] = e[i];
    lookAt[i] = s.lookAt.current[i];
  }
  *fov = s.fov;
  ASSERTMSG(*fov != 0.0f, "*fov != 0.0f");
  if (c.shakeTime != 0.0f) {
    float offset[3];
    if (c.period == 0.0f) {
      for (float& o : offset)
        o = (RandomFloat() - 0.5f) * c.jitter;
    } else {
      MathVec3SmoothPath(offset, c.offsets[0], c.offsets[1], c.offsets[2], c.phase);
    }
    for (u32 i = 0; i < 3; ++i) {
      eye[i] += offset[i];
      lookAt[i] += offset[i];
    }
  }
  if (eye[0] != lookAt[0] || eye[1] != lookAt[1]) {
    for (u32 i = 0; i < 3; ++i) {
      c.lastEye[i] = eye[i];
      c.lastLookAt[i] = lookAt[i];
    }
  } else {
    for (u32 i = 0; i < 3; ++i) {
      eye[i] = c.lastEye[i];
      lookAt[i] = c.lastLookAt[i];
    }
  }
}

}  // namespace

GmCamState* GmCamGetState() {
  return &Cam().state;
}

CCamController* GmCamGetController() {
  return Cam().controller.get();
}

void GmViewInitCamera() {
  Camera& c = Cam();
  GmCamState& s = c.state;
  s.pitchManual = 1;
  s.pitchFar = 0.5235988f;
  s.curveFar = 900.0f;
  s.pitchNear = -0.3926991f;
  s.curveNear = 25.0f;
  s.pitch = 0.0f;
  s.distance = s.distanceTarget = s.persistentDistance = 400.0f;
  s.pitchTarget = s.persistentPitch = 0.224f;
  s.maxDistance = 900.0f;
  s.minDistance = 25.0f;
  s.m_sinceWalk = s.m_sinceInput = s.m_sinceSelect = s.m_sinceTarget = s.m_sinceZoom =
      GMCAM_UNSET;
  s.m_sinceReset = 0.0f;
  s.flags = 0;
  s.yawTarget = GMCAM_UNSET;
  c.effects.clear();
  GmCamReset();
}

void GmCamReset() {
  Camera& c = Cam();
  std::fill(std::begin(c.modes), std::end(c.modes), false);
  if (c.controller) {
    c.controller->OnLeave(&c.state);
    c.controller.reset();
  }
  c.agent = 0;
  c.effects.clear();
  c.rotation[0] = c.rotation[1] = 0.0f;
  const float eye[3] = {1, 1, 1}, look[3] = {0, 0, 0};
  std::copy(eye, eye + 3, c.lastEye);
  std::copy(look, look + 3, c.lastLookAt);
  c.shakeTime = c.jitter = c.period = c.smoothAmplitude = c.phase = 0.0f;
  for (auto& o : c.offsets)
    std::fill(o, o + 3, 0.0f);
  c.fadedAgent = 0;
  c.fadedOpacity = 255;
  c.lookAtAgent = 0;
  c.marker = 0;
  c.reverseView = false;
  c.kind = 0;
  GmCamStateReset(&c.state, GmCamGetShared()->fov);
}

void GmCamSetModeActive(u32 mode, bool on) {
  ASSERTMSG(mode < GMCAM_MODES, "mode < arrsize(s_mode)");
  Camera& c = Cam();
  c.modes[mode] = on;
  const u32 kind = KindOfModes(c.modes);
  if (kind != c.kind) {
    c.kind = kind;
    Rebuild();
  }
}

bool GmCamIsModeActive(u32 mode) {
  ASSERTMSG(mode < GMCAM_MODES, "mode < arrsize(s_mode)");
  return Cam().modes[mode];
}

u32 GmCamGetControllerKind() {
  return Cam().kind;
}

void GmCamSetAgent(u32 agent) {
  Cam().agent = agent;
  Cam().marker = 0;
  Rebuild();
}

void GmCamOnAgentRemoved(u32 agent) {
  Camera& c = Cam();
  if (agent != c.agent)
    return;
  c.agent = 0;
  if (c.kind != 1)
    Rebuild();
}

void GmCamSetMarker(u32 marker) {
  Cam().agent = 0;
  Cam().marker = marker;
  Rebuild();
}

void GmCamSetLookAtAgent(u32 agent) {
  Camera& c = Cam();
  if (agent == 0 || agent == c.agent || agent == c.lookAtAgent) {
    if (c.lookAtAgent == 0)
      return;
    c.lookAtAgent = 0;
  } else {
    c.lookAtAgent = agent;
  }
  Rebuild();
}

bool GmCamIsPairEffect(u32 type) {
  const u32 mission = MissionCliGetMissionId();
  if (mission < 686 || mission > 688)
    return false;
  return (type >= 2310 && type <= 2327) || (type >= 2401 && type <= 2408) || type == 2410;
}

void GmCamAddEffect(const u32 record[3]) {
  Camera& c = Cam();
  if (GmCamIsPairEffect(record[0]))
    GmCamSetModeActive(10, true);
  // An id seen again replaces its node: the table never holds two of one id.
  auto it = std::find_if(c.effects.begin(), c.effects.end(),
                         [&](const Effect& e) { return e.id == record[2]; });
  if (it != c.effects.end())
    *it = {record[0], record[1], record[2]};
  else
    c.effects.push_back({record[0], record[1], record[2]});
  if (c.controller)
    c.controller->OnEffectAdd(record[0]);
}

void GmCamRemoveEffect(u32 effectId) {
  Camera& c = Cam();
  auto it = std::find_if(c.effects.begin(), c.effects.end(),
                         [&](const Effect& e) { return e.id == effectId; });
  if (it == c.effects.end())
    return;
  const u32 type = it->type;
  if (c.controller)
    c.controller->OnEffectRemove(type);
  c.effects.erase(it);
  if (GmCamIsPairEffect(type))
    GmCamSetModeActive(10, false);
}

u8 GmCamFadeOpacity(float d2) {
  if (!std::isfinite(d2) || d2 >= 4225.0f)
    return 255;
  if (d2 <= 3025.0f)
    return 0;
  return u8(std::min(255.0f, std::round((std::sqrt(d2) - 55.0f) / 10.0f * 255.0f)));
}

u32 GmCamGetFadedAgent(u8* opacity) {
  *opacity = Cam().fadedOpacity;
  return Cam().fadedAgent;
}

void GmCamUpdate(float dt, float outEye[3], float outLookAt[3], float* outFov) {
  Camera& c = Cam();
  if (c.shakeTime == 0.0f && c.period != 0.0f) {
    c.period = c.smoothAmplitude = c.phase = 0.0f;
    for (auto& o : c.offsets)
      std::fill(o, o + 3, 0.0f);
  }
  if (c.shakeTime != 0.0f) {
    c.shakeTime = std::max(0.0f, c.shakeTime - dt);
    if (c.period != 0.0f) {
      c.phase += dt / c.period;
      while (c.phase >= 1.0f) {
        GmCamShakeAdvance();
        c.phase -= 1.0f;
      }
    }
  }
  if (!c.controller)
    return;
  if (c.rotation[0] != 0.0f || c.rotation[1] != 0.0f) {
    const float v[2] = {c.rotation[0] * dt * 1600.0f, c.rotation[1] * dt * 1600.0f};
    c.controller->OnInput(&c.state, 4, v);
    c.state.m_sinceInput = 0.0f;
  }
  if (!c.controller->Update(&c.state, dt, c.agent))
    return;
  ReadView(outEye, outLookAt, outFov, true);
  for (const Effect& e : c.effects)
    if (e.type == GMCAM_EFFECT_LARGE_FORM)
      return;
  float d2 = 0.0f;
  for (u32 i = 0; i < 3; ++i)
    d2 += (outEye[i] - outLookAt[i]) * (outEye[i] - outLookAt[i]);
  const u8 opacity = GmCamFadeOpacity(d2);
  const u32 candidate = std::isfinite(d2) && d2 < 4225.0f ? AvGetControlledAgent() : 0;
  if (candidate != c.fadedAgent || opacity != c.fadedOpacity) {
    if (c.fadedAgent && c.fadedAgent != candidate && AvValidate(c.fadedAgent)) {
      AvCharSetOpacity(c.fadedAgent, 1.0f, 0);
      CharCliSetAutoRun(0);
    }
    if (candidate && AvValidate(candidate)) {
      AvCharSetOpacity(candidate, float(opacity) / 255.0f, 0);
      CharCliSetAutoRun(opacity == 0);
    }
    c.fadedAgent = candidate;
    c.fadedOpacity = opacity;
  }
}

void GmCamGetView(float eye[3], float lookAt[3], float* fov) {
  ASSERTMSG(eye, "position");
  ASSERTMSG(lookAt, "target");
  ASSERTMSG(fov, "fov");
  std::fill(eye, eye + 3, 0.0f);
  std::fill(lookAt, lookAt + 3, 0.0f);
  *fov = 0.0f;
  ReadView(eye, lookAt, fov, true);
}

void GmCamGetViewDirection(float out[3], bool allowReverse) {
  float eye[3], look[3], fov;
  ReadView(eye, look, &fov, allowReverse);
  for (u32 i = 0; i < 3; ++i)
    out[i] = look[i] - eye[i];
}

void GmCamGetDefaultView(const float point[2], float yaw, float outEye[3], float outLookAt[3]) {
  outLookAt[0] = point[0];
  outLookAt[1] = point[1];
  outLookAt[2] = MapQueryTerrainAltitude(point[0], point[1], 0.0f) - 80.0f;
  const float cp = std::cos(0.224f), sp = std::sin(0.224f);
  outEye[0] = outLookAt[0] - 400.0f * std::cos(yaw) * cp;
  outEye[1] = outLookAt[1] - 400.0f * std::sin(yaw) * cp;
  outEye[2] = outLookAt[2] - 400.0f * sp;
}

void GmCamSetFovDegrees(float degrees) {
  GmCamGetShared()->fov = degrees * 3.1415927f / 180.0f;
}

void GmCamSetRotateFactor(float factor) {
  GmCamGetShared()->rotateFactor = std::max(factor, 0.001f);
}

void GmCamSetInvertPitch(bool on) {
  GmCamState& s = Cam().state;
  s.flags = on ? (s.flags | GMCAM_FLAG_INVERT) : (s.flags & ~GMCAM_FLAG_INVERT);
}

void GmCamSetFreeLook(bool on) {
  GmCamState& s = Cam().state;
  s.flags = on ? (s.flags | GMCAM_FLAG_FREE_LOOK) : (s.flags & ~GMCAM_FLAG_FREE_LOOK);
}

bool GmCamIsFreeLook() {
  return (Cam().state.flags & GMCAM_FLAG_FREE_LOOK) != 0;
}

void GmCamSetRotateVelocity(const float vec[2]) {
  Camera& c = Cam();
  c.rotation[0] = vec[0];
  c.rotation[1] = (c.state.flags & GMCAM_FLAG_INVERT) ? -vec[1] : vec[1];
}

void GmCamClearTurnState() {
  Camera& c = Cam();
  c.rotation[0] = c.rotation[1] = 0.0f;
}

void GmCamInputDrag(u32 kind, const float vec[2]) {
  Camera& c = Cam();
  if (c.controller) {
    const float v[2] = {vec[0], (c.state.flags & GMCAM_FLAG_INVERT) ? -vec[1] : vec[1]};
    c.controller->OnInput(&c.state, kind, v);
  }
  c.state.m_sinceInput = 0.0f;
}

void GmCamInputWheel(s32 clicks) {
  Camera& c = Cam();
  if (c.controller)
    c.controller->OnWheel(&c.state, clicks);
  c.state.m_sinceInput = 0.0f;
}

void GmCamNoteWalk() {
  Cam().state.m_sinceWalk = 0.0f;
}

void GmCamNoteTarget() {
  Cam().state.m_sinceTarget = 0.0f;
}

void GmCamNoteSelect() {
  Cam().state.m_sinceSelect = 0.0f;
}

void GmCamSetReverseView(bool on) {
  if (on && Cam().modes[2])
    return;
  Cam().reverseView = on;
}

void GmCamShakeJitter(float amplitude, float duration) {
  Cam().jitter = amplitude;
  Cam().shakeTime = duration;
}

void GmCamShakeSmooth(float amplitude, float period, float duration) {
  Camera& c = Cam();
  c.phase = 0.0f;
  c.smoothAmplitude = amplitude;
  c.period = period;
  for (auto& o : c.offsets)
    std::fill(o, o + 3, 0.0f);
  for (int i = 0; i < 3; ++i)
    GmCamShakeAdvance();
  c.jitter = 0.0f;
  c.period = period;
  c.shakeTime = duration;
}

void GmCamShakeAdvance() {
  Camera& c = Cam();
  std::copy(c.offsets[1], c.offsets[1] + 3, c.offsets[0]);
  std::copy(c.offsets[2], c.offsets[2] + 3, c.offsets[1]);
  for (float& o : c.offsets[2])
    o = (RandomFloat() - 0.5f) * c.smoothAmplitude;
}

namespace {

constexpr struct {
  u32 key, set, cleared;
} FREE_KEYS[] = {{87, 0x1, 0x2},     {83, 0x2, 0x1},     {65, 0x4, 0x8},     {68, 0x8, 0x4},
                 {27, 0x10, 0x20},   {26, 0x20, 0x10},   {0, 0x40, 0},       {81, 0x80, 0x100},
                 {69, 0x100, 0x80},  {50, 0x200, 0x400}, {90, 0x400, 0x200}};

}  // namespace

void GmCamFreeKeyDown(u32 key, u32* handled) {
  GmCamShared* sh = GmCamGetShared();
  if (key == 7 || key == 8) {
    sh->freeSpeedFactor = key == 7 ? sh->freeSpeedFactor * 0.75f : sh->freeSpeedFactor / 0.75f;
    *handled = 1;
    return;
  }
  for (const auto& k : FREE_KEYS)
    if (k.key == key) {
      sh->freeKeys = (sh->freeKeys | k.set) & ~k.cleared;
      if (key != 0)
        *handled = 1;
      return;
    }
}

void GmCamFreeKeyUp(u32 key, u32* handled) {
  GmCamShared* sh = GmCamGetShared();
  for (const auto& k : FREE_KEYS)
    if (k.key == key) {
      sh->freeKeys &= ~k.set;
      if (key != 0)
        *handled = 1;
      return;
    }
}

void GmCamBindFreeKeys(u32 frame) {
  for (u32 key : {87u, 65u, 83u, 68u, 81u, 69u, 50u, 90u, 27u, 26u, 0u, 7u, 8u})
    FrameAddKeyBinding(frame, key, FRAME_KEY_IGNORE_MODIFIERS);
}

void GmCamPrintView(const GmCamState& s) {
  constexpr float DEGREES = 57.295776f;
  const float* look = s.lookAt.current;
  const float* eye = s.eye.current;
  const float d[3] = {look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]};
  const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float angle = (std::atan2(d[1], d[0]) - 3.1415927f) * DEGREES;
  if (angle < 0.0f)
    angle += 360.0f;
  const float elevation = distance > 0.0f ? std::asin(d[2] / distance) * DEGREES : 0.0f;
  char16_t text[256];
  StrPrintf(text, 256,
            u"TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %.0f, %.0f)    "
            u"Angle: (%.0f, %.0f)    ViewDistance: (%.0f)    Fov: (%.0f)",
            double(look[0]), double(look[1]), double(look[2]), double(eye[0]), double(eye[1]),
            double(eye[2]), double(angle), double(elevation), double(distance),
            double(s.fov * DEGREES));
  CommCliPostText(COMM_TYPE_NOTICE, TextEncodeParams(8, TEXT_PARAM_STR1, text));
}

// The camera state is set up before main.
static const bool s_cameraReady = (GmViewInitCamera(), true);
