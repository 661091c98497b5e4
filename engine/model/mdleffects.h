// The instance's effect objects, one file per kind (mdlfx_*.cpp). The build
// calls each kind in component order (clouds, cloths, lightnings, streaks),
// then the lights; a kind appends its graphics handles to the instance's
// array, its submodels to `components` and their material indices to
// `materials`. Effect records come from the model file: one the graphics
// core would refuse is logged and left out. Release closes what the build
// made.
#pragma once

#include <vector>

#include "engine/model/mdlinst.h"

void ModelBuildClouds(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials);
void ModelReleaseClouds(ModelInstance* inst);
void ModelBuildCloths(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials);
void ModelReleaseCloths(ModelInstance* inst);
void ModelBuildLightnings(ModelInstance* inst, std::vector<HHandle>* components,
                          std::vector<u32>* materials);
void ModelReleaseLightnings(ModelInstance* inst);
void ModelBuildStreaks(ModelInstance* inst, std::vector<HHandle>* components,
                       std::vector<u32>* materials);
void ModelReleaseStreaks(ModelInstance* inst);
void ModelBuildLights(ModelInstance* inst);
// After the graphics model exists: the world transform that effects in
// world space (transform index -1, and every lightning) are placed by, the
// one after the geometry's own, is the identity.
void ModelPlaceWorldSpaceEffects(ModelInstance* inst);
void ModelReleaseLights(ModelInstance* inst);
