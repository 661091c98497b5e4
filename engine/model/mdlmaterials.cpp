#include "engine/model/mdlmaterials.h"

#include "engine/gr/grsolid.h"

void ModelMaterialsBuild(ModelInstance* inst) {
  const MdlGeometry& g = inst->geom->data;
  const u32 count = g.layeredMtlCount + g.binaryMtlCount;
  const u32 white = 0xFFFFFFFF;
  for (u32 i = 0; i < count; ++i) {
    HGrMaterial m = GrMaterialCreateColor(&white);
    inst->materialSets[0].push_back(m);
    inst->materialSets[1].push_back(HandleDuplicate(m));
  }
}

void ModelMaterialsRelease(ModelInstance* inst) {
  for (std::vector<HGrMaterial>& set : inst->materialSets) {
    for (HGrMaterial m : set) HandleCloseSafe(m);
    set.clear();
  }
}

bool ModelMaterialsAreReady(ModelInstance* /*inst*/) { return true; }
