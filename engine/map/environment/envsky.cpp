#include "engine/map/environment/envsky.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/shaders/mapshaders.h"

namespace {

constexpr u32 SKY_LAYER = 4;
constexpr u32 SKY_MATERIAL_FLAGS = 448;
constexpr u32 SKY_SORT = 3;
constexpr u32 SUN_SORT = 4;
constexpr float NO_HAZE_SCALE = 100000000.0f;
constexpr u32 OUTER_SHADER_FLAGS = 192;
constexpr u32 INNER_SHADER_FLAGS = 449;
constexpr u32 INNER_SORT = 7;
constexpr u32 SHADER_STAGE_VALUE = 0x300;
constexpr u32 INNER_FRAME_BLEND = 11;

// The constants the sky programs name, in their registration order.
const char* const PROGRAM_CONSTANTS[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "skyCloudScroll1",
    "skyHazeScale",      "skyCloudScroll2",   "grFogColor",        "skyBlendWeights0",
};

struct IRing {
  float h, r, v;
};
constexpr IRing RINGS[ENV_SKY_RINGS] = {
    {0.0f, 1.0f, 1.0f},         {0.03125f, 1.0f, 0.96875f}, {0.0625f, 1.0f, 0.9375f},
    {0.125f, 1.0f, 0.875f},     {0.25f, 1.0f, 0.75f},       {1.0f, 1.0f, 0.25f},
    {1.0f, 0.5f, 0.125f},       {1.0f, 0.25f, 0.0625f},     {1.0f, 0.125f, 0.03125f},
    {1.0f, 0.0625f, 0.015625f}, {1.0f, 0.0f, 0.001953f},
};

u32 IGrey(float v) {
  const float g = std::max(255.0f * (1.0f - v) * (1.0f - v), 1.0f);
  const u32 grey = u32(g);
  return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

u32 ICaps() {
  return GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

// A model of one submodel, on the sky's layer, placed at the origin.
HHandle IModel(const EnvVertex* vertices, u32 vertexCount, u16* indices, u32 indexCount,
               HHandle material) {
  std::vector<EnvVertex> copy(vertices, vertices + vertexCount);
  HHandle geoset = GrGeosetCreate(vertexCount, ENV_VERTEX_FVF, copy.data(), indexCount, indices, 0);
  HHandle model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  GrModelSetLayer(model, SKY_LAYER);
  EnvPlaceModel(model, {0.0f, 0.0f, 0.0f});
  return model;
}

void ISetConstant(u32 id, float x, float y, float z, float w) {
  const float f[4] = {x, y, z, w};
  GrDeviceSetShaderConstantFloats(id, f);
}

const EnvSkyGroup& IGroupOf(const EnvSky& sky, s32 index) {
  const EnvValues* values = EnvGetRecordValues(sky.env, index);
  ASSERTMSG(values, "sky layer index");
  return values ? values->sky : EnvDefaultValues().sky;
}

// A texture the material takes: the placeholder for a missing name.
struct ITexture {
  HHandle handle;
  bool placeholder;
};

ITexture ITextureFor(EnvSky* sky, const char16_t* name, bool fromTable) {
  if (!name)
    return {HandleDuplicate(sky->placeholder), true};
  if (fromTable) {
    auto it = sky->textures.find(name);
    if (it != sky->textures.end())
      return {HandleDuplicate(it->second), false};
  }
  if (HHandle texture = GrTextureCreateFromFile(name, 0))
    return {texture, false};
  return {HandleDuplicate(sky->placeholder), true};
}

// The outer dome's shader material for one or two layers: the built-in
// material data, or the program material when the device takes programs;
// null when the program material does not validate.
HHandle IOuterShaderMaterial(const EnvSky& sky, u32 count, const ITexture* gradients,
                             const ITexture* scrolls) {
  HHandle textures[4];
  for (u32 i = 0; i < count; ++i) {
    textures[2 * i] = gradients[i].handle;
    textures[2 * i + 1] = scrolls[i].handle;
  }
  const u32 n = 2 * count;
  if (!(ICaps() & ENV_SKY_PROGRAM_CAPS)) {
    const MapShaderData data =
        MapShaderSkyMaterial(count == 1 ? MAP_SHADER_SKY_OUTER1 : MAP_SHADER_SKY_OUTER2);
    return GrMaterialCreateFromData(data.size, data.bytes, n, textures, 0, nullptr,
                                    OUTER_SHADER_FLAGS);
  }
  const u32 values[4] = {SHADER_STAGE_VALUE, SHADER_STAGE_VALUE, SHADER_STAGE_VALUE,
                         SHADER_STAGE_VALUE};
  const u32 blend = 0;
  HHandle material = GrMaterialCreateProgram(1, &sky.pixelPrograms[count - 1],
                                             &sky.vertexPrograms[0], &n, textures, values,
                                             nullptr, nullptr, &blend, OUTER_SHADER_FLAGS,
                                             SKY_SORT);
  if (material && GrDeviceExists() && !GrDeviceValidateMaterial(nullptr, material)) {
    HandleClose(material);
    material = nullptr;
  }
  return material;
}

// The inner dome's material: built-in material data, or the program
// material when the device takes programs.
HHandle IInnerMaterial(const EnvSky& sky, u32 count, const ITexture* inner) {
  HHandle textures[2] = {inner[0].handle, count == 2 ? inner[1].handle : nullptr};
  if (!(ICaps() & ENV_SKY_PROGRAM_CAPS)) {
    const MapShaderData data =
        MapShaderSkyMaterial(count == 1 ? MAP_SHADER_SKY_INNER1 : MAP_SHADER_SKY_INNER2);
    return GrMaterialCreateFromData(data.size, data.bytes, count, textures, 0, nullptr,
                                    INNER_SHADER_FLAGS);
  }
  const u32 values[2] = {SHADER_STAGE_VALUE, SHADER_STAGE_VALUE};
  const u32 blend = INNER_FRAME_BLEND;
  return GrMaterialCreateProgram(1, &sky.pixelPrograms[1 + count], &sky.vertexPrograms[1], &count,
                                 textures, values, nullptr, nullptr, &blend, INNER_SHADER_FLAGS,
                                 INNER_SORT);
}

// The outer dome's fixed-stage material for one or two layers.
HHandle IOuterMaterial(u32 count, const ITexture* gradients, const ITexture* scrolls) {
  ASSERTMSG(count && gradients[0].handle, "ramps[0]");
  HHandle textures[4];
  u32 ops[4], flags[4];
  s32 transforms[4] = {-1, 0, -1, 0};
  u32 layers;
  const s32* transform = nullptr;
  if (count == 1 && scrolls[0].placeholder) {
    textures[0] = gradients[0].handle, ops[0] = 0, flags[0] = 0x300;
    layers = 1;
  } else if (count == 1) {
    textures[0] = gradients[0].handle, ops[0] = 0, flags[0] = 0x300;
    textures[1] = scrolls[0].handle, ops[1] = 7, flags[1] = 0xB00;
    layers = 2;
  } else if (scrolls[0].placeholder && scrolls[1].placeholder) {
    textures[0] = gradients[0].handle, ops[0] = 0, flags[0] = 0x300;
    textures[1] = gradients[1].handle, ops[1] = 7, flags[1] = 0x312;
    layers = 2;
  } else {
    textures[0] = gradients[0].handle, ops[0] = 0, flags[0] = 0x300;
    textures[1] = scrolls[0].handle, ops[1] = 7, flags[1] = 0xB00;
    textures[2] = gradients[1].handle, ops[2] = 7, flags[2] = 0x312;
    textures[3] = scrolls[1].handle, ops[3] = 7, flags[3] = 0xB12;
    layers = 4;
    transform = transforms;
  }
  return GrMaterialCreate(layers, textures, ops, flags, nullptr, transform, SKY_MATERIAL_FLAGS,
                          SKY_SORT);
}

void IBuildMaterials(EnvSky* sky) {
  const u32 count = u32(sky->select.entries.size());
  ASSERTMSG(count, "m_selectArray.Count()");
  ASSERTMSG(count <= ENV_MAX_LAYERS, "m_selectArray.Count() <= MAX_LAYERS");
  if (!count || count > ENV_MAX_LAYERS)
    return;
  ITexture gradients[ENV_MAX_LAYERS], scrolls[ENV_MAX_LAYERS], inner[ENV_MAX_LAYERS];
  sky->innerDome = false;
  for (u32 i = 0; i < count; ++i) {
    const EnvSkyGroup& group = IGroupOf(*sky, sky->select.entries[i].index);
    gradients[i] = ITextureFor(sky, group.textures[0], true);
    scrolls[i] = ITextureFor(sky, group.textures[1], false);
    inner[i] = ITextureFor(sky, group.textures[2], false);
    sky->innerDome |= group.textures[2] != nullptr;
  }
  HHandle outer = sky->useShaders ? IOuterShaderMaterial(*sky, count, gradients, scrolls) : nullptr;
  if (!outer)
    outer = IOuterMaterial(count, gradients, scrolls);
  if (outer)
    GrModelSetMaterial(sky->domes[0], outer);
  EnvCloseHandle(&outer);
  if (sky->domes[1]) {
    ASSERTMSG(sky->useShaders, "m_useShaders");
    HHandle innerMaterial = IInnerMaterial(*sky, count, inner);
    if (innerMaterial)
      GrModelSetMaterial(sky->domes[1], innerMaterial);
    EnvCloseHandle(&innerMaterial);
  }
  for (u32 i = 0; i < count; ++i) {
    HandleClose(gradients[i].handle);
    HandleClose(scrolls[i].handle);
    HandleClose(inner[i].handle);
  }
}

void IBuildSun(EnvSky* sky, const EnvSkyGroup& group, const float lightDir[3]) {
  EnvCloseHandle(&sky->sun);
  if (!group.sunTexture || group.sunSize == 0.0f)
    return;
  const float s = group.sunSize * ENV_SUN_SIZE_SCALE;
  const float toSun[3] = {-lightDir[0], -lightDir[1], -lightDir[2]};
  EnvVertex vertices[4];
  u16 indices[6];
  EnvSkyBuildSunQuad(toSun, sky->domeRadius, s, s, vertices, indices);
  HHandle texture = GrTextureCreateFromFile(group.sunTexture, 0);
  if (!texture)
    return;
  const u32 op = 7, flags = 0x180;
  HHandle material =
      GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, SKY_MATERIAL_FLAGS, SUN_SORT);
  HandleClose(texture);
  if (!material)
    return;
  sky->sun = IModel(vertices, 4, indices, 6, material);
  HandleClose(material);
}

void IPreloadAll(EnvSky* sky) {
  ASSERTMSG(sky->env, "m_env");
  EnvSkyPreloadTexture(sky, EnvGetGlobalValues(sky->env).sky.textures[0]);
  for (u32 i = 0; i < EnvGetRegionCount(sky->env); ++i) {
    const EnvValues* region = EnvGetRecordValues(sky->env, s32(i));
    if (region->flags & ENV_OVERRIDE_SKY)
      EnvSkyPreloadTexture(sky, region->sky.textures[0]);
  }
}

void ISetup(EnvSky* sky, const EnvValues& now, const float lightDir[3]) {
  ASSERTMSG(sky->farDist != 0.0f, "m_farDist != 0");
  sky->domeRadius = sky->farDist;
  sky->setUp = true;
  const u32 zero = 0;
  sky->placeholder = GrTextureCreateColor(&zero);
  sky->useShaders = (ICaps() & ENV_SKY_SHADER_CAPS) == ENV_SKY_SHADER_CAPS;

  std::vector<EnvVertex> vertices(ENV_SKY_DOME_VERTICES);
  std::vector<u16> indices(ENV_SKY_DOME_INDICES);
  EnvSkyBuildDome(sky->domeRadius, vertices.data(), indices.data());
  const u32 domes = sky->useShaders ? 2 : 1;
  for (u32 i = 0; i < domes; ++i) {
    HHandle material = GrMaterialCreateColor(&zero);
    sky->domes[i] = IModel(vertices.data(), ENV_SKY_DOME_VERTICES, indices.data(),
                           ENV_SKY_DOME_INDICES, material);
    HandleClose(material);
  }
  if (sky->useShaders) {
    const MapShaderProgram programs[6] = {MAP_SHADER_SKY_OUTER_VS,  MAP_SHADER_SKY_INNER_VS,
                                          MAP_SHADER_SKY_OUTER1_PS, MAP_SHADER_SKY_OUTER2_PS,
                                          MAP_SHADER_SKY_INNER1_PS, MAP_SHADER_SKY_INNER2_PS};
    for (u32 i = 0; i < 6; ++i) {
      const MapShaderData data = MapShaderProgramData(programs[i]);
      HHandle* slot = i < 2 ? &sky->vertexPrograms[i] : &sky->pixelPrograms[i - 2];
      *slot = GrMaterialProgramCreate(i < 2 ? GR_PROGRAM_VERTEX : GR_PROGRAM_PIXEL, data.size,
                                      data.bytes, 8, PROGRAM_CONSTANTS);
    }
  }
  if (sky->useShaders) {
    sky->hazeConst = GrMaterialConstRegister1("skyHazeScale");
    sky->blendConst[0] = GrMaterialConstRegister1("skyBlendWeights0");
    sky->blendConst[1] = GrMaterialConstRegister1("skyBlendWeights1");
    sky->scrollConst[0] = GrMaterialConstRegister1("skyCloudScroll1");
    sky->scrollConst[1] = GrMaterialConstRegister1("skyCloudScroll2");
  }
  IBuildSun(sky, now.sky, lightDir);
  IPreloadAll(sky);
}

float IScroll(float phase) {
  return std::fmod(phase / MATH_TWO_PI, 1.0f);
}

}  // namespace

void EnvSkyBuildDome(float radius, EnvVertex* vertices, u16* indices) {
  for (u32 i = 0; i < ENV_SKY_RINGS; ++i) {
    const IRing& ring = RINGS[i];
    for (u32 k = 0; k < ENV_SKY_RING_VERTICES; ++k) {
      const float t = float(k) / float(ENV_SKY_RING_VERTICES - 1);
      const float angle = t * MATH_TWO_PI;
      vertices[i * ENV_SKY_RING_VERTICES + k] = {std::cos(angle) * ring.r * radius,
                                                 std::sin(angle) * ring.r * radius,
                                                 -(ring.h * radius),
                                                 IGrey(ring.v),
                                                 1.0f - t,
                                                 ring.v};
    }
  }
  u16* out = indices;
  for (u32 i = 0; i + 1 < ENV_SKY_RINGS; ++i) {
    const u32 a = ENV_SKY_RING_VERTICES * i, b = ENV_SKY_RING_VERTICES * (i + 1);
    for (u32 k = 0; k + 1 < ENV_SKY_RING_VERTICES; ++k) {
      const u16 tri[6] = {u16(a + k), u16(b + k + 1), u16(a + k + 1),
                          u16(a + k), u16(b + k),     u16(b + k + 1)};
      std::memcpy(out, tri, sizeof(tri));
      out += 6;
    }
  }
}

void EnvSkyBuildSunQuad(const float dir[3], float distance, float s, float t, EnvVertex vertices[4],
                        u16 indices[6]) {
  const float c[3] = {dir[0] * distance, dir[1] * distance, dir[2] * distance};
  // A = d x (0, 0, 1), B = d x A. A sun straight overhead or underfoot has
  // no such A: the quad then spans x and y.
  float a[3] = {dir[1], -dir[0], 0.0f};
  const float aLen = std::sqrt(a[0] * a[0] + a[1] * a[1]);
  if (aLen > 0.0f) {
    a[0] /= aLen, a[1] /= aLen;
  } else {
    a[0] = 1.0f, a[1] = 0.0f;
  }
  float b[3] = {dir[1] * a[2] - dir[2] * a[1], dir[2] * a[0] - dir[0] * a[2],
                dir[0] * a[1] - dir[1] * a[0]};
  const float bLen = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (bLen > 0.0f)
    b[0] /= bLen, b[1] /= bLen, b[2] /= bLen;
  const float signs[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (u32 i = 0; i < 4; ++i) {
    const float sa = signs[i][0] * s, tb = signs[i][1] * t;
    vertices[i] = {c[0] + sa * a[0] + tb * b[0],
                   c[1] + sa * a[1] + tb * b[1],
                   c[2] + sa * a[2] + tb * b[2],
                   0xFFFFFFFFu,
                   uvs[i][0],
                   uvs[i][1]};
  }
  const u16 order[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(indices, order, sizeof(order));
}

void EnvSkyInit(EnvSky* sky, MapEnvironment* env, float farDist) {
  sky->env = env;
  sky->farDist = farDist;
}

void EnvSkyDestroy(EnvSky* sky) {
  for (auto& [name, texture] : sky->textures)
    HandleClose(texture);
  sky->textures.clear();
  EnvCloseHandle(&sky->domes[0]);
  EnvCloseHandle(&sky->domes[1]);
  EnvCloseHandle(&sky->sun);
  EnvCloseHandle(&sky->placeholder);
  for (HHandle& program : sky->vertexPrograms)
    EnvCloseHandle(&program);
  for (HHandle& program : sky->pixelPrograms)
    EnvCloseHandle(&program);
  sky->setUp = false;
}

void EnvSkyInvalidate(EnvSky* sky) {
  sky->signature = ENV_LAYERS_REBUILD;
}

void EnvSkyPreloadTexture(EnvSky* sky, const char16_t* name) {
  if (!name || sky->textures.count(name))
    return;
  ASSERTMSG(sky->placeholder, "m_placeHolderTexture");
  HHandle texture = nullptr;
  if (sky->useShaders) {
    texture = GrTextureCreateFromFile(name, 0);
  } else {
    u8** bits = nullptr;
    GrPixelFormat format;
    Coord2u dims;
    u32 levels = 0;
    if (GrImageReadFile(name, &bits, nullptr, &format, &dims, &levels)) {
      u8** converted = GrImageAlloc(GR_FORMAT_RGB_565, dims, levels, nullptr);
      GrImageConvert(converted, nullptr, GR_FORMAT_RGB_565, bits, nullptr, format, dims, levels, 0);
      GrImageFree(bits);
      texture = GrTextureCreate(converted, GR_FORMAT_RGB_565, dims, levels, 1);
    }
  }
  sky->textures.emplace(name, texture ? texture : HandleDuplicate(sky->placeholder));
}

void EnvSkyUpdate(EnvSky* sky, float dt, const EnvValues& was, const EnvValues& now,
                  const float lightDir[3]) {
  if (!sky->setUp)
    ISetup(sky, now, lightDir);
  else if (now.sky.sunSize != was.sky.sunSize || now.sky.sunTexture != was.sky.sunTexture ||
           now.lightElevation != was.lightElevation)
    IBuildSun(sky, now.sky, lightDir);

  ASSERTMSG(!sky->select.entries.empty(), "m_selectArray.Count()");
  sky->select.KeepHeaviest();
  const s32 signature = sky->select.Signature();
  if (signature != sky->signature) {
    IBuildMaterials(sky);
    sky->signature = signature;
  }
  if (sky->select.entries.size() == 2) {
    const float w0 = sky->select.entries[0].weight;
    if (!sky->useShaders) {
      const u32 k = 255u - u32(std::floor(w0 * 255.0f));
      const u32 colour = k * 0x01010101u;
      GrModelSetColor(sky->domes[0], &colour);
    } else {
      ISetConstant(sky->blendConst[0], 0, 0, 0, w0);
      ISetConstant(sky->blendConst[1], 0, 0, 0, sky->select.entries[1].weight);
    }
  }
  sky->phase[0] += was.sky.scrollSpeed[0] * dt * ENV_SKY_SCROLL_RATE;
  sky->phase[1] += was.sky.scrollSpeed[1] * dt * ENV_SKY_SCROLL_RATE;
}

void EnvSkyRender(EnvSky* sky, const EnvSkyGroup& group, TArray<HHandle>* list) {
  if (!sky->setUp)
    return;
  if (sky->useShaders) {
    const float haze = group.hazeDistance == 0.0f
                           ? NO_HAZE_SCALE
                           : 1.0f / (group.hazeDistance * group.hazeDistance);
    ISetConstant(sky->hazeConst, haze, -group.hazeOffset, 0, 0);
    ISetConstant(sky->scrollConst[0], IScroll(sky->phase[0]), 0, 0, 0);
    if (sky->innerDome)
      ISetConstant(sky->scrollConst[1], IScroll(sky->phase[1]), 0, 0, 0);
  } else {
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {IScroll(sky->phase[0]), 0.0f, 0.0f});
    GrModelSetTextureTransform(sky->domes[0], 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  }
  list->Push(sky->domes[0]);
  if (sky->domes[1] && sky->innerDome) {
    const float scale = std::min(group.innerDomeScale, ENV_SKY_INNER_DOME_MAX) * 0.5f + 0.5f;
    EnvPlaceModel(sky->domes[1], {0.0f, 0.0f, 0.0f}, scale);
    list->Push(sky->domes[1]);
  }
  if (sky->sun)
    list->Push(sky->sun);
}
