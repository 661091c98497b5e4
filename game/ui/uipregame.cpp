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
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlworld.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndsound.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/download/download.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/uichartype.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uigame.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

const u32 UI_PREGAME_SCENE_FILES[UI_PREGAME_SCENE_MODELS] = {
    301007, 301072, 300852, 300851, 229360, 164377, 301069, 301016, 301026};

// Named after the file: the library's files compile in batches.
namespace uipregame_impl {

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
constexpr u32 RIM_MODEL = 1;     // lights the framed character
constexpr u32 POOL_MODEL = 4;    // mirrors the scene
constexpr u32 PLAIN_STAGE_MODEL = 3;  // the stage without the device's capability
constexpr u32 REFLECTION_TARGET = 3;
constexpr u32 REFLECTION_BLIT = 5;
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

}  // namespace uipregame_impl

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
  using namespace uipregame_impl;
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
  using namespace uipregame_impl;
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
  using namespace uipregame_impl;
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
  using namespace uipregame_impl;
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
  using namespace uipregame_impl;
  const float t = c.swayTime * SWAY_RATE;
  target[0] = c.targetX.value + Sway(c.noise, t) * c.distance.value;
  target[1] = 0;
  target[2] = -(c.targetZ.value + Sway(c.noise + 6, t) * c.distance.value);
  const float cp = std::cos(c.pitch.value), sp = std::sin(c.pitch.value);
  eye[0] = target[0] + std::sin(c.yaw.value) * cp * c.distance.value;
  eye[1] = target[1] - std::cos(c.yaw.value) * cp * c.distance.value;
  eye[2] = target[2] - sp * c.distance.value;
}

std::vector<u32> UiPregameSceneModelOrder(u32 caps, u32 shaderQuality, bool framed) {
  using namespace uipregame_impl;
  const bool stage =
      (caps & UI_PREGAME_STAGE_CAPS) && shaderQuality >= UI_PREGAME_STAGE_SHADER_QUALITY;
  std::vector<u32> order = {0, POOL_MODEL, 7, 8, stage ? STAGE_MODEL : PLAIN_STAGE_MODEL};
  // A framed character always stands on the stage, lit by the rim.
  if (framed) {
    if (!stage)
      order.push_back(STAGE_MODEL);
    order.push_back(RIM_MODEL);
  }
  return order;
}

void UiPregameReferencePoint(float time, float out[3]) {
  constexpr float LENGTH = 5.6f;
  const float x = std::sin(3.223f * time + 0.1243123f), y = std::sin(2.223f * time);
  const float length = std::sqrt(x * x + y * y);
  const float scale = length > 0 ? LENGTH / length : 0;
  out[0] = x * scale;
  out[1] = y * scale;
  out[2] = 0;
}

float UiPregameVerticalFov(float fov) {
  return GrTransformConvertFieldOfView(fov, UI_PREGAME_REFERENCE_ASPECT, GR_PERSPECTIVE_DIAGONAL,
                                       GR_PERSPECTIVE_VERTICAL);
}

float UiPregameCameraTargetHeight(u32 view, const float heights[2], float fov, float distance) {
  using namespace uipregame_impl;
  if (view == UI_PREGAME_VIEW_LOGIN)
    return REST_TARGET_Z;
  float character = view == UI_PREGAME_VIEW_CREATE_BODY ? heights[1] : heights[0];
  if (character <= 0)
    character = UI_PREGAME_DEFAULT_HEIGHT;
  // What the screen shows from its bottom to its top at the distance.
  float visible = 2 * distance * std::tan(UiPregameVerticalFov(fov) / 2);
  if (view == UI_PREGAME_VIEW_CREATE_BODY)
    visible *= 0.8f;
  return visible >= character ? character / 2 : character - visible / 2;
}

void UiPregameProjectHeights(const float eye[3], const float target[3], float fov,
                             const Coord3f& feet, const Coord3f& head, float out[2]) {
  out[0] = out[1] = 0;
  float forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] +
                                 forward[2] * forward[2]);
  const float tangent = std::tan(fov / 2);
  if (length <= 0 || tangent <= 0)
    return;
  for (float& f : forward)
    f /= length;
  // Up is -z; the camera's up is the part of it across the view.
  const float along = -forward[2];
  float up[3] = {-along * forward[0], -along * forward[1], -1 - along * forward[2]};
  const float upLength = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  if (upLength <= 0)
    return;
  for (float& u : up)
    u /= upLength;
  auto project = [&](const Coord3f& point) {
    const float d[3] = {point.x - eye[0], point.y - eye[1], point.z - eye[2]};
    const float depth = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
    const float height = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    return depth > 0 ? height / (depth * tangent) : 0.0f;
  };
  const float a = project(feet), b = project(head);
  out[0] = std::min(a, b);
  out[1] = std::max(a, b);
}

namespace uipregame_impl {

struct Slot {
  UiChModel* model = nullptr;  // one reference; null for an empty slot
  char16_t name[UI_CHAR_NAME_CHARS + 1] = {};
  UiChSummary summary = {};
  bool built = false;  // the starter equipment is on
};

struct SPregame {
  u32 frame = 0;
  HModel models[UI_PREGAME_SCENE_MODELS] = {};
  HHandle poolTexture = nullptr;  // the texture the pool was last given
  HGrLight global = nullptr;
  HGrLightZone zone = nullptr;
  HGrLight lightA = nullptr;
  HGrLight lightB = nullptr;
  UiPregameCamera camera = {};
  float anchor[3] = {0, 0, 0};
  float facing[3] = {0, 1, 0};
  bool anchorRead = false;  // the first model's key point gave the anchor
  std::vector<Slot> slots;
  s32 highlighted = -1;
  s32 hiddenHighlight = -1;
  s32 creationSlot = -1;
  s32 chosenEmpty = -1;
  std::vector<u32> deferred;  // slots whose equipment files are on their way
  float framedHeight = 0;     // of the highlighted character when staged
  Coord3f stagePosition = UI_PREGAME_STAGE_POSITION;
  Coord3f stageFacing = UI_PREGAME_STAGE_FACING;
  bool childHidden = false;  // the current child hidden by control message 83
};

SPregame* s_pregame = nullptr;

constexpr float LIGHT_ANGLE = 0.2783090f;
constexpr u32 TIMER_DEFERRED = 1;
constexpr float TIMER_DEFERRED_SECONDS = 1;
constexpr u32 DOWNLOAD_FLAGS_EQUIPMENT = 0x10;
constexpr u32 STARTER_DYE = 14;
constexpr u32 ITEM_CLASS_WEAPON = 17;
constexpr u32 ITEM_CLASS_OFFHAND = 19;
constexpr u32 SELECT_MSG_PEER = 73;
constexpr u32 CHAPTER_FIELD_LIMIT = 3;
constexpr float BLOOM = 0.5f;

void Name(u32 fileId, char16_t name[FILE_ID_MAX_PATH]) {
  FileIdToName(fileId, name);
}

Coord3f Anchor(const SPregame* p) {
  return {p->anchor[0], p->anchor[1], p->anchor[2]};
}

Coord3f Facing(const SPregame* p) {
  return {p->facing[0], p->facing[1], p->facing[2]};
}

const Coord3f& LightDirection() {
  static const Coord3f direction = {std::cos(1.0f) * std::cos(LIGHT_ANGLE),
                                    std::sin(1.0f) * std::cos(LIGHT_ANGLE), std::sin(LIGHT_ANGLE)};
  return direction;
}

void SetGlobalLight(SPregame* p) {
  static const u8 global[3] = {70, 73, 80};
  static const u8 globalDual[3] = {99, 77, 52};
  if (!p->global)
    return;
  GrLightSetColor(p->global, global, 0.8f);
  GrLightSetDirection(p->global, LightDirection(), true);
  GrLightSetDualColor(p->global, globalDual, 0.35f);
}

void MakeLights(SPregame* p) {
  const u8 global[3] = {70, 73, 80};
  p->global = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, global, 0.8f);
  SetGlobalLight(p);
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
    GrLightSetDirection(p->lightB, LightDirection(), true);
}

// The anchor: key point 0x8EBF of the first scene model. A model whose
// file is still loading has no finite key points yet: the anchor is read
// again before each frame until it has one.
bool ReadAnchor(SPregame* p) {
  HModel first = p->models[0];
  if (!first)
    return false;
  ModelRenderList list;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  ModelRender(first, 0, &list, 0);
  std::vector<Coord3f> positions, directions;
  ModelGetKeyPoints(first, UI_PREGAME_KEY_ANCHOR, &positions, &directions);
  if (positions.empty()) {
    // A scene without the key point keeps the default anchor for good.
    LogPrintfAnsi(2, "UI: the pre-game scene has no anchor (key point 0x%X)",
                  UI_PREGAME_KEY_ANCHOR);
    p->anchorRead = true;
    return false;
  }
  const Coord3f& at = positions[0];
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
    return false;
  p->anchor[0] = positions[0].x;
  p->anchor[1] = positions[0].y;
  p->anchor[2] = positions[0].z;
  const bool facing = !directions.empty() && std::isfinite(directions[0].x) &&
                      std::isfinite(directions[0].y) && std::isfinite(directions[0].z) &&
                      (directions[0].x != 0 || directions[0].y != 0 || directions[0].z != 0);
  if (facing) {
    p->facing[0] = directions[0].x;
    p->facing[1] = directions[0].y;
    p->facing[2] = directions[0].z;
  }
  p->anchorRead = true;
  if (HModel stage = p->models[STAGE_MODEL])
    ModelSetPositionFacing(stage, Anchor(p), Facing(p));
  return true;
}

UiChModel* SlotModel(const SPregame* p, s32 slot) {
  return slot >= 0 && u32(slot) < p->slots.size() ? p->slots[u32(slot)].model : nullptr;
}

// The camera's targets for its view and the framed character.
void PlaceCamera(SPregame* p) {
  UiPregameCamera& c = p->camera;
  float heights[2] = {0, 0};
  if (UiChModel* model = SlotModel(p, p->highlighted))
    UiChModelQueryBounds(model, heights);
  if (c.view != UI_PREGAME_VIEW_LOGIN)
    c.targetX.target = 0;
  c.targetZ.target = UiPregameCameraTargetHeight(c.view, heights, c.fov.target, c.distance.target);
}

// Puts a character on the stage at the anchor; its key point 0x9A20 is
// where the stage's light falls on it.
void UiPregameStageModel(SPregame* p, UiChModel* model) {
  UiChModelSetPlacement(model, Anchor(p), Facing(p));
  std::vector<Coord3f> positions, directions;
  UiChModelGetKeyPoints(model, UI_PREGAME_KEY_STAGE_LIGHT, &positions, &directions);
  p->stagePosition = positions.empty() ? UI_PREGAME_STAGE_POSITION : positions[0];
  p->stageFacing = directions.empty() ? UI_PREGAME_STAGE_FACING : directions[0];
  float heights[2] = {0, 0};
  UiChModelQueryBounds(model, heights, &p->framedHeight);
}

void UiPregameHighlight(SPregame* p, s32 slot, bool notify) {
  if (slot < 0 || u32(slot) >= p->slots.size())
    slot = -1;
  if (slot == p->highlighted)
    return;
  p->highlighted = slot;
  p->framedHeight = 0;
  if (UiChModel* model = SlotModel(p, slot))
    UiPregameStageModel(p, model);
  PlaceCamera(p);
  if (!notify)
    return;
  if (u32 select = FrameGetChild(p->frame, UI_PREGAME_CHILD_SELECT)) {
    const char16_t* name = slot >= 0 && p->slots[u32(slot)].name[0] ? p->slots[u32(slot)].name
                                                                       : nullptr;
    FrameSendMessage(select, UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(name), nullptr);
  }
}

void BindArrowKeys(u32 frame) {
  for (u32 key = ARROW_KEYS_FIRST; key < ARROW_KEYS_TERM; ++key)
    FrameAddKeyBinding(frame, key, FRAME_KEY_IGNORE_MODIFIERS);
}

// From any view into the selection view.
void ToSelectionView(SPregame* p) {
  UiPregameCameraSetView(&p->camera, UI_PREGAME_VIEW_SELECT);
  PlaceCamera(p);
}

void StartSelection(SPregame* p) {
  const u32 frame = p->frame;
  FrameBroadcastMessage(UI_MSG_RATING_NOTICE_START, nullptr, nullptr);
  BindArrowKeys(frame);
  if (!FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
    UiCharSelectCreate(frame, UI_PREGAME_CHILD_SELECT);
  if (s_pregame == p)
    ToSelectionView(p);
}

void ReleaseSlots(SPregame* p) {
  for (Slot& slot : p->slots)
    if (slot.model)
      UiChModelRelease(slot.model);
  p->slots.clear();
  p->deferred.clear();
  p->highlighted = -1;
  p->hiddenHighlight = -1;
  p->creationSlot = -1;
  p->chosenEmpty = -1;
}

// ---- The characters' figures ------------------------------------------------

std::vector<u32> WearableItems(const Slot& slot) {
  return UiPregameShownItems(slot.summary);
}

// The equipment files the archive still lacks.
std::vector<u32> MissingFiles(const std::vector<u32>& ids) {
  std::vector<u32> missing;
  if (ids.empty())
    return missing;
  TArray<u32> files;
  CompositeCollectFiles(u32(ids.size()), ids.data(), &files);
  for (u32 i = 0; i < files.Count(); ++i) {
    char16_t name[FILE_ID_MAX_PATH];
    Name(files[i], name);
    if (!FileNameExistsInArchive(nullptr, name))
      missing.push_back(files[i]);
  }
  return missing;
}

void Dress(Slot& slot) {
  // A figure without a composite (content without composite assets) has
  // nothing to dress.
  if (!slot.model->m_composite)
    return;
  if (!slot.built) {
    u32 chapter = slot.summary.chapter;
    if (!chapter)
      chapter = ConstCharGetProfessionChapter(UiChSummaryGetProfession(slot.summary));
    UiChModelSetStarterItems(slot.model, chapter ? chapter : 1, STARTER_DYE);
    slot.built = true;
  }
  const std::vector<u32> wearable = WearableItems(slot);
  for (const UiChSummaryItem& item : slot.summary.items)
    if (std::find(wearable.begin(), wearable.end(), item.id) != wearable.end())
      UiChModelSetItem(slot.model, item.id, item.colour, item.flags);
}

void BuildSlot(SPregame* p, u32 index) {
  Slot& slot = p->slots[index];
  if (!slot.model)
    return;
  const std::vector<u32> missing = MissingFiles(WearableItems(slot));
  if (missing.empty()) {
    Dress(slot);
    return;
  }
  DownloadRequest(u32(missing.size()), missing.data(), DOWNLOAD_FLAGS_EQUIPMENT);
  if (std::find(p->deferred.begin(), p->deferred.end(), index) == p->deferred.end())
    p->deferred.push_back(index);
  FrameSetTimer(p->frame, TIMER_DEFERRED, TIMER_DEFERRED_SECONDS);
}

void PollDeferred(SPregame* p) {
  FrameKillTimer(p->frame, TIMER_DEFERRED);
  std::vector<u32> waiting;
  for (u32 index : p->deferred) {
    if (index >= p->slots.size() || !p->slots[index].model)
      continue;
    Slot& slot = p->slots[index];
    if (MissingFiles(WearableItems(slot)).empty())
      Dress(slot);
    else
      waiting.push_back(index);
  }
  p->deferred = waiting;
  if (!p->deferred.empty())
    FrameSetTimer(p->frame, TIMER_DEFERRED, TIMER_DEFERRED_SECONDS);
}

void AddSlot(SPregame* p, const UiCharSlotPair* pair) {
  p->slots.emplace_back();
  const u32 index = u32(p->slots.size() - 1);
  if (!pair || !pair->preview)
    return;
  Slot& slot = p->slots[index];
  slot.model = pair->preview;
  UiChModelAddRef(slot.model);
  UiChSummaryInit(&slot.summary);
  if (pair->record) {
    for (u32 i = 0; i < UI_CHAR_NAME_CHARS && pair->record->name[i]; ++i)
      slot.name[i] = pair->record->name[i];
    UiCharRecordParseSummary(*pair->record, &slot.summary);
  }
  // Loading the figure starts its idle animation.
  UiChModelSetPlacement(slot.model, Anchor(p), Facing(p));
  u32 appearance = slot.summary.appearance;
  if (u32(CharCliAppearanceUnpack(CHAR_LOOK_RACE, appearance)) >= CHAPTER_FIELD_LIMIT)
    appearance &= ~CharCliAppearancePack(CHAR_LOOK_RACE, -1);
  UiChModelLoad(slot.model, appearance);
  BuildSlot(p, index);
}

s32 FindSlot(const SPregame* p, const char16_t* name) {
  if (!name || !name[0])
    return -1;
  for (u32 i = 0; i < p->slots.size(); ++i)
    if (p->slots[i].model && StrCmp(p->slots[i].name, name, UI_CHAR_NAME_CHARS) == 0)
      return s32(i);
  return -1;
}

void EmptySlot(SPregame* p, s32 index) {
  if (index < 0)
    return;
  if (index == p->highlighted)
    UiPregameHighlight(p, -1, false);
  Slot& slot = p->slots[u32(index)];
  if (slot.model)
    UiChModelRelease(slot.model);
  slot = Slot();
  std::erase(p->deferred, u32(index));
}

// ---- Logout and the character-type page ------------------------------------

void LogoutToLogin(SPregame* p, u32 loginStyles) {
  const u32 frame = p->frame;
  FrameKillTimer(frame, TIMER_DEFERRED);
  p->deferred.clear();
  FrameClearKeyState(frame);
  if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
    FrameDestroy(select);
  if (s_pregame != p)
    return;
  UiPregameHighlight(p, -1, false);
  ReleaseSlots(p);
  ChatLogClose();
  NetCliLogout();
  // The login frame of the last login stands disabled and faded out: the
  // next login starts from a fresh one.
  if (u32 old = FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN))
    FrameDestroy(old);
  if (s_pregame != p)
    return;
  FrameCreate(frame, loginStyles, UI_PREGAME_CHILD_LOGIN, &ActFrLoginProc, nullptr, nullptr);
  if (s_pregame != p)
    return;
  UiPregameCameraSetView(&p->camera, UI_PREGAME_VIEW_LOGIN);
  PlaceCamera(p);
  FrameBroadcastMessage(UI_MSG_RATING_NOTICE_STOP, nullptr, nullptr);
}

// The styles of a login frame made by a logout: hidden while the screen's
// child is hidden (an account screen stands over the pre-game screen).
u32 LoginStyles(const SPregame* p) {
  return p->childHidden ? LOGIN_CHILD_STYLES | FRAME_STYLE_HIDDEN : LOGIN_CHILD_STYLES;
}

void CloseTypePage(SPregame* p) {
  const u32 frame = p->frame;
  if (u32 type = FrameGetChild(frame, UI_PREGAME_CHILD_TYPE))
    FrameDestroy(type);
  if (s_pregame != p)
    return;
  BindArrowKeys(frame);
  u32 current = u32(-1);
  const u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT);
  if (select)
    FrameSendMessage(select, UI_CHAR_SELECT_MSG_GET_SLOT, nullptr, &current);
  if (s_pregame != p)
    return;
  UiPregameHighlight(p, s32(current), false);
  if (UiChModel* model = SlotModel(p, p->highlighted))
    UiChModelSelect(model);
  if (select && FrameIsValid(select)) {
    FrameShow(select, true);
    FrameEnable(select, true);
  }
  ToSelectionView(p);
}

// An empty slot was chosen: the selection steps aside for the
// character-type page, the camera goes back to the login view's rest.
void OpenTypePage(SPregame* p, s32 slot) {
  const u32 frame = p->frame;
  if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT)) {
    FrameEnable(select, false);
    FrameShow(select, false);
  }
  p->chosenEmpty = slot;
  if (u32 old = FrameGetChild(frame, UI_PREGAME_CHILD_TYPE))
    FrameDestroy(old);
  if (s_pregame != p)
    return;
  FrameCreate(frame, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_TYPE, &UiCharTypeProc, nullptr,
              nullptr);
  if (s_pregame != p)
    return;
  UiPregameCameraSetView(&p->camera, UI_PREGAME_VIEW_LOGIN);
  UiPregameHighlight(p, -1, false);
  PlaceCamera(p);
}

void PrepareCreationSlot(SPregame* p) {
  if (p->chosenEmpty < 0)
    return;
  const u32 frame = p->frame;
  for (u32 id : {UI_PREGAME_CHILD_TYPE, UI_PREGAME_CHILD_SELECT})
    if (u32 child = FrameGetChild(frame, id)) {
      FrameShow(child, false);
      FrameEnable(child, false);
    }
  if (p->creationSlot < 0) {
    s32 slot = p->chosenEmpty;
    ASSERTMSG(u32(slot) < p->slots.size(), "slot < m_slots.Count()");
    if (u32(slot) >= p->slots.size())
      return;
    if (p->slots[u32(slot)].model) {
      slot = -1;
      for (u32 i = 0; i < p->slots.size() && slot < 0; ++i)
        if (!p->slots[i].model)
          slot = s32(i);
      ASSERTMSG(slot >= 0, "emptySlot >= 0");
      if (slot < 0)
        return;
    }
    p->creationSlot = slot;
  }
  Slot& slot = p->slots[u32(p->creationSlot)];
  if (slot.model)
    UiChModelRelease(slot.model);
  slot = Slot();
  slot.model = UiChModelCreate();
  UiChModelAddRef(slot.model);
  UiChModelSelect(slot.model);
  UiChModelSetPlacement(slot.model, Anchor(p), Facing(p));
  if (slot.model->m_model)
    UiChModelPlaySequence(slot.model, UI_CH_MODEL_SEQUENCE_IDLE, 0);
  UiChModelRandomizeStart(slot.model);
  p->highlighted = -1;
}

// The creation preview's feet and head as screen heights (-1 bottom, 1
// top), the smaller first; zeros without a creation model or bounds.
void CreationScreenHeights(SPregame* p, float out[2]) {
  out[0] = out[1] = 0;
  UiChModel* model = SlotModel(p, p->creationSlot);
  if (!model)
    return;
  float heights[2] = {0, 0};
  UiChModelQueryBounds(model, heights);
  if (heights[1] <= 0)
    return;
  float eye[3], target[3];
  UiPregameCameraEye(p->camera, eye, target);
  const Coord3f feet = Anchor(p);
  const Coord3f head = {feet.x, feet.y, feet.z - heights[1]};
  UiPregameProjectHeights(eye, target, p->camera.fov.value, feet, head, out);
}

// ---- Life ------------------------------------------------------------------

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
  PostProcResetEffects();
  PostProcSetBloom(BLOOM, 0);
  ReadAnchor(p);
  if (email)
    FrameCreate(frame, LOGIN_CHILD_STYLES, UI_PREGAME_CHILD_LOGIN, &ActFrLoginProc,
                const_cast<char16_t*>(email), nullptr);
  else
    StartSelection(p);
  if (s_pregame != p)
    return;
  if (const u32 status = FrameCreate(frame, 0, UI_PREGAME_CHILD_DOWNLOAD, &DnStatProc, nullptr,
                                     u"DnStat"))
    FrameSetLayer(status, 1);
  FrameSetForm(frame, u"UiPregame");
  const u32 music = UI_PREGAME_SOUND_MUSIC;
  DownloadRequest(1, &music, 0x11);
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
  if (timer == TIMER_DEFERRED) {
    PollDeferred(p);
    return;
  }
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

void PreRender(SPregame* p, float dt) {
  // The scene's first model has loaded since: every figure stands at the
  // anchor now.
  if (!p->anchorRead && ReadAnchor(p)) {
    for (Slot& slot : p->slots)
      if (slot.model)
        UiChModelSetPlacement(slot.model, Anchor(p), Facing(p));
    if (UiChModel* model = SlotModel(p, p->highlighted))
      UiPregameStageModel(p, model);
    PlaceCamera(p);
  }
  if (UiChModel* model = SlotModel(p, p->highlighted)) {
    float heights[2] = {0, 0}, current = 0;
    UiChModelQueryBounds(model, heights, &current);
    if (std::fabs(current - p->framedHeight) > 1) {
      UiPregameStageModel(p, model);
      PlaceCamera(p);
    }
  }
  // The pool's surface mirrors the scene of the frame before: render
  // target 3 of the post-processing passes, while they have one. Its
  // materials are rebuilt here, outside the device's frame.
  HHandle mirror = PostProcGetRenderTarget(REFLECTION_TARGET);
  if (p->models[POOL_MODEL] && mirror != p->poolTexture) {
    ModelSetTexture(p->models[POOL_MODEL], REFLECTION_BLIT, mirror);
    p->poolTexture = mirror;
  }
  UiPregameCameraAdvance(&p->camera, dt);
  CompositeUpdatePending();
  PostProcSetBloom(BLOOM, 0);
  PostProcUpdate(dt);
  for (Slot& slot : p->slots)
    if (slot.model)
      UiChModelUpdate(slot.model, dt);
}

void Render(SPregame* p) {
  float eye[3], target[3];
  UiPregameCameraEye(p->camera, eye, target);
  // The scene's wind: the models' reference vector swings on two slow waves.
  float wind[3];
  UiPregameReferencePoint(p->camera.swayTime, wind);
  ModelSetReferencePoint({wind[0], wind[1], wind[2]});
  SndVec3 forward = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float length =
      std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  if (length > 0)
    forward = {forward.x / length, forward.y / length, forward.z / length};
  SndSetListener({eye[0], eye[1], eye[2]}, forward);
  std::vector<HGrModel> models;
  auto add = [&](u32 i) {
    if (!p->models[i])
      return;
    ModelRenderList list;
    ModelRender(p->models[i], 0, &list, 0);
    models.insert(models.end(), list.begin(), list.end());
  };
  UiChModel* framed = SlotModel(p, p->highlighted);
  for (u32 i : UiPregameSceneModelOrder(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS),
                                        GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_QUALITY),
                                        framed != nullptr))
    add(i);
  if (framed)
    UiChModelGetModels(framed, &models);
  // The shell travels with the camera and is drawn over everything else.
  if (p->models[CAMERA_MODEL]) {
    const Coord3f at = {eye[0], eye[1], eye[2]};
    ModelSetPositionFacing(p->models[CAMERA_MODEL], at,
                           {forward.x, forward.y, forward.z});
    add(CAMERA_MODEL);
  }
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]},
                    {0, 0, -1});
  FrameSetProjection(p->frame, p->camera.fov.value, FAR_PLANE, 2);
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
  if (PostProcIsInitialized()) {
    PostProcRenderScene(&models, nullptr, 1, CLEAR_COLOR);
  } else {
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH | GR_CLEAR_COLOR, CLEAR_COLOR);
    if (count)
      GrDeviceRenderModels(nullptr, count, models.data(), 0);
  }
  GrDevicePopFog(nullptr);
  if (p->global)
    GrLightDisable(p->global);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void OnSelectNotify(SPregame* p, const FrameNotifyRecord* n) {
  const u32 frame = p->frame;
  switch (n->notifyId) {
    case UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT:
      FrameNotify(frame, UI_PREGAME_NOTIFY_ACCOUNT_EDITING, n->value, n->param);
      break;
    case UI_CHAR_SELECT_NOTIFY_SLOT_ADDED:
      AddSlot(p, reinterpret_cast<const UiCharSlotPair*>(n->param));
      break;
    case UI_CHAR_SELECT_NOTIFY_CREATE:
      ASSERTMSG(n->value < p->slots.size(), "slot < m_slots.Count()");
      if (n->value >= p->slots.size())
        break;
      OpenTypePage(p, s32(n->value));
      break;
    case UI_CHAR_SELECT_NOTIFY_REBUILD:
      ReleaseSlots(p);
      break;
    case UI_CHAR_SELECT_NOTIFY_DELETED:
      EmptySlot(p, FindSlot(p, reinterpret_cast<const char16_t*>(n->param)));
      break;
    case UI_CHAR_SELECT_NOTIFY_LOGOUT:
      LogoutToLogin(p, LoginStyles(p));
      break;
    case UI_CHAR_SELECT_NOTIFY_RENAMED:
      if (const auto* pair = reinterpret_cast<const UiCharRenamePair*>(n->param)) {
        const s32 index = FindSlot(p, pair->oldName);
        if (index >= 0) {
          char16_t* name = p->slots[u32(index)].name;
          for (u32 i = 0; i <= UI_CHAR_NAME_CHARS; ++i)
            name[i] = i < UI_CHAR_NAME_CHARS ? pair->newName[i] : 0;
        }
      }
      break;
    case UI_CHAR_SELECT_NOTIFY_PLAY:
      FrameNotify(frame, UI_PREGAME_NOTIFY_PLAY, n->value, n->param);
      break;
    case UI_CHAR_SELECT_NOTIFY_SELECTION:
      UiPregameHighlight(p, FindSlot(p, reinterpret_cast<const char16_t*>(n->param)), false);
      break;
  }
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
      OnSelectNotify(p, n);
      break;
    case UI_PREGAME_CHILD_TYPE:
      if (n->notifyId == 6)
        CloseTypePage(p);
      else if (n->notifyId == 7)
        // The page answers with the chosen card (1: a PvP character); the
        // state frame reads the PvP flag from the parameter.
        FrameNotify(frame, UI_PREGAME_NOTIFY_CREATE_CHARACTER, n->value, unsigned_ptr(n->value));
      break;
  }
}

}  // namespace uipregame_impl

const UiPregameCamera* UiPregameGetCamera() {
  using namespace uipregame_impl;
  return s_pregame ? &s_pregame->camera : nullptr;
}

void UiPregameGetAnchor(float position[3], float facing[3]) {
  using namespace uipregame_impl;
  const SPregame fallback;
  const SPregame* p = s_pregame ? s_pregame : &fallback;
  std::memcpy(position, p->anchor, sizeof(p->anchor));
  std::memcpy(facing, p->facing, sizeof(p->facing));
}

u32 UiPregameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uipregame_impl;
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
    case FRAME_MSG_PRE_RENDER:
      PreRender(p, msg ? *static_cast<const float*>(msg) : 0);
      break;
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
    case UI_PREGAME_MSG_CLOSE_CREATION:
      if (u32 type = FrameGetChild(frame, UI_PREGAME_CHILD_TYPE)) {
        FrameShow(type, true);
        FrameEnable(type, true);
        EmptySlot(p, p->creationSlot);
        p->creationSlot = -1;
      } else {
        CloseTypePage(p);
      }
      if (s_pregame == p)
        UiPregameHighlight(p, -1, false);
      return 0;
    case UI_PREGAME_MSG_PREPARE_CREATION:
      PrepareCreationSlot(p);
      return 0;
    case UI_PREGAME_MSG_CREATION_BOUNDS:
      if (auto* out = static_cast<float*>(param)) {
        out[0] = out[1] = 0;
        if (UiChModel* model = SlotModel(p, p->creationSlot))
          UiChModelQueryBounds(model, out);
      }
      return 0;
    case UI_PREGAME_MSG_CREATION_SCREEN:
      if (auto* out = static_cast<float*>(param))
        CreationScreenHeights(p, out);
      return 0;
    case UI_PREGAME_MSG_CREATION_APPEARANCE:
      if (UiChModel* model = SlotModel(p, p->creationSlot)) {
        const u32 appearance = FrameMsgValueOf(msg);
        UiChModelLoad(model, appearance);
        CompositeUpdatePending();
        for (u32& item : model->partItems)
          item = 0;
        if (p->camera.view != UI_PREGAME_VIEW_CREATE_BODY &&
            p->camera.view != UI_PREGAME_VIEW_CREATE_CLOSE)
          PlaceCamera(p);
        // The figure's size follows the word's body height.
        float scale = 1;
        if (model->m_composite && model->m_model &&
            CompositeApplyAppearance(model->m_composite, appearance, &scale))
          ModelSetScale(model->m_model, scale);
      }
      return 0;
    case UI_PREGAME_MSG_CREATION_PART:
      if (const auto* words = static_cast<const u32*>(msg))
        if (UiChModel* model = SlotModel(p, p->creationSlot);
            model && model->m_composite && model->m_model)
          UiChModelSetPart(model, words[0], words[1]);
      return 0;
    case UI_PREGAME_MSG_FRAME_CREATION:
      UiPregameHighlight(p, FrameMsgValueOf(msg) ? p->creationSlot : -1, false);
      return 0;
    case UI_PREGAME_MSG_GET_CREATION_SLOT:
      if (auto* out = static_cast<s32*>(param))
        *out = p->creationSlot;
      return 0;
    case UI_PREGAME_MSG_SELECT_PEER:
      if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
        FrameSendMessage(select, SELECT_MSG_PEER, msg, param);
      return 0;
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
      PlaceCamera(p);
      return 0;
    case UI_PREGAME_MSG_SHOW: {
      const bool show = FrameMsgValueOf(msg) != 0;
      const u32 state = State(frame);
      const u32 child = state == 1   ? FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN)
                        : state == 2 ? FrameGetChild(frame, UI_PREGAME_CHILD_SELECT)
                        : state == 3 ? FrameGetChild(frame, UI_PREGAME_CHILD_TYPE)
                                     : 0;
      p->childHidden = !show;
      if (state == 2) {
        if (!show) {
          p->hiddenHighlight = p->highlighted;
          UiPregameHighlight(p, -1, false);
        } else {
          UiPregameHighlight(p, p->hiddenHighlight, false);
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
        if (FrameGetChild(frame, UI_PREGAME_CHILD_TYPE)) {
          if (u32 select = FrameGetChild(frame, UI_PREGAME_CHILD_SELECT))
            FrameDestroy(select);
          CloseTypePage(p);
        }
        if (s_pregame == p)
          LogoutToLogin(p, LoginStyles(p));
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::vector<u32> UiPregameShownItems(const UiChSummary& summary) {
  using namespace uipregame_impl;
  const u32 profession = UiChSummaryGetProfession(summary);
  std::vector<u32> ids;
  for (const UiChSummaryItem& item : summary.items) {
    if (!item.id || !CompositeDataIsWearable(item.id))
      continue;
    const u32 itemClass = CompositeDataGetItemClass(item.id);
    // Hand-held items stand on the figure when they are the profession's
    // own or when the character chose to show them.
    if ((itemClass == ITEM_CLASS_WEAPON || itemClass == ITEM_CLASS_OFFHAND) && !summary.flag &&
        !CompositeDataMatchesClass(item.id, profession, ITEM_CLASS_WEAPON))
      continue;
    ids.push_back(item.id);
  }
  return ids;
}

std::vector<UiPregameSlotView> UiPregameGetSlots() {
  using namespace uipregame_impl;
  std::vector<UiPregameSlotView> out;
  if (s_pregame)
    for (const Slot& slot : s_pregame->slots)
      out.push_back({slot.model != nullptr, slot.name, slot.built,
                     slot.model ? UiChModelGetScale(slot.model) : 1.0f});
  return out;
}

bool UiPregameGetSlotItemColor(u32 slot, u32 compositeId, float colour[5]) {
  using namespace uipregame_impl;
  if (!s_pregame || slot >= s_pregame->slots.size())
    return false;
  const UiChModel* model = s_pregame->slots[slot].model;
  return model && model->m_composite &&
         CompositeGetItemColor(model->m_composite, compositeId, colour);
}

s32 UiPregameGetHighlighted() {
  using namespace uipregame_impl;
  return s_pregame ? s_pregame->highlighted : -1;
}

u32 UiPregameGetDeferredCount() {
  using namespace uipregame_impl;
  return s_pregame ? u32(s_pregame->deferred.size()) : 0;
}
