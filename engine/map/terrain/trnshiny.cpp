// The shiny settings of a terrain and their shader constants.
#include "engine/map/terrain/trnshiny.h"

#include <algorithm>

#include "base/rtl/propctx.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

constexpr float STEP[4] = {-0.472f, 17.857141f, -2.0f, 3.0f};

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

float TrnShinyWeight(float strength, float height, float z) {
  const TrnShinyConstants c = TrnShinyConstantsFor(strength, 0.0f, 0.0f, height);
  const float s = std::clamp((z * c.height[0] + STEP[0]) * STEP[1], 0.0f, 1.0f);
  return strength * (1.0f - s * s * (3.0f - 2.0f * s));
}

}  // namespace ITerrain
