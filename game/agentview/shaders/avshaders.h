// The agent view's shader material: the bump-mapped footprints. Material
// data (signature, description, a fallback layer and a DX9S chunk with one
// technique "high" of one pass of vs_1_1 and ps_1_1 programs), built during
// the build by the material compiler (tools/grmat, program qvmatc) from the
// readable sources beside this header, which checks both programs with the
// device's validators; the back end checks them again.
#pragma once

#include "base/rtl/types.h"

struct AvShaderData {
  const u8* bytes;
  u32 size;
};

// One texture (the footprint atlas of normals); vertices of format 309.
AvShaderData AvFootprintBumpMaterialData();
