// Light settings of the terrain and the per-frame light constants.
#include "engine/map/terrain/trntexstate.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/map/terrain/trnupdate.h"

namespace ITerrain {
namespace {

constexpr float SHADOW_MAX_BRIGHTNESS = 0.15f;

// Queues light and texture work for every built chunk of the active
// rectangle.
void Relight(CTerrain* terrain) {
  RequeueRect(terrain, terrain->update->active, 2);
}

}  // namespace

void TrnSetShaderConstant(const char* name, const float value[4]) {
  if (GrDeviceExists())
    GrDeviceSetShaderConstantFloats(GrMaterialConstRegister1(name), value);
}

void TrnTexSetAmbient(CTerrain* terrain, float level) {
  terrain->tex.ambient = level;
  Relight(terrain);
}

void TrnTexSetDiffuse(CTerrain* terrain, float level) {
  terrain->tex.diffuse = level;
  Relight(terrain);
}

void TrnTexSetLightAngle(CTerrain* terrain, float elevation) {
  terrain->tex.lightAngle = elevation;
  terrain->tex.lightDir = {std::cos(elevation), 0.0f, std::sin(elevation)};
  Relight(terrain);
}

void TrnTexSetShadowColor(CTerrain* terrain, u16 rgb565) {
  terrain->tex.shadowColor = rgb565;
  Relight(terrain);
}

u16 TrnShadowColorFromRgb(u8 blue, u8 green, u8 red) {
  u32 r = red, g = green, b = blue;
  const float m = static_cast<float>(std::max({r, g, b})) / 255.0f;
  if (m > SHADOW_MAX_BRIGHTNESS) {
    const float scale = SHADOW_MAX_BRIGHTNESS / m;
    r = MathRoundToUnsigned(static_cast<float>(r) * scale);
    g = MathRoundToUnsigned(static_cast<float>(g) * scale);
    b = MathRoundToUnsigned(static_cast<float>(b) * scale);
  }
  const u32 r5 = (r * 31 + 128) / 255, g6 = (g * 63 + 128) / 255, b5 = (b * 31 + 128) / 255;
  return static_cast<u16>(r5 << 11 | g6 << 5 | b5);
}

void TrnTexSetShadowColorRgb(CTerrain* terrain, u8 blue, u8 green, u8 red) {
  TrnTexSetShadowColor(terrain, TrnShadowColorFromRgb(blue, green, red));
}

void TrnSetLightConstants(CTerrain* terrainPtr, const u8 mainColor[3], float mainIntensity,
                          const u8 secondaryColor[3], float secondaryIntensity,
                          const float direction[3]) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  float* ambient = terrainPtr->tex.lightAmbient;
  float* lit = terrainPtr->tex.lightDiffusePlusAmbient;
  const float w = direction[2] * mainIntensity;
  // Colours are blue, green, red; the constants red, green, blue, 1.
  for (u32 c = 0; c < 3; ++c) {
    ambient[c] = static_cast<float>(secondaryColor[2 - c]) / 255.0f * secondaryIntensity;
    lit[c] = std::min(1.0f, ambient[c] + w * static_cast<float>(mainColor[2 - c]) / 255.0f);
  }
  ambient[3] = lit[3] = 1.0f;
  TrnSetShaderConstant("lightAmbient", ambient);
  TrnSetShaderConstant("lightDiffusePlusAmbient", lit);
}

}  // namespace ITerrain
