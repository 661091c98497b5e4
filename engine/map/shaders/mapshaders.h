// The map's built-in shader programs and shader materials: the water's
// material data (techniques 3 and 4 on devices that take no program
// materials) and its two program pairs; the sky domes' material data (one
// and two layers, outer and inner dome) and their six programs, made during the build by the
// material compiler (tools/grmat, program qvmatc) from the readable sources
// beside this header, which checks every program with the device's
// validators; the back end checks them again before use. The data never
// changes and lives for the program.
#pragma once

#include "base/rtl/types.h"

struct MapShaderData {
  const u8* bytes;
  u32 size;
};

enum MapShaderProgram : u32 {
  MAP_SHADER_WATER1_VS,  // programmable water, first pass: coordinates
  MAP_SHADER_WATER1_PS,  // reflection, perturbation, Fresnel, pattern
  MAP_SHADER_WATER2_VS,  // the highlight pass: the sun's coordinates
  MAP_SHADER_WATER2_PS,  // the specular texture tinted, added
  MAP_SHADER_SKY_OUTER_VS,   // outer dome: far-plane depth, scrolled coordinates, haze fog
  MAP_SHADER_SKY_INNER_VS,   // inner dome: scrolled coordinates, fog colour with haze alpha
  MAP_SHADER_SKY_OUTER1_PS,  // one layer: gradient and scrolling texture
  MAP_SHADER_SKY_OUTER2_PS,  // two layers mixed by skyBlendWeights0.w
  MAP_SHADER_SKY_INNER1_PS,  // one hazed texture, premultiplied
  MAP_SHADER_SKY_INNER2_PS,  // two hazed textures mixed by skyBlendWeights0.w
  MAP_SHADER_PROGRAMS,
};

enum MapShaderSkyKind : u32 {
  MAP_SHADER_SKY_OUTER1,  // (gradient, scrolling)
  MAP_SHADER_SKY_OUTER2,  // (gradient 0, scrolling 0, gradient 1, scrolling 1)
  MAP_SHADER_SKY_INNER1,  // (inner texture)
  MAP_SHADER_SKY_INNER2,  // (inner texture 0, inner texture 1)
  MAP_SHADER_SKY_MATERIALS,
};

// Material data over (perturbation, reflection target, Fresnel, pattern),
// made with the texture-transform list (2, 1, 0, 0).
MapShaderData MapShaderWaterMaterial();
MapShaderData MapShaderProgramData(MapShaderProgram program);
MapShaderData MapShaderSkyMaterial(MapShaderSkyKind kind);
