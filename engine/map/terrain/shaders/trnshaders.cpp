#include "engine/map/terrain/shaders/trnshaders.h"

// kProgram_lo, kProgram_hi, kMaterial_<kind>_<clamped or unclamped>,
// kMaterial_<kind>_<shiny or reflect>, kProgram_<bump or reflect> and
// kVertexProgram_<bump or reflect>_p, made by qvmatc from the sources in
// this folder.
#include "engine/map/terrain/shaders/trnshader_data.inc"

TrnProgramData TrnLoProgramData() {
  return {kProgram_lo, u32(sizeof(kProgram_lo))};
}

TrnProgramData TrnHiProgramData() {
  return {kProgram_hi, u32(sizeof(kProgram_hi))};
}

TrnProgramData TrnLoMaterialData(bool unclamped) {
  return unclamped ? TrnProgramData{kMaterial_lo_unclamped, u32(sizeof(kMaterial_lo_unclamped))}
                   : TrnProgramData{kMaterial_lo_clamped, u32(sizeof(kMaterial_lo_clamped))};
}

TrnProgramData TrnHiMaterialData(bool unclamped) {
  return unclamped ? TrnProgramData{kMaterial_hi_unclamped, u32(sizeof(kMaterial_hi_unclamped))}
                   : TrnProgramData{kMaterial_hi_clamped, u32(sizeof(kMaterial_hi_clamped))};
}

TrnProgramData TrnShinyMaterialData(bool fullDetail, bool bump) {
  if (fullDetail)
    return bump ? TrnProgramData{kMaterial_hi_shiny, u32(sizeof(kMaterial_hi_shiny))}
                : TrnProgramData{kMaterial_hi_reflect, u32(sizeof(kMaterial_hi_reflect))};
  return bump ? TrnProgramData{kMaterial_lo_shiny, u32(sizeof(kMaterial_lo_shiny))}
              : TrnProgramData{kMaterial_lo_reflect, u32(sizeof(kMaterial_lo_reflect))};
}

// The register order of bump_p.vsh and reflect_p.vsh.
const char* const TRN_SHINY_CONSTANTS[TRN_SHINY_CONSTANT_COUNT] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
    "grWorldT0",         "grWorldT1",         "grWorldT2",         "trnShinyHeight",
    "trnShinyStep",      "grZhot",            "trnShinyStrength",  "grCamera",
    "trnShinyScale",     "trnConst0",         "trnNScale",
};

TrnProgramData TrnShinyPixelProgramData(bool bump) {
  return bump ? TrnProgramData{kProgram_bump, u32(sizeof(kProgram_bump))}
              : TrnProgramData{kProgram_reflect, u32(sizeof(kProgram_reflect))};
}

TrnProgramData TrnShinyVertexProgramData(bool bump) {
  return bump ? TrnProgramData{kVertexProgram_bump_p, u32(sizeof(kVertexProgram_bump_p))}
              : TrnProgramData{kVertexProgram_reflect_p, u32(sizeof(kVertexProgram_reflect_p))};
}
