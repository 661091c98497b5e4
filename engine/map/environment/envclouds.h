// Cloud layers: up to two flat textured discs hung at the cloud altitude of
// the environments chosen at the focus point (EnvLayerList), scrolled by the
// wind, kept fixed to the world as the camera moves and faded out as the
// camera nears a layer's altitude. Where the terrain rises into a layer an
// alpha texture built once from the terrain heights (at most five, one per
// distinct altitude, DXT5) thins it out. Layer models are rebuilt only when
// the chosen set changes; a material the device refuses falls back from
// three stages to two, then to no layer. Everything runs on the map's frame
// thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/map/environment/envlayers.h"

struct MapEnvironment;
struct EnvValues;
struct EnvCloudGroup;
struct EnvVertex;
namespace ITerrain {
class CTerrain;
}

constexpr u32 ENV_CLOUD_ALPHA_TEXTURES = 5;
constexpr u32 ENV_CLOUD_RINGS = 7;
constexpr u32 ENV_CLOUD_RING_VERTICES = 24;
constexpr u32 ENV_CLOUD_DISC_VERTICES = 1 + ENV_CLOUD_RINGS * ENV_CLOUD_RING_VERTICES;  // 169
constexpr u32 ENV_CLOUD_DISC_INDICES = 900;
constexpr float ENV_CLOUD_DISC_RADIUS = 28072.0f;
constexpr float ENV_CLOUD_UV_SPAN = 56144.0f;
constexpr float ENV_CLOUD_FADE_DISTANCE = 500.0f;
constexpr float ENV_CLOUD_SCROLL_RATE = 0.01f;

struct EnvClouds {
  HHandle alpha[ENV_CLOUD_ALPHA_TEXTURES] = {};
  float keys[ENV_CLOUD_ALPHA_TEXTURES] = {};
  bool used[ENV_CLOUD_ALPHA_TEXTURES] = {};
  s32 signature = ENV_LAYERS_REBUILD;
  float scroll[2] = {0.0f, 0.0f};
  MapEnvironment* env = nullptr;
  float mapRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  HHandle disc = nullptr;
  HHandle models[ENV_MAX_LAYERS] = {};
  EnvLayerList layers;
  u32 alphaStage[ENV_MAX_LAYERS] = {};
};

// The disc's geometry (169 vertices, 900 indices), exposed for its checks.
void EnvCloudsBuildDisc(EnvVertex* vertices, u16* indices);
// The layer's opacity over terrain at altitude `ground` (-height): 1 below
// altitude x (1 - 2 x fade band), falling to 0 at the altitude.
float EnvCloudsAlpha(const EnvCloudGroup& group, float ground);

void EnvCloudsInit(EnvClouds* clouds, MapEnvironment* env, const float mapRect[4]);
void EnvCloudsDestroy(EnvClouds* clouds);
void EnvCloudsInvalidate(EnvClouds* clouds);
// Builds the alpha textures of the global environment and every region.
void EnvCloudsBuildAlphaTextures(EnvClouds* clouds, const ITerrain::CTerrain* terrain);
// windDir: the wind's base direction.
void EnvCloudsUpdate(EnvClouds* clouds, float dt, const float windDir[3]);
// camera: the eye in world space.
void EnvCloudsRender(EnvClouds* clouds, const float camera[3], TArray<HHandle>* list);
