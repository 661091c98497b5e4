// Seam of the streak module: builds nothing until the streak effect lands.
#include "engine/model/mdleffects.h"

void ModelBuildStreaks(ModelInstance* /*inst*/, std::vector<HHandle>* /*components*/,
                    std::vector<u32>* /*materials*/) {}

void ModelReleaseStreaks(ModelInstance* inst) {
  for (HHandle h : inst->streaks) HandleCloseSafe(h);
  inst->streaks.clear();
}
