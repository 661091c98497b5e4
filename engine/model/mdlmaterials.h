// The instance's material sets: set 0 for full opacity, set 1 for partial
// opacity, one graphics material per material of the file. The material
// set code (shared sets, effects, recipes, textures) fills these in; until
// it lands every material is a plain white colour material (set 1 shares
// set 0's) and is ready at once.
#pragma once

#include "engine/model/mdlinst.h"

void ModelMaterialsBuild(ModelInstance* inst);
void ModelMaterialsRelease(ModelInstance* inst);
bool ModelMaterialsAreReady(ModelInstance* inst);
