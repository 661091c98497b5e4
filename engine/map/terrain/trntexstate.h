// The terrain's light settings and the shader constants that follow the
// environment's light.
//
// The setters change what the light and texture tasks read and requeue the
// active rectangle's chunks for relighting (ambient, diffuse, light angle,
// shadow colour). TrnSetLightConstants runs every frame with the blended
// environment light and sets the global shader constants "lightAmbient"
// and "lightDiffusePlusAmbient" the terrain materials read (when a graphics
// device exists); the terrain keeps the last values. Colours arrive as blue,
// green, red bytes. Everything runs on the map's thread.
#pragma once

#include "engine/map/terrain/terrain.h"

namespace ITerrain {

void TrnTexSetAmbient(CTerrain* terrain, float level);
void TrnTexSetDiffuse(CTerrain* terrain, float level);
// Elevation in radians; the light direction becomes (cos e, 0, sin e).
void TrnTexSetLightAngle(CTerrain* terrain, float elevation);
void TrnTexSetShadowColor(CTerrain* terrain, u16 rgb565);
// A colour darkened to at most 0.15 of full brightness, as RGB565.
void TrnTexSetShadowColorRgb(CTerrain* terrain, u8 blue, u8 green, u8 red);
u16 TrnShadowColorFromRgb(u8 blue, u8 green, u8 red);

// Sets the global shader constant of that name (four floats) when a
// graphics device exists.
void TrnSetShaderConstant(const char* name, const float value[4]);

void TrnSetLightConstants(CTerrain* terrainPtr, const u8 mainColor[3], float mainIntensity,
                          const u8 secondaryColor[3], float secondaryIntensity,
                          const float direction[3]);

}  // namespace ITerrain
