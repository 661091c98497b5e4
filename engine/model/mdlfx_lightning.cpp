// Seam of the lightning module: builds nothing until the lightning effect lands.
#include "engine/model/mdleffects.h"

void ModelBuildLightnings(ModelInstance* /*inst*/, std::vector<HHandle>* /*components*/,
                    std::vector<u32>* /*materials*/) {}

void ModelReleaseLightnings(ModelInstance* inst) {
  for (HHandle h : inst->lightnings) HandleCloseSafe(h);
  inst->lightnings.clear();
}
