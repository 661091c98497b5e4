// A fireworks display over the map: three launchers fire flashes, ring
// shells and sphere shells at random times from points on the half of the
// horizon with negative y, in the sky pass's space (the viewer at x = y =
// 0). Particles are camera-facing sprites in four rows, each row one
// dynamic geometry set of one model; at most one particle at a time drives
// a directional light. At most 19 effects live at once. The environment
// switches its global settings to a night look while a display runs
// (envapi). Everything runs on the map's frame thread; the live-effect count
// is process-wide.
#pragma once

#include <memory>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 ENV_FIREWORKS_ROWS = 4;
constexpr u32 ENV_FIREWORKS_LAUNCHERS = 3;
constexpr u32 ENV_FIREWORKS_MAX_EFFECTS = 20;
constexpr float ENV_FIREWORKS_RADIUS = 14036.0f;
constexpr float ENV_FIREWORKS_LIGHT_SCALE = 2.0f;
// Sprites per row the 16-bit indices can address.
constexpr u32 ENV_FIREWORKS_MAX_ROW_PARTICLES = 16384;

struct EnvFireworksParticle {
  float position[3];
  float velocity[3];
  float acceleration[3];
  float age;
  float lifetime;
  float startSize, endSize;
  u32 color;  // bytes blue, green, red, alpha
  u32 lightOwner;
  float fadeIn;
  float hold;
};

struct EnvFireworks;

class CEnvFireworksEffect {
 public:
  CEnvFireworksEffect();
  virtual ~CEnvFireworksEffect();
  // False when the effect has ended.
  virtual bool Update(EnvFireworks* fw, float dt) = 0;
};

struct EnvFireworks {
  HHandle dynasets[ENV_FIREWORKS_ROWS] = {};
  std::vector<std::unique_ptr<CEnvFireworksEffect>> effects;
  HHandle light = nullptr;
  u32 lightOwned = 0;
  HHandle model = nullptr;
  float timers[ENV_FIREWORKS_LAUNCHERS] = {0.0f, 0.0f, 0.0f};
  std::vector<EnvFireworksParticle> rows[ENV_FIREWORKS_ROWS];
  HHandle sound = nullptr;
  s32 palette = 0;
  float halfRight[3] = {0.5f, 0.0f, 0.0f};  // sprite axes of the last view
  float halfUp[3] = {0.0f, 0.0f, -0.5f};
};

// textures: the four rows' texture names; sound may be null.
EnvFireworks* EnvFireworksCreate(const char16_t* const textures[ENV_FIREWORKS_ROWS],
                                 const char16_t* sound, s32 palette);
void EnvFireworksDestroy(EnvFireworks* fw);
void EnvFireworksUpdate(EnvFireworks* fw, float dt, const float focus[3], const float viewDir[3]);
void EnvFireworksRender(EnvFireworks* fw, TArray<HHandle>* list);

// Appends a copy; it takes the light when it wants it and no particle has it.
void EnvFireworksAddParticle(EnvFireworks* fw, u32 row, const EnvFireworksParticle& particle,
                             bool wantsLight);
// The opacity 0..1 of a particle at life fraction t (0..1).
float EnvFireworksFade(float t, float fadeIn, float hold);
// Effects alive in the process.
u32 EnvFireworksLiveEffects();
