#include "engine/map/zones/shaders/znshaders.h"

// kMaterial_<name>, kProgram_<name> and kVertexProgram_<name>, made by
// qvmatc from the sources in this folder.
#include "engine/map/zones/shaders/znshader_data.inc"

namespace {

template <size_t N>
constexpr ZnShaderData Data(const u8 (&bytes)[N]) {
  return {bytes, u32(N)};
}

}  // namespace

ZnShaderData ZnShaderClusterMaterial(bool wind, bool mapFlag20) {
  if (wind)
    return mapFlag20 ? Data(kMaterial_cluster_wind_mad) : Data(kMaterial_cluster_wind);
  return mapFlag20 ? Data(kMaterial_cluster_still_mad) : Data(kMaterial_cluster_still);
}

ZnShaderData ZnShaderClusterPixelProgram() {
  return Data(kProgram_cluster_p);
}

ZnShaderData ZnShaderClusterWindVertexProgram() {
  return Data(kVertexProgram_cluster_wind_p);
}
