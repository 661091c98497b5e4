// Shiny terrain: the reflective settings a Terrain chunk may carry (its
// shine settings and an optional shiny texture), the shader constants the
// shiny materials read, and which chunks are shiny.
//
// TrnTexSetShiny stores strength, scale, normal scale and height, closes
// the previous shiny texture and, given a name, makes the new one from that
// image file. With a graphics device it sets the global shader constants
// "trnShinyScale" (1 / scale in every component; 0 for scale 0),
// "trnShinyStrength" (strength in every component), "trnShinyHeight"
// (-1 / (2 height), 0, 0, 0; all 0 for height 0), "trnNScale" (normal
// scale, 0, 0, 0), "trnConst0" (1, 0, 0, 0) and "trnShinyStep"
// (-0.472, 17.857141, -2, 3). The reflection weight at world height z is
// strength * (1 - s^2 (3 - 2 s)) with s = clamp((z * trnShinyHeight.x -
// 0.472) * 17.857141, 0, 1): full on ground lower than the shiny height,
// fading out around it and none above it. Everything runs on the map's thread.
#pragma once

#include "engine/map/terrain/terrain.h"

namespace ITerrain {

// The shader-constant values of the settings (tests read them).
struct TrnShinyConstants {
  float scale[4], strength[4], height[4], normalScale[4], one[4], step[4];
};
TrnShinyConstants TrnShinyConstantsFor(float strength, float scale, float normalScale,
                                       float height);

void TrnTexSetShiny(CTerrain* terrain, const char16_t* textureName, float strength, float scale,
                    float normalScale, float height);

// Whether the chunk gets a shiny material: a strength other than 0, and a
// shiny height at least minus the chunk's largest height value (z grows
// downwards, so that is its lowest ground).
bool TrnTexChunkIsShiny(const CTerrain* terrain, TrnChunkCoord chunk);

// The reflection weight at world height z (what the shiny materials'
// vertex programs compute).
float TrnShinyWeight(float strength, float height, float z);

}  // namespace ITerrain
