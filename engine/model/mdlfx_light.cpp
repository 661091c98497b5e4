// Seam of the light module: builds nothing until model lights land.
#include "engine/model/mdleffects.h"

void ModelBuildLights(ModelInstance* /*inst*/) {}

void ModelReleaseLights(ModelInstance* inst) {
  for (HHandle h : inst->lights) HandleCloseSafe(h);
  inst->lights.clear();
}
