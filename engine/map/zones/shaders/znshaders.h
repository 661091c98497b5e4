// The ground-cover clusters' built-in materials and programs, made during
// the build by the material compiler (tools/grmat, program qvmatc) from the
// readable sources beside this header, which checks every program with the
// device's validators. Texture 0 is the terrain light texture (alpha 1
// where the ground lies in full shadow), texture 1 the atlas. The data
// never changes and lives for the program.
#pragma once

#include "base/rtl/types.h"

struct ZnShaderData {
  const u8* bytes;
  u32 size;
};

// Material data: still or swaying (the wind constant "znAfs"), and the
// forms for maps with flag 0x20.
ZnShaderData ZnShaderClusterMaterial(bool wind, bool mapFlag20);
// The program pair: the pixel program, and the swaying vertex program.
ZnShaderData ZnShaderClusterPixelProgram();
ZnShaderData ZnShaderClusterWindVertexProgram();
