// The shiny settings of a terrain and their shader constants.
#include "engine/map/terrain/trnshiny.h"

#include <algorithm>

#include "base/rtl/propctx.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/shaders/trnshaders.h"
#include "engine/map/terrain/trntables.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

constexpr float STEP[4] = {-0.472f, 17.857141f, -2.0f, 3.0f};
constexpr u32 FRAME_REPLACE = 0, FRAME_ADD = 3;  // frame blends: replace; one, one
constexpr u32 CUBE_SAMPLER_FLAGS = 0x180;        // clamped in u and v
constexpr u32 BUMP_QUALITY = 3;  // the texture quality from which the shiny texture's normals count
// The one colour of the shiny texture made when none is named, by the kind
// of chunk that first needs it (bytes blue, green, red, alpha).
constexpr u32 FULL_DETAIL_SHINY_COLOUR = 0xFF0000FF, LORES_SHINY_COLOUR = 0xFF8080FF;

void Fill(float out[4], float x, float rest) {
  out[0] = x;
  out[1] = out[2] = out[3] = rest;
}

}  // namespace

TrnShinyConstants TrnShinyConstantsFor(float strength, float scale, float normalScale,
                                       float height) {
  TrnShinyConstants c;
  const float inverseScale = scale != 0.0f ? 1.0f / scale : 0.0f;
  Fill(c.scale, inverseScale, inverseScale);
  Fill(c.strength, strength, strength);
  // A height of 0 would divide by zero; its weight then stays full.
  Fill(c.height, height != 0.0f ? -1.0f / (2.0f * height) : 0.0f, 0.0f);
  Fill(c.normalScale, normalScale, 0.0f);
  Fill(c.one, 1.0f, 0.0f);
  std::copy(STEP, STEP + 4, c.step);
  return c;
}

void TrnTexSetShiny(CTerrain* terrain, const char16_t* textureName, float strength, float scale,
                    float normalScale, float height) {
  CTexMgr& tex = terrain->tex;
  CTexWork& w = *tex.work;
  HandleCloseSafe(w.shinyTexture);
  w.shinyTexture = nullptr;
  tex.shine[0] = normalScale;
  tex.shine[1] = height;
  tex.shine[2] = scale;
  tex.shine[3] = strength;
  // Without an interactive context (the bloat) no graphics object is made.
  if (textureName && PropIsInteractive())
    w.shinyTexture = GrTextureCreateFromFile(textureName, 0);
  const TrnShinyConstants c = TrnShinyConstantsFor(strength, scale, normalScale, height);
  TrnSetShaderConstant("trnShinyScale", c.scale);
  TrnSetShaderConstant("trnShinyStrength", c.strength);
  TrnSetShaderConstant("trnShinyHeight", c.height);
  TrnSetShaderConstant("trnNScale", c.normalScale);
  TrnSetShaderConstant("trnConst0", c.one);
  TrnSetShaderConstant("trnShinyStep", c.step);
}

bool TrnTexChunkIsShiny(const CTerrain* terrain, TrnChunkCoord chunk) {
  const float strength = terrain->tex.shine[3], height = terrain->tex.shine[1];
  if (strength == 0.0f || chunk.x >= terrain->gridDims.x || chunk.y >= terrain->gridDims.y)
    return false;
  const TrnHeightRange& range =
      terrain->mapMgr.chunkRanges[static_cast<size_t>(chunk.y) * terrain->gridDims.x + chunk.x];
  return height >= -range.maximum;
}

void TrnTexSetCubeMapSource(CTerrain* terrain, TrnCubeMapSource source) {
  terrain->tex.work->cubeMapSource = source;
}

namespace {

// A reflection pass's program of shiny program materials, kept by the
// texturing state.
HHandle ShinyProgram(CTexWork& w, bool bump, bool vertex) {
  HHandle& program = w.shinyPrograms[bump][vertex];
  if (!program) {
    const TrnProgramData data =
        vertex ? TrnShinyVertexProgramData(bump) : TrnShinyPixelProgramData(bump);
    program = GrMaterialProgramCreate(vertex ? GR_PROGRAM_VERTEX : GR_PROGRAM_PIXEL, data.size,
                                      data.bytes, TRN_SHINY_CONSTANT_COUNT, TRN_SHINY_CONSTANTS);
  }
  return program;
}

// The shiny program material: the lit program over the plain kind's
// textures, then the reflection pass added over it (blend one, one). The
// bump pass reads the shiny texture at stage 0, carries the frame's rows
// through stages 1 and 2 (which read nothing) and reads the cube map at
// stage 3; the lighter pass reads the cube map alone.
HHandle MakeProgramKind(CTexWork& w, bool fullDetail, bool bump, const HHandle* plainTextures,
                        HHandle cube) {
  const HHandle pixel[2] = {TrnTexLitProgram(w, fullDetail), ShinyProgram(w, bump, false)};
  const HHandle vertex[2] = {nullptr, ShinyProgram(w, bump, true)};
  if (!pixel[0] || !pixel[1] || !vertex[1])
    return nullptr;
  const u32 counts[2] = {fullDetail ? 4u : 2u, bump ? 4u : 1u};
  HHandle textures[8];
  u32 flags[8];
  s32 arrays[8];
  u32 n = 0;
  for (u32 k = 0; k < counts[0]; ++k, ++n) {
    textures[n] = plainTextures[k];
    flags[n] = TrnTexSamplerFlags();
    arrays[n] = static_cast<s32>(fullDetail ? k : 0);
  }
  for (u32 k = 0; k < counts[1]; ++k, ++n) {
    const bool cubeStage = k + 1 == counts[1];
    textures[n] = cubeStage ? cube : w.shinyTexture;
    flags[n] = cubeStage ? CUBE_SAMPLER_FLAGS : 0;  // the shiny texture tiles
    arrays[n] = static_cast<s32>(k);
  }
  const u32 blend[2] = {FRAME_REPLACE, FRAME_ADD};
  return GrMaterialCreateProgram(2, pixel, vertex, counts, textures, flags, arrays, nullptr, blend,
                                 TRN_PROGRAM_FLAGS, TRN_MATERIAL_SORT);
}

// The shiny material data of a device without program materials.
HHandle MakeDataKind(CTexWork& w, bool fullDetail, bool bump, const HHandle* plainTextures,
                     HHandle cube) {
  const u32 plain = fullDetail ? 4 : 2;
  HHandle all[6];
  std::copy(plainTextures, plainTextures + plain, all);
  u32 count = plain;
  if (bump)
    all[count++] = w.shinyTexture;
  all[count++] = cube;
  const TrnProgramData data = TrnShinyMaterialData(fullDetail, bump);
  return GrMaterialCreateFromData(data.size, data.bytes, count, all, 0, nullptr, 0);
}

}  // namespace

HHandle TrnTexMakeShinyMaterial(CTerrain* terrain, TrnChunkCoord chunk, bool fullDetail,
                                const HHandle* textures) {
  const u32 caps = TrnTexDeviceCaps();
  CTexWork& w = *terrain->tex.work;
  if (!(caps & TRN_CAPS_PIXEL_SHADER) || !(caps & TRN_CAPS_VERTEX_SHADER) || !w.cubeMapSource ||
      chunk.x >= terrain->gridDims.x || chunk.y >= terrain->gridDims.y)
    return nullptr;
  // The cube map nearest to the chunk's north-west corner at its lowest
  // ground (the largest height value).
  const float span = static_cast<float>(CHUNK_SIZE) * XY_DIST;
  const float point[3] = {
      terrain->mapRect.x0 + span * static_cast<float>(chunk.x),
      terrain->mapRect.y1 - span * static_cast<float>(chunk.y),
      terrain->mapMgr.chunkRanges[static_cast<size_t>(chunk.y) * terrain->gridDims.x + chunk.x]
          .maximum};
  const HHandle cube = w.cubeMapSource(point);
  if (!cube)
    return nullptr;
  const auto make = (caps & TRN_CAPS_PROGRAMS) ? MakeProgramKind : MakeDataKind;
  HHandle material = nullptr;
  if (terrain->tex.texQuality >= BUMP_QUALITY) {
    if (!w.shinyTexture) {
      const u32 colour = fullDetail ? FULL_DETAIL_SHINY_COLOUR : LORES_SHINY_COLOUR;
      w.shinyTexture = GrTextureCreateColor(&colour);
    }
    if (w.shinyTexture)
      material = make(w, fullDetail, true, textures, cube);
  }
  if (!material)
    material = make(w, fullDetail, false, textures, cube);
  return material;
}

float TrnShinyWeight(float strength, float height, float z) {
  const TrnShinyConstants c = TrnShinyConstantsFor(strength, 0.0f, 0.0f, height);
  const float s = std::clamp((z * c.height[0] + STEP[0]) * STEP[1], 0.0f, 1.0f);
  return strength * (1.0f - s * s * (3.0f - 2.0f * s));
}

}  // namespace ITerrain
