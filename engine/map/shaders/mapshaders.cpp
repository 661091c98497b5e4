#include "engine/map/shaders/mapshaders.h"

#include "base/os/errdump/ederror.h"

// kMaterial_<name>, kProgram_<name> and kVertexProgram_<name>, made by
// qvmatc from the sources in this folder.
#include "engine/map/shaders/mapshader_data.inc"

namespace {

template <size_t N>
constexpr MapShaderData Data(const u8 (&bytes)[N]) {
  return {bytes, u32(N)};
}

// In MapShaderProgram order.
const MapShaderData PROGRAMS[MAP_SHADER_PROGRAMS] = {
    Data(kVertexProgram_water1),
    Data(kProgram_water),
    Data(kVertexProgram_water2),
    Data(kProgram_water2),
    Data(kVertexProgram_sky_outer_p),
    Data(kVertexProgram_sky_inner_p),
    Data(kProgram_sky_outer1),
    Data(kProgram_sky_outer2),
    Data(kProgram_sky_inner1),
    Data(kProgram_sky_inner2),
};

// In MapShaderSkyKind order.
const MapShaderData SKY[MAP_SHADER_SKY_MATERIALS] = {
    Data(kMaterial_sky_outer1),
    Data(kMaterial_sky_outer2),
    Data(kMaterial_sky_inner1),
    Data(kMaterial_sky_inner2),
};

}  // namespace

MapShaderData MapShaderWaterMaterial() {
  return Data(kMaterial_water);
}

MapShaderData MapShaderProgramData(MapShaderProgram program) {
  ASSERT(program < MAP_SHADER_PROGRAMS);
  return PROGRAMS[program < MAP_SHADER_PROGRAMS ? u32(program) : 0];
}

MapShaderData MapShaderSkyMaterial(MapShaderSkyKind kind) {
  ASSERT(kind < MAP_SHADER_SKY_MATERIALS);
  return SKY[kind < MAP_SHADER_SKY_MATERIALS ? u32(kind) : 0];
}
