// The water's objects on the graphics device: the generated and loaded
// textures, the reflection render target, the materials of the five
// techniques, the programs, the disc model and its per-frame transforms,
// colours and constants, and the reflection drawing.
//
// Every texture reads the camera-space position (texture array -1) through
// one of the model's texture transforms, which carry it back into the world
// with the inverse view: 0 the pattern, 1 the reflection projection (a
// projective mapping of the screen onto the reflection target), 2 the noise
// or perturbation, 3 the highlight.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtrans.h"
#include "engine/map/shaders/mapshaders.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/water/mapwatergr.h"

namespace {

constexpr u32 WATER_SORT = 5;
constexpr u32 WATER_LAYER = 7;
constexpr u32 GENERATED_SIDE = 256;
constexpr u32 FRESNEL_ROWS = 4;
constexpr u32 NOISE_COLOUR = 0xFF808080;
constexpr u32 PATTERN_COLOUR = 0xFF000000;
constexpr u32 ADD_BLEND = 3;  // the frame blend of the highlight pass
// Layer flags: read through the model's texture transform (in 3-D: the
// camera-space position is three coordinates), divided by w.
constexpr u32 TRANSFORM_3D = 0x800000;
constexpr u32 TRANSFORMED = GR_TEXFLAG_TRANSFORM | TRANSFORM_3D;
constexpr u32 PROJECTED = TRANSFORMED | GR_TEXFLAG_PROJECTED;
constexpr s32 CAMERA_SPACE = -1;  // texture array: the camera-space position
// Texture ops (see the graphics core's stages).
constexpr u32 OP_BLEND_ALPHA = 7;
constexpr u32 OP_MODULATE_2X = 14;
constexpr u32 OP_BUMP = 23;
// The model's texture transforms.
constexpr u32 TT_PATTERN = 0, TT_REFLECTION = 1, TT_NOISE = 2, TT_HIGHLIGHT = 3;

// The constants the water programs name, in their registration order.
const char* const PROGRAM_CONSTANTS[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
    "grWorldViewT0",     "grWorldViewT1",     "grWorldViewT2",     "grZhot",
    "grTexTrans0T0",     "grTexTrans0T1",     "grTexTrans1T0",     "grTexTrans1T1",
    "grTexTrans1T2",     "grTexTrans3T0",     "grTexTrans3T1",     "grWorldT0",
    "grWorldT1",         "grWorldT2",         "grCamera",          "waterFresnel",
    "waterPattern",      "waterAbsorption",   "grFogColor",        "grOne",
    "waterSpecularColor",
};
constexpr u32 PROGRAM_CONSTANT_COUNT = sizeof(PROGRAM_CONSTANTS) / sizeof(PROGRAM_CONSTANTS[0]);
static_assert(PROGRAM_CONSTANT_COUNT == 25);


u32 IColourWord(const u8 bgra[4]) {
  return u32(bgra[0]) | u32(bgra[1]) << 8 | u32(bgra[2]) << 16 | u32(bgra[3]) << 24;
}

HHandle ISolid(u32 colour, u32 flags = 0) {
  return GrTextureCreateColorEx(&colour, flags);
}

// A generated texture of all levels; fill(level bits, w, h, level) writes
// one level.
template <class Fill>
HHandle IGenerated(GrPixelFormat format, const Coord2u& dims, Fill fill) {
  const u32 levels = ImgCalcLevelCount(dims);
  u8** bits = GrImageAlloc(format, dims, levels, nullptr);
  if (!bits)
    return nullptr;
  for (u32 level = 0; level < levels; ++level) {
    const Coord2u d = ImgCalcLevelDims(dims, level);
    fill(bits[level], d.x, d.y, level);
  }
  return GrTextureCreate(bits, format, dims, levels,
                         GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_FORCE_MIP_LEVELS);
}

HHandle IFileOr(const TArray<char16_t>& name, u32 colour) {
  if (name.Count() > 1 && name[0])
    return GrTextureCreateFromFile(name.Ptr(), 0);
  return ISolid(colour);
}

HHandle IPerturbationTexture() {
  return IGenerated(GR_FORMAT_VU_88, {GENERATED_SIDE, GENERATED_SIDE},
                    [](u8* bits, u32 w, u32 h, u32 level) {
                      const float e = std::pow(0.75f, float(level));
                      for (u32 y = 0; y < h; ++y)
                        for (u32 x = 0; x < w; ++x) {
                          s8 du, dv;
                          MapWaterPerturbationTexel(x, y, w, h, e, &du, &dv);
                          bits[2 * (y * w + x)] = u8(du);
                          bits[2 * (y * w + x) + 1] = u8(dv);
                        }
                    });
}


void IRegisterConstants(MapWaterResources* res) {
  if (res->constantsRegistered)
    return;
  res->constAbsorption = GrMaterialConstRegister1("waterAbsorption");
  res->constFresnel = GrMaterialConstRegister1("waterFresnel");
  res->constPattern = GrMaterialConstRegister1("waterPattern");
  res->constSpecular = GrMaterialConstRegister1("waterSpecularColor");
  res->constantsRegistered = true;
}

HHandle IProgram(MapShaderProgram which, u32 kind) {
  const MapShaderData data = MapShaderProgramData(which);
  return GrMaterialProgramCreate(kind, data.size, data.bytes, PROGRAM_CONSTANT_COUNT,
                                 PROGRAM_CONSTANTS);
}

// One fixed-function stage of an explicit pass.
struct IStage {
  HHandle texture;
  u32 colorOp, alphaOp;
  u32 args;  // arguments: the texture's colour and alpha, then what else
  u32 flags;
  s32 transform;
};

// Stage arguments: the texture's colour and alpha against what is below;
// against the constant colour (the submodel colour) instead. The diffuse
// would be the lighting of the disc's normals, opaque and black without
// lights.
constexpr u32 ARGS_TEXTURE = 0x3;
constexpr u32 ARGS_TEXTURE_CONSTANT = 0x3 | 0x100 | 0x200;
constexpr u32 OP_SELECT = 0, OP_MODULATE = 13, OP_KEEP_ALPHA = 16;
constexpr u32 FRAME_REPLACE = 0, FRAME_BLEND = 7;

// The surface's stages in a first pass that replaces the frame (none for
// technique 0), then the pattern, tinted and thinned by the submodel colour
// (the pattern colour), blended over it in a pass of its own. Every stage
// reads the camera-space position.
HHandle IPasses(HHandle pattern, std::initializer_list<IStage> surface) {
  std::vector<IStage> stages(surface);
  stages.push_back(
      {pattern, OP_MODULATE, OP_MODULATE, ARGS_TEXTURE_CONSTANT, TRANSFORMED, TT_PATTERN});
  const u32 n = u32(stages.size());
  std::vector<HHandle> textures(n);
  std::vector<u32> colorOps(n), alphaOps(n), args(n), flags(n);
  std::vector<s32> arrays(n, CAMERA_SPACE), transforms(n);
  for (u32 i = 0; i < n; ++i) {
    textures[i] = stages[i].texture;
    colorOps[i] = stages[i].colorOp;
    alphaOps[i] = stages[i].alphaOp;
    args[i] = stages[i].args;
    flags[i] = stages[i].flags;
    transforms[i] = stages[i].transform;
  }
  const u32 passes = n > 1 ? 2 : 1;
  const u32 frame[2] = {n > 1 ? FRAME_REPLACE : FRAME_BLEND, FRAME_BLEND};
  const u32 counts[2] = {n > 1 ? n - 1 : 1, 1};
  return GrMaterialCreatePasses(passes, frame, counts, n, args.data(), textures.data(),
                                colorOps.data(), alphaOps.data(), flags.data(), arrays.data(),
                                transforms.data(), 0, WATER_SORT);
}

HHandle IMaterial(const MapWaterResources& r, u32 technique, u32 layer, u32 caps) {
  switch (technique) {
    case 0:
      return IPasses(r.pattern, {});
    case 1:
      // The reflection, the absorption colour over it by its alpha,
      // brightened or darkened by noise layer i.
      return IPasses(r.pattern,
                     {{r.reflection, OP_SELECT, OP_SELECT, ARGS_TEXTURE, PROJECTED, TT_REFLECTION},
                      {r.colour, OP_BLEND_ALPHA, OP_KEEP_ALPHA, ARGS_TEXTURE, 0, -1},
                      {r.noise[layer], OP_MODULATE_2X, OP_KEEP_ALPHA, ARGS_TEXTURE, TRANSFORMED,
                       TT_NOISE}});
    case 2:
      // The perturbation bends the reflection's lookup; the colour goes
      // over it by its alpha.
      return IPasses(r.pattern,
                     {{r.perturbation, OP_BUMP, OP_BUMP, ARGS_TEXTURE, TRANSFORMED, TT_NOISE},
                      {r.reflection, OP_SELECT, OP_SELECT, ARGS_TEXTURE, PROJECTED, TT_REFLECTION},
                      {r.colour, OP_BLEND_ALPHA, OP_KEEP_ALPHA, ARGS_TEXTURE, 0, -1}});
    case 3:
    case 4: {
      if (caps & MAP_WATER_CAP_SHADERS) {
        const HHandle textures[7] = {r.perturbation, r.reflection, r.fresnel, r.pattern,
                                     r.perturbation, r.specular,   r.fresnel};
        const u32 counts[2] = {4, 3};
        const u32 blends[2] = {FRAME_REPLACE, ADD_BLEND};
        return GrMaterialCreateProgram(technique == 4 ? 2 : 1, r.pixelProgram, r.vertexProgram,
                                       counts, textures, nullptr, nullptr, nullptr, blends, 0,
                                       WATER_SORT);
      }
      const MapShaderData data = MapShaderWaterMaterial();
      const HHandle textures[4] = {r.perturbation, r.reflection, r.fresnel, r.pattern};
      const u32 transforms[4] = {TT_NOISE, TT_REFLECTION, TT_PATTERN, TT_PATTERN};
      return GrMaterialCreateFromData(data.size, data.bytes, 4, textures, 4, transforms, 0);
    }
    default:
      ASSERTMSG(false, "No valid case for switch variable 'm_technique'");
      return nullptr;
  }
}

// Loads the camera-space-to-texture mapping that ends in the world: the
// given translation and uniform scale after the inverse view.
void IWorldMapping(float tx, float ty, float scale) {
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  if (tx != 0.0f || ty != 0.0f)
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {tx, ty, 0.0f});
  GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, scale);
  GrTransformMultiplyViewInverse(GR_TRANSFORM_TEXTURE);
}

// The screen's view rectangle (x / z, y / z) onto the texture's unit square,
// upside down: the bottom of the view (y / z = -t) onto the target's top
// row (v = 0). The reflection was drawn by an upright camera below the
// surface, which sees a point of the surface mirrored about the screen's
// middle. z is the homogeneous term of the projective map.
void IScreenMapping(const float offset[2], const float scale[2]) {
  float t[2];
  GrTransformGetFieldOfViewTangents(t);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformMapRect(GR_TRANSFORM_TEXTURE, {-t[0], -t[1], t[0], t[1]}, {0.0f, 0.0f, 1.0f, 1.0f},
                     offset, scale, true);
}

void IHighlight(const MapWater* water, const float viewPoint[3], const float lightDir[3],
                const MapWaterParams& params) {
  if (!(params.specularSize > 0.0f))
    return;
  const float r = water->radius, level = water->level;
  Coord3f sun{viewPoint[0] - r * lightDir[0], viewPoint[1] - r * lightDir[1],
              viewPoint[2] - r * lightDir[2]};
  sun.z = level - (sun.z - level);
  GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &sun);
  float p[1][4] = {{sun.x, sun.y, sun.z, 1.0f}};
  GrTransformProjectPoints(1, p);
  if (p[0][3] == 0.0f)
    return;
  const float px = p[0][0] / p[0][3], py = p[0][1] / p[0][3];
  const float k = 1.0f / (2.0f * params.specularSize);
  const float offset[2] = {-0.5f * k * px, -0.5f * k * py};
  const float scale[2] = {k, k};
  IScreenMapping(offset, scale);
  GrModelSetTextureTransform(water->res.model, TT_HIGHLIGHT);
}

}  // namespace

void MapWaterGrRelease(MapWater* water) {
  MapWaterResources& r = water->res;
  EnvCloseHandle(&r.model);
  for (HHandle& m : r.material)
    EnvCloseHandle(&m);
  for (HHandle& n : r.noise)
    EnvCloseHandle(&n);
  EnvCloseHandle(&r.colour);
  EnvCloseHandle(&r.fresnel);
  EnvCloseHandle(&r.pattern);
  EnvCloseHandle(&r.perturbation);
  EnvCloseHandle(&r.reflection);
  EnvCloseHandle(&r.specular);
  r.reflectionDims[0] = r.reflectionDims[1] = 0;
}

void MapWaterGrDestroy(MapWater* water) {
  MapWaterGrRelease(water);
  for (u32 i = 0; i < 2; ++i) {
    EnvCloseHandle(&water->res.vertexProgram[i]);
    EnvCloseHandle(&water->res.pixelProgram[i]);
  }
}

void MapWaterGrCreateTextures(MapWater* water) {
  MapWaterResources& r = water->res;
  ASSERTMSG(!r.colour && !r.fresnel && !r.pattern && !r.perturbation, "!m_textureFresnel");
  r.colour = ISolid(IColourWord(water->colour), GR_TEXTURE_ENABLE_MODIFICATION);
  r.fresnel = IGenerated(GR_FORMAT_A_8, {GENERATED_SIDE, FRESNEL_ROWS},
                         [](u8* bits, u32 w, u32 h, u32) {
                           for (u32 y = 0; y < h; ++y)
                             for (u32 x = 0; x < w; ++x)
                               bits[y * w + x] = MapWaterFresnelTexel(x, w);
                         });
  const char16_t* name = water->noiseNames.Count() ? water->noiseNames.Ptr() : nullptr;
  for (u32 layer = 0; layer < MAP_WATER_LAYERS; ++layer) {
    ASSERTMSG(!r.noise[layer], "!m_textureNoise[layer]");
    if (name && *name) {
      r.noise[layer] = GrTextureCreateFromFile(name, 0);
      name += std::char_traits<char16_t>::length(name) + 1;
    } else {
      r.noise[layer] = ISolid(NOISE_COLOUR);
    }
  }
  r.pattern = IFileOr(water->patternName, PATTERN_COLOUR);
  if (water->perturbationName.Count() > 1 && water->perturbationName[0])
    r.perturbation = GrTextureCreateFromFile(water->perturbationName.Ptr(), 0);
  else
    r.perturbation = IPerturbationTexture();
}

void MapWaterGrCreateExtras(MapWater* water) {
  MapWaterResources& r = water->res;
  ASSERTMSG(!r.specular, "!m_textureSpecular");
  r.specular = IGenerated(GR_FORMAT_L_8, {GENERATED_SIDE, GENERATED_SIDE},
                          [](u8* bits, u32 w, u32 h, u32) {
                            for (u32 y = 0; y < h; ++y)
                              for (u32 x = 0; x < w; ++x)
                                bits[y * w + x] = MapWaterSpecularTexel(x, y, w, h);
                          });
  IRegisterConstants(&r);
  if (!r.pixelProgram[0]) {
    r.vertexProgram[0] = IProgram(MAP_SHADER_WATER1_VS, GR_PROGRAM_VERTEX);
    r.pixelProgram[0] = IProgram(MAP_SHADER_WATER1_PS, GR_PROGRAM_PIXEL);
    r.vertexProgram[1] = IProgram(MAP_SHADER_WATER2_VS, GR_PROGRAM_VERTEX);
    r.pixelProgram[1] = IProgram(MAP_SHADER_WATER2_PS, GR_PROGRAM_PIXEL);
  }
}

bool MapWaterGrSizeTarget(MapWater* water) {
  MapWaterResources& r = water->res;
  const u32 w = water->reflectionWidth, h = water->reflectionHeight;
  if (r.reflectionDims[0] == w && r.reflectionDims[1] == h && (r.reflection || !w || !h))
    return false;
  EnvCloseHandle(&r.reflection);
  r.reflectionDims[0] = r.reflectionDims[1] = 0;
  if (!w || !h)
    return false;
  r.reflection = GrTextureCreateRenderTarget({w, h}, false);
  if (!r.reflection)
    return false;
  r.reflectionDims[0] = w;
  r.reflectionDims[1] = h;
  return true;
}

bool MapWaterGrBuildMaterial(MapWater* water, u32 technique, u32 layer, u32 caps) {
  EnvCloseHandle(&water->res.material[layer]);
  water->res.material[layer] = IMaterial(water->res, technique, layer, caps);
  return water->res.material[layer] != nullptr;
}

bool MapWaterGrValidate(const MapWater* water) {
  return water->res.material[0] && GrDeviceValidateMaterial(nullptr, water->res.material[0]);
}

void MapWaterGrReleaseUnused(MapWater* water) {
  MapWaterResources& r = water->res;
  const MapWaterTechniqueInfo& info = MapWaterTechnique(water->technique);
  if (!info.reflection) {
    EnvCloseHandle(&r.reflection);
    r.reflectionDims[0] = r.reflectionDims[1] = 0;
  }
  if (!info.colour)
    EnvCloseHandle(&r.colour);
  if (!info.noise)
    for (HHandle& n : r.noise)
      EnvCloseHandle(&n);
  if (!info.perturbation)
    EnvCloseHandle(&r.perturbation);
  if (!info.fresnel)
    EnvCloseHandle(&r.fresnel);
  if (!info.specular)
    EnvCloseHandle(&r.specular);
}

void MapWaterGrBuildModel(MapWater* water) {
  MapWaterResources& r = water->res;
  EnvCloseHandle(&r.model);
  if (!r.material[0])
    return;
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  float positions[MAP_WATER_VERTICES][3];
  u16 triangles[MAP_WATER_TRIANGLES][3];
  MapWaterDisc(water->radius, positions, triangles);
  Vertex vertices[MAP_WATER_VERTICES];
  for (u32 i = 0; i < MAP_WATER_VERTICES; ++i)
    vertices[i] = {positions[i][0], positions[i][1], positions[i][2], 0.0f, 0.0f, -1.0f};
  HHandle geoset = GrGeosetCreate(MAP_WATER_VERTICES, GR_FVF_POSITION | GR_FVF_NORMAL, vertices,
                                  MAP_WATER_TRIANGLES * 3, &triangles[0][0], 0);
  if (!geoset)
    return;
  r.model = GrModelCreate(1, &geoset, &r.material[0], nullptr, nullptr);
  HandleClose(geoset);
  if (r.model)
    GrModelSetLayer(r.model, WATER_LAYER);
}

void MapWaterGrAnimate(MapWater* water, float dt, const float viewPoint[3], const float lightDir[3],
                       const MapWaterParams& params, bool colourChanged) {
  (void)dt;  // the scroll it advances is in the shared animation state
  MapWaterResources& r = water->res;
  if (!r.model)
    return;
  const u32 pattern = IColourWord(params.pattern);
  GrModelSetSubmodelColor(r.model, 0, &pattern);
  if (!water->visible)
    return;
  const MapWaterAnimation& anim = MapWaterGetAnimation();
  const MapWaterTechniqueInfo& info = MapWaterTechnique(water->technique);

  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, water->level});
  GrModelSetWorldTransform(r.model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);

  GrTransformPush(GR_TRANSFORM_TEXTURE);
  IWorldMapping(anim.patternScroll[0], anim.patternScroll[1], params.patternScale * 0.00025f);
  GrModelSetTextureTransform(r.model, TT_PATTERN);
  if (info.transformProjection) {
    const float offset[2] = {0.0f, 0.0f}, scale[2] = {1.0f, 1.0f};
    IScreenMapping(offset, scale);
    GrModelSetTextureTransform(r.model, TT_REFLECTION);
  }
  if (info.transformHighlight)
    IHighlight(water, viewPoint, lightDir, params);
  if (info.transformNoise) {
    if (water->technique == 1)
      IWorldMapping(0.0f, 0.0f, params.noiseScale * 0.001f);
    else
      IWorldMapping(anim.perturbScroll[0], anim.perturbScroll[1], params.noiseScale * 0.0005f);
    GrModelSetTextureTransform(r.model, TT_NOISE);
  }
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  // Stages read in 3-D take the perturbation transform of their index as
  // their bump matrix: every index has one, the perturbation's scale where
  // a technique bends the reflection.
  GrTransformPush(GR_TRANSFORM_PERTURB);
  GrTransformLoadIdentity(GR_TRANSFORM_PERTURB);
  for (u32 i = 0; i < 4; ++i)
    GrModelSetPerturbTransform(r.model, i);
  GrTransformPop(GR_TRANSFORM_PERTURB, 1);
  if (water->technique >= 2) {
    GrTransformPush(GR_TRANSFORM_PERTURB);
    GrTransformLoadIdentity(GR_TRANSFORM_PERTURB);
    GrTransformScaleUniform(GR_TRANSFORM_PERTURB, params.perturbScale * 0.04f);
    if (water->technique == 2) {
      GrModelSetPerturbTransform(r.model, 2);
    } else {
      GrModelSetPerturbTransform(r.model, 1);
      GrModelSetPerturbTransform(r.model, 0);
      if (water->technique == 4)
        GrModelSetPerturbTransform(r.model, 3);
    }
    GrTransformPop(GR_TRANSFORM_PERTURB, 1);
  }

  if (colourChanged && r.colour) {
    HHandle fresh = ISolid(IColourWord(water->colour), GR_TEXTURE_BLIT_SOURCE);
    if (fresh) {
      GrTextureCopy(r.colour, {0, 0}, fresh, 0);
      HandleClose(fresh);
    }
  }
  if (info.constants) {
    GrDeviceSetShaderConstantFloats(r.constAbsorption, water->constAbsorption);
    GrDeviceSetShaderConstantFloats(r.constPattern, water->constPattern);
    GrDeviceSetShaderConstantFloats(r.constFresnel, water->constFresnel);
    if (info.specular)
      GrDeviceSetShaderConstantFloats(r.constSpecular, water->constSpecular);
  }
  if (water->technique == 1 && params.noiseScale != 0.0f) {
    ASSERTMSG(r.material[water->layer], "m_material[layer]");
    if (r.material[water->layer])
      GrModelSetSubmodelMaterial(r.model, 0, r.material[water->layer]);
  }
}

void MapWaterCollectModels(const MapWater* water, TArray<HHandle>* list) {
  if (!water || !water->visible || !water->res.model)
    return;
  list->Push(water->res.model);
}

void MapWaterRenderReflection(const MapWater* water, u32 count, const HHandle* models) {
  if (!water || !water->res.reflection || !GrDeviceExists())
    return;
  if (!GrDeviceSetRenderTarget(nullptr, water->res.reflection, true))
    return;
  // Keeps what lies above the surface plus one unit (z grows downwards).
  const float planes[1][4] = {{0.0f, 0.0f, -1.0f, water->level + 1.0f}};
  GrDeviceSetClipPlanes(nullptr, 1, planes);
  GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
  if (count)
    GrDeviceRenderModels(nullptr, count, models, 0);
  // Drawn now: the same models are placed again for the main pass, which
  // takes their mirrored view with it.
  GrDeviceFlush(nullptr);
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}
