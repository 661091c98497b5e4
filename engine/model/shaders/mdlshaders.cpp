#include "engine/model/shaders/mdlshaders.h"

#include "base/os/errdump/ederror.h"

// kMaterial_<name> and kProgram_glow, made by qvmatc from the sources in
// this folder.
#include "engine/model/shaders/mdlshader_data.inc"

namespace {

template <size_t N>
constexpr ModelShaderData Data(const u8 (&bytes)[N]) {
  return {bytes, u32(N)};
}

// In ModelShaderKind order.
const ModelShaderData MATERIALS[MDL_SHADER_KINDS] = {
    Data(kMaterial_two_q0),        Data(kMaterial_two_q1), Data(kMaterial_two_opaque_q0),
    Data(kMaterial_two_opaque_q1), Data(kMaterial_three_q1),
};

}  // namespace

ModelShaderData ModelShaderMaterialData(ModelShaderKind kind) {
  ASSERT(kind < MDL_SHADER_KINDS);
  return MATERIALS[kind];
}

ModelShaderData ModelImpostorMaterialData() {
  return Data(kMaterial_impostor);
}

ModelShaderData ModelGlowProgramData() {
  return Data(kProgram_glow);
}
