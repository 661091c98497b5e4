// Seam of the cloth module: builds nothing until the cloth effect lands.
#include "engine/model/mdleffects.h"

void ModelBuildCloths(ModelInstance* /*inst*/, std::vector<HHandle>* /*components*/,
                    std::vector<u32>* /*materials*/) {}

void ModelReleaseCloths(ModelInstance* inst) {
  for (HHandle h : inst->cloths) HandleCloseSafe(h);
  inst->cloths.clear();
}
