#include "engine/map/terrain/shaders/trnshaders.h"

// kProgram_lo, kProgram_hi, kMaterial_<kind>_<clamped or unclamped> and
// kMaterial_<kind>_<shiny or reflect>, made by qvmatc from the sources in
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
