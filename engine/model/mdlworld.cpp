// The reference point is the effects' global force (mdlfx_anim.cpp keeps
// it); the render group is the graphics core's model layer.
#include "engine/model/mdlworld.h"

#include "engine/gr/grmodel.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlinst.h"

void ModelSetReferencePoint(const Coord3f& vector) {
  ModelSetForceVector(vector);
}

Coord3f ModelGetReferencePoint() {
  return ModelGetForceVector();
}

void ModelSetRenderGroup(HModel model, u32 group) {
  ModelInstance* inst = ModelFromHandle(model);
  GrModelSetLayer(inst->grModel, group);
  if (inst->effectModel)
    GrModelSetLayer(inst->effectModel, group);
}
