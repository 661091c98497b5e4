// The character doll. Springs ease the look-at point, field of view, yaw
// and zoom toward their targets; the view modes name a key point of the
// model to focus on.
#include "game/ui/game/controls/gmdoll.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlview.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/char/uicharmodel.h"
#include "base/rtl/mathrotate.h"

// Named after the file: the library's files compile in batches.
namespace gmdoll_impl {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float CAMERA_DISTANCE = 110;
constexpr float LOW_EYE_FACTOR = 0.99254614f;
constexpr float LOW_EYE_RISE = 13.405627f;  // 7 degrees above the horizontal
constexpr float FAR_PLANE = 250;
constexpr float ZOOM_PER_UNIT = 0.001f;
constexpr float YAW_PER_UNIT = 0.002f;
constexpr float HEIGHT_72 = 72;
constexpr u32 CURSOR_FILE = 122693;
constexpr u32 RING_TEXTURE_A = 122669;
constexpr u32 RING_TEXTURE_B = 122670;
constexpr u32 RING_SEGMENTS = 32;
// Added onto the frame scaled by the source alpha.
constexpr u32 RING_TEXOP_ADD_BY_ALPHA = 4;
constexpr float RING_INNER = 131.26253f;
constexpr float RING_OUTER = 184.36874f;
constexpr float RING_EYE_Y = 220.22021f;
constexpr float RING_FOV = 0.90757126f;
constexpr float RING_FAR = 48000;
constexpr u32 NOTIFY_PRESS = 6;
constexpr u32 NOTIFY_OVER = 7;
// The composite of the doll: what the character previews use; style
// 0x10000 asks for the larger textures.
constexpr u32 COMPOSITE_FLAGS = 3;

struct ViewRow {
  u32 key;
  float zOffset;
  float fov;  // infinity: from the model's size
  float heightOffset;
  bool yawFromKey;
};
constexpr float FROM_SIZE = INFINITY;
constexpr ViewRow VIEW_ROWS[DOLL_VIEW_MODES] = {
    {36543, 8.7f, 0.22f, 0, false},       {36543, -13.5f, 0.51f, 0, true},
    {39456, -9.5f, 0.53f, 0, false},      {39456, 0.1f, FROM_SIZE, 0, false},
    {39456, 0.0f, 0.09f, 0, false},       {39456, 0.1f, 0.18f, -27.7f, false},
    {2393036, 34.0f, 0.9076f, 0, false},  {1595533979, 3.7f, 0.42f, 0, false},
    {154318968, 3.7f, 0.42f, 0, false},   {36543, 0.0f, 0.33f, 0, false},
    {36543, -20.0f, 0.5f, 0, false},      {39456, 0.0f, 0.22f, 0, false},
    {154313745, 12.0f, 0.4f, 0, false},   {154318968, 0.0f, 0.25f, 0, false},
};

struct LightRow {
  u32 colour;
  float intensity;
  u32 second;
  float secondIntensity;
  float turn, tilt;
};
constexpr LightRow LIGHTS[2] = {
    {0xFFD1A486, 0.347f, 0xFF626270, 1.0f, 0.253866f, 0.507732f},
    {0xFF7DCDFF, 0.323232f, 0, 0.0f, 0, 0},
};

struct Ring {
  float colour[4] = {1, 1, 1, 1};
  float target[4] = {1, 1, 1, 1};
  float velocity[4] = {};
  float period = 1.0f;
  float alpha = 1.0f;
  float angle = 0;
  bool multiPass = false;
  HGrModel model = nullptr;
};

struct Focus {
  float point[3];
  float fov;
  float heightOffset;
  bool hasYaw;
  float yaw;
};

struct Doll {
  u32 appearance = 0;
  Ring* ring = nullptr;
  MathSmooth3 lookAt = {0.25f, {0, 0, -34}, {0, 0, -34}, {}};
  HComposite compositeBasic = nullptr;
  s32 partMask = 0;
  HComposite compositePlayer = nullptr;
  float layout[2] = {0, 0};
  MathSmooth1 fov = {0.25f, DOLL_DEFAULT_FOV, DOLL_DEFAULT_FOV, 0};
  u32 frameId = 0;
  u32 slotItems[DOLL_SLOTS] = {};
  u32 slotColours[DOLL_SLOTS] = {};
  HGrLightZone zone = nullptr;
  HGrLight lights[2] = {};
  HModel model = nullptr;
  bool ready = false;
  bool rotate = true;
  MathSmooth1 zoom = {0.5f, 0, 0, 0};
  u32 viewMode = DOLL_VIEW_NONE;
  ModelRenderList renderList;
  MathSmooth1 yaw = {0.25f, PI / 2, PI / 2, 0};
  float delay = 0;
  std::vector<u8> appearanceRecord;  // empty: none
  u32 itemCount = 0;
  u32 dollFlags = 0;
  float heightOffset = 0;
  u32 focusedMode = 0;
  u32 pendingMode = DOLL_VIEW_NONE;
  bool pendingImmediate = false;
  bool givenModel = false;
  u32 rendered = 0;
};

Doll* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Doll*>(*hdr->param) : nullptr;
}

void Bytes(u32 word, u8 out[3]) {
  out[0] = u8(word >> 16);
  out[1] = u8(word >> 8);
  out[2] = u8(word);
}

// ---- the background ring ----

// A vertex of the ring: unlit, so the ring shows its textures in its own
// colour whatever lights the doll has.
struct RingVertex {
  float x, y, z, u, v;
};
constexpr GR_FVF RING_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);

HGrModel FlatRing(HGrMaterial material) {
  // In the x-z plane, facing the eye on +y; u runs around the ring, v from
  // the inner to the outer edge.
  std::vector<RingVertex> v;
  std::vector<u16> index;
  for (u32 k = 0; k <= RING_SEGMENTS; ++k) {
    const float a = TWO_PI * float(k) / float(RING_SEGMENTS);
    const float c = std::cos(a), s = std::sin(a);
    const float u = float(k) / float(RING_SEGMENTS);
    v.push_back({RING_INNER * c, 0, RING_INNER * s, u, 0});
    v.push_back({RING_OUTER * c, 0, RING_OUTER * s, u, 1});
  }
  for (u32 k = 0; k < RING_SEGMENTS; ++k) {
    const u16 b = u16(2 * k);
    index.insert(index.end(), {b, u16(b + 1), u16(b + 2), u16(b + 2), u16(b + 1), u16(b + 3)});
  }
  HGrGeoset geoset = GrGeosetCreate(u32(v.size()), RING_FVF, v.data(), u32(index.size()),
                                    index.data(), 0);
  if (!geoset)
    return nullptr;
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  return model;
}

Ring* RingCreate(bool multiPass) {
  auto* ring = new Ring();
  ring->multiPass = multiPass;
  HGrTexture textures[2] = {};
  const u32 files[2] = {RING_TEXTURE_A, RING_TEXTURE_B};
  for (u32 i = 0; i < 2; ++i) {
    char16_t name[3];
    FileIdToName(files[i], name);
    textures[i] = GrTextureCreateFromFile(name, 0);
  }
  // Two textures added onto what lies behind, each under its own turning
  // texture transform and tinted by the ring's colour and alpha (the
  // model's constant colour): a glow that the colour targets tint.
  if (textures[0] && textures[1]) {
    const u32 texOps[2] = {RING_TEXOP_ADD_BY_ALPHA, RING_TEXOP_ADD_BY_ALPHA};
    const u32 layer = GR_TEXFLAG_TRANSFORM | GR_TEXFLAG_MODULATE_ARG |
                      GR_TEXFLAG_CONSTANT_COLOR_ARG | GR_TEXFLAG_CONSTANT_ALPHA_ARG;
    const u32 texFlags[2] = {layer, layer};
    const s32 texArray[2] = {0, 1};
    const s32 texTransform[2] = {0, 1};
    HGrMaterial material = GrMaterialCreate(2, textures, texOps, texFlags, texArray, texTransform,
                                            GR_MATERIAL_DISABLE_CULLING, 0);
    if (material) {
      ring->model = FlatRing(material);
      HandleClose(material);
    }
  }
  for (HGrTexture t : textures)
    HandleCloseSafe(t);
  ring->period = 0.25f;
  return ring;
}

void RingDestroy(Ring* ring) {
  if (!ring)
    return;
  HandleCloseSafe(ring->model);
  delete ring;
}

void RingUpdate(Ring* ring, float dt) {
  const float omega = 2 / ring->period;
  const float x = omega * dt;
  const float e = 1 / (1 + x + x * x / 2 + x * x * x / 6);
  for (u32 i = 0; i < 4; ++i) {
    const float change = ring->colour[i] - ring->target[i];
    const float temp = (ring->velocity[i] + omega * change) * dt;
    ring->colour[i] = ring->target[i] + (change + temp) * e;
    ring->velocity[i] = (ring->velocity[i] - omega * temp) * e;
  }
  ring->angle = std::fmod(ring->angle + dt / 10, 4096.0f);
  if (!ring->model)
    return;
  auto channel = [](float v) { return u32(std::clamp(v, 0.0f, 1.0f) * 255); };
  const u32 colour = (channel(ring->alpha) << 24) | (channel(ring->colour[0]) << 16) |
                     (channel(ring->colour[1]) << 8) | channel(ring->colour[2]);
  GrModelSetColor(ring->model, &colour);
}

void RingRender(Ring* ring, u32 frameId) {
  if (!ring || !ring->model)
    return;
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {6.141414f, 1, 1}, {ring->angle * 0.4f, 0, 0});
  GrModelSetTextureTransform(ring->model, 0);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {3.878788f, 1, 1}, {-ring->angle * 0.6f, 0, 0});
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  // Its own camera, in transforms of its own: the doll's projection would
  // otherwise be multiplied into the ring's and throw it out of sight.
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(ring->model, 0);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {0, RING_EYE_Y, 0}, {0, 0, 0}, {0, 0, -1});
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  // The ring's field of view spans the picture's height. The ring lies 131
  // to 184 units out at 220 from the eye: beside and around the character
  // in a doll wider than high. Spread over the diagonal, as the doll's own
  // field is, 52 degrees reach only 107 units out and the ring would never
  // show.
  float clip[4];
  FrameGetClipRect(clip, frameId);
  const float w = clip[2] - clip[0], h = clip[3] - clip[1];
  if (w > 0 && h > 0)
    GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, RING_FOV, RING_FAR, w / h,
                                 GR_PERSPECTIVE_VERTICAL);
  GrModelSetTransforms(1, &ring->model);
  GrDeviceRenderModels(nullptr, 1, &ring->model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

// ---- composites ----

void CloseHandles(Doll* d) {
  HandleCloseSafe(d->compositeBasic);
  HandleCloseSafe(d->compositePlayer);
  HandleCloseSafe(d->model);
  d->compositeBasic = nullptr;
  d->compositePlayer = nullptr;
  d->model = nullptr;
  d->ready = false;
}

void SetSlot(Doll* d, u32 slot, u32 item, u32 colour, bool force) {
  if (FrameTestStyles(d->frameId, DOLL_STYLE_FIXED_SLOTS) || slot >= DOLL_SLOTS)
    return;
  d->slotItems[slot] = item;
  d->slotColours[slot] = colour;
  // A composite whose model could not be made yet (its files are not in
  // the archive) dresses nothing: the model's files are data, not an
  // invariant of the doll.
  if (!d->compositeBasic || !d->model)
    return;
  u32 flags = force ? UI_CHAR_MODEL_STANCE_FLAG : 0;
  if (d->dollFlags & 2)
    flags |= UI_CHAR_MODEL_HIDE_HEAD;
  if (d->dollFlags & 4)
    flags |= UI_CHAR_MODEL_HIDE_COSTUME;
  if (d->dollFlags & 8)
    flags |= UI_CHAR_MODEL_HIDE_COSTUME_HEAD;
  u32 items[DOLL_SLOTS];
  std::memcpy(items, d->slotItems, sizeof items);
  // A given composite keeps its own clothes: only the hands are the doll's.
  if (!d->compositePlayer)
    for (u32 i = 2; i < DOLL_SLOTS; ++i)
      items[i] = 0;
  UiCharModelSetComposite(d->compositeBasic, d->model, items, d->slotColours, slot, flags);
}

void ApplySlots(Doll* d) {
  for (u32 i = 0; i < DOLL_SLOTS; ++i) {
    if (d->slotItems[i] && !ItemCliValidate(d->slotItems[i]))
      d->slotItems[i] = 0;
    SetSlot(d, i, d->slotItems[i], d->slotColours[i], false);
  }
  if (FrameTestStyles(d->frameId, DOLL_STYLE_HEIGHT_72) && d->model) {
    float extent[3] = {0, 0, 0};
    ModelGetExtent(d->model, d->givenModel ? 1 : 0, extent);
    const float height = extent[1] - extent[0];
    if (height > 0)
      ModelSetScale(d->model, HEIGHT_72 / height);
  }
  SetSlot(d, 0, d->slotItems[0], d->slotColours[0], true);
}

void SetPartMaskColours(Doll* d) {
  if (d->compositePlayer && d->partMask)
    CompositeSetComponentVisibility(d->compositePlayer, ~u32(d->partMask), u32(-1),
                                    ~u32(d->partMask), u32(-1));
}

u32 DefaultAppearance(u32 appearance) {
  return appearance ? appearance : CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1);
}

void CreateComposite(Doll* d) {
  ASSERTMSG(!d->compositeBasic, "!m_compositeBasic");
  ASSERTMSG(!d->compositePlayer, "!m_compositePlayer");
  ASSERTMSG(!d->model, "!m_model");
  CloseHandles(d);
  const u32 resolution = FrameTestStyles(d->frameId, DOLL_STYLE_KIND_7) ? 1 : 0;
  const u32 flags =
      COMPOSITE_FLAGS & (FrameTestStyles(d->frameId, DOLL_STYLE_COMPOSITE_FLAG) ? ~0u : ~1u);
  float scale = 0;
  d->compositePlayer = CompositeCreatePlayer(flags, resolution, DefaultAppearance(d->appearance),
                                             {0, 0, 0}, &d->model, &scale);
  ASSERTMSG(d->compositePlayer, "m_compositePlayer");
  if (!d->compositePlayer)
    return;
  SetPartMaskColours(d);
  d->compositeBasic = HandleDuplicate(d->compositePlayer);
  ApplySlots(d);
}

void SetComposite(Doll* d, const GmDollComposite* record, bool asModel) {
  const bool hadGiven = d->compositeBasic && !d->compositePlayer;
  CloseHandles(d);
  d->givenModel = asModel;
  if (record && record->composite) {
    d->compositeBasic = HandleDuplicate(record->composite);
    d->model = CompositeGetModel(d->compositeBasic);
    if (d->model)
      ApplySlots(d);
  } else if (hadGiven) {
    CreateComposite(d);
  }
}

// ---- the camera ----

bool GetFocus(Doll* d, u32 mode, Focus* out) {
  if (mode >= DOLL_VIEW_MODES || !d->model || !ModelIsReady(d->model))
    return false;
  if (!ModelIsAnimated(d->model)) {
    ModelRenderList posed;
    ModelRender(d->model, 0, &posed, 0);
  }
  const ViewRow& row = VIEW_ROWS[mode];
  out->fov = row.fov;
  out->heightOffset = row.heightOffset;
  out->hasYaw = false;
  Coord3f centre = {0, 0, 0};
  float radius = 0;
  const bool sphere = ModelGetBoundingSphere(d->model, 2, &centre, &radius);
  Coord3f key = {0, 0, 0}, dir = {0, 1, 0};
  if (!sphere || row.yawFromKey) {
    std::vector<Coord3f> positions, directions;
    ModelGetKeyPoints(d->model, row.key, &positions, &directions);
    if (!positions.empty())
      key = positions[0];
    if (!directions.empty())
      dir = directions[0];
  }
  if (sphere) {
    out->point[0] = centre.x;
    out->point[1] = centre.y;
    out->point[2] = centre.z;
  } else {
    out->point[0] = key.x;
    out->point[1] = key.y;
    out->point[2] = key.z - row.zOffset;
  }
  if (row.yawFromKey) {
    const float current = std::fmod(d->yaw.value, TWO_PI);
    float target = std::atan2(-dir.y, -dir.x);
    while (target - current > PI)
      target -= TWO_PI;
    while (current - target > PI)
      target += TWO_PI;
    out->hasYaw = true;
    out->yaw = target;
  }
  if (std::isinf(row.fov)) {
    float size;
    if (sphere) {
      size = ModelGetScale(d->model) * radius;
    } else {
      float extent[3] = {0, 0, 0};
      ModelGetExtent(d->model, 0, extent);
      size = 0.7f * std::fabs(-ModelGetScale(d->model) * extent[1] - key.z);
    }
    out->fov = std::max(2 * std::atan2(size, CAMERA_DISTANCE), DOLL_MIN_FOV);
  }
  return true;
}

const float* BasePoint(const Doll* d) {
  static const float HIGH[3] = {0, 0, -34};
  static const float LOW[3] = {0, 0, -40.12f};
  return FrameTestStyles(d->frameId, DOLL_STYLE_HEIGHT_72) ? HIGH : LOW;
}

void ApplyZoomedView(Doll* d, const Focus& focus) {
  const float z = d->zoom.value;
  d->fov.value = d->fov.target = DOLL_DEFAULT_FOV + (focus.fov - DOLL_DEFAULT_FOV) * z;
  const float* base = BasePoint(d);
  for (u32 i = 0; i < 3; ++i)
    d->lookAt.value[i] = d->lookAt.target[i] = base[i] + (focus.point[i] - base[i]) * z;
}

void UpdateView(Doll* d) {
  Focus focus;
  if (!GetFocus(d, d->viewMode, &focus)) {
    focus.fov = d->fov.value;
    std::memcpy(focus.point, d->lookAt.value, sizeof focus.point);
  }
  ApplyZoomedView(d, focus);
}

void Zoom(Doll* d, float amount) {
  d->zoom.value = d->zoom.target = std::clamp(d->zoom.value + 2 * amount, 0.0f, 1.0f);
  UpdateView(d);
}

void SetView(Doll* d, u32 mode, bool immediate) {
  Focus focus;
  if (!GetFocus(d, mode, &focus)) {
    d->pendingMode = mode;
    d->pendingImmediate = immediate;
    return;
  }
  if (d->givenModel)
    focus.fov = DOLL_MIN_FOV;
  d->focusedMode = mode;
  d->heightOffset = focus.heightOffset;
  if (mode == d->viewMode) {
    std::memcpy(d->lookAt.target, focus.point, sizeof focus.point);
    d->zoom.target = 1;
    d->fov.target = focus.fov;
  } else if (mode == 6 && d->viewMode != DOLL_VIEW_NONE) {
    if (d->zoom.target > 0.9f)
      d->zoom.target = 0;
  } else {
    std::memcpy(d->lookAt.target, focus.point, sizeof focus.point);
    d->zoom.target = 0;
    d->fov.target = focus.fov;
  }
  if (focus.hasYaw)
    d->yaw.value = d->yaw.target = focus.yaw;
  if (immediate) {
    std::memcpy(d->lookAt.value, d->lookAt.target, sizeof d->lookAt.value);
    d->fov.value = d->fov.target;
    d->yaw.value = d->yaw.target;
    d->zoom.value = d->zoom.target;
  }
}

void SetAppearance(Doll* d, u32 appearance) {
  const u32 old = d->appearance;
  d->appearance = appearance;
  if (d->compositeBasic && !d->compositePlayer)
    return;  // a given composite keeps its own looks
  if (!d->compositePlayer) {
    CreateComposite(d);
  } else if (!CompositeApplyAppearance(d->compositePlayer, DefaultAppearance(appearance),
                                       nullptr)) {
    CloseHandles(d);
    CreateComposite(d);
  }
  const u32 body = CharCliAppearancePack(CHAR_LOOK_PROFESSION, -1);
  const u32 height = CharCliAppearancePack(CHAR_LOOK_HEIGHT, -1);
  if ((old & body) == (appearance & body) && (old & height) != (appearance & height) &&
      d->ready && d->model) {
    d->renderList.clear();
    ModelRender(d->model, 0, &d->renderList, 0);
    d->renderList.clear();
    UpdateView(d);
    std::memcpy(d->lookAt.value, d->lookAt.target, sizeof d->lookAt.value);
    d->fov.value = d->fov.target;
  }
}

void Render(Doll* d, float elapsed) {
  d->rendered = 0;
  if (!d->model)
    return;
  MathSmoothDamp1(&d->fov, elapsed);
  MathSmoothDamp1(&d->yaw, elapsed);
  MathSmoothDamp1(&d->zoom, elapsed);
  MathSmoothDamp3(&d->lookAt, elapsed);
  if (d->ring)
    RingUpdate(d->ring, elapsed);
  if (!d->ready && ModelIsReady(d->model) && ModelIsAnimated(d->model)) {
    d->ready = true;
    if (d->pendingMode != DOLL_VIEW_NONE) {
      const u32 mode = d->pendingMode;
      d->pendingMode = DOLL_VIEW_NONE;
      SetView(d, mode, d->pendingImmediate);
    }
  }
  if (d->viewMode == DOLL_VIEW_NONE) {
    Focus focus;
    if (d->focusedMode == 3 && GetFocus(d, 3, &focus)) {
      std::memcpy(d->lookAt.value, focus.point, sizeof focus.point);
      std::memcpy(d->lookAt.target, focus.point, sizeof focus.point);
    }
  } else {
    UpdateView(d);
  }
  const float* at = d->lookAt.value;
  const float dir[3] = {-std::cos(d->yaw.value), -std::sin(d->yaw.value), 0};
  const float z = d->zoom.value;
  float eye[3];
  for (u32 i = 0; i < 2; ++i) {
    const float a = at[i] - dir[i] * CAMERA_DISTANCE * LOW_EYE_FACTOR;
    const float b = at[i] - dir[i] * CAMERA_DISTANCE;
    eye[i] = a + (b - a) * z;
  }
  {
    const float a = at[2] - LOW_EYE_RISE;
    const float b = at[2] + d->heightOffset;
    eye[2] = a + (b - a) * z;
  }
  const float lightScale = ModelGetShaderQuality() != 0 ? 0.5f : 1.0f;
  for (u32 i = 0; i < 2; ++i) {
    if (!d->lights[i])
      continue;
    u8 colour[3], second[3];
    Bytes(LIGHTS[i].colour, colour);
    Bytes(LIGHTS[i].second, second);
    GrLightSetColor(d->lights[i], colour, lightScale * LIGHTS[i].intensity * 1.5f);
    GrLightSetDualColor(d->lights[i], second, lightScale * LIGHTS[i].secondIntensity);
    const float vertical[3] = {0, 0, -1};
    float turned[3];
    MathVec3RotateAboutAxis(turned, dir, vertical, LIGHTS[i].turn);
    float across[3] = {-turned[1], turned[0], 0};
    float lit[3];
    MathVec3RotateAboutAxis(lit, turned, across, LIGHTS[i].tilt);
    GrLightSetDirection(d->lights[i], {lit[0], lit[1], lit[2]}, false);
  }
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {eye[0], eye[1], eye[2]}, {at[0], at[1], at[2]},
                    {0, 0, -1});
  FrameSetProjection(d->frameId, d->fov.value, FAR_PLANE, 0);
  // The models' view: from the unprojected centre of the near plane along
  // the line of sight.
  Coord3f centre, farPoint;
  GrTransformUnprojectPoint(&centre, 0, 0, false);
  GrTransformUnprojectPoint(&farPoint, 0, 0, true);
  Coord3f sight = {farPoint.x - centre.x, farPoint.y - centre.y, farPoint.z - centre.z};
  const float length = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
  if (length > 0)
    sight = {sight.x / length, sight.y / length, sight.z / length};
  ModelSetView(centre.x, centre.y, centre.z, sight.x, sight.y, sight.z);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  float seconds = elapsed;
  if (d->delay > 0) {
    d->delay -= elapsed;
    seconds = 0;
  }
  d->renderList.clear();
  if (d->partMask != DOLL_PART_MASK_HIDDEN) {
    ModelRender(d->model, seconds, &d->renderList, 0);
    const u32 count = u32(d->renderList.size());
    GrModelSetTransforms(count, d->renderList.data());
    GrModelSetLightZone(count, d->renderList.data(), d->zone);
  }
  GrDevicePushFog(nullptr);
  GrDeviceSetFog(nullptr, 0, 0, 0);
  GrDeviceSetHaze(nullptr, 0, 0);
  for (HGrLight light : d->lights)
    if (light)
      GrLightEnable(light);
  const bool ringAfterClear = FrameTestStyles(d->frameId, DOLL_STYLE_RING_AFTER_CLEAR);
  const bool drawRing = d->ring && d->ring->model && GrDeviceGetDebugMode(nullptr) == 0;
  if (!ringAfterClear && drawRing) {
    RingRender(d->ring, d->frameId);
    ++d->rendered;
  }
  GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
  if (ringAfterClear && drawRing) {
    RingRender(d->ring, d->frameId);
    ++d->rendered;
  }
  if (!d->renderList.empty())
    GrDeviceRenderModels(nullptr, u32(d->renderList.size()), d->renderList.data(), 0);
  d->rendered += u32(d->renderList.size());
  for (HGrLight light : d->lights)
    if (light)
      GrLightDisable(light);
  GrDevicePopFog(nullptr);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void Create(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!obj");
  if (!hdr->param || *hdr->param)
    return;
  auto* d = new Doll();
  d->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(d);
  d->zone = GrLightZoneCreate(1);
  for (u32 i = 0; i < 2; ++i) {
    u8 colour[3];
    Bytes(LIGHTS[i].colour, colour);
    d->lights[i] = GrLightCreate(d->zone, GR_LIGHT_DIRECTIONAL, colour, LIGHTS[i].intensity);
    if (d->lights[i])
      GrLightDisable(d->lights[i]);
  }
  if (FrameTestStyles(hdr->frameId, DOLL_STYLE_BACKGROUND))
    d->ring = RingCreate(FrameTestStyles(hdr->frameId, DOLL_STYLE_RING_AFTER_CLEAR));
  FrameSetMouseFlags(hdr->frameId, 0x15, u32(-1));
}

void Destroy(const FrameMsgHeader* hdr) {
  Doll* d = Of(hdr);
  if (!d)
    return;
  for (HGrLight& light : d->lights)
    HandleCloseSafe(light);
  HandleCloseSafe(d->zone);
  CloseHandles(d);
  RingDestroy(d->ring);
  delete d;
  *hdr->param = 0;
}

}  // namespace gmdoll_impl

bool GmDollGetState(u32 frameId, GmDollState* out) {
  using namespace gmdoll_impl;
  const Doll* d = nullptr;
  if (!FrameIsValid(frameId) || !FrameHasClass(frameId, &GmDollProc))
    return false;
  FrameSendMessage(frameId, DOLL_MSG_ITEM + 100, nullptr, &d);
  if (!d)
    return false;
  out->hasModel = d->model != nullptr;
  out->givenModel = d->givenModel;
  out->partMask = d->partMask;
  out->viewMode = d->viewMode;
  out->focusedMode = d->focusedMode;
  out->zoom = d->zoom.value;
  out->zoomTarget = d->zoom.target;
  out->fov = d->fov.value;
  out->fovTarget = d->fov.target;
  out->yaw = d->yaw.value;
  std::memcpy(out->lookAt, d->lookAt.value, sizeof out->lookAt);
  std::memcpy(out->slotItems, d->slotItems, sizeof out->slotItems);
  out->renderedModels = d->rendered;
  out->ownComposite = d->compositePlayer;
  return true;
}

u32 GmDollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmdoll_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      // The doll draws itself: the frame system sends it FRAME_MSG_RENDER
      // with its client viewport set.
      auto* info = static_cast<FrameClassInfo*>(msg);
      if (info && info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    }
    case FRAME_MSG_CREATE:
      Create(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      Destroy(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  Doll* d = Of(hdr);
  if (!d)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case DOLL_MSG_ITEM + 100:  // the state read-out
      if (param)
        *static_cast<const Doll**>(param) = d;
      return 0;
    case DOLL_MSG_DELAY:
      if (msg)
        d->delay = *static_cast<const float*>(msg);
      return 0;
    case DOLL_MSG_APPEARANCE:
      SetAppearance(d, FrameMsgValueOf(msg));
      return 0;
    case DOLL_MSG_RING_COLOUR: {
      ASSERTMSG(FrameTestStyles(d->frameId, DOLL_STYLE_BACKGROUND),
                "FrameTestStyles(m_frame, DOLL_STYLE_BACKGROUND)");
      const auto* c = static_cast<const GmDollRingColour*>(msg);
      if (!c || !d->ring)
        return 0;
      const u8 bytes[4] = {c->b0, c->b1, c->b2, c->b3};
      for (u32 i = 0; i < 4; ++i) {
        d->ring->target[i] = float(bytes[i]) / 255.0f;
        if (c->immediate)
          d->ring->colour[i] = d->ring->target[i];
      }
      return 0;
    }
    case DOLL_MSG_PART_MASK: {
      const s32 mask = s32(FrameMsgValueOf(msg));
      if (mask == d->partMask)
        return 0;
      d->partMask = mask;
      if (d->compositePlayer || !d->compositeBasic) {
        if (!d->compositePlayer)
          CreateComposite(d);
        // Every change is applied, a mask of 0 included: it shows again
        // what an earlier mask hid.
        if (d->compositePlayer)
          CompositeSetComponentVisibility(d->compositePlayer, ~u32(mask), u32(-1), ~u32(mask),
                                          u32(-1));
      }
      return 0;
    }
    case DOLL_MSG_COMPOSITE:
    case DOLL_MSG_COMPOSITE_MODEL:
      SetComposite(d, static_cast<const GmDollComposite*>(msg),
                   hdr->msgId == DOLL_MSG_COMPOSITE_MODEL);
      return 0;
    case DOLL_MSG_SLOT: {
      const auto* s = static_cast<const GmDollSlot*>(msg);
      if (s)
        SetSlot(d, s->slot, s->item, s->colour, false);
      return 0;
    }
    case DOLL_MSG_MOUSE: {
      const auto* m = static_cast<const GmDollMouse*>(msg);
      if (!m)
        return 0;
      d->rotate = m->rotate != 0;
      d->viewMode = std::min(m->viewMode, DOLL_VIEW_NONE);
      u32 flags = 0x11 | (d->rotate ? 4 : 0) | (d->viewMode != DOLL_VIEW_NONE ? 0x22 : 0);
      FrameSetMouseFlags(d->frameId, flags, u32(-1));
      if (m->cursor) {
        char16_t name[3];
        FileIdToName(CURSOR_FILE, name);
        const u32 hotspot[2] = {16, 16};
        FrameSetCursorFileEx(d->frameId, name, hotspot);
      } else {
        FrameClearCursor(d->frameId);
      }
      return 0;
    }
    case DOLL_MSG_LEVEL: {
      if (!msg)
        return 0;
      const float level = std::clamp(*static_cast<const float*>(msg), 0.0f, 1.0f);
      if (d->ring)
        d->ring->alpha = level;
      return 0;
    }
    case DOLL_MSG_APPEARANCE_RECORD: {
      const auto* record = static_cast<const u8*>(msg);
      if (record)
        d->appearanceRecord.assign(record, record + DOLL_APPEARANCE_RECORD_BYTES);
      else
        d->appearanceRecord.clear();
      return 0;
    }
    case DOLL_MSG_ITEM_COUNT:
      d->itemCount = FrameMsgValueOf(msg);
      return 0;
    case DOLL_MSG_FLAGS: {
      const auto* f = static_cast<const u32*>(msg);
      if (!f)
        return 0;
      const u32 old = d->dollFlags;
      d->dollFlags = (old & ~f[0]) | f[1];
      const u32 changed = old ^ d->dollFlags;
      const u32 slots[3] = {4, 7, 8};
      for (u32 bit = 1; bit <= 3; ++bit)
        if (changed & (1u << bit))
          SetSlot(d, slots[bit - 1], d->slotItems[slots[bit - 1]],
                  d->slotColours[slots[bit - 1]], false);
      return 0;
    }
    case DOLL_MSG_VIEW: {
      const auto* v = static_cast<const GmDollView*>(msg);
      if (v && v->viewMode < DOLL_VIEW_MODES)
        SetView(d, v->viewMode, v->immediate != 0);
      return 0;
    }
    case DOLL_MSG_ITEM: {
      const auto* item = static_cast<const GmDollItem*>(msg);
      if (!item)
        return 0;
      if (!d->compositePlayer) {
        if (d->compositeBasic)
          return 0;  // a given composite is left alone
        CreateComposite(d);
      }
      if (d->compositePlayer && item->compositeItem < 3803)
        CompositeSetItem(d->compositePlayer, item->compositeItem, item->dyeColour,
                         item->itemFlags);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      // Every press is told to the parent, whether or not the doll turns
      // (rosters select by it).
      if (m && m->button <= 2)
        FrameNotify(d->frameId, NOTIFY_PRESS, m->button, reinterpret_cast<unsigned_ptr>(m));
      break;
    }
    case FRAME_MSG_MOUSE_OVER:
      FrameNotify(d->frameId, NOTIFY_OVER, FrameMsgValueOf(msg), 0);
      break;
    case FRAME_MSG_MOUSE_DRAG: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m)
        break;
      if (!(m->buttonState & 2)) {
        d->yaw.value -= m->x * YAW_PER_UNIT;
        d->yaw.target -= m->x * YAW_PER_UNIT;
      }
      if (d->viewMode != DOLL_VIEW_NONE)
        Zoom(d, m->y * ZOOM_PER_UNIT);
      break;
    }
    case FRAME_MSG_WHEEL: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && d->viewMode != DOLL_VIEW_NONE)
        Zoom(d, float(s32(m->button)) * ZOOM_PER_UNIT);
      break;
    }
    case FRAME_MSG_RENDER:
      if (msg)
        Render(d, *static_cast<const float*>(msg));
      break;
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l) {
        d->layout[0] = l->width;
        d->layout[1] = l->height;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
