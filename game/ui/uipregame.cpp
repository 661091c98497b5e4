// The pre-game screen.
#include "game/ui/uipregame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndsound.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/uigame.h"
#include "game/uimsg/uimsg.h"

const u32 UI_PREGAME_SCENE_FILES[UI_PREGAME_SCENE_MODELS] = {
    301007, 301072, 300852, 300851, 229360, 164377, 301069, 301016, 301026};

namespace {

constexpr float PI = 3.14159265f;
constexpr float REST_TARGET_X = -50;
constexpr float REST_TARGET_Z = 75;
constexpr float REST_DISTANCE = 100;
constexpr float BODY_DISTANCE = 120;
constexpr float FAR_PLANE = 48000;
constexpr u32 MODEL_FLAGS = 0x22;
constexpr u32 MODEL_FLAGS_CAMERA_RELATIVE = 0xA2;
constexpr u32 CAMERA_MODEL = 6;  // drawn last, with the camera
constexpr u32 STAGE_MODEL = 5;   // stands at the anchor
constexpr u32 SCENE_SOUND_FLAGS = 0x41;
constexpr u32 MUSIC_FLAGS = 0x43;
constexpr u32 TIMER_MUSIC = 2;
constexpr float TIMER_MUSIC_RETRY = 1;
constexpr u32 CLEAR_COLOR = 0xFF111523;
constexpr u32 FOG_COLOR = 0xFF111523;
constexpr float FOG_START = 1190, FOG_END = 13503;
constexpr float HAZE_START = 4999, HAZE_END = 5000;
constexpr u32 MOUSE_FLAGS = 0x26;
constexpr u32 HELD_TURN = 4;
constexpr u32 HELD_ZOOM = 2;
constexpr u32 ARROW_KEYS_FIRST = 28;
constexpr u32 ARROW_KEYS_TERM = 32;
constexpr u32 LOGIN_CHILD_STYLES = 0x80;
constexpr float SWAY_RATE = 0.288f;

float Wrap(float angle) {
  while (angle > PI)
    angle -= 2 * PI;
  while (angle < -PI)
    angle += 2 * PI;
  return angle;
}

void Step(UiPregameSpring* s, float dt) {
  MathSmooth1 smooth = {s->smoothTime, s->value, s->target, s->velocity};
  MathSmoothDamp1(&smooth, dt);
  s->value = smooth.value;
  s->velocity = smooth.velocity;
}

void Rest(UiPregameSpring* s, float value, float smoothTime) {
  *s = {value, value, 0, smoothTime};
}

// Three octaves of a sine sway from the noise bytes: frequencies from
// 0.001 doubling, amplitudes from 0.005 halving.
float Sway(const u8* noise, float t) {
  float sum = 0, frequency = 0.001f, amplitude = 0.005f;
  for (u32 octave = 0; octave < 3; ++octave) {
    const float phase = float(noise[2 * octave]) / 127.0f * 2 * PI;
    const float rate = 1 + float(noise[2 * octave + 1]) / 127.0f;
    sum += amplitude * std::sin(t * frequency * rate * 1000 + phase);
    frequency *= 2;
    amplitude /= 2;
  }
  return sum;
}

}  // namespace

u32 UiPregameViewRights(u32 view) {
  switch (view) {
    case UI_PREGAME_VIEW_CREATE_BODY:
      return UI_PREGAME_RIGHT_YAW;
    case UI_PREGAME_VIEW_CREATE_CLOSE:
    case UI_PREGAME_VIEW_SELECT:
      return UI_PREGAME_RIGHT_YAW | UI_PREGAME_RIGHT_PITCH | UI_PREGAME_RIGHT_ZOOM;
  }
  return 0;
}

void UiPregameCameraInit(UiPregameCamera* c) {
  c->view = UI_PREGAME_VIEW_LOGIN;
  Rest(&c->yaw, 0, 0.5f);
  Rest(&c->pitch, 0, 0.5f);
  Rest(&c->distance, REST_DISTANCE, 0.5f);
  Rest(&c->fov, UI_PREGAME_FOV, 0.5f);
  Rest(&c->blend, 1, 0.5f);
  Rest(&c->targetX, REST_TARGET_X, 0.5f);
  Rest(&c->targetZ, REST_TARGET_Z, 0.5f);
  c->swayTime = 0;
  for (u8& b : c->noise)
    b = u8((RandomGet() >> 2) & 0x7F);
}

void UiPregameCameraSetView(UiPregameCamera* c, u32 view) {
  ASSERTMSG(view < UI_PREGAME_VIEWS, "state < VIEW_STATES");
  if (view >= UI_PREGAME_VIEWS)
    return;
  const u32 from = c->view;
  switch (view) {
    case UI_PREGAME_VIEW_LOGIN:
      c->pitch.target = 0;
      c->distance.target = REST_DISTANCE;
      c->fov.target = UI_PREGAME_FOV;
      c->blend.target = 1;
      c->targetX.target = REST_TARGET_X;
      c->targetZ.target = REST_TARGET_Z;
      break;
    case UI_PREGAME_VIEW_CREATE_BODY:
      c->pitch.target = UI_PREGAME_PITCH_LOOK;
      c->distance.target = BODY_DISTANCE;
      c->fov.target = UI_PREGAME_FOV;
      c->blend.target = 0;
      break;
    case UI_PREGAME_VIEW_CREATE_CLOSE:
      c->pitch.target = UI_PREGAME_PITCH_LOOK;
      c->distance.target = UI_PREGAME_DISTANCE_MIN;
      c->fov.target = UI_PREGAME_FOV_CLOSE;
      c->yaw.target = 0;
      c->blend.target = 0;
      break;
    case UI_PREGAME_VIEW_SELECT:
      if (from == UI_PREGAME_VIEW_LOGIN) {
        c->pitch.target = UI_PREGAME_PITCH_LOOK;
        c->distance.target = REST_DISTANCE;
        c->yaw.target = 0;
      }
      c->fov.target = UI_PREGAME_FOV;
      c->blend.target = 0;
      break;
  }
  if (view != UI_PREGAME_VIEW_LOGIN) {
    // The character stands at the origin of the stage.
    c->targetX.target = 0;
  }
  c->view = view;
}

void UiPregameCameraDrag(UiPregameCamera* c, float dx, float dy, u32 heldMask) {
  const u32 rights = UiPregameViewRights(c->view);
  if (heldMask & HELD_TURN) {
    if (rights & UI_PREGAME_RIGHT_YAW)
      c->yaw.target = Wrap(c->yaw.target + dx * UI_PREGAME_DRAG_RATE);
    if (rights & UI_PREGAME_RIGHT_PITCH)
      c->pitch.target = std::clamp(c->pitch.target - dy * UI_PREGAME_DRAG_RATE,
                                   UI_PREGAME_PITCH_MIN, UI_PREGAME_PITCH_MAX);
  }
  if ((heldMask & HELD_ZOOM) && (rights & UI_PREGAME_RIGHT_ZOOM))
    c->distance.target = std::clamp(c->distance.target - dy * UI_PREGAME_DRAG_ZOOM,
                                    UI_PREGAME_DISTANCE_MIN, UI_PREGAME_DISTANCE_MAX);
}

void UiPregameCameraWheel(UiPregameCamera* c, s32 wheel) {
  if (c->view == UI_PREGAME_VIEW_LOGIN || !(UiPregameViewRights(c->view) & UI_PREGAME_RIGHT_ZOOM))
    return;
  c->distance.target =
      std::clamp(c->distance.target + float(-wheel) / 120.0f * UI_PREGAME_WHEEL_ZOOM,
                 UI_PREGAME_DISTANCE_MIN, UI_PREGAME_DISTANCE_MAX);
}

void UiPregameCameraAdvance(UiPregameCamera* c, float dt) {
  if (dt <= 0)
    return;
  if (c->view == UI_PREGAME_VIEW_LOGIN) {
    c->yaw.target = Wrap(c->yaw.target + UI_PREGAME_IDLE_TURN * dt);
    c->yaw.value = Wrap(c->yaw.value + UI_PREGAME_IDLE_TURN * dt);
  }
  c->swayTime += dt;
  for (UiPregameSpring* s : {&c->yaw, &c->pitch, &c->distance, &c->fov, &c->blend, &c->targetX,
                             &c->targetZ})
    Step(s, dt);
  // Springs may overshoot a little: the limits hold for the values too.
  c->distance.value =
      std::clamp(c->distance.value, UI_PREGAME_DISTANCE_MIN, UI_PREGAME_DISTANCE_MAX);
  c->pitch.value = std::clamp(c->pitch.value, UI_PREGAME_PITCH_MIN, UI_PREGAME_PITCH_MAX);
}

void UiPregameCameraEye(const UiPregameCamera& c, float eye[3], float target[3]) {
  const float t = c.swayTime * SWAY_RATE;
  target[0] = c.targetX.value + Sway(c.noise, t) * c.distance.value;
  target[1] = 0;
  target[2] = -(c.targetZ.value + Sway(c.noise + 6, t) * c.distance.value);
  const float cp = std::cos(c.pitch.value), sp = std::sin(c.pitch.value);
  eye[0] = target[0] + std::sin(c.yaw.value) * cp * c.distance.value;
  eye[1] = target[1] - std::cos(c.yaw.value) * cp * c.distance.value;
  eye[2] = target[2] - sp * c.distance.value;
}

namespace {

struct Slot {
  UiChModel* model = nullptr;
  std::u16string name;
};

struct SPregame {
  u32 frame = 0;
  HModel models[UI_PREGAME_SCENE_MODELS] = {};
  HGrLight global = nullptr;
  HGrLightZone zone = nullptr;
  HGrLight lightA = nullptr;
  HGrLight lightB = nullptr;
  UiPregameCamera camera = {};
  float anchor[3] = {0, 0, 0};
  float facing[3] = {0, 1, 0};
  std::vector<Slot> slots;
  s32 highlighted = -1;
  s32 hiddenHighlight = -1;
  float lastTime = 0;
};

SPregame* s_pregame = nullptr;

constexpr float LIGHT_ANGLE = 0.2783090f;

void Name(u32 fileId, char16_t name[FILE_ID_MAX_PATH]) {
  FileIdToName(fileId, name);
}

void MakeLights(SPregame* p) {
  const u8 global[3] = {70, 73, 80};
  const u8 globalDual[3] = {99, 77, 52};
  p->global = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, global, 0.8f);
  const float ca = std::cos(LIGHT_ANGLE);
  const Coord3f direction = {std::cos(1.0f) * ca, std::sin(1.0f) * ca, std::sin(LIGHT_ANGLE)};
  if (p->global) {
    GrLightSetDirection(p->global, direction, true);
    GrLightSetDualColor(p->global, globalDual, 0.35f);
  }
  p->zone = GrLightZoneCreate(0);
  const u8 a[3] = {87, 146, 183};
  const u8 aDual[3] = {139, 85, 43};
  p->lightA = GrLightCreate(p->zone, GR_LIGHT_DIRECTIONAL, a, 0.5535540f);
  if (p->lightA) {
    GrLightSetDualColor(p->lightA, aDual, 0.5035040f);
    GrLightSetDirection(p->lightA, {-0.2632630f, -0.8018020f, -0.1771770f}, true);
  }
  p->lightB = GrLightCreate(p->zone, GR_LIGHT_DIRECTIONAL, global, 0.6182184f);
  if (p->lightB)
    GrLightSetDirection(p->lightB, direction, true);
}

// The anchor: key point 0x8EBF of the first scene model, rendered once.
void ReadAnchor(SPregame* p) {
  HModel first = p->models[0];
  if (!first)
    return;
  ModelRenderList list;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  ModelRender(first, 0, &list, 0);
  std::vector<Coord3f> positions, directions;
  ModelGetKeyPoints(first, UI_PREGAME_KEY_ANCHOR, &positions, &directions);
  if (positions.empty()) {
    LogPrintfAnsi(2, "UI: the pre-game scene has no anchor (key point 0x%X)",
                  UI_PREGAME_KEY_ANCHOR);
    return;
  }
  p->anchor[0] = positions[0].x;
  p->anchor[1] = positions[0].y;
  p->anchor[2] = positions[0].z;
  if (!directions.empty()) {
    p->facing[0] = directions[0].x;
    p->facing[1] = directions[0].y;
    p->facing[2] = directions[0].z;
  }
  if (HModel stage = p->models[STAGE_MODEL])
    ModelSetPositionFacing(stage, {p->anchor[0], p->anchor[1], p->anchor[2]},
                           {p->facing[0], p->facing[1], p->facing[2]});
}

void StartSelection(SPregame* p) {
  const u32 frame = p->frame;
  FrameBroadcastMessage(UI_MSG_RATING_NOTICE_START, nullptr, nullptr);
  for (u32 key = ARROW_KEYS_FIRST; key < ARROW_KEYS_TERM; ++key)
    FrameAddKeyBinding(frame, key, FRAME_KEY_IGNORE_MODIFIERS);
  if (!FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
    UiCharSelectCreate(frame, UI_PREGAME_CHILD_SELECT);
  UiPregameCameraSetView(&p->camera, UI_PREGAME_VIEW_SELECT);
}

void ReleaseSlots(SPregame* p) {
  for (Slot& slot : p->slots)
    if (slot.model)
      UiChModelRelease(slot.model);
  p->slots.clear();
  p->highlighted = -1;
}

void LogoutToLogin(SPregame* p) {
  const u32 frame = p->frame;
  FrameKillTimer(frame, 1);
  FrameClearKeyState(frame);
  if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
    FrameDestroy(select);
  ReleaseSlots(p);
  if (!FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN))
    FrameCreate(frame, LOGIN_CHILD_STYLES, UI_PREGAME_CHILD_LOGIN, &ActFrLoginProc, nullptr,
                nullptr);
  UiPregameCameraSetView(&p->camera, UI_PREGAME_VIEW_LOGIN);
  FrameBroadcastMessage(UI_MSG_RATING_NOTICE_STOP, nullptr, nullptr);
}

u32 LiveChild(u32 frame, u32 id) {
  const u32 child = FrameGetChild(frame, id);
  return child && !FrameIsDestroying(child) ? child : 0;
}

u32 State(u32 frame) {
  if (LiveChild(frame, UI_PREGAME_CHILD_TYPE))
    return 3;
  if (LiveChild(frame, UI_PREGAME_CHILD_SELECT))
    return 2;
  if (LiveChild(frame, UI_PREGAME_CHILD_LOGIN))
    return 1;
  return 5;
}

void Create(SPregame* p, const char16_t* email) {
  const u32 frame = p->frame;
  UiPregameCameraInit(&p->camera);
  ModelSetShaderQuality(1);
  SndStopAll(500);
  FrameRegisterMessage(frame, FRAME_MSG_PRE_RENDER);
  FrameRegisterMessage(frame, FRAME_MSG_RENDER);
  FrameSetMouseFlags(frame, MOUSE_FLAGS, 0);
  for (u32 i = 0; i < UI_PREGAME_SCENE_MODELS; ++i) {
    char16_t name[FILE_ID_MAX_PATH];
    Name(UI_PREGAME_SCENE_FILES[i], name);
    p->models[i] = ModelCreateEx(name, {0, 0, 0},
                                 i == CAMERA_MODEL ? MODEL_FLAGS_CAMERA_RELATIVE : MODEL_FLAGS,
                                 nullptr);
  }
  MakeLights(p);
  ReadAnchor(p);
  if (email)
    FrameCreate(frame, LOGIN_CHILD_STYLES, UI_PREGAME_CHILD_LOGIN, &ActFrLoginProc,
                const_cast<char16_t*>(email), nullptr);
  else
    StartSelection(p);
  FrameSetForm(frame, u"UiPregame");
  char16_t sound[FILE_ID_MAX_PATH];
  Name(UI_PREGAME_SOUND_SCENE, sound);
  if (HSound scene = SndPlay(sound, SCENE_SOUND_FLAGS))
    HandleClose(scene);
  FrameSetTimer(frame, TIMER_MUSIC, 0);
  FrameRegisterMessage(frame, UI_MSG_TRAVEL_CANCELLED);
  FrameRegisterMessage(frame, UI_MSG_LEAVE_GAME);
}

void Destroy(SPregame* p) {
  ModelSetShaderQuality(0);
  ReleaseSlots(p);
  for (HGrLight* light : {&p->lightA, &p->lightB, &p->global})
    HandleCloseSafe(*light);
  HandleCloseSafe(p->zone);
  for (HModel& model : p->models)
    HandleCloseSafe(model);
}

void OnTimer(SPregame* p, u32 timer) {
  if (timer != TIMER_MUSIC)
    return;
  FrameKillTimer(p->frame, TIMER_MUSIC);
  char16_t name[FILE_ID_MAX_PATH];
  Name(UI_PREGAME_SOUND_MUSIC, name);
  if (FileNameExistsInArchive(nullptr, name)) {
    if (HSound music = SndPlay(name, MUSIC_FLAGS))
      HandleClose(music);
    return;
  }
  FrameSetTimer(p->frame, TIMER_MUSIC, TIMER_MUSIC_RETRY);
}

void Render(SPregame* p) {
  float eye[3], target[3];
  UiPregameCameraEye(p->camera, eye, target);
  std::vector<HGrModel> models;
  for (u32 i : {0u, 4u, 7u, 8u, 5u}) {
    if (!p->models[i])
      continue;
    ModelRenderList list;
    ModelRender(p->models[i], 0, &list, 0);
    models.insert(models.end(), list.begin(), list.end());
  }
  for (Slot& slot : p->slots)
    if (slot.model && s32(&slot - p->slots.data()) == p->highlighted)
      UiChModelGetModels(slot.model, &models);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]},
                    {0, 0, -1});
  FrameSetProjection(p->frame, p->camera.fov.value, FAR_PLANE, 2);
  GrDeviceClear(nullptr, GR_CLEAR_DEPTH | GR_CLEAR_COLOR, CLEAR_COLOR);
  const u32 count = u32(models.size());
  if (count) {
    GrModelSetTransforms(count, models.data());
    GrModelSetLightZone(count, models.data(), p->zone);
  }
  if (p->global)
    GrLightEnable(p->global);
  GrDevicePushFog(nullptr);
  GrDeviceSetFog(nullptr, FOG_COLOR, FOG_START, FOG_END);
  GrDeviceSetHaze(nullptr, HAZE_START, HAZE_END);
  if (count)
    GrDeviceRenderModels(nullptr, count, models.data(), 0);
  GrDevicePopFog(nullptr);
  if (p->global)
    GrLightDisable(p->global);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void OnChildNotify(SPregame* p, const FrameNotifyRecord* n) {
  const u32 frame = p->frame;
  switch (n->childId) {
    case UI_PREGAME_CHILD_LOGIN:
      if (n->notifyId == 6)
        FrameNotify(frame, UI_PREGAME_NOTIFY_LOGGED_IN, n->value, n->param);
      else if (n->notifyId == 7)
        FrameNotify(frame, UI_PREGAME_NOTIFY_CREATE_ACCOUNT, n->value, n->param);
      else if (n->notifyId == 8)
        FrameNotify(frame, UI_PREGAME_NOTIFY_EDIT_ACCOUNT, 0, 0);
      break;
    case UI_PREGAME_CHILD_SELECT:
      if (n->notifyId == 6)
        FrameNotify(frame, UI_PREGAME_NOTIFY_ACCOUNT_EDITING, n->value, n->param);
      else if (n->notifyId == 9)
        ReleaseSlots(p);
      else if (n->notifyId == 11)
        LogoutToLogin(p);
      else if (n->notifyId == 14)
        FrameNotify(frame, UI_PREGAME_NOTIFY_PLAY, n->value, n->param);
      break;
    case UI_PREGAME_CHILD_TYPE:
      if (n->notifyId == 7)
        FrameNotify(frame, UI_PREGAME_NOTIFY_CREATE_CHARACTER, n->value, n->param);
      break;
  }
}

}  // namespace

const UiPregameCamera* UiPregameGetCamera() {
  return s_pregame ? &s_pregame->camera : nullptr;
}

void UiPregameGetAnchor(float position[3], float facing[3]) {
  const SPregame fallback;
  const SPregame* p = s_pregame ? s_pregame : &fallback;
  std::memcpy(position, p->anchor, sizeof(p->anchor));
  std::memcpy(facing, p->facing, sizeof(p->facing));
}

u32 UiPregameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      // The scene renders in the frame's viewport.
      *static_cast<FrameClassInfo*>(msg)->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!s_pregame, "!s_pregame");
      if (s_pregame)
        return FrameCallBaseProc(hdr, msg, param);
      s_pregame = new SPregame();
      s_pregame->frame = frame;
      Create(s_pregame, *static_cast<const char16_t* const*>(msg));
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (s_pregame && s_pregame->frame == frame) {
        Destroy(s_pregame);
        delete s_pregame;
        s_pregame = nullptr;
      }
      break;
  }
  SPregame* p = s_pregame && s_pregame->frame == frame ? s_pregame : nullptr;
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PRE_RENDER: {
      const float dt = msg ? *static_cast<const float*>(msg) : 0;
      UiPregameCameraAdvance(&p->camera, dt);
      for (Slot& slot : p->slots)
        if (slot.model)
          UiChModelUpdate(slot.model, dt);
      break;
    }
    case FRAME_MSG_RENDER:
      Render(p);
      break;
    case FRAME_MSG_TIMER:
      if (const auto* timer = static_cast<const FrameTimerMsg*>(msg))
        OnTimer(p, timer->timerId);
      return 0;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (mouse && (mouse->button == 1 || mouse->button == 2))
        FramePostButtonState(mouse->button);
      break;
    }
    case FRAME_MSG_MOUSE_DRAG: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (mouse) {
        const u32 held = mouse->buttonState;
        UiPregameCameraDrag(&p->camera, mouse->x, mouse->y, held);
      }
      return 0;
    }
    case FRAME_MSG_WHEEL:
      if (const auto* mouse = static_cast<const FrameMouseMsg*>(msg))
        UiPregameCameraWheel(&p->camera, s32(mouse->button));
      return 0;
    case FRAME_MSG_NOTIFY:
      OnChildNotify(p, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case UI_PREGAME_MSG_GET_STATE:
      if (param)
        *static_cast<u32*>(param) = State(frame);
      return 0;
    case UI_PREGAME_MSG_AUTO_LOGIN: {
      // {e-mail, password, character name}, handed on to the login frame.
      ASSERTMSG(!FrameGetChild(frame, UI_PREGAME_CHILD_SELECT),
                "!FrameGetChild(frame, UI_PREGAME_CHILD_SELECT)");
      const auto* values = static_cast<const unsigned_ptr*>(msg);
      if (u32 login = FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN); values && login)
        ActFrLoginForwardToLogin(login, values[0], values[1], values[2]);
      return 0;
    }
    case UI_PREGAME_MSG_LOGGED_IN:
      if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
        FrameDestroy(select);
      if (u32 login = FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN)) {
        FrameEnable(login, false);
        FrameFadeOpacity(login, 1, 0, 1, 0);
      }
      StartSelection(p);
      return 0;
    case UI_PREGAME_MSG_SET_VIEW:
      UiPregameCameraSetView(&p->camera, FrameMsgValueOf(msg));
      return 0;
    case UI_PREGAME_MSG_SHOW: {
      const bool show = FrameMsgValueOf(msg) != 0;
      const u32 state = State(frame);
      const u32 child = state == 1   ? FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN)
                        : state == 2 ? FrameGetChild(frame, UI_PREGAME_CHILD_SELECT)
                        : state == 3 ? FrameGetChild(frame, UI_PREGAME_CHILD_TYPE)
                                     : 0;
      if (state == 2) {
        if (!show) {
          p->hiddenHighlight = p->highlighted;
          p->highlighted = -1;
        } else {
          p->highlighted = p->hiddenHighlight;
        }
      }
      if (child)
        FrameShow(child, show);
      return 0;
    }
    case UI_MSG_TRAVEL_CANCELLED: {
      u32 leave[2] = {0, 0};
      FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
      return 0;
    }
    case UI_MSG_LEAVE_GAME: {
      const auto* leave = static_cast<const u32*>(msg);
      if (leave && leave[0]) {
        if (u32 type = FrameGetChild(frame, UI_PREGAME_CHILD_TYPE))
          FrameDestroy(type);
        LogoutToLogin(p);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
