#include "engine/map/environment/envgr.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

void EnvCloseHandle(HHandle* handle) {
  HandleCloseSafe(*handle);
  *handle = nullptr;
}

void EnvPlaceModel(HHandle model, const Coord3f& translation, float scale) {
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, translation);
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}
