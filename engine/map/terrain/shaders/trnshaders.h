// The terrain's pixel programs as ps_1_1 token streams, and the material
// data that carries the same shading for devices without program
// materials, built during the build by the material compiler (tools/grmat,
// program qvmatc) from the readable sources beside this header, which
// checks every program with the device's validator. All read the lit
// colour from c0 ("lightDiffusePlusAmbient") and the shadowed colour from
// c1 ("lightAmbient"), and take the amount of shadow from the light
// texture's alpha.
#pragma once

#include "base/rtl/types.h"

struct TrnProgramData {
  const u8* bytes;
  u32 size;
};

// t0 the colour texture, t1 the light texture.
TrnProgramData TrnLoProgramData();
// t0, t1, t2 the three tile layers (each over the ones below by its alpha),
// t3 the light texture.
TrnProgramData TrnHiProgramData();
// Material data of the same two kinds (textures in the order above), with
// the light term clamped to [0, 1] or, for terrains with the unclamped-light
// flag, not clamped.
TrnProgramData TrnLoMaterialData(bool unclamped);
TrnProgramData TrnHiMaterialData(bool unclamped);
// Material data of shiny chunks: the lit first pass of the clamped kind
// above, then the reflection of the cube map added over it, weighted by
// height from the shiny constants ("trnShinyHeight", "trnShinyStep",
// "trnShinyStrength"). With `bump` the reflection is read through the
// normals of the shiny texture (tiled by "trnShinyScale", tilted by
// "trnNScale"); without it through the vertex normal alone. Textures: those
// of the plain kind, then (bump) the shiny texture, then the cube map.
TrnProgramData TrnShinyMaterialData(bool fullDetail, bool bump);
// The reflection passes of shiny program materials (devices that take
// program materials): the pixel program of the bump reflection (the shiny
// texture's normals, its frame in t1..t3, the cube map in t3) or of the
// lighter one (the cube map t0), times the weight v0; and the vertex
// program that feeds it. Every one of them is made with the constant list
// TRN_SHINY_CONSTANTS, whose order is their register order.
constexpr u32 TRN_SHINY_CONSTANT_COUNT = 15;
extern const char* const TRN_SHINY_CONSTANTS[TRN_SHINY_CONSTANT_COUNT];
TrnProgramData TrnShinyPixelProgramData(bool bump);
TrnProgramData TrnShinyVertexProgramData(bool bump);
