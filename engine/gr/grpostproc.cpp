#include "engine/gr/grpostproc.h"

#include <cmath>
#include <cstring>

#include "base/rtl/mathutil.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr float EFFECT_EPSILON = 0.001953125f;  // 1/512
constexpr float SATURATION_REST_LIMIT = 0.98f;
constexpr float SMOOTH_TIME = 1.0f;

// Glow overlay material.
constexpr u32 GLOW_TEX_OP = 14;
constexpr u32 GLOW_LAYER_FLAGS = 26;
constexpr u32 GLOW_MATERIAL_FLAGS = 0x3E0;
constexpr u32 GLOW_SORT_ORDER = 15;

// Render flags of GrDeviceRenderModels as the scene uses them.
constexpr u32 RENDER_SCENE = 0;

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

}  // namespace

void PostProcInitialize() {
  s_pp.allowedMask = 0;
  const u32 caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
  const u32 memory = GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY);
  if ((caps & POSTPROC_CAPS_MASK) == POSTPROC_CAPS_WANTED && memory >= POSTPROC_MIN_VIDEO_MEMORY) {
    s_pp.allowedMask = 0xFFFFFFFF;
  }
  s_pp.initialized = 1;
}

void PostProcShutdown() {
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
  if (GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_QUALITY) == 0 || debugging) flags = 0;
  // The passes through render targets are not built yet: draw directly.
  flags = 0;
  const u32 clearFlags = clearColour ? (GR_CLEAR_COLOR | GR_CLEAR_DEPTH) : GR_CLEAR_DEPTH;
  if (flags == 0) {
    if (s_pp.effBloom > 0 && !debugging) AddGlowOverlay(models);
    GrDeviceClear(nullptr, clearFlags, colour);
    GrDeviceRenderModels(nullptr, u32(models->size()), models->data(), RENDER_SCENE);
    GrDeviceFlush(nullptr);
  }
}

HHandle PostProcGetRenderTarget(u32 n) {
  (void)n;
  return nullptr;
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
