// Model calls the world makes: the process-wide reference point (the wind
// the environment blends each frame, which the clouds and cloths feel). The
// reference point is zero until set; it is a single value for the whole
// process, read on the frame thread by the effects' step. The render group
// of an instance (`ModelSetRenderGroup`) is in mdlinfo.h.
#pragma once

#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"

// Stores the vector the clouds and cloths read as their global force.
void ModelSetReferencePoint(const Coord3f& vector);
Coord3f ModelGetReferencePoint();
