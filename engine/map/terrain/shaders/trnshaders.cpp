#include "engine/map/terrain/shaders/trnshaders.h"

// kProgram_lo and kProgram_hi, made by qvmatc from the sources in this
// folder.
#include "engine/map/terrain/shaders/trnshader_data.inc"

TrnProgramData TrnLoProgramData() {
  return {kProgram_lo, u32(sizeof(kProgram_lo))};
}

TrnProgramData TrnHiProgramData() {
  return {kProgram_hi, u32(sizeof(kProgram_hi))};
}
