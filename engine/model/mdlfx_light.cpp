// Lights of a model instance: one global graphics light per light record
// (type 0 an omni light, any other a directional one), with its range when
// the record gives a far distance. The animation pass places and animates
// them.
#include "engine/gr/grlight.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"

namespace {


}  // namespace

void ModelBuildLights(ModelInstance* inst) {
  const MdlGeometry& g = inst->geom->data;
  if (!g.lights)
    return;
  for (u32 i = 0; i < g.lightCount; ++i) {
    const u8* r = g.lights + MDL_FX_LIGHT_BYTES * i;
    const u32 type = r[0] == 1 ? GR_LIGHT_DIRECTIONAL : GR_LIGHT_OMNI;
    const HGrLight light = GrLightCreateGlobal(type, r + 1, ByteGetFloat(r + 4));
    const float farDistance = ByteGetFloat(r + 12);
    if (farDistance != 0)
      GrLightSetRange(light, ByteGetFloat(r + 8), farDistance);
    inst->lights.push_back(light);
  }
}

void ModelReleaseLights(ModelInstance* inst) {
  for (HHandle h : inst->lights) HandleCloseSafe(h);
  inst->lights.clear();
}
