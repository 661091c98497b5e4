#include "engine/gr/grpostproc.h"

#include <cmath>
#include <cstring>

#include "base/rtl/mathutil.h"
#include "base/os/errdump/ederror.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/postproc/grppmat.h"

namespace {

constexpr float EFFECT_EPSILON = 0.001953125f;  // 1/512
constexpr float SATURATION_REST_LIMIT = 0.98f;
constexpr float SMOOTH_TIME = 1.0f;

// Glow overlay material.
constexpr u32 GLOW_TEX_OP = 14;
constexpr u32 GLOW_LAYER_FLAGS = 26;
constexpr u32 GLOW_MATERIAL_FLAGS = 0x3E0;
constexpr u32 GLOW_SORT_ORDER = 15;

// Render flags of GrDeviceRenderModels: the scene, a pass (keeping the
// scene's nearest depths), the overlays (group 16 only).
constexpr u32 RENDER_SCENE = 0;
constexpr u32 RENDER_PASS = GR_RENDER_KEEP_NEAREST_DEPTHS;
constexpr u32 RENDER_OVERLAYS = GR_RENDER_LAST_GROUP;

// Pass materials: every effect is drawn, and its textures sampled, as is.
constexpr u32 PASS_MATERIAL_FLAGS = 0x3E0;

// The render targets: 0 stands for the back buffer, 1 and 2 are quarter
// size, 3 and 4 full size. Wanted-set bit n is target n.
constexpr u32 TARGET_COUNT = 5;
constexpr u32 TARGET_QUARTER_A = 1;
constexpr u32 TARGET_QUARTER_B = 2;
constexpr u32 TARGET_SCENE = 3;
constexpr u32 TARGETS_AT_START = 0xE;  // 1, 2 and 3

// Pass slots.
constexpr u32 SLOT_COMPOSITE = 0;
constexpr u32 SLOT_DISTORTION = 1;
constexpr u32 SLOT_BLUR_H = 2;
constexpr u32 SLOT_BLUR_V = 3;
constexpr u32 SLOT_COPY = 6;
constexpr u32 SLOT_DOWNSAMPLE = 8;
constexpr u32 SLOT_MOTION_BLUR = 10;
constexpr u32 SLOT_COUNT = 13;

constexpr u32 GRID_SIDE = 40;

// The shader-constant names, registered in this order.
enum PostProcConstant : u32 {
  CONST_BLOOM_AMOUNT,
  CONST_BLUR_PARAMS,
  CONST_DISTORT_AFT,
  CONST_MOTION_BLUR,
  CONST_LEVELS,
  CONST_SATURATION,
  CONST_SCREEN_DIMS_INV,
  CONST_TINT_COLOR,
  CONST_TINT_COLOR_COMP,
  CONST_TRANSFER_AMOUNT,
  CONST_COUNT,
};
constexpr const char* CONSTANT_NAMES[CONST_COUNT] = {
    "BloomAmount",       "BlurParams",         "DistortAFT",    "MotionBlur",
    "Levels",            "PostProcSaturation", "ScreenDimsInv", "PostProcTintColor",
    "PostProcTintColorComp", "TransferAmount"};

struct RenderTargets {
  u32 failed = 0;
  u32 dims[2] = {};
  HGrTexture target[TARGET_COUNT] = {};
  u32 resetCount = 0;
  u32 wanted = 0;
};

struct PassSlot {
  const u8* data = nullptr;
  HGrModel model = nullptr;
  bool grid = false;
  HGrTexture texture[2] = {};
};

struct PassState {
  RenderTargets targets;
  HGrTexture activeTarget = nullptr;
  HGrGeoset quad = nullptr;
  HGrGeoset grid = nullptr;
  PassSlot slots[SLOT_COUNT];
  u32 constants[CONST_COUNT] = {};
};

PassState s_passes;

struct PostProcState {
  MathSmooth1 blend = {SMOOTH_TIME, 0, 0, 0};
  float baseBloom = 0;
  u32 bloomAddSmooth = 0;
  MathSmooth1 bloom = {SMOOTH_TIME, 0, 0, 0};
  MathSmooth3 distortion = {SMOOTH_TIME, {}, {}, {}};
  float distortionPhase = 0;
  MathSmooth2 motion = {SMOOTH_TIME, {}, {}, {}};
  float motionRest[2] = {0, 1};
  MathSmooth2 tint = {SMOOTH_TIME, {}, {}, {}};
  MathSmooth3 tintColour = {SMOOTH_TIME, {}, {}, {}};
  float tintRest[2] = {0, 1};
  float tintColourRest[3] = {1, 1, 1};
  u32 channels = 0;
  float effBloom = 0;
  float effMotion[2] = {0, 1};
  float effTint[2] = {0, 1};
  float effTintColour[3] = {1, 1, 1};
  u32 activeFlags = 0;
  u32 allowedMask = 0;
  u32 initialized = 0;
  HGrModel glowOverlay = nullptr;
  float bloomRangeStart = 0;
  float bloomRangeEnd = 0;
  u8 bloomColour[3] = {};
};

PostProcState s_pp;

void ColourToFloats(u32 colour, float out[3]) {
  out[0] = float((colour >> 16) & 0xFF) / 255;
  out[1] = float((colour >> 8) & 0xFF) / 255;
  out[2] = float(colour & 0xFF) / 255;
}

void ReleaseGlowOverlay() {
  if (s_pp.glowOverlay) HandleClose(s_pp.glowOverlay);
  s_pp.glowOverlay = nullptr;
}

// The fallback for bloom without passes: a white quad over the screen whose
// colour brightens the frame by the bloom amount.
void AddGlowOverlay(std::vector<HGrModel>* models) {
  if (!s_pp.glowOverlay) {
    const u32 white = 0xFFFFFFFF;
    HGrTexture texture = GrTextureCreateColor(&white);
    const u32 op = GLOW_TEX_OP;
    const u32 layerFlags = GLOW_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                            GLOW_MATERIAL_FLAGS, GLOW_SORT_ORDER);
    const float rect[4] = {0, 0, 1, 1};
    s_pp.glowOverlay = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, material);
    for (u32 slot : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
      GrTransformPush(slot);
      GrTransformLoadIdentity(slot);
    }
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 1);
    GrModelSetTransform(s_pp.glowOverlay);
    GrModelSetWorldTransform(s_pp.glowOverlay, 0);
    for (u32 slot : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD}) {
      GrTransformPop(slot, 1);
    }
    HandleClose(material);
    HandleClose(texture);
  }
  const float s = s_pp.bloomAddSmooth ? 0.125f : 0.25f;
  float level = std::floor(128 + s_pp.effBloom * s * 255);
  if (level > 255) level = 255;
  const u32 c = u32(level);
  const u32 colour = c | c << 8 | c << 16 | c << 24;
  GrModelSetColor(s_pp.glowOverlay, &colour);
  models->push_back(s_pp.glowOverlay);
}

// The full-screen quad and the 40 x 40 grid the distortion displaces, both
// over (0, 0)-(1, 1) at depth 0.
void BuildQuad() {
  if (s_passes.quad) return;
  float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  s_passes.quad = GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
}

void BuildGrid() {
  if (s_passes.grid) return;
  const u32 last = GRID_SIDE - 1;
  std::vector<float> vertices;
  vertices.reserve(GRID_SIDE * GRID_SIDE * 3);
  for (u32 r = 0; r < GRID_SIDE; ++r) {
    for (u32 c = 0; c < GRID_SIDE; ++c) {
      vertices.push_back(float(c) / float(last));
      vertices.push_back(float(r) / float(last));
      vertices.push_back(0);
    }
  }
  std::vector<u16> indices;
  indices.reserve(last * last * 6);
  for (u32 r = 0; r < last; ++r) {
    for (u32 c = 0; c < last; ++c) {
      const u16 k = u16(GRID_SIDE * r + c);
      for (u32 i : {0u, 1u, GRID_SIDE, GRID_SIDE, 1u, GRID_SIDE + 1}) indices.push_back(u16(k + i));
    }
  }
  s_passes.grid = GrGeosetCreate(GRID_SIDE * GRID_SIDE, GR_FVF_POSITION, vertices.data(),
                                 u32(indices.size()), indices.data(), 0);
}

bool IsQuarter(u32 n) {
  return n == TARGET_QUARTER_A || n == TARGET_QUARTER_B;
}

Coord2u TargetDims(u32 n) {
  const RenderTargets& t = s_passes.targets;
  return IsQuarter(n) ? Coord2u{t.dims[0] >> 2, t.dims[1] >> 2} : Coord2u{t.dims[0], t.dims[1]};
}

void ReleaseTargets() {
  for (HGrTexture& target : s_passes.targets.target) {
    if (target) HandleClose(target);
    target = nullptr;
  }
}

// Draws nothing into each target that exists so the back end shows whether
// it can render there; ends on the back buffer.
bool ValidateTargets() {
  bool ok = true;
  for (u32 n : {3u, 4u, 1u, 2u}) {
    const HGrTexture target = s_passes.targets.target[n];
    if (!target) continue;
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, target, false);
    ok = GrDeviceFlush(nullptr);
    if (!ok) break;
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  return ok;
}

// Makes the wanted targets match the back buffer; checks them again after a
// device reset. A failed set stays failed until the targets are asked for
// again.
bool EnsureTargets() {
  RenderTargets& t = s_passes.targets;
  if (t.failed) return false;
  const u32 resetCount = GrDeviceGetResetCount(nullptr);
  const u32 width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
  const u32 height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
  if (width == t.dims[0] && height == t.dims[1]) {
    if (resetCount == t.resetCount) return true;
    if (ValidateTargets()) {
      t.resetCount = resetCount;
      return true;
    }
  }
  t.dims[0] = width;
  t.dims[1] = height;
  t.resetCount = resetCount;
  if (width == 0 || height == 0) return false;
  for (u32 n = 1; n < TARGET_COUNT; ++n) {
    if (!(t.wanted & (1u << n))) continue;
    const Coord2u dims = TargetDims(n);
    if (t.target[n]) {
      GrTextureSetRenderTargetFormat(t.target[n], dims, GR_FORMAT_XRGB_8888);
    } else {
      t.target[n] = GrTextureCreateRenderTargetEx(dims, GR_FORMAT_XRGB_8888, false);
    }
  }
  if (ValidateTargets()) {
    GrDeviceReset(nullptr);
    t.resetCount = GrDeviceGetResetCount(nullptr);
    return true;
  }
  t.failed = 1;
  ReleaseTargets();
  return false;
}

void InitTargets(u32 wanted) {
  BuildQuad();
  s_passes.targets.wanted |= wanted;
  s_passes.targets.failed = 0;
  EnsureTargets();
  for (u32 i = 0; i < CONST_COUNT; ++i) {
    s_passes.constants[i] = GrMaterialConstRegister1(CONSTANT_NAMES[i]);
  }
}

void ReleasePasses() {
  for (PassSlot& slot : s_passes.slots) {
    if (slot.model) HandleClose(slot.model);
  }
  if (s_passes.quad) HandleClose(s_passes.quad);
  if (s_passes.grid) HandleClose(s_passes.grid);
  ReleaseTargets();
  s_passes = PassState();
}

void SetConstant(PostProcConstant constant, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  u32 bits[4];
  std::memcpy(bits, values, sizeof(bits));
  GrDeviceSetShaderConstant(nullptr, s_passes.constants[constant], bits);
}

void SetSplat(PostProcConstant constant, float value) {
  SetConstant(constant, value, value, value, value);
}

// The slot's model with a material of the pass's data over the textures;
// rebuilt only when the data, the grid choice or a texture changed.
HGrModel GetPassModel(u32 index, PostProcPassKind kind, u32 textureCount,
                      const HGrTexture* textures, bool grid) {
  BuildQuad();
  if (grid) BuildGrid();
  ASSERTMSG(textureCount, "texCount");
  const PostProcMaterialData data = PostProcGetMaterialData(kind);
  PassSlot& slot = s_passes.slots[index];
  if (slot.model && slot.data == data.bytes && slot.grid == grid &&
      slot.texture[0] == textures[0] && (textureCount < 2 || slot.texture[1] == textures[1])) {
    return slot.model;
  }
  const HGrMaterial material = GrMaterialCreateFromData(data.size, data.bytes, textureCount,
                                                        textures, 0, nullptr, PASS_MATERIAL_FLAGS);
  HGrGeoset geoset = grid ? s_passes.grid : s_passes.quad;
  if (slot.model) {
    GrModelSetMaterial(slot.model, material);
    if (slot.grid != grid) GrModelSetGeosets(slot.model, 1, &geoset);
  } else {
    slot.model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    for (u32 t : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
      GrTransformPush(t);
      GrTransformLoadIdentity(t);
    }
    GrModelSetWorldTransform(slot.model, 0);
    GrModelSetTransform(slot.model);
    for (u32 t : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD}) {
      GrTransformPop(t, 1);
    }
  }
  HandleClose(material);
  slot.data = data.bytes;
  slot.grid = grid;
  slot.texture[0] = textures[0];
  slot.texture[1] = textureCount > 1 ? textures[1] : nullptr;
  return slot.model;
}

void SetTarget(HGrTexture target) {
  if (target == s_passes.activeTarget) return;
  GrDeviceFlush(nullptr);
  GrDeviceSetRenderTarget(nullptr, target, target == nullptr);
  s_passes.activeTarget = target;
}

// Draws one pass into the destination (null: the back buffer).
void DrawPass(u32 index, PostProcPassKind kind, u32 textureCount, const HGrTexture* textures,
              bool grid, HGrTexture destination) {
  const HGrModel model = GetPassModel(index, kind, textureCount, textures, grid);
  SetTarget(destination);
  GrDeviceRenderModels(nullptr, 1, &model, RENDER_PASS);
  GrDeviceFlush(nullptr);
}

HGrTexture Target(u32 n) {
  return s_passes.targets.target[n];
}

void SetScreenDims(u32 n) {
  const Coord2u dims = TargetDims(n);
  SetConstant(CONST_SCREEN_DIMS_INV, 1.0f / float(dims.x), 1.0f / float(dims.y), 0, 0);
}

void CopyPass(u32 source, HGrTexture destination) {
  SetScreenDims(source);
  const HGrTexture texture = Target(source);
  DrawPass(SLOT_COPY, POSTPROC_PASS_COPY, 1, &texture, false, destination);
}

void MotionBlurPass() {
  const float zoom = s_pp.effMotion[1];
  SetScreenDims(TARGET_SCENE);
  SetConstant(CONST_MOTION_BLUR, (zoom - 1) / 2, 2 - zoom, 0, s_pp.effMotion[0]);
  const HGrTexture texture = Target(TARGET_SCENE);
  DrawPass(SLOT_MOTION_BLUR, POSTPROC_PASS_MOTION_BLUR, 1, &texture, false, nullptr);
}

// Quarter-size bright parts of the scene, blurred twice in each direction.
void BloomSource() {
  SetScreenDims(TARGET_SCENE);
  const HGrTexture scene = Target(TARGET_SCENE);
  DrawPass(SLOT_DOWNSAMPLE, POSTPROC_PASS_DOWNSAMPLE, 1, &scene, false, Target(TARGET_QUARTER_A));
  const Coord2u quarter = TargetDims(TARGET_QUARTER_A);
  const float spread = 1;
  SetConstant(CONST_BLUR_PARAMS, 1.0f / float(quarter.x), 1.0f / float(quarter.y), 0, spread);
  const HGrTexture a = Target(TARGET_QUARTER_A);
  const HGrTexture b = Target(TARGET_QUARTER_B);
  for (u32 round = 0; round < 2; ++round) {
    DrawPass(SLOT_BLUR_H, POSTPROC_PASS_BLUR_H, 1, &a, false, b);
    DrawPass(SLOT_BLUR_V, POSTPROC_PASS_BLUR_V, 1, &b, false, a);
  }
}

// The scene and its blurred bright parts onto the back buffer.
void Composite(u32 flags) {
  const float bloom = 0.98f * s_pp.effBloom + 0.008f;
  float saturation = 0.98f * s_pp.effTint[1] + 0.008f;
  saturation = saturation < 0 ? 0 : saturation > 1 ? 1 : saturation;
  const float tint = s_pp.effTint[0];
  const float* colour = s_pp.effTintColour;
  SetSplat(CONST_BLOOM_AMOUNT, bloom);
  const HGrTexture textures[2] = {Target(TARGET_SCENE), Target(TARGET_QUARTER_A)};
  const auto setTint = [&] {
    SetSplat(CONST_SATURATION, saturation);
    SetConstant(CONST_TINT_COLOR, colour[0], colour[1], colour[2], tint);
    SetConstant(CONST_TINT_COLOR_COMP, 1 - colour[0], 1 - colour[1], 1 - colour[2], tint);
  };
  if (s_pp.channels & POSTPROC_CHANNEL_DISTORTION) {
    setTint();
    const float* d = s_pp.distortion.value;
    SetConstant(CONST_DISTORT_AFT, d[0] * s_pp.blend.value, d[1] * MATH_PI, s_pp.distortionPhase, 0);
    DrawPass(SLOT_DISTORTION, POSTPROC_PASS_DISTORTION, 2, textures, true, nullptr);
  } else if (flags & POSTPROC_TINT) {
    ASSERTMSG(!s_pp.bloomAddSmooth, "!s_bloomAddSmooth");
    setTint();
    const PostProcPassKind kind = tint > 0 ? POSTPROC_PASS_TINT : POSTPROC_PASS_SATURATION;
    DrawPass(SLOT_COMPOSITE, kind, 2, textures, false, nullptr);
  } else {
    const PostProcPassKind kind =
        s_pp.bloomAddSmooth ? POSTPROC_PASS_SCREEN : POSTPROC_PASS_BLOOM;
    DrawPass(SLOT_COMPOSITE, kind, 2, textures, false, nullptr);
  }
}

bool BeginTargets() {
  ASSERTMSG(!s_passes.activeTarget, "!s_activeRenderTarget");
  return EnsureTargets();
}

void EndTargets() {
  if (!s_passes.activeTarget) return;
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  s_passes.activeTarget = nullptr;
}

}  // namespace

void PostProcInitialize() {
  s_pp.allowedMask = 0;
  const u32 caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
  const u32 memory = GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY);
  if ((caps & POSTPROC_CAPS_MASK) == POSTPROC_CAPS_WANTED && memory >= POSTPROC_MIN_VIDEO_MEMORY) {
    s_pp.allowedMask = 0xFFFFFFFF;
    InitTargets(TARGETS_AT_START);
  }
  s_pp.initialized = 1;
}

void PostProcShutdown() {
  ReleasePasses();
  ReleaseGlowOverlay();
  s_pp = PostProcState();
}

bool PostProcIsInitialized() {
  return s_pp.initialized != 0;
}

void PostProcBlendIn(float seconds) {
  s_pp.blend.smoothTime = seconds;
  s_pp.blend.target = 1;
}

void PostProcBlendOut(float seconds) {
  if (seconds != 0) {
    s_pp.blend.smoothTime = seconds;
    s_pp.blend.target = 0;
  } else {
    s_pp.blend.target = 0;
    s_pp.blend.value = 0;
  }
}

void PostProcSetBloom(float amount, u32 addSmooth) {
  s_pp.baseBloom = amount;
  s_pp.bloomAddSmooth = addSmooth;
}

void PostProcSetBloomColor(float rangeStart, const u8 colour[3], float rangeEnd) {
  s_pp.bloomRangeStart = rangeStart;
  std::memcpy(s_pp.bloomColour, colour, 3);
  s_pp.bloomRangeEnd = rangeEnd;
}

void PostProcSetBloomTarget(float amount) {
  s_pp.bloom.target = amount;
  if (!(s_pp.channels & POSTPROC_CHANNEL_BLOOM)) {
    s_pp.bloom.value = s_pp.baseBloom;
    s_pp.channels |= POSTPROC_CHANNEL_BLOOM;
  }
}

void PostProcSetDistortion(float amplitude, float frequency, float phaseRate) {
  MathSmooth3& d = s_pp.distortion;
  d.target[0] = amplitude;
  d.target[1] = frequency;
  d.target[2] = phaseRate;
  if (!(s_pp.channels & POSTPROC_CHANNEL_DISTORTION)) {
    d.value[0] = 0;
    d.value[1] = frequency;
    d.value[2] = phaseRate;
    s_pp.distortionPhase = 0;
    s_pp.channels |= POSTPROC_CHANNEL_DISTORTION;
  }
}

void PostProcSetMotionBlur(float amount, float zoom) {
  MathSmooth2& m = s_pp.motion;
  m.target[0] = amount;
  m.target[1] = zoom;
  if (!(s_pp.channels & POSTPROC_CHANNEL_MOTION)) {
    m.value[0] = amount;
    m.value[1] = zoom;
    s_pp.channels |= POSTPROC_CHANNEL_MOTION;
  }
}

void PostProcSetTint(float tintAmount, u32 colour, float saturation) {
  s_pp.tint.target[0] = tintAmount;
  s_pp.tint.target[1] = saturation;
  ColourToFloats(colour, s_pp.tintColour.target);
  if (!(s_pp.channels & POSTPROC_CHANNEL_TINT)) {
    std::memcpy(s_pp.tint.value, s_pp.tint.target, sizeof(s_pp.tint.value));
    std::memcpy(s_pp.tintColour.value, s_pp.tintColour.target, sizeof(s_pp.tintColour.value));
    s_pp.channels |= POSTPROC_CHANNEL_TINT;
  }
}

void PostProcSetBaseTint(float tintAmount, u32 colour, float saturation) {
  s_pp.tintRest[0] = tintAmount;
  s_pp.tintRest[1] = saturation;
  ColourToFloats(colour, s_pp.tintColourRest);
}

void PostProcResetEffects() {
  s_pp.blend.target = 0;
  s_pp.blend.value = 0;
  s_pp.baseBloom = 0;
  s_pp.bloomAddSmooth = 0;
  s_pp.channels = 0;
  s_pp.motionRest[0] = 0;
  s_pp.motionRest[1] = 1;
  s_pp.tintRest[0] = 0;
  s_pp.tintRest[1] = 1;
  for (float& c : s_pp.tintColourRest) c = 1;
}

void PostProcUpdate(float dt) {
  PostProcState& s = s_pp;
  s.activeFlags = 0;
  MathSmoothDamp1(&s.blend, dt);
  const float rest[2] = {0, 1};
  if (s.blend.value <= EFFECT_EPSILON && s.blend.target <= 0) {
    // The effects are over: every channel off, values at rest.
    s.effBloom = s.baseBloom;
    s.effMotion[0] = 0;
    s.effMotion[1] = 1;
    s.effTint[0] = s.tintRest[0];
    s.effTint[1] = s.tintRest[1];
    s.channels = 0;
    std::memcpy(s.effTintColour, s.tintColourRest, sizeof(s.effTintColour));
  } else {
    MathSmoothDamp1(&s.blend, dt);
    const float w = s.blend.value;
    if (s.channels & POSTPROC_CHANNEL_DISTORTION) {
      MathSmoothDamp3(&s.distortion, dt);
      s.distortionPhase += dt * s.distortion.value[2];
    }
    if (s.channels & POSTPROC_CHANNEL_BLOOM) {
      MathSmoothDamp1(&s.bloom, dt);
      s.effBloom = s.baseBloom + (s.bloom.value - s.baseBloom) * w;
    } else {
      s.effBloom = s.baseBloom;
    }
    if (s.channels & POSTPROC_CHANNEL_MOTION) {
      MathSmoothDamp2(&s.motion, dt);
      MathVec2Lerp(s.effMotion, rest, s.motion.value, w);
    } else {
      s.effMotion[0] = 0;
      s.effMotion[1] = 1;
    }
    if (s.channels & POSTPROC_CHANNEL_TINT) {
      MathSmoothDamp2(&s.tint, dt);
      MathSmoothDamp3(&s.tintColour, dt);
      MathVec2Lerp(s.effTint, s.tintRest, s.tint.value, w);
      for (u32 k = 0; k < 3; ++k) {
        s.effTintColour[k] += (s.tintColour.value[k] - s.effTintColour[k]) * w;
      }
    } else {
      s.effTint[0] = s.tintRest[0];
      s.effTint[1] = s.tintRest[1];
      std::memcpy(s.effTintColour, s.tintColourRest, sizeof(s.effTintColour));
    }
  }
  if (EFFECT_EPSILON < s.effBloom) s.activeFlags |= POSTPROC_BLOOM;
  if (EFFECT_EPSILON < s.effMotion[0]) s.activeFlags |= POSTPROC_MOTION_BLUR;
  if (EFFECT_EPSILON < s.effTint[0] || s.effTint[1] < SATURATION_REST_LIMIT) {
    s.activeFlags |= POSTPROC_TINT;
  }
}

void PostProcRenderScene(std::vector<HGrModel>* models, const std::vector<HGrModel>* overlays,
                         u32 clearColour, u32 colour) {
  u32 flags = s_pp.activeFlags;
  if (overlays && !overlays->empty()) flags |= POSTPROC_OVERLAYS;
  flags &= s_pp.allowedMask;
  const u32 debugMode = GrDeviceGetDebugMode(nullptr);
  const bool debugging = debugMode != 0 && debugMode != 1;
  if (GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_QUALITY) == 0 || debugging) {
    flags = 0;
  } else if (flags != 0 && !BeginTargets()) {
    flags = 0;
  }
  const u32 clearFlags = clearColour ? (GR_CLEAR_COLOR | GR_CLEAR_DEPTH) : GR_CLEAR_DEPTH;
  if (flags == 0) {
    if (s_pp.effBloom > 0 && !debugging) AddGlowOverlay(models);
    GrDeviceClear(nullptr, clearFlags, colour);
    GrDeviceRenderModels(nullptr, u32(models->size()), models->data(), RENDER_SCENE);
    GrDeviceFlush(nullptr);
    return;
  }
  // The scene: into target 3, or onto the back buffer first when the back
  // buffer is multisampled or motion blur needs it, then copied to target 3
  // (which keeps it as the previous frame for the next motion blur).
  const HGrTexture scene = Target(TARGET_SCENE);
  if (GrDeviceGetMetric(nullptr, GR_METRIC_MULTISAMPLE) != 0 || (flags & POSTPROC_MOTION_BLUR)) {
    SetTarget(nullptr);
    GrDeviceClear(nullptr, clearFlags, colour);
    GrDeviceRenderModels(nullptr, u32(models->size()), models->data(), RENDER_SCENE);
    if (flags & POSTPROC_MOTION_BLUR) MotionBlurPass();
    GrDeviceFlush(nullptr);
    GrDeviceCopyBackBuffer(nullptr, scene);
  } else {
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, scene, true);
    s_passes.activeTarget = scene;
    GrDeviceClear(nullptr, clearFlags, colour);
    GrDeviceRenderModels(nullptr, u32(models->size()), models->data(), RENDER_SCENE);
  }
  if (flags & (POSTPROC_BLOOM | POSTPROC_TINT)) {
    BloomSource();
    Composite(flags);
  } else if (flags & POSTPROC_OVERLAYS) {
    CopyPass(TARGET_SCENE, nullptr);
  }
  EndTargets();
  if (overlays && !overlays->empty()) {
    GrDeviceRenderModels(nullptr, u32(overlays->size()), overlays->data(), RENDER_OVERLAYS);
    GrDeviceFlush(nullptr);
  }
}

HHandle PostProcGetRenderTarget(u32 n) {
  return n < TARGET_COUNT ? s_passes.targets.target[n] : nullptr;
}

PostProcValues PostProcGetValues() {
  PostProcValues v = {};
  v.bloom = s_pp.effBloom;
  std::memcpy(v.motion, s_pp.effMotion, sizeof(v.motion));
  std::memcpy(v.tint, s_pp.effTint, sizeof(v.tint));
  std::memcpy(v.tintColour, s_pp.effTintColour, sizeof(v.tintColour));
  v.distortionPhase = s_pp.distortionPhase;
  v.blend = s_pp.blend.value;
  v.activeFlags = s_pp.activeFlags;
  v.channelFlags = s_pp.channels;
  v.allowedMask = s_pp.allowedMask;
  v.bloomRangeStart = s_pp.bloomRangeStart;
  v.bloomRangeEnd = s_pp.bloomRangeEnd;
  std::memcpy(v.bloomColour, s_pp.bloomColour, 3);
  return v;
}
