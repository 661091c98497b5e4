// The water surface: chunk load, the technique choice from what the
// environment asks and what the device supports, the reflection target's
// dims, waves, scrolling, colours and shader constants, and the generated
// textures and disc geometry the techniques draw with.
#include "engine/map/water/mapwater.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/map/water/mapwatergr.h"

namespace {

// Wave speeds in radians per unit of dt, slowest first.
constexpr float WAVE_SPEED[3] = {0.28611958f, 0.93360853f, 2.3271058f};
constexpr float WAVE_WEIGHT[3] = {0.75f, 0.5f, 0.25f};

//                                 refl   colour noise  perturb fresnel spec   consts
//                                 pattern proj  noise  highlight
constexpr MapWaterTechniqueInfo TECHNIQUES[MAP_WATER_TECHNIQUES] = {
    {false, false, false, false, false, false, false, true, false, false, false},
    {true, true, true, false, false, false, false, true, true, true, false},
    {true, true, false, true, false, false, false, true, true, true, false},
    {true, false, false, true, true, false, true, true, true, true, false},
    {true, false, false, true, true, true, true, true, true, true, true},
};

MapWaterAnimation s_anim{};

void ISetName(TArray<char16_t>* array, const char16_t* name) {
  const u32 chars = name ? StrLen(name) : 0;
  array->Assign(name ? name : u"", chars);
  array->Push(u'\0');
}

// Releases the model and every texture: the next update rebuilds all.
void IRelease(MapWater* water) {
  water->built = false;
  water->technique = MAP_WATER_TECHNIQUE_NONE;
  MapWaterGrRelease(water);
}

u8 IClampAlpha(u8 a) {
  return std::clamp<u8>(a, 1, 254);
}

// Whether technique t's layer-0 material can be drawn; with resources the
// material is built (and kept when it can).
bool IValidate(MapWater* water, u32 t, const MapWaterDevice& device) {
  if (!device.resources)
    return !device.validate || device.validate(t, device.context);
  const bool ok = MapWaterGrBuildMaterial(water, t, 0, device.caps) &&
                  (device.validate ? device.validate(t, device.context)
                                   : MapWaterGrValidate(water));
  if (!ok && water->res.material[0]) {
    HandleClose(water->res.material[0]);
    water->res.material[0] = nullptr;
  }
  return ok;
}

// The current technique's materials (every noise layer for technique 1)
// and the model over them.
void IBuildMaterialsAndModel(MapWater* water, u32 caps) {
  const u32 layers = water->technique == 1 ? MAP_WATER_LAYERS : 1;
  for (u32 layer = 0; layer < layers; ++layer)
    if (layer || !water->res.material[0])
      MapWaterGrBuildMaterial(water, water->technique, layer, caps);
  MapWaterGrBuildModel(water);
}

// Build: choose the technique when none is chosen and size the reflection
// target. Does nothing when nothing changed.
void IBuild(MapWater* water, const MapWaterParams& params, const MapWaterDevice& device) {
  const u32 wanted = MapWaterWantedTechnique(params);
  if ((wanted != water->technique && water->supported[wanted]) || params.size != water->radius) {
    IRelease(water);
    water->radius = params.size;
  }
  if (water->built) {
    // Only the reflection target follows the screen once built; a new
    // target means new materials over it.
    if (MapWaterTechnique(water->technique).reflection) {
      MapWaterReflectionDims(&water->reflectQuality, device, &water->reflectionWidth,
                             &water->reflectionHeight);
      if (device.resources && water->res.model && MapWaterGrSizeTarget(water)) {
        for (HHandle& m : water->res.material)
          if (m)
            HandleClose(m), m = nullptr;
        IBuildMaterialsAndModel(water, device.caps);
      }
    }
    return;
  }
  MapWaterReflectionDims(&water->reflectQuality, device, &water->reflectionWidth,
                         &water->reflectionHeight);
  if (device.resources) {
    MapWaterGrCreateTextures(water);
    MapWaterGrSizeTarget(water);
    MapWaterGrCreateExtras(water);
  }
  if (!(device.caps & MAP_WATER_CAP_LAYERS))
    for (u32 t = 1; t < MAP_WATER_TECHNIQUES; ++t)
      water->supported[t] = false;
  if (!(device.caps & MAP_WATER_CAP_PROGRAMS_A) || !(device.caps & MAP_WATER_CAP_PROGRAMS_B))
    water->supported[3] = water->supported[4] = false;
  for (u32 t = std::min<u32>(wanted, 4); t >= 1 && water->technique == MAP_WATER_TECHNIQUE_NONE;
       --t) {
    if (!water->supported[t])
      continue;
    if (IValidate(water, t, device))
      water->technique = t;
    else
      water->supported[t] = false;
  }
  if (water->technique == MAP_WATER_TECHNIQUE_NONE)
    water->technique = 0;
  if (!MapWaterTechnique(water->technique).reflection)
    water->reflectionWidth = water->reflectionHeight = 0;
  water->layer = 0;
  water->built = true;
  if (device.resources) {
    MapWaterGrReleaseUnused(water);
    IBuildMaterialsAndModel(water, device.caps);
  }
}

void IAnimate(MapWater* water, float dt, const float viewPoint[3], const float lightDir[3],
              const u8 lightColour[3], const MapWaterParams& params) {
  water->visible = params.absorption[3] > 0 || params.pattern[3] > 0;
  if (!water->visible) {
    MapWaterGrAnimate(water, dt, viewPoint, lightDir, params, false);
    return;
  }
  const MapWaterTechniqueInfo& info = MapWaterTechnique(water->technique);
  const float ps = params.patternSpeed * dt * 0.01f;
  s_anim.patternScroll[0] += ps * params.dirX;
  s_anim.patternScroll[1] += ps * params.dirY;
  if (water->technique >= 2) {
    const float s = params.perturbSpeed * dt * 0.02f;
    s_anim.perturbScroll[0] -= s * params.dirX;
    s_anim.perturbScroll[1] -= s * params.dirY;
  }
  const u8 absorption[4] = {params.absorption[0], params.absorption[1], params.absorption[2],
                            IClampAlpha(params.absorption[3])};
  const bool colourChanged = info.colour && !std::equal(absorption, absorption + 4, water->colour);
  if (colourChanged)
    std::copy(absorption, absorption + 4, water->colour);
  if (info.constants) {
    // Colours are stored B, G, R, A; constants are R, G, B, A.
    for (u32 i = 0; i < 3; ++i) {
      water->constAbsorption[i] = absorption[2 - i] / 255.0f;
      water->constPattern[i] = params.pattern[2 - i] / 255.0f;
    }
    water->constAbsorption[3] = absorption[3] / 255.0f;
    water->constPattern[3] = params.pattern[3] / 255.0f;
    std::fill(water->constFresnel, water->constFresnel + 4, params.fresnel);
    if (info.specular) {
      for (u32 i = 0; i < 3; ++i)
        water->constSpecular[i] = params.specular * lightColour[2 - i] / 255.0f;
      water->constSpecular[3] = 1.0f;
    }
  }
  if (water->technique == 1 && params.noiseScale != 0.0f) {
    s_anim.layerClock = std::fmod(s_anim.layerClock + dt * 32.0f / 3.0f, 32.0f);
    s_anim.layer = u32(std::floor(s_anim.layerClock)) & 31;
    water->layer = s_anim.layer;
  }
  MapWaterGrAnimate(water, dt, viewPoint, lightDir, params, colourChanged);
}

}  // namespace

const MapWaterTechniqueInfo& MapWaterTechnique(u32 technique) {
  return TECHNIQUES[technique < MAP_WATER_TECHNIQUES ? technique : 0];
}

MapWaterDevice MapWaterDeviceNow() {
  MapWaterDevice device;
  if (!GrDeviceExists())
    return device;
  device.caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
  device.videoMemory = GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY);
  device.screenWidth = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
  device.screenHeight = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
  device.resources = PropIsInteractive();
  return device;
}

MapWater* MapWaterCreate(u32 bytes, const u8* data, const char16_t* names) {
  MapWater* water = new MapWater;
  if (bytes == 0)
    water->reflectQuality = 1;
  else if (bytes >= 5 && data && ByteGet32(data) == MAP_WATER_VERSION)
    water->reflectQuality = data[4] ? 1 : 0;
  if (names && names[0]) {
    // Exactly one non-empty name per noise layer.
    u32 count = 0;
    const char16_t* at = names;
    for (; *at && count < MAP_WATER_LAYERS; ++count)
      at += StrLen(at) + 1;
    if (count != MAP_WATER_LAYERS || *at) {
      delete water;
      return nullptr;
    }
    water->noiseNames.Assign(names, u32(at - names));
  }
  return water;
}

MapWater* MapWaterCreateDefault() {
  return new MapWater;
}

void MapWaterDestroy(MapWater* water) {
  if (!water)
    return;
  MapWaterGrDestroy(water);
  delete water;
}

float MapWaterGetLevel(const MapWater* water) {
  return water ? water->level : 0.0f;
}

void MapWaterSetReflectQuality(MapWater* water, u32 quality) {
  if (water->reflectQuality == quality)
    return;
  water->reflectQuality = quality;
  IRelease(water);
}

void MapWaterSetPatternFile(MapWater* water, const char16_t* name) {
  IRelease(water);
  ISetName(&water->patternName, name);
}

void MapWaterSetPerturbationFile(MapWater* water, const char16_t* name) {
  IRelease(water);
  ISetName(&water->perturbationName, name);
}

u32 MapWaterWantedTechnique(const MapWaterParams& params) {
  if (params.fresnel > 0.0f)
    return params.specular != 0.0f ? 4 : 3;
  return params.perturbScale > 0.0f ? 2 : 1;
}

void MapWaterReflectionDims(u32* quality, const MapWaterDevice& device, u32* width, u32* height) {
  if (*quality == 1 && device.videoMemory < MAP_WATER_MIN_VIDEO_MEMORY)
    *quality = 0;
  u32 w = 0, h = 0;
  if (device.screenWidth >= 2 && device.screenHeight >= 2) {
    const u32 lw = MathHighBitPos(device.screenWidth), lh = MathHighBitPos(device.screenHeight);
    if (*quality == 1) {
      w = std::min(1u << lw, 1024u);
      h = std::min(1u << lh, 512u);
    } else if (*quality == 0) {
      w = std::min(1u << (lw - 1), 512u);
      h = std::min(1u << (lh - 1), 256u);
    } else {
      ASSERTMSG(false, "No valid case for switch variable 'm_reflectQuality'");
    }
  }
  h = std::min(h, w);
  w = std::min(w, 8 * h);
  *width = w;
  *height = h;
}

bool MapWaterUpdate(MapWater* water, float dt, const float viewPoint[3], const float lightDir[3],
                    const u8 lightColour[3], const MapWaterParams& params) {
  return MapWaterUpdateOn(water, dt, viewPoint, lightDir, lightColour, params,
                          MapWaterDeviceNow());
}

bool MapWaterUpdateOn(MapWater* water, float dt, const float viewPoint[3],
                      const float lightDir[3], const u8 lightColour[3],
                      const MapWaterParams& params, const MapWaterDevice& device) {
  float sum = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    s_anim.phase[k] += dt * WAVE_SPEED[k];
    if (s_anim.phase[k] >= MATH_TWO_PI)
      s_anim.phase[k] = std::fmod(s_anim.phase[k], MATH_TWO_PI);
    sum += WAVE_WEIGHT[k] * std::sin(s_anim.phase[k]);
  }
  water->level = 2.0f * sum * params.waveAmplitude - params.height;
  IBuild(water, params, device);
  IAnimate(water, dt, viewPoint, lightDir, lightColour, params);
  water->reflectionNeeded = MapWaterTechnique(water->technique).reflection && params.absorption[3] != 0 &&
         params.pattern[3] != 255;
  return water->reflectionNeeded;
}

void MapWaterDisc(float radius, float (*positions)[3], u16 (*triangles)[3]) {
  positions[0][0] = positions[0][1] = positions[0][2] = 0.0f;
  for (u32 k = 0; k < MAP_WATER_RINGS; ++k) {
    const float f = float(k) / float(MAP_WATER_RINGS - 1);
    const float ring = f * f * radius;
    for (u32 j = 0; j < MAP_WATER_RING_VERTICES; ++j) {
      const float a = MATH_TWO_PI * float(j) / float(MAP_WATER_RING_VERTICES - 1);
      float* p = positions[1 + k * MAP_WATER_RING_VERTICES + j];
      p[0] = ring * std::cos(a);
      p[1] = ring * std::sin(a);
      p[2] = 0.0f;
    }
  }
  u32 t = 0;
  auto put = [&](u32 a, u32 b, u32 c) {
    triangles[t][0] = u16(a), triangles[t][1] = u16(b), triangles[t][2] = u16(c);
    ++t;
  };
  for (u32 j = 0; j + 1 < MAP_WATER_RING_VERTICES; ++j)
    put(0, j + 2, j + 1);
  put(0, 1, MAP_WATER_RING_VERTICES);
  for (u32 k = 0; k + 1 < MAP_WATER_RINGS; ++k)
    for (u32 j = 0; j + 1 < MAP_WATER_RING_VERTICES; ++j) {
      const u32 a = 1 + MAP_WATER_RING_VERTICES * k + j, b = a + 1;
      put(a, b, b + MAP_WATER_RING_VERTICES);
      put(a, b + MAP_WATER_RING_VERTICES, a + MAP_WATER_RING_VERTICES);
    }
}

u8 MapWaterFresnelTexel(u32 x, u32 w) {
  return u8(std::floor(255.0 / std::pow(1.0 + double(x) / double(w), 8.0)));
}

void MapWaterPerturbationTexel(u32 x, u32 y, u32 w, u32 h, float e, s8* du, s8* dv) {
  const double u = double(x) / w - 0.5, v = double(y) / h - 0.5;
  const double p[4] = {55.0 * (u + v), 80.0 * (0.85 * v - u), 140.0 * (u + v),
                       150.0 * (0.85 * u - v)};
  const double amp[4] = {32.0 * e, 32.0 * e, 24.0 * e, 24.0 * e};
  double c = 0.0, s = 0.0;
  for (u32 i = 0; i < 4; ++i) {
    c += amp[i] * std::cos(p[i]);
    s += amp[i] * std::sin(p[i]);
  }
  *du = s8(std::clamp(std::round(c), -128.0, 127.0));
  *dv = s8(std::clamp(std::round(s), -128.0, 127.0));
}

u8 MapWaterSpecularTexel(u32 x, u32 y, u32 w, u32 h) {
  const double u = double(x) / w - 0.5, v = double(y) / h - 0.5;
  const double d = std::sqrt(u * u + v * v);
  const double value = 255.0 * std::pow(1.0 - d / 0.6, 8.0);
  return u8(std::clamp(value, 0.0, 255.0));
}

const MapWaterAnimation& MapWaterGetAnimation() {
  return s_anim;
}

void MapWaterResetAnimation() {
  s_anim = {};
}
