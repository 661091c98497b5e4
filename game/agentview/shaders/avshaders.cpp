#include "game/agentview/shaders/avshaders.h"

// kMaterial_footprint_bump, made by qvmatc from the sources in this folder.
#include "game/agentview/shaders/avshader_data.inc"

AvShaderData AvFootprintBumpMaterialData() {
  return {kMaterial_footprint_bump, u32(sizeof(kMaterial_footprint_bump))};
}
