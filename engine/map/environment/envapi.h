// Environments and their blending. A map holds one MapEnvironment: a global
// record (envGlobal, every group on) and region records (circles, or
// polygons with a border) that override some of eight setting groups.
// EnvUpdate weighs the regions under the camera's focus point by how deep the
// point lies inside them, blends their groups with the global ones and hands
// the result on: fog and haze to the graphics device (only when they
// change), bloom to post-processing, and the wind vector to whoever asked
// for it through EnvGetWindVector. Tags name records so that EnvFade can copy
// one record's settings into another. Colours are bytes blue, green, red and
// a pad or alpha byte. File names are interned in one process-wide table
// compared without regard to case, so a name change is a pointer change.
// Everything runs on the thread of the map's frame.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/services/spatial/partition.h"

constexpr u32 ENV_OVERRIDE_CLOUDS = 0x1;
constexpr u32 ENV_OVERRIDE_BLOOM = 0x2;
constexpr u32 ENV_OVERRIDE_FOG = 0x4;
constexpr u32 ENV_OVERRIDE_LIGHT = 0x8;
constexpr u32 ENV_OVERRIDE_NAME = 0x20;
constexpr u32 ENV_OVERRIDE_SKY = 0x40;
constexpr u32 ENV_OVERRIDE_WATER = 0x80;
constexpr u32 ENV_OVERRIDE_WIND = 0x100;
constexpr u32 ENV_OVERRIDE_ALL = 0xFFFFFFFF;

constexpr u32 ENV_TAG_INACTIVE = 0x1;
constexpr float ENV_FAR_DISTANCE = 33941.0f;

struct EnvCloudGroup {
  float opacity, fadeBand, altitude, textureScale, scrollSpeed;
  const char16_t* texture;
};
struct EnvBloomGroup {
  float amount, rangeEnd, rangeStart;
  u8 color[4];
};
struct EnvFogGroup {
  u8 color[4];
  float fogStart, fogEnd, hazeStart, hazeEnd;  // haze with the opposite sign of the device's
};
struct EnvLightGroup {
  u8 secondaryColor[4];
  float secondaryIntensity;
  u8 mainColor[4];
  float mainIntensity;
};
struct EnvSkyGroup {
  float innerDomeScale, hazeOffset, hazeDistance;
  const char16_t* textures[3];  // gradient, scrolling, inner dome
  float scrollSpeed[2];
  float sunSize;
  const char16_t* sunTexture;
};
struct EnvWaterGroup {
  u32 kind;   // 0..3
  u32 flags;  // bits 0..2
  float height;
  float waveAmplitude, noiseScale, perturbScale, perturbSpeed, patternScale, patternSpeed,
      fresnel, specular, specularSize;
  u8 absorptionColor[4];  // blue, green, red, alpha
  u8 patternColor[4];
  const char16_t* patternFile;
  const char16_t* perturbationFile;
};
struct EnvWindGroup {
  float azimuth, elevation, gust, speed;
};

// The values part of a record: what the current settings hold.
struct EnvValues {
  float x, y;
  float innerRadiusSq;  // polygon: the border width squared
  float outerRadiusSq;  // polygon: the largest squared distance from the centroid
  u32 flags;            // ENV_OVERRIDE_*
  EnvCloudGroup cloud;
  EnvBloomGroup bloom;
  EnvFogGroup fog;
  EnvLightGroup light;
  float lightElevation;  // only envGlobal's is used
  const char16_t* name;
  EnvSkyGroup sky;
  EnvWaterGroup water;
  EnvWindGroup wind;
};

struct EnvTag;

struct EnvRecord {
  EnvValues values;
  s32 index = -1;  // position in envArray; -1 for envGlobal
  PartitionEntry entry;
  EnvTag* tag = nullptr;
  TArray<float> polygon{64};  // x, y pairs; empty for a circle
};

struct EnvTag {
  u32 number;
  s32 index;  // -1 names envGlobal
  u32 flags;  // ENV_TAG_*
};

// Secondary colour, its intensity, main colour, its intensity, elevation.
struct EnvLightValues {
  u8 secondaryColor[4];
  float secondaryIntensity;
  u8 mainColor[4];
  float mainIntensity;
  float elevation;
};

struct MapEnvironment;

// The built-in defaults of envGlobal.
const EnvValues& EnvDefaultValues();

// Interned file names: the table's own copy, one reference more. Null and
// the empty name intern to null.
const char16_t* EnvNameIntern(const char16_t* name);
void EnvNameRelease(const char16_t* name);
u32 EnvNameRefCount(const char16_t* name);  // 0 when not interned

// mapRect is {x0, y0, x1, y1}.
MapEnvironment* EnvCreateDefault(const float mapRect[4]);
// Builds an environment from records made by the chunk reader: envGlobal's
// values, the regions (the environment takes them) and the tags. Names in
// the records are interned by the environment.
MapEnvironment* EnvCreate(const float mapRect[4], const EnvValues& global,
                          TArray<EnvRecord*>* regions, const TArray<EnvTag>& tags);
void EnvDestroy(MapEnvironment* env);

void EnvUpdate(MapEnvironment* env, float seconds, const float focus[3], const float viewDir[3]);
// Copies the settings of the record tagged `toTag` into the one tagged
// `fromTag` (envGlobal when that tag is missing); the time is not used.
void EnvFade(MapEnvironment* env, u32 fromTag, u32 toTag, float seconds);

// Appends the sky pass's models (cloud layers, domes, sun, fireworks);
// camera is the eye in world space.
void EnvRender(MapEnvironment* env, const float camera[3], TArray<HHandle>* list);

// Fireworks: a display over the map with a night look of the global
// environment (bloom 0.6, black fog, bluish light, no sun, no scrolling or
// inner-dome sky) until it stops, which restores the global values as they
// were. A start while one runs is ignored. textures: the four particle rows';
// skyTexture is preloaded for the sky; sound may be null; palette 0 picks
// the warm colours, anything else the cool ones.
void EnvFireworksStart(MapEnvironment* env, const char16_t* const textures[4],
                       const char16_t* skyTexture, const char16_t* sound, s32 palette);
void EnvFireworksStop(MapEnvironment* env);
bool EnvFireworksRunning(const MapEnvironment* env);

// Whether the region contains the point, and its weight there.
bool EnvRegionWeight(const EnvRecord& region, float x, float y, float* weight);

const EnvValues& EnvGetCurrentValues(const MapEnvironment* env);
const EnvValues& EnvGetGlobalValues(const MapEnvironment* env);
// A record's values by environment index: -1 the global one, null past the
// regions.
const EnvValues* EnvGetRecordValues(const MapEnvironment* env, s32 index);
u32 EnvGetRegionCount(const MapEnvironment* env);
// The environment's sky and cloud layers (their tests).
struct EnvSky;
struct EnvClouds;
EnvSky* EnvGetSky(MapEnvironment* env);
EnvClouds* EnvGetClouds(MapEnvironment* env);
// Builds the cloud layers' alpha textures from the map's terrain.
namespace ITerrain {
class CTerrain;
}
void EnvSetTerrain(MapEnvironment* env, const ITerrain::CTerrain* terrain);
void EnvGetLightValues(const MapEnvironment* env, EnvLightValues* out);
void EnvGetGlobalLightValues(const MapEnvironment* env, EnvLightValues* out);
// The sun's direction of travel (cos e, 0, sin e) of the last update.
void EnvGetLightDirection(const MapEnvironment* env, float out[3]);
// Makes a light zone current: 0 the global zone, 1 the camera light's zone
// (for the agents' models), 2 the world zone (for the map's own models).
void EnvSelectLightZone(const MapEnvironment* env, u32 zone);
float EnvGetWaterLevel(const MapEnvironment* env);
u32 EnvGetWaterKind(const MapEnvironment* env);
u32 EnvGetWaterFlags(const MapEnvironment* env);
// Whether the water asked for its reflection pass in its last update (the
// map's water update writes it; false until then).
bool EnvGetWaterReflect(const MapEnvironment* env);
void EnvSetWaterReflect(MapEnvironment* env, bool reflect);
float EnvGetWindStrength(const MapEnvironment* env);
// The wind vector of the last update that computed one (zero before).
void EnvGetWindVector(const MapEnvironment* env, float out[3]);
// Blue, green, red of the current fog.
void EnvGetClearColor(const MapEnvironment* env, u8 out[3]);
float EnvGetPropViewDistance(const MapEnvironment* env);
// Whether sky and cloud layers are due for rebuilding (set by EnvFade).
bool EnvLayersNeedRebuild(const MapEnvironment* env);

// Process-wide fog scale, at least 0.1.
void EnvSetFogScale(float scale);
float EnvGetFogScale();
