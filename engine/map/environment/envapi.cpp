// Environments: defaults, interned names, region weights, the per-frame
// blend and its hand-off to fog, haze, bloom and wind, tags and fades.
#include "engine/map/environment/envapi.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "engine/gr/grcull.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grpostproc.h"
#include "engine/map/environment/envclouds.h"
#include "engine/map/environment/envfireworks.h"
#include "engine/map/environment/envlight.h"
#include "engine/map/environment/envsky.h"
#include "engine/map/services/msnames.h"
#include "engine/model/mdlworld.h"

struct MapEnvironment {
  EnvClouds clouds;
  EnvFireworks* fireworks = nullptr;
  EnvLight light;
  EnvSky sky;
  EnvValues current;
  float fogScaleInEffect = 1.0f;
  bool waterReflect = false;  // the water's answer of its last update
  float windBase[3] = {1.0f, 0.0f, 0.0f};
  float windVector[3] = {0.0f, 0.0f, 0.0f};
  EnvRecord global;
  TArray<EnvRecord*> regions{64};
  EnvValues savedGlobal{};  // the map's own global values while fireworks run
  CPartition partition;
  u32 queryStamp = 0;
  std::unordered_map<u32, EnvTag> tags;
  bool layersNeedRebuild = false;
};

namespace {

// Partition cells are 16 tiles wide; a focus query covers 16 units.
constexpr u32 PARTITION_CELL_TILES = 16;
constexpr float FOCUS_QUERY_SIZE = 16.0f;
constexpr float WIND_STRENGTH_DIVISOR = 800.0f;

float s_fogScale = 1.0f;
float s_windClock = 0.0f;

// --- interned names ---------------------------------------------------------

using INameTable = std::unordered_map<std::u16string, u32, MsNameHashI, MsNameEqualI>;

INameTable& INames() {
  static INameTable table(8);
  return table;
}

// The eight names a record owns, in the order they are taken and released.
std::vector<const char16_t**> IRecordNames(EnvValues* v) {
  return {&v->water.patternFile, &v->water.perturbationFile, &v->cloud.texture, &v->name,
          &v->sky.sunTexture,    &v->sky.textures[0],        &v->sky.textures[1],
          &v->sky.textures[2]};
}

void IAddRefNames(EnvValues* v) {
  for (const char16_t** name : IRecordNames(v))
    *name = EnvNameIntern(*name);
}

void IReleaseNames(EnvValues* v) {
  for (const char16_t** name : IRecordNames(v)) {
    EnvNameRelease(*name);
    *name = nullptr;
  }
}

// --- defaults -----------------------------------------------------------------

EnvValues IMakeDefaults() {
  EnvValues v{};
  v.flags = ENV_OVERRIDE_ALL;
  v.cloud = {1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, nullptr};
  v.bloom = {0.0f, 1.0f, 0.0f, {255, 255, 255, 0}};
  v.fog = {{128, 128, 96, 0}, 5000.0f, 15000.0f, -1000.0f, -1000.0f};
  v.light = {{255, 200, 200, 0}, 0.7f, {128, 255, 255, 0}, 0.8f};
  v.lightElevation = 0.7853982f;
  v.sky = {1.0f, 0.0f, 0.0f, {nullptr, nullptr, nullptr}, {0.0f, 0.0f}, 0.0f, nullptr};
  v.water = {1,    7,    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f,
             0.5f, {208, 176, 128, 192}, {128, 128, 128, 96}, nullptr, nullptr};
  v.wind = {0.0f, 0.0f, 0.0f, 0.0f};
  return v;
}

// --- blending -------------------------------------------------------------------

// One blended group as floats: colour channels count as 0..255 values.
// Read copies a group's blended values out; Write puts blended values back.
struct IGroup {
  u32 flag;
  u32 count;
  void (*read)(const EnvValues&, float*);
  void (*write)(EnvValues*, const float*);
};

void IColorIn(float* out, const u8* color, u32 channels) {
  for (u32 i = 0; i < channels; ++i)
    out[i] = color[i];
}

// Rounds blended channels back to bytes; a channel at or above 255.5 means
// the weights did not sum to one.
void IColorOut(u8* color, const float* in, u32 channels) {
  ASSERTMSG(in[0] < 255.5f, "color.b < 255.5");
  ASSERTMSG(in[1] < 255.5f, "color.g < 255.5");
  ASSERTMSG(in[2] < 255.5f, "color.r < 255.5");
  if (channels == 4)
    ASSERTMSG(in[3] < 255.5f, "color.a < 255.5");
  for (u32 i = 0; i < channels; ++i)
    color[i] = u8(MathRoundToUnsigned(in[i]));
}

const IGroup BLENDED[] = {
    {ENV_OVERRIDE_BLOOM, 6,
     [](const EnvValues& v, float* f) {
       f[0] = v.bloom.amount, f[1] = v.bloom.rangeEnd, f[2] = v.bloom.rangeStart;
       IColorIn(f + 3, v.bloom.color, 3);
     },
     [](EnvValues* v, const float* f) {
       v->bloom.amount = f[0], v->bloom.rangeEnd = f[1], v->bloom.rangeStart = f[2];
       IColorOut(v->bloom.color, f + 3, 3);
     }},
    {ENV_OVERRIDE_FOG, 7,
     [](const EnvValues& v, float* f) {
       IColorIn(f, v.fog.color, 3);
       f[3] = v.fog.fogStart, f[4] = v.fog.fogEnd, f[5] = v.fog.hazeStart, f[6] = v.fog.hazeEnd;
     },
     [](EnvValues* v, const float* f) {
       IColorOut(v->fog.color, f, 3);
       v->fog.fogStart = f[3], v->fog.fogEnd = f[4], v->fog.hazeStart = f[5], v->fog.hazeEnd = f[6];
     }},
    {ENV_OVERRIDE_LIGHT, 8,
     [](const EnvValues& v, float* f) {
       IColorIn(f, v.light.secondaryColor, 3);
       f[3] = v.light.secondaryIntensity;
       IColorIn(f + 4, v.light.mainColor, 3);
       f[7] = v.light.mainIntensity;
     },
     [](EnvValues* v, const float* f) {
       IColorOut(v->light.secondaryColor, f, 3);
       v->light.secondaryIntensity = f[3];
       IColorOut(v->light.mainColor, f + 4, 3);
       v->light.mainIntensity = f[7];
     }},
    {ENV_OVERRIDE_SKY, 6,
     [](const EnvValues& v, float* f) {
       f[0] = v.sky.innerDomeScale, f[1] = v.sky.hazeOffset, f[2] = v.sky.hazeDistance;
       f[3] = v.sky.scrollSpeed[0], f[4] = v.sky.scrollSpeed[1], f[5] = v.sky.sunSize;
     },
     [](EnvValues* v, const float* f) {
       v->sky.innerDomeScale = f[0], v->sky.hazeOffset = f[1], v->sky.hazeDistance = f[2];
       v->sky.scrollSpeed[0] = f[3], v->sky.scrollSpeed[1] = f[4], v->sky.sunSize = f[5];
     }},
    {ENV_OVERRIDE_WATER, 17,
     [](const EnvValues& v, float* f) {
       std::memcpy(f, &v.water.waveAmplitude, 9 * sizeof(float));
       IColorIn(f + 9, v.water.absorptionColor, 4);
       IColorIn(f + 13, v.water.patternColor, 4);
     },
     [](EnvValues* v, const float* f) {
       std::memcpy(&v->water.waveAmplitude, f, 9 * sizeof(float));
       IColorOut(v->water.absorptionColor, f + 9, 4);
       IColorOut(v->water.patternColor, f + 13, 4);
     }},
    {ENV_OVERRIDE_WIND, 4,
     [](const EnvValues& v, float* f) {
       f[0] = v.wind.azimuth, f[1] = v.wind.elevation, f[2] = v.wind.gust, f[3] = v.wind.speed;
     },
     [](EnvValues* v, const float* f) {
       v->wind = {f[0], f[1], f[2], f[3]};
     }},
};
constexpr u32 BLENDED_GROUPS = sizeof(BLENDED) / sizeof(BLENDED[0]);
constexpr u32 MAX_GROUP_FLOATS = 17;

struct IAccum {
  float sum[MAX_GROUP_FLOATS] = {};
  float weight = 0.0f;
};

void IAccumAdd(IAccum* accum, const IGroup& group, const EnvValues& values, float w) {
  float f[MAX_GROUP_FLOATS];
  group.read(values, f);
  for (u32 i = 0; i < group.count; ++i)
    accum->sum[i] += w * f[i];
  accum->weight += w;
}

u32 IColorWord(const u8 bgr[3]) {
  return 0xFF000000u | (u32(bgr[2]) << 16) | (u32(bgr[1]) << 8) | bgr[0];
}

void ISendFog(const EnvValues& v, float scale) {
  if (GrDeviceExists())
    GrDeviceSetFog(nullptr, IColorWord(v.fog.color), v.fog.fogStart, v.fog.fogEnd * scale);
}

void ISendHaze(const EnvValues& v) {
  if (GrDeviceExists())
    GrDeviceSetHaze(nullptr, -v.fog.hazeStart, -v.fog.hazeEnd);
}

void IUpdateWind(MapEnvironment* env, const EnvWindGroup& wind, float seconds) {
  s_windClock += seconds;
  float g[3] = {std::sin(s_windClock * 3.223f + 0.1243123f), std::sin(s_windClock * 2.223f),
                0.0f};
  const float glen = g[0] * g[0] + g[1] * g[1];
  if (glen > 0.0f)
    MathVec3Scale(g, g, 1.0f / std::sqrt(glen));
  const float ce = std::cos(wind.elevation);
  const float d[3] = {std::cos(wind.azimuth) * ce, std::sin(wind.azimuth) * ce,
                      std::sin(wind.elevation)};
  std::memcpy(env->windBase, d, sizeof(d));
  float v[3];
  for (u32 i = 0; i < 3; ++i)
    v[i] = d[i] + wind.gust * (g[i] - d[i]);
  const float len = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // A gust exactly opposite the base direction cancels it: no wind this frame.
  const float scale = len > 0.0f ? wind.speed / std::sqrt(len) : 0.0f;
  MathVec3Scale(env->windVector, v, scale);
  // The models' clouds and cloths feel the wind.
  ModelSetReferencePoint({env->windVector[0], env->windVector[1], env->windVector[2]});
}

void ILightValues(const EnvValues& v, float elevation, EnvLightValues* out) {
  std::memcpy(out->secondaryColor, v.light.secondaryColor, 4);
  out->secondaryIntensity = v.light.secondaryIntensity;
  std::memcpy(out->mainColor, v.light.mainColor, 4);
  out->mainIntensity = v.light.mainIntensity;
  out->elevation = elevation;
}

// Whether the map rectangle gives a region grid the partition can hold. The
// rectangle comes from the map file, so a damaged one is refused here.
bool IRectFitsPartition(const float rect[4]) {
  const float cell = float(PARTITION_CELL_TILES) * PARTITION_TILE_SIZE;
  for (u32 axis = 0; axis < 2; ++axis) {
    const float cells = (rect[axis + 2] - rect[axis]) / cell;
    if (!std::isfinite(rect[axis]) || !std::isfinite(rect[axis + 2]) || !(cells >= 0.0f) ||
        !(cells < 255.5f))
      return false;
  }
  return true;
}

void ILogBadRect(const float rect[4]) {
  LogPrintfAnsi(2, "Environment map rectangle (%g, %g, %g, %g) gives no region grid",
                double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3]));
}

void IInit(MapEnvironment* env, const float mapRect[4]) {
  env->current = env->global.values;
  env->fogScaleInEffect = s_fogScale;
  env->windBase[0] = 1.0f, env->windBase[1] = 0.0f, env->windBase[2] = 0.0f;
  env->partition.m_entryOffset = s32(offsetof(EnvRecord, entry));
  EnvSkyInit(&env->sky, env, ENV_FAR_DISTANCE);
  EnvCloudsInit(&env->clouds, env, mapRect);
  EnvLightValues light;
  ILightValues(env->global.values, env->global.values.lightElevation, &light);
  // The global light zone's partition shares the region grid's limits: a
  // rectangle the grid refuses leaves the lights without one.
  const bool rectFits = IRectFitsPartition(mapRect);
  EnvLightSetup(&env->light, rectFits ? mapRect : nullptr, light);
  if (rectFits)
    env->partition.Create(mapRect, PARTITION_CELL_TILES);
  else
    ASSERTMSG(env->regions.Count() == 0, "regions need a region grid");
  for (u32 i = 0; i < env->regions.Count(); ++i) {
    EnvRecord* region = env->regions[i];
    region->index = s32(i);
    env->partition.InsertCircle(region, region->values.x, region->values.y,
                                std::sqrt(region->values.outerRadiusSq));
  }
  ISendFog(env->global.values, s_fogScale);
  ISendHaze(env->global.values);
}

// The record a tag names: a region of envArray, envGlobal for index -1, or
// null for an index outside the array.
EnvRecord* ITagRecord(MapEnvironment* env, const EnvTag& tag) {
  if (tag.index < 0)
    return &env->global;
  return u32(tag.index) < env->regions.Count() ? env->regions[u32(tag.index)] : nullptr;
}

// Ends a running display and gives envGlobal its own values back (the saved
// copy's name references pass to it).
void IStopFireworks(MapEnvironment* env) {
  if (!env->fireworks)
    return;
  EnvFireworksDestroy(env->fireworks);
  env->fireworks = nullptr;
  IReleaseNames(&env->global.values);
  env->global.values = env->savedGlobal;
  env->savedGlobal = EnvValues{};
}

}  // namespace

// --- names --------------------------------------------------------------------

const char16_t* EnvNameIntern(const char16_t* name) {
  if (!name || !*name)
    return nullptr;
  auto [it, added] = INames().try_emplace(std::u16string(name), 0u);
  ++it->second;
  return it->first.c_str();
}

void EnvNameRelease(const char16_t* name) {
  if (!name)
    return;
  INameTable& table = INames();
  auto it = table.find(std::u16string(name));
  ASSERTMSG(it != table.end(), "obj");
  if (--it->second == 0)
    table.erase(it);
}

u32 EnvNameRefCount(const char16_t* name) {
  if (!name)
    return 0;
  auto it = INames().find(std::u16string(name));
  return it == INames().end() ? 0 : it->second;
}

// --- lifecycle ------------------------------------------------------------------

const EnvValues& EnvDefaultValues() {
  static const EnvValues defaults = IMakeDefaults();
  return defaults;
}

MapEnvironment* EnvCreateDefault(const float mapRect[4]) {
  // Without regions nothing needs the grid: a bad rectangle is only logged.
  if (!IRectFitsPartition(mapRect))
    ILogBadRect(mapRect);
  auto* env = new MapEnvironment;
  env->global.values = EnvDefaultValues();
  IInit(env, mapRect);
  return env;
}

MapEnvironment* EnvCreate(const float mapRect[4], const EnvValues& global,
                          TArray<EnvRecord*>* regions, const TArray<EnvTag>& tags) {
  if (regions->Count() && !IRectFitsPartition(mapRect)) {
    ILogBadRect(mapRect);
    return nullptr;
  }
  auto* env = new MapEnvironment;
  env->global.values = global;
  env->global.values.flags = ENV_OVERRIDE_ALL;
  IAddRefNames(&env->global.values);
  for (u32 i = 0; i < regions->Count(); ++i) {
    EnvRecord* region = (*regions)[i];
    IAddRefNames(&region->values);
    env->regions.Push(region);
  }
  regions->Clear();
  for (u32 i = 0; i < tags.Count(); ++i) {
    EnvTag& tag = env->tags[tags[i].number];
    tag = tags[i];
    if (EnvRecord* record = ITagRecord(env, tag))
      record->tag = &tag;
  }
  IInit(env, mapRect);
  return env;
}

void EnvDestroy(MapEnvironment* env) {
  if (!env)
    return;
  IStopFireworks(env);
  if (env->partition.IsCreated())
    env->partition.RemoveAll();
  IReleaseNames(&env->global.values);
  for (u32 i = 0; i < env->regions.Count(); ++i) {
    IReleaseNames(&env->regions[i]->values);
    delete env->regions[i];
  }
  if (env->partition.IsCreated())
    env->partition.Destroy();
  EnvSkyDestroy(&env->sky);
  EnvLightDestroy(&env->light);
  EnvCloudsDestroy(&env->clouds);
  delete env;
  if (GrDeviceExists()) {
    GrDeviceSetFog(nullptr, 0, 0.0f, 0.0f);
    GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
  }
  PostProcResetEffects();
}

// --- weights and the frame --------------------------------------------------

bool EnvRegionWeight(const EnvRecord& region, float x, float y, float* weight) {
  const EnvValues& v = region.values;
  const u32 points = region.polygon.Count() / 2;
  if (points == 0) {
    const float d2 = (x - v.x) * (x - v.x) + (y - v.y) * (y - v.y);
    if (v.outerRadiusSq < d2)
      return false;
    *weight = d2 < v.innerRadiusSq ? 1.0f
                                   : (v.outerRadiusSq - d2) / (v.outerRadiusSq - v.innerRadiusSq);
    return true;
  }
  const auto* poly = reinterpret_cast<const float(*)[2]>(region.polygon.Ptr());
  const float p[2] = {x, y};
  if (!GridPointInPolygon(p, points, poly))
    return false;
  if (v.innerRadiusSq == 0.0f) {
    *weight = 1.0f;
    return true;
  }
  float nearest = MathDistSqToSegment2(p, poly[points - 1], poly[0]);
  for (u32 i = 0; i + 1 < points; ++i) {
    const float e = MathDistSqToSegment2(p, poly[i], poly[i + 1]);
    if (e < nearest)
      nearest = e;
  }
  *weight = std::min(nearest / v.innerRadiusSq, 1.0f);
  return true;
}

void EnvUpdate(MapEnvironment* env, float seconds, const float focus[3], const float viewDir[3]) {
  if (env->fireworks)
    EnvFireworksUpdate(env->fireworks, seconds, focus, viewDir);
  const EnvValues& global = env->global.values;
  const EnvRecord* bestCloud = &env->global;
  const EnvRecord* bestSky = &env->global;
  const EnvRecord* bestWater = &env->global;
  float bestCloudW = -1.0f, bestSkyW = -1.0f, bestWaterW = -1.0f;
  IAccum accum[BLENDED_GROUPS];
  EnvLayerList& skyLayers = env->sky.select;
  EnvLayerList& cloudLayers = env->clouds.layers;
  skyLayers.Clear();
  cloudLayers.Clear();
  float total = 0.0f;

  // Regions in the partition cells around the focus point, each once.
  const float box[4] = {focus[0], focus[1], focus[0] + FOCUS_QUERY_SIZE,
                        focus[1] + FOCUS_QUERY_SIZE};
  u32 cells[4] = {0, 0, 0, 0};
  if (env->partition.IsCreated()) {
    env->partition.GetTileRect(cells, box);
    env->partition.Query(cells);
  }
  const s32 stamp = s32(++env->queryStamp);
  for (u32 c = 0; c < env->partition.m_results.Count(); ++c) {
    PartitionCell* cell = env->partition.m_results[c];
    for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
      auto* region = static_cast<EnvRecord*>(tag->owner);
      if (region->entry.stamps[0] == stamp)
        continue;
      region->entry.stamps[0] = stamp;
      float w;
      if (!EnvRegionWeight(*region, focus[0], focus[1], &w))
        continue;
      if (region->tag && (region->tag->flags & ENV_TAG_INACTIVE))
        continue;
      const u32 flags = region->values.flags;
      if (w > bestCloudW && (flags & ENV_OVERRIDE_CLOUDS))
        bestCloud = region, bestCloudW = w;
      if (w > bestSkyW && (flags & ENV_OVERRIDE_SKY))
        bestSky = region, bestSkyW = w;
      if (w > bestWaterW && (flags & ENV_OVERRIDE_WATER))
        bestWater = region, bestWaterW = w;
      cloudLayers.Add((flags & ENV_OVERRIDE_CLOUDS) ? region->index : -1, w);
      skyLayers.Add((flags & ENV_OVERRIDE_SKY) ? region->index : -1, w);
      total += w;
      for (u32 g = 0; g < BLENDED_GROUPS; ++g)
        IAccumAdd(&accum[g], BLENDED[g], (flags & BLENDED[g].flag) ? region->values : global, w);
    }
  }
  for (EnvLayerList* layers : {&cloudLayers, &skyLayers}) {
    if (total >= 1.0f)
      layers->Scale(1.0f / total);
    else
      layers->Add(-1, 1.0f - total);
  }

  // The new settings: envGlobal's, the best regions' whole choices, then the
  // blended groups topped up with envGlobal's to a weight of at least one.
  EnvValues next = global;
  next.cloud = bestCloud->values.cloud;
  next.sky.sunTexture = bestSky->values.sky.sunTexture;
  const EnvWaterGroup& water = bestWater->values.water;
  next.water.kind = water.kind;
  next.water.flags = water.flags;
  next.water.height = water.height;
  next.water.patternFile = water.patternFile ? water.patternFile : global.water.patternFile;
  next.water.perturbationFile =
      water.perturbationFile ? water.perturbationFile : global.water.perturbationFile;
  for (u32 g = 0; g < BLENDED_GROUPS; ++g) {
    if (accum[g].weight < 1.0f)
      IAccumAdd(&accum[g], BLENDED[g], global, 1.0f - accum[g].weight);
    const float inv = 1.0f / accum[g].weight;
    for (u32 i = 0; i < BLENDED[g].count; ++i)
      accum[g].sum[i] *= inv;
    BLENDED[g].write(&next, accum[g].sum);
  }

  PostProcSetBloom(next.bloom.amount, 0);
  PostProcSetBloomColor(next.bloom.rangeStart, next.bloom.color, next.bloom.rangeEnd);
  PostProcUpdate(seconds);

  const EnvFogGroup& was = env->current.fog;
  if (s_fogScale != env->fogScaleInEffect || std::memcmp(next.fog.color, was.color, 3) != 0 ||
      next.fog.fogStart != was.fogStart || next.fog.fogEnd != was.fogEnd)
    ISendFog(next, s_fogScale);
  if (next.fog.hazeStart != was.hazeStart || next.fog.hazeEnd != was.hazeEnd)
    ISendHaze(next);

  if (next.wind.gust > 0.0f || std::memcmp(&next.wind, &env->current.wind, sizeof(next.wind)) != 0)
    IUpdateWind(env, next.wind, seconds);

  EnvCloudsUpdate(&env->clouds, seconds, env->windBase);

  EnvLightValues lightWas, lightNow;
  ILightValues(env->current, env->current.lightElevation, &lightWas);
  ILightValues(next, global.lightElevation, &lightNow);
  EnvLightUpdate(&env->light, viewDir, lightWas, lightNow);
  EnvSkyUpdate(&env->sky, seconds, env->current, next, env->light.direction);

  env->current = next;
  env->fogScaleInEffect = s_fogScale;
}

void EnvFade(MapEnvironment* env, u32 fromTag, u32 toTag, float /*seconds*/) {
  auto to = env->tags.find(toTag);
  if (to == env->tags.end()) {
    LogPrintfAnsi(2, "EnvFade() could not find tagged environment %u", toTag);
    return;
  }
  auto from = env->tags.find(fromTag);
  EnvRecord* dest = &env->global;
  if (from != env->tags.end() && from->second.index >= 0 &&
      u32(from->second.index) < env->regions.Count())
    dest = env->regions[u32(from->second.index)];
  EnvRecord* source = ITagRecord(env, to->second);
  // The settings must come from a region: a to tag naming envGlobal (or an
  // index outside the array) copies nothing.
  if (source && source != dest && to->second.index >= 0) {
    EnvValues copy = source->values;
    IAddRefNames(&copy);
    IReleaseNames(&dest->values);
    const size_t first = offsetof(EnvValues, cloud);
    std::memcpy(reinterpret_cast<u8*>(&dest->values) + first,
                reinterpret_cast<const u8*>(&copy) + first, sizeof(EnvValues) - first);
  }
  env->layersNeedRebuild = true;
  EnvCloudsInvalidate(&env->clouds);
  EnvSkyInvalidate(&env->sky);
}

void EnvRender(MapEnvironment* env, const float camera[3], TArray<HHandle>* list) {
  EnvCloudsRender(&env->clouds, camera, list);
  EnvSkyRender(&env->sky, env->current.sky, list);
  if (env->fireworks)
    EnvFireworksRender(env->fireworks, list);
}

void EnvFireworksStart(MapEnvironment* env, const char16_t* const textures[4],
                       const char16_t* skyTexture, const char16_t* sound, s32 palette) {
  if (env->fireworks)
    return;
  env->fireworks = EnvFireworksCreate(textures, sound, palette);
  env->savedGlobal = env->global.values;
  IAddRefNames(&env->savedGlobal);
  // The night look.
  EnvValues& g = env->global.values;
  g.bloom.amount = 0.6f;
  g.fog.color[0] = g.fog.color[1] = g.fog.color[2] = 0;
  const u8 secondary[3] = {118, 116, 105}, main[3] = {255, 127, 118};
  std::memcpy(g.light.secondaryColor, secondary, 3);
  g.light.secondaryIntensity = 0.2f;
  std::memcpy(g.light.mainColor, main, 3);
  g.light.mainIntensity = 0.896094f;
  g.sky.hazeDistance = 1.0f;
  g.sky.sunSize = 0.0f;
  EnvNameRelease(g.sky.textures[1]);
  EnvNameRelease(g.sky.textures[2]);
  g.sky.textures[1] = g.sky.textures[2] = nullptr;
  EnvSkyInvalidate(&env->sky);
  if (env->sky.setUp)
    EnvSkyPreloadTexture(&env->sky, skyTexture);
}

void EnvFireworksStop(MapEnvironment* env) {
  IStopFireworks(env);
  EnvSkyInvalidate(&env->sky);
}

bool EnvFireworksRunning(const MapEnvironment* env) {
  return env->fireworks != nullptr;
}

// --- queries ------------------------------------------------------------------

const EnvValues& EnvGetCurrentValues(const MapEnvironment* env) {
  return env->current;
}
const EnvValues& EnvGetGlobalValues(const MapEnvironment* env) {
  return env->global.values;
}
const EnvValues* EnvGetRecordValues(const MapEnvironment* env, s32 index) {
  if (index < 0)
    return &env->global.values;
  return u32(index) < env->regions.Count() ? &env->regions[u32(index)]->values : nullptr;
}
u32 EnvGetRegionCount(const MapEnvironment* env) {
  return env->regions.Count();
}
EnvSky* EnvGetSky(MapEnvironment* env) {
  return &env->sky;
}
EnvClouds* EnvGetClouds(MapEnvironment* env) {
  return &env->clouds;
}
void EnvSetTerrain(MapEnvironment* env, const ITerrain::CTerrain* terrain) {
  if (terrain)
    EnvCloudsBuildAlphaTextures(&env->clouds, terrain);
}
void EnvGetLightValues(const MapEnvironment* env, EnvLightValues* out) {
  ILightValues(env->current, env->current.lightElevation, out);
}
void EnvGetGlobalLightValues(const MapEnvironment* env, EnvLightValues* out) {
  ILightValues(env->global.values, env->global.values.lightElevation, out);
}
float EnvGetWaterLevel(const MapEnvironment* env) {
  return env->current.water.height;
}
u32 EnvGetWaterKind(const MapEnvironment* env) {
  return env->current.water.kind;
}
bool EnvGetWaterReflect(const MapEnvironment* env) {
  return env->waterReflect;
}
void EnvSetWaterReflect(MapEnvironment* env, bool reflect) {
  env->waterReflect = reflect;
}
u32 EnvGetWaterFlags(const MapEnvironment* env) {
  return env->current.water.flags;
}
float EnvGetWindStrength(const MapEnvironment* env) {
  return env->current.wind.speed / WIND_STRENGTH_DIVISOR;
}
void EnvGetWindVector(const MapEnvironment* env, float out[3]) {
  std::memcpy(out, env->windVector, sizeof(env->windVector));
}
void EnvGetClearColor(const MapEnvironment* env, u8 out[3]) {
  std::memcpy(out, env->current.fog.color, 3);
}
float EnvGetPropViewDistance(const MapEnvironment* env) {
  const float scale = env->fogScaleInEffect;
  return env->current.fog.fogEnd * (scale > 1.0f ? scale + 0.5f : scale);
}
void EnvGetLightDirection(const MapEnvironment* env, float out[3]) {
  std::memcpy(out, env->light.direction, sizeof(env->light.direction));
}
void EnvSelectLightZone(const MapEnvironment* env, u32 zone) {
  EnvLightSelectZone(env->light, zone);
}
bool EnvLayersNeedRebuild(const MapEnvironment* env) {
  return env->layersNeedRebuild;
}

void EnvSetFogScale(float scale) {
  s_fogScale = std::max(scale, 0.1f);
}
float EnvGetFogScale() {
  return s_fogScale;
}
