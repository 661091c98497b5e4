// The shader materials of model recipes and the glow program. Each material
// is material data (signature, description, a fallback layer set and a DX9S
// chunk with one technique "high" of one ps_1_1 pass over the generated
// vertex program); the glow program is a bare ps_1_1 token stream. All are
// built during the build by the material compiler (tools/grmat, program
// qvmatc) from the readable sources beside this header, which checks every
// program with the device's validator; the back end checks them again.
#pragma once

#include "base/rtl/types.h"

// t0, t1 (and t2) are the layer textures, v the vertex colour,
// m = saturate(2 (t0.a - 0.5)).
enum ModelShaderKind : u32 {
  MDL_SHADER_TWO_Q0,         // rgb = t0 v + t1 m; alpha saturate(2 t0.a) x grModelColor.a
  MDL_SHADER_TWO_Q1,         // rgb = 2 t0 v + t1 m; alpha as above
  MDL_SHADER_TWO_OPAQUE_Q0,  // rgb = t0 v + t1 m; alpha 1
  MDL_SHADER_TWO_OPAQUE_Q1,  // rgb = 2 t0 v + t1 m; alpha 1
  MDL_SHADER_THREE_Q1,       // rgb = 2 t2 (2 t0 v + t1 m); alpha as the blended ones
  MDL_SHADER_KINDS,
};

struct ModelShaderData {
  const u8* bytes;
  u32 size;
};

ModelShaderData ModelShaderMaterialData(ModelShaderKind kind);
// The impostor quad's material: one texture (the picture's sheet), texture
// transform 0 placing the picture's rectangle, hazed by the scene's haze,
// its colours premultiplied by the picture's alpha and scaled by the model
// colour's alpha (technique "medium", one pass of its own vertex and ps_1_1
// programs).
ModelShaderData ModelImpostorMaterialData();
// The glow program's tokens: the two-layer blended program with t1 the
// base and t0 the glow layer, reading the constant colour from c0.
ModelShaderData ModelGlowProgramData();
