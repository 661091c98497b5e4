// The instance's effect objects, one seam per kind. The build calls each
// kind in component order (clouds, cloths, lightnings, streaks), then the
// lights; a kind appends its graphics handles to the instance's array, its
// submodels to `components` and their material indices to `materials`.
// The effect modules fill these in; until a kind's module is linked its
// seam builds nothing, so a file's clouds, cloths, lightnings, streaks and
// lights are simply not drawn. Release closes what the build made.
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
void ModelReleaseLights(ModelInstance* inst);
