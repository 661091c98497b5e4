// The reference point is the effects' global force (mdlfx_anim.cpp keeps
// it).
#include "engine/model/mdlworld.h"

#include "engine/model/mdleffects.h"

void ModelSetReferencePoint(const Coord3f& vector) {
  ModelSetForceVector(vector);
}

Coord3f ModelGetReferencePoint() {
  return ModelGetForceVector();
}
