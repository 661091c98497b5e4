// The map's water surface: one horizontal disc at the water level, drawn
// with one of five techniques (0 pattern only .. 4 programmable with a sun
// highlight). The Water chunk gives the reflection quality and 32 noise
// texture names; the environment gives the look every frame through
// `MapWaterUpdate`. The technique is the best one the environment asks for
// that the device supports: without capability bit 0x80000 it is always 0,
// without 0x8000 or 0x800000 it is at most 2. A technique whose material
// does not validate is never tried again for the object. Everything here
// works without a graphics device (technique 0, no reflection target).
// Chunk data is checked, never asserted: a short chunk or another version
// keeps the low reflection quality.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 MAP_WATER_VERSION = 1;
constexpr u32 MAP_WATER_LAYERS = 32;
constexpr u32 MAP_WATER_TECHNIQUES = 5;
constexpr u32 MAP_WATER_TECHNIQUE_NONE = 5;  // none chosen: rebuild on the next update
constexpr float MAP_WATER_DEFAULT_RADIUS = 28072.0f;
constexpr float MAP_WATER_SIZE = 33941.0f;  // the disc the environment asks for: its far distance
constexpr u32 MAP_WATER_DEFAULT_COLOR = 0xC0C0C0C0;
constexpr u32 MAP_WATER_RINGS = 16;
constexpr u32 MAP_WATER_RING_VERTICES = 24;
constexpr u32 MAP_WATER_VERTICES = 1 + MAP_WATER_RINGS * MAP_WATER_RING_VERTICES;  // 385
constexpr u32 MAP_WATER_TRIANGLES = 714;

// Device capability bits the water reads.
constexpr u32 MAP_WATER_CAP_LAYERS = 0x80000;      // techniques 1..4
constexpr u32 MAP_WATER_CAP_PROGRAMS_A = 0x8000;   // techniques 3, 4
constexpr u32 MAP_WATER_CAP_PROGRAMS_B = 0x800000;  // techniques 3, 4
constexpr u32 MAP_WATER_CAP_SHADERS = 0x200;       // programmable material for 3, 4
constexpr u32 MAP_WATER_MIN_VIDEO_MEMORY = 0x4000000;  // 64 MB for the high quality

// The look of the water this frame, as the environment's blended record
// lays it out (colours are bytes B, G, R, A).
struct MapWaterParams {
  float height;
  float size;
  float waveAmplitude;
  float noiseScale;
  float perturbScale;
  float perturbSpeed;
  float patternScale;
  float patternSpeed;
  float fresnel;
  float specular;
  float specularSize;
  float dirX;
  float dirY;
  u8 absorption[4];
  u8 pattern[4];
};
static_assert(sizeof(MapWaterParams) == 60, "water parameters are a 60-byte record");

// What the water reads of the device; `MapWaterDeviceNow` fills it from the
// current device (all zero without one).
struct MapWaterDevice {
  // Make the textures, materials, programs, reflection target and model on
  // the current graphics device (set by MapWaterDeviceNow when there is one).
  bool resources = false;
  u32 caps = 0;
  u32 videoMemory = 0;
  u32 screenWidth = 0;
  u32 screenHeight = 0;
  // Asks the device to validate technique t's layer-0 material; null means
  // every material validates without resources and the device decides with
  // them. With resources the material is built either way.
  bool (*validate)(u32 technique, void* context) = nullptr;
  void* context = nullptr;
};
MapWaterDevice MapWaterDeviceNow();

// Per-technique flags of what a technique keeps and sets.
struct MapWaterTechniqueInfo {
  bool reflection, colour, noise, perturbation, fresnel, specular, constants;
  bool transformPattern, transformProjection, transformNoise, transformHighlight;
};
const MapWaterTechniqueInfo& MapWaterTechnique(u32 technique);

// The water's objects on the graphics device (all null without one).
struct MapWaterResources {
  u32 constAbsorption = 0, constFresnel = 0, constPattern = 0, constSpecular = 0;
  bool constantsRegistered = false;
  HHandle material[MAP_WATER_LAYERS] = {};
  HHandle model = nullptr;
  HHandle vertexProgram[2] = {};  // pair 1, pair 2
  HHandle pixelProgram[2] = {};
  HHandle colour = nullptr;
  HHandle fresnel = nullptr;
  HHandle noise[MAP_WATER_LAYERS] = {};
  HHandle pattern = nullptr;
  HHandle perturbation = nullptr;
  HHandle reflection = nullptr;  // the reflection render target
  u32 reflectionDims[2] = {};    // of the target that exists
  HHandle specular = nullptr;
};

struct MapWater {
  bool supported[MAP_WATER_TECHNIQUES] = {true, true, true, true, true};
  u8 colour[4] = {0xC0, 0xC0, 0xC0, 0xC0};  // B, G, R, A (A within 1..254)
  float radius = MAP_WATER_DEFAULT_RADIUS;
  TArray<char16_t> noiseNames{64};  // 32 names, each with its terminator; empty without
  TArray<char16_t> patternName{16};
  TArray<char16_t> perturbationName{16};
  u32 reflectQuality = 0;
  float level = 0.0f;
  u32 technique = MAP_WATER_TECHNIQUE_NONE;
  bool built = false;  // the technique's resources and model are in place
  u32 reflectionWidth = 0;
  u32 reflectionHeight = 0;
  bool visible = true;
  bool reflectionNeeded = false;  // of the last update: gates the reflection pass
  const char16_t* lastPattern = nullptr;       // the environment's names last handed in
  const char16_t* lastPerturbation = nullptr;  // (compared by address: they are interned)
  u32 layer = 0;  // noise layer whose material the surface draws with (technique 1)
  // Shader constants of techniques 3 and 4 (R, G, B, A each).
  float constAbsorption[4] = {};
  float constPattern[4] = {};
  float constFresnel[4] = {};
  float constSpecular[4] = {};
  MapWaterResources res;
};

// The Water chunk's load: quality high for an empty chunk, from byte 4 for a
// version-1 chunk of 5 bytes or more, low otherwise. `names` is the
// Dependencies list (names with terminators, an empty one at the end); null
// or empty names make a water without noise names. Null when the list does
// not hold exactly 32 non-empty names.
MapWater* MapWaterCreate(u32 bytes, const u8* data, const char16_t* names);
MapWater* MapWaterCreateDefault();
void MapWaterDestroy(MapWater* water);
float MapWaterGetLevel(const MapWater* water);
void MapWaterSetReflectQuality(MapWater* water, u32 quality);
void MapWaterSetPatternFile(MapWater* water, const char16_t* name);
void MapWaterSetPerturbationFile(MapWater* water, const char16_t* name);

// The frame: waves, build, animate. `lightColour` is B, G, R. Returns
// whether the reflection pass is needed.
bool MapWaterUpdate(MapWater* water, float dt, const float viewPoint[3], const float lightDir[3],
                    const u8 lightColour[3], const MapWaterParams& params);
bool MapWaterUpdateOn(MapWater* water, float dt, const float viewPoint[3],
                      const float lightDir[3], const u8 lightColour[3],
                      const MapWaterParams& params, const MapWaterDevice& device);

// The surface model (layer 7) when the water is visible, else nothing.
void MapWaterCollectModels(const MapWater* water, TArray<HHandle>* list);
// Draws the models into the reflection target with the clip plane that
// keeps what lies above the surface; nothing without a target.
void MapWaterRenderReflection(const MapWater* water, u32 count, const HHandle* models);

// The technique the parameters ask for (1..4).
u32 MapWaterWantedTechnique(const MapWaterParams& params);
// Reflection target dims for a screen at quality 0 (low) or 1 (high); the
// quality drops to 0 on a device with too little video memory.
void MapWaterReflectionDims(u32* quality, const MapWaterDevice& device, u32* width, u32* height);

// The surface geometry: 385 positions (x, y, 0) and 714 triangles.
void MapWaterDisc(float radius, float (*positions)[3], u16 (*triangles)[3]);

// Generated textures, level of w x h: Fresnel alpha of column x, the
// perturbation pair of texel (x, y) at amplitude e, the highlight.
u8 MapWaterFresnelTexel(u32 x, u32 w);
void MapWaterPerturbationTexel(u32 x, u32 y, u32 w, u32 h, float e, s8* du, s8* dv);
u8 MapWaterSpecularTexel(u32 x, u32 y, u32 w, u32 h);

// The animation state shared by every water of the program: wave phases,
// pattern and perturbation scroll, the layer clock and layer.
struct MapWaterAnimation {
  float phase[3];
  float patternScroll[2];
  float perturbScroll[2];
  float layerClock;
  u32 layer;
};
const MapWaterAnimation& MapWaterGetAnimation();
void MapWaterResetAnimation();
