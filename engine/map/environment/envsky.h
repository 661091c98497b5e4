// The sky around the camera: an outer dome (a vertical wall of the far
// distance closed by a cap) showing a colour gradient and a scrolling cloud
// texture, an optional inner dome with a third texture, and a sun billboard
// opposite the sun's direction of travel. Each environment may bring its own
// sky; at most two show at once, chosen and weighted at the focus point by
// EnvUpdate (EnvLayerList). Materials are rebuilt only when the chosen set
// changes; weights change a colour (fixed stages) or a shader constant
// (shader devices, caps bits 0x8000 and 0x800000) per frame. A missing or
// unreadable texture reads as the placeholder (colour 0). Set up on the
// first update; everything runs on the map's frame thread. Shader devices
// draw the domes with the built-in sky programs: as program materials where
// the device takes them (caps bit 0x200), else as the equivalent built-in
// material data; an outer-dome program material that does not validate
// falls back to the fixed stages.
#pragma once

#include <string>
#include <unordered_map>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/environment/envlayers.h"

struct MapEnvironment;
struct EnvSkyGroup;
struct EnvValues;

constexpr u32 ENV_SKY_RINGS = 11;
constexpr u32 ENV_SKY_RING_VERTICES = 24;
constexpr u32 ENV_SKY_DOME_VERTICES = ENV_SKY_RINGS * ENV_SKY_RING_VERTICES;  // 264
constexpr u32 ENV_SKY_DOME_INDICES = (ENV_SKY_RINGS - 1) * (ENV_SKY_RING_VERTICES - 1) * 6;
constexpr float ENV_SUN_SIZE_SCALE = 25000.0f;
constexpr float ENV_SKY_SCROLL_RATE = 0.03125f;  // phase per second at scroll speed 1
constexpr float ENV_SKY_INNER_DOME_MAX = 0.95f;
constexpr u32 ENV_SKY_SHADER_CAPS = 0x8000 | 0x800000;
constexpr u32 ENV_SKY_PROGRAM_CAPS = 0x200;

struct EnvSky {
  u32 blendConst[2] = {0, 0};
  s32 signature = ENV_LAYERS_REBUILD;
  u32 scrollConst[2] = {0, 0};
  bool innerDome = true;
  MapEnvironment* env = nullptr;
  float domeRadius = 0.0f;
  float farDist = 0.0f;
  u32 hazeConst = 0;
  bool setUp = false;
  HHandle domes[2] = {nullptr, nullptr};  // outer, inner (shaders only)
  HHandle placeholder = nullptr;
  std::unordered_map<std::u16string, HHandle> textures;
  float phase[2] = {0.0f, 1.5707964f};
  EnvLayerList select;
  HHandle sun = nullptr;
  bool useShaders = false;
  // With shaders: the vertex programs (outer, inner) and the pixel
  // programs (outer one and two layers, inner one and two layers).
  HHandle vertexPrograms[2] = {nullptr, nullptr};
  HHandle pixelPrograms[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Geometry, exposed for its checks: the dome of radius R (264 vertices,
// 1380 indices) and the sun quad of centre direction d at distance D with
// half sizes s, t (4 vertices, 6 indices).
void EnvSkyBuildDome(float radius, EnvVertex* vertices, u16* indices);
void EnvSkyBuildSunQuad(const float dir[3], float distance, float s, float t, EnvVertex vertices[4],
                        u16 indices[6]);

void EnvSkyInit(EnvSky* sky, MapEnvironment* env, float farDist);
void EnvSkyDestroy(EnvSky* sky);
void EnvSkyInvalidate(EnvSky* sky);
// Loads one named texture into the table once (a null name does nothing).
void EnvSkyPreloadTexture(EnvSky* sky, const char16_t* name);
// dt seconds; `was` holds last frame's settings, `now` the new ones; the
// selection list must hold at least one entry.
void EnvSkyUpdate(EnvSky* sky, float dt, const EnvValues& was, const EnvValues& now,
                  const float lightDir[3]);
// Appends the outer dome, the inner dome (when shown) and the sun.
void EnvSkyRender(EnvSky* sky, const EnvSkyGroup& group, TArray<HHandle>* list);
