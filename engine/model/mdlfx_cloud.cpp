// Seam of the cloud module: builds nothing until the cloud effect lands.
#include "engine/model/mdleffects.h"

void ModelBuildClouds(ModelInstance* /*inst*/, std::vector<HHandle>* /*components*/,
                    std::vector<u32>* /*materials*/) {}

void ModelReleaseClouds(ModelInstance* inst) {
  for (HHandle h : inst->clouds) HandleCloseSafe(h);
  inst->clouds.clear();
}
