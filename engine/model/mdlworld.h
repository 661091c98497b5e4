// Model calls the world makes: the process-wide reference point (the wind
// the environment blends each frame, which the clouds and cloths feel) and
// the render group of an instance's graphics models. The reference point is
// zero until set; it is a single value for the whole process, read on the
// frame thread by the effects' step. `ModelSetRenderGroup` asserts on
// unknown handles and groups past the graphics core's layers (programming
// errors), like the rest of the instance API.
#pragma once

#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

// Stores the vector the clouds and cloths read as their global force.
void ModelSetReferencePoint(const Coord3f& vector);
Coord3f ModelGetReferencePoint();

// Passes the group (the graphics core's model layer) to the instance's
// graphics model and to its effect model when it has one.
void ModelSetRenderGroup(HModel model, u32 group);
