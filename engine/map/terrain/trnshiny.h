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
// fading out around it and none above it.
//
// Shiny materials (TrnTexMakeShinyMaterial) draw the plain lit chunk, then
// add the nearest cube map of the map reflected in the ground, weighted by
// that height: through the normals of the shiny texture when the texture
// quality is 3 or more, else through the vertex normal alone (the lighter
// form, also taken when the first cannot be made). They need a device with
// vertex and pixel programs (capability bits 0x800000 and 0x8000) and a
// cube map. On a device that takes program materials (0x200) they are
// program materials of two passes (flags 0x1000400, sort 1): the plain
// kind's lit pixel program, then the reflection programs of trnshaders.h
// added over it; elsewhere material data. The terrain library does not
// link the map, so the map names where cube maps come from
// (TrnTexSetCubeMapSource). A shiny material without a shiny texture gets
// a 4 x 4 texture of one colour, made once and kept as the shiny texture.
// Everything runs on the map's thread.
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

// The texture of the cube map nearest to a world point; the source keeps
// the handle. Null: none.
using TrnCubeMapSource = HHandle (*)(const float point[3]);
void TrnTexSetCubeMapSource(CTerrain* terrain, TrnCubeMapSource source);

// The shiny material of a chunk whose plain material would take `textures`
// (full detail: atlas three times and the light texture; low resolution:
// colour and light textures), or null when none can be made on this device
// (the caller then makes the plain one). A new reference for the caller.
HHandle TrnTexMakeShinyMaterial(CTerrain* terrain, TrnChunkCoord chunk, bool fullDetail,
                                const HHandle* textures);

}  // namespace ITerrain
