#include "engine/map/environment/envclouds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/terrain/terrain.h"

namespace {

constexpr u32 CLOUD_LAYER = 4;
constexpr u32 CLOUD_MATERIAL_FLAGS = 192;
constexpr u32 CLOUD_SORT = 8;

bool IValid(HHandle material) {
  return material && GrDeviceExists() && GrDeviceValidateMaterial(nullptr, material);
}

// The three-stage material (cloud texture thinned by the alpha texture), or
// the two-stage one without it; null when the device takes neither.
HHandle ICloudMaterial(HHandle texture, HHandle alpha, u32* alphaStage) {
  if (alpha) {
    const u32 op = 7, stages = 3;
    const u32 args[3] = {35, 3, 8}, colorOps[3] = {13, 13, 16}, alphaOps[3] = {13, 13, 13};
    const u32 values[3] = {0xE00, 0x980, 0};
    const s32 arrays[3] = {0, 0, 0}, transforms[3] = {0, 1, -1};
    const HHandle textures[3] = {texture, alpha, nullptr};
    HHandle material =
        GrMaterialCreatePasses(1, &op, &stages, 3, args, textures, colorOps, alphaOps, values,
                               arrays, transforms, CLOUD_MATERIAL_FLAGS, CLOUD_SORT);
    if (IValid(material)) {
      *alphaStage = 1;
      return material;
    }
    if (material)
      HandleClose(material);
  }
  *alphaStage = 0;
  const u32 op = 7, stages = 2;
  const u32 args[2] = {35, 8}, colorOps[2] = {13, 16}, alphaOps[2] = {13, 13};
  const u32 values[2] = {0xE00, 0};
  const s32 arrays[2] = {0, 0}, transforms[2] = {0, -1};
  const HHandle textures[2] = {texture, nullptr};
  HHandle material =
      GrMaterialCreatePasses(1, &op, &stages, 2, args, textures, colorOps, alphaOps, values, arrays,
                             transforms, CLOUD_MATERIAL_FLAGS, CLOUD_SORT);
  if (IValid(material))
    return material;
  if (material)
    HandleClose(material);
  return nullptr;
}

const EnvValues* IValuesOf(const EnvClouds& clouds, s32 index) {
  return EnvGetRecordValues(clouds.env, index);
}

// The slot of the alpha texture built for this altitude, or -1.
s32 ISlotFor(const EnvClouds& clouds, float altitude) {
  for (u32 i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
    if (clouds.used[i] && clouds.keys[i] == altitude)
      return s32(i);
  }
  return -1;
}

// Half the power-of-two vertex rectangle, sampled at every second vertex;
// samples past the terrain's last vertex read the last one.
HHandle ICreateAlphaTexture(const EnvCloudGroup& group, const ITerrain::CTerrain* terrain) {
  if (!group.texture || !terrain->dims.x || !terrain->dims.y)
    return nullptr;
  const Coord2u dims = {std::max(MathRoundUpPow2(terrain->dims.x) / 2, 1u),
                        std::max(MathRoundUpPow2(terrain->dims.y) / 2, 1u)};
  const u32 levels = GrImageCalcLevelCount(dims);
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
  for (u32 j = 0; j < dims.y; ++j) {
    const u32 y = std::min(2 * j, terrain->dims.y - 1);
    for (u32 i = 0; i < dims.x; ++i) {
      const u32 x = std::min(2 * i, terrain->dims.x - 1);
      const float alpha = EnvCloudsAlpha(group, -terrain->Height(x, y));
      const u32 pixel = u32(alpha * 255.0f) << 24 | 0x00FFFFFFu;
      std::memcpy(bits[0] + (size_t(j) * dims.x + i) * 4, &pixel, 4);
    }
  }
  GrImageGenerateMips(bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1, levels, 0.0f);
  u8** dxt = GrImageAlloc(GR_FORMAT_DXT5, dims, levels, nullptr);
  GrImageConvert(dxt, nullptr, GR_FORMAT_DXT5, bits, nullptr, GR_FORMAT_ARGB_8888, dims, levels, 0);
  GrImageFree(bits);
  return GrTextureCreate(dxt, GR_FORMAT_DXT5, dims, levels, 1);
}

void IAddAlphaTexture(EnvClouds* clouds, const EnvValues& values,
                      const ITerrain::CTerrain* terrain) {
  const EnvCloudGroup& group = values.cloud;
  if (!(values.flags & ENV_OVERRIDE_CLOUDS) || !group.texture || group.fadeBand == 0.0f)
    return;
  if (ISlotFor(*clouds, group.altitude) >= 0)
    return;
  for (u32 i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
    if (!clouds->used[i]) {
      clouds->used[i] = true;
      clouds->keys[i] = group.altitude;
      clouds->alpha[i] = ICreateAlphaTexture(group, terrain);
      return;
    }
  }
  LogPrintfAnsi(1, "Maps can have a maximum of %d cloud alpha textures.",
                int(ENV_CLOUD_ALPHA_TEXTURES));
}

void IBuildModels(EnvClouds* clouds) {
  if (!clouds->disc) {
    std::vector<EnvVertex> vertices(ENV_CLOUD_DISC_VERTICES);
    std::vector<u16> indices(ENV_CLOUD_DISC_INDICES);
    EnvCloudsBuildDisc(vertices.data(), indices.data());
    clouds->disc = GrGeosetCreate(ENV_CLOUD_DISC_VERTICES, ENV_VERTEX_FVF, vertices.data(),
                                  ENV_CLOUD_DISC_INDICES, indices.data(), 0);
  }
  HHandle old[ENV_MAX_LAYERS] = {clouds->models[0], clouds->models[1]};
  clouds->models[0] = clouds->models[1] = nullptr;
  for (u32 k = 0; k < clouds->layers.entries.size() && k < ENV_MAX_LAYERS; ++k) {
    clouds->alphaStage[k] = 0;
    const EnvValues* values = IValuesOf(*clouds, clouds->layers.entries[k].index);
    if (!values || !values->cloud.texture)
      continue;
    HHandle texture = GrTextureCreateFromFile(values->cloud.texture, 0);
    const s32 slot = ISlotFor(*clouds, values->cloud.altitude);
    HHandle alpha = slot >= 0 ? clouds->alpha[slot] : nullptr;
    HHandle material = ICloudMaterial(texture, alpha, &clouds->alphaStage[k]);
    if (material) {
      clouds->models[k] = GrModelCreate(1, &clouds->disc, &material, nullptr, nullptr);
      GrModelSetLayer(clouds->models[k], CLOUD_LAYER);
      HandleClose(material);
    }
    if (texture)
      HandleClose(texture);
  }
  for (HHandle& model : old)
    EnvCloseHandle(&model);
}

}  // namespace

void EnvCloudsBuildDisc(EnvVertex* vertices, u16* indices) {
  vertices[0] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  for (u32 r = 0; r < ENV_CLOUD_RINGS; ++r) {
    const float t = float(r) / float(ENV_CLOUD_RINGS - 1);
    const float radius = t * ENV_CLOUD_DISC_RADIUS;
    const u32 alpha = u32((1.0f - t * t) * 255.0f);
    for (u32 k = 0; k < ENV_CLOUD_RING_VERTICES; ++k) {
      const float angle = float(k) / float(ENV_CLOUD_RING_VERTICES - 1) * MATH_TWO_PI;
      const float c = std::cos(angle), s = std::sin(angle);
      vertices[1 + ENV_CLOUD_RING_VERTICES * r + k] = {
          radius * c, radius * s, 0.0f, alpha << 24 | 0x00FFFFFFu, 0.5f * t * c, 0.5f * t * s};
    }
  }
  u16* out = indices;
  auto tri = [&out](u32 a, u32 b, u32 c) { *out++ = u16(a), *out++ = u16(b), *out++ = u16(c); };
  for (u32 k = 0; k + 1 < ENV_CLOUD_RING_VERTICES; ++k)
    tri(0, k + 1, k + 2);
  tri(0, 24, 1);
  for (u32 r = 0; r + 1 < ENV_CLOUD_RINGS; ++r) {
    const u32 b = ENV_CLOUD_RING_VERTICES * r;
    for (u32 k = 0; k + 1 < ENV_CLOUD_RING_VERTICES; ++k) {
      tri(b + k + 1, b + 25 + (k + 1), b + (k + 1) + 1);
      tri(b + k + 1, b + 25 + k, b + 25 + (k + 1));
    }
  }
}

float EnvCloudsAlpha(const EnvCloudGroup& group, float ground) {
  const float band = group.fadeBand * group.altitude * 2.0f;
  const float low = group.altitude - band;
  if (ground <= low)
    return 1.0f;
  const float t = band != 0.0f ? (ground - low) / band : 2.0f;
  return t <= 1.0f ? 1.0f - t : 0.0f;
}

void EnvCloudsInit(EnvClouds* clouds, MapEnvironment* env, const float mapRect[4]) {
  clouds->env = env;
  std::memcpy(clouds->mapRect, mapRect, sizeof(clouds->mapRect));
}

void EnvCloudsDestroy(EnvClouds* clouds) {
  for (HHandle& model : clouds->models)
    EnvCloseHandle(&model);
  for (HHandle& alpha : clouds->alpha)
    EnvCloseHandle(&alpha);
  EnvCloseHandle(&clouds->disc);
}

void EnvCloudsInvalidate(EnvClouds* clouds) {
  clouds->signature = ENV_LAYERS_REBUILD;
}

void EnvCloudsBuildAlphaTextures(EnvClouds* clouds, const ITerrain::CTerrain* terrain) {
  for (u32 i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
    EnvCloseHandle(&clouds->alpha[i]);
    clouds->keys[i] = 0.0f;
    clouds->used[i] = false;
  }
  IAddAlphaTexture(clouds, EnvGetGlobalValues(clouds->env), terrain);
  for (u32 i = 0; i < EnvGetRegionCount(clouds->env); ++i)
    IAddAlphaTexture(clouds, *EnvGetRecordValues(clouds->env, s32(i)), terrain);
  clouds->signature = ENV_LAYERS_REBUILD;
}

void EnvCloudsUpdate(EnvClouds* clouds, float dt, const float windDir[3]) {
  clouds->layers.KeepHeaviest();
  const s32 signature = clouds->layers.Signature();
  if (signature != clouds->signature) {
    clouds->signature = signature;
    IBuildModels(clouds);
  }
  float s = 0.0f;
  for (const EnvLayerEntry& e : clouds->layers.entries) {
    if (const EnvValues* values = IValuesOf(*clouds, e.index))
      s += e.weight * values->cloud.scrollSpeed;
  }
  clouds->scroll[0] += s * dt * windDir[0] * ENV_CLOUD_SCROLL_RATE;
  clouds->scroll[1] += s * dt * windDir[1] * ENV_CLOUD_SCROLL_RATE;
}

void EnvCloudsRender(EnvClouds* clouds, const float camera[3], TArray<HHandle>* list) {
  const float* rect = clouds->mapRect;
  const float w = rect[2] - rect[0], h = rect[3] - rect[1];
  for (u32 k = 0; k < clouds->layers.entries.size() && k < ENV_MAX_LAYERS; ++k) {
    const EnvLayerEntry& entry = clouds->layers.entries[k];
    const EnvValues* values = IValuesOf(*clouds, entry.index);
    HHandle model = clouds->models[k];
    if (!values || !values->cloud.texture || !model)
      continue;
    const EnvCloudGroup& group = values->cloud;
    // A layer whose camera sits at its altitude is invisible; the other
    // layer still draws.
    const float f =
        std::min(std::fabs(-camera[2] - group.altitude) / ENV_CLOUD_FADE_DISTANCE, 1.0f);
    const u32 alpha = u32(std::clamp(f * f * group.opacity * entry.weight, 0.0f, 1.0f) * 255.0f);
    if (alpha == 0)
      continue;

    // Texture 0 scrolls with the wind and stays fixed to the world.
    const float su = clouds->scroll[0] + camera[0] / ENV_CLOUD_UV_SPAN;
    const float sv = clouds->scroll[1] + camera[1] / ENV_CLOUD_UV_SPAN;
    const float S = group.textureScale;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {su * S, sv * S, 0.0f});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {S, S, 0.0f});
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-su * S, -sv * S, 0.0f});
    GrModelSetTextureTransform(model, 0);
    if (clouds->alphaStage[k] && w > 0.0f && h > 0.0f) {
      // Texture 1 spreads the alpha texture over the map rectangle.
      const float pu = (camera[0] - rect[0]) / w, pv = 1.0f - (camera[1] - rect[1]) / h;
      GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
      GrTransformTranslate(GR_TRANSFORM_TEXTURE, {pu, pv, 0.0f});
      GrTransformScale(GR_TRANSFORM_TEXTURE, {ENV_CLOUD_UV_SPAN / w, -ENV_CLOUD_UV_SPAN / h, 0.0f});
      GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-pu, -pv, 0.0f});
      GrModelSetTextureTransform(model, 1);
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);

    const u32 colour = alpha << 24 | 0x00FFFFFFu;
    GrModelSetSubmodelColor(model, 0, &colour);
    EnvPlaceModel(model, {0.0f, 0.0f, -group.altitude});
    list->Push(model);
  }
}
